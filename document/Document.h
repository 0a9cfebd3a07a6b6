#pragma once

#include "document/AutoLists.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/DocWindowServices.h"
#include "document/Fields.h"
#include "document/PageEstimate.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TextPos.h"
#include "foundation/base/DateTime.h"
#include "foundation/base/Memory.h"
#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

enum class THeadless { No, Yes };

// Stories, kept one after another in the paragraph list.
enum TStory : int { kStoryMain = 0, kStoryFootnotes = 1, kStoryEndnotes = 2, kStoryHeadersFooters = 3 };
constexpr int kStoryCount = 4;

enum TViewMode : uint8_t { kViewPrintLayout = 0, kViewDraft = 1 };
enum TZoomKind : uint8_t { kZoomPercent = 0, kZoomPageWidth = 1, kZoomTextWidth = 2, kZoomWholePage = 3, kZoomTwoPages = 4 };
constexpr int32_t kMinZoom = 10;
constexpr int32_t kMaxZoom = 500;

// A password or other secret text. Its bytes live in one buffer that is
// overwritten with zeros when the text is replaced or freed; it is never
// copied, and it has no text form for logs or dumps.
class TSecretText {
public:
    TSecretText() = default;
    ~TSecretText() { Wipe(); }
    TSecretText(const TSecretText&) = delete;
    TSecretText& operator=(const TSecretText&) = delete;

    void Assign(std::string_view text);
    void Clear() { Wipe(); }
    bool Empty() const { return m_size == 0; }
    size_t Size() const { return m_size; }
    // Only for the code that encrypts or decrypts with it.
    std::string_view Reveal() const { return {m_data.get(), m_size}; }

private:
    void Wipe();
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
};

// What a web page made of the document says of itself; the Save As Web Page
// dialog fills it.
struct TSaveAsWeb_Info {
    std::u16string Title;
    std::u16string Keywords;
    std::u16string Author;
};

// Title, subject and the other properties that files carry, and three times.
struct TDocProps {
    std::string Title;
    std::string Subject;
    std::string Author;
    std::string Keywords;
    std::string Comments;
    std::string LastSavedBy;
    TDateTime Created = 0;
    TDateTime Saved = 0;
    TDateTime Printed = 0;
};

struct TScaleCache {
    int32_t Zoom = 100;
    int32_t ZoomedPpiX = 96;
    int32_t ZoomedPpiY = 96;
    int32_t ScreenPpi = 96;
};

struct TPageExtents {
    int32_t WidthTwips = 0;
    int32_t HeightTwips = 0;
    int32_t WidthPixels = 0;
    int32_t HeightPixels = 0;
    int32_t WidthZoomed = 0;
    int32_t HeightZoomed = 0;
    int32_t TextWidthTwips = 0; // the widest
};

// What the engine asks of the editing subsystem. Until it is installed the
// defaults change the document directly, without undo steps.
struct TDocEditingServices {
    // Inserts plain text: CR, LF, CR LF and LF CR end paragraphs; form feed,
    // 0, k is a section break of kind k whose new section copies the current
    // section's settings.
    std::function<void(TDoc& doc, const std::string& text, const TTextPos& pos)> InsertPlainText;
    // Deletes the characters of one range within one paragraph, or from a
    // paragraph's end character into the next (joining them).
    std::function<void(TDoc& doc, const TFragment& range)> DeleteText;
    // Each returns whether it changed anything.
    std::function<bool(TDoc& doc, const TFragment& range, const TSectionFormat& format)> FormatSections;
    std::function<bool(TDoc& doc, const TFragment& range, const TPageParams& params)> ChangePageSettings;
    // The reference formats are footnotes' first.
    std::function<bool(TDoc& doc, const TFragment& range, const TNoteSettings& footnotes,
                       const TNoteSettings& endnotes, const std::array<TCharFormat, 2>& referenceFormats)>
        FormatNotes;
    std::function<bool(TDoc& doc, int32_t par, int32_t breakKind)> ChangeSectionBreak;
    std::function<void(TDoc& doc, TSection& section, const THeaderFooterSlots& slots)> ChangeSectionHeaders;
    std::function<void(TDoc& doc)> EnsureHeaderFooterStyles;
    std::function<void(TDoc& doc)> RestartBackgroundSpellcheck;
    // Operation brackets: name code, then the end with whether the work
    // changed anything (an operation that changed nothing is freed).
    std::function<void(TDoc& doc, int32_t nameCode)> BeginOperation;
    std::function<void(TDoc& doc, bool changed)> EndOperation;
};
TDocEditingServices& DocEditingServices();
void ResetDocEditingServices();

