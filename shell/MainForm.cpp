#include "shell/MainForm.h"

#include "commands/CommandManager.h"
#include "commands/CommandsStartup.h"
#include "document/Document.h"
#include "files/FileServices.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Application.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"

#include <filesystem>

namespace {

TMainForm* g_mainForm = nullptr;
std::unique_ptr<TMainForm>& Owned() {
    static std::unique_ptr<TMainForm> form;
    return form;
}

constexpr int32_t kDefaultPanelWidths[kPanelKindCount] = {50, 50, 52, 30, 50, 100, 35, 60, 60, 60, 50, 50, 50};
constexpr int32_t kFillerWidth = 10000;
constexpr int32_t kProgressSteps = 50;
constexpr int32_t kFavoritesList = 1250;
constexpr int32_t kRecentList = 1300;
constexpr int32_t kWindowList = 90300;

// The favourites, recent-documents and window lists are not generated yet:
// their placeholders go, with the separators left at an edge or doubled.
void DropUnbuiltLists(TMenuItem& item) {
    for (int i = item.Count() - 1; i >= 0; --i) {
        const int32_t tag = item.Item(i).Tag;
        if (tag == kFavoritesList || tag == kRecentList || tag == kWindowList)
            item.Delete(i);
        else
            DropUnbuiltLists(item.Item(i));
    }
    for (int i = item.Count() - 1; i >= 0; --i) {
        if (!item.Item(i).IsSeparator())
            continue;
        if (i == 0 || i == item.Count() - 1 || item.Item(i - 1).IsSeparator())
            item.Delete(i);
    }
}

} // namespace

TMainForm* GetMainForm() { return g_mainForm; }

TMainForm& CreateMainForm() {
    if (!Owned())
        Owned() = std::make_unique<TMainForm>();
    return *Owned();
}

void FreeMainForm() { Owned().reset(); }

TMainForm::TMainForm() {
    g_mainForm = this;
    m_frame.SetCaption("Quillane Word Processor");
    m_frame.SetClientSize(592, 434);
    m_frame.SetMinimumSize(kMainFormMinSize, kMainFormMinSize);
    m_frame.OnCloseQuery = [this] { return FormCloseQuery(); };
    m_frame.OnClosed = [] { platform::QuitEventLoop(); };
    BaseCaption = m_frame.Caption();
}

