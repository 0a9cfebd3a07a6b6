/*
 * Prepares a document for export as an e-book, has the package written and restores a document
 * shown in a window. SplitParagraphs, FlagCover and FindTableOfContents make their changes through
 * one shared TExportPreparation, which opens an operation at the first change, commits it before
 * writing and undoes it afterwards. The package may be written several times with a shrinking
 * limit until its largest file is small enough. Starting the Kindle converter and filling in
 * default book details are separate services.
 */
#include "formats/ebook/Ebook.h"
#include "formats/ebook/EbookPass.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "editing/Bookmarks.h"
#include "editing/ObjectSteps.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/TextUtils.h"

#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Handed to the converter, so it inherits this process's environment.
extern char** environ;

namespace {

constexpr const char* kCoverBookmark = "_ebook_cover";

// The change the export makes to the document before it writes it, taken
// back afterwards for a document in a window.
class TExportPreparation {
public:
    explicit TExportPreparation(TDoc& doc) : m_doc(doc) {}

    // Called before each change, but only the first call opens the operation, so a document that
    // needs no change gets none. Header and footer editing is left first.
    void Begin() {
        if (m_op)
            return;
        if (m_doc.IsEditingHeaderFooter())
            m_doc.ToggleHeaderFooterMode(m_doc.EditedHeaderFooter, m_doc.EditedPage, nullptr);
        m_doc.BeginSensitiveOperation();
        m_op = std::make_unique<TOperation>(m_doc, 0);
        BeginOperation(m_doc, m_op.get());
    }
    bool Opened() const { return m_opened; }
    bool Active() const { return m_op != nullptr; }

    void Commit(bool inWindow) {
        if (!m_op)
            return;
        EndOperation(m_doc);
        if (inWindow) {
            // The flag stays pushed until TakeBack, so it covers the whole writing of the package.
            m_doc.PushFlags(kFlagNoRefreshPaint);
            m_doc.RefreshAfterChange();
            m_pushed = true;
        }
        // Must be read before the operation is moved away in the next step.
        m_opened = !m_op->IsEmpty();
        CommitOperation(m_doc, std::move(m_op));
        m_doc.EndSensitiveOperation();
    }

