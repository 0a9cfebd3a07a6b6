/*
 * Asks the update server whether a newer release exists, and fetches its setup when the user
 * agrees. The dialog first downloads a small description file and reads it; then a worker thread
 * downloads the setup while a timer on the dialog's thread follows the progress. Dialog and worker
 * speak through the shared DownloadThreadStatus, whose state asks, pauses, ends or reports the
 * download. The setup is kept only if its SHA-256 matches the description, and it is handed to the
 * user, not started. Separate functions bring a user's files up to date after an update and
 * install the services used elsewhere.
 */
#include "shell/UpdateCheck.h"

#include "commands/CommandShellServices.h"
#include "files/FileServices.h"
#include "foundation/base/DateTime.h"
#include "foundation/base/Seams.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/Resample.h"
#include "foundation/pictures/ResourcePictures.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "foundation/system/Instances.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/DesktopOpen.h"
#include "platform/Folders.h"
#include "platform/HttpClient.h"
#include "platform/PaintBox.h"
#include "platform/ProgressBar.h"
#include "platform/TextFit.h"
#include "shell/InstallCopy.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef QUL_UPDATE_HOST
// A build may define its own host; this one is used only when none is given. SetUpdateServerHost
// can still change it while the program runs.
#define QUL_UPDATE_HOST "www.quillane.org"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int32_t kEventNewVersion = 1002;
// The beta is announced when it is newer than this release.
constexpr int64_t kBetaAboveNumber = 10606005;
// More update sections than this are not read: the count is outside input.
constexpr int32_t kMaxUpdateSections = 1000;
// Used both for the file in the temp folder and for the one finally kept.
constexpr const char* kSetupName = "Quillane Word Processor Setup.exe";

// A static inside the function is made at first use, so the host is ready even for code that runs
// before main.
std::string& HostSetting() {
    static std::string host = QUL_UPDATE_HOST;
    return host;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop. The searched text must not be empty, as that would match without end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string ReleaseDateText(int32_t date) {
    std::string text;
    // The date is a number written as year, month and day: 20240315 splits into 2024, 3 and 15. A
    // value of 0 from EncodeDate leaves the text empty.
    const TDateTime value = EncodeDate(date / 10000, date / 100 % 100, date % 100);
    if (value != 0)
        FormatShortDate(text, value);
    return text;
}

// 64 hex digits in lower case; anything else gives empty, which no file
// matches.
std::string LowerHex(std::string text) {
    // The length test comes first, so a missing or shortened checksum gives empty, and TimerTick
    // then refuses the download.
    if (text.size() != 64)
        return {};
    for (char& c : text) {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    }
    return text;
}

bool IsWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The texts break their lines with CR; labels break them with LF.
std::string Lines(std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// Makes a wrapping label whose caption may use CR for its line breaks; the bold bit is added to
// the font's other styles.
platform::TLabel* NewLabel(platform::TForm* form, const char* caption, int left, int top, int width, int height,
                           bool bold) {
    auto* label = new platform::TLabel(form);
    label->SetParent(form);
    label->SetWordWrap(true);
    if (bold) {
        platform::TFontSpec font = label->Font();
        font.Style |= 1;
        label->SetFont(font);
    }
    label->SetCaption(Lines(caption));
    label->SetBounds(left, top, width, height);
    return label;
}

platform::TButton* NewButton(platform::TForm* form, const char* caption, int left, int top, int width) {
    auto* button = new platform::TButton(form);
    button->SetParent(form);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, 25);
    return button;
}

// The stamp files hold a date-time in their first 8 bytes; none counts 0.
double ReadStamp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char bytes[8];
    // A missing file and one shorter than 8 bytes both end here and count as the oldest possible
    // stamp.
    if (!in.read(bytes, 8))
        return 0;
    double value;
    std::memcpy(&value, bytes, 8);
    return value;
}

// Reads a log line made of "*" and 16 hex digits, the bytes of a double in memory order. On a
// little-endian machine "*000000000000F03F" is 1.0. A false result leaves the stamp untouched.
bool ParseStampLine(const std::string& line, double& stamp) {
    if (line.size() != 17 || line[0] != '*')
        return false;
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
        const std::string pair = line.substr(1 + 2 * i, 2);
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        // Both characters of the pair must have been used, or the line is no stamp.
        if (end != pair.c_str() + 2)
            return false;
        bytes[i] = static_cast<uint8_t>(value);
    }
    std::memcpy(&stamp, bytes, 8);
    return true;
}