TMainForm::~TMainForm() {
    m_frame.OnCloseQuery = nullptr;
    m_frame.OnClosed = nullptr;
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

void TMainForm::BuildMenus() {
    m_menuView.reset();
    m_mainMenu.Items().Clear();
    LoadMenuFromResource(m_mainMenu, "MAIN", false);
    DropUnbuiltLists(m_mainMenu.Items());
    RefreshMenuStates(m_mainMenu.Items());
    m_menuView = std::make_unique<TMenuView>(m_mainMenu, m_frame.NativeWidget());
    m_menuView->OnClick = [](TMenuItem& item) {
        if (item.Tag != 0)
            CommandManager().ExecuteCommand(item.Tag);
    };
    m_menuView->Build();
    m_frame.SetMenuBar(m_menuView->Native().NativeWidget());
}

void TMainForm::RefreshMenuStates(TMenuItem& item) {
    for (int i = 0; i < item.Count(); ++i) {
        TMenuItem& child = item.Item(i);
        if (child.Tag != 0 && child.Caption != "-" && !IsPlaceholderCommand(child.Tag)) {
            child.Enabled = CommandManager().IsCommandEnabled(child.Tag);
            child.Checked = CommandManager().IsCommandChecked(child.Tag);
        }
        RefreshMenuStates(child);
    }
}

void TMainForm::SetStatusMode(uint8_t mode) {
    m_statusMode = mode;
    const bool shown = Options().Loose.ViewFlags.StatusBar;
    m_frame.SetSimpleText(mode != kStatusPanels, m_statusText);
    m_frame.ShowProgress(mode == kStatusProgress && shown,
                         m_frame.StatusTextWidth(m_statusText) + 20);
}

std::string TMainForm::GetStatusText() const { return m_statusText; }

void TMainForm::SetStatusText(const std::string& text) {
    m_statusText = text;
    m_frame.SetSimpleText(m_statusMode != kStatusPanels, text);
}

void TMainForm::PushStatus() {
    if (m_pushCount++ == 0) {
        m_pushedMode = m_statusMode;
        m_pushedText = m_statusMode != kStatusPanels ? m_statusText : std::string();
    }
}

void TMainForm::PopStatus() {
    if (m_pushCount == 0 || --m_pushCount > 0)
        return;
    if (m_pushedMode != kStatusPanels)
        m_statusText = m_pushedText;
    SetStatusMode(m_pushedMode);
}

int32_t TMainForm::FindPanel(int32_t kind) const {
    for (size_t i = 0; i < m_panelKinds.size(); ++i)
        if (m_panelKinds[i] == kind)
            return static_cast<int32_t>(i);
    return -1;
}

void TMainForm::MessageShown() {
    SetPanelText(6, "");
    InvalidateUI();
}

bool TMainForm::ShowQueuedMessage() {
    std::deque<TQueuedMessage>& queue = MessageQueue();
    if (queue.empty() || MessageShowing)
        return false;
    const TQueuedMessage message = queue.front();
    MessageShowing = true;
    try {
        if (message.OptionalId == kNoButton)
            ShowMessageBox(message.Text, message.Kind, message.Buttons);
        else
            ShowOptionalMessage(message.Text, message.Kind, message.OptionalId);
    } catch (...) {
        MessageShowing = false;
        queue.pop_front();
        throw;
    }
    MessageShowing = false;
    queue.pop_front();
    return true;
}

// A text wider than its panel widens the panel for the rest of the run.
void TMainForm::SetPanelText(int32_t kind, const std::string& text) {
    const int32_t index = FindPanel(kind);
    if (index < 0 || kind < 0)
        return;
    const bool owner = kind == 4 || kind == 6;
    const std::string shown = !owner && !text.empty() ? " " + text : text;
    const int32_t width = m_frame.StatusTextWidth(shown);
    if (width > m_frame.PanelWidth(index) - 8 && width + 8 > m_panelWidths[size_t(kind)]) {
        m_panelWidths[size_t(kind)] = width + 8;
        m_shownPanelSet = 0xFFFF;
    }
    m_frame.SetPanelText(index, shown);
}

void TMainForm::RefreshPanels() {
    if (!Options().Loose.ViewFlags.StatusBar) {
        m_frame.SetStatusBarVisible(false);
        return;
    }
    const uint16_t set = Options().SBarPanels;
    if (set != m_shownPanelSet) {
        std::vector<platform::TFramePanel> panels;
        m_panelKinds.clear();
        for (int32_t kind = 0; kind < kPanelKindCount; ++kind) {
            if (!(set & (1u << kind)))
                continue;
            const int32_t width = std::max(kDefaultPanelWidths[kind], m_panelWidths[size_t(kind)]);
            panels.push_back({width, kind == 4 || kind == 6});
            m_panelKinds.push_back(kind);
        }
        if (!panels.empty()) {
            panels.push_back({kFillerWidth, false});
            m_panelKinds.push_back(kFillerPanel);
        }
        m_frame.SetPanels(panels);
        m_shownPanelSet = set;
    }
    // The values this window can give so far; without a document every panel is empty.
    TDoc* doc = GetActiveDocument();
    for (int32_t kind : m_panelKinds) {
        std::string text;
        if (doc && kind == 2 && doc->Modified)
            text = "Modified";
        else if (doc && kind == 3)
            text = InsertMode == 0 ? "Ins" : "Ovr";
        if (kind != kFillerPanel)
            SetPanelText(kind, text);
    }
    m_frame.SetStatusBarVisible(true);
}

void TMainForm::StartProgress(int32_t total, const std::string& message) {
    if (!Options().Loose.ViewFlags.StatusBar)
        return;
    m_frame.SetProgressRange(0, kProgressSteps - 1);
    m_frame.SetProgressPosition(0);
    m_progressPosition = 0;
    m_progressTotal = total;
    m_statusText = message;
    SetStatusMode(kStatusProgress);
    ProgressShown = true;
}

void TMainForm::UpdateProgress(int32_t done) {
    if (!Options().Loose.ViewFlags.StatusBar || m_progressTotal <= 0)
        return;
    const int32_t position = static_cast<int32_t>(int64_t(done) * kProgressSteps / m_progressTotal);
    if (position > m_progressPosition) {
        m_progressPosition = std::min(position, kProgressSteps - 1);
        m_frame.SetProgressPosition(m_progressPosition);
    }
}

void TMainForm::EndProgress(bool fill) {
    if (!Options().Loose.ViewFlags.StatusBar)
        return;
    if (fill)
        m_frame.SetProgressPosition(kProgressSteps - 1);
    SetStatusMode(kStatusPanels);
    ProgressShown = false;
}

void TMainForm::UpdateCaption() {
    if (ProjectFileName.empty()) {
        m_frame.SetCaption(BaseCaption);
        return;
    }
    const std::string project = std::filesystem::path(ProjectFileName).stem().string();
    m_frame.SetCaption(FillMessage("%s - [Project \"%s\"]", {BaseCaption, project}));
}

void TMainForm::UpdateUI() {
    if (Terminating || UISuspended)
        return;
    UIRefreshNeeded = false;
    RefreshMenuStates(m_mainMenu.Items());
    if (m_menuView)
        m_menuView->Build();
    RefreshPanels();
}

bool TMainForm::FormCloseQuery() {
    CloseAccepted = false;
    if (IsSwitchPresent(TSwitch::ShutDown))
        return CloseAccepted = true;
    Closing = true;
    CloseAccepted = true;
    Closing = false;
    return CloseAccepted;
}

// The stored state and normal bounds, unless the command line asks for a
// state; a stored size below the least one is not taken.
void TMainForm::Show() {
    const TLooseSettings& o = Options().Loose;
    if (o.MainWndCX >= kMainFormMinSize && o.MainWndCY >= kMainFormMinSize)
        m_frame.SetNormalBounds(o.MainWndX, o.MainWndY, o.MainWndCX, o.MainWndCY);
    const bool maximized = IsSwitchPresent(TSwitch::Maximized) ||
                           (!IsSwitchPresent(TSwitch::Restored) && o.MainWndState == 2);
    if (maximized)
        m_frame.ShowMaximized();
    else
        m_frame.Show();
}

void TMainForm::RememberPlacement() {
    TLooseSettings& o = Options().Loose;
    o.MainWndState = m_frame.IsMaximized() ? 2 : 0;
    m_frame.NormalBounds(o.MainWndX, o.MainWndY, o.MainWndCX, o.MainWndCY);
}
void TMainForm::Close() { m_frame.Close(); }

std::string DocumentCaption(const TDoc& doc) {
    const std::string name =
        Options().General.FullPaths ? doc.FileName : std::filesystem::path(doc.FileName).filename().string();
    if (doc.Flag(kFlagOpenedFromCopy))
        return FillMessage("%s (copy)", {name});
    if (doc.Flag(kFlagOpenedReadOnly))
        return FillMessage("%s (read-only)", {name});
    if (doc.Flag(kFlagRestoredFromSafeCopy))
        return FillMessage("%s (restored)", {name});
    return name;
}

void UpdateDocumentCaptions() {
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry)
        return;
    for (const auto& doc : registry->Documents())
        if (TDocForm* window = TDocForm::Of(*doc))
            window->Native().SetTitle(DocumentCaption(*doc));
    if (TMainForm* form = GetMainForm())
        form->InvalidateUI();
}
