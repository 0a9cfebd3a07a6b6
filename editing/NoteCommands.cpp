/*
 * Inserts footnotes and endnotes, converts one kind into the other and changes their settings and
 * reference formats. A note consists of a reference in the main text and a text in the story of
 * its kind, tied together by two marks that hold each other's handles. InsertNote and ConvertNotes
 * put note texts at the start of their story and leave the final order to ReorderNotes. Both fetch
 * the built-in note text styles through EnsureBuiltInStyle, which asks the installed template
 * source before the default styles.
 */
#include "editing/NoteCommands.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/Marks.h"
#include "editing/NoteSteps.h"
#include "editing/OperationEntry.h"
#include "editing/Primitives.h"
#include "editing/StyleCommands.h"
#include "editing/StyleSteps.h"
#include "editing/TextSteps.h"
#include "foundation/base/Seams.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <memory>

namespace {

// The source is empty until SetTemplateStyles installs one, so it has to be tested before it is
// called.
TTemplateStyles& TemplateStyles() {
    static TTemplateStyles source;
    return source;
}

// Writes undefined slots too, so the record replaces whatever format was in force.
// AppendDefinedSlots then lays a partial format over it; the other way round, the partial format
// would be lost.
void AppendFullFormat(TMemory& stream, const TCharFormat& format) {
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        AppendObjectRecord(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(format[slot]));
}

void AppendDefinedSlots(TMemory& stream, const TCharFormat& format) {
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (format[slot] != kUndefinedAttr)
            AppendObjectRecord(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(format[slot]));
}

// The document's table takes ownership of the mark. InsertNote keeps the first returned reference
// while it adds a second mark, so adding must not move the marks already there.
TField& AddMark(TDoc& doc, uint8_t kind, TObjectHandle& handle) {
    auto mark = std::make_unique<TField>();
    mark->Kind = kind;
    handle = doc.Fields.Add(std::move(mark));
    return *doc.Fields.Get(handle);
}

// The custom mark's font: in the symbol character set when the registry
// knows the face in it, else in the character set of the options' language.
int32_t SymbolFontEntry(const TInsertNote_Options& options) {
    // Needs an existing font manager, which AppendMarkContent checks before it calls.
    TFontManager& fonts = FontManager();
    const int32_t known = fonts.FindRegFontByName(options.SymbolFont);
    const bool symbol = known >= 0 && fonts.Entry(known).Charset == kSymbolCharset;
    const int32_t charset = symbol ? kSymbolCharset : LocaleCharset(options.Language, TCharsetFallback::No);
    return fonts.FontIndex(options.SymbolFont, charset, TFontManager::TShortening::No);
}

// The note's mark as it stands at the reference and at the start of the
// note text: the automatic number, or the custom mark (inside a SYMBOL
// field when it has a font of its own). `font` is the one to go back to.
void AppendMarkContent(TDoc& doc, TMemory& stream, const TInsertNote_Options& options, int32_t font) {
    if (options.CustomMark.empty()) {
        AppendObjectRecord(stream, kItemSpecialChar, kCodeNoteMark);
        return;
    }
    const bool symbol = !options.SymbolFont.empty() && FontManagerExists();
    TObjectHandle field = kNoObject;
    if (symbol) {
        TField& f = AddMark(doc, kFieldOrdinary, field);
        f.Type = kFieldTypeSymbol;
        // The field's instruction names the first character of the mark, which exists because an
        // empty mark returned above. InsertNote calls this twice, so the reference and the note
        // text each get a field of their own.
        f.Instruction = BuildSymbolField(options.CustomMark.front(), options.SymbolFont);
        AppendObjectRecord(stream, kItemRangeStart, field);
        AppendObjectRecord(stream, kCharFont, static_cast<uint32_t>(SymbolFontEntry(options)));
    }
    for (char16_t c : options.CustomMark) {
        // Characters below 128 go in as single bytes, others as wide-character records: '*' takes
        // one byte, a dagger (U+2020) a record.
        if (c < 128)
            stream.AppendByte(static_cast<uint8_t>(c));
        else
            AppendObjectRecord(stream, kItemWideChar, c);
    }
    if (symbol) {
        AppendObjectRecord(stream, kCharFont, static_cast<uint32_t>(font));
        AppendObjectRecord(stream, kItemRangeEnd, field);
    }
}

const TCharFormat& ReferenceFormat(const TDoc& doc, int story) {
    return story == kStoryEndnotes ? doc.EndnoteRefFormat : doc.FootnoteRefFormat;
}

// The index is looked up after the import, which may have replaced the style list. It is -1 if the
// style could not be supplied, and the callers then leave out the style.
int32_t NoteStyleIndex(TDoc& doc, int32_t builtInId) {
    EnsureBuiltInStyle(doc, builtInId);
    return doc.Styles ? doc.Styles->IndexOfBuiltIn(builtInId) : -1;
}

// The paragraphs of a note's text: its range may end at the start of the
// paragraph after its last one.
void NoteParagraphs(const TFragment& range, int32_t& first, int32_t& count) {
    // A range from paragraph 12 to the start of 14 covers 12 and 13, so the count is 2. If the
    // range ends inside 14, the count is 3. The count stays at least 1 when both ends share a
    // paragraph.
    first = range.Start.Par;
    int32_t last = range.End.Par;
    if (range.End.Offset == 0 && last > first)
        --last;
    count = last - first + 1;
}

} // namespace

