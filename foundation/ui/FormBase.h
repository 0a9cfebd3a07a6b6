#pragma once

#include "platform/DeviceContext.h"
#include "platform/Forms.h"
#include "platform/WorkArea.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The bases of every window of the program, the row of OK, Cancel and Apply
// buttons of the standard dialogs, and the process helpers of start-up and
// shutdown.

// What the form bases need of the main window, the command manager and the
// encryption manager. Until those install their own, the defaults answer:
// the primary screen, a form placed at the bottom centre of that screen, no
// entropy taken, no clipboard command, no downloaded program trusted.
struct TFormServices {
    // The screen area of the main window (origin and size).
    std::function<platform::TScreenRect()> MainWindowScreen;
    // Places the form horizontally centred at the bottom of the main window,
    // above its status bar when asked.
    std::function<void(platform::TForm& form, bool aboveStatusBar)> PlaceFormAtBottom;
    // The height of the main window's client area (the screen's without one).
    std::function<int32_t()> MainWindowClientHeight;
    // The main window's frame on the screen (the screen's area without one).
    std::function<platform::TScreenRect()> MainWindowBounds;
    std::function<void(uint8_t value)> AddEntropy;
    // Turns a clipboard request into the command manager's command; true
    // when it did.
    std::function<bool(platform::TClipboardRequest request)> HandleClipboardMessage;
    // Whether a downloaded program (an update, a spelling checker setup)
    // passed the downloader's check and may be started.
    std::function<bool(const std::string& path)> VerifyDownloadedProgram;
};
TFormServices& FormServices();
// The defaults again (tests).
void ResetFormServices();

constexpr int32_t kNoSavedPosition = static_cast<int32_t>(0x80000000u);

// Where a form comes up each time it is shown: where its own code put it,
// centred on the screen that holds the main window, or centred over the
// main window (and kept on that screen).
enum class TFormPosition : uint8_t { Designed, ScreenCenter, MainWindowCenter };

// The left and top that centre a form of this size on the area, kept inside
// the screen.
platform::TPoint CenteredFormOrigin(int width, int height, const platform::TScreenRect& area,
                                    const platform::TScreenRect& screen);

class TFormEx : public platform::TForm {
public:
    explicit TFormEx(platform::TComponent* owner);

    // Standard dialogs come up over the main window; other forms place
    // themselves unless they ask otherwise.
    TFormPosition Position = TFormPosition::Designed;

    int32_t HelpContext() const { return m_helpContext; }
    // A context other than 0 shows the title bar's help button.
    void SetHelpContext(int32_t context);

    // Closing by the close box or by the system runs the Cancel button's
    // handling, as if the user had pressed Cancel.
    void HandleCloseQuery(platform::TComponent* sender, bool& canClose);

protected:
    // Topic HelpContext + the active page of the first page control among
    // the form's own controls.
    void Help() override;
    // Placed by Position as it comes up, before the window system shows it.
    void ShowingChanged() override;

private:
    int32_t m_helpContext = 0;
};

// Creates the form with no owner, shows it modally and frees it: true for OK.
bool ShowModalForm(const std::function<std::unique_ptr<platform::TForm>()>& create);
template <class Form>
bool ShowModalForm() {
    return ShowModalForm([] { return std::make_unique<Form>(nullptr); });
}

class TDlgButtons;

enum TDlgButtonKind : uint8_t { kDlgOK = 0, kDlgCancel = 1, kDlgApply = 2 };
constexpr uint8_t kNoButtonClicked = 255;

class TDlgButton : public platform::TButton {
public:
    TDlgButton(TDlgButtons& row, uint8_t kind);
    uint8_t Kind;
};

enum class TDlgButtonAlignment : uint8_t { dbaLeft, dbaCentered, dbaRight };

class TDlgButtons : public platform::TComponent {
public:
    explicit TDlgButtons(platform::TComponent* owner);

    TDlgButtonAlignment ButtonAlignment = TDlgButtonAlignment::dbaRight;
    int32_t ButtonWidth = 74;
    int32_t ButtonHeight = 22;
    int32_t HorMargin = 8;
    int32_t VerMargin = 8;
    int32_t Clearance = 6;
    // Character k is the display slot ("0", "1" ...) of button kind k (OK,
    // Cancel, Apply); a blank leaves that button out.
    std::string ButtonIndexes = "01";
    platform::TNotifyEvent OnClick;

