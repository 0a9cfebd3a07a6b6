/*
 * Puts typed text, ready-made content and clipboard content into the document, at the caret or in
 * place of the selection. InputText and InputContentStream first let ApplySelectionRule decide
 * whether a selected range is replaced or the caret moved, and insert at the caret when nothing
 * was replaced. PasteClipboard wraps its work in one undoable operation, unless one is already
 * running, and feeds text and content through the same two functions; files, links and column
 * blocks take paths of their own. The parts cooperate through document state: Caret, Selection,
 * InsertionFormat and the flags pushed around a call, so the order of these changes matters.
 * InstallTypingCommands makes the functions reachable as commands, and SetClipboardService
 * supplies the clipboard they read.
 */
#include "editing/Typing.h"

#include "editing/Hyperlinks.h"

#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "editing/ClipboardServices.h"
#include "editing/FormatSteps.h"
#include "editing/ListCommands.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/ShellHooks.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/ui/KeyboardLayouts.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kClipboardWaitMs = 10000;
constexpr int32_t kPasteSound = 2340;
constexpr uint8_t kNamePaste = 13;

TTextPos Pos(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }

// Bare carets in a compound selection do not count, so a result of 0 means that there is nothing
// to replace.
int32_t NonEmptyRangeCount(const TCompoundFragment& selection) {
    int32_t n = 0;
    for (int32_t i = 0; i < selection.Count(); ++i)
        if (!IsFragmentEmpty(selection.Item(i)))
            ++n;
    return n;
}

// Falls back to the first range when all are empty. The callers here use the result only after
// NonEmptyRangeCount has found a range.
TFragment FirstNonEmptyRange(const TCompoundFragment& selection) {
    for (int32_t i = 0; i < selection.Count(); ++i)
        if (!IsFragmentEmpty(selection.Item(i)))
            return selection.Item(i);
    return selection.First();
}

// Selection and caret are set together: code that reads the selection then sees an empty range at
// the same place where an insertion at doc.Caret will go.
void DropSelectionAt(TDoc& doc, const TTextPos& pos) {
    doc.Selection.SetSingle(pos.Par, pos.Offset, pos.Par, pos.Offset);
    doc.Caret = pos;
}

// A paragraph that starts with the range-start item of a note text begins a
// new note.
bool StartsNoteText(const TDoc& doc, int32_t par) {
    const TMemory& stream = doc.Par(par).Stream;
    TStreamWalker walker(stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (!e.IsItem || !IsRangeMarkKind(e.Kind))
            return false;
        // Other range marks in front are passed over; the first character or different item ends
        // the search, so a note start further into the paragraph does not count.
        if (e.Kind == kItemRangeStart && doc.Fields.Info(static_cast<TObjectHandle>(e.Value)).Kind == kFieldNote)
            return true;
    }
    return false;
}

void SetParagraphFormat(TDoc& doc, int32_t par, const TParFormat& format) {
    FormatParagraphByStep(doc, par, format);
}

// The style commands and the list commands own these; until they install their
// routines the least forms below change the paragraph format directly.
void ApplyStyleToCaretParagraph(TDoc& doc, int32_t style) {
    // An installed routine takes over completely; the code below it runs only while none is
    // registered.
    if (const TCommandRoutine& apply = CommandRoutine(kOpApplyStyle)) {
        const TCommandArgs args = TApplyStyleArgs{style, 0};
        TCommandContext context{doc, args};
        apply(context);
        return;
    }
    // A style leaves slots it does not set undefined; the paragraph keeps its
    // own values there (a paragraph format never holds undefined slots).
    TParFormat format = (*doc.Styles)[style].ParFormat;
    // Must come before the format is applied, and before kParStyle is set, so that the slots the
    // style leaves open are filled from the paragraph as it is now.
    FillUndefinedParAttrs(format, doc.Par(doc.Caret.Par).Format);
    format[kParStyle] = style;
    SetParagraphFormat(doc, doc.Caret.Par, format);
}

void LeaveLists(TDoc& doc, int32_t first, int32_t last) {
    if (const TCommandRoutine& remove = CommandRoutine(kOpRemoveListFromSelection)) {
        // The routine works on the selection, so the paragraphs are selected for it, the last one
        // including its mark. The caret is put back afterwards but the selection is not;
        // ApplyEnterRules therefore drops it itself.
        const TTextPos caret = doc.Caret;
        doc.Selection.SetSingle(first, 0, last, doc.Par(last).CharCount());
        const TCommandArgs args = TRemoveListFromSelectionArgs{};
        TCommandContext context{doc, args};
        remove(context);
        doc.Caret = caret;
        return;
    }
    for (int32_t p = first; p <= last; ++p) {
        TParFormat format = doc.Par(p).Format;
        format[kParList] = kNoAutoList;
        format[kParListLevel] = 0;
        SetParagraphFormat(doc, p, format);
    }
}

