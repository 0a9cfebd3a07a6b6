/*
 * Keeps collected text in a headless document, fills it from selections and inserts it into other
 * documents. AppendSelection carries each range through RTF and a scratch document into an
 * insertion stream, while InsertInto builds its stream straight from the bank. Both then hand the
 * stream to InsertContentAt, inside an operation that AppendSelection, Clear and PasteInto open
 * themselves and that InsertInto expects from its caller. GatherSelection uses the same steps on a
 * throwaway bank. AppendSelection and Clear set the Modified flag, which SaveIfModified needs
 * before it writes anything.
 */
#include "shell/RezudiDude.h"

#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/FormatCommands.h"
#include "editing/InsertDocument.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "editing/PageCommands.h"
#include "editing/Primitives.h"
#include "editing/SectionCommands.h"
#include "editing/StyleCommands.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "shell/ClipboardManager.h"
#include "shell/DocDispatcher.h"

#include <filesystem>

namespace {

constexpr uint8_t kNamePaste = 13;
constexpr uint8_t kNameTextInput = 15;
constexpr uint8_t kNameDeleteText = 20;

TTextPos EndOfText(TDoc& doc) {
    // CharCount includes the paragraph mark, so the position lies just in front of the last mark:
    // a paragraph of "abc" counts 4 and gives offset 3. A count of zero still gives offset 0.
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    return {last, std::max(0, doc.Par(last).CharCount() - 1), 0, 0};
}

// Runs the change as one operation of the document with that undo name.
template <typename F>
void AsOperation(TDoc& doc, uint8_t name, F change) {
    auto op = std::make_unique<TOperation>(doc, name);
    // Selection and caret are recorded before the change runs, since the change may move both.
    op->SelectionBefore.Assign(doc.Selection);
    op->CaretBefore = doc.Caret;
    BeginOperation(doc, op.get());
    try {
        change();
    } catch (...) {
        // The operation is closed before the exception leaves, so the document is not left with
        // one open. The operation object is then freed without being committed.
        EndOperation(doc);
        throw;
    }
    EndOperation(doc);
    // A change that recorded nothing is dropped here, with neither a refresh nor a commit.
    if (op->IsEmpty())
        return;
    op->Finish();
    doc.RefreshAfterChange();
    CommitOperation(doc, std::move(op));
}

constexpr const char* kRezudiDudeTemplate = "Rezudi Dude.rtf";
constexpr const char* kEmptyBank = "{\\rtf1\\ansi\\par}";

// The bank takes the template's page settings, styles and the formats of its
// first paragraph, so that a cleared bank starts as a new one would.
void ResetToTemplate(TDoc& bank, const TDoc& model) {
    const TFragment whole = bank.MainTextRange();
    if (!model.SectionRanges().empty()) {
        const TSection& first = *model.SectionRanges().front();
        ChangePageSettings(bank, first.PageParams, whole);
        FormatSections(bank, whole, first.Format);
    }
    if (bank.Styles && model.Styles) {
        // The import works on a copy of the bank's list, and the result goes in through
        // FormatStyleList. If Import returns false the bank keeps the styles it had.
        auto copy = std::make_unique<TStyleList>(&bank);
        copy->Assign(*bank.Styles);
        TImportStylesInfo import(*model.Styles);
        import.Mode = TImportStylesInfo::kReplaceExisting;
        for (int32_t i = 0; i < model.Styles->Count(); ++i)
            import.StylesToImport.push_back(i);
        if (copy->Import(import, false)) {
            auto info = std::make_unique<TFormatStyleListInfo>();
            info->NewStyles = copy.release();
            FormatStyleList(bank, nullptr, nullptr, std::move(info));
        }
    }
    if (model.ParCount() == 0)
        return;
    TParFormat pf = model.Par(0).Format;
    // A paragraph stores its style as an index into its own document's list. Index 3 of the
    // template is kept only if the bank's style 3 has the same key name; otherwise the paragraphs
    // get style 0.
    const int32_t style = pf[kParStyle];
    const bool sameName = bank.Styles && model.Styles && bank.Styles->ValidIndex(style) &&
                          model.Styles->ValidIndex(style) &&
                          (*bank.Styles)[style].KeyName == (*model.Styles)[style].KeyName;
    if (!sameName)
        pf[kParStyle] = 0;
    pf[kParList] = kNoAutoList;
    const TFragment range = bank.MainTextRange();
    FormatParagraphs(bank, nullptr, &range, pf);
    TCharFormat cf = FormatOfChar(const_cast<TDoc&>(model), 0, 0);
    // A language chosen for the bank wins over the one in the template's first character.
    if (bank.ChosenLanguage != 0)
        cf[kCharLanguage] = bank.ChosenLanguage;
    FormatFont(bank, nullptr, &range, cf, 0);
    if (pf[kParStyle] != 0 && bank.Styles && bank.Styles->ValidIndex(pf[kParStyle]) &&
        (*bank.Styles)[pf[kParStyle]].BuiltInId != 0)
        ApplyStyle(bank, nullptr, &range, pf[kParStyle], true, nullptr, nullptr);
}

} // namespace

