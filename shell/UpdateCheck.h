#pragma once

#include "foundation/pictures/Graphics.h"
#include "foundation/ui/FormBase.h"
#include "platform/EventLoopHooks.h"
#include "shell/HttpDownload.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace platform {
class TLabel;
class TMemo;
class TPaintBox;
class TProgressBar;
} // namespace platform

// The update check: a description file from the maker's web server lists
// the releases; a newer one can be downloaded. The program never starts a
// downloaded setup itself: it is kept in the user's download folder and
// shown there, for the user to check and run.

// The maker's web server (host, optionally with ":port"): a setting of the
// build; tests point it elsewhere.
std::string UpdateServerHost();
void SetUpdateServerHost(const std::string& host);

constexpr const char* kUpdateDescriptionFile = "update_quillane_en.txt";
// This release, as the description's versions are compared.
constexpr int64_t kThisReleaseNumber = 10606004;
constexpr const char* kThisReleaseText = "1.6.6.4";
// The description is a small INI file.
constexpr uint64_t kUpdateDescriptionCap = 256 * 1024;

// What the description file says, read against this release.
struct TUpdateDescription {
    std::string UpdateURL;
    // The setup's SHA-256 in hex ("General", "Update_SHA256"); a setup that
    // does not match it is never kept.
    std::string SetupSha256;
    std::string BetaVersion;
    std::string BetaURL;
    std::string NewestVersion; // empty: nothing newer listed
    std::string Details;       // the listed releases, the newest first
};
TUpdateDescription ReadUpdateDescription(const std::string& iniFile);

bool IsUpdateCheckDue();
void RunUpdateCheck();
// Moves a downloaded file into the folder under the name, or under
// "name (2)", "name (3)" ... when that is taken: an existing file is never
// replaced. The path it now has; empty when it could not be moved.
std::string KeepUnderFreshName(const std::string& file, const std::string& folder, const std::string& name);

// Copies what a newer setup installed for every user into the user's folders.
void PostUpdateActions();

// Installs the downloads, the update check and their commands.
void InstallUpdateShellServices();

// The small window shown while the description is fetched.
class TContactingForm : public platform::TForm {
public:
    TContactingForm(const std::string& caption, const std::string& host);
    platform::TLabel* WaitLabel;
    std::string WaitText;
    // Shows the wait picture at (15, 15), keyed by its top-left pixel.
    platform::TPaintBox* PictureBox;
    const TBitmap& Picture() const { return m_picture; }

private:
    TBitmap m_picture;
};

// The update dialog's logo: the banner turned upright and stretched to the
// height, its aspect kept.
TBitmap UprightLogo(int32_t height);

class TCheckUpdateForm : public TFormEx {
public:
    TCheckUpdateForm();
    ~TCheckUpdateForm() override;

    platform::TPaintBox* LogoImg;
    platform::TLabel* IntroLbl;
    platform::TCheckBox* AutoCheckChkBx;
    platform::TLabel* NewVerFoundLbl;
    platform::TMemo* DetailsMemo;
    platform::TLabel* UpdtPromptLbl;
    platform::TLabel* PreparingLbl;
    platform::TProgressBar* ProgressBar;
    platform::TButton* ContinueBtn;
    platform::TButton* MoreDetailsBtn;
    platform::TButton* UpdtBtn;
    platform::TButton* CloseBtn;

    std::string UpdateURL;
    std::string SetupSha256;
    std::string SetupFile;
    bool MayClose = true;

    void ContinueBtnClick();
    void MoreDetailsBtnClick();
    void UpdtBtnClick();
    // Timer 6: watches the worker's state.
    void TimerTick();
    void FormCloseQuery(bool& canClose);
    // Where the downloaded setup was kept for the user; empty until then.
    const std::string& KeptSetupFile() const { return m_keptSetup; }

private:
    void JoinWorker();
    TBitmap m_logo;
    platform::TIntervalTimer m_timer;
    std::thread m_worker;
    std::atomic<bool> m_workerDone{false};
    TDownloadProgress m_progress;
    uint8_t m_workerFlags = 0;
    std::string m_keptSetup;
};
