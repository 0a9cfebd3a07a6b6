/*
 * Runs the dialog that assigns sounds to program events. Each user action writes straight into the
 * sound manager's settings, then repaints the list and recomputes the controls from those
 * settings, so the controls hold no state of their own. Changing the scheme also reloads it
 * through the manager before the refresh. A copy taken at opening is what Cancel puts back. The
 * m_reacting flag separates the user's clicks from changes the form makes to its own check box.
 */
#include "foundation/sound/SoundSettingsFrm.h"

#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/ResourcePictures.h"
#include "foundation/system/Files.h"
#include "foundation/system/Resources.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FontEngine.h"
#include "platform/Menus.h"

#include <algorithm>
#include <filesystem>

namespace {

// Each byte becomes one UTF-16 unit with no decoding, which is exact for ASCII names.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Dereferences without a test, so the manager must exist for as long as the form does.
TSoundManager& Manager() { return *SoundManager(); }

} // namespace

TSoundSettingsForm::TSoundSettingsForm() : TStdDlgForm(nullptr, 442, 316) {
    Position = TFormPosition::ScreenCenter;
    SetCaption("Sounds");
    SetHelpContext(23000);
    // Copied before ShowScheme runs, because loading a broken scheme can clear SchemeFile, and
    // Cancel must bring back the name from before that.
    m_saved = Manager().Settings;
    SchemeLbl = new platform::TLabel(this);
    SchemeLbl->SetParent(this);
    SchemeLbl->SetCaption("Sound sche&me:");
    SchemeLbl->SetBounds(10, 14, 90, 16);
    SchemeEdt = new platform::TEdit(this);
    SchemeEdt->SetParent(this);
    SchemeEdt->SetReadOnly(true);
    SchemeEdt->SetBounds(100, 10, 162, 22);
    BrowseBtn = AddButton(this, "&Browse...", 270, 9, 80);
    BrowseBtn->OnClick = [this](platform::TComponent*) {
        // The push and the pop below stay paired whether or not a file is chosen, so the dialog
        // leaves the folder stack balanced.
        PushCurrentFolder();
        TExOpenDialog dialog;
        dialog.Title = "Choose Sound Scheme";
        dialog.DefaultExt = "qsn";
        dialog.Filter = "Sound Schemes (*.qsn)|*.qsn|All Files (*.*)|*.*";
        dialog.Options = kOfnPathMustExist | kOfnFileMustExist;
        dialog.ShowPreview = false;
        dialog.InitialDir = GetDataFolder(4);
        if (dialog.Execute())
            ChooseScheme(dialog.FileName);
        PopCurrentFolder();
    };
    RmvBtn = AddButton(this, "&Remove", 356, 9, 76);
    RmvBtn->OnClick = [this](platform::TComponent*) { RemoveScheme(); };

    EventsGrp = new platform::TPanel(this);
    EventsGrp->SetParent(this);
    EventsGrp->SetText("Events");
    EventsGrp->SetBounds(10, 40, 422, 232);
    EventLstBx = new platform::TListBox(EventsGrp);
    EventLstBx->SetParent(EventsGrp);
    EventLstBx->SetBounds(8, 8, 230, 216);
    // The strip is loaded before the row height is set, since the height follows from it: 16-pixel
    // icons give rows of 18.
    m_icons = LoadResourceBitmap("MEGAPHONE");
    EventLstBx->SetItemHeight(std::max(m_icons.Height(), 16) + 2);
    EventLstBx->OnDrawItem = [this](platform::TListBox&, platform::TImage& cell, int index, bool selected) {
        EventLstBxDrawItem(cell, index, selected);
    };
    EventLstBx->OnClick = [this](platform::TComponent*) { UpdateControls(); };
    EventLstBx->OnDblClick = [this](platform::TComponent*) { PlaySelected(); };
    CustSndLbl = new platform::TLabel(EventsGrp);
    CustSndLbl->SetParent(EventsGrp);
    CustSndLbl->SetCaption("Custom sound:");
    CustSndLbl->SetBounds(246, 8, 168, 16);
    CustSndEdt = new platform::TEdit(EventsGrp);
    CustSndEdt->SetParent(EventsGrp);
    CustSndEdt->SetReadOnly(true);
    CustSndEdt->SetBounds(246, 26, 168, 22);
    CustSndBrowseBtn = AddButton(EventsGrp, "Br&owse...", 246, 54, 80);
    CustSndBrowseBtn->OnClick = [this](platform::TComponent*) {
        PushCurrentFolder();
        TExOpenDialog dialog;
        dialog.Title = "Choose Sound File";
        dialog.DefaultExt = "wav";
        dialog.Filter = "Sound Files (*.wav)|*.wav|All Files (*.*)|*.*";
        dialog.Options = kOfnPathMustExist | kOfnFileMustExist;
        dialog.ShowPreview = false;
        if (dialog.Execute())
            ChooseCustomSound(dialog.FileName);
        PopCurrentFolder();
    };
    CustSndClearBtn = AddButton(EventsGrp, "C&lear", 334, 54, 80);
    CustSndClearBtn->OnClick = [this](platform::TComponent*) { ClearCustomSound(); };
    PlayBtn = AddButton(EventsGrp, "&Play", 246, 92, 80);
    PlayBtn->OnClick = [this](platform::TComponent*) { PlaySelected(); };
    EnableChkBx = new platform::TCheckBox(EventsGrp);
    EnableChkBx->SetParent(EventsGrp);
    EnableChkBx->SetText("&Enabled");
    EnableChkBx->SetBounds(246, 130, 168, 18);
    EnableChkBx->OnClick = [this](platform::TComponent* s) { EnableControlClick(s); };
    EnableAllBtn = AddButton(EventsGrp, "Enable &All", 246, 166, 168);
    EnableAllBtn->OnClick = [this](platform::TComponent* s) { EnableControlClick(s); };
    DisableAllBtn = AddButton(EventsGrp, "Di&sable All", 246, 196, 168);
    DisableAllBtn->OnClick = [this](platform::TComponent* s) { EnableControlClick(s); };

    // Must come after the scheme box and the Remove button exist, since it fills in both. It also
    // loads the scheme that the icons and the Play button ask about.
    ShowScheme();
    std::vector<TIdText> names;
    LoadIdTable(LoadResourceData("EVENTNAMES", "EVENTNAMES"), names);
    for (const TIdText& name : names) {
        // Item i of the list box and m_events[i] describe the same event. SelectedEvent and the
        // drawing rely on this, so both must be filled in step and the list must not be re-sorted.
        EventLstBx->AddItem(Wide(name.Text), name.Id);
        m_events.push_back(name.Id);
    }
    EventLstBx->SetItemIndex(m_events.empty() ? -1 : 0);
    // Stays false until the form is filled, so nothing during set-up can be taken for a click that
    // changes settings.
    m_reacting = true;
    UpdateControls();
}

