/*
 * Keeps a set of open documents as a project: a text file with one name per line, a star marking
 * the active one. At most one project is current, held in a static here, and both the dispatcher
 * and the project commands act on it. SaveToFile builds the list from the documents registered at
 * that moment, so a project has to be saved before its documents are closed. DocProjectText and
 * DocProjectEntries are the two directions of the format, and both take names relative to the
 * project file's folder.
 */
#include "shell/DocProject.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "document/Document.h"
#include "files/FileServices.h"
#include "files/SaveCommands.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/AtomicFile.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kButtonsRetryCancel = (1u << kBtnRetry) | (1u << kBtnCancel);
constexpr uint16_t kButtonsRetryIgnoreCancel = (1u << kBtnRetry) | (1u << kBtnIgnore) | (1u << kBtnCancel);

std::unique_ptr<TDocProject>& Current() {
    static std::unique_ptr<TDocProject> project;
    return project;
}

// Cancel is the default answer: Enter, or a run with nobody at the screen,
// must not retry a file that stays unreadable for ever.
bool AskRetry(const char* message, const std::string& path, uint16_t buttons, uint16_t& answer) {
    MessageDlgInfo().DefaultButton = kBtnCancel;
    // The answer is handed back as well as the retry result, because SaveToFile must tell Ignore
    // from Cancel.
    answer = ShowMessageBox(FillMessage(message, {path}), kMsgError, buttons);
    return answer == kResultRetry;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The path need not exist: dots are removed by text alone and links are not followed. If no
// absolute path can be made, the given one comes back unchanged.
std::string FullPath(const std::string& path) {
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

// The result ends in exactly one added slash at most: "/w/p" gives "/w/", and "/p" gives "/" as it
// is. Callers rely on the slash when they compare prefixes and join names.
std::string FolderWithSlash(const std::string& file) {
    std::string folder = fs::path(file).parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Up to `limit` bytes of the file; false when it cannot be opened or read.
bool ReadBytes(int fd, std::string& text, size_t limit) {
    text.clear();
    char buffer[65536];
    // Reading goes on until the text is longer than the limit, so it may exceed it by up to one
    // buffer. That excess is how IsDocProjectText tells a file that is too large from one that
    // just fits.
    while (text.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A read interrupted by a signal has delivered nothing and is repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        text.append(buffer, size_t(got));
    }
    return true;
}

// A regular file opened for reading; -1 for anything else. Opening without
// blocking keeps a pipe or device given a project's name from hanging us.
int OpenRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st{};
    // The check is made on the open descriptor, not the path, so the file examined is the very one
    // that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The present content of an existing project file; empty when there is
// none or it cannot be read (then it is written again).
std::string PresentContent(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return {};
    std::string text;
    if (!ReadBytes(fd, text, kMaxDocProjectFileSize))
        text.clear();
    ::close(fd);
    return text;
}

// The Rezudi Dude and the other internal documents never belong to a project.
bool IsInternal(const TDoc& doc) { return doc.Flag(kFlagIsClipStore); }

// A snapshot of plain pointers that owns nothing. Closing documents can make its entries stale, so
// the loops that close them ask IsRegistered before touching each one.
std::vector<TDoc*> ProjectDocuments(const TDocDispatcher& registry) {
    std::vector<TDoc*> list;
    for (const auto& doc : registry.Documents())
        if (!IsInternal(*doc))
            list.push_back(doc.get());
    return list;
}

// A document without a form has nobody to ask and counts as agreeing to close.
bool CloseQuery(TDoc& doc) {
    TDocForm* form = TDocForm::Of(doc);
    return !form || form->FormCloseQuery();
}

void RefreshMainWindow(bool now) {
    TMainForm* form = GetMainForm();
    if (!form)
        return;
    form->UpdateCaption();
    if (now)
        form->UpdateUI();
    else
        form->InvalidateUI();
}

std::string ProjectDialogFile(TExOpenDialog& dialog) {
    if (!dialog.Files.empty())
        return dialog.Files.front();
    return dialog.FileName;
}

} // namespace

TDocProject* CurrentDocProject() { return Current().get(); }

// Destroys the project held before, so a pointer obtained from CurrentDocProject must not be used
// after this call.
void SetCurrentDocProject(std::unique_ptr<TDocProject> project) { Current() = std::move(project); }

// FileName is set only once the whole read has succeeded; the content itself is not judged here,
// which is left to IsDocProjectText.
bool TDocProject::ReadFromFile(const std::string& path, std::string& text) {
    uint16_t answer = kResultCancel;
    int fd = -1;
    while ((fd = OpenRegularFile(path)) < 0)
        if (!AskRetry("Cannot open file \"%s\".", path, kButtonsRetryCancel, answer))
            return false;
    // A file too large for a project is read only so far that the caller
    // can tell it is none.
    while (!ReadBytes(fd, text, kMaxDocProjectFileSize)) {
        // A retry rewinds and reads the same descriptor from the start, and ReadBytes clears what
        // the failed attempt had gathered.
        if (!AskRetry("Error reading file \"%s\".", path, kButtonsRetryCancel, answer)) {
            ::close(fd);
            return false;
        }
        ::lseek(fd, 0, SEEK_SET);
    }
    ::close(fd);
    FileName = path;
    return true;
}

// True means the caller may go on, which includes the user choosing Ignore after a failed write.
// False comes only from Cancel, and callers then leave the project and its documents open.
bool TDocProject::SaveToFile(const std::string& path) {
    TDocDispatcher* registry = GetDocDispatcher();
    std::vector<TDocProjectEntry> entries;
    if (registry) {
        for (TDoc* doc : ProjectDocuments(*registry)) {
            // A document that has no file of its own yet cannot be named in the list.
            if (doc->Flag(kFlagUntitled) || doc->FileName.empty())
                continue;
            // A document restored from a safe copy is left out while no file exists under its
            // name, since the project would point at nothing.
            if (doc->Flag(kFlagRestoredFromSafeCopy) && !IsRegularFile(doc->FileName))
                continue;
            entries.push_back({doc->FileName, doc == registry->ActiveDocument()});
        }
    }
    const std::string text = DocProjectText(entries, path);
    // An unchanged project is not written again. The file test is needed because a missing file
    // also reads as empty: without it, a project with no documents would match and its file would
    // never be created.
    if (IsRegularFile(path) && PresentContent(path) == text)
        return true;
    // Written beside the old file and renamed over it, so that a failed
    // write never leaves half a project.
    uint16_t answer = kResultCancel;
    while (!platform::WriteFileAtomically(path, text)) {
        if (AskRetry("Error writing file \"%s\".", path, kButtonsRetryIgnoreCancel, answer))
            continue;
        return answer == kResultIgnore;
    }
    return true;
}

bool IsDocProjectText(const std::string& text) {
    if (text.size() > kMaxDocProjectFileSize)
        return false;
    // Tabs and zero bytes are refused along with the other control characters. Taking the bytes as
    // unsigned lets those above 127 through, as names in UTF-8 need; as signed values they would
    // be below 32. An empty text is a valid project.
    for (unsigned char c : text)
        if (c < 32 && c != '\r' && c != '\n')
            return false;
    return true;
}

// For a project "/w/p", the line "*a.doc" gives the path "/w/a.doc" marked active. Files are not
// checked for existence here.
std::vector<TDocProjectEntry> DocProjectEntries(const std::string& text, const std::string& projectFile) {
    const std::string folder = FolderWithSlash(FullPath(projectFile));
    std::vector<TDocProjectEntry> entries;
    size_t start = 0;
    // Blank and skipped lines count towards the limit too.
    for (int32_t line = 0; line < kMaxDocProjectLines && start < text.size(); ++line) {
        // CR LF separates lines; a lone CR or LF is taken as one too.
        size_t end = text.find_first_of("\r\n", start);
        std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // With "a\r\nb" the end is 1 and the next line starts at 3; with "a\nb" it starts at 2.
        // Stepping by one over a CR LF would use up an extra line of the limit.
        if (end == std::string::npos)
            start = text.size();
        else
            start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        TDocProjectEntry entry;
        // The star goes before decoding, as it is not part of the name. A line holding nothing
        // else is dropped together with its mark.
        if (!name.empty() && name[0] == '*') {
            entry.Active = true;
            name.erase(0, 1);
        }
        if (name.empty())
            continue;
        std::string path = DecodeStoredFileName(name);
        if (path.empty())
            continue;
        // Relative names belong to the project's folder, not to the working directory, so a folder
        // moved as a whole still opens.
        if (path[0] != '/')
            path = folder + path;
        // Normalizing also removes the "./" that DocProjectText puts before a name starting with a
        // percent sign: "/w/./%a" becomes "/w/%a".
        entry.Path = fs::path(path).lexically_normal().string();
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string DocProjectText(const std::vector<TDocProjectEntry>& documents, const std::string& projectFile) {
    const std::string folder = FolderWithSlash(FullPath(projectFile));
    std::string text;
    for (const TDocProjectEntry& doc : documents) {
        std::string name;
        // The folder ends in a slash, so "/work/" does not match "/work2/a". Requiring a longer
        // path leaves at least one character for the look at name[0]. Files in subfolders are
        // stored relative as well.
        if (doc.Path.size() > folder.size() && doc.Path.compare(0, folder.size(), folder) == 0) {
            name = doc.Path.substr(folder.size());
            // A relative name must not read as a stored one.
            if (name[0] == '%')
                name = "./" + name;
        } else {
            // Anything outside the project's folder keeps its full path, in the encoded form that
            // DecodeStoredFileName reads back.
            name = EncodeStoredFileName(doc.Path);
        }
        if (!text.empty())
            text += "\r\n";
        if (doc.Active)
            text += '*';
        text += name;
    }
    return text;
}

// Climbs from the file as long as the parent is on the same device, and returns the topmost folder
// reached: a file under "/mnt/d" on a drive of its own gives "/mnt/d". A path that cannot be
// examined gives "/", for which PathOnMount changes nothing.
std::string MountPointOf(const std::string& path) {
    fs::path at = fs::path(FullPath(path));
    struct stat st{};
    if (::stat(at.c_str(), &st) != 0)
        return "/";
    const dev_t device = st.st_dev;
    while (at.has_parent_path() && at.parent_path() != at) {
        const fs::path parent = at.parent_path();
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device)
            break;
        at = parent;
    }
    return at.string();
}

// Replaces as many leading folders of the path as the mount point has. With mount "/mnt/b", the
// path "/mnt/a/w/x" loses two and becomes "/mnt/b/w/x". This takes the old mount point to have
// been equally deep; a path with too few folders comes back unchanged.
std::string PathOnMount(const std::string& path, const std::string& mountPoint) {
    if (mountPoint.empty() || mountPoint == "/" || path.empty() || path[0] != '/')
        return path;
    // The slash after the prefix is checked so that "/mnt/bc/x" is not taken to lie on "/mnt/b".
    if (path.size() > mountPoint.size() && path.compare(0, mountPoint.size(), mountPoint) == 0 &&
        path[mountPoint.size()] == '/')
        return path;
    size_t components = 0;
    for (char c : mountPoint)
        components += c == '/';
    size_t cut = 0;
    for (size_t i = 0; i < components; ++i) {
        cut = path.find('/', cut + 1);
        if (cut == std::string::npos)
            return path;
    }
    return mountPoint + path.substr(cut);
}

// Whatever can fail or be cancelled comes before the first document is closed: reading, checking,
// asking about each document and saving the current project. A false from those steps leaves the
// open documents and the current project in place.
bool TDocDispatcher::OpenDocProject(const std::string& given) {
    const std::string path = FullPath(given);
    TDocProject* current = CurrentDocProject();
    const bool startup = (Flags & kDispOpeningAtStartup) != 0;
    // The flag is set while the documents below are opened, so a call arriving from within that
    // loop is refused and projects cannot nest.
    if (Flags & kDispOpeningProject)
        return false;
    // At startup a project opens only into an empty program; it doesn't replace what is already
    // there.
    if (startup && (current || !m_documents.empty()))
        return false;
    if (current && SamePath(current->FileName, path))
        return false;
    auto project = std::make_unique<TDocProject>();
    std::string text;
    // The file is read into a new object, so a failure leaves the current project as it was.
    if (!project->ReadFromFile(path, text) || !IsDocProjectText(text))
        return false;
    const std::vector<TDoc*> closing = ProjectDocuments(*this);
    // Everyone is asked before anything closes, so one refusal keeps all of them open.
    for (TDoc* doc : closing)
        if (!CloseQuery(*doc))
            return false;
    if (current) {
        // Must run while the documents are still registered; after they close, the saved list
        // would be empty.
        if (!current->SaveToFile())
            return false;
        SetCurrentDocProject(nullptr);
        RefreshMainWindow(true);
    }
    for (TDoc* doc : closing)
        if (IsRegistered(doc))
            CloseDocument(*doc, true);
    SetCurrentDocProject(std::move(project));
    Flags |= kDispOpeningProject;

    const std::vector<TDocProjectEntry> entries = DocProjectEntries(text, path);
    // A project moved to another drive together with its documents: when
    // some are missing where it names them and all are on the project's
    // drive, they open from there.
    const std::string mount = MountPointOf(path);
    size_t missing = 0;
    size_t onProjectDrive = 0;
    for (const TDocProjectEntry& entry : entries) {
        missing += !IsRegularFile(entry.Path);
        onProjectDrive += IsRegularFile(PathOnMount(entry.Path, mount));
    }
    // With three entries, one of them missing, all three must be found on the project's drive for
    // it to count as moved; if only two are, every path is used as written. When the mount is "/",
    // PathOnMount changes nothing, so a missing entry is missing in both counts and this stays
    // false.
    const bool moved = missing > 0 && onProjectDrive == entries.size();
    std::string toActivate;
    for (const TDocProjectEntry& entry : entries) {
        const std::string file = moved ? PathOnMount(entry.Path, mount) : entry.Path;
        // If several entries carry the star, the last one wins. The adjusted path is kept, so that
        // it matches the file actually opened.
        if (entry.Active)
            toActivate = file;
        OpenPath(file);
    }
    Flags &= ~kDispOpeningProject;

    bool answer = true;
    // A startup project from which no document opened is dropped again and reported as not opened.
    // Later on, a project without documents stays current and the answer is true.
    if (startup && m_documents.empty()) {
        SetCurrentDocProject(nullptr);
        answer = false;
    } else {
        if (startup)
            Options().Loose.ReloadDoc_ToActivate = toActivate;
        if (!toActivate.empty())
            ActivateDocument(toActivate);
    }
    RefreshMainWindow(false);
    return answer;
}

void RunDocProjectCommand(int32_t id) {
    TMainForm* form = GetMainForm();
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry)
        return;
    switch (id) {
    case kCmdNewProject: {
        if (!form)
            return;
        TExSaveDialog& dialog = form->SaveDocProjectDlg;
        std::string folder = GetDocumentFolder();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        dialog.FileName = folder + "New project";
        if (!dialog.Execute())
            return;
        if (CurrentDocProject())
            CommandManager().ExecuteCommand(kCmdCloseProject);
        // The close command may have been cancelled, which shows only in the project still being
        // there; the new one must not replace it then.
        if (CurrentDocProject())
            return;
        // Only the name is set here. No file is written until the project is saved or closed.
        auto project = std::make_unique<TDocProject>();
        project->FileName = FullPath(ProjectDialogFile(dialog));
        SetCurrentDocProject(std::move(project));
        RefreshMainWindow(false);
        return;
    }
    case kCmdOpenProject: {
        if (!form)
            return;
        TExOpenDialog& dialog = form->OpenDocProjectDlg;
        dialog.FileName.clear();
        if (!dialog.Execute())
            return;
        const std::string file = ProjectDialogFile(dialog);
        if (!file.empty())
            registry->OpenPath(file);
        return;
    }
    case kCmdSaveProject: {
        TDocProject* project = CurrentDocProject();
        if (!project)
            return;
        // Documents are saved before the list is built, so that one which gets its first file name
        // here can appear in it. The first that isn't saved stops the command before the project
        // file is touched.
        for (TDoc* doc : ProjectDocuments(*registry)) {
            if (doc->NeedsSaving() && SaveDocument(*doc) != kSaveDone) {
                RefreshMainWindow(true);
                return;
            }
        }
        project->SaveToFile();
        return;
    }
    case kCmdSaveProjectAs: {
        TDocProject* project = CurrentDocProject();
        if (!project || !form)
            return;
        TExSaveDialog& dialog = form->SaveDocProjectDlg;
        dialog.FileName = project->FileName;
        if (!dialog.Execute())
            return;
        const std::string file = FullPath(ProjectDialogFile(dialog));
        if (file.empty() || SamePath(file, project->FileName))
            return;
        // Set before the nested save, which writes to FileName and forms relative names from its
        // folder.
        project->FileName = file;
        RunDocProjectCommand(kCmdSaveProject);
        RefreshMainWindow(false);
        return;
    }
    case kCmdCloseProject: {
        TDocProject* project = CurrentDocProject();
        if (!project)
            return;
        // Same order as in OpenDocProject: ask everyone, save the list while the documents are
        // registered, and only then let go of the project and close them.
        const std::vector<TDoc*> closing = ProjectDocuments(*registry);
        for (TDoc* doc : closing)
            if (!CloseQuery(*doc))
                return;
        if (!project->SaveToFile())
            return;
        SetCurrentDocProject(nullptr);
        for (TDoc* doc : closing)
            if (registry->IsRegistered(doc))
                registry->CloseDocument(*doc, true);
        RefreshMainWindow(true);
        return;
    }
    default: return;
    }
}
