/*
 * Turns open documents into files on disk that can be packed into a ZIP archive or handed to the
 * mail program. PrepareFilesForSending is the common first step: it lists the document's own file
 * where that is current and a temporary copy elsewhere, and DeleteTemporaryCopies undoes the
 * copies. SaveDocumentsAsZip packs that list, and the zipped e-mail sends the archive it makes.
 * Files handed over for mailing must outlive the call, so they are deleted here only when the mail
 * program did not start. InstallSendingServices puts these methods behind the function table that
 * the commands call.
 */
#include "shell/DocSending.h"

#include "commands/CommandShellServices.h"
#include "document/DocFlags.h"
#include "document/Document.h"
#include "files/SaveCommands.h"
#include "formats/Zip.h"
#include "foundation/base/Seams.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/MailSender.h"
#include "shell/DocDispatcher.h"
#include "shell/Favorites.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoMailProgram =
    "Quillane cannot run this email function because no mail program is set up on your system (the desktop's "
    "\"xdg-email\" was not found). Please install one before launching the email function again in Quillane.";
constexpr const char* kMailProgramFailed = "Quillane could not start your mail program.";

// The last component of the document's name. It names the copy, the entry in an archive and, with
// another extension, the archive of a single document.
std::string PlainName(const TDoc& doc) { return fs::path(doc.FileName).filename().string(); }

// The document's own name in the folder, or a free "~Qul" name with its
// extension when another file has it.
std::string CopyNameIn(const std::string& folder, const std::string& name) {
    std::error_code error;
    // The folder is joined to the name as it stands, so it must end in a slash. If the check
    // itself fails, exists answers false and the name counts as free.
    if (!fs::exists(folder + name, error))
        return folder + name;
    const std::string extension = fs::path(name).extension().string();
    if (folder == GetTempFolder())
        return MakeTempFileName(extension);
    // With "notes.txt" taken, this tries "~Qul0.txt", then "~Qul1.txt" and so on. The extension is
    // kept, so the copy still opens as the same kind of file.
    for (int32_t n = 0;; ++n) {
        const std::string candidate = folder + "~Qul" + std::to_string(n) + extension;
        if (!fs::exists(candidate, error))
            return candidate;
    }
}

} // namespace

std::vector<int32_t> TDocDispatcher::AllIndices() const {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < Count(); ++i)
        indices.push_back(i);
    return indices;
}

// Adds one entry for each index in range, in the order of the indices. After a failure the list
// still holds what was prepared so far, so the caller has to pass it to DeleteTemporaryCopies in
// either case.
bool TDocDispatcher::PrepareFilesForSending(const std::vector<int32_t>& indices, std::vector<TPreparedFile>& list,
                                            const std::string& folder) {
    const std::string target = folder.empty() ? GetTempFolder() : folder;
    for (const int32_t index : indices) {
        // Indices out of range are passed over without an error. SaveDocumentsAsZip repeats this
        // test to stay in step with the list.
        if (index < 0 || index >= Count())
            continue;
        TDoc& doc = *m_documents[size_t(index)];
        std::error_code error;
        const bool onDisk = !doc.Flag(kFlagUntitled) && fs::is_regular_file(doc.FileName, error);
        // The file itself will do only if it holds what the document holds now. Untitled or
        // modified documents and those opened from a copy are written out instead. The false in
        // the entry keeps the user's own file from being deleted later.
        if (onDisk && !doc.Modified && !doc.Flag(kFlagOpenedFromCopy)) {
            list.push_back({doc.FileName, false});
            continue;
        }
        // Each copy is written before the next name is chosen, so a second document called
        // "notes.txt" finds the first copy there and gets another name.
        const std::string copy = CopyNameIn(target, PlainName(doc));
        // Listed before the write, so that a half-written copy is deleted too.
        list.push_back({copy, true});
        if (SaveCopyToFile(doc, copy, 0) != 0)
            return false;
    }
    return true;
}

// Removes just the entries marked as temporary and ignores errors, such as a copy that was never
// created. The list itself stays as it is.
void TDocDispatcher::DeleteTemporaryCopies(std::vector<TPreparedFile>& list) {
    for (const TPreparedFile& file : list) {
        std::error_code error;
        if (file.Temporary)
            fs::remove(file.Path, error);
    }
}