// Runs after the Enter has been inserted, so the caret already stands in the new paragraph and par
// - 1 is the one that was left. Two rules follow: the new paragraph takes the style's NextStyle,
// and an empty list item ends its list.
void ApplyEnterRules(TDoc& doc) {
    const int32_t par = doc.Caret.Par;
    // CharCount includes the paragraph mark, so this asks whether the caret stands right before
    // the mark. After Enter at the end of a paragraph the new one has CharCount 1 and the caret
    // offset 0, which passes; Enter in the middle of text leaves the tail behind the caret, and no
    // rule applies.
    if (doc.Caret.Offset != doc.Par(par).CharCount() - 1)
        return;
    const int32_t style = doc.Par(par).Format[kParStyle];
    if (doc.Styles && doc.Styles->ValidIndex(style)) {
        const int32_t next = (*doc.Styles)[style].NextStyle;
        if (next != style && doc.Styles->ValidIndex(next)) {
            ApplyStyleToCaretParagraph(doc, next);
            doc.SetFlag(kFlagKeepCharFormat, false);
        }
    }
    // The paragraph before may belong to another story, and its list must not be judged or changed
    // from here.
    if (par == 0 || doc.StoryOfParagraph(par - 1) != doc.StoryOfParagraph(par))
        return;
    // A count of 1 is the mark alone, so more than 1 means the item had text and the list goes on.
    // Otherwise both paragraphs leave the list: the empty item and the one Enter has just made.
    const TPar& before = doc.Par(par - 1);
    if (before.CharCount() > 1 || before.Format[kParList] == kNoAutoList)
        return;
    // Enter in an empty list item ends the list.
    LeaveLists(doc, par - 1, par);
    DropSelectionAt(doc, doc.Caret);
    // The post actions hold a selection of their own; it is reduced to the bare caret too, because
    // LeaveLists may have selected both paragraphs.
    doc.LatestPostActions().Selection.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par,
                                                doc.Caret.Offset);
    doc.SetFlag(kFlagKeepCharFormat, true);
}

// The selection rule of operations 12 and 13: true when the text has been
// put in place of the selected range already.
template <class Replace> bool ApplySelectionRule(TDoc& doc, Replace replace) {
    // False does not mean that nothing happened: the caret may have been moved to the end of a
    // range. Callers must read doc.Caret only after this call.
    const int32_t ranges = NonEmptyRangeCount(doc.Selection);
    if (ranges == 0)
        return false;
    const TFragment first = FirstNonEmptyRange(doc.Selection);
    switch (ChooseSelectionAction(ranges, Options().ReplaceSel, ranges == 1 && HoldsLastNoteMark(doc, first))) {
    case TSelectionAction::InsertAtCaret:
        return false;
    case TSelectionAction::InsertAfterRange:
        // The running-operation flag is off while the message is shown and restored right after
        // it.
        doc.PushFlagsOff(kFlagOperationRunning);
        ShowInfo("Sorry but you cannot replace the last paragraph end mark of a footnote/endnote.\r"
                 "The new text will be inserted immediately after the current selection.");
        doc.PopFlags();
        DropSelectionAt(doc, first.End);
        return false;
    case TSelectionAction::ReplaceRange:
        replace(first);
        return true;
    case TSelectionAction::InsertAtFirstEnd:
        DropSelectionAt(doc, doc.Selection.First().End);
        return false;
    }
    return false;
}

} // namespace

// --- Pure rules -----------------------------------------------------------------

TSelectionAction ChooseSelectionAction(int32_t rangeCount, bool replaceSel, bool holdsLastNoteMark) {
    // Replacement needs exactly one non-empty range. Two ranges give InsertAtFirstEnd even with
    // replaceSel on; PasteClipboard handles that case itself by emptying the selection before it
    // inserts.
    if (rangeCount == 0)
        return TSelectionAction::InsertAtCaret;
    if (rangeCount == 1 && replaceSel)
        return holdsLastNoteMark ? TSelectionAction::InsertAfterRange : TSelectionAction::ReplaceRange;
    return TSelectionAction::InsertAtFirstEnd;
}

// Asked after the insertion, so offset and length already include the new character. Typing X at
// offset 1 of "abc" gives "aXbc" with length 5 and caret 2: 2 < 4, so the b at offset 2 goes.
// Typing at the end gives caret 4 and length 5: 4 >= 4, so the paragraph mark stays.
bool OverwritesNextChar(const TMemory& text, uint16_t flags, bool overwriteMode, bool commandInsert,
                        int32_t caretOffset, int32_t paragraphLength) {
    if (!overwriteMode || commandInsert || caretOffset >= paragraphLength - 1)
        return false;
    // One typed character: a byte, or one UTF-16 unit typed as such.
    uint32_t c = 0;
    if (flags & kInsertUtf16) {
        if (text.Size() != 2)
            return false;
        // The unit is stored low byte first.
        c = static_cast<uint32_t>(text.Data()[0] | (text.Data()[1] << 8));
    } else {
        if (text.Size() != 1)
            return false;
        c = text.Data()[0];
    }
    // Control characters other than the tab, Enter among them, push the following text along even
    // in overwrite mode.
    return c == kInputTab || c >= 32;
}

// True only when the whole input is one Enter. Longer text that contains one, such as a pasted
// passage, does not set off the Enter rules.
bool IsEnter(const TMemory& text, uint16_t flags) {
    if (flags & kInsertUtf16)
        return text.Size() == 2 && text.Data()[0] == kInputEnter && text.Data()[1] == 0;
    return text.Size() == 1 && text.Data()[0] == kInputEnter;
}

// A note's last mark is the one before the next note's start or before the end of the story. For a
// note paragraph 7 with CharCount 5 the mark sits at offset 4: a range from (7,0) to (7,4) stops
// before it and gives false, one to (7,5) or (8,0) takes it in.
bool HoldsLastNoteMark(const TDoc& doc, const TFragment& range) {
    for (int32_t p = std::max(range.Start.Par, 0); p <= range.End.Par && p < doc.ParCount(); ++p) {
        const int story = doc.StoryOfParagraph(p);
        if (story != kStoryFootnotes && story != kStoryEndnotes)
            continue;
        const TTextPos mark = Pos(p, doc.Par(p).CharCount() - 1);
        if (mark < range.Start || !(mark < range.End))
            continue;
        if (p == doc.StoryLastParagraph(story) || StartsNoteText(doc, p + 1))
            return true;
    }
    return false;
}