TSoundSettingsForm::~TSoundSettingsForm() = default;

platform::TButton* TSoundSettingsForm::AddButton(platform::TWinControl* parent, const std::string& caption, int left,
                                                 int top, int width) {
    auto* b = new platform::TButton(parent);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(left, top, width, 24);
    return b;
}

int32_t TSoundSettingsForm::SelectedEvent() const {
    const int index = EventLstBx->ItemIndex();
    // Row -1, for no selection, falls outside the range and gives 0.
    return index >= 0 && index < static_cast<int>(m_events.size()) ? m_events[static_cast<size_t>(index)] : 0;
}

int TSoundSettingsForm::EventIcon(int32_t eventId) const {
    const TSoundSettings& s = Manager().Settings;
    const bool disabled = s.IsDisabled(eventId);
    bool custom = false;
    // A custom file takes precedence over the scheme, as it does in playback. A disabled event
    // with both a custom file and a scheme sound thus gets icon 4, not 2.
    for (const auto& o : s.Overrides)
        custom = custom || o.second == eventId;
    if (custom)
        return disabled ? 4 : 3;
    if (Manager().Scheme && Manager().Scheme->HasEvent(eventId))
        return disabled ? 2 : 1;
    return disabled ? 0 : -1;
}

void TSoundSettingsForm::EventLstBxDrawItem(platform::TImage& cell, int index, bool selected) {
    if (index < 0 || index >= static_cast<int>(m_events.size()))
        return;
    auto dc = platform::CreateMemoryDC(&cell);
    const int icon = EventIcon(m_events[static_cast<size_t>(index)]);
    const int side = m_icons.Height();
    // Icons are square, so the strip's height is also the width of one. Icon 3 at height 16 covers
    // x 48 to 64, and a strip narrower than 64 draws nothing for it. The bottom-left pixel
    // supplies the key colour.
    if (icon >= 0 && side > 0 && m_icons.Width() >= (icon + 1) * side)
        DrawKeyedBitmap(*dc, 3, (cell.Height() - side) / 2, m_icons, {icon * side, 0, (icon + 1) * side, side},
                        m_icons.PixelColor(0, side - 1));
    const platform::TFontSpec spec = EventLstBx->Font();
    platform::TFontRequest request;
    request.FaceName = spec.Name;
    request.Height = spec.Height;
    const platform::TFontRef font = platform::MakeFont(request);
    dc->SelectFont(font);
    dc->SetBkMode(platform::TBkMode::Transparent);
    const platform::TMenuColors colors = platform::MenuColors();
    dc->SetTextColor(selected ? colors.HighlightText : colors.WindowText);
    // The name stands at the same place with or without an icon.
    dc->ExtTextOut(std::max(side, 16) + 6, (cell.Height() - font->Metrics().Height) / 2,
                   EventLstBx->ItemText(index));
}