void SetTemplateStyles(TTemplateStyles source) { TemplateStyles() = std::move(source); }

// Brings a missing built-in style into the document and does nothing if it is already there. The
// first source that supplies it wins.
void EnsureBuiltInStyle(TDoc& doc, int32_t builtInId) {
    if (!doc.Styles || doc.Styles->IndexOfBuiltIn(builtInId) >= 0)
        return;
    bool imported = false;
    auto importFrom = [&](const TStyleList& source) {
        const int32_t index = source.IndexOfBuiltIn(builtInId);
        if (imported || index < 0)
            return;
        // The import works on a copy of the list, so a failed one leaves the document's styles
        // untouched. A successful one replaces the list through FormatStyleList.
        auto copy = std::make_unique<TStyleList>(&doc);
        copy->Assign(*doc.Styles);
        TImportStylesInfo info(source);
        info.StylesToImport = {index};
        if (!copy->Import(info, false))
            return;
        auto change = std::make_unique<TFormatStyleListInfo>();
        // The change record takes over the copied list here.
        change->NewStyles = copy.release();
        FormatStyleList(doc, nullptr, nullptr, std::move(change));
        imported = true;
    };
    if (TemplateStyles())
        TemplateStyles()(doc, importFrom);
    if (!imported && StyleManager())
        importFrom(StyleManager()->DefaultStyles());
}