// SamePath decides what counts as equal, so the prefix follows the same rule as other path
// comparisons.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SamePath(text.substr(0, prefix.size()), prefix);
}

} // namespace

std::string UpdateServerHost() { return HostSetting(); }
void SetUpdateServerHost(const std::string& host) { HostSetting() = host; }

// Reads the description's general entries and collects the notes of the releases above this one.
// The sections are expected from oldest to newest: once one is newer than this release, all that
// follow are listed without another comparison.
TUpdateDescription ReadUpdateDescription(const std::string& iniFile) {
    TUpdateDescription d;
    TIniFile ini(iniFile, false);
    ini.OpenSection("General");
    // The range given here only keeps out negative counts; the loop applies the real limit.
    const int32_t count = ini.ReadInteger("Update_Count", 0, 0x7FFFFFFF, 0);
    d.UpdateURL = ini.ReadString("Update_URL", "");
    d.SetupSha256 = LowerHex(ini.ReadString("Update_SHA256", ""));
    d.BetaVersion = ini.ReadString("Beta_Version", "");
    d.BetaURL = ini.ReadString("Beta_URL", "");
    bool listing = false;
    for (int32_t k = 1; k <= std::min(count, kMaxUpdateSections); ++k) {
        ini.OpenSection("Update_" + std::to_string(k));
        // A section without a version counts as this release, so it cannot start the listing.
        const std::string version = ini.ReadString("Version", kThisReleaseText);
        if (!listing && VersionToNumber(version) <= kThisReleaseNumber)
            continue;
        listing = true;
        const int32_t date = ini.ReadInteger("Release_Date", 0, 0x7FFFFFFF, 0);
        const std::string entry = FillMessage("Version %s (released on %s)", {version, ReleaseDateText(date)}) +
                                  "\r\n-------\r\n" + ReplaceAll(ini.ReadString("Details", ""), "||", "\r\n") +
                                  "\r\n\r\n";
        // Each entry goes in front of the earlier ones. If sections 2 and 3 are newer, the text
        // shows 3 above 2, and NewestVersion ends as that of section 3.
        d.Details = entry + d.Details;
        d.NewestVersion = version;
    }
    return d;
}

// Due when the user wants reminders, the internet functions are present and 30 days have passed: a
// check on day 100 is due again from day 130.
bool IsUpdateCheckDue() {
    const TInternalOptions& internal = Options().Internal;
    return internal.ChkForUpdts && InternetFunctionsPresent() &&
           ApproxDayNumber(Now()) - internal.LastChkForUpd >= 30;
}

void RunUpdateCheck() {
    {
        // The inner block ends the form before the date is written; its destructor stores the
        // reminder setting.
        TCheckUpdateForm form;
        RunSmallDialog(form);
    }
    // The date is set however the dialog ended, so a cancelled or failed check also waits for the
    // next month.
    Options().Internal.LastChkForUpd = ApproxDayNumber(Now());
}

// --- The wait window ------------------------------------------------------------------