std::string GetRezudiDudePath() { return GetDataFolder(4) + "Rezudi Dude.rtf"; }

// With a source, both blocks below are skipped and the bank starts as one empty paragraph. Without
// one, the order is the saved file, then the template, then the empty paragraph.
TRezudiDude::TRezudiDude(TDoc* source) : SourceDoc(source), Doc(std::make_unique<TDoc>(THeadless::Yes)) {
    std::string bytes = kEmptyBank;
    if (!source) {
        std::error_code ec;
        const std::string path = GetRezudiDudePath();
        if (std::filesystem::is_regular_file(path, ec)) {
            TFreshReadBuffer buffer;
            TDocOpeningOptions open;
            open.FileName = path;
            open.Format = kFormatDetect;
            try {
                if (OpenDocument(*Doc, open)) {
                    Doc->FileName = path;
                    Doc->DocFormat = kFormatRtf;
                    Doc->Modified = false;
                    return;
                }
            } catch (...) {
            }
            // A failed open may have left content in the document, so the template is read into a
            // new one.
            Doc = std::make_unique<TDoc>(THeadless::Yes);
        }
    }
    if (!source) {
        // A new bank starts from its template, as a new document would.
        TDocDispatcher* registry = GetDocDispatcher();
        TDoc* found = registry ? registry->GetTemplateDocument(kRezudiDudeTemplate) : nullptr;
        // A template document that the registry does not list is freed at the end of this block; a
        // listed one is left alone.
        const std::unique_ptr<TDoc> owned(found && !registry->IsRegistered(found) ? found : nullptr);
        if (found) {
            const std::string rtf = WriteRange(*found, found->MainTextRange(), kFormatRtf);
            if (!rtf.empty())
                bytes = rtf;
        }
    }
    // If the template's text cannot be read, the empty bank is loaded into a new document. The
    // comparison avoids trying the same empty text twice.
    if (!OpenHeadless(*Doc, bytes, kFormatRtf) && bytes != kEmptyBank) {
        Doc = std::make_unique<TDoc>(THeadless::Yes);
        OpenHeadless(*Doc, kEmptyBank, kFormatRtf);
    }
    Doc->FileName = source ? std::string() : GetRezudiDudePath();
    Doc->DocFormat = kFormatRtf;
    Doc->Modified = false;
}

TRezudiDude::~TRezudiDude() = default;

bool TRezudiDude::IsEmpty() const {
    return Doc->StoryLastParagraph(kStoryMain) == 0 && Doc->Par(0).CharCount() <= 1;
}

// An empty paragraph that belongs to a list still counts as content, so Clear will act on it.
bool TRezudiDude::HasContent() const { return !IsEmpty() || Doc->Par(0).Format[kParList] != kNoAutoList; }

