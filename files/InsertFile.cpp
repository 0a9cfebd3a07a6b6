/*
 * Inserts another document at the selection of an open one, as a single undo step.
 * InsertFileIntoDocument loads the source into a headless document, from disk or through an RTF
 * copy of an open document, turns it into plain text or a content stream, and feeds that to the
 * typing code. A clip is then fitted to its surroundings by AdaptClip, and its fields are
 * refreshed by UpdateClipFields as a second operation joined to the first. The loading step's
 * paragraph count tells whether the last paragraph came with its end mark, and later code relies
 * on it.
 */
#include "files/InsertFile.h"

#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/FieldUpdates.h"
#include "editing/FormatCommands.h"
#include "editing/InsertDocument.h"
#include "editing/ListCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/ShellHooks.h"
#include "editing/Typing.h"
#include "editing/UndoServices.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/Formats.h"

#include <string>
#include <vector>

namespace {

// The undo names "insert file" and "Insert Clip".
constexpr uint8_t kNameInsertFile = 18;
constexpr uint8_t kNameInsertClip = 58;
constexpr int32_t kSymbolCharset = 2;

// The clip takes the place it lands in: its size and language always, the
// slots it leaves at their defaults, and the typing font when the character
// sets agree; paragraphs take the indents, spacing and other default slots
// of the paragraph at the insertion point.
void AdaptClip(TDoc& doc, TDoc& clip, const TFragment& inserted, int32_t wholeParagraphs,
               const TParFormat& formatAtX, const TClipInsertion& how) {
    const TFragment all = clip.MainTextRange();
    TCharFormat common;
    clip.MergeRangeCharFormat(all, common, TDoc::TMergeStart::Fresh);
    const TCharFormat& typing = doc.CurCharFormat;
    const TCharFormat& defaults = DefaultCharFormat();
    TCharFormat change;
    // Undefined everywhere at first, so that the change names just the slots chosen below.
    change.Slot.fill(kUndefinedAttr);
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
        if (slot == kCharFont)
            continue;
        // An attribute the clip has at its default throughout follows the typing format, while one
        // set to something else is kept. A clip in italics stays italic but takes over bold from
        // the text around it.
        if (slot == kCharSize || slot == kCharLanguage ||
            (common[slot] != kUndefinedAttr && common[slot] == defaults[slot]))
            change[slot] = typing[slot];
    }
    // The font is replaced only when both sides have one definite font and the character sets
    // match. Symbol fonts are left out because their codes stand for other shapes in another font.
    if (!how.KeepFont && common[kCharFont] != kUndefinedAttr && typing[kCharFont] != kUndefinedAttr &&
        FontManagerExists()) {
        const int32_t a = FontEntryCharset(common[kCharFont]);
        if (a == FontEntryCharset(typing[kCharFont]) && a != kSymbolCharset)
            change[kCharFont] = typing[kCharFont];
    }
    doc.SetFlag(kFlagPendingFormatChanged, false);
    FormatFont(doc, nullptr, &inserted, change, 0);
    // A clip without a complete paragraph is running text, so the paragraph it lands in keeps its
    // own format.
    if (wholeParagraphs < 1)
        return;
    TParFormat par;
    clip.MergeRangeParFormat(all, par, TDoc::TMergeStart::Fresh);
    const TParFormat& parDefaults = DefaultParFormat();
    TParFormat apply;
    apply.Slot.fill(kUndefinedAttr);
    auto pair = [&](int a, int b) {
        if (par[a] != parDefaults[a] || par[b] != parDefaults[b]) {
            apply[a] = formatAtX[a];
            apply[b] = formatAtX[b];
        }
    };
    pair(kParFirstIndent, kParLeftIndent);
    pair(kParLineSpacing, kParLineSpacingMultiple);
    for (int slot = 0; slot < kParSlotCount; ++slot) {
        // The clip's style and tab table are never put into the change.
        if (slot == kParStyle || slot == kParTabTable || slot <= kParLineSpacingMultiple)
            continue;
        if (par[slot] != kUndefinedAttr && par[slot] == parDefaults[slot])
            apply[slot] = formatAtX[slot];
    }
    FormatParagraphs(doc, nullptr, &inserted, apply);
}