TContactingForm::TContactingForm(const std::string& caption, const std::string& host) : platform::TForm(nullptr) {
    SetBorderStyle(platform::TBorderStyle::ToolWindow);
    SetCaption(caption);
    m_picture = LoadResourceBitmap("CONNECTING");
    WaitText = FillMessage("Contacting remote host %s. Please wait...", {host});
    WaitLabel = NewLabel(this, "", 30, 15, 0, 20, false);
    // Wrapping is switched off before measuring, so the width found is that of the whole text on
    // one line.
    WaitLabel->SetWordWrap(false);
    WaitLabel->SetCaption(WaitText);
    const int textWidth = platform::NeededTextWidth(*WaitLabel);
    const int textHeight = std::max(platform::NeededTextHeight(*WaitLabel), 16);
    const int height = m_picture.Height() + 30;
    // The margins are 15 on each side and between picture and text. With a picture 32 wide the
    // text starts at 62 and the window is 32 + 45 plus the text's width; the text is centred in
    // the height.
    WaitLabel->SetBounds(m_picture.Width() + 30, (height - textHeight) / 2, textWidth, textHeight);
    PictureBox = new platform::TPaintBox(this);
    PictureBox->SetParent(this);
    PictureBox->SetBounds(15, 15, m_picture.Width(), m_picture.Height());
    PictureBox->Color = SystemColor(TSystemColor::ButtonFace);
    PictureBox->OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) {
        // The colour of the top left pixel is treated as transparent. The width test avoids
        // reading that pixel from a picture that did not load.
        if (m_picture.Width() > 0)
            DrawKeyedBitmap(dc, 0, 0, m_picture, {0, 0, m_picture.Width(), m_picture.Height()},
                            m_picture.PixelColor(0, 0));
    };
    SetBounds(Left(), Top(), m_picture.Width() + textWidth + 45, height);
    // The window refuses to close while the fetch runs. Whoever shows it must clear this handler
    // before putting it away, as ContinueBtnClick does.
    OnCloseQuery = [](platform::TComponent*, bool& canClose) { canClose = false; };
}

// Turns the wide banner upright and scales it to the given height, keeping its proportions. A
// missing picture or a height of 0 or less gives an empty bitmap, and the dialog's text then moves
// left.
TBitmap UprightLogo(int32_t height) {
    TBitmap banner = LoadResourceJpeg("REMINDERLOGO");
    if (banner.Width() <= 0 || banner.Height() <= 0 || height <= 0)
        return TBitmap();
    RotateBitmap90(banner);
    // A banner of 600 by 150 is 150 by 600 after turning; for a height of 300 the width is 150 *
    // 300 / 600 = 75. The product is taken in 64 bits so it cannot overflow, and the width is at
    // least 1.
    const int32_t width = std::max<int32_t>(1, static_cast<int32_t>(int64_t(banner.Width()) * height / banner.Height()));
    TBitmap logo(width, height);
    ResampleBitmap(banner, logo);
    return logo;
}

// --- The dialog -------------------------------------------------------------------------