// How far the background spell check of a document came and what it saw.
struct TSpellProgress {
    TTextPos Reached;
    int32_t LastPar = 0;
    bool SeenMisspelling = false;
    bool SeenNoChecker = false;
    // The word being typed, judged once the user left it or after a while.
    bool PendingWordSet = false;
    TFragment PendingWord{};
    uint64_t PendingWordTick = 0;
    // The language question was asked for this document.
    bool Warned = false;
    bool ScanRequested = false;
    // The paragraph the language scan reached; the largest value while the
    // spell checkers are still being made ready.
    int32_t ScanPar = INT32_MAX;
    // How many spell checkers, from the last listed, the scan made ready.
    int32_t ScanCheckersReady = 0;
    // Paragraphs whose spelling marks changed since they were painted.
    int32_t RepaintFrom = -1;
    int32_t RepaintTo = -1;
};

class TPage;
class TPostActions;
struct TPostActionStore;
class TUndoStore;
struct TMarksIndexState;

// The marks index of the editing library (InstallMarkServices). Until it is
// installed nothing is indexed: a rebuild does nothing and lookups find nothing.
struct TMarksIndexHooks {
    std::function<void(TDoc& doc)> Rebuild;
    std::function<bool(TDoc& doc, TObjectHandle mark, TFragment& range)> MarkRange;
    // fieldType 255 and kind 255 mean any.
    std::function<TObjectHandle(TDoc& doc, const TTextPos& pos, TFragment* range,
                                const TFieldTypeSet& excluded, int32_t fieldType, int32_t kind)>
        MarkAtPosition;
};
inline TMarksIndexHooks& MarksIndexHooks() {
    static TMarksIndexHooks hooks;
    return hooks;
}

class TDoc {
public:
    explicit TDoc(THeadless headless = THeadless::No);
    ~TDoc();
    TDoc(const TDoc&) = delete;
    TDoc& operator=(const TDoc&) = delete;

    // --- Stories ---
    int32_t ParCount() const { return static_cast<int32_t>(Paragraphs.size()); }
    TPar& Par(int32_t index) { return *Paragraphs.at(static_cast<size_t>(index)); }
    const TPar& Par(int32_t index) const { return *Paragraphs.at(static_cast<size_t>(index)); }
    int StoryOfParagraph(int32_t index) const;
    int32_t StoryFirstParagraph(int story) const;
    int32_t StoryLastParagraph(int story) const;
    bool IsParagraphInactive(int32_t index) const;
    // Inserts an empty-streamed paragraph at the index into the story that
    // holds it (at a story's end: into that story) and renumbers.
    TPar& InsertParagraph(int32_t index, int story);
    void DeleteParagraph(int32_t index);
    void RenumberParagraphs(int32_t from = 0);

    // --- State flags ---
    bool Flag(int n) const { return FlagValue(n) != 0; }
    uint8_t FlagValue(int n) const;
    void SetFlag(int n, bool on);
    void PushFlags(int n);
    void PushFlagsOff(int n);
    void PopFlags();
    void PopFlagsN(int count);
    const std::vector<int32_t>& FlagStack() const { return m_flagStack; }

    // --- Modification ---
    void SetModified(bool value);
    bool NeedsSaving() const;
    bool IsTemplateFile() const;
    void BeginSensitiveOperation();
    void EndSensitiveOperation();

    // --- View ---
    void SetViewMode(uint8_t mode);
    // Shows the pages as they print, or returns to the view mode, zoom and
    // scroll position the document had before.
    void SetPrintPreview(bool on);
    // The preview zoom of the options replaces the document's own, which is
    // kept; RestoreZoom takes the kept one back. Neither lays anything out.
    void SwitchToPreviewZoom();
    void RestoreZoom();
    void SetZoom(int32_t percent);
    int32_t ComputeZoomForKind() const;
    void ScrollTo(platform::TPoint point);
    platform::TPoint ClampScrollPos(platform::TPoint point) const;
    bool IsHeadless() const { return Flag(kFlagHeadless); }
    TDocWindow* Window() const { return m_window.get(); }

    // --- Units; all round half up ---
    int32_t TwipsToPixels(int32_t tw) const;
    int32_t TwipsToZoomedX(int32_t tw) const;
    int32_t TwipsToZoomedY(int32_t tw) const;
    int32_t ScaledTwipsToPixels(int32_t tw, int32_t percent) const;
    int32_t ScaledTwipsToZoomedX(int32_t tw, int32_t percent) const;
    int32_t ScaledTwipsToZoomedY(int32_t tw, int32_t percent) const;
    int32_t PixelsToTwips(int32_t px) const;
    int32_t ZoomedXToTwips(int32_t px) const;
    int32_t ApplyZoom(int32_t px) const;
    int32_t ApplyCachedZoom(int32_t px) const;
    int32_t FontSizeToLogHeight(int32_t halfPoints) const;
    int32_t FontSizeToZoomedLogHeight(int32_t halfPoints) const;
    void UpdateSectionPixelMetrics();
    const TScaleCache& ScaleCache() const { return m_scale; }

