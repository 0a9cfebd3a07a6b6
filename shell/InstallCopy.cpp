#include "shell/InstallCopy.h"

#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/pictures/ResourcePictures.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/DesktopOpen.h"
#include "platform/Folders.h"
#include "platform/PaintBox.h"
#include "platform/ProgressBar.h"
#include "shell/DriveLists.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kButtonsAbortRetryIgnore = (1u << kBtnAbort) | (1u << kBtnRetry) | (1u << kBtnIgnore);
constexpr const char* kHyphenationFile = "Hyphenation.dat";
constexpr const char* kLicenseFile = "License.txt";
constexpr const char* kLexiconFolder = "lexicons";
constexpr const char* kSettingsFile = "Quillane.ini";

std::string ProgramName() { return fs::path(ProgramFileName()).filename().string(); }

bool EndsWithSlash(const std::string& s) { return !s.empty() && s.back() == '/'; }

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Inside the root after "." and ".." are resolved, never through a link.
bool InsideRoot(const std::string& target, const std::string& root) {
    const std::string t = fs::path(target).lexically_normal().string();
    std::string r = fs::path(root).lexically_normal().string();
    if (!EndsWithSlash(r))
        r += '/';
    return t.compare(0, r.size(), r) == 0;
}

// The texts break their lines with CR; labels break them with LF.
std::string Lines(std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

platform::TLabel* NewLabel(platform::TForm* form, const std::string& caption, int left, int top, int width,
                           int height) {
    auto* label = new platform::TLabel(form);
    label->SetParent(form);
    label->SetWordWrap(true);
    label->SetCaption(Lines(caption));
    label->SetBounds(left, top, width, height);
    return label;
}

platform::TButton* NewButton(platform::TForm* form, const char* caption, int left, int top) {
    auto* button = new platform::TButton(form);
    button->SetParent(form);
    button->SetCaption(caption);
    button->SetBounds(left, top, 80, 25);
    return button;
}

void SetBold(platform::TControl& control, bool bold) {
    platform::TFontSpec font = control.Font();
    font.Style = static_cast<uint8_t>(bold ? font.Style | 1 : font.Style & ~1);
    control.SetFont(font);
}

const char* const kIntroToRemovable =
    "Installed on a removable drive (memory flash drive, external hard disk, etc), Quillane Word Processor becomes "
    "portable and will travel with you.\r\r\rOnce created, such a portable copy of Quillane can be run on any "
    "computer directly from the removable drive. No further install is required. Simply plug the removable drive "
    "into the host PC, then launch Quillane from the removable drive itself: Quillane will automatically use the "
    "settings stored on the removable drive. Any change to these settings will automatically be saved back to the "
    "removable drive. No traces will be left on the host PC.\r\r\rClick \"Next\" to proceed.";
const char* const kIntroToPC =
    "This will install a non-portable copy of Quillane Word Processor on the current host computer.\r\rClick "
    "\"Next\" to proceed.";
const char* const kPSToRemovable =
    "All the settings and files of your standard copy of Quillane will automatically be transferred to that "
    "removable drive.\rIn effect, a portable clone of your current Quillane copy will be created on the removable "
    "drive.\r\rNote that Quillane files already present on the removable drive (if any) will be overwritten with "
    "the corresponding Quillane files from your PC.";
const char* const kPSToPC =
    "All the settings and files of your portable copy of Quillane will automatically be transferred to your PC. In "
    "effect, a non-portable clone of your portable Quillane copy will be created on your PC.\r\rNote that Quillane "
    "files already present on your PC (if any) will be overwritten with the corresponding Quillane files from the "
    "removable drive.";

} // namespace

TInstallThreadStatus& InstallThreadStatus() {
    static TInstallThreadStatus status;
    return status;
}

std::string UserDocumentsFolder() {
    std::string folder = GetSpecialFolderPath(TSpecialFolder::Documents) + "/Quillane/";
    CreateFolderTree(folder);
    return folder;
}