TCheckUpdateForm::TCheckUpdateForm() : TFormEx(nullptr) {
    SetCaption("Check for Updates");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetBounds(Left(), Top(), ScaleByDpi(447), ScaleByDpi(280));
    m_logo = UprightLogo(ScaleByDpi(280));
    LogoImg = new platform::TPaintBox(this);
    LogoImg->SetParent(this);
    LogoImg->SetBounds(0, 0, m_logo.Width(), m_logo.Height());
    LogoImg->OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) { DrawBitmap(dc, 0, 0, m_logo); };
    // The text stands to the right of the logo.
    const int left = m_logo.Width() + 12;
    const int width = ScaleByDpi(447) - left - 12;
    IntroLbl = NewLabel(this,
                        "When you press the Continue button below, Quillane will attempt to connect to our Web "
                        "server to check for newer releases of Quillane.\r\r\r\rClick Continue to check for updates "
                        "now,\ror click Close if you do not wish to do the checking at present.",
                        left, 12, width, 150, false);
    AutoCheckChkBx = new platform::TCheckBox(this);
    AutoCheckChkBx->SetParent(this);
    platform::TFontSpec bold = AutoCheckChkBx->Font();
    bold.Style |= 1;
    AutoCheckChkBx->SetFont(bold);
    AutoCheckChkBx->SetText("&Remind me to check for updates on a monthly basis");
    AutoCheckChkBx->SetBounds(left, 180, width, 20);
    NewVerFoundLbl = NewLabel(this,
                              "Version %s of Quillane is available.\rCompared to your current version of Quillane, "
                              "this latest version of Quillane contains the following changes:",
                              left, 12, width, 44, true);
    // This label and the following controls belong to the later steps. They are made now, hidden,
    // and take over the place of the introduction when they are needed.
    NewVerFoundLbl->SetVisible(false);
    DetailsMemo = new platform::TMemo(this);
    DetailsMemo->SetParent(this);
    DetailsMemo->SetReadOnly(true);
    DetailsMemo->SetBounds(left, 60, width, 120);
    DetailsMemo->SetVisible(false);
    UpdtPromptLbl = NewLabel(this, "Click Update to continue.", left, 190, width, 18, true);
    UpdtPromptLbl->SetVisible(false);
    PreparingLbl = NewLabel(this, "Preparing the Quillane update. Please wait...", left, 90, width, 18, true);
    PreparingLbl->SetAlignment(platform::TAlignment::Center);
    PreparingLbl->SetVisible(false);
    ProgressBar = new platform::TProgressBar(this);
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(left, 120, width, 18);
    ProgressBar->SetVisible(false);
    ContinueBtn = NewButton(this, "Continue >", 190, 240, 80);
    ContinueBtn->SetDefault(true);
    MoreDetailsBtn = NewButton(this, "More Details...", left, 240, 100);
    MoreDetailsBtn->SetVisible(false);
    // Shares its place with the Continue button; only one of the two is visible at a time.
    UpdtBtn = NewButton(this, "Update >", 190, 240, 80);
    UpdtBtn->SetDefault(true);
    UpdtBtn->SetVisible(false);
    CloseBtn = NewButton(this, "Close", 352, 240, 80);
    CloseBtn->SetCancel(true);
    CloseBtn->ModalResult = kResultCancel;

    ContinueBtn->OnClick = [this](platform::TComponent*) { ContinueBtnClick(); };
    MoreDetailsBtn->OnClick = [this](platform::TComponent*) { MoreDetailsBtnClick(); };
    UpdtBtn->OnClick = [this](platform::TComponent*) { UpdtBtnClick(); };
    OnCloseQuery = [this](platform::TComponent*, bool& canClose) { FormCloseQuery(canClose); };

    AutoCheckChkBx->SetChecked(Options().Internal.ChkForUpdts);
    // The status is shared by the whole program, so what an earlier download left in it is cleared
    // before the timer first looks at it.
    DownloadThreadStatus().State = kWorkerIdle;
    // The timer is the only place where the dialog learns of the worker's progress and end.
    m_timer.Start(100, [this] { TimerTick(); });
    // Closing needs no question until a setup download is running.
    MayClose = true;
}

// The timer stops first, so no tick can touch the controls or the thread while they are taken
// down.
TCheckUpdateForm::~TCheckUpdateForm() {
    m_timer.Stop();
    // A worker still running is told to stop; it deletes its partial file.
    if (m_worker.joinable()) {
        TDownloadThreadStatus& status = DownloadThreadStatus();
        uint8_t state = status.State.load();
        // Finished is also the word by which the dialog tells the worker to stop. A paused worker
        // must get it too, or the join would wait for a thread that never goes on.
        if (state == kWorkerRunning || state == kWorkerPaused)
            status.State = kWorkerFinished;
        JoinWorker();
    }
    Options().Internal.ChkForUpdts = AutoCheckChkBx->Checked();
}

void TCheckUpdateForm::JoinWorker() { JoinWorkerThread(DownloadThreadStatus(), m_worker, m_workerDone); }