// The fields a clip may carry that show where they stand (dates, page
// numbers, document properties ...), updated with the clip in one undo.
void UpdateClipFields(TDoc& doc) {
    TFieldTypeSet types;
    for (int t : {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72})
        types.set(size_t(t));
    const TFragment story = doc.CurrentStoryRange();
    // The update may turn out to record nothing. Without comparing the serials, the last entry of
    // the undo list would then be an older operation, wrongly joined with the one before it.
    const uint32_t before = LastOperationSerial(doc);
    ExecuteCommand(doc, TUpdateFieldsArgs{&story, KindsOfFieldTypes(types)});
    if (LastOperationSerial(doc) != before)
        UndoList(doc).back()->JoinedWithPrevious = 1;
}

// Translates a stored character code to the byte that text input understands; 0 means that the
// character is left out.
uint8_t InputByteOfCode(uint8_t code) {
    switch (code) {
    case kCodeColumnBreak: return kInputColumnBreak;
    case kCodeLineBreak: return kInputLineBreak;
    case kCodePageBreak: return kInputPageBreak;
    case kCodeTab: return kInputTab;
    case kCodeNoBreakSpace: return kInputNoBreakSpace;
    case kCodeNonBreakingHyphen: return kInputNonBreakingHyphen;
    case kCodeEmDash: return kInputEmDash;
    case kCodeEnDash: return kInputEnDash;
    case kCodeOptionalHyphen: return kInputOptionalHyphen;
    // Their width is lost, as they come out as ordinary spaces.
    case kCodeEnSpace:
    case kCodeEmSpace:
    case kCodeQuarterEmSpace: return ' ';
    default: return 0;
    }
}

// Stops at the paragraph's end or section break without writing it: the caller decides whether a
// line end follows. Codes below 32 without an input byte are dropped.
void AppendParagraphText(const TPar& par, TMemory& text) {
    const int32_t n = par.CharCount();
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t b = par.PlainText().Data()[i];
        if (b == kCodeParEnd || b == kCodeSectionBreak)
            break;
        if (b >= 32) {
            text.AppendByte(b);
        } else if (const uint8_t input = InputByteOfCode(b)) {
            text.AppendByte(input);
        }
    }
}

// The main text of an open document, read again from its RTF so that the
// insertion never shares a model with a document the user is editing.
bool OpenFromMemory(TDoc& open, TDoc& content, int32_t& paragraphs) {
    TMemory rtf;
    TDocSavingOptions save;
    save.Target = kTargetMemory;
    save.Format = kFormatRtf;
    save.MemoryTarget = &rtf;
    save.Flags = kSaveCopy;
    const int32_t last = open.StoryLastParagraph(kStoryMain);
    // The range runs from the first character of the main story to behind the last one, so a
    // selection in the open document has no effect.
    save.Range = TFragment{{0, 0, 0, 0}, {last, std::max(0, open.Par(last).CharCount()), 0, 0}};
    if (WriteDocumentFile(open, save) != kSaveDone)
        return false;
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatRtf;
    // Buffer just points into rtf, which therefore has to live until OpenDocument has returned.
    options.Buffer = rtf.Data();
    options.Length = rtf.Size();
    if (!OpenDocument(content, options))
        return false;
    // Filled in by OpenDocument, which doesn't count a last paragraph that lacks its end.
    paragraphs = options.ParagraphCount;
    return true;
}