void TCopyList::AddCopy(const std::string& source, const std::string& target) {
    Sources.push_back(source);
    Targets.push_back(EndsWithSlash(target) ? target + fs::path(source).filename().string() : target);
}

void TCopyList::AddFolderCopy(const std::string& sourceFolder, const std::string& targetFolder) {
    std::vector<std::string> files;
    ListFilesRecursive(sourceFolder, "*.*", files, TEmptyFolders::Include);
    for (const std::string& file : files) {
        const std::string relative = file.substr(sourceFolder.size());
        Sources.push_back(file);
        Targets.push_back(targetFolder + relative);
    }
}

TCopyList CopyListToPC(const std::string& programFolder, const std::string& destination,
                       const std::string& documents) {
    TCopyList list;
    std::vector<fs::path> subFolders, files;
    std::error_code ec;
    for (fs::directory_iterator it(programFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec))
            continue;
        (it->is_directory(ec) ? subFolders : files).push_back(it->path());
    }
    std::sort(subFolders.begin(), subFolders.end());
    std::sort(files.begin(), files.end());
    for (const fs::path& s : subFolders) {
        // The built-in lexicons stay beside the program, where it looks for them.
        const bool lexicons = s.filename() == kLexiconFolder;
        list.AddFolderCopy(s.string() + "/", (lexicons ? destination : documents) + s.filename().string() + "/");
    }
    for (const fs::path& f : files) {
        const std::string name = f.filename().string();
        if (SamePath(name, ProgramName()) || SamePath(name, kSettingsFile) || SamePath(name, kHyphenationFile) ||
            SamePath(name, kLicenseFile) || SamePath(f.extension().string(), ".tmp"))
            continue;
        list.AddCopy(f.string(), documents);
    }
    list.AddCopy(programFolder + ProgramName(), destination);
    list.AddCopy(programFolder + kHyphenationFile, destination);
    return list;
}

TCopyList CopyListToRemovable(const std::string& programFolder, const std::string& destination,
                              const std::string& documents, const std::string& settingsFile) {
    TCopyList list;
    // An installed program keeps its data in its share folder; the portable
    // copy looks for it beside itself.
    const std::string hyphenation = FindProgramDataFile(kHyphenationFile, programFolder);
    list.AddCopy(programFolder + ProgramName(), destination);
    list.AddCopy(hyphenation.empty() ? programFolder + kHyphenationFile : hyphenation, destination);
    list.AddCopy(programFolder + kLicenseFile, destination);
    for (const std::string& folder : ProgramDataFolders(programFolder)) {
        std::error_code ec;
        if (fs::is_directory(folder + kLexiconFolder, ec)) {
            list.AddFolderCopy(folder + kLexiconFolder + "/", destination + std::string(kLexiconFolder) + "/");
            break;
        }
    }
    list.AddFolderCopy(documents, destination);
    list.AddCopy(settingsFile, destination + kSettingsFile);
    return list;
}

