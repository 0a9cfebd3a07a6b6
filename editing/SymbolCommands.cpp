/*
 * Puts symbols into the text, applies page numbering and hyphenation settings as undoable steps,
 * and walks the user through hyphenating line ends by hand. A symbol goes in through ordinary text
 * input or as a stream item, then gets its font, and a private-use character also gets a field
 * around it. The hyphenation run executes the options command first, then reflows one line at a
 * time and, when layout raises the candidate flag, offers the word it left in the document's Hyph
 * fields. Each hyphen taken out or put in is a command of its own, joined to the operation before
 * it. The command routines have to be installed before a run, because the run reaches the options
 * change through ExecuteCommand.
 */
#include "editing/SymbolCommands.h"

#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Hyphenation.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/FormatSteps.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/SectionSteps.h"
#include "editing/Typing.h"
#include "editing/UndoServices.h"
#include "foundation/base/Memory.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Formats.h"
#include "foundation/ui/KeyboardLayouts.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kNameHyphenation = 59;

TTextPos At(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }

// --- Operation 45 ----------------------------------------------------------------------

// The ANSI code page of the active keyboard layout's language.
uint32_t LayoutCodePage() {
    // Only the low 16 bits of the layout value name the language. Without a layout manager the
    // language is 0, and that case, like a language with no ANSI code page, ends at UserCodePage.
    const int32_t layout = LayoutManagerExists() ? static_cast<int32_t>(LayoutManager().ActiveLayout() & 0xFFFF) : 0;
    const uint32_t codePage = layout != 0 ? LocaleAnsiCodePage(layout) : 0;
    return codePage != 0 ? codePage : UserCodePage;
}

// Builds one eight-byte stream item: a zero byte, the kind, another zero byte, the four-byte value
// and a closing 1.
void AppendItem(TMemory& stream, uint8_t kind, uint32_t value) {
    stream.AppendByte(0);
    stream.AppendByte(kind);
    stream.AppendByte(0);
    stream.AppendDWord(value);
    stream.AppendByte(1);
}

// Puts the character in through text input or the content stream; answers the
// code page it was written in (kNoCodePage when none holds it).
uint32_t PutCharacter(TDoc& doc, int32_t code, bool inLayoutCodePage) {
    TMemory text;
    if (inLayoutCodePage) {
        // In this mode the code is already a byte of the layout's code page, so only its low eight
        // bits are used and no conversion takes place.
        text.AppendByte(static_cast<uint8_t>(code));
        InputText(doc, text, 0);
        return LayoutCodePage();
    }
    const char16_t c = static_cast<char16_t>(code);
    const uint32_t codePage = CodePageForChar(c, kNoCodePage);
    std::string bytes;
    // Plain text input is taken only when the character converts to exactly one byte. A character
    // that needs two bytes, or has no code page, goes through the content stream below.
    if (codePage != kNoCodePage && WideToAnsi(std::u16string_view(&c, 1), codePage, bytes) == 1 && bytes.size() == 1) {
        text.AppendByte(static_cast<uint8_t>(bytes[0]));
        InputText(doc, text, 0);
        return codePage;
    }
    // 255 means the character has no special code of its own, and it is then stored as a
    // wide-character item holding the UTF-16 unit.
    const uint8_t special = SpecialCharCode(c);
    if (special != 255)
        AppendItem(text, kItemSpecialChar, special);
    else
        AppendItem(text, kItemWideChar, static_cast<uint16_t>(c));
    InputContentStream(doc, text, 0, 0);
    return kNoCodePage;
}

