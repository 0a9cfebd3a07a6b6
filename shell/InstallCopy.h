#pragma once

#include "foundation/pictures/Graphics.h"
#include "foundation/ui/FormBase.h"
#include "platform/EventLoopHooks.h"
#include "shell/HttpDownload.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class TLabel;
class TEdit;
class TPaintBox;
class TProgressBar;
} // namespace platform
class TDriveComboBox;
class TDirectoryListBox;
struct TDriveEntry;

// Installing a copy of the program: an installed copy makes a portable copy
// on a removable drive; a portable copy installs itself on this computer.

using TInstallThreadStatus = TWorkerThreadStatus;
TInstallThreadStatus& InstallThreadStatus();

// The copy list: a source file and its target; a target ending in "/" is a
// folder to create.
struct TCopyList {
    std::vector<std::string> Sources;
    std::vector<std::string> Targets;
    // A target ending in "/" gets the source's file name.
    void AddCopy(const std::string& source, const std::string& target);
    // Every file below the folder, and its empty sub-folders, with the same
    // relative paths below the target folder.
    void AddFolderCopy(const std::string& sourceFolder, const std::string& targetFolder);
};

// The program's folder in the user's documents, ending in "/" (also for a
// portable copy, whose own documents stay beside it).
std::string UserDocumentsFolder();

// folders end in "/": the program's, the destination, the user documents.
TCopyList CopyListToPC(const std::string& programFolder, const std::string& destination,
                       const std::string& documents);
TCopyList CopyListToRemovable(const std::string& programFolder, const std::string& destination,
                              const std::string& documents, const std::string& settingsFile);

// The destination as typed, made whole: a drive, a drive of the right kind
// (removable or fixed), and "/Quillane" below a drive root or the programs
// folder.
std::string NormalizeDestination(const std::string& typed, const std::string& chosenDrive, bool toPC,
                                 const std::vector<TDriveEntry>& drives);

// Copies one entry, asking through the worker's protocol on failure; false
// to abort. Targets stay inside the given folders: any other is refused.
bool CopyOneFile(const std::string& source, const std::string& target, const std::vector<std::string>& allowedRoots);

// Adds the line unless the log has it already.
void AddLogLine(std::vector<std::string>& log, const std::string& line);

class TInstallToForm : public TFormEx {
public:
    explicit TInstallToForm(platform::TComponent* owner);
    ~TInstallToForm() override;

    bool ToPC;
    // The left panel: the device copied from above an arrow to the one copied to.
    platform::TPaintBox* Img;
    platform::TLabel* IntroLbl;
    platform::TLabel* DestLbl;
    TDriveComboBox* DestDirCmbBx;
    platform::TEdit* DestDirEdt;
    TDirectoryListBox* DestDirLstBx;
    platform::TLabel* PSLbl;
    platform::TLabel* ProgressLbl;
    platform::TProgressBar* ProgressBar;
    platform::TButton* NextBtn;
    platform::TButton* InstallBtn;
    platform::TButton* CancelBtn;
    bool MayClose = true;
    std::string DestFolder;

    void NextBtnClick();
    void UpdateDestination();
    void DestDirLstBxChange();
    void NormalizeDestination();
    void InstallBtnClick();
    // Timer 1: the worker's progress and questions; timer 2: drives coming and going.
    void CopyTimerTick();
    void DriveTimerTick();
    // The drives as they are now against those listed.
    void DrivesChanged(const std::vector<TDriveEntry>& now);
    void FormCloseQuery(bool& canClose);

private:
    void PaintDevices(platform::TDeviceContext& dc, int32_t width, int32_t height);
    void FinishToPC();
    void FinishToRemovable();
    void JoinWorker();
    platform::TIntervalTimer m_copyTimer, m_driveTimer;
    std::thread m_worker;
    std::atomic<bool> m_workerDone{false};
    std::atomic<int32_t> m_copied{0};
    TCopyList m_list;
    TBitmap m_pc, m_flashDrive, m_downArrow;
};

void ShowInstallToDialog();