std::string NormalizeDestination(const std::string& typed, const std::string& chosenDrive, bool toPC,
                                 const std::vector<TDriveEntry>& drives) {
    std::string path = Trim(typed);
    if (path.empty() || path[0] != '/')
        path = (chosenDrive == "/" ? "" : chosenDrive) + "/" + path;
    // A folder on a drive of the wrong kind moves to the chosen drive.
    const std::string drive = DriveOfPath(path, drives);
    bool wrongKind = false;
    for (const TDriveEntry& d : drives)
        if (d.Root == drive)
            wrongKind = (d.Kind == TDriveKind::Removable) == toPC;
    if (wrongKind && drive != chosenDrive) {
        const std::string rest = drive == "/" ? path : path.substr(drive.size());
        path = (chosenDrive == "/" ? "" : chosenDrive) + rest;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        path = "/";
    if (path == DriveOfPath(path, drives) || path == ProgramFilesFolder())
        path = (path == "/" ? "" : path) + "/Quillane";
    return path;
}

bool CopyOneFile(const std::string& source, const std::string& target, const std::vector<std::string>& allowedRoots) {
    TInstallThreadStatus& status = InstallThreadStatus();
    const bool allowed = std::any_of(allowedRoots.begin(), allowedRoots.end(),
                                     [&](const std::string& root) { return InsideRoot(target, root); });
    if (EndsWithSlash(target)) {
        if (allowed)
            CreateFolderTree(target);
        return true;
    }
    std::error_code ec;
    if (!fs::exists(source, ec))
        return true;
    for (;;) {
        bool copied = false;
        // An existing link at the target is never written through.
        if (allowed && !fs::is_symlink(target, ec)) {
            CreateFolderTree(fs::path(target).parent_path().string() + "/");
            ec.clear();
            copied = fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) && !ec;
        }
        if (copied)
            return true;
        switch (MessageBoxFromAnyThread(status, FillMessage("Error writing file \"%s\".", {target}), kMsgError,
                                        kButtonsAbortRetryIgnore)) {
        case kResultRetry: continue;
        case kResultIgnore: return true;
        default: return false;
        }
    }
}

void AddLogLine(std::vector<std::string>& log, const std::string& line) {
    if (std::find(log.begin(), log.end(), line) == log.end())
        log.push_back(line);
}

// --- The dialog ---------------------------------------------------------------------

TInstallToForm::TInstallToForm(platform::TComponent* owner) : TFormEx(owner), ToPC(IsPortable()) {
    SetCaption(ToPC ? "Install to PC" : "Install to Removable Drive");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetHelpContext(232000);
    SetBounds(Left(), Top(), ScaleByDpi(505), ScaleByDpi(341));
    m_pc = LoadResourceBitmap("PC");
    m_flashDrive = LoadResourceBitmap("FLASHDRIVE");
    m_downArrow = LoadResourceBitmap("DOWNARROW");
    Img = new platform::TPaintBox(this);
    Img->SetParent(this);
    Img->SetBounds(10, 12, 108, 288);
    Img->Color = 0xFFFFFF;
    Img->OnPaint = [this](platform::TPaintBox& box, platform::TDeviceContext& dc) {
        PaintDevices(dc, box.Width(), box.Height());
    };
    IntroLbl = NewLabel(this, ToPC ? kIntroToPC : kIntroToRemovable, 130, 12, 360, 260);
    DestLbl = NewLabel(this, "", 130, 12, 360, 40);
    DestLbl->SetVisible(false);
    DestDirCmbBx = new TDriveComboBox(this);
    DestDirCmbBx->SetParent(this);
    DestDirCmbBx->SetBounds(130, 56, 360, 22);
    DestDirCmbBx->SetVisible(false);
    DestDirEdt = new platform::TEdit(this);
    DestDirEdt->SetParent(this);
    DestDirEdt->SetBounds(130, 84, 360, 22);
    DestDirEdt->SetVisible(false);
    DestDirLstBx = new TDirectoryListBox(this);
    DestDirLstBx->SetParent(this);
    DestDirLstBx->SetBounds(130, 110, 360, 86);
    DestDirLstBx->SetVisible(false);
    DestDirCmbBx->SetDirList(DestDirLstBx);
    DestDirLstBx->OnChange = [this](platform::TComponent*) { DestDirLstBxChange(); };
    PSLbl = NewLabel(this, "", 130, 202, 360, 98);
    PSLbl->SetVisible(false);
    ProgressLbl = NewLabel(this, "Installing. Please wait...", 130, 120, 360, 20);
    ProgressLbl->SetVisible(false);
    ProgressBar = new platform::TProgressBar(this);
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(130, 145, 360, 18);
    ProgressBar->SetVisible(false);
    NextBtn = NewButton(this, "Next >", 320, 306);
    NextBtn->SetDefault(true);
    InstallBtn = NewButton(this, "Install", 320, 306);
    InstallBtn->SetVisible(false);
    CancelBtn = NewButton(this, "Cancel", 410, 306);
    CancelBtn->SetCancel(true);
    CancelBtn->ModalResult = kResultCancel;
    NextBtn->OnClick = [this](platform::TComponent*) { NextBtnClick(); };
    InstallBtn->OnClick = [this](platform::TComponent*) { InstallBtnClick(); };
    OnCloseQuery = [this](platform::TComponent*, bool& canClose) { FormCloseQuery(canClose); };
    InstallThreadStatus().State = kWorkerIdle;
    m_copied = 0;
}