// A character of the private-use area is shown through a SYMBOL field, so
// that its font and code travel with it.
void WrapInSymbolField(TDoc& doc, const TFragment& range, int32_t code, const std::string& fontName) {
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = static_cast<uint8_t>(kFieldTypeSymbol);
    field->Instruction = BuildSymbolField(code, fontName);
    // The field must be in the document's list before its marks go in, since the marks refer to it
    // by the handle returned here.
    const TObjectHandle mark = doc.Fields.Add(std::move(field));
    InsertFieldMarks(doc, mark, range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
}

void InsertSymbolOnce(TDoc& doc, int32_t code, const std::string& fontName, bool inLayoutCodePage) {
    // Three flags go on. The first PopFlags takes off kFlagPlainFormats, which is wanted only
    // while the typing format is prepared. The second ends kFlagPlainInsert after the input, and
    // kFlagInsertingSymbol stays until the end of the function. The catch block takes off the two
    // that are still on at that point.
    doc.PushFlags(kFlagInsertingSymbol);
    doc.PushFlags(kFlagPlainInsert);
    doc.PushFlags(kFlagPlainFormats);
    doc.PrepareTypingFormat(doc.Caret, TDoc::TTypingStart::Continue);
    doc.PopFlags();
    uint32_t codePage = kNoCodePage;
    try {
        codePage = PutCharacter(doc, code, inLayoutCodePage);
    } catch (...) {
        doc.PopFlagsN(2);
        throw;
    }
    doc.PopFlags();

    // The input leaves its resulting caret in the latest post actions, so the new character is the
    // one just before it: with the caret at offset 5 the range is 4 to 5. If a selection is left,
    // or the caret is at offset 0, there is no such character and the font step is passed over.
    TPostActions& latest = doc.LatestPostActions();
    const TTextPos caret = latest.Caret;
    if (latest.Selection.IsCaretOnly() && caret.Offset > 0) {
        const TFragment inserted{At(caret.Par, caret.Offset - 1), At(caret.Par, caret.Offset)};
        // The rest of the insertion format is kept and only the font changes. The character set
        // follows the code page the byte was written in, because the same byte means another
        // character under another set.
        TCharFormat format = doc.InsertionFormat;
        const int32_t charset = codePage == kNoCodePage ? kDefaultCharset : CodePageToCharset(codePage);
        format[kCharFont] = FontManager().FontIndex(fontName, charset, TFontManager::TShortening::No);
        FormatFont(doc, nullptr, &inserted, format, 0);
        // The character set of the font now matches the code page the byte
        // was written in, so the text needs no conversion.
        if (!inLayoutCodePage && IsPrivateUseChar(static_cast<uint32_t>(code)))
            WrapInSymbolField(doc, inserted, code, fontName);
        // The caret noted before the formatting is written back, so it ends up behind the symbol
        // whatever the font and field steps asked for.
        TPostActions& after = doc.LatestPostActions();
        after.Caret = caret;
        after.Selection.SetSingle(caret.Par, caret.Offset, caret.Par, caret.Offset);
        doc.Caret = caret;
    }
    doc.PopFlags();
}

// --- Operations 46 and 48 ---------------------------------------------------------------

// Applies the step and adds it; the caret and the selection stay.
void ApplyKeepingSelection(TDoc& doc, std::unique_ptr<TSubOperation> step) {
    // The step runs before the request is filled in, so the caret and selection written here take
    // the place of any it asked for. Ownership passes to the undo operation last, once the step
    // has been applied.
    step->Redo();
    TPostActions& request = doc.LatestPostActions();
    request.Caret = doc.Caret;
    request.Selection.Assign(doc.Selection);
    doc.MergePostActions();
    AddSubOperation(doc, std::move(step));
}

// The cases are tried in order: the section of the page whose header or footer is being edited,
// then the first selected range, then the section holding the caret. A section is given as the
// start of its first paragraph to the start of its last.
TFragment PageNumberRange(TDoc& doc) {
    if (doc.IsEditingHeaderFooter() && doc.EditedPage >= 0 && doc.EditedPage < doc.PageCount()) {
        if (const TSection* s = doc.Pages[static_cast<size_t>(doc.EditedPage)]->Section())
            return TFragment{At(s->FirstPar, 0), At(s->LastPar, 0)};
    }
    if (doc.HasSelection())
        return doc.Selection.First();
    const TSection& s = doc.SectionOfParagraph(doc.Caret.Par);
    return TFragment{At(s.FirstPar, 0), At(s.LastPar, 0)};
}

// --- The manual hyphenation run --------------------------------------------------------

struct TRunState {
    // Counts paragraphs passed over because of their "Do not hyphenate" setting. The closing
    // message depends on it.
    int32_t Skipped = 0;
};

// Marks the operation just committed as part of the run.
void JoinNewestOperation(TDoc& doc) {
    // Without this test a command that committed nothing would cause an older, unrelated operation
    // to be marked as joined.
    if (!doc.Flag(kFlagOperationCommitted))
        return;
    const auto& list = UndoList(doc);
    if (list.empty())
        return;
    TOperation& op = *list.back();
    op.JoinedWithPrevious = 1;
    op.NameIndex = kNameHyphenation;
}

// Answers 0 for an offset outside the paragraph, so callers can probe without checking the bounds
// first.
uint8_t CharAt(TDoc& doc, int32_t par, int32_t offset) {
    const TMemory& text = doc.Par(par).PlainText();
    return offset >= 0 && offset < text.Size() ? text.Data()[offset] : 0;
}

// Reflows the paragraph with the line under examination noted, so that the
// line breaking reports its candidate word.
void ScanLine(TDoc& doc, int32_t par, int32_t line) {
    doc.HyphTargetPar = par;
    doc.HyphTargetLine = line;
    // The break index and the candidate flag are cleared before the reflow, so whatever they hold
    // afterwards comes from this line and not from the one examined before.
    doc.HyphBreakIndex = -1;
    doc.PushFlags(kFlagManualHyphenation);
    doc.SetFlag(kFlagHyphenationCandidate, false);
    doc.BeginSensitiveOperation();
    try {
        doc.MarkParagraphDirty(par);
        // Line breaking runs again only for lines that are gone.
        doc.Par(par).RebuildLines(false, 0);
        TPostActions& request = doc.LatestPostActions();
        request.Caret = doc.Caret;
        request.Selection.Assign(doc.Selection);
        doc.MergePostActions();
        doc.SetFlag(kFlagKeepCharFormat, true);
        doc.RefreshAfterChange();
    } catch (...) {
        doc.EndSensitiveOperation();
        doc.PopFlags();
        throw;
    }
    doc.EndSensitiveOperation();
    doc.PopFlags();
}

// Offers the candidate word of the examined line; false when cancelled.
// `end` follows the hyphens taken out and put in.
bool OfferCandidate(TDoc& doc, int32_t par, int32_t lineStart, int32_t lineEnd, int32_t& end) {
    // The word may begin on the previous line. Its letters are gathered without optional hyphens,
    // and those in front of lineStart are counted in `before`: a word starting at offset 10 on a
    // line starting at 14 gives 4 if no hyphen lies between.
    const int32_t wordStart = doc.HyphWordStart;
    const int32_t wordEnd = wordStart + doc.HyphWordLength;
    std::string word;
    std::vector<int32_t> listed; // optional hyphens from the line's start on
    int32_t before = 0;
    for (int32_t i = wordStart; i < wordEnd; ++i) {
        const uint8_t c = CharAt(doc, par, i);
        if (c == kCodeOptionalHyphen) {
            if (i >= lineStart)
                listed.push_back(i);
            continue;
        }
        word += static_cast<char>(c);
        if (i < lineStart)
            ++before;
    }
    const int32_t language = doc.HyphLanguage;
    std::vector<int32_t> points;
    const THyphenationData& data = HyphenationData();
    // Without language data, or with a word over the length limit, the list of points stays empty,
    // but the user is still asked about the word.
    if (data.HasData && data.Hyphenate && data.HasData(language) &&
        static_cast<int32_t>(word.size()) <= kMaxHyphenatedWordLength)
        points = data.Hyphenate(language, word);

    // With suggested points the last character of the line is selected, to show where the line
    // ends. Otherwise the whole word is selected.
    TFragment shown{At(par, wordStart), At(par, wordEnd)};
    if (!points.empty() && wordStart < lineEnd)
        shown = TFragment{At(par, lineEnd - 1), At(par, lineEnd)};
    doc.SetSelection(par, shown.Start.Offset, TDoc::kSelReplace, shown.End.Offset, par);
    doc.Caret = shown.Start;
    doc.ScrollCaretIntoView(0);

    const int32_t length = static_cast<int32_t>(word.size());
    // The break index counts letters that fit: for an 11-letter word and index 7, `after` is 4. A
    // negative index means layout reported none, and 0 is passed.
    const int32_t after = doc.HyphBreakIndex >= 0 ? std::max(0, length - doc.HyphBreakIndex) : 0;
    int32_t chosen = -1;
    const TManualHyphenationServices& services = ManualHyphenationServices();
    if (!services.AskHyphenation(word, language, points, chosen, after, before))
        return false;

    // The old hyphens from the line's start on are removed from last to first, so the offsets
    // still in the list stay right. This happens for a skipped word too. Each removal shortens the
    // text, and `end` moves back with it.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        const TFragment hyphen{At(par, *it), At(par, *it + 1)};
        ExecuteCommand(doc, TDeleteTextArgs{nullptr, &hyphen, 0});
        JoinNewestOperation(doc);
        --end;
    }
    // A count outside 0 to the word's length means no new hyphen, and the run goes on to the next
    // line.
    if (chosen < 0 || chosen > length)
        return true;
    // The choice counts letters; hyphens left before the line stand between them.
    int32_t offset = wordStart;
    // With wordStart 20, the codes a, b, optional hyphen, c, d and a choice of 3, the loop counts
    // a, b and c, passes over the hyphen and stops at offset 24, between c and d.
    for (int32_t letters = 0; letters < chosen && offset < doc.Par(par).CharCount(); ++offset)
        if (CharAt(doc, par, offset) != kCodeOptionalHyphen)
            ++letters;
    doc.SetCaretAt(par, offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TMemory hyphen;
    hyphen.AppendByte(kInputOptionalHyphen);
    ExecuteCommand(doc, TInputTextArgs{&hyphen, 0});
    JoinNewestOperation(doc);
    ++end;
    return true;
}

// One paragraph from offset `from` to `to`; false when cancelled.
bool HyphenatePart(TDoc& doc, TRunState& state, int32_t par, int32_t from, int32_t to) {
    // A paragraph that must not be hyphenated is counted and reported as done, so the run goes on
    // behind it.
    if (doc.Par(par).Format[kParNoHyphenation] == 1) {
        ++state.Skipped;
        return true;
    }
    int32_t end = std::min(to, doc.Par(par).CharCount());
    int32_t offset = std::min(from, doc.Par(par).CharCount());
    int32_t previousLine = -1;
    for (;;) {
        TTextPos pos = At(par, end);
        doc.ResolvePosition(pos, false);
        TPar& p = doc.Par(par);
        int32_t line = p.LineOfChar(std::min(offset, p.CharCount()), 0, false);
        // At a line's first character the line before may answer; the scan
        // always moves on.
        if (line >= 0 && line <= previousLine)
            line = previousLine + 1;
        // The part is finished when no line answers, when the lines run out, or when the line
        // begins at or after `end`. `end` is compared afresh each time because OfferCandidate
        // moves it.
        if (line < 0 || line >= p.LineCount() || p.Lines[static_cast<size_t>(line)]->FirstChar >= end)
            return true;
        ScanLine(doc, par, line);
        // The reflow can leave the paragraph with fewer lines, so the index is checked again and
        // the line is fetched anew.
        if (line >= doc.Par(par).LineCount())
            return true;
        const TLine& examined = *doc.Par(par).Lines[static_cast<size_t>(line)];
        const int32_t lineStart = examined.FirstChar;
        const int32_t lineEnd = lineStart + examined.CharCount;
        if (doc.Flag(kFlagHyphenationCandidate) && !OfferCandidate(doc, par, lineStart, lineEnd, end))
            return false;
        previousLine = line;
        // The next search begins one past the following line's first character, since that first
        // character may still be counted to the line before. A line covering offsets 0 to 39 leads
        // to offset 41.
        offset = lineEnd + 1;
    }
}

// A range over several paragraphs is split into the tail of the first, the whole of those between
// and the head of the last. Only hyphens inside paragraphs change, so the paragraph numbers hold
// throughout. A cancel in one part ends the rest.
bool HyphenateRange(TDoc& doc, TRunState& state, const TFragment& range) {
    if (range.Start.Par == range.End.Par)
        return HyphenatePart(doc, state, range.Start.Par, range.Start.Offset, range.End.Offset);
    if (!HyphenatePart(doc, state, range.Start.Par, range.Start.Offset, doc.Par(range.Start.Par).CharCount()))
        return false;
    for (int32_t p = range.Start.Par + 1; p < range.End.Par; ++p)
        if (!HyphenatePart(doc, state, p, 0, doc.Par(p).CharCount()))
            return false;
    return HyphenatePart(doc, state, range.End.Par, 0, range.End.Offset);
}

// Puts spell checking as you type back however the run ends.
class TSpellcheckPause {
public:
    TSpellcheckPause() : m_wasOn(ManualHyphenationServices().SetSpellcheckAsYouType(false)) {}
    ~TSpellcheckPause() { ManualHyphenationServices().SetSpellcheckAsYouType(m_wasOn); }
    TSpellcheckPause(const TSpellcheckPause&) = delete;
    TSpellcheckPause& operator=(const TSpellcheckPause&) = delete;

private:
    bool m_wasOn;
};

// Forgets the noted line however the run ends, so that later layout
// examines nothing.
struct TScanTargetReset {
    TDoc& Doc;
    ~TScanTargetReset() {
        Doc.HyphTargetPar = -1;
        Doc.HyphTargetLine = -1;
        Doc.SetFlag(kFlagHyphenationCandidate, false);
    }
};

TManualHyphenationServices DefaultManualHyphenationServices() {
    TManualHyphenationServices s;
    s.AskHyphenation = [](const std::string&, int32_t, const std::vector<int32_t>&, int32_t& chosen, int32_t,
                          int32_t) {
        chosen = -1;
        return true;
    };
    s.SetSpellcheckAsYouType = [](bool) { return false; };
    return s;
}

} // namespace

