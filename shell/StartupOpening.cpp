// What the registry opens when the program starts: the templates' standard
// files, the safe copies a previous run left behind, that run's documents,
// the command line's files, and else the first empty document.
#include "shell/StartupOpening.h"

#include "commands/CommandManager.h"
#include "document/Document.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/FileAssociations.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/Resources.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/FileLocks.h"
#include "shell/DocDispatcher.h"
#include "shell/DocProject.h"
#include "shell/MainForm.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// These two event numbers frame the restore: the first is played when safe copies are found,
// before the user is asked, the second after the opening.
constexpr int32_t kEventSafeCopiesFound = 2070;
constexpr int32_t kEventSafeCopiesRestored = 2075;
constexpr uint8_t kRestoreSafeCopiesMessage = 4;
constexpr int32_t kPrintDocument = 280;

// Both places take the same extension with its dot, such as ".rtf".
const char* const kBrokenAssociation =
    "Quillane was not able to open documents from the command-line.\r\rIf you double-clicked a document in Windows "
    "Explorer or on the Desktop, it is probably that \"%s\" documents were not properly associated with "
    "Quillane.\r\rQuillane can fix this problem.\r\rPress \"Yes\" to reassociate Quillane with \"%s\" documents. "
    "Press \"No\" to make no changes.";

// Silences the program's sounds for one scope, with early returns covered by the destructor.
// Copying is ruled out because a second destructor would enable the sounds a second time.
struct TSoundsSilenced {
    TSoundsSilenced() {
        if (TSoundManager* sounds = SoundManager())
            sounds->DisableSounds();
    }
    ~TSoundsSilenced() {
        if (TSoundManager* sounds = SoundManager())
            sounds->EnableSounds();
    }
    TSoundsSilenced(const TSoundsSilenced&) = delete;
    TSoundsSilenced& operator=(const TSoundsSilenced&) = delete;
};

// The extension comes back with its dot, so "Copy.QVD" gives ".qvd" and a name without one gives
// "".
std::string LowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold in UTF-8 names.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool IsRegularFile(const std::string& path) {
    // The error_code form makes a missing or unreachable path count as no file instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A safe copy another instance is writing or holds open is its own; one that
// cannot be opened for reading and writing is no orphan we could take over.
bool IsOrphan(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = platform::IsFileLockedByOthers(path, fd);
    ::close(fd);
    return !locked;
}

// Puts the standard templates into the templates folder where they are missing. An existing file
// is left alone, so a template the user has edited survives every start.
void WriteTemplateFiles() {
    if (IsSwitchPresent(TSwitch::DontSaveSettings) || !TDocDispatcher::EnsureTemplatesFolder())
        return;
    std::string folder = TDocDispatcher::GetTemplatesFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    struct TTemplateFile {
        const char* Name;
        const char* Resource;
    };
    for (const TTemplateFile& t : {TTemplateFile{"Normal.rtf", "NORMAL"}, TTemplateFile{"Plain.rtf", "PLAIN"},
                                   TTemplateFile{"Rezudi Dude.rtf", "NORMAL"}}) {
        const std::string path = folder + t.Name;
        std::error_code ec;
        if (!fs::exists(path, ec))
            SaveResourceToFile(t.Resource, "DOCTEMPLATE", path);
    }
}

} // namespace

std::string ResolveCommandLinePath(const std::string& name) {
    // A name typed in a terminal is relative to the folder the terminal is in.
    return ResolveFromLaunchFolder(name);
}

// Lists the non-empty .qvd files in the temp folder that no other instance holds, and keeps a read
// lock on each one it can. The lock makes another instance starting meanwhile see the copy as
// taken in IsOrphan. The holds last until ReleaseSafeCopies, which RestoreSafeCopies calls once
// the user has answered.
bool TDocDispatcher::FindSafeCopies() {
    FoundSafeCopies.clear();
    // Holds from an earlier search are closed first, or their descriptors would leak.
    ReleaseSafeCopies();
    const std::string folder = GetTempFolder();
    std::error_code ec;
    std::vector<std::string> candidates;
    // An enumeration error ends the loop but keeps the candidates found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && LowerExtension(it->path().string()) == ".qvd")
            candidates.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the copies open in the same order each time.
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& path : candidates) {
        if (!IsOrphan(path))
            continue;
        std::error_code sizeError;
        if (fs::file_size(path, sizeError) > 0) {
            FoundSafeCopies.push_back(path);
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0 && platform::LockFileForReading(fd))
                m_safeCopyHolds.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
        } else if (!sizeError) {
            // An empty copy has nothing to restore and is deleted at once.
            fs::remove(path, sizeError);
        }
    }
    return !FoundSafeCopies.empty();
}