bool OpenFromFile(const std::string& fileName, int32_t format, TDoc& content, int32_t& paragraphs) {
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    // A code outside the known formats asks for detection instead of failing.
    options.Format = format < 0 || format >= kFormatCount ? kFormatDetect : format;
    options.FileName = fileName;
    if (!OpenDocument(content, options))
        return false;
    paragraphs = options.ParagraphCount;
    return true;
}

} // namespace

void PlainTextForInsertion(const TDoc& source, bool withLast, TMemory& text) {
    text.SetSize(0);
    const int32_t last = source.StoryLastParagraph(kStoryMain);
    for (int32_t p = 0; p <= last; ++p) {
        AppendParagraphText(source.Par(p), text);
        // Two paragraphs "a" and "b" give a CR LF b, and one more CR LF when withLast is true.
        if (p < last || withLast) {
            text.AppendByte('\r');
            text.AppendByte('\n');
        }
    }
}

bool InsertFileIntoDocument(TDoc& doc, const std::string& fileName, int32_t format, const TClipInsertion* clip) {
    TDoc* open = EditingShellHooks().FindOpenDocument ? EditingShellHooks().FindOpenDocument(fileName) : nullptr;
    // Cases in which the file is read from disk although a document of that name is open: clips,
    // insertion into a header or footer, and an untitled document whose name happens to belong to
    // an existing file.
    if (open && (clip || doc.IsEditingHeaderFooter() ||
                 (open->Flag(kFlagUntitled) && GetFileSizeByName(fileName) != kNoFileSize)))
        open = nullptr;

    TCompoundFragment selectionAtStart;
    // Kept from before the loop, which moves both selection and caret; undo has to return to this
    // state.
    selectionAtStart.Assign(doc.Selection);
    const TTextPos caretAtStart = doc.Caret;
    std::vector<TFragment> ranges;
    // Gathered from the last item to the first. With the items in text order, replacing one range
    // then leaves the positions of those still to come unchanged.
    for (int32_t i = doc.Selection.Count() - 1; i >= 0; --i)
        if (!IsFragmentEmpty(doc.Selection.Item(i)))
            ranges.push_back(doc.Selection.Item(i));
    // A document inserted into itself is never inserted range by range.
    const bool eachRange = ranges.size() > 1 && Options().ReplaceSel && open != &doc;
    if (!eachRange)
        ranges.assign(1, TFragment{});
    const uint8_t name = clip ? kNameInsertClip : kNameInsertFile;
    if (eachRange)
        UndoServices().StartProgress(static_cast<int32_t>(ranges.size()),
                                     "Performing " + std::string(OperationNames[name]) + " ...");

    doc.BeginSensitiveOperation();
    // The unique_ptr keeps ownership while the editing code works with the raw pointer, until
    // CommitOperation takes it over.
    auto op = std::make_unique<TOperation>(doc, name);
    BeginOperation(doc, op.get());
    bool inserted = false;
    auto finishProgress = [&](bool ok) {
        if (eachRange)
            UndoServices().EndProgress(ok);
    };
    try {
        int32_t done = 0;
        for (const TFragment& range : ranges) {
            TDoc content(THeadless::Yes);
            int32_t paragraphs = 0;
            const bool opened = open ? OpenFromMemory(*open, content, paragraphs)
                                     : OpenFromFile(fileName, format, content, paragraphs);
            if (!opened) {
                // Ends the loop but not the operation: ranges already replaced stay replaced and
                // are committed below.
                doc.Selection.Assign(selectionAtStart);
                break;
            }
            const bool plain = content.DocFormat == kFormatPlainText;
            TMemory stream;
            int32_t breaks = 0;
            bool any = false;
            if (plain) {
                // With three paragraphs the last index is 2: a count of 3 means that the last one
                // has its end, a count of 2 that it has none.
                PlainTextForInsertion(content, paragraphs > content.StoryLastParagraph(kStoryMain), stream);
                any = stream.Size() > 0;
            } else {
                any = InsertDocument(doc, content, TLastParagraph::AsMarked, stream, breaks);
            }
            if (any) {
                if (eachRange) {
                    // Deleted only now that the document has been read and has content, so a
                    // failed opening doesn't cost the user the selected text.
                    DeleteText(doc, nullptr, range.Start, 0, range.End);
                    doc.Selection.SetSingle(range.Start.Par, range.Start.Offset, range.Start.Par, range.Start.Offset);
                    doc.Caret = range.Start;
                }
                doc.PushFlags(kFlagCommandInsert);
                doc.SetFlag(kFlagCommandInsert, true);
                TTextPos x = doc.Caret;
                if (doc.HasSelection()) {
                    const TFragment first = doc.Selection.Item(0);
                    // The place where the new text will begin: at the start of a selection that
                    // gets replaced, otherwise behind it.
                    x = Options().ReplaceSel ? first.Start : first.End;
                }
                // A copy taken before the insertion, which may change or split this very
                // paragraph.
                const TParFormat formatAtX =
                    doc.Par(doc.HasSelection() ? doc.Selection.Item(0).End.Par : doc.Caret.Par).Format;
                const size_t stepsBefore = op->Steps.size();
                if (!clip)
                    doc.SetFlag(kFlagUserLanguage, true);
                try {
                    const uint16_t flags = Options().WiseCutPaste && !eachRange && !clip ? 0x0020 : 0;
                    if (plain)
                        InputText(doc, stream, flags);
                    else
                        InputContentStream(doc, stream, breaks, flags);
                } catch (...) {
                    // The flags are restored by hand on both ways out, as an exception would
                    // otherwise leave the document in insert mode.
                    doc.SetFlag(kFlagUserLanguage, false);
                    doc.PopFlags();
                    throw;
                }
                doc.SetFlag(kFlagUserLanguage, false);
                MergeEquivalentLists(doc, nullptr, kNoAutoList);
                doc.PopFlags();
                inserted = true;
                TFragment range{x, doc.Caret};
                // A caret at the start of a paragraph means that the insertion ended with the one
                // before. An end at paragraph 6, offset 0 becomes the last character of paragraph
                // 5, so paragraph 6 isn't reformatted.
                if (range.End.Offset == 0 && range.End.Par > range.Start.Par) {
                    --range.End.Par;
                    range.End.Offset = std::max(0, doc.Par(range.End.Par).CharCount() - 1);
                }
                // Without new steps in the operation nothing was put in that could be adapted.
                if (clip && !clip->KeepFormatting && !plain && op->Steps.size() > stepsBefore &&
                    CompareTextPos(x, doc.Caret) < 0)
                    AdaptClip(doc, content, range, paragraphs, formatAtX, *clip);
            }
            if (eachRange)
                UndoServices().UpdateProgress(++done);
        }
    } catch (...) {
        // The operation isn't committed here; its object goes away while the exception travels on.
        EndOperation(doc);
        finishProgress(false);
        doc.EndSensitiveOperation();
        throw;
    }
    finishProgress(true);
    EndOperation(doc);
    // A headless document gets no undo entry.
    if (!op->IsEmpty() && !doc.Flag(kFlagHeadless)) {
        doc.SetFlag(kFlagKeepCharFormat, false);
        op->Finish();
        doc.RefreshAfterChange();
        // Put in after Finish, over whatever selection the operation holds by then.
        op->SelectionBefore.Assign(selectionAtStart);
        op->CaretBefore = caretAtStart;
        CommitOperation(doc, std::move(op));
    }
    doc.EndSensitiveOperation();
    // Must follow the commit: UpdateClipFields joins its operation with the previous one in the
    // undo list, which has to be the insertion.
    if (clip && inserted && !doc.Flag(kFlagHeadless)) {
        UndoStoreOf(doc).UndoNameOverride = kNameInsertClip;
        UpdateClipFields(doc);
        UndoStoreOf(doc).UndoNameOverride = kNoNameOverride;
    }
    return inserted;
}
