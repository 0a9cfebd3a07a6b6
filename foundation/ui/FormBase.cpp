/*
 * Gives the program's windows their shared behaviour: placement, closing, help, dialog buttons and
 * pop-ups, and starts a follow-up program. The forms reach the main window through g_services, a
 * table of replaceable functions that begins with defaults. In a standard dialog a click goes from
 * the button to its row, which notes the button's kind and then calls the form's handler; closing
 * reads that note to see whether Cancel was handled already. A pending program must pass a test
 * that depends on its origin before it is spawned.
 */
#include "foundation/ui/FormBase.h"

#include "foundation/drawing/Colors.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Help.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/CodePages.h"
#include "platform/Screen.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

extern char** environ;

using namespace platform;

// ---------------------------------------------------------------- services

namespace {

// The defaults for placement, height and bounds ask FormServices() at each call instead of keeping
// a rectangle, so once MainWindowScreen is replaced they follow the new one.
TFormServices DefaultFormServices() {
    TFormServices s;
    s.MainWindowScreen = [] { return TScreenRect{0, 0, ScreenWidth(), ScreenHeight()}; };
    s.PlaceFormAtBottom = [](TForm& form, bool) {
        TScreenRect screen = FormServices().MainWindowScreen();
        int width = screen.Right - screen.Left, height = screen.Bottom - screen.Top;
        form.SetBounds(screen.Left + (width - form.Width()) / 2, screen.Top + height - form.Height(), form.Width(),
                       form.Height());
    };
    s.MainWindowClientHeight = [] {
        const TScreenRect screen = FormServices().MainWindowScreen();
        return screen.Bottom - screen.Top;
    };
    s.MainWindowBounds = [] { return FormServices().MainWindowScreen(); };
    s.AddEntropy = [](uint8_t) {};
    s.HandleClipboardMessage = [](TClipboardRequest) { return false; };
    s.VerifyDownloadedProgram = [](const std::string&) { return false; };
    return s;
}

// AddEntropy, HandleClipboardMessage and VerifyDownloadedProgram may be left empty, as they are
// tested before use. MainWindowScreen, MainWindowBounds and PlaceFormAtBottom are called untested
// and must stay set: an empty std::function throws when called.
TFormServices g_services = DefaultFormServices();

} // namespace

TFormServices& FormServices() { return g_services; }
// Assigns into the same object, so references got from FormServices stay valid.
void ResetFormServices() { g_services = DefaultFormServices(); }

// ---------------------------------------------------------------- TFormEx

TFormEx::TFormEx(TComponent* owner) : TForm(owner) {
    SetControlCodePage(UserCodePage);
    TFontSpec font;
    font.Charset = 1;
    font.Color = 0x80000008u;
    font.Height = -11;
    font.Name = "MS Sans Serif";
    font.Style = 0;
    SetFont(font);
    PixelsPerInch = 96;
    // A form that assigns its own OnCloseQuery replaces this, and must call HandleCloseQuery
    // itself to keep the Cancel handling.
    OnCloseQuery = [this](TComponent* sender, bool& canClose) { HandleCloseQuery(sender, canClose); };
    // The widget's address stands in for the window handle.
    if (g_services.AddEntropy)
        g_services.AddEntropy(static_cast<uint8_t>(reinterpret_cast<uintptr_t>(Widget()) & 0xFF));
}

// For a 400 by 300 form over an area from 1000 to 1600 across and 0 to 800 down, the centre gives
// left 1100 and top 250. On a screen 1440 wide the left is then pulled back to 1440 - 400 = 1040.
TPoint CenteredFormOrigin(int width, int height, const TScreenRect& area, const TScreenRect& screen) {
    int left = area.Left + (area.Right - area.Left - width) / 2;
    int top = area.Top + (area.Bottom - area.Top - height) / 2;
    // A form larger than the screen shows its top-left corner, with the title bar.
    left = std::max(screen.Left, std::min(left, screen.Right - width));
    top = std::max(screen.Top, std::min(top, screen.Bottom - height));
    return {left, top};
}

void TFormEx::ShowingChanged() {
    // Hiding the form ends here as well, so a form is placed anew each time it is shown and never
    // while it goes away.
    if (Position == TFormPosition::Designed || !Showing())
        return;
    const TScreenRect screen = g_services.MainWindowScreen();
    const TScreenRect area = Position == TFormPosition::MainWindowCenter ? g_services.MainWindowBounds() : screen;
    const TPoint origin = CenteredFormOrigin(Width(), Height(), area, screen);
    SetBounds(origin.X, origin.Y, Width(), Height());
}