// Fetches and reads the description, then either turns the dialog into its update page or reports
// that nothing newer exists and closes it.
void TCheckUpdateForm::ContinueBtnClick() {
    CloseBtn->SetCaption("Cancel");
    // The fetch runs events: a second click must not start another.
    ContinueBtn->SetEnabled(false);
    const std::string file = MakeTempFileNameOfKind(0);
    uint8_t flags = 0;
    bool fetched = false;
    {
        TContactingForm wait(Caption(), UpdateServerHost());
        wait.Show();
        // Lets the wait window paint itself before the fetch begins.
        platform::ProcessEventsWaiting(0);
        TDownloadLimits limits;
        // The description is a small text file; the limit keeps a server from filling the disk
        // with something larger.
        limits.MaxBytes = kUpdateDescriptionCap;
        fetched = DownloadHttpFile(UpdateServerHost(), kUpdateDescriptionFile, file, flags, 0, nullptr, limits);
        wait.OnCloseQuery = nullptr;
        wait.Hide();
    }
    ContinueBtn->SetEnabled(true);
    if (!fetched) {
        // A failed fetch may leave a partial file, so it is removed before the dialog closes as
        // cancelled.
        std::remove(file.c_str());
        SetModalResult(kResultCancel);
        return;
    }
    const TUpdateDescription d = ReadUpdateDescription(file);
    std::remove(file.c_str());
    UpdateURL = d.UpdateURL;
    SetupSha256 = d.SetupSha256;
    // NewestVersion is empty when no section was newer than this release.
    if (!d.NewestVersion.empty()) {
        IntroLbl->SetVisible(false);
        AutoCheckChkBx->SetVisible(false);
        ContinueBtn->SetVisible(false);
        // The caption itself serves as the pattern, so this can be filled only once; the Continue
        // button is already hidden and cannot bring us here again.
        NewVerFoundLbl->SetCaption(FillMessage(NewVerFoundLbl->Caption().c_str(), {d.NewestVersion}));
        NewVerFoundLbl->SetVisible(true);
        DetailsMemo->SetText(d.Details);
        DetailsMemo->SetVisible(true);
        UpdtPromptLbl->SetVisible(true);
        MoreDetailsBtn->SetVisible(true);
        UpdtBtn->SetVisible(true);
        UpdtBtn->SetFocus();
        PlayEvent(kEventNewVersion);
        return;
    }
    // No beta counts as 0, which is below the limit and leads to the plain message.
    const int64_t beta = d.BetaVersion.empty() ? 0 : VersionToNumber(d.BetaVersion);
    if (beta < kBetaAboveNumber) {
        ShowMessageBox("You are using the latest version of Quillane.\r\rPlease try checking at a later date.",
                       kMsgInformation, kButtonsOK);
    } else if (ShowMessageBox(FillMessage("You are using the latest public version of Quillane.\r\rBut a new beta "
                                          "version of Quillane - %s - is available for download from our "
                                          "site.\r\rWould you like to visit the Betatesting page of the Quillane "
                                          "site for information on this new beta version?",
                                          {d.BetaVersion}),
                              kMsgConfirm, kButtonsYesNo) == kResultYes &&
               IsWebAddress(d.BetaURL)) {
        // The address comes from the server: only a web page is opened.
        platform::OpenWithDesktop(d.BetaURL);
    }
    // Without an update to offer there is no further page, so the dialog closes whatever was
    // answered.
    SetModalResult(kResultCancel);
}

void TCheckUpdateForm::MoreDetailsBtnClick() {
    platform::OpenWithDesktop("https://" + UpdateServerHost() + "/en/news/release_notes.php?v=" + kThisReleaseText);
}

void TCheckUpdateForm::UpdtBtnClick() {
    NewVerFoundLbl->SetVisible(false);
    DetailsMemo->SetVisible(false);
    UpdtPromptLbl->SetVisible(false);
    MoreDetailsBtn->SetVisible(false);
    // A second click would assign to m_worker while its thread still runs, which ends the program.
    UpdtBtn->SetEnabled(false);
    PreparingLbl->SetVisible(true);
    ProgressBar->SetVisible(true);
    // From here on, FormCloseQuery asks before it lets the dialog go.
    MayClose = false;
    SetupFile = GetTempFolder() + kSetupName;
    m_progress.Maximum = 0;
    m_progress.Position = 0;
    // State and done flag are set before the thread starts; set afterwards, they could wipe out
    // what a quick worker has already reported.
    DownloadThreadStatus().State = kWorkerRunning;
    m_workerDone = false;
    // The texts are copied into the thread, so later changes to the members do not reach it.
    // Progress and flags are used through this, so the form must not go before the thread has been
    // joined.
    m_worker = std::thread([this, host = UpdateServerHost(), path = UpdateURL, file = SetupFile] {
        DownloadHttpFile(host, path, file, m_workerFlags, 0, &m_progress);
        m_workerDone = true;
    });
}