// Opens the archive before any copy is made, so a path that cannot be written costs no work.
// Returns true only when all the files were added and the archive was finished.
bool TDocDispatcher::SaveDocumentsAsZip(const std::vector<int32_t>& indices, const std::string& archivePath) {
    TZipFile zip;
    if (!zip.Open(archivePath))
        return false;
    std::vector<TPreparedFile> files;
    bool ok = PrepareFilesForSending(indices, files);
    if (ok) {
        // Counts prepared files, not indices. With three documents and the indices 0, 99 and 2,
        // the list has two files: files[0] belongs to document 0 and files[1] to document 2.
        size_t next = 0;
        for (const int32_t index : indices) {
            if (index < 0 || index >= Count())
                continue;
            // The entry keeps the document's name, whatever its copy is called.
            if (!zip.AddFile(files[next++].Path, PlainName(*m_documents[size_t(index)]))) {
                ok = false;
                break;
            }
        }
    }
    // Runs after success and failure alike. As the copies go before Finish, AddFile must be done
    // with a file when it returns.
    DeleteTemporaryCopies(files);
    // Finish removes what it wrote when it fails; an abandoned archive is
    // removed by the writer as well.
    ok = ok && zip.Finish();
    if (!ok) {
        std::error_code error;
        fs::remove(archivePath, error);
    }
    return ok;
}

bool TDocDispatcher::SaveAllAsZip(const std::string& archivePath) { return SaveDocumentsAsZip(AllIndices(), archivePath); }

void TDocDispatcher::SendByEmail(const std::vector<int32_t>& indices) {
    // Checked before anything is written, so that no copies are made for a mail that cannot be
    // sent.
    if (!platform::MailProgramAvailable()) {
        ShowInfo(kNoMailProgram);
        return;
    }
    // The mail program reads the attachments after the hand-off returns, so
    // the copies live in a folder of their own that the temporary folder's
    // clean-up at exit removes.
    const std::string folder = MakeTempSubfolder() + "/";
    std::vector<TPreparedFile> files;
    if (!PrepareFilesForSending(indices, files, folder)) {
        DeleteTemporaryCopies(files);
        return;
    }
    std::vector<std::string> paths;
    for (const TPreparedFile& file : files)
        paths.push_back(file.Path);
    const platform::TMailResult result = platform::SendFilesByMail(paths);
    if (result == platform::TMailResult::Started)
        return;
    // Nothing was handed over, so nobody will read the copies and they can go at once.
    DeleteTemporaryCopies(files);
    ShowInfo(result == platform::TMailResult::NoMailProgram ? kNoMailProgram : kMailProgramFailed);
}

void TDocDispatcher::SendAllByEmail() { SendByEmail(AllIndices()); }

void TDocDispatcher::SendZippedByEmail(const std::vector<int32_t>& indices) {
    if (!platform::MailProgramAvailable()) {
        ShowInfo(kNoMailProgram);
        return;
    }
    if (indices.empty())
        return;
    // One document "notes.txt" gives "notes.zip"; three documents give "3_docs.zip". A single
    // index must be in range, because it is used here before SaveDocumentsAsZip checks it.
    std::string name = indices.size() == 1 ? fs::path(PlainName(*m_documents[size_t(indices[0])])).replace_extension(".zip").string()
                                           : std::to_string(indices.size()) + "_docs.zip";
    const std::string archive = MakeTempSubfolder() + "/" + name;
    if (!SaveDocumentsAsZip(indices, archive))
        return;
    const platform::TMailResult result = platform::SendFilesByMail({archive});
    if (result == platform::TMailResult::Started)
        return;
    std::error_code error;
    fs::remove(archive, error);
    ShowInfo(result == platform::TMailResult::NoMailProgram ? kNoMailProgram : kMailProgramFailed);
}

// The dispatcher is looked up at each call, so the services can be installed before it exists.
// Until then saving an archive answers false and sending does nothing.
void InstallSendingServices() {
    TCommandShellServices& c = CommandShellServices();
    c.SaveDocumentsAsZip = [](const std::vector<int32_t>& indices, const std::string& archive) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->SaveDocumentsAsZip(indices, archive);
    };
    c.SendByEmail = [](const std::vector<int32_t>& indices, bool zipped) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            zipped ? registry->SendZippedByEmail(indices) : registry->SendByEmail(indices);
    };
    // `path` goes in as the suggested name and is changed only when the user accepts a name that
    // is not empty.
    c.ChooseZipFile = [](std::string& path) {
        TExSaveDialog dialog;
        dialog.Title = "Save As Zip";
        dialog.Filter = "ZIP archives (*.zip)|*.zip|All files (*.*)|*.*";
        dialog.DefaultExt = "zip";
        dialog.FileName = path;
        if (!dialog.Execute() || dialog.FileName.empty())
            return false;
        path = dialog.FileName;
        return true;
    };
    c.AddToFavorites = [](TDoc& doc) { AddDocumentToFavorites(doc); };
    c.ShowOrganizeFavorites = [] { ShowOrganizeFavorites(); };
    // These names repeat the five members assigned above; a service added there needs its name
    // here too.
    RecordSeams({"TCommandShellServices.SaveDocumentsAsZip", "TCommandShellServices.SendByEmail",
                 "TCommandShellServices.ChooseZipFile", "TCommandShellServices.AddToFavorites",
                 "TCommandShellServices.ShowOrganizeFavorites"});
}