void TFormEx::SetHelpContext(int32_t context) {
    m_helpContext = context;
    if (context != 0)
        SetHelpButton(true);
}

void TFormEx::HandleCloseQuery(TComponent*, bool& canClose) {
    // 2 is the result the Cancel button carries. With any other result the close goes ahead
    // untouched.
    if (ModalResult() != 2)
        return;
    const std::vector<TComponent*>& components = Components();
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        auto* row = dynamic_cast<TDlgButtons*>(*it);
        if (!row || !row->ButtonsByKind[kDlgCancel])
            continue;
        // The Cancel button itself was clicked, so its handler has run; another Click would run it
        // twice.
        if (row->LastClickedKind == kDlgCancel)
            return;
        // The handler may refuse by setting the modal result back to 0, which then becomes a
        // refusal to close.
        row->ButtonsByKind[kDlgCancel]->Click();
        if (ModalResult() == 0)
            canClose = false;
        return;
    }
}

void TFormEx::Help() {
    if (m_helpContext == 0)
        return;
    int page = 0;
    for (TControl* c : Controls()) {
        if (auto* pages = dynamic_cast<TPageControl*>(c)) {
            // A page control without pages has no active page: the form's own topic.
            page = std::max(0, pages->ActivePageIndex());
            break;
        }
    }
    // With context 500 and the third page active (index 2), topic 502 is shown.
    ShowHelpTopic(m_helpContext + page);
}

// The factory must return a form, since the pointer is used untested. Apply carries the modal
// result 1 as well, so it counts as true just like OK.
bool ShowModalForm(const std::function<std::unique_ptr<TForm>()>& create) {
    std::unique_ptr<TForm> form = create();
    return form->ShowModal() == 1;
}

// ---------------------------------------------------------------- dialog buttons

TDlgButton::TDlgButton(TDlgButtons& row, uint8_t kind) : TButton(row.Owner()), Kind(kind) {
    switch (kind) {
    case kDlgOK:
        SetCaption("OK");
        ModalResult = 1;
        SetDefault(true);
        break;
    case kDlgCancel:
        SetCaption("Cancel");
        ModalResult = 2;
        SetCancel(true);
        break;
    default:
        SetCaption("Apply");
        ModalResult = 1;
        break;
    }
    // The row is held by reference, while the button belongs to the row's owner and not to the
    // row. The row must therefore outlive its buttons' last click.
    OnClick = [&row](TComponent* sender) { row.ButtonClick(static_cast<TDlgButton*>(sender)); };
}

TDlgButtons::TDlgButtons(TComponent* owner) : TComponent(owner) {}

void TDlgButtons::ButtonClick(TDlgButton* button) {
    // Noted before the handler runs, so that a close started from inside the handler already finds
    // the right kind.
    LastClickedKind = button->Kind;
    if (OnClick)
        OnClick(button);
}

void TDlgButtons::Loaded() { ScaleAndCreate(); }

// The sizes are overwritten with their scaled values, so a second call scales them again: at twice
// the base resolution a width of 74 becomes 148, then 296. To lay out again after a change, call
// CreateButtons alone.
void TDlgButtons::ScaleAndCreate() {
    ButtonWidth = ScaleByDpi(ButtonWidth);
    ButtonHeight = ScaleByDpi(ButtonHeight);
    HorMargin = ScaleByDpi(HorMargin);
    VerMargin = ScaleByDpi(VerMargin);
    Clearance = ScaleByDpi(Clearance);
    CreateButtons();
}

void TDlgButtons::CreateButtons() {
    for (TDlgButton*& button : ButtonsByKind) {
        if (!button)
            continue;
        // Taken off the owner's list first, so that the owner keeps no pointer to a freed button.
        if (TComponent* owner = button->Owner())
            owner->RemoveComponent(button);
        delete button;
        button = nullptr;
    }
    // A row whose owner is not a form ends up without buttons, its old ones freed.
    auto* form = dynamic_cast<TForm*>(Owner());
    if (!form)
        return;
    // Each character that is not a blank counts as a place in the row, and the count fixes how far
    // left the first button starts.
    int count = static_cast<int>(std::count_if(ButtonIndexes.begin(), ButtonIndexes.end(), [](char c) { return c != ' '; }));
    for (int j = 0; j < count; ++j) {
        // Only the first three places name a button; digits further on
        // still take a place but make nothing.
        for (size_t k = 0; k < ButtonIndexes.size() && k < ButtonsByKind.size(); ++k) {
            // With "10" OK takes place 1 and Cancel place 0, so Cancel stands to the left of OK.
            if (ButtonIndexes[k] != '0' + j)
                continue;
            auto* button = new TDlgButton(*this, static_cast<uint8_t>(k));
            if (ButtonAlignment == TDlgButtonAlignment::dbaRight) {
                // Measured from the right edge: on a client width of 400 with two buttons,
                // unscaled sizes put place 0 at 400 - 148 - 6 - 8 = 238 and place 1 at 400 - 74 -
                // 8 = 318.
                int left = form->ClientWidth() - (count - j) * ButtonWidth - (count - j - 1) * Clearance - HorMargin;
                int top = form->ClientHeight() - VerMargin - ButtonHeight;
                button->SetBounds(left, top, ButtonWidth, ButtonHeight);
            }
            button->SetParent(form);
            ButtonsByKind[k] = button;
        }
    }
}