    // --- Files ---
    // Picks "Doc01.rtf" and so on in the document folder; no open document has it.
    std::string MakeUntitledFileName();
    void Activate();

    // --- Find ---
    void ResetFindStart();
    void EnsureFindStart();

    // --- Sections (Sections.cpp) ---
    int32_t SectionCount() const { return static_cast<int32_t>(m_sectionRanges.size()); }
    // Handles are 1-based positions in the table of sections; freed slots
    // are not given out again.
    TSection* SectionByHandle(TObjectHandle handle) const;
    TObjectHandle SectionHandle(const TSection* section) const;
    // A new section at the end of the creation order (the final section is
    // the last of that order).
    TSection& AddSection();
    // The section that no break ends: the one that holds the end of the main text.
    void MakeFinalSection(TSection& section) { m_final = &section; }
    // Frees a section that no break names any more.
    void RemoveSection(TObjectHandle handle);
    // Every section but the final one goes, as RemoveSection would take
    // each (a refused opening's).
    void RemoveSectionsButFinal();
    // Sorted by first paragraph once the ranges are rebuilt.
    const std::vector<TSection*>& SectionRanges() const { return m_sectionRanges; }
    TSection& FinalSection() const;
    void RebuildSectionRanges();
    TSection& SectionOfParagraph(int32_t index);
    TSection& FirstSectionOfSequence(int32_t index);
    std::vector<TSection*> SectionsInRange(const TFragment& range);
    std::vector<TSection*> SectionsInSelection(const TCompoundFragment& selection);
    void GetPageParams(TPageParams& out);
    void GetPageExtents(TPageExtents& out);
    void GetSectionFormat(TSectionFormat& out);
    void RecomputePageExtents();

    // Whether the selection is more than a caret.
    bool HasSelection() const { return !Selection.IsCaretOnly(); }
    bool IsEditingHeaderFooter() const { return EditedHeaderFooter != kNoObject; }

    // --- Headers and footers (Sections.cpp) ---
    // Entering: gives every empty slot of the first section a one-paragraph
    // range in story 3, as one operation, then edits the header. Leaving:
    // puts the caret back where it was on entering (or at `caret`).
    void ToggleHeaderFooterMode(TObjectHandle range, int32_t page, const TTextPos* caret);

    // --- Words, links and sentences (Words.cpp) ---
    // The range that word moves may not leave.
    void WordWalkRange(TFragment& range) const;
    // The byte at the offset in the code page of its font.
    char16_t CharAtWide(int32_t par, int32_t offset) const;
    // Ctrl+Left and Ctrl+Right.
    void PrevWordStart(const TTextPos& pos, TTextPos& result);
    void NextWordStart(const TTextPos& pos, TTextPos& result);
    void WordAt(const TTextPos& pos, TTextSpan& span);
    // A web address, else a file name; length 0 when there is none.
    void LinkAt(const TTextPos& pos, TTextSpan& span);
    void LinkOrWordAt(const TTextPos& pos, TTextSpan& span);
    void WebAddressAt(const TTextPos& pos, TTextSpan& span);
    void FilePathAt(const TTextPos& pos, TTextSpan& span);
    // A typed list number: a letter, a decimal or a Roman number at the start
    // of the paragraph or after a break, followed by ")" or ".".
    bool IsListNumberToken(const TTextSpan& span, const std::string& text);
    bool IsSentenceStart(const TTextPos& pos);
    void SentenceAt(const TTextPos& pos, TFragment& sentence);
    // --- end of words, links and sentences ---

    // What the file a document was opened from may make the program spend
    // (0: nothing beyond the program-wide limits), and what its reading
    // took; the bitmaps its pictures are shown with count against the rest.
    int64_t MemoryBudget = 0;
    int64_t ReadingMemory = 0;