void TRezudiDude::AppendSelection(TDoc& doc) {
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment range = doc.Selection.Item(i);
        if (!(range.Start < range.End))
            continue;
        const std::string rtf = WriteRange(doc, range, kFormatRtf);
        TDoc part(THeadless::Yes);
        // A range that cannot be written or read back ends the whole call. Ranges appended before
        // it stay in the bank.
        if (rtf.empty() || !OpenHeadless(part, rtf, kFormatRtf))
            return;
        TMemory stream;
        int32_t breaks = 0;
        if (!InsertDocument(*Doc, part, TLastParagraph::AsMarked, stream, breaks))
            continue;
        TDoc& bank = *Doc;
        AsOperation(bank, kNameTextInput, [&] {
            TTextPos end = EndOfText(bank);
            // A range starts a paragraph of its own.
            if (end.Offset > 0) {
                // Offset 0 means the last paragraph is empty and can take the range as it is;
                // otherwise a paragraph break is typed first.
                TMemory enter;
                enter.AppendByte('\r');
                bank.PrepareTypingFormat(end, TDoc::TTypingStart::Fresh);
                InsertPlainText(bank, enter, end, 0);
                // The break has moved the end of the text, so the position is measured again.
                end = EndOfText(bank);
            }
            bank.PrepareTypingFormat(end, TDoc::TTypingStart::Fresh);
            InsertContentAt(bank, stream, end, Options().WiseCutPaste ? kInsertSmartSpacing : 0, kStoryMain, breaks);
        });
        bank.Modified = true;
    }
}

void TRezudiDude::Clear() {
    if (!HasContent())
        return;
    TDoc& bank = *Doc;
    AsOperation(bank, kNameDeleteText, [&] {
        DeleteText(bank, nullptr, TTextPos{0, 0, 0, 0}, kDeleteLastParMark, EndOfText(bank));
        TDocDispatcher* registry = GetDocDispatcher();
        TDoc* found = registry ? registry->GetTemplateDocument(kRezudiDudeTemplate) : nullptr;
        // As in the constructor, only a template document that the registry does not list is freed
        // here.
        const std::unique_ptr<TDoc> owned(found && !registry->IsRegistered(found) ? found : nullptr);
        if (found && found != &bank)
            ResetToTemplate(bank, *found);
        // Whatever collected material left behind goes with it.
        if (bank.ParCount() > 1 && bank.SectionCount() > 0)
            ChangeSectionHeaders(bank, *bank.SectionRanges().front(), THeaderFooterSlots{});
        // The marks are collected first and removed afterwards, so the walk over the handles does
        // not run while fields are being removed.
        std::vector<TObjectHandle> marks;
        for (TObjectHandle h = 1; h < bank.Fields.End(); ++h) {
            const TField* f = bank.Fields.Get(h);
            TFragment range;
            if (f && (f->Kind == kFieldOrdinary || f->Kind == kFieldBookmark) && MarkRange(bank, h, range))
                marks.push_back(h);
        }
        for (TObjectHandle h : marks)
            RemoveMark(bank, h);
    });
    bank.Props.Title.clear();
    bank.Props.Subject.clear();
    bank.Props.Keywords.clear();
    bank.Props.Comments.clear();
    // An empty author stays empty; only an existing name is replaced by the user's.
    if (!bank.Props.Author.empty())
        bank.Props.Author = Options().General.UsrName;
    bank.Modified = true;
}