void InsertSymbol(TDoc& doc, int32_t code, const std::string& fontName, bool inLayoutCodePage) {
    TCompoundFragment selection;
    // The ranges are copied because each insertion below overwrites the document's own selection.
    selection.Assign(doc.Selection);
    int32_t ranges = 0;
    for (int32_t i = 0; i < selection.Count(); ++i)
        if (!IsFragmentEmpty(selection.Item(i)))
            ++ranges;
    // With at most one non-empty range, or with ReplaceSel off, a single insertion is made and the
    // selection is left for text input to deal with.
    if (ranges <= 1 || !Options().ReplaceSel) {
        InsertSymbolOnce(doc, code, fontName, inLayoutCodePage);
        return;
    }
    UndoServices().StartProgress(ranges, "Performing insert symbol ...");
    int32_t done = 0;
    try {
        // From the last range: the earlier ones keep their offsets.
        for (int32_t i = selection.Count() - 1; i >= 0; --i) {
            const TFragment range = selection.Item(i);
            if (IsFragmentEmpty(range))
                continue;
            // Each range in turn becomes the only selection, with the caret at its end, so that
            // InsertSymbolOnce works on that range alone.
            doc.Selection.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
            doc.Caret = range.End;
            doc.UpdateSelectionFormats();
            InsertSymbolOnce(doc, code, fontName, inLayoutCodePage);
            UndoServices().UpdateProgress(++done);
        }
    } catch (...) {
        UndoServices().EndProgress(false);
        throw;
    }
    UndoServices().EndProgress(true);
}