// The typing format takes the language and font of TypingLanguageAndFont.
static void SettleTypingLanguage(TDoc& doc) {
    // Both locals start with the current values because TypingLanguageAndFont returns without
    // writing them under kFlagPlainInsert; the format is then written back unchanged.
    int32_t language = doc.InsertionFormat[kCharLanguage];
    int32_t font = doc.InsertionFormat[kCharFont];
    TypingLanguageAndFont(doc, font, language, font);
    doc.InsertionFormat[kCharLanguage] = language;
    doc.InsertionFormat[kCharFont] = font;
}

// --- Operations 12 and 13 ---------------------------------------------------------

void InputContentStream(TDoc& doc, const TMemory& stream, int32_t paragraphBreaks, uint16_t flags) {
    // The lambda captures the stream and its paragraph count, so the rule itself need not know
    // which kind of input it is placing.
    const bool replaced = ApplySelectionRule(doc, [&](const TFragment& range) {
        ReplaceRangeWithContent(doc, range.Start, range.End, flags, paragraphBreaks, stream);
    });
    if (replaced)
        return;
    const TTextPos caret = doc.Caret;
    InsertContentAt(doc, stream, caret, flags, doc.StoryOfParagraph(caret.Par), paragraphBreaks);
    // Only a character entered by its code overwrites here. The check comes after the insertion,
    // and the last offset is left out so that the paragraph mark survives.
    if (EditingShellHooks().OverwriteMode() && !doc.Flag(kFlagCommandInsert) && doc.Flag(kFlagCharByCode)) {
        const TTextPos at = doc.Caret;
        if (at.Offset < doc.Par(at.Par).CharCount() - 1)
            DeleteText(doc, nullptr, at, flags, Pos(at.Par, at.Offset + 1));
    }
}

// Order matters: selection rule, typing format, insertion, overwriting, Enter rules. When the text
// replaces a selection the function ends early, so neither overwriting nor the Enter rules follow
// a replacement.
void InputText(TDoc& doc, const TMemory& text, uint16_t flags) {
    const bool replaced = ApplySelectionRule(doc, [&](const TFragment& range) {
        ReplaceRangeWithText(doc, range.Start, range.End, flags, text);
    });
    if (replaced)
        return;
    // The document prepares the format without the typing language, so it is
    // settled here.
    doc.PrepareTypingFormat(doc.Caret, TDoc::TTypingStart::Continue);
    SettleTypingLanguage(doc);
    InsertPlainText(doc, text, doc.Caret, flags);
    const TTextPos at = doc.Caret;
    if (OverwritesNextChar(text, flags, EditingShellHooks().OverwriteMode(), doc.Flag(kFlagCommandInsert),
                           at.Offset, doc.Par(at.Par).CharCount()))
        DeleteText(doc, nullptr, at, flags, Pos(at.Par, at.Offset + 1));
    if (IsEnter(text, flags))
        ApplyEnterRules(doc);
}

// --- Operation 16 -------------------------------------------------------------------

namespace {

// Range deletion step 1: the end never passes the last paragraph mark of its
// story, except that whole last paragraphs of the main text may go.
TTextPos LimitRangeEnd(const TDoc& doc, const TTextPos& start, TTextPos end, uint16_t flags) {
    // An end beyond the last paragraph is pulled back to just after that paragraph's mark and then
    // goes through the same checks as any other end.
    const int32_t last = doc.ParCount() - 1;
    if (end.Par > last)
        end = Pos(last, doc.Par(last).CharCount());
    const TPar& par = doc.Par(end.Par);
    if (end.Offset < par.CharCount())
        return end;
    // From here on the end lies after the paragraph's mark. Inside a story it is rewritten as the
    // start of the next paragraph: with CharCount 5, (3,5) becomes (4,0).
    const int story = doc.StoryOfParagraph(end.Par);
    if (end.Par != doc.StoryLastParagraph(story))
        return Pos(end.Par + 1, 0);
    // The last mark may go only with whole paragraphs: the start must be at offset 0, another
    // main-text paragraph must remain before it, and in a document with several sections the start
    // must not be the first paragraph of its section.
    const bool takesMark = (flags & kDeleteLastParMark) && story == kStoryMain && start.Offset == 0 &&
                           start.Par != doc.StoryFirstParagraph(story) &&
                           (doc.SectionCount() <= 1 ||
                            const_cast<TDoc&>(doc).SectionOfParagraph(start.Par).FirstPar != start.Par);
    if (takesMark)
        return Pos(end.Par + 1, 0);
    // Otherwise the end steps back in front of the mark: with CharCount 5, (3,5) becomes (3,4), so
    // the story keeps its last paragraph.
    return Pos(end.Par, par.CharCount() - 1);
}

// Parallel lists: the same index in both means the same paragraph, and index 0 is the one in which
// the replaced range starts.
struct TSavedParFormats {
    std::vector<TParFormat> Par;
    std::vector<TCharFormat> Mark;
};

bool ContainsEnter(const TMemory& text, uint16_t flags) {
    // Compares whole two-byte units, so a byte equal to kInputEnter that is half of another
    // character does not count as an Enter.
    if (flags & kInsertUtf16) {
        for (int32_t i = 0; i + 1 < text.Size(); i += 2)
            if (text.Data()[i] == kInputEnter && text.Data()[i + 1] == 0)
                return true;
        return false;
    }
    return std::memchr(text.Data(), kInputEnter, static_cast<size_t>(text.Size())) != nullptr;
}

// The paragraph's mark takes the format, as one step.
void SetParagraphMarkFormat(TDoc& doc, int32_t par, const TCharFormat& format) {
    // Two ways of counting meet here: CharFormatInParagraph counts characters from 1, so the mark
    // is number CharCount, while the step takes offsets, where the mark lies between CharCount - 1
    // and CharCount.
    const int32_t mark = doc.Par(par).CharCount();
    TCharFormat now;
    doc.CharFormatInParagraph(par, mark, now);
    // An equal format adds no step, which keeps the operation free of changes that do nothing.
    if (CharAttrsEqual(now, format))
        return;
    auto step = std::make_unique<TFormatFontOperation>(doc);
    step->StartParagraph = step->EndParagraph = par;
    step->StartOffset = mark - 1;
    step->EndOffset = mark;
    step->NewFormat = format;
    // The step carries out its change first and is then handed to the running operation, which
    // needs it for undo.
    step->Redo();
    AddSubOperation(doc, std::move(step));
}

} // namespace