    // Fields in declaration order of the document object.
    bool Modified = false;
    int32_t SavedZoom = 100;
    uint8_t SavedZoomKind = kZoomPercent;
    platform::TPoint SavedScrollPos;
    TMemory PageRectCache;
    std::string SafeCopyFileName;
    int32_t DocumentNumber = 0;
    std::vector<std::unique_ptr<TPar>> Paragraphs;
    // Frees the paragraphs last first, just before their list goes (after
    // every member declared below): each block then joins the heap's free
    // top at once, where freeing them in the order they were made files
    // every one in a free list first.
    struct TParagraphsLastFirst {
        std::vector<std::unique_ptr<TPar>>& Pars;
        ~TParagraphsLastFirst() {
            while (!Pars.empty())
                Pars.pop_back();
        }
    } m_freeParagraphsLastFirst{Paragraphs};
    std::array<int32_t, kStoryCount> StoryCounts{};
    uint8_t ViewMode = kViewPrintLayout;
    bool PrintPreview = false;
    uint8_t ViewModeBeforePreview = kViewPrintLayout;
    int32_t Zoom = 100;
    std::string FileName;
    int32_t DocFormat = 0;
    TSecretText Password;
    TDocProps Props;
    TSaveAsWeb_Info WebPageInfo;
    std::unique_ptr<TStyleList> Styles;
    TCharFormat DefaultCharFormat{};
    // The language the user chose for all new text of the document, in place
    // of the keyboard's or the source's; 0 for none.
    int32_t ChosenLanguage = 0;
    uint8_t AutoHyphenation = 0;
    uint8_t HyphenateCaps = 1;
    int32_t HyphenationZone = 360;
    int32_t ConsecutiveHyphenLimit = 0;
    platform::TPoint ScrollExtent; // width and height of the scrollable view
    platform::TPoint ScrollPos;
    int32_t SideBySideOffset = 0;
    int32_t PagesPerRow = 0;
    uint8_t ZoomKind = kZoomPercent;
    TPageExtents PageExtents;
    TTextPos Caret;
    TCompoundFragment Selection;
    TParFormat CurParFormat{};
    TCharFormat CurCharFormat{};
    platform::TRegion UpdateRegion;
    int32_t UndoPos = -1;
    int32_t SavedUndoPos = -1;
    int32_t SafeCopyUndoPos = kUndefinedAttr;
    int32_t FurtherUndoPos = kUndefinedAttr;
    int32_t DefaultTabWidth = 720;
    TCharFormat FootnoteRefFormat{};
    TCharFormat EndnoteRefFormat{};
    // Fields, bookmarks, notes and header/footer ranges by handle.
    TFieldTable Fields;
    TAutoListTable Lists;
    // Pictures and OLE objects by the handle their item in the text names.
    TDocObjectTable Objects;
    // The section and page number that page and section fields show while a
    // header or footer is updated for one page.
    TSection* FieldPageSection = nullptr;
    int32_t FieldPageNumber = 0;
    int32_t FieldPageCount = 1;
    int32_t FieldWordCount = 1;
    int32_t FieldCharCount = 1;
    // Background spell check state: 1 off, 2 clean, 3 only words of
    // languages without a spell checker, 4 misspellings found, 5 checking.
    uint8_t SpellCheckState = 1;
    TSpellProgress SpellProgress;
    uint8_t LastTypedChar = 255;
    TDateTime CreationTime = 0;
    // Writing statistics: milliseconds spent editing and characters typed.
    double EditingTime = 0;
    int32_t TypedChars = 0;
    // The 32-bit tick count when editing time was last counted; 0 for none yet.
    uint32_t PreviousTick = 0;
    TObjectHandle EditedHeaderFooter = kNoObject;
    int32_t EditedPage = 0;
    TTextPos CaretBeforeHeaderFooter;
    TCompoundFragment FindStart;

    // --- Marks index (editing/Marks.cpp) ---
    // Every mark's range follows from where its start and end items sit; the
    // index derives the ranges lazily, after kFlagMarksStale says they are
    // stale.
    void RebuildMarksIndex() {
        if (MarksIndexHooks().Rebuild)
            MarksIndexHooks().Rebuild(*this);
    }
    // A field's recorded place (TField::StartPar and the rest) as the text
    // now holds it: an edit, an undo or a redo leaves those places stale
    // until the index rescans, so code outside the index reads fields
    // through these two. Null for an unknown handle.
    TField* LocatedField(TObjectHandle mark) {
        RebuildMarksIndex();
        return Fields.Get(mark);
    }
    std::vector<TObjectHandle> FieldsByStart() {
        RebuildMarksIndex();
        return Fields.SortedByStart();
    }
    bool MarkRange(TObjectHandle mark, TFragment& range) {
        return MarksIndexHooks().MarkRange && MarksIndexHooks().MarkRange(*this, mark, range);
    }
    // The innermost mark of the kind and field type that holds the position.
    TObjectHandle MarkAtPosition(const TTextPos& pos, TFragment* range, const TFieldTypeSet& excluded,
                                 int32_t fieldType, int32_t kind) {
        if (!MarksIndexHooks().MarkAtPosition)
            return kNoObject;
        return MarksIndexHooks().MarkAtPosition(*this, pos, range, excluded, fieldType, kind);
    }
    // The index's own state, made on first use by the index, which alone
    // knows the type.
    std::shared_ptr<TMarksIndexState> MarksIndex;
    // How often kFlagMarksStale was set: the index tells its own precise
    // changes apart from a stale flag that says nothing of where.
    uint32_t MarksStaleCount() const { return m_marksStaleCount; }
    // --- End of the marks index ---