void FormatPageNumbers(TDoc& doc, int32_t format, int32_t start) {
    const TFragment range = PageNumberRange(doc);
    ApplyKeepingSelection(doc, std::make_unique<TFormatPageNumberOperation>(doc, std::pair{format, start}, range));
}

void ChangeHyphenationOptions(TDoc& doc, const std::array<int32_t, 3>& options) {
    ApplyKeepingSelection(doc, std::make_unique<TChangeHyphOptionsOperation>(doc, options));
}

TManualHyphenationServices& ManualHyphenationServices() {
    // The one set of services is created on first use. Callers get a reference and can replace its
    // members, and a reset assigns to the same object, so references already held stay valid.
    static TManualHyphenationServices services = DefaultManualHyphenationServices();
    return services;
}

void ResetManualHyphenationServices() { ManualHyphenationServices() = DefaultManualHyphenationServices(); }

bool RunManualHyphenation(TDoc& doc, const std::array<int32_t, 3>& options) {
    TSpellcheckPause pause;
    ExecuteCommand(doc, THyphenationArgs{options});

    TRunState state;
    bool cancelled = false;
    {
        // The inner block ends the reset's life before RelayoutAll, so the full layout at the end
        // no longer looks for a candidate word.
        TScanTargetReset reset{doc};
        TCompoundFragment selection;
        selection.Assign(doc.Selection);
        // The ranges are gathered before the walk starts, because showing a word replaces the
        // document's selection.
        std::vector<TFragment> ranges;
        if (selection.IsCaretOnly()) {
            ranges.push_back(doc.CurrentStoryRange());
        } else {
            for (int32_t i = 0; i < selection.Count(); ++i)
                ranges.push_back(selection.Item(i));
        }
        for (const TFragment& range : ranges) {
            if (!HyphenateRange(doc, state, range)) {
                cancelled = true;
                break;
            }
        }
    }
    // Layout and caret are brought up to date after a cancel as well, since the hyphens accepted
    // up to then stay in the text.
    doc.RelayoutAll();
    doc.PlaceCaret(doc.Caret, 0);
    if (cancelled)
        return false;
    if (state.Skipped > 0) {
        std::string message =
            "Hyphenation is complete.\r\rQuillane skipped over %d paragraph(s) which had the \"Do not hyphenate\" "
            "attribute set. If you now want to hyphenate these paragraphs either automatically or manually, you must "
            "first toggle the \"Do not hyphenate\" attribute off for these paragraphs (\"Format | Paragraph...\" "
            "dialog, \"Line and Page Breaks\" tab).";
        message.replace(message.find("%d"), 2, std::to_string(state.Skipped));
        ShowInfo(message);
    } else {
        ShowInfo("Hyphenation is complete.");
    }
    return true;
}

void InstallSymbolCommands() {
    SetCommandRoutine<kOpInsertSymbol>([](TCommandContext& c, const TInsertSymbolArgs& a) {
        InsertSymbol(c.Doc, a.Code, a.Font, a.InLayoutCodePage == 1);
    });
    SetCommandRoutine<kOpPageNumbers>([](TCommandContext& c, const TPageNumbersArgs& a) {
        FormatPageNumbers(c.Doc, a.Format, a.Start);
    });
    SetCommandRoutine<kOpHyphenation>([](TCommandContext& c, const THyphenationArgs& a) {
        ChangeHyphenationOptions(c.Doc, a.Options);
    });
}