// Replaces a range in one go while keeping what a plain deletion and insertion would lose: the
// format at the start, the marks around the range and, on request, the paragraph formats. What has
// to survive is read before DeleteText and put back after InsertPlainText, so the order of the
// blocks must stay.
void ReplaceRangeWithText(TDoc& doc, const TTextPos& startIn, const TTextPos& endIn, uint16_t flags,
                          const TMemory& text) {
    const TTextPos S = startIn;
    const TTextPos E = LimitRangeEnd(doc, S, endIn, flags);

    // Text with paragraph ends replaces whole paragraphs; they keep their
    // formats, so note them before they go.
    TSavedParFormats saved;
    if (doc.Flag(kFlagReplaceKeepsParFormats) && ContainsEnter(text, flags)) {
        int32_t lastPar = E.Par;
        if (E.Offset >= doc.Par(E.Par).CharCount() && E.Par + 1 < doc.ParCount())
            ++lastPar;
        // A range inside one paragraph saves nothing, and the restoring block at the end is then
        // skipped.
        if (lastPar > S.Par) {
            for (int32_t p = S.Par; p <= lastPar; ++p) {
                saved.Par.push_back(doc.Par(p).Format);
                TCharFormat mark;
                doc.CharFormatInParagraph(p, doc.Par(p).CharCount(), mark);
                saved.Mark.push_back(mark);
            }
        }
    }

    // Text typed over exactly a link's text is no longer the link.
    if (!doc.Flag(kFlagReplaceKeepsHyperlink))
        if (const TObjectHandle link = HyperlinkSpanning(doc, TFragment{S, E}); link != kNoObject)
            RemoveHyperlink(doc, link);

    // The format is taken before the deletion; the deletion and the insertion
    // leave the marks to the one cut around both.
    doc.PrepareTypingFormat(S, TDoc::TTypingStart::Fresh);
    // Read before the deletion, since afterwards S no longer stands at the replaced text. The
    // highlight is noted separately from the freshly prepared typing format, because
    // InsertionFormat is overwritten further down.
    const TCharFormat replaced = FormatOfChar(doc, S.Par, S.Offset);
    const int32_t highlight = doc.InsertionFormat[kCharHighlight];
    doc.PushFlags(kFlagDeleteKeepsMarks);
    // With kFlagReplaceKeepsMarks no mark cut is made here. Otherwise BeginMarkCut has to precede
    // the deletion and EndMarkCut follow the insertion, when the caret shows where the new text
    // ends.
    const bool keepMarks = doc.Flag(kFlagReplaceKeepsMarks);
    if (!keepMarks)
        BeginMarkCut(doc, S, E, TMarkCutMode::AllMarks);

    // The deletion goes without smart spacing; only the insertion that follows at the same place
    // gets the caller's full flags.
    DeleteText(doc, nullptr, S, static_cast<uint16_t>(flags & ~kInsertSmartSpacing), E);

    // The new text continues in the format of the replaced text's start; the
    // text after it keeps its own, which the deletion may have left implied
    // by the replaced text's items.
    const TCharFormat start = replaced;
    doc.TypingAfterFormat = FormatOfChar(doc, S.Par, S.Offset);
    // At offset 0 the paragraph has no character before the new text, so the start format is
    // supplied as the format in front of it.
    if (S.Offset == 0)
        doc.TypingBeforeFormat = start;
    if (!doc.Flag(kFlagTypeAtParEnd)) {
        // Assigning the whole format also brings back the replaced text's language and font, so
        // the highlight noted above and the typing language have to be set again.
        doc.InsertionFormat = start;
        doc.InsertionFormat[kCharHighlight] = highlight;
        SettleTypingLanguage(doc);
    }

    doc.PushFlags(kFlagInsertKeepsMarks);
    InsertPlainText(doc, text, S, flags);
    // The two pops match the two pushes in reverse: first the flag for the insertion, then the one
    // for the deletion.
    doc.PopFlags();
    doc.PopFlags();
    if (!keepMarks)
        EndMarkCut(doc, S, doc.Caret);

    // Across paragraph ends the paragraphs keep their formats.
    if (saved.Par.size() >= 2) {
        const int32_t count = static_cast<int32_t>(saved.Par.size());
        for (int32_t p = S.Par; p <= doc.Caret.Par; ++p) {
            const int32_t k = p - S.Par;
            // The last new paragraph takes the last saved format, the others theirs in order, and
            // surplus ones repeat the last but one. With saved formats A, B, C and five new
            // paragraphs the result is A, B, B, B, C; with two new paragraphs it is A, C. The
            // block needs at least two saved formats, so count - 2 is never negative.
            const int32_t i = p == doc.Caret.Par ? count - 1 : std::min(k, count - 2);
            // Comparing the raw slots first avoids a format step for a paragraph that already has
            // the saved format.
            if (std::memcmp(&doc.Par(p).Format, &saved.Par[i], sizeof(TParFormat)) != 0)
                SetParagraphFormat(doc, p, saved.Par[i]);
            SetParagraphMarkFormat(doc, p, saved.Mark[static_cast<size_t>(i)]);
        }
    }

    // The refresh leaves a bare caret where the text ends.
    TPostActions& latest = doc.LatestPostActions();
    latest.Selection.SetSingle(latest.Caret.Par, latest.Caret.Offset, latest.Caret.Par, latest.Caret.Offset);
}