    // --- Layout ---
    // Selects a format's font into the layout device context (flags below).
    void SelectFormatFont(const TCharFormat& format, int32_t flags);
    // Records of the layout formats lines name by index; only appended.
    std::vector<TCharFormat> FormatRecords;
    int32_t HorizontalZoom = 100;
    // Manual hyphenation: the paragraph and line it examines, and what
    // layout leaves for its dialog.
    int32_t HyphTargetPar = -1;
    int32_t HyphTargetLine = -1;
    int32_t HyphWordStart = 0;
    int32_t HyphWordLength = 0;
    int32_t HyphLanguage = 0;
    int32_t HyphBreakIndex = -1;
    // The two x positions (zoomed pixels) of a column-block selection being
    // made with the mouse.
    int32_t BlockLeft = 0;
    int32_t BlockRight = 0;
    // --- Pages ---
    std::vector<std::unique_ptr<TPage>> Pages;
    // Pages after the last one pagination reached that a later run may take
    // back, in order; their lines read as on no page.
    std::vector<std::unique_ptr<TPage>> SetAsidePages;
    int32_t PageCount() const { return static_cast<int32_t>(Pages.size()); }
    int32_t LastCompletePageCount = 0;
    // The main text's paragraphs as the page count after an edit reads them
    // (PageEstimate.cpp).
    TParSummaries ParSummaries;
    // The page count once every page is placed: exact when pagination is
    // complete, otherwise the placed pages and those the rest of the main
    // text fills by its kept line heights.
    int32_t EstimatedPageCount();
    // Lets the lines of paragraphs far from the pages shown and from the
    // caret give up their character positions and display widths, which they
    // make again when read (ReleasedPositions.cpp). The number of lines that
    // gave them up.
    int32_t ReleaseFarLinePositions();
    // The same when lines were built since the last release (or none was
    // made yet), else nothing.
    int32_t ReleaseFarLinePositionsIfDue();
    uint64_t LinesBuiltAtRelease = 0;
    bool PositionsReleased = false;
    // Lets the body's paragraphs far from the pages shown and from the caret
    // give up their plain text, which they make again from the stream when
    // read (ReleasedPlainText.cpp). The number of paragraphs that gave it up.
    int32_t ReleaseFarPlainText();
    // The same when many texts were made since the last release (or none was
    // made yet), else nothing.
    int32_t ReleaseFarPlainTextIfDue();
    uint64_t TextsMadeAtRelease = 0;
    bool TextsReleased = false;

    // --- Formats at positions and text of ranges (CharFormats.cpp, RangeText.cpp) ---
    // The format at offset n of a paragraph is that of character n - 1 (of the
    // first character at offset 0). Unless kFlagPlainFormats is set, a
    // position at the end of a hyperlink, a SYMBOL field or a note reference
    // takes the link's colour and underline, the symbol font or the script
    // from the text outside it, so that typing there does not continue the
    // mark's look.
    void CharFormatInParagraph(int32_t par, int32_t offset, TCharFormat& format);
    void CharFormatAt(const TTextPos& pos, TCharFormat& format);
    int32_t LanguageAt(int32_t par, int32_t offset) const;
    bool IsItalicAt(int32_t par, int32_t offset);

    enum class TMergeStart { Fresh, Continue };
    // Differing slots become undefined. Fresh starts from the range's first
    // paragraph or character; Continue merges into what the format holds.
    void MergeRangeParFormat(const TFragment& range, TParFormat& format, TMergeStart start);
    void MergeRangeCharFormat(const TFragment& range, TCharFormat& format, TMergeStart start);
    // Whether any character of the range has a format other than the given one.
    bool RangeChangesCharFormat(int32_t startPar, int32_t startOffset, int32_t endPar,
                                int32_t endOffset, const TCharFormat& format);