    std::array<TDlgButton*, 3> ButtonsByKind{};
    uint8_t LastClickedKind = kNoButtonClicked;

    void ButtonClick(TDlgButton* button);
    void Loaded() override;
    // Scales the sizes and margins to the screen once, then lays out.
    void ScaleAndCreate();
    // Frees the buttons and makes them again at the owner form's bottom.
    void CreateButtons();
};

class TStdDlgForm : public TFormEx {
public:
    // The client size, at 96 pixels per inch, is set before the buttons are
    // laid out; 0 keeps the default size.
    explicit TStdDlgForm(platform::TComponent* owner, int clientWidth = 0, int clientHeight = 0);
    TDlgButtons* ButtonRow;

    // Any other sender than a dialog button (a double click in a list) ends
    // the dialog with OK; a button's own modal result applies already.
    // Dialogs validate here on OK and set the modal result to 0 to stay.
    virtual void DlgButtonClick(platform::TComponent* sender);
};

// A tool window that comes back where it was.
class TFloatingNonModalForm : public TFormEx {
public:
    explicit TFloatingNonModalForm(platform::TComponent* owner);
    uint8_t AboveStatusBar = 0;
    int32_t ShowCount = 0;
    int32_t SavedLeft = kNoSavedPosition;
    int32_t SavedTop = kNoSavedPosition;
    void ShowFloating();
};

class TShadowedForm : public platform::TForm {
public:
    explicit TShadowedForm(platform::TComponent* owner);
};

// A pop-up that frees itself as soon as the user clicks elsewhere.
class TPopupStayOnTopForm : public TShadowedForm {
public:
    explicit TPopupStayOnTopForm(platform::TComponent* owner);

protected:
    void CancelMode() override;
    void Activate(bool active) override;
};

// The main and document windows: clipboard requests become commands.
class TCommandForm : public platform::TForm {
public:
    explicit TCommandForm(platform::TComponent* owner);

protected:
    bool ClipboardRequest(platform::TClipboardRequest request) override;
};

// A list box that paints the band below its last item itself.
class TNonFlickListBox : public platform::TListBox {
public:
    explicit TNonFlickListBox(platform::TComponent* owner);
    // 0x80000000: the system window colour; 0xFF000000: "Page Background"
    // of the current colour palette; else an RGB colour.
    uint32_t BackgroundColor() const { return m_background; }
    void SetBackgroundColor(uint32_t color);
    // The colour the band is filled with.
    uint32_t ResolvedBackgroundColor() const;
    // The part of the client area that no item covers.
    platform::TScreenRect EmptyBand() const;

private:
    uint32_t m_background = 0x80000000u;
};

// The band below the items: the client rectangle less (0, 0, width,
// (count - top) x item height).
platform::TScreenRect ListEmptyBand(int clientWidth, int clientHeight, int itemCount, int topIndex,
                                    int itemHeight);

void SetFontCharsetForLocale(platform::TFontSpec& font, int32_t lcid);
// The face on the control, then "Arial" on each child from the last to the
// first, recursing into children that hold controls.
void SetControlFontTree(platform::TControl& control, const std::string& face);

// The name of the user running the program; empty when unknown.
std::string GetCurrentUserName();
// Programs never run with raised rights here: always false.
bool IsProcessElevated();
// Not done: there is no raising of rights to restart with.
void RestartElevated();

// Where a pending program comes from decides whether it may start.
enum class TPendingOrigin : uint8_t { OwnProgram, ChosenByUser, Downloaded };
// A program to start when this one ends, with its parameters (one command
// line, split like the program's own).
extern std::string PendingProgram;
extern std::string PendingParameters;
extern TPendingOrigin PendingOrigin;

// Whether StartPendingProgram would start the pending program.
bool CanStartPendingProgram();
// Starts the pending program, detached, with an argument list; reports
// nothing when it may not or cannot start. True when it was started.
bool StartPendingProgram();