// --- Language and font of typed text -------------------------------------------

int32_t LanguageAtCaret(TDoc& doc) {
    // An undefined language means that the current format names none; the start of the first
    // selected range then decides.
    const int32_t language = doc.CurCharFormat[kCharLanguage];
    if (language != kUndefinedAttr)
        return language;
    const TTextPos start = doc.Selection.First().Start;
    return doc.LanguageAt(start.Par, start.Offset + 1);
}

// Finds the language for new text and a font of the same face that can write it. The first source
// that gives a language wins: the clipboard, a flagged choice, then current format or keyboard;
// doc.ChosenLanguage overrides them all. The font comes in by value, so a caller may pass the same
// variable as newFont.
void TypingLanguageAndFont(TDoc& doc, int32_t font, int32_t& language, int32_t& newFont) {
    if (doc.Flag(kFlagPlainInsert))
        return;
    int32_t L = 0;
    if (doc.Flag(kFlagFromClipboard)) {
        TClipboardService& clipboard = ClipboardService();
        // During a paste the clipboard is already open and must stay so for the caller, so it is
        // closed only if it was opened here. If it cannot be opened, L stays 0 and the other
        // sources are tried.
        const bool wasOpen = clipboard.IsOpen();
        if (wasOpen || clipboard.Open(kClipboardWaitMs)) {
            L = clipboard.Locale();
            if (!wasOpen)
                clipboard.Close();
        }
    }
    // Else the language the caller asks for; failing that the keyboard's,
    // unless the current language and the keyboard's both write code page
    // 1252 (a change of keyboard layout ends that).
    if (L == 0) {
        // The low 16 bits of a Windows keyboard layout handle are its language identifier. Without
        // a layout manager the value is 0, which counts as unknown.
        const int32_t layout = LayoutManagerExists() ? static_cast<int32_t>(LayoutManager().ActiveLayout() & 0xFFFF) : 0;
        if (doc.Flag(kFlagUserLanguage)) {
            L = UserDefaultLangId();
        } else if (doc.Flag(kFlagNotedLanguage)) {
            // The setting command notes it in the current format.
            L = doc.CurCharFormat[kCharLanguage];
        } else {
            const int32_t current = doc.CurCharFormat[kCharLanguage];
            // With current language 1033 (US English) and a German layout, 1031, both use code
            // page 1252 and 1033 stays. With a Russian layout, 1049, the code page is 1251 and the
            // text becomes Russian.
            const bool keepCurrent = current != kUndefinedAttr && !doc.Flag(kFlagKeyboardLayoutChanged) &&
                                     LocaleAnsiCodePage(current) == 1252 &&
                                     (layout == 0 || LocaleAnsiCodePage(layout) == 1252);
            L = keepCurrent ? current : layout;
        }
        if (L == 0)
            L = doc.CurCharFormat[kCharLanguage] != kUndefinedAttr ? doc.CurCharFormat[kCharLanguage]
                                                                   : UserDefaultLangId();
    }
    language = (doc.ChosenLanguage != 0 ? doc.ChosenLanguage : L) & 0xFFFF;
    // The given font is the result unless a font of the same face with the language's character
    // set turns up. The index is checked against the registry first, because Entry(font) needs a
    // valid one.
    newFont = font;
    if (FontManagerExists() && font >= 0 && font < static_cast<int32_t>(FontManager().Registry().size())) {
        const int32_t charset = LocaleCharset(language, TCharsetFallback::System);
        const int32_t index = FontManager().FontIndexWithCharset(FontManager().Entry(font).FaceId, charset);
        if (index >= 0)
            newFont = index;
    }
}

// --- Paste ----------------------------------------------------------------------------