void TDocDispatcher::ReleaseSafeCopies() {
    for (const int fd : m_safeCopyHolds)
        ::close(fd);
    m_safeCopyHolds.clear();
}

void TDocDispatcher::RestoreSafeCopies() {
    if (FoundSafeCopies.empty())
        return;
    // The list is taken over before the message box and the opening run, so a second call finds it
    // empty and returns. The explicit clear is needed because a moved-from vector has no promised
    // content.
    const std::vector<std::string> found = std::move(FoundSafeCopies);
    FoundSafeCopies.clear();
    PlayEvent(kEventSafeCopiesFound);
    uint16_t answer = kResultNo;
    {
        TSoundsSilenced silenced;
        if (TMainForm* form = GetMainForm())
            form->UpdateUI();
        std::string text = OptionalMessage(kRestoreSafeCopiesMessage).Text;
        text.replace(text.find("%d"), 2, std::to_string(found.size()));
        answer = ShowOptionalMessage(text, kMsgConfirm, kRestoreSafeCopiesMessage);
    }
    // Opened or deleted from here on: the documents take their own locks.
    ReleaseSafeCopies();
    // Every answer other than Yes deletes the copies for good, so closing the box must not be
    // mistaken for postponing the question.
    if (answer != kResultYes) {
        for (const std::string& path : found)
            ::unlink(path.c_str());
        return;
    }
    bool opened = false;
    for (const std::string& path : found)
        opened = OpenDocument(path, kFormatDetect, kOpenRestoredSafeCopy | kOpenNoHistory);
    if (opened)
        PlayEvent(kEventSafeCopiesRestored);
}

void TDocDispatcher::ReloadPreviousDocuments() {
    TLooseSettings& loose = Options().Loose;
    const uint16_t saved = Flags;
    // The flag marks all opening below as a reload; the saved value is put back before the active
    // document is chosen.
    Flags |= kDispReloadingPrevious;
    // Consumed from the front: an entry that fails is not tried again.
    while (!loose.DocsToReload.empty()) {
        // RememberDocumentsToReload writes a separator before each name, so ";a;b" yields "", "a"
        // and "b" in turn, and the empty first entry is skipped.
        const size_t end = loose.DocsToReload.find(';');
        const std::string entry = loose.DocsToReload.substr(0, end);
        // The entry leaves the setting before it is opened. The last entry has no separator after
        // it, and erasing up to npos then empties the string and ends the loop.
        loose.DocsToReload.erase(0, end == std::string::npos ? std::string::npos : end + 1);
        if (entry.empty())
            continue;
        const std::string path = DecodeStoredFileName(entry);
        std::error_code ec;
        const fs::path full = fs::absolute(path, ec);
        OpenPath(ec ? path : full.lexically_normal().string());
    }
    Flags = saved;
    // The document to activate may have failed to open or never have been saved; then the stored
    // name is cleared and the active document stays as the opening left it.
    if (TDoc* doc = loose.ReloadDoc_ToActivate.empty() ? nullptr : FindDocument(loose.ReloadDoc_ToActivate, true)) {
        TSoundsSilenced silenced;
        m_active = doc;
        doc->Activate();
    } else {
        loose.ReloadDoc_ToActivate.clear();
    }
    if (TMainForm* form = GetMainForm())
        form->SetStatusMode(kStatusPanels);
}