    void TakeBack(bool inWindow) {
        if (!m_opened && !m_pushed)
            return;
        // Undo runs only if the export really recorded a change; otherwise it would take back the
        // user's own last step. A headless document keeps the changes.
        if (inWindow && m_opened)
            Undo(m_doc);
        if (m_pushed)
            m_doc.PopFlags();
        m_pushed = false;
        // Without this the user could redo the export's changes after they were undone.
        ClearRedoHistory(m_doc);
    }

private:
    TDoc& m_doc;
    std::unique_ptr<TOperation> m_op;
    bool m_opened = false;
    bool m_pushed = false;
};

// Inserts through the normal text path, so the break becomes part of the open operation and can be
// undone.
void InsertParagraphBreak(TDoc& doc, int32_t par, int32_t offset) {
    TTextPos pos;
    MakeTextPos(par, offset, pos);
    doc.PushFlags(kFlagPlainInsert);
    doc.PrepareTypingFormat(pos, TDoc::TTypingStart::Fresh);
    TMemory text;
    text.AppendByte('\r');
    InsertPlainText(doc, text, pos, 0);
    doc.PopFlags();
}

// Page breaks and page pictures start paragraphs of their own.
void SplitParagraphs(TDoc& doc, TExportPreparation& prep) {
    const int32_t mainEnd = doc.StoryFirstParagraph(kStoryFootnotes);
    // Both loops run backwards, so an inserted break does not shift the positions still to be
    // visited. Starting at CharCount() - 2 leaves out the paragraph mark.
    for (int32_t par = doc.ParCount() - 1; par >= 0; --par) {
        const bool main = par < mainEnd;
        for (int32_t p = doc.Par(par).CharCount() - 2; p >= 0; --p) {
            // Fetched again on each turn, since an insertion changes the paragraph.
            const TPar& paragraph = doc.Par(par);
            const uint8_t c = paragraph.PlainText().Data()[p];
            const bool pageBreak = c == kCodePageBreak && p > 0;
            bool picture = false;
            if (!pageBreak && main && paragraph.CharCount() > 2 && (c == kCodePicture || c == kCodeOleObject)) {
                const TDocObject* object = ObjectAtChar(doc, par, p);
                picture = object && IsPagePicture(*object);
            }
            if (!pageBreak && !picture)
                continue;
            prep.Begin();
            if (c == kCodePicture && p < paragraph.CharCount() - 2) {
                // After the picture first; then the same place again, to cut it from the text before it.
                InsertParagraphBreak(doc, par, p + 1);
                // Cancels the loop's own step, so the picture is met again, now as the last
                // character before the mark. For "ab", picture, "cd", the first visit cuts off
                // "cd" and the second cuts the picture from "ab".
                ++p;
            } else if (p > 0) {
                InsertParagraphBreak(doc, par, p);
            }
        }
    }
}

// An existing cover bookmark settles the matter: if it is unusable, no other picture is tried.
// Either way the cover must be alone in its paragraph, so two characters are required, the object
// and the paragraph mark. coverPar is set only once that holds.
TObjectHandle FindCover(TDoc& doc, int32_t& coverPar) {
    doc.RebuildMarksIndex();
    const TObjectHandle mark = FindBookmarkByName(doc, kCoverBookmark);
    if (mark != kNoObject) {
        TFragment range{};
        if (!doc.MarkRange(mark, range) || range.Start == range.End || doc.Par(range.Start.Par).CharCount() != 2)
            return kNoObject;
        coverPar = range.Start.Par;
        return ObjectHandleAtChar(doc, range.Start.Par, range.Start.Offset);
    }
    // IsHiddenHeading needs the heading base, and no division has run yet, so a throwaway pass
    // gets it here.
    TEbookPass probe(doc, TSaveDocAsEbook_Options{});
    int32_t candidate = 0;
    for (int32_t par = 0; par < doc.ParCount(); ++par)
        if (const int32_t level = HeadingLevelOfStyle(doc, par))
            probe.HeadingBase = std::min(probe.HeadingBase, level - 1);
    if (doc.StoryCounts[kStoryMain] > 1 && IsHiddenHeading(probe, 0))
        candidate = 1;
    if (candidate >= doc.StoryCounts[kStoryMain] || doc.Par(candidate).CharCount() != 2)
        return kNoObject;
    const TObjectHandle handle = ObjectHandleAtChar(doc, candidate, 0);
    const TDocObject* object = doc.Objects.Get(handle);
    if (!object || !IsCoverCandidate(*object))
        return kNoObject;
    coverPar = candidate;
    return handle;
}

// Turns the cover into a page picture, so that the division gives it a piece of its own. The flag
// is changed by a recorded step, which lets TakeBack restore it.
void FlagCover(TDoc& doc, TExportPreparation& prep) {
    int32_t par = 0;
    TDocObject* cover = doc.Objects.Get(FindCover(doc, par));
    if (!cover || IsPagePicture(*cover) || cover->IsOLEObject())
        return;
    prep.Begin();
    auto step = std::make_unique<TFormatObjOperation>(doc, par, *cover);
    step->Values.Flag = static_cast<uint8_t>(step->Values.Flag | kObjectPagePicture);
    step->Redo();
    AddSubOperation(doc, std::move(step));
}

// Uses the first table of contents field only. Its bookmark is reused if one stands at its start,
// otherwise one is added around it; both names stay empty if nothing is found.
void FindTableOfContents(TDoc& doc, TExportPreparation& prep, std::string& tocBookmark, std::string& startBookmark) {
    const std::vector<TObjectHandle> fields = doc.FieldsByStart();
    for (const TObjectHandle handle : fields) {
        const TField* field = doc.Fields.Get(handle);
        if (!field || field->Kind != kFieldOrdinary || field->Type != kFieldTypeTOC)
            continue;
        TTextPos start;
        MakeTextPos(field->StartPar, field->StartOffset, start);
        TTextPos end;
        MakeTextPos(field->EndPar, field->EndOffset, end);
        const TObjectHandle bookmark = doc.MarkAtPosition(start, nullptr, {}, 255, kFieldBookmark);
        if (const TField* b = doc.Fields.Get(bookmark)) {
            tocBookmark = b->Instruction;
        } else {
            prep.Begin();
            doc.SetSelection(start.Par, start.Offset, TDoc::kSelReplace | TDoc::kSelNoUIRefresh, end.Offset, end.Par);
            tocBookmark = NewGuidText();
            AddBookmark(doc, tocBookmark);
        }
        for (const TObjectHandle inner : fields) {
            const TField* link = doc.Fields.Get(inner);
            if (!link || link->Kind != kFieldOrdinary || link->Type != kFieldTypeHyperlink)
                continue;
            // The start of the field is included and its end is not. The target of the first link
            // inside becomes the start of the book.
            const bool inside = (link->StartPar > start.Par || (link->StartPar == start.Par && link->StartOffset >= start.Offset)) &&
                                (link->StartPar < end.Par || (link->StartPar == end.Par && link->StartOffset < end.Offset));
            if (!inside)
                continue;
            std::string address, location, tip;
            ParseHyperlinkField(link->Instruction, address, location, tip);
            startBookmark = location;
            break;
        }
        break;
    }
    // Bookmarks with these fixed names override what the field supplied, and "start" goes before
    // "text".
    if (FindBookmarkByName(doc, "toc") != kNoObject)
        tocBookmark = "toc";
    if (FindBookmarkByName(doc, "start") != kNoObject)
        startBookmark = "start";
    else if (FindBookmarkByName(doc, "text") != kNoObject)
        startBookmark = "text";
}

} // namespace