namespace {

// Holds the clipboard open for a scope and closes it on every way out, exceptions included.
// Opening can fail, so Opened has to be checked before the clipboard is used.
struct TClipboardSession {
    explicit TClipboardSession(TClipboardService& c) : Clipboard(c), Opened(c.Open(kClipboardWaitMs)) {}
    ~TClipboardSession() {
        if (Opened)
            Clipboard.Close();
    }
    TClipboardService& Clipboard;
    bool Opened;
};

bool IsTextFormat(int32_t format) { return format == kClipFormatText || format == kClipFormatUnicodeText; }

// Reads the clipboard once and inserts the result at the caret or over the selection. The steps
// below go by formatRead, the format that was really delivered, which need not be the one asked
// for.
void PasteOneRange(TDoc& doc, TClipboardService& clipboard, bool plain, int32_t format, bool smartSpacing) {
    TMemory memory;
    int32_t paragraphs = 0;
    int32_t formatRead = 0;
    // Reading the clipboard adds the lists it brings behind the document's own.
    const TAutoListHandle firstAdded = doc.Lists.End();
    if (!clipboard.PasteIntoDocument(doc, format, plain, memory, paragraphs, formatRead))
        return;
    // Marks the insertion as a command's, which keeps pasted text from overwriting the character
    // after the caret in overwrite mode.
    doc.PushFlags(kFlagCommandInsert);
    if (formatRead == kClipFormatFileGroupDescriptor) {
        // A dropped link becomes a link showing its address.
        std::string address(reinterpret_cast<const char*>(memory.Data()), static_cast<size_t>(memory.Size()));
        // Cuts trailing blanks, control characters and zero bytes. If nothing is left, no link is
        // inserted.
        while (!address.empty() && static_cast<unsigned char>(address.back()) <= ' ')
            address.pop_back();
        if (!address.empty())
            InsertHyperlink(doc, BuildHyperlinkField(address, "", ""), address);
        doc.PopFlags();
        return;
    }
    doc.PrepareTypingFormat(doc.Caret, TDoc::TTypingStart::Continue);
    uint16_t flags = 0;
    // Spaces are adjusted only for whole words put in by a paste of its own: not for pictures, not
    // when the clipboard says the words are incomplete, and not inside another operation.
    if (smartSpacing && Options().WiseCutPaste && !clipboard.HasFormat(kClipFormatNonWholeWords) &&
        formatRead != kClipFormatBitmap && formatRead != kClipFormatEnhMetafile &&
        !doc.Flag(kFlagPasteInsideOperation))
        flags |= kInsertSmartSpacing;
    if (EditingShellHooks().SelectPastedText())
        flags |= kInsertSelect;
    if (formatRead == kClipFormatUnicodeText)
        flags |= kInsertUtf16;
    if (plain || IsTextFormat(formatRead)) {
        // Lets TypingLanguageAndFont ask the clipboard for the language of the text instead of
        // going by the keyboard.
        doc.PushFlags(kFlagFromClipboard);
        InputText(doc, memory, flags);
        doc.PopFlags();
    } else {
        InputContentStream(doc, memory, paragraphs, flags);
    }
    // Comes after the insertion, when the pasted paragraphs already refer to their lists. Passing
    // firstAdded tells it where the newly brought lists begin.
    MergeEquivalentLists(doc, nullptr, firstAdded);
    doc.PopFlags();
}

// The document registry's drop handling inserts the files in place of the
// selection.
void PasteFiles(TDoc& doc, const std::vector<std::string>& files) {
    if (files.empty() || !EditingShellHooks().InsertFilesAtCaret)
        return;
    EditingShellHooks().InsertFilesAtCaret(doc, files);
}

// The pieces of a column block: one per copied row, each an insertion stream
// of its own (or 8-bit/UTF-16 text in plain mode).
std::vector<std::unique_ptr<TMemory>> SplitRows(const TMemory& content, bool text, bool wide) {
    std::vector<std::unique_ptr<TMemory>> rows;
    // There is a row from the start, so rows.back() is valid before the first break; empty content
    // gives one empty row.
    rows.push_back(std::make_unique<TMemory>());
    const uint8_t* bytes = content.Data();
    const int32_t size = content.Size();
    if (text) {
        const int32_t unit = wide ? 2 : 1;
        for (int32_t i = 0; i + unit <= size; i += unit) {
            const uint32_t c = wide ? uint32_t(bytes[i] | (bytes[i + 1] << 8)) : bytes[i];
            if (c == '\r' || c == '\n') {
                const int32_t next = i + unit;
                // Two different break characters in a row count as one break, two equal ones as
                // two: "ab\r\ncd" gives "ab" and "cd", while "ab\r\rcd" gives "ab", an empty row
                // and "cd".
                const bool pair = next + unit <= size &&
                                  (wide ? uint32_t(bytes[next] | (bytes[next + 1] << 8)) : bytes[next]) ==
                                      (c == '\r' ? '\n' : '\r');
                if (pair)
                    i += unit;
                rows.push_back(std::make_unique<TMemory>());
                continue;
            }
            rows.back()->Append(bytes + i, unit);
        }
        return rows;
    }
    for (int32_t i = 0; i < size;) {
        if (bytes[i] == kStreamParEnd) {
            // Skips the end byte and, where one follows, the format byte with its slots. The rows
            // carry no paragraph formats, so they take on those of the lines they go into.
            i += (i + 1 < size && bytes[i + 1] == kStreamParFormat) ? 2 + kStreamParFormatSize : 1;
            rows.push_back(std::make_unique<TMemory>());
            continue;
        }
        // A zero byte starts an item of kItemSize bytes. It is copied whole, since a byte inside
        // it could otherwise be taken for a paragraph end; the minimum keeps a cut-off item from
        // reading past the content.
        const int32_t n = bytes[i] == 0 ? kItemSize : 1;
        rows.back()->Append(bytes + i, std::min(n, size - i));
        i += n;
    }
    return rows;
}

// A copied column block goes in as a block: each row into the next line
// down, at the character nearest to the caret's column; rows past the end of
// the main text get new paragraphs.
void PasteColumnBlock(TDoc& doc, TClipboardService& clipboard, bool plain, int32_t format) {
    TMemory content;
    int32_t paragraphs = 0, formatRead = 0;
    if (!clipboard.PasteIntoDocument(doc, plain ? kClipFormatUnicodeText : format, plain, content, paragraphs,
                                     formatRead))
        return;
    const bool text = plain || IsTextFormat(formatRead) || formatRead == kClipFormatFileGroupDescriptor;
    const bool wide = formatRead == kClipFormatUnicodeText;
    std::vector<std::unique_ptr<TMemory>> rows = SplitRows(content, text, wide);
    // Only empty rows at the end are dropped. One in the middle stays, because it uses up a line
    // and keeps the rows below it at the right height.
    while (!rows.empty() && rows.back()->Size() == 0)
        rows.pop_back();
    if (rows.empty())
        return;
    DropSelectionAt(doc, doc.Caret);
    const TTextPos caret = doc.Caret;
    const int story = doc.StoryOfParagraph(caret.Par);
    const int32_t storyLast = doc.StoryLastParagraph(story);
    // The caret's horizontal place in its line, measured before anything changes; it stays 0 if
    // the paragraph has no lines laid out.
    int32_t x = 0;
    {
        TPar& par = doc.Par(caret.Par);
        const int32_t li = std::clamp(caret.Line, 0, std::max(0, int32_t(par.Lines.size()) - 1));
        if (!par.Lines.empty())
            x = par.Lines[size_t(li)]->CharX(caret.Offset - par.Lines[size_t(li)]->FirstChar);
    }
    // Where each row goes, worked out on the layout as it stands.
    std::vector<TTextPos> targets;
    // Walks down line by line, and from paragraph to paragraph when the lines run out. With the
    // caret in the second of two lines of paragraph 4, the first row goes there and the next into
    // the first line of paragraph 5.
    int32_t par = caret.Par;
    int32_t line = caret.Line;
    while (targets.size() < rows.size() && par <= storyLast) {
        TPar& p = doc.Par(par);
        if (p.Lines.empty()) {
            targets.push_back(Pos(par, 0));
            ++par;
            line = 0;
            continue;
        }
        if (line >= int32_t(p.Lines.size())) {
            ++par;
            line = 0;
            continue;
        }
        TLine& l = *p.Lines[size_t(line)];
        int32_t offset = l.FirstChar + std::clamp(l.CharIndexAtX(x), 0, l.CharCount);
        // Short lines take the row at their end, but still before the paragraph mark.
        offset = std::min(offset, p.CharCount() - 1);
        targets.push_back(Pos(par, offset));
        ++line;
    }
    doc.BeginSensitiveOperation();
    auto op = std::make_unique<TOperation>(doc, kNamePaste);
    BeginOperation(doc, op.get());
    try {
        // Five rows with three places found give missing = 2: two breaks go in at the end of the
        // last paragraph, say 9, and paragraphs 10 and 11 become the places for the rest. Outside
        // the main text nothing is added, and surplus rows are left out.
        if (targets.size() < rows.size() && story == kStoryMain) {
            const int32_t missing = int32_t(rows.size() - targets.size());
            const int32_t last = doc.StoryLastParagraph(kStoryMain);
            TMemory breaks;
            for (int32_t i = 0; i < missing; ++i)
                breaks.AppendByte('\r');
            doc.PrepareTypingFormat(Pos(last, doc.Par(last).CharCount() - 1), TDoc::TTypingStart::Fresh);
            InsertPlainText(doc, breaks, Pos(last, doc.Par(last).CharCount() - 1), 0);
            for (int32_t i = 0; i < missing; ++i)
                targets.push_back(Pos(last + 1 + i, 0));
        }
        // The last row first, so that the places worked out above stay valid.
        for (size_t i = std::min(rows.size(), targets.size()); i-- > 0;) {
            if (rows[i]->Size() == 0)
                continue;
            doc.PrepareTypingFormat(targets[i], TDoc::TTypingStart::Fresh);
            if (text)
                InsertPlainText(doc, *rows[i], targets[i], wide ? kInsertUtf16 : 0);
            else
                InsertContentAt(doc, *rows[i], targets[i], 0, doc.StoryOfParagraph(targets[i].Par), 0);
        }
    } catch (...) {
        EndOperation(doc);
        doc.EndSensitiveOperation();
        throw;
    }
    // The operation belongs to this function and is only lent to the document while it runs. It is
    // ended before it is finished and handed over by CommitOperation; an empty one is not
    // committed and leaves no undo step.
    EndOperation(doc);
    if (!op->IsEmpty() && !doc.Flag(kFlagHeadless)) {
        op->Finish();
        doc.RefreshAfterChange();
        CommitOperation(doc, std::move(op));
    }
    doc.EndSensitiveOperation();
    PlayEvent(kPasteSound);
}

} // namespace