// Called after the settings have changed, because both the icons and the controls are worked out
// afresh from them.
void TSoundSettingsForm::ListChanged() {
    EventLstBx->Repaint();
    UpdateControls();
}

void TSoundSettingsForm::ShowScheme() {
    // Loading comes before the name is read, because the user may agree to forget a broken file
    // there, which empties SchemeFile. The box then shows "(None)" and Remove is disabled.
    Manager().LoadScheme();
    const std::string& file = Manager().Settings.SchemeFile;
    SchemeEdt->SetText(file.empty() ? "(None)" : FileNamePart(file));
    RmvBtn->SetEnabled(!file.empty());
}

void TSoundSettingsForm::UpdateControls() {
    // The old value is put back at the end rather than true, so a call made during construction
    // would not switch reactions on early. While it is false, a click event raised by SetChecked
    // cannot toggle the event.
    const bool reacting = m_reacting;
    m_reacting = false;
    const int32_t e = SelectedEvent();
    std::string custom;
    for (const auto& o : Manager().Settings.Overrides)
        if (o.second == e)
            custom = o.first;
    CustSndEdt->SetText(custom);
    CustSndEdt->SetEnabled(!custom.empty());
    CustSndClearBtn->SetEnabled(!custom.empty());
    // Whether the event is disabled does not count here: a disabled sound can still be tried out.
    PlayBtn->SetEnabled(!custom.empty() || (Manager().Scheme && Manager().Scheme->HasEvent(e)));
    EnableChkBx->SetChecked(!Manager().Settings.IsDisabled(e));
    m_reacting = reacting;
}

void TSoundSettingsForm::ChooseScheme(const std::string& fileName) {
    // The name must be stored first, since ShowScheme loads whatever the settings hold.
    Manager().Settings.SchemeFile = fileName;
    ShowScheme();
    ListChanged();
}

void TSoundSettingsForm::RemoveScheme() {
    Manager().Settings.SchemeFile.clear();
    ShowScheme();
    ListChanged();
}

void TSoundSettingsForm::ChooseCustomSound(const std::string& fileName) {
    const int32_t e = SelectedEvent();
    // Removing the old entry first leaves just one custom file for the event.
    Manager().Settings.RemoveOverride(e);
    Manager().Settings.Overrides.push_back({fileName, e});
    ListChanged();
}

void TSoundSettingsForm::ClearCustomSound() {
    Manager().Settings.RemoveOverride(SelectedEvent());
    ListChanged();
}

void TSoundSettingsForm::PlaySelected() {
    const int32_t e = SelectedEvent();
    std::string custom;
    for (const auto& o : Manager().Settings.Overrides)
        if (o.second == e)
            custom = o.first;
    size_t size = 0;
    const uint8_t* wave = nullptr;
    // The scheme is asked only when there is no custom file. The wave stays in the scheme's
    // memory, and a wave that cannot be unpacked comes back null, which ends the method without a
    // warning.
    if (custom.empty() && Manager().Scheme && Manager().Scheme->HasEvent(e))
        wave = Manager().Scheme->GetWave(e, size);
    if (custom.empty() && !wave)
        return;
    // Event 0: no restart rule, and disabled events and the mute counter do
    // not matter here.
    if (!Manager().PlaySample(custom, custom.empty() ? wave : nullptr, 0, size))
        ShowWarning("Unable to play sound.");
}

void TSoundSettingsForm::EnableControlClick(platform::TComponent* sender) {
    if (!m_reacting)
        return;
    // A reference to the live list, so each branch below takes effect at once.
    std::vector<int32_t>& disabled = Manager().Settings.DisabledEvents;
    if (sender == EnableChkBx) {
        // The new state comes from flipping the settings, not from reading the check box. An id is
        // added only when absent, while erase removes every copy of it.
        const int32_t e = SelectedEvent();
        if (Manager().Settings.IsDisabled(e))
            std::erase(disabled, e);
        else
            disabled.push_back(e);
    } else if (sender == EnableAllBtn) {
        disabled.clear();
    } else if (sender == DisableAllBtn) {
        // Assigning instead of appending keeps ids that were already disabled from appearing
        // twice.
        disabled = m_events;
    }
    ListChanged();
}

void TSoundSettingsForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    // The scheme in memory may belong to a file chosen in this dialog, so restoring the settings
    // is not enough and the scheme is loaded again. That also stops any sound still playing from
    // it.
    if (ButtonRow->LastClickedKind == kDlgCancel) {
        Manager().Settings.Assign(m_saved);
        Manager().LoadScheme();
    }
}

void ShowSoundSettings() {
    // The form's constructor uses the manager at once, so without one no dialog appears.
    if (!SoundManager())
        return;
    TSoundSettingsForm form;
    form.ShowModal();
}