    enum class TTypingStart { Continue, Fresh };
    // Fills the before, after and insertion formats for typing at the position.
    void PrepareTypingFormat(const TTextPos& pos, TTypingStart start);
    // Fills the range start and range end formats.
    void StoreRangeEdgeFormats(const TFragment& range);

    TCharFormat TypingBeforeFormat{};
    TCharFormat TypingAfterFormat{};
    TCharFormat InsertionFormat{};
    TCharFormat RangeStartFormat{};
    TCharFormat RangeEndFormat{};

    // Single-line text turns breaks, tabs and end marks into blanks; find
    // codes write them as the find box's caret codes (^p, ^t ...).
    enum class TLineMode { Normal, SingleLine, FindCodes };
    // 8-bit text from the plain text, special characters mapped for the
    // word finders and the spell checker.
    void SpanText(const TTextSpan& span, std::string& text);
    // UTF-16 text from the content stream; a span that reaches the paragraph's
    // end includes its end mark.
    void RangeText(const TTextSpan& span, TLineMode mode, std::u16string& text);
    // Both cut the fragment at the end of its first paragraph.
    void FragmentText(const TFragment& fragment, std::string& text);
    void FragmentTextW(const TFragment& fragment, TLineMode mode, std::u16string& text);
    // Every paragraph of the fragment, end marks included.
    void FragmentTextMulti(const TFragment& fragment, TLineMode mode, std::u16string& text);
    // The paragraph as the document map and the headings lists show it: its
    // list number, then its text, without blanks at either end.
    void ParagraphDisplayText(int32_t par, std::u16string& text);
    // --- end of formats at positions and text of ranges ---

    // --- Pagination (Pagination.cpp, Notes.cpp, Reflow.cpp) ---
    // Rebuilds the pages from page `from` until the page count passes `to`
    // with nothing pending, or until everything is placed.
    void Paginate(int32_t from, int32_t to, int32_t startCount);
    void RepaginateAll();
    void ClearPages();
    // The page width in twips that draft view uses with "Draft_WrapToWnd".
    int32_t WindowTextWidth(const TPageParams& params) const;
    // Re-breaks one paragraph, in place when nothing moves; otherwise leaves
    // a request to re-paginate from it. 0x80000000 = the whole paragraph.
    void ReflowParagraph(int32_t par, int32_t firstChangedLine);
    // Whether two paragraphs belong to one automatic list.
    bool ParagraphsShareList(int32_t a, int32_t b) const;
    // A continuous section whose last page shows bottom-aligned footnotes;
    // the next section then starts on a new page.
    bool SectionHasBottomFootnotes(const TSection& section) const;
    void SetSectionBottomFootnotes(const TSection& section, bool on);
    // How many times filling may start over (keep chains, held lines) before
    // a page is broken where it stands.
    int32_t PaginationRetryLimit = 200;
    // Post actions (PostActions.cpp).
    void PushPostActions();
    void PopPostActions();
    // Drops the two entries the last push saved without restoring them.
    void DropPushedPostActions();
    int32_t PostActionDepth() const;
    void MarkParagraphDirty(int32_t par);
    void MergePostActions();
    // The line below a repainted line is repainted too where the line's
    // spelling waves may reach into it, or always when asked (the waves
    // drawn before may have lain lower than the line's own).
    enum class TLineBelow { WhereWavesReach, Always };
    void MarkLineDirty(int32_t par, int32_t line, TLineBelow below = TLineBelow::WhereWavesReach);
    void DropDirtyLinesFrom(int32_t par);
    TPostActions& PendingPostActions();
    TPostActions& LatestPostActions();
    // Packed (paragraph, line) pairs of 32 bits each, without duplicates.
    const TMemory& DirtyLines() const { return m_dirtyLines; }

    // --- The refresh (Refresh.cpp) ---
    // Carries out the pending request: re-lays out and repaginates no more
    // than it asks, repaints the dirty lines, the changed pages or the whole
    // view, restores the selection and places the caret; then resets both
    // requests and empties the dirty lines.
    void RefreshAfterChange();
    // The window is in a mouse mode (selecting, dragging, sizing an object)
    // or a ruler marker is being dragged; dragging is the narrower test.
    bool IsMouseTracking() const;
    bool IsMouseDragging() const;
    // Drops every line and page, lays out again from the caret and repaints.
    void RelayoutAll();
    // --- End of the refresh ---

private:
    std::vector<TObjectHandle> m_bottomFootnoteSections;
    // Made on first use by PostActions.cpp, which alone knows the type.
    std::shared_ptr<TPostActionStore> m_postActions;
    TMemory m_dirtyLines;
    // The same pairs, for the duplicate check: a reflow of a long list marks
    // tens of thousands of lines.
    std::unordered_set<uint64_t> m_dirtyLineKeys;

public:
    // --- End of pagination ---