// Decides in turn whether a paste is allowed, whether it is plain, and which path it takes: files,
// column block, each selected range, or a single insertion. The session keeps the clipboard open
// until the function returns, so the range loop can read it again for every range.
void PasteClipboard(TDoc& doc, TPastePlain asPlainText, int32_t format) {
    const bool replaceSel = Options().ReplaceSel;
    const int32_t ranges = NonEmptyRangeCount(doc.Selection);
    if (ranges == 1 && replaceSel && HoldsLastNoteMark(doc, FirstNonEmptyRange(doc.Selection))) {
        ShowInfo("Sorry, but this action is not possible when the selection includes the last paragraph "
                 "mark of a footnote/endnote.");
        return;
    }
    // A history item pastes as its own format says; anything else as plain
    // text when asked for or when only text is offered.
    TClipboardService& clipboard = ClipboardService();
    TClipboardSession session(clipboard);
    if (!session.Opened)
        return;
    // Asking for plain text has no effect when no text is offered, so a picture, for example,
    // still pastes as what it is.
    const bool offersText = clipboard.HasFormat(kClipFormatText) || clipboard.HasFormat(kClipFormatUnicodeText);
    bool plain = asPlainText == TPastePlain::Yes && offersText;
    const TClipContentKind kind = clipboard.ContentKind();
    if (clipboard.PastingHistoryItem())
        plain = IsTextFormat(clipboard.HistoryItemFormat());
    else
        plain = plain || IsTextFormat(format) || (format == 0 && kind == kClipTextOnly);
    if (kind == kClipNothing)
        return;
    // Inside another operation no operation, commit or sound of its own follows; the changes
    // belong to the outer one.
    const bool insideOperation = doc.Flag(kFlagPasteInsideOperation);
    const bool columnBlock = clipboard.HasFormat(kClipFormatColumnBlock);
    if (kind == kClipFiles && !clipboard.PastingHistoryItem()) {
        PasteFiles(doc, clipboard.FileList());
        return;
    }
    if (columnBlock && !doc.IsEditingHeaderFooter() && !insideOperation && !clipboard.PastingHistoryItem()) {
        PasteColumnBlock(doc, clipboard, plain, format);
        return;
    }

    // Several ranges with "ReplaceSel" are each replaced, the last first, in
    // one operation that undoes to the selection the paste began with.
    TCompoundFragment selectionAtStart;
    // Copied now, because the selection is emptied before the operation begins and would otherwise
    // be lost for undo.
    selectionAtStart.Assign(doc.Selection);
    const TTextPos caretAtStart = doc.Caret;
    std::vector<TFragment> targets;
    const bool eachRange = ranges > 1 && replaceSel && !columnBlock;
    if (eachRange) {
        for (int32_t i = doc.Selection.Count() - 1; i >= 0; --i)
            if (!IsFragmentEmpty(doc.Selection.Item(i)))
                targets.push_back(doc.Selection.Item(i));
        DropSelectionAt(doc, doc.Caret);
        DocShellServices().PushStatus();
        DocShellServices().SetStatusText("Performing paste ...");
        DocShellServices().StartProgress(static_cast<int32_t>(targets.size()));
    }

    std::unique_ptr<TOperation> op;
    if (!insideOperation) {
        doc.BeginSensitiveOperation();
        op = std::make_unique<TOperation>(doc, kNamePaste);
        op->SelectionBefore.Assign(selectionAtStart);
        op->CaretBefore = caretAtStart;
        BeginOperation(doc, op.get());
    }
    try {
        if (eachRange) {
            int32_t done = 0;
            for (const TFragment& range : targets) {
                // Each range is emptied first and the selection dropped to the caret, so that the
                // paste finds nothing selected and simply inserts there. Smart spacing is off for
                // these pastes.
                DeleteText(doc, nullptr, range.Start, 0, range.End);
                DropSelectionAt(doc, doc.Caret);
                PasteOneRange(doc, clipboard, plain, format, false);
                DocShellServices().UpdateProgress(++done);
            }
        } else {
            // A selection is left standing here: the selection rule in InputText or
            // InputContentStream replaces it or goes to its end.
            PasteOneRange(doc, clipboard, plain, format, true);
        }
    } catch (...) {
        if (op)
            EndOperation(doc);
        throw;
    }
    if (eachRange)
        DocShellServices().PopStatus();

    if (!op)
        return;
    EndOperation(doc);
    if (!op->IsEmpty() && !doc.Flag(kFlagHeadless)) {
        op->Finish();
        doc.RefreshAfterChange();
        // Set again after Finish and the refresh, directly before the commit, so that undo returns
        // to the selection and caret from before the paste.
        op->SelectionBefore.Assign(selectionAtStart);
        op->CaretBefore = caretAtStart;
        CommitOperation(doc, std::move(op));
    }
    doc.EndSensitiveOperation();
    PlayEvent(kPasteSound);
}