TInstallToForm::~TInstallToForm() {
    m_copyTimer.Stop();
    m_driveTimer.Stop();
    if (m_worker.joinable()) {
        InstallThreadStatus().State = kWorkerFailed;
        JoinWorker();
    }
}

void TInstallToForm::PaintDevices(platform::TDeviceContext& dc, int32_t width, int32_t height) {
    dc.FillRect({0, 0, width, height}, platform::Rgb(255, 255, 255));
    const TBitmap& source = ToPC ? m_flashDrive : m_pc;
    const TBitmap& target = ToPC ? m_pc : m_flashDrive;
    const int32_t third = height / 3;
    // The two devices lean towards the arrow between them.
    DrawBitmap(dc, (width - source.Width()) / 2, (third - source.Height()) / 2 + 10, source);
    DrawBitmap(dc, (width - m_downArrow.Width()) / 2, third + (third - m_downArrow.Height()) / 2, m_downArrow);
    DrawBitmap(dc, (width - target.Width()) / 2, 2 * third + (third - target.Height()) / 2 - 10, target);
}

void TInstallToForm::JoinWorker() { JoinWorkerThread(InstallThreadStatus(), m_worker, m_workerDone); }

void TInstallToForm::NextBtnClick() {
    IntroLbl->SetVisible(false);
    DestDirCmbBx->DriveFilter = ToPC ? 1 : 2;
    DestDirCmbBx->BuildList();
    PSLbl->SetCaption(Lines(ToPC ? kPSToPC : kPSToRemovable));
    UpdateDestination();
    DestLbl->SetVisible(true);
    NextBtn->SetVisible(false);
    NextBtn->SetDefault(false);
    InstallBtn->SetVisible(true);
    InstallBtn->SetDefault(true);
    if (!ToPC)
        m_driveTimer.Start(1000, [this] { DriveTimerTick(); });
}

void TInstallToForm::UpdateDestination() {
    const bool none = DestDirCmbBx->Listed().empty();
    if (!ToPC && none) {
        DestLbl->SetCaption(Lines("\r\rPlease connect a removable drive to your computer."));
        SetBold(*DestLbl, true);
        for (platform::TControl* c : std::initializer_list<platform::TControl*>{DestDirCmbBx, DestDirEdt, DestDirLstBx, PSLbl})
            c->SetVisible(false);
        InstallBtn->SetEnabled(false);
        return;
    }
    if (DestDirCmbBx->ItemIndex() < 0 && !none) {
        const std::string programs = DriveOfPath(ProgramFilesFolder(), DestDirCmbBx->DriveMask());
        DestDirCmbBx->SetDrive(ToPC ? programs : DestDirCmbBx->Listed().front().Root);
    }
    DestLbl->SetCaption(ToPC ? "Please choose the fixed drive and the folder where you want to install Quillane:"
                             : "Please choose the removable drive and the folder where you want to install Quillane:");
    SetBold(*DestLbl, false);
    for (platform::TControl* c : std::initializer_list<platform::TControl*>{DestDirCmbBx, DestDirEdt, DestDirLstBx, PSLbl})
        c->SetVisible(true);
    InstallBtn->SetEnabled(true);
}

void TInstallToForm::DestDirLstBxChange() {
    DestDirEdt->SetText(DestDirLstBx->Directory());
    NormalizeDestination();
}