    // --- Pages and the page view (Page.cpp, PageView.cpp) ---
    // Left and right margins of one page: twips, then the cached zoomed pixels.
    struct TSideMargins {
        int32_t LeftTwips = 0;
        int32_t RightTwips = 0;
        int32_t LeftPixels = 0;
        int32_t RightPixels = 0;
    };
    // Exchanged on odd page indexes when the settings mirror their margins.
    void PageSideMargins(const TPageParams& params, int32_t pageIndex, TSideMargins& out) const;
    // Places every page in the view and sets the scroll extent and bars.
    // Pages before `fromPage` are known to be as the last arrangement found
    // them: when nothing else changed, their rows are not gone over again.
    void ArrangePagesInView(int32_t fromPage = 0);
    void SetZoomMode(uint8_t kind);
    void ScrollToY(int32_t y);
    void ScrollToX(int32_t x);
    int32_t FirstVisiblePage() const;
    // May lie beyond the last laid-out page.
    int32_t LastVisiblePage() const;
    int32_t MostVisiblePage() const;
    // A laid-out page's view rectangle, else the placeholder of its slot.
    void PageRect(int32_t page, platform::TRect& out) const;
    // Drops every paragraph's lines; the pages stay, emptied of them. The
    // list labels keep theirs (RelayoutListLabels lays them out again).
    void DropParagraphLines();
    // Drops every paragraph's lines and frees every page.
    void FreeLayout();
    // Tops of the rows of the arrangement (zoomed pixels in the view) and
    // the index of the last one; -1 before the first arrangement.
    std::vector<int32_t> PageRowTops;
    int32_t LastPageRow = -1;
    // PageRectCache holds one rectangle (16 bytes) per page slot of the
    // arrangement, placeholders beyond the laid-out pages included, up to
    // this page index.
    int32_t LastPlaceholderPage = -1;
    // What the last arrangement depended on besides the pages themselves,
    // and how many laid-out pages it placed.
    struct TPageArrangement {
        int32_t ClientWidth = -1;
        int32_t PageWidth = 0;
        int32_t PerRow = 0;
        int32_t Offset = 0;
        int32_t ZoomedInch = 0;
        int32_t FirstPageHeight = 0;
        bool operator==(const TPageArrangement&) const = default;
    };
    TPageArrangement LastArrangement;
    int32_t LastArrangedPages = 0;

    // The window the document asked for, freed at destruction when
    // kFlagFreeWindow is set or the program shuts down; otherwise it is
    // detached and handed to this hook (the default frees it).
    static std::function<void(std::unique_ptr<TDocWindow>)>& DetachedWindowSink();
    // Called first when any document is destroyed: modules above the engine
    // that keep records per document forget them there.
    static void AddDestroyObserver(std::function<void(TDoc&)> observer);

    // --- The selection and the view (Selection.cpp, DocView.cpp) ---
    // TDoc::SetSelection flags.
    static constexpr int32_t kSelNoUIRefresh = 1;
    static constexpr int32_t kSelReplace = 2;
    static constexpr int32_t kSelAdd = 4;
    static constexpr int32_t kSelAddRaw = 8;
    static constexpr int32_t kSelAddFirst = 16;
    // A selection never holds more fragments than this.
    static constexpr int32_t kMaxSelectionFragments = 32767;
    // The line hint of a position that is not on a line yet.
    static constexpr int32_t kNoLineHint = 0x7FFFFFFF;

    void SetSelection(int32_t startPar, int32_t startOffset, int32_t flags, int32_t endOffset, int32_t endPar);
    void NormalizeSelectionEnds(int32_t& startPar, int32_t& startOffset, int32_t& endPar, int32_t& endOffset);
    void ClearSelection(int32_t flags);
    void SelectAll();
    void InvertSelection();
    void CaretToSelectionStart();
    void ShowSelection();
    void UpdateSelectionFormats();
    void ComplementFragments(TCompoundFragment& list, const TFragment& range) const;
    void MergeAdjacentFragments(TCompoundFragment& list) const;
    void RepaintRange(const TFragment& range);
    void RepaintSelectionChange(const TFragment& old);
    // A copy of the selection, or one caret at the start of the caret's paragraph.
    std::unique_ptr<TCompoundFragment> SelectionFragments() const;
    bool PrevCharPos(int32_t& par, int32_t& offset) const;
    bool NextCharPos(int32_t& par, int32_t& offset) const;