// ---------------------------------------------------------------- standard dialog

TStdDlgForm::TStdDlgForm(TComponent* owner, int clientWidth, int clientHeight) : TFormEx(owner) {
    SetBorderStyle(TBorderStyle::Dialog);
    if (clientWidth > 0 && clientHeight > 0)
        SetBounds(Left(), Top(), ScaleByDpi(clientWidth), ScaleByDpi(clientHeight));
    // The form is the row's owner, which is how CreateButtons finds the window to place the
    // buttons on.
    ButtonRow = new TDlgButtons(this);
    Position = TFormPosition::MainWindowCenter;
    // The virtual call is resolved at the click, so a derived form's override is reached although
    // the handler is set in this constructor.
    ButtonRow->OnClick = [this](TComponent* sender) { DlgButtonClick(sender); };
    // The buttons exist from here on. A derived form that changes ButtonIndexes or the sizes
    // afterwards must call CreateButtons to see the change.
    ButtonRow->ScaleAndCreate();
}

void TStdDlgForm::DlgButtonClick(TComponent* sender) {
    if (!dynamic_cast<TDlgButton*>(sender))
        SetModalResult(1);
}

// ---------------------------------------------------------------- other bases

TFloatingNonModalForm::TFloatingNonModalForm(TComponent* owner) : TFormEx(owner) {}

void TFloatingNonModalForm::ShowFloating() {
    if (Showing())
        return;
    // Placement happens on the first showing only; later ones leave the form where it is.
    if (ShowCount == 0) {
        if (SavedLeft == kNoSavedPosition) {
            g_services.PlaceFormAtBottom(*this, AboveStatusBar != 0);
        } else {
            TScreenRect screen = g_services.MainWindowScreen();
            int width = screen.Right - screen.Left, height = screen.Bottom - screen.Top;
            // A saved position from a larger screen is pulled back into view: a left of 1800 for a
            // form 300 wide on a screen from 0 to 1920 becomes 1620.
            int left = std::min(std::max(screen.Left, SavedLeft), screen.Left + width - Width());
            int top = std::min(std::max(screen.Top, SavedTop), screen.Top + height - Height());
            SetBounds(left, top, Width(), Height());
        }
    }
    Show();
    BringToFront();
    ++ShowCount;
}

TShadowedForm::TShadowedForm(TComponent* owner) : TForm(owner) { SetDropShadow(true); }

TPopupStayOnTopForm::TPopupStayOnTopForm(TComponent* owner) : TShadowedForm(owner) {
    SetFormStyle(TFormStyle::StayOnTop);
}

void TPopupStayOnTopForm::CancelMode() { Release(); }

void TPopupStayOnTopForm::Activate(bool active) {
    if (!active)
        Release();
}

TCommandForm::TCommandForm(TComponent* owner) : TForm(owner) {}

bool TCommandForm::ClipboardRequest(TClipboardRequest request) {
    return g_services.HandleClipboardMessage && g_services.HandleClipboardMessage(request);
}

// ---------------------------------------------------------------- list box

TNonFlickListBox::TNonFlickListBox(TComponent* owner) : TListBox(owner) { SetBackgroundColor(0x80000000u); }

void TNonFlickListBox::SetBackgroundColor(uint32_t color) {
    m_background = color;
    // The colour is resolved now and handed on as a value. After a palette change this must be
    // called again, even with the same colour, for the empty area to follow.
    SetEmptyAreaColor(ResolvedBackgroundColor());
}