// Puts a note reference at the caret, or in place of the first selected range, and then creates
// the note's text and places the caret in it.
void InsertNote(TDoc& doc, const TInsertNote_Options& options) {
    const int story = options.Story == 2 ? kStoryEndnotes : kStoryFootnotes;
    TTextPos at = doc.HasSelection() ? doc.Selection.First().Start : doc.Caret;
    // A reference stands in the main text only: a note inside a note's text
    // (or a header) would have no place in either story's order.
    if (doc.StoryOfParagraph(at.Par) != kStoryMain)
        return;
    // The marks that only partly lie in a replaced selection, or that start
    // or end at the caret, are taken out for the deletion and the reference
    // together, and go back around the reference, as when text is typed: a
    // cut of the deletion's own, or a mark's start left where the reference
    // goes in, would end up inside the reference, and its undo would take
    // the two apart.
    const TFragment first = doc.HasSelection() ? doc.Selection.First() : TFragment{at, at};
    BeginMarkCut(doc, first.Start, first.End, TMarkCutMode::AllMarks);
    doc.PushFlags(kFlagDeleteKeepsMarks);
    if (doc.HasSelection()) {
        TCompoundFragment one;
        // Just the first range is replaced; further ranges of the selection keep their text.
        one.SetCount(1);
        one.SetItem(0, first);
        DeleteText(doc, &one, first.Start, 0, first.End);
        at = first.Start;
    }
    TCharFormat format;
    // Read after the deletion, at the place where the reference goes in. This format surrounds the
    // reference and is restored behind it.
    doc.CharFormatAt(at, format);

    TObjectHandle referenceHandle = kNoObject, noteHandle = kNoObject;
    TField& reference = AddMark(doc, kFieldNoteReference, referenceHandle);
    TField& note = AddMark(doc, kFieldNote, noteHandle);
    reference.Automatic = options.CustomMark.empty() ? 1 : 0;
    note.Endnote = reference.Endnote = story == kStoryEndnotes ? 1 : 0;
    // The two handles tie reference and note together; FormatNotes follows the one in the
    // reference to tell footnotes from endnotes.
    reference.Note = noteHandle;
    note.Reference = referenceHandle;

    TMemory referenceStream;
    // The surrounding format is written first, then the reference format over it, then the mark.
    // The full format after the range end keeps the reference's look from spreading to the text
    // that follows.
    AppendObjectRecord(referenceStream, kItemRangeStart, referenceHandle);
    AppendFullFormat(referenceStream, format);
    AppendDefinedSlots(referenceStream, ReferenceFormat(doc, story));
    doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
    AppendMarkContent(doc, referenceStream, options, doc.InsertionFormat[kCharFont]);
    AppendObjectRecord(referenceStream, kItemRangeEnd, referenceHandle);
    AppendFullFormat(referenceStream, format);
    // The note text goes in below; reordering waits for it.
    doc.PushFlags(kFlagKeepNoteOrder);
    doc.PushFlags(kFlagInsertKeepsMarks);
    InsertContentAt(doc, referenceStream, at, kInsertOwnFormats, doc.StoryOfParagraph(at.Par), 0);
    // The insertion leaves its end as the caret in the post actions; together with `at` it
    // encloses the new reference.
    const TTextPos after = doc.LatestPostActions().Caret;
    // Takes off the two flags pushed just above and kFlagDeleteKeepsMarks from before the
    // deletion. The number has to change with any further push in between.
    doc.PopFlagsN(3);
    EndMarkCut(doc, at, after);

    const int32_t style = NoteStyleIndex(doc, story == kStoryEndnotes ? kStyleEndnoteText : kStyleFootnoteText);
    TCharFormat textFormat = DefaultCharFormat();
    if (style >= 0) {
        TCharFormat own;
        (*doc.Styles)[style].EffectiveFormats(&own, nullptr, 0);
        // The style's own values win, and the default format fills the slots it leaves undefined.
        FillUndefinedCharAttrs(own, textFormat);
        textFormat = own;
    }
    const int32_t storyFirst = doc.StoryFirstParagraph(story);
    const bool storyEmpty = doc.StoryCounts[static_cast<size_t>(story)] == 0;
    if (!storyEmpty)
        doc.PrepareTypingFormat(TTextPos{storyFirst, 0, 0, 0}, TDoc::TTypingStart::Fresh);
    doc.InsertionFormat = textFormat;

    TObjectHandle numberHandle = kNoObject;
    AddMark(doc, kFieldNoteMark, numberHandle);
    TMemory text;
    // The note's range encloses the number's range, the blank and the paragraph end. The full text
    // format is repeated after the number, so that typed text does not look like a reference.
    AppendObjectRecord(text, kItemRangeStart, noteHandle);
    AppendObjectRecord(text, kItemRangeStart, numberHandle);
    AppendFullFormat(text, textFormat);
    AppendDefinedSlots(text, ReferenceFormat(doc, story));
    AppendMarkContent(doc, text, options, textFormat[kCharFont]);
    AppendObjectRecord(text, kItemRangeEnd, numberHandle);
    AppendFullFormat(text, textFormat);
    text.AppendByte(' ');
    AppendObjectRecord(text, kItemSpecialChar, kCodeParEnd);
    AppendObjectRecord(text, kItemRangeEnd, noteHandle);
    text.AppendByte(kStreamParEnd);
    // The marks starting at the story's start stay with the first note, which
    // the new text goes before. An empty story has no marks of its own there:
    // the paragraph at that index belongs to the next story.
    if (storyEmpty) {
        doc.PushFlags(kFlagInsertKeepsMarks);
    } else {
        doc.PushFlags(kFlagInsertHeaderFooter);
        doc.PushFlags(kFlagCutBookmarks);
    }
    InsertContentAt(doc, text, TTextPos{storyFirst, 0, 0, 0}, kInsertOwnFormats, story, 1);
    doc.PopFlagsN(storyEmpty ? 1 : 2);
    // The text went in at the start of the story, whatever the place of its reference, so the
    // order is settled here, after both halves exist.
    ReorderNotes(doc);

    TFragment range;
    // Looked up after the reordering, which may have given the note other paragraph numbers.
    if (!MarkRange(doc, noteHandle, range))
        return;
    if (style >= 0)
        ApplyStyle(doc, nullptr, &range, style, false, nullptr, nullptr);
    // The caret goes behind the mark and its blank. An automatic number counts as one character,
    // giving 2; a custom mark of two characters gives 3.
    const int32_t offset = std::max<int32_t>(1, static_cast<int32_t>(options.CustomMark.size())) + 1;
    TPostActions& latest = doc.LatestPostActions();
    MakeTextPos(range.Start.Par, offset, latest.Caret);
    latest.Selection.SetSingle(range.Start.Par, offset, range.Start.Par, offset);
    doc.MergePostActions();
}