void TRezudiDude::InsertInto(TDoc& target) {
    if (IsEmpty())
        return;
    std::vector<TFragment> ranges;
    for (int32_t i = target.Selection.Count() - 1; i >= 0; --i) {
        const TFragment f = target.Selection.Item(i);
        if (f.Start < f.End)
            ranges.push_back(f);
    }
    // Three non-empty ranges with the option on give three insertions. With one range, or with the
    // option off, there is a single insertion.
    const bool replaceEach = ranges.size() > 1 && Options().ReplaceSel;
    const size_t times = replaceEach ? ranges.size() : 1;
    for (size_t i = 0; i < times; ++i) {
        // Each pass builds a new stream from the bank, so no stream is used twice.
        TMemory stream;
        int32_t breaks = 0;
        if (!InsertDocument(target, *Doc, TLastParagraph::Partial, stream, breaks))
            return;
        TTextPos at = target.Caret;
        if (replaceEach) {
            // The last range first, so that the earlier ones stay where they are.
            DeleteText(target, nullptr, ranges[i].Start, 0, ranges[i].End);
            at = ranges[i].Start;
        } else if (target.HasSelection()) {
            at = target.Selection.First().Start;
            // DeleteText gets its own copy of the selection, independent of the one the target
            // holds.
            TCompoundFragment selection;
            selection.Assign(target.Selection);
            DeleteText(target, &selection, selection.First().Start, 0, selection.Last().End);
        }
        // Selection and caret collapse to the insertion point before the typing format is prepared
        // there.
        target.Selection.SetSingle(at.Par, at.Offset, at.Par, at.Offset);
        target.Caret = at;
        target.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
        InsertContentAt(target, stream, at, (Options().WiseCutPaste && !replaceEach) ? kInsertSmartSpacing : 0,
                        target.StoryOfParagraph(at.Par), breaks);
    }
}

void TRezudiDude::PasteInto(TDoc& target) {
    target.BeginSensitiveOperation();
    // The sensitive section is ended on both paths, so an exception cannot leave the target inside
    // it.
    try {
        AsOperation(target, kNamePaste, [&] { InsertInto(target); });
    } catch (...) {
        target.EndSensitiveOperation();
        throw;
    }
    target.EndSensitiveOperation();
}

bool GatherSelection(TDoc& doc, bool breakFirst, TMemory& stream, int32_t& breaks) {
    TRezudiDude bank(&doc);
    bank.AppendSelection(doc);
    // With nothing gathered the stream and the break count are left untouched.
    if (bank.IsEmpty())
        return false;
    TDoc& gathered = *bank.Doc;
    if (breakFirst) {
        const TTextPos start{0, 0, 0, 0};
        TMemory enter;
        enter.AppendByte('\r');
        enter.AppendByte('\n');
        gathered.PrepareTypingFormat(start, TDoc::TTypingStart::Fresh);
        InsertPlainText(gathered, enter, start, 0);
    }
    // A range that ended with its paragraph mark left an empty paragraph behind it.
    const int32_t last = gathered.StoryLastParagraph(kStoryMain);
    if (last > 0 && gathered.Par(last).CharCount() <= 1) {
        // If paragraph 2 is empty and paragraph 1 counts 6 characters, the deletion starts at
        // paragraph 1, offset 5, and takes the break between them.
        const TTextPos from{last - 1, gathered.Par(last - 1).CharCount() - 1, 0, 0};
        DeleteText(gathered, nullptr, from, kDeleteLastParMark, EndOfText(gathered));
    }
    return InsertDocument(doc, gathered, TLastParagraph::Whole, stream, breaks);
}

bool TRezudiDude::SaveIfModified() {
    // Nothing to save counts as success, and a bank made for a source is not written at all.
    if (SourceDoc || !Doc->Modified)
        return true;
    TDocSavingOptions save;
    save.Target = kTargetFile;
    save.Format = kFormatRtf;
    save.Range = Doc->MainTextRange();
    save.Flags = kSaveCopy;
    try {
        // On failure Modified stays set, so a later call tries again.
        if (WriteDocumentToFile(*Doc, save, GetRezudiDudePath()) != kSaveDone)
            return false;
    } catch (...) {
        return false;
    }
    Doc->Modified = false;
    return true;
}