// Runs on the dialog's thread, where it may touch controls and show messages, which the worker
// must not do itself.
void TCheckUpdateForm::TimerTick() {
    TDownloadThreadStatus& status = DownloadThreadStatus();
    if (ProgressBar->Visible()) {
        ProgressBar->SetRange(0, m_progress.Maximum.load());
        ProgressBar->SetPosition(m_progress.Position.load());
    }
    switch (status.State.load()) {
    // The worker waits for an answer that only this thread can get from the user.
    case kWorkerAsks: AnswerWorkerQuestion(status); break;
    case kWorkerFinished: {
        // The join comes before the file is read, so the worker has surely finished with it.
        if (m_worker.joinable())
            m_worker.join();
        MayClose = true;
        status.State = kWorkerIdle;
        // The message boxes below run events; with the timer stopped, no tick can come in while
        // they are open.
        m_timer.Stop();
        // A description without a valid checksum is refused just like a wrong one. The comparison
        // works on lower-case digits, which LowerHex ensures on the description's side.
        if (SetupSha256.empty() || platform::FileSha256Hex(SetupFile) != SetupSha256) {
            std::remove(SetupFile.c_str());
            SetModalResult(kResultCancel);
            ShowMessageBox("The downloaded setup does not match the update description and was deleted.", kMsgError,
                           kButtonsOK);
            break;
        }
        SetModalResult(kResultOK);
        // Pressing Cancel here leaves the program running, and the setup is not moved to the
        // download folder.
        if (ShowMessageBox("Quillane needs to be closed now for the update process to continue.\rThis will be done "
                           "automatically after you have pressed the OK button.",
                           kMsgInformation, kButtonsOK | (1u << kBtnCancel)) != kResultOK)
            break;
        // A downloaded program is never started on its own: the setup goes
        // to the user's download folder, which is shown, for the user to run.
        const std::string folder =
            platform::XdgUserFolder("DOWNLOAD", "Downloads");
        const std::string kept = KeepUnderFreshName(SetupFile, folder, kSetupName);
        // The folder is shown only if the setup really arrived there; the program is closed in
        // either case.
        if (!kept.empty()) {
            m_keptSetup = kept;
            platform::OpenWithDesktop(platform::LocalFileUrl(folder));
        }
        // A main form already on its way out is not closed a second time.
        if (TMainForm* main = GetMainForm(); main && !main->Closing)
            main->Close();
        break;
    }
    case kWorkerFailed:
        // A failed download closes the dialog without a message of its own.
        if (m_worker.joinable())
            m_worker.join();
        status.State = kWorkerIdle;
        MayClose = true;
        SetModalResult(kResultCancel);
        break;
    default: break;
    }
}

// Pauses a running download while the user is asked, then ends it or lets it go on according to
// the answer.
void TCheckUpdateForm::FormCloseQuery(bool& canClose) {
    TDownloadThreadStatus& status = DownloadThreadStatus();
    bool paused = false;
    if (status.State.load() == kWorkerRunning) {
        status.State = kWorkerPaused;
        paused = true;
    }
    // When closing is free the question is never shown, since the second operand is not evaluated.
    canClose = MayClose ||
               ShowMessageBox("Do you really want to abort updating Quillane?", kMsgConfirm, kButtonsYesNo) ==
                   kResultYes;
    // The state must leave Paused before the join below, or the worker would wait for ever.
    if (paused)
        status.State = canClose ? kWorkerFinished : kWorkerRunning;
    if (canClose && m_worker.joinable()) {
        JoinWorker();
        status.State = kWorkerIdle;
    }
}

// Moves a file into a folder without replacing anything there and returns its new path. Names are
// tried as "Setup.exe", "Setup (2).exe" and so on up to 999. An empty result means failure, and
// the source file is then still in place.
std::string KeepUnderFreshName(const std::string& file, const std::string& folder, const std::string& name) {
    std::error_code ec;
    // An error here is not looked at: if the folder cannot be used, the link and the copy fail as
    // well.
    fs::create_directories(folder, ec);
    const fs::path base(name);
    const std::string stem = base.stem().string(), extension = base.extension().string();
    for (int n = 1; n <= 999; ++n) {
        const std::string candidate =
            folder + "/" + (n == 1 ? name : stem + " (" + std::to_string(n) + ")" + extension);
        // A hard link is made only where no file is, so nothing is replaced;
        // across file systems the copy refuses an existing target too.
        ec.clear();
        fs::create_hard_link(file, candidate, ec);
        if (!ec) {
            fs::remove(file, ec);
            return candidate;
        }
        // The name is taken, so the next number is tried; any other link error leads to the copy.
        if (ec == std::errc::file_exists)
            continue;
        ec.clear();
        if (fs::copy_file(file, candidate, fs::copy_options::none, ec)) {
            fs::remove(file, ec);
            return candidate;
        }
        // An error such as a full disk or a missing right would meet every other name too, so the
        // search ends.
        if (ec != std::errc::file_exists)
            return {};
    }
    return {};
}