// Moves the given notes to the other story, then switches their kind in one step. Handles that are
// not notes or have no range are skipped.
void ConvertNotes(TDoc& doc, const std::vector<TObjectHandle>& notes) {
    std::vector<TObjectHandle> converted;
    // Each note goes to the start of the other story, so working backwards keeps their order: of
    // two notes the second goes first, and the first then lands before it.
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
        const TField* note = doc.Fields.Get(*it);
        TFragment range;
        if (!note || note->Kind != kFieldNote || !MarkRange(doc, *it, range))
            continue;
        const bool endnote = note->Endnote != 0;
        const int32_t style = NoteStyleIndex(doc, endnote ? kStyleFootnoteText : kStyleEndnoteText);
        if (style >= 0) {
            ApplyStyle(doc, nullptr, &range, style, false, nullptr, nullptr);
            // The range is fetched again because the style was applied to it in between.
            MarkRange(doc, *it, range);
        }
        int32_t first = 0, count = 0;
        NoteParagraphs(range, first, count);
        const int from = endnote ? kStoryEndnotes : kStoryFootnotes;
        const int to = endnote ? kStoryFootnotes : kStoryEndnotes;
        auto step = std::make_unique<TMoveParsOperation>(doc, first, count, doc.StoryFirstParagraph(to));
        // The story change is entered before Redo, so that the step moves the paragraphs from one
        // story into the other and not just within the text.
        step->ChangesStory = 1;
        step->FromStory = static_cast<uint8_t>(from);
        step->ToStory = static_cast<uint8_t>(to);
        step->Redo();
        AddSubOperation(doc, std::move(step));
        converted.insert(converted.begin(), *it);
    }
    if (converted.empty())
        return;
    // The kind is switched after the loop, which still reads it to choose style, source and
    // target. `converted` is in the order of the given notes, so its front is where the caret
    // goes.
    auto flip = std::make_unique<TConvertNotesOperation>(doc, converted);
    flip->Redo();
    AddSubOperation(doc, std::move(flip));
    ReorderNotes(doc);
    TFragment first;
    TPostActions& latest = doc.LatestPostActions();
    if (MarkRange(doc, converted.front(), first))
        latest.Caret = first.Start;
    latest.Selection.Clear();
    doc.MergePostActions();
}