// Writes the settings that ReloadPreviousDocuments reads at the next start.
void TDocDispatcher::RememberDocumentsToReload() const {
    TLooseSettings& loose = Options().Loose;
    loose.DocsToReload.clear();
    loose.ReloadDoc_ToActivate.clear();
    // A saved project stands for all its documents, so its name alone is kept.
    if (TDocProject* project = CurrentDocProject(); project && !m_documents.empty() && !project->FileName.empty()) {
        loose.DocsToReload = ";" + EncodeStoredFileName(project->FileName);
    } else {
        for (const auto& doc : m_documents) {
            if (doc->Flag(kFlagUntitled) || doc->Flag(kFlagIsClipStore))
                continue;
            // A restored copy whose file does not exist on disk could not be opened again by name.
            if (doc->Flag(kFlagRestoredFromSafeCopy) && !IsRegularFile(doc->FileName))
                continue;
            loose.DocsToReload += ";" + EncodeStoredFileName(doc->FileName);
        }
    }
    // ActiveAtClose may point to a document that is gone by now, so it is checked against the
    // registry before it is used.
    const TDoc* active = IsRegistered(ActiveAtClose) ? ActiveAtClose : m_active;
    if (active && !active->Flag(kFlagUntitled))
        loose.ReloadDoc_ToActivate = active->FileName;
}

// The order of steps matters: safe copies come before the reloaded documents, the command line's
// files come last so that they end up in front, and the empty document is made only if none of
// these left one open. Printing skips both the reload and the empty document.
void TDocDispatcher::OpenCommandLineDocuments() {
    const uint16_t saved = Flags;
    Flags |= kDispOpeningAtStartup;
    WriteTemplateFiles();
    RestoreSafeCopies();
    const bool printing = CommandLineFileMode == kFileModePrint;
    if (!printing && Options().LoadSave.ReloadDocs)
        ReloadPreviousDocuments();

    if (CommandLineFileMode == kFileModeOpen || printing) {
        for (const std::string& name : CommandLineFiles) {
            // The first file that does not open ends the list; the files after it are not tried.
            if (!OpenPath(ResolveCommandLinePath(name)))
                break;
            Options().Loose.ReloadDoc_ToActivate = ResolveCommandLinePath(name);
        }
    }
    // A path with blanks passed without quotes arrives as two entries.
    if (CommandLineFiles.size() == 2 && !IsPortable()) {
        const std::string& first = CommandLineFiles[0];
        const std::string& second = CommandLineFiles[1];
        const std::string ext = fs::path(second).extension().string();
        // With "/home/a/My Letter.rtf" unquoted, the entries are "/home/a/My" and "Letter.rtf".
        // The question is asked only if neither is a file, the first has no extension and the
        // second has one known for documents; substr(1) drops the dot for that test.
        if (!IsRegularFile(ResolveCommandLinePath(first)) && !IsRegularFile(ResolveCommandLinePath(second)) &&
            fs::path(first).extension().empty() && ext.size() > 1 && IsDocumentExtension(ext.substr(1)) &&
            ShowMessageBox(FillMessage(kBrokenAssociation, {ext, ext}), kMsgConfirm, kButtonsYesNo) == kResultYes)
            AssociateFileType(ext, TAssocRecord::Yes);
    }
    if (printing) {
        // Plain pointers are copied first because a command may change m_documents while the loop
        // runs; IsRegistered then skips a document that was closed meanwhile.
        std::vector<TDoc*> docs;
        for (const auto& doc : m_documents)
            docs.push_back(doc.get());
        for (TDoc* doc : docs) {
            if (!IsRegistered(doc))
                continue;
            SetActiveDocument(doc);
            doc->Activate();
            CommandManager().ExecuteCommand(kPrintDocument);
        }
        // A program started only to print closes itself, but not before its start-up is complete.
        if (TMainForm* form = GetMainForm())
            form->CloseWhenStarted = true;
    }
    if (m_documents.empty() && !printing && Options().General.NewDocAtStartUp &&
        !IsSwitchPresent(TSwitch::DontCreateNewDoc)) {
        TSoundsSilenced silenced;
        NewDocument("", kFormatRtf, false);
    }
    Flags = saved;
    if (Options().RezudiDude)
        if (TMainForm* form = GetMainForm())
            form->RezudiDudeRequested = true;
}