// --- The routines ----------------------------------------------------------------------

namespace {

// Turns a missing argument into empty content, so the routines need no null checks of their own.
// The empty object is static, so the returned reference stays valid.
const TMemory& MemoryOrEmpty(const TMemory* memory) {
    static const TMemory empty;
    return memory ? *memory : empty;
}

} // namespace

// Registers the routines for four operations; each unpacks its arguments and calls the function
// that does the work. The two input routines prepare the typing format at the caret beforehand.
void InstallTypingCommands() {
    SetCommandRoutine<kOpInputContentStream>([](TCommandContext& c, const TInputContentStreamArgs& a) {
        c.Doc.PrepareTypingFormat(c.Doc.Caret, TDoc::TTypingStart::Continue);
        InputContentStream(c.Doc, MemoryOrEmpty(a.Stream), a.ParBreaks, a.Flags);
    });
    SetCommandRoutine<kOpInputText>([](TCommandContext& c, const TInputTextArgs& a) {
        c.Doc.PrepareTypingFormat(c.Doc.Caret, TDoc::TTypingStart::Continue);
        InputText(c.Doc, MemoryOrEmpty(a.Text), a.Flags);
    });
    SetCommandRoutine<kOpDeleteText>([](TCommandContext& c, const TDeleteTextArgs& a) {
        // A single range takes precedence over a list of fragments. For a list, the start of the
        // first and the end of the last are passed along as the outer bounds. With neither,
        // nothing is deleted.
        if (a.Range)
            DeleteText(c.Doc, nullptr, a.Range->Start, a.Flags, a.Range->End);
        else if (a.Fragments)
            DeleteText(c.Doc, a.Fragments, a.Fragments->First().Start, a.Flags, a.Fragments->Last().End);
    });
    SetCommandRoutine<kOpReplaceRangeWithText>([](TCommandContext& c, const TReplaceRangeWithTextArgs& a) {
        // Both ends are required; a missing text is accepted and replaces the range with nothing.
        if (!a.Start || !a.End)
            return;
        ReplaceRangeWithText(c.Doc, *a.Start, *a.End, a.Flags, MemoryOrEmpty(a.Text));
    });
}

// --- The default clipboard ---------------------------------------------------------------

namespace {

// Stands in while no real clipboard is installed. Open fails, so PasteClipboard returns without a
// change and TypingLanguageAndFont moves on to its other sources.
class TEmptyClipboard final : public TClipboardService {
public:
    bool Open(int32_t) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    bool HasFormat(int32_t) const override { return false; }
    TClipContentKind ContentKind() const override { return kClipNothing; }
    int32_t Locale() const override { return 0; }
    bool PastingHistoryItem() const override { return false; }
    int32_t HistoryItemFormat() const override { return 0; }
    bool PasteInto(int32_t, bool, TMemory&, int32_t&, int32_t&) override { return false; }
};

std::unique_ptr<TClipboardService>& InstalledClipboard() {
    // Created on first use, so a service is there whenever ClipboardService is called, even during
    // the start-up of other static objects.
    static std::unique_ptr<TClipboardService> service = std::make_unique<TEmptyClipboard>();
    return service;
}

} // namespace

TClipboardService& ClipboardService() { return *InstalledClipboard(); }

// Null brings back the empty clipboard, so ClipboardService always has an object to return. The
// former service is destroyed here; references obtained earlier end with it, so this must not be
// called while a paste is running.
void SetClipboardService(std::unique_ptr<TClipboardService> service) {
    InstalledClipboard() = service ? std::move(service) : std::make_unique<TEmptyClipboard>();
}