uint32_t TNonFlickListBox::ResolvedBackgroundColor() const {
    if (m_background == 0x80000000u)
        return static_cast<uint32_t>(SystemColor(TSystemColor::Window));
    if (m_background == 0xFF000000u) {
        // Without a colour manager the system window colour stands in for the palette's.
        if (TColorManager* colors = ColorManager())
            return static_cast<uint32_t>(colors->CurrentPalette().Item(kSchemePageBackground).Color());
        return static_cast<uint32_t>(SystemColor(TSystemColor::Window));
    }
    return m_background;
}

TScreenRect TNonFlickListBox::EmptyBand() const {
    return ListEmptyBand(ClientWidth(), ClientHeight(), ItemCount(), TopIndex(), ItemHeight());
}

TScreenRect ListEmptyBand(int clientWidth, int clientHeight, int itemCount, int topIndex, int itemHeight) {
    // Ten items of height 16 with item 4 on top cover 96 pixels, so in a client height of 200 the
    // band runs from 96 to 200. The product is taken in 64 bits because a long list could overflow
    // an int. Clamping gives an empty band when the items reach the bottom; the client height must
    // not be negative.
    int64_t covered = int64_t(itemCount - topIndex) * itemHeight;
    int top = static_cast<int>(std::clamp<int64_t>(covered, 0, clientHeight));
    return TScreenRect{0, top, clientWidth, clientHeight};
}

// ---------------------------------------------------------------- fonts

void SetFontCharsetForLocale(TFontSpec& font, int32_t lcid) {
    font.Charset = LocaleCharset(lcid, TCharsetFallback::No);
}

void SetControlFontTree(TControl& control, const std::string& face) {
    TFontSpec font = control.Font();
    font.Name = face;
    control.SetFont(font);
    auto* container = dynamic_cast<TWinControl*>(&control);
    if (!container)
        return;
    const std::vector<TControl*>& children = container->Controls();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TFontSpec childFont = (*it)->Font();
        childFont.Name = "Arial";
        (*it)->SetFont(childFont);
        // The recursion begins by setting face on the child, so "Arial" lasts just on children
        // that are not a TWinControl.
        if (dynamic_cast<TWinControl*>(*it))
            SetControlFontTree(**it, face);
    }
}

// ---------------------------------------------------------------- process helpers

std::string GetCurrentUserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a return of 0 with found still null, hence both tests. The
    // name lies inside buffer and is copied into the result before buffer goes. An entry too large
    // for the buffer counts as unknown.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return {};
}

bool IsProcessElevated() { return false; }

void RestartElevated() {}

std::string PendingProgram;
std::string PendingParameters;
// Begins as the origin that needs a verifier's consent, and the default verifier refuses. A path
// set without its origin therefore does not start until a verifier is installed and accepts it.
TPendingOrigin PendingOrigin = TPendingOrigin::Downloaded;

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // Directories can carry execute permission too, so the test for a regular file is needed
    // beside access.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    // Compares the files themselves and not their spelling, so a link to the program matches. The
    // error_code form keeps a missing file from throwing; it counts as different.
    return std::filesystem::equivalent(a, b, ec1) && !ec1 && !ec2;
}

} // namespace

bool CanStartPendingProgram() {
    // This test holds for every origin; a program chosen by the user needs nothing beyond it.
    if (PendingProgram.empty() || !IsExecutableFile(PendingProgram))
        return false;
    switch (PendingOrigin) {
    case TPendingOrigin::OwnProgram: return SameFile(PendingProgram, ProgramFileName());
    case TPendingOrigin::ChosenByUser: return true;
    case TPendingOrigin::Downloaded:
        return g_services.VerifyDownloadedProgram && g_services.VerifyDownloadedProgram(PendingProgram);
    }
    return false;
}

bool StartPendingProgram() {
    if (!CanStartPendingProgram())
        return false;
    std::vector<std::string> args{PendingProgram};
    if (!PendingParameters.empty()) {
        // The parameters split as a command line whose first word is the program.
        std::vector<std::string> words = SplitCommandLine("x " + PendingParameters);
        // Skips the placeholder word, since args already begins with the real path: parameters "-a
        // b" give the path, "-a" and "b".
        args.insert(args.end(), words.begin() + (words.empty() ? 0 : 1), words.end());
    }
    // These pointers lead into the strings of args, so args must be complete by now and stay
    // unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // posix_spawn finds the end of the list by this null pointer.
    argv.push_back(nullptr);

    // The program outlives this one: its own session, no shell in between.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // The path is used as it stands, with no search through PATH. An error comes back as the
    // return value, and the child is not waited for.
    int rc = posix_spawn(&pid, PendingProgram.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}