void TInstallToForm::NormalizeDestination() {
    DestDirEdt->SetText(::NormalizeDestination(DestDirEdt->Text(), DestDirCmbBx->Drive(), ToPC,
                                               DestDirCmbBx->DriveMask()));
}

void TInstallToForm::DriveTimerTick() { DrivesChanged(ListDrives()); }

void TInstallToForm::DrivesChanged(const std::vector<TDriveEntry>& now) {
    const std::vector<TDriveEntry>& before = DestDirCmbBx->DriveMask();
    auto roots = [](const std::vector<TDriveEntry>& drives) {
        std::vector<std::string> r;
        for (const TDriveEntry& d : drives)
            r.push_back(d.Root);
        return r;
    };
    const std::vector<std::string> oldRoots = roots(before), newRoots = roots(now);
    if (oldRoots == newRoots)
        return;
    const std::string selected = DestDirCmbBx->Drive();
    std::string added;
    for (const std::string& r : newRoots)
        if (added.empty() && std::find(oldRoots.begin(), oldRoots.end(), r) == oldRoots.end())
            added = r;
    DestDirCmbBx->BuildList(now);
    DestDirCmbBx->SetItemIndex(-1);
    std::string pick = added;
    if (pick.empty())
        for (const TDriveEntry& d : DestDirCmbBx->Listed())
            if (d.Root == selected)
                pick = selected;
    bool listed = false;
    for (const TDriveEntry& d : DestDirCmbBx->Listed())
        listed = listed || d.Root == pick;
    if (listed)
        DestDirCmbBx->SetDrive(pick);
    UpdateDestination();
}

void TInstallToForm::InstallBtnClick() {
    m_driveTimer.Stop();
    NormalizeDestination();
    const std::string folder = DestDirEdt->Text();
    CreateFolderTree(folder + "/");
    if (!FolderExists(folder)) {
        ShowMessageBox(FillMessage("Cannot create folder \"%s\".", {folder}), kMsgError, kButtonsOK);
        return;
    }
    for (platform::TControl* c : std::initializer_list<platform::TControl*>{DestLbl, DestDirCmbBx, DestDirEdt, DestDirLstBx, PSLbl})
        c->SetVisible(false);
    ProgressLbl->SetVisible(true);
    ProgressBar->SetVisible(true);
    InstallBtn->SetEnabled(false);
    DestFolder = folder + "/";
    std::vector<std::string> roots{DestFolder};
    if (ToPC) {
        const std::string documents = UserDocumentsFolder();
        m_list = CopyListToPC(ProgramFolder(), DestFolder, documents);
        roots.push_back(documents);
    } else {
        const std::string settings = MakeTempFileNameOfKind(0);
        SaveOptionsToIniFile(Options(), settings);
        m_list = CopyListToRemovable(ProgramFolder(), DestFolder, GetDataFolder(4), settings);
    }
    ProgressBar->SetRange(0, static_cast<int64_t>(m_list.Sources.size()) * 11 / 10);
    MayClose = false;
    InstallThreadStatus().State = kWorkerRunning;
    m_workerDone = false;
    m_worker = std::thread([this, roots] {
        TInstallThreadStatus& status = InstallThreadStatus();
        for (size_t i = 0; i < m_list.Sources.size(); ++i) {
            if (!CopyOneFile(m_list.Sources[i], m_list.Targets[i], roots)) {
                status.State = kWorkerFailed;
                break;
            }
            ++m_copied;
            while (status.State.load() == kWorkerPaused)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (status.State.load() == kWorkerFailed)
                break;
            if (i + 1 == m_list.Sources.size())
                status.State = kWorkerFinished;
        }
        if (m_list.Sources.empty())
            status.State = kWorkerFinished;
        m_workerDone = true;
    });
    m_copyTimer.Start(50, [this] { CopyTimerTick(); });
}