// The order matters: the changes must be committed before the package is written and taken back
// only after the last pass, since each pass reads the changed document.
void ExportDocumentAsEpub(TDoc& doc, const std::string& fileName, const TSaveDocAsEbook_Options& options) {
    const bool inWindow = !doc.IsHeadless();
    TExportPreparation prep(doc);
    SplitParagraphs(doc, prep);
    FlagCover(doc, prep);
    std::string tocBookmark;
    std::string startBookmark;
    doc.RebuildMarksIndex();
    FindTableOfContents(doc, prep, tocBookmark, startBookmark);
    prep.Commit(inWindow);

    if (!Options().LoadSave.Ebook300KB) {
        WriteEpubPackage(doc, options, fileName, tocBookmark, startBookmark, kEbookNoLimit);
    } else {
        int32_t limit = kEbookFirstLimit;
        TEbookPassResult result = WriteEpubPackage(doc, options, fileName, tocBookmark, startBookmark, limit);
        if (result.TotalSize <= static_cast<uint64_t>(kEbookFileSizeGoal) && result.SoftBoundaries > 1) {
            // A small book is not split by size.
            WriteEpubPackage(doc, options, fileName, tocBookmark, startBookmark, kEbookNoLimit);
        } else {
            while (result.LargestFile > static_cast<uint64_t>(kEbookFileSizeGoal)) {
                const uint64_t previous = result.LargestFile;
                // Scales the limit by how far the largest file overshot. A limit of 200000 with a
                // largest file of 300000 gives 200000 * 249000 / 300000 = 166000.
                limit = MulDiv(limit, 249000, static_cast<int32_t>(std::min<uint64_t>(previous, INT32_MAX)));
                result = WriteEpubPackage(doc, options, fileName, tocBookmark, startBookmark, limit);
                // A paragraph is never split, so one long paragraph can keep a file too large at
                // any limit; an unchanged size ends the loop.
                if (result.LargestFile == previous)
                    break;
            }
        }
    }
    prep.TakeBack(inWindow);
}

// True means only that the converter was started, not that it succeeded. If the first program
// found fails to start, the other name is not tried.
bool RunKindlegen(const std::string& epubFileName) {
    namespace fs = std::filesystem;
    const std::string folder = ProgramFolder();
    for (const char* name : {"kindlegen.exe", "kindlegen"}) {
        // The name is appended directly, so the folder must end with a separator.
        const std::string program = folder + name;
        std::error_code ec;
        if (!fs::is_regular_file(program, ec))
            continue;
        // A direct start with the book as its one argument: no shell reads
        // the name, whatever characters it holds.
        std::string arg0 = program;
        std::string arg1 = epubFileName;
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Puts the converter in a session of its own, apart from this program's terminal.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, environ);
        posix_spawnattr_destroy(&attr);
        if (rc != 0)
            return false;
        // Not waited for; a helper only collects its exit status.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return true;
    }
    return false;
}

TSaveDocAsEbook_Options DefaultEbookOptions(const TDoc& doc, const std::string& target) {
    using F = TSaveDocAsEbook_Options;
    TSaveDocAsEbook_Options o;
    auto wide = [](const std::string& text) { return AnsiToWide(text, UserCodePage); };
    o[F::kTitle] = wide(doc.Props.Title);
    // A title of blanks names nothing.
    if (o[F::kTitle].find_first_not_of(u" \t") == std::u16string::npos)
        o[F::kTitle] = Utf8ToWide(std::filesystem::path(target).stem().string());
    o[F::kAuthor] = wide(doc.Props.Author.empty() ? Options().General.UsrName : doc.Props.Author);
    o[F::kSubject] = wide(doc.Props.Subject);
    o[F::kDescription] = wide(doc.Props.Comments);
    std::string today;
    FormatIsoDateTime(today, Now());
    // The first ten characters of the ISO form are the date, YYYY-MM-DD; the time is cut off.
    o[F::kDate] = Utf8ToWide(today.substr(0, 10));
    return o;
}