    bool HasSingleSelection() const;
    bool IsInSelection(const TTextPos& pos) const;
    bool IsSelectionContiguous() const;
    int32_t SelectionStory() const;
    bool IsSingleObjectFragment(const TFragment& fragment) const;
    bool IsObjectSelected() const;
    bool SelectionHasHeading() const;
    bool SelectionTouchesNotes() const;
    bool IsOnWordBounds(const TFragment& fragment) const;
    bool AreFragmentsOnWordBounds(const TCompoundFragment& list) const;
    bool FragmentHasCodes(const TFragment& fragment) const;

    TFragment WholeRange() const;
    TFragment MainTextRange() const;
    TFragment EditedHeaderFooterRange() const;
    TFragment CurrentStoryRange() const;
    TFragment BodyRange() const;

    // Painting in window pixels; without a device context the parts to paint
    // are handed to the window, which paints them in its next paint event.
    void PaintView(platform::TDeviceContext* dc);
    void PaintLine(const TTextPos& linePos, bool& caretShown, platform::TDeviceContext* dc = nullptr);
    void SetPaintRegion(const platform::TRect& rect);
    bool IsPageInRect(int32_t page, const platform::TRect& rect) const;
    // In view coordinates, like the caret point.
    platform::TRect CaretRect() const;
    void ResolvePosition(TTextPos& pos, bool preferLineEnd);
    void CalcCaretPoint();
    bool IsCaretVisible() const;
    bool IsRangeVisible(const TFragment& range);
    platform::TPoint ScrollPositionToShow(const platform::TRect& rect, int32_t mode) const;
    void ScrollCaretIntoView(int32_t mode);
    void UpdateCaretShape();
    void DrawCaret(platform::TDeviceContext& dc);
    void CreateSystemCaret();
    void MoveSystemCaret();
    // TDoc::PlaceCaret flags.
    static constexpr int32_t kCaretIfMoved = 1;
    static constexpr int32_t kCaretNoLineEndAdjust = 2;
    static constexpr int32_t kCaretClearSelection = 4;
    void PlaceCaret(const TTextPos& pos, int32_t flags);
    void SetCaretAt(int32_t par, int32_t offset, int32_t flags, int32_t lineHint);
    void KeyMoveCaret(const TTextPos& pos, bool plainMove, int32_t keyCode);

    TTextPos SelectionAnchor;
    TCharFormat CaretFormat{};
    int32_t CaretAscent = 0;
    int32_t CaretDescent = 0;
    bool CaretItalic = false;
    platform::TPoint CaretPoint;       // top left, view coordinates
    platform::TPoint CaretSize{1, 1};  // width, height
    int32_t CaretXShift = 1;
    // --- End of the selection and the view ---

private:
    void ApplyScale();
    void RepaintAll();
    // The main-text paragraph whose section a note paragraph takes.
    int32_t NoteSectionParagraph(int32_t index, int story);

    std::vector<int32_t> m_flagStack;
    std::array<uint8_t, kDocFlagCount> m_flags{};
    uint32_t m_marksStaleCount = 0;
    std::unique_ptr<TDocWindow> m_window;
    TScaleCache m_scale;
    std::vector<std::unique_ptr<TSection>> m_sections;
    // Each live section's handle, so that naming a section costs no scan.
    std::unordered_map<const TSection*, TObjectHandle> m_sectionHandles;
    std::vector<TSection*> m_sectionRanges;
    TSection* m_final = nullptr;

public:
    // --- Undo list (editing/Operations.cpp) ---
    // The committed and the open operations. Made on first use by the editing
    // library, which alone knows the type. Declared last so that it is freed
    // first: freeing a step may still hand its sections and marks back to the
    // document.
    std::shared_ptr<TUndoStore> UndoStore;
    // --- End of the undo list ---
};

// TDoc::SelectFormatFont flags.
enum TSelectFontFlag : int32_t {
    kSelectZoomed = 1,
    kSelectKerningPairs = 2,
    kSelectScriptFont = 4,
    kSelectSmallCapsSize = 8,
    kSelectIntoGivenDC = 16,
};

// The refresh after a change made directly, without an operation: the
// caret and the selection as the change left them become the request's, as
// the operation entry would have made them.
void RefreshAfterDirectChange(TDoc& doc);

// The number the next document gets; documents count from 1.
int32_t NextDocumentNumber();

// The document engine's start-up: its shared state, made once at program
// start and freed at the end, and the services it installs for itself.
void StartDocumentEngine();
void FreeDocumentEngine();
// 65,571 bytes; the readers read files into it in pieces of at most 16,384.
TMemory& SharedReadBuffer();
constexpr int32_t kSharedReadBufferSize = 65571;