void TInstallToForm::CopyTimerTick() {
    TInstallThreadStatus& status = InstallThreadStatus();
    switch (status.State.load()) {
    case kWorkerRunning: ProgressBar->SetPosition(m_copied.load()); break;
    case kWorkerAsks: AnswerWorkerQuestion(status); break;
    case kWorkerFailed:
        m_copyTimer.Stop();
        JoinWorker();
        MayClose = true;
        SetModalResult(kResultCancel);
        break;
    case kWorkerFinished:
        m_copyTimer.Stop();
        JoinWorker();
        ProgressBar->SetPosition(ProgressBar->Max());
        MayClose = true;
        if (ToPC)
            FinishToPC();
        else
            FinishToRemovable();
        SetModalResult(kResultOK);
        break;
    default: break;
    }
}

void TInstallToForm::FinishToPC() {
    const std::string logFile = DestFolder + "Install.log";
    std::vector<std::string> log;
    {
        std::ifstream in(logFile);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            log.push_back(line);
        }
    }
    const std::string exe = DestFolder + ProgramName();
    // The user's own menu and desktop: the machine's folders are not ours to write.
    const std::string linkName = "Quillane Word Processor.desktop";
    for (const std::string& folder :
         {platform::XdgDataHome() + "/applications/", platform::XdgUserFolder("DESKTOP", "Desktop") + "/"}) {
        CreateFolderTree(folder);
        if (CreateShellLink(folder + linkName, exe, "", DestFolder,
                            "Compact, fast-loading, but still powerful and efficient word processor"))
            AddLogLine(log, "File Copy: " + folder + linkName);
    }
    AddLogLine(log, "File Copy: " + exe);
    AddLogLine(log, "File Copy: " + DestFolder + kHyphenationFile);
    std::string text;
    for (const std::string& line : log)
        text += line + "\r\n";
    SaveStringToFile(logFile, text);

    // The new copy moves the settings into its own storage and ends. Only a
    // byte-for-byte copy of this program is started.
    // Outside the "~Qul" names, which this copy's shutdown may delete before
    // the new copy has read the file.
    const std::string settings = MakeTempFileNameNoTilde(".ini");
    if (SaveOptionsToIniFile(Options(), settings) && SameFileContents(exe, ProgramFileName())) {
        const std::string program = PendingProgram, parameters = PendingParameters;
        const TPendingOrigin origin = PendingOrigin;
        PendingProgram = exe;
        PendingParameters = FillMessage("-lsi -sfn \"%s\" -ssr -sd", {settings});
        PendingOrigin = TPendingOrigin::ChosenByUser;
        StartPendingProgram();
        PendingProgram = program;
        PendingParameters = parameters;
        PendingOrigin = origin;
    }
    ShowMessageBox("A non-portable copy of Quillane has been successfully installed to your PC.\r\rTo launch it, "
                   "double-click the Quillane shortcut on your Desktop.",
                   kMsgInformation, kButtonsOK);
}

void TInstallToForm::FinishToRemovable() {
    ShowMessageBox(FillMessage("A portable copy of your Quillane has been successfully installed to drive "
                               "\"%s\".\r\rTo launch it, run the following executable file:\r\r%s",
                               {DestDirCmbBx->Drive(), DestFolder + ProgramName()}),
                   kMsgInformation, kButtonsOK);
    platform::OpenWithDesktop(platform::LocalFileUrl(DestFolder));
}

void TInstallToForm::FormCloseQuery(bool& canClose) {
    TInstallThreadStatus& status = InstallThreadStatus();
    const bool copying = status.State.load() == kWorkerRunning;
    if (copying)
        status.State = kWorkerPaused;
    canClose = MayClose;
    if (!canClose) {
        if (ShowMessageBox("Are you sure that you want to abort the installation?", kMsgConfirm,
                           (1u << kBtnNo) | (1u << kBtnAbort)) == kResultAbort) {
            MayClose = true;
            status.State = kWorkerFailed;
            canClose = true;
            JoinWorker();
        } else if (copying) {
            status.State = kWorkerRunning;
        }
    }
}

void ShowInstallToDialog() {
    TInstallToForm form(nullptr);
    RunSmallDialog(form);
}