// --- After an update ------------------------------------------------------------------

void PostUpdateActions() {
    // Brings the user's files up to date once after an update, judged by two stamps: the user's
    // own and the machine's. Files named in the update log go from the public folder to the user's
    // documents, and then the machine's data folder is copied over the user's.
    TSoundManager* sounds = SoundManager();
    if (sounds)
        sounds->DisableSounds();
    const double user = ReadStamp(GetDataFolder(3) + "install_stamp");
    const double machine = ReadStamp(GetDataFolder(1) + "install_stamp");
    if (machine > user) {
        const std::string publicFolder = GetDataFolder(2);
        const std::string documents = GetDataFolder(4);
        // The log consists of blocks, each opened by a stamp line and followed by one full path
        // per line. A log that cannot be opened gives no lines, and the folder copy still takes
        // place.
        std::ifstream log(GetDataFolder(0) + "Update.log");
        std::string line;
        bool inBlock = false;
        while (std::getline(log, line)) {
            // Lines may end in CR LF; a CR left on would spoil both the stamp's length and the
            // file name.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            double stamp = 0;
            if (!line.empty() && line[0] == '*') {
                // Only blocks newer than the user's stamp apply, so a user who skipped several
                // updates gets all of them. A stamp line that cannot be read closes the block, and
                // its files are skipped.
                inBlock = ParseStampLine(line, stamp) && stamp > user;
                continue;
            }
            if (!inBlock || line.empty())
                continue;
            // A "!" at the end means that a file the user already has is kept. The mark and the
            // character before it are cut off the path.
            const bool keepExisting = line.back() == '!' && line.size() >= 2;
            if (keepExisting)
                line.resize(line.size() - 2);
            // Paths outside the public folder have no counterpart among the user's documents.
            if (!StartsWithIgnoringCase(line, publicFolder))
                continue;
            const std::string rest = line.substr(publicFolder.size());
            if (rest.empty())
                continue;
            // With "/pub/" and "/docs/" as folders, "/pub/Letters/A.rtf" goes to
            // "/docs/Letters/A.rtf"; sub-folders are made as needed.
            const std::string target = documents + rest;
            CreateFolderTree(fs::path(target).parent_path().string());
            // The error is not examined, so one file that cannot be copied does not hold up the
            // others.
            std::error_code ec;
            fs::copy_file(line, target,
                          keepExisting ? fs::copy_options::skip_existing : fs::copy_options::overwrite_existing, ec);
        }
        // This copy also carries the machine's install_stamp to the user, which makes the next
        // start find nothing to do. It comes last, so an interrupted run is repeated from the log.
        CopyFolderTree(GetDataFolder(1), GetDataFolder(3), TOverwrite::Yes, TCopyMode::Copy);
    }
    if (sounds)
        sounds->EnableSounds();
}

// --- Start-up ---------------------------------------------------------------------------

void InstallUpdateShellServices() {
    // Fills the service tables through which the commands and dialogs reach the update check, the
    // install dialog and the downloader.
    InstallPictureDownloader();
    TCommandShellServices& c = CommandShellServices();
    c.InternetAvailable = InternetFunctionsPresent;
    c.RunUpdateCheck = RunUpdateCheck;
    c.ShowInstallDialog = ShowInstallToDialog;
    // Nothing the downloader fetched carries a signature it could check, so
    // no downloaded program is started by the program.
    FormServices().VerifyDownloadedProgram = [](const std::string&) { return false; };
    // The names must match the services set above, one for each.
    RecordSeams({"SetPictureDownloader", "TCommandShellServices.InternetAvailable",
                 "TCommandShellServices.RunUpdateCheck", "TCommandShellServices.ShowInstallDialog", "TFormServices.VerifyDownloadedProgram"});
}