// Reformats the references and note numbers whose format changes, then stores settings and formats
// as one step. Returns false if that step found nothing to change.
bool FormatNotes(TDoc& doc, const TFragment& range, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                 const std::array<TCharFormat, 2>& referenceFormats) {
    // These point at the document's current formats, so the comparison has to come before the step
    // below replaces them.
    const TCharFormat* current[2] = {&doc.FootnoteRefFormat, &doc.EndnoteRefFormat};
    for (int kind = 0; kind < 2; ++kind) {
        const TCharFormat& wanted = referenceFormats[static_cast<size_t>(kind)];
        if (CharAttrsEqual(wanted, *current[kind]))
            continue;
        const int story = kind == 0 ? kStoryFootnotes : kStoryEndnotes;
        std::vector<TFragment> ranges;
        TCompoundFragment whole;
        const TFragment all = doc.WholeRange();
        whole.SetSingle(all.Start.Par, all.Start.Offset, all.End.Par, all.End.Offset);
        std::vector<TObjectHandle> references;
        CollectMarks(doc, whole, kFieldNoteReference, references);
        for (TObjectHandle h : references) {
            const TField* reference = doc.Fields.Get(h);
            const TField* note = reference ? doc.Fields.Get(reference->Note) : nullptr;
            TFragment r;
            // Index 0 stands for footnotes and 1 for endnotes; references of the other kind, or
            // without a note, are left out.
            if (note && (note->Endnote != 0) == (kind == 1) && MarkRange(doc, h, r))
                ranges.push_back(r);
        }
        // An empty story has no paragraphs of its own to search.
        if (doc.StoryCounts[static_cast<size_t>(story)] > 0) {
            const int32_t last = doc.StoryLastParagraph(story);
            TCompoundFragment notes;
            notes.SetSingle(doc.StoryFirstParagraph(story), 0, last, doc.Par(last).CharCount());
            std::vector<TObjectHandle> numbers;
            CollectMarks(doc, notes, kFieldNoteMark, numbers);
            for (TObjectHandle h : numbers) {
                TFragment r;
                if (MarkRange(doc, h, r))
                    ranges.push_back(r);
            }
        }
        // References and numbers were collected separately, so they are sorted by position and
        // then formatted from last to first.
        std::sort(ranges.begin(), ranges.end(),
                  [](const TFragment& a, const TFragment& b) { return CompareTextPos(a.Start, b.Start) < 0; });
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
            FormatFont(doc, nullptr, &*it, wanted, 0);
    }
    auto step = std::make_unique<TFormatNotesOperation>(doc, range, footnotes, endnotes, referenceFormats[0],
                                                        referenceFormats[1]);
    step->Redo();
    if (!step->Changed)
        return false;
    AddSubOperation(doc, std::move(step));
    TPostActions& latest = doc.LatestPostActions();
    latest.Caret = doc.Caret;
    latest.Selection.Assign(doc.Selection);
    doc.MergePostActions();
    return true;
}

void InstallNoteCommands() {
    // A command without options, or a conversion without a list of notes, does nothing.
    SetCommandRoutine<kOpInsertNote>([](TCommandContext& c, const TInsertNoteArgs& a) {
        if (a.Options)
            InsertNote(c.Doc, *a.Options);
    });
    SetCommandRoutine<kOpConvertNotes>([](TCommandContext& c, const TConvertNotesArgs& a) {
        if (a.Notes)
            ConvertNotes(c.Doc, *a.Notes);
    });
    // Formatting notes is offered as a service and not as a command routine, which lets its caller
    // receive the result.
    DocEditingServices().FormatNotes = [](TDoc& doc, const TFragment& range, const TNoteSettings& footnotes,
                                          const TNoteSettings& endnotes,
                                          const std::array<TCharFormat, 2>& referenceFormats) {
        return FormatNotes(doc, range, footnotes, endnotes, referenceFormats);
    };
    RecordSeams({"TDocEditingServices.FormatNotes"});
}
