/*
 * Edits the program options on six tabbed pages and puts them into force on OK. ShowOptionsDialog
 * takes snapshots of live settings that can change while the form is open, runs the form, then
 * either copies the working data into Options() and refreshes what depends on it, or puts the
 * snapshots back. Inside the form, Data and WorkingScheme are the working state: one handler
 * writes them to the controls, another reads the controls back, and m_writing keeps the writing
 * from being taken for user input. Handlers that change the state themselves, such as picking a
 * scheme, finish with WriteControls.
 */
#include "dialogs/misc/OptionsEditor.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/Toolbars.h"
#include "dialogs/misc/BackupFilesForm.h"
#include "dialogs/misc/FormPlacing.h"
#include "dialogs/misc/SettingsLists.h"
#include "document/Document.h"
#include "foundation/base/Seams.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/SpellcheckEditDialog.h"
#include "platform/ColorDialog.h"
#include "platform/Controls.h"
#include "platform/DesktopOpen.h"
#include "platform/Image.h"
#include "platform/Menus.h"
#include "platform/WorkArea.h"

#include <algorithm>
#include <string>

namespace {

using namespace platform;

// The item data of the "Auto" entry in the link colour list. Its top byte is set, so it differs
// from any plain 24-bit colour.
constexpr uint32_t kAutoHyperlinkColor = 0xFF000000;
// Bits 6 and 7 of the special-symbol types are always written set.
constexpr int32_t kSymbolBitsAlwaysSet = 0xC0;
// One bit for each of the six symbol boxes, bits 0 to 5; together with the two bits above it fills
// the low byte.
constexpr int32_t kSymbolBits = 0x3F;
// Bit 5 of the spelling flags is always written set.
constexpr int32_t kSpellBitAlwaysSet = 1 << 5;
constexpr int32_t kAsYouTypeBit = 1 << 7;
constexpr int32_t kUnderlineBit = 1 << 8;

// The page shown when the caller asks for a negative page number; ShowOptionsDialog updates it
// after each run, and it lasts as long as the process.
int32_t g_lastPage = kOptionsGeneral;

using form_placing::Place;
using form_placing::Wide;

TLabel* AddLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top,
                 int width = 180, int height = 16) {
    auto* label = Place(new TLabel(owner), parent, left, top, width, height);
    label->SetCaption(caption);
    return label;
}

TCheckBox* AddCheck(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top,
                    int width = 190) {
    auto* box = Place(new TCheckBox(owner), parent, left, top, width, 20);
    box->SetText(caption);
    return box;
}

TButton* AddButton(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top,
                   int width = 150) {
    auto* button = Place(new TButton(owner), parent, left, top, width, 24);
    button->SetCaption(caption);
    return button;
}

// The folder as the edit shows it: without its trailing separator.
std::string ShownFolder(std::string folder) {
    // Stops at one character so that the root folder "/" does not become empty; "/home/docs//" is
    // shown as "/home/docs".
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

// Takes the colours from Options().Colors and not from the form, so a caller must store the scheme
// text there first. Without a colour manager only the toolbars are repainted.
void RepaintAfterColors() {
    if (ColorManager()) {
        TColorScheme live;
        live.LoadFromText(Options().Colors);
        ColorManager()->ApplyOptionsScheme(live);
    }
    CommandManager().RepaintToolbars();
}

} // namespace

// The order matters here: load the working state, create the controls, create the form manager,
// fill the controls, activate the manager, and only then attach the handlers. Filling the controls
// earlier would reach pointers that are not set yet.
TOptionsEditorForm::TOptionsEditorForm() : TStdDlgForm(nullptr, 411, 318 + 40) {
    SetCaption("Options");
    SetHelpContext(24000);
    // The pages edit this copy. It reaches the live options only when ShowOptionsDialog assigns it
    // back after OK, so Cancel needs no undo for what is kept here.
    Data = Options();
    FavouriteFonts = FontManager().FavouriteFonts();
    WorkingScheme.LoadFromText(Options().Colors);
    // The built-in schemes go in first, in their own order. An index below
    // kBuiltInColorSchemeCount therefore means a built-in one, which saving, deleting and storing
    // the schemes all count on.
    for (int i = 0; i < kBuiltInColorSchemeCount; ++i) {
        TColorScheme scheme;
        scheme.Name = BuiltInColorScheme(i).Name;
        scheme.LoadFromText(BuiltInColorScheme(i).Text);
        Schemes.push_back(scheme);
    }
    for (const auto& [name, text] : OptionsHolder().UserColorSchemes) {
        TColorScheme scheme;
        scheme.Name = name;
        scheme.LoadFromText(text);
        Schemes.push_back(scheme);
    }

    PageControl = Place(new TPageControl(this), this, 8, 8, 395, 300);
    auto* general = new TTabSheet(this, PageControl, "General");
    auto* view = new TTabSheet(this, PageControl, "View");
    auto* edit = new TTabSheet(this, PageControl, "Edit");
    auto* loadSave = new TTabSheet(this, PageControl, "Load / Save");
    auto* colors = new TTabSheet(this, PageControl, "Colors");
    auto* spelling = new TTabSheet(this, PageControl, "Spellcheck");

    NewDocAtStartUpChkBx = AddCheck(this, general, "Create a &new document at startup", 8, 8, 370);
    ContNumerationChkBx = AddCheck(this, general, "&Continuous numeration", 8, 30, 370);
    ShowTemplatesChkBx = AddCheck(this, general, "Always show tem&plates window", 8, 52, 370);
    FullPathsChkBx = AddCheck(this, general, "Show &full paths", 8, 74, 370);
    UpdateFldsChkBx = AddCheck(this, general, "&Update fields on print", 8, 96, 370);
    FavFntChkBx = AddCheck(this, general, "Use M&y Favorite Fonts only", 8, 118, 200);
    FavFnt = AddButton(this, general, "My Fa&vorite Fonts...", 220, 116);
    AddLabel(this, general, "Number of items in the &histories:", 8, 150, 200);
    DocsToRememberUpDnEdt = Place(new TUpDownEdit(this), general, 220, 148, 50, 22);
    DocsToRememberUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    // The same 0 to 30 range is applied again by std::clamp when the value is read back; change
    // both together.
    DocsToRememberUpDnEdt->Min = 0;
    DocsToRememberUpDnEdt->Max = 30;
    FntSizesBtn = AddButton(this, general, "Font Si&zes...", 296, 148, 84);
    AddLabel(this, general, "&Measurement system:", 8, 182, 200);
    MeasSysCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), general, 220, 180, 160, 22);
    // The entry's index is the stored Measurements value, so the order is part of the settings
    // format: "Points" is 2.
    for (const char16_t* name : {u"Centimeters", u"Inches", u"Points", u"Picas", u"Millimeters"})
        MeasSysCmbBx->AddItem(name);
    AddLabel(this, general, "U&ser name:", 8, 214, 200);
    UserNameEdt = Place(new TEdit(this), general, 220, 212, 160, 22);
    OptionalMsgBtn = AddButton(this, general, "Option&al Messages...", 8, 244, 120);
    FormatsAndTemplatesBtn = AddButton(this, general, "F&ormats && Templates...", 134, 244, 124);
    AdrBkBtn = AddButton(this, general, "Address &Books...", 264, 244, 116);
    // The callback is optional; with none installed the button is greyed out.
    AdrBkBtn->SetEnabled(bool(CommandDialogServices().ShowAddressBooks));

    AddLabel(this, view, "Special symbols:", 8, 8);
    const char* symbolCaptions[] = {"&Tab characters", "&Spaces", "&Paragraph end marks", "Optional h&yphens",
                                    "Book&mark delimiters", "F&ootnote/endnote automatic marks"};
    // The caption order is the bit order of SpecSymbTypesEx: box 0 (tabs) is bit 0, box 5 (note
    // marks) is bit 5.
    for (size_t i = 0; i < SymbolChkBx.size(); ++i)
        SymbolChkBx[i] = AddCheck(this, view, symbolCaptions[i], 16, 28 + int(i) * 22, 200);
    ViewAllSymbChkBx = AddCheck(this, view, "&All", 16, 28 + 6 * 22, 200);
    AddLabel(this, view, "\"Full Screen\" mode hides:", 230, 8, 160);
    const char* screenCaptions[] = {"Main m&enu", "Too&lbars", "&Rulers", "Scroll&bars", "&Control Board",
                                    "Docume&nt Bar", "Stat&us bar", "&Windows Taskbar"};
    // Box i stands for bit i of FS_GUI, in the reverse sense: a ticked box is a cleared bit.
    for (size_t i = 0; i < FullScreenChkBx.size(); ++i)
        FullScreenChkBx[i] = AddCheck(this, view, screenCaptions[i], 238, 28 + int(i) * 22, 150);
    AddLabel(this, view, "&Field shading:", 8, 214, 100);
    FieldShadingCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), view, 110, 212, 270, 22);
    // The index is stored as FldShading: 0, 1 or 2.
    for (const char16_t* name : {u"Never", u"When the \"Special Symbols\" mode is on", u"Always"})
        FieldShadingCmbBx->AddItem(name);
    PicPlchldChkBx = AddCheck(this, view, "Picture placehol&ders", 8, 242, 180);
    DraftWrapToWndChkBx = AddCheck(this, view, "Draft view: wrap to w&indow", 200, 242, 180);

    RplcSelectionChkBx = AddCheck(this, edit, "&Replace selection on input", 8, 8);
    SelWholeWordsChkBx = AddCheck(this, edit, "Select &whole words automatically", 8, 30);
    DiscreteScrollingChkBx = AddCheck(this, edit, "A&nticipatory scrolling", 8, 52);
    FrmtWithoutSelectionChkBx = AddCheck(this, edit, "F&ormat without selection", 8, 74);
    URLsAsWordsChkBx = AddCheck(this, edit, "&Treat Internet addresses as words", 8, 96);
    TabLstLvlChkBx = AddCheck(this, edit, "Tab and &Backspace change list levels", 8, 118);
    CtrlClkToFollowHLinkChkBx = AddCheck(this, edit, "Us&e Ctrl+Click to follow hyperlink", 8, 140);
    ClickTypeChkBx = AddCheck(this, edit, "&Click && Type", 200, 8);
    DragDropChkBx = AddCheck(this, edit, "&Drag && Drop", 200, 30);
    GrpUndoChkBx = AddCheck(this, edit, "&Group undo", 200, 52);
    UndoAfterSaveChkBx = AddCheck(this, edit, "Undo &after save", 200, 74);
    FindWordAtCursorChkBx = AddCheck(this, edit, "&Find word at cursor", 200, 96);
    SmartCutPasteChkBx = AddCheck(this, edit, "&Smart Cut && Paste", 200, 118);
    ClprdHstrChkBx = AddCheck(this, edit, "Clipboard &History", 200, 140);
    AddLabel(this, edit, "Default formatting for hyperlinks", 8, 176, 372);
    AddLabel(this, edit, "Color:", 16, 202, 50);
    HLinkColorCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), edit, 68, 200, 150, 22);
    HLinkULineChkBx = AddCheck(this, edit, "&Underline", 238, 202, 120);

    SuperCompactRTFChkBx = AddCheck(this, loadSave, "Save s&upercompact RTF documents", 8, 8, 370);
    FileNameFromDocChkBx = AddCheck(this, loadSave, "E&xtract file name from document", 8, 30, 250);
    BackupFilesBtn = AddButton(this, loadSave, "&Backup Files...", 270, 28, 110);
    ReloadDocsChkBx = AddCheck(this, loadSave, "Re&load open documents at startup", 8, 52, 370);
    OfferDocPropChkBx = AddCheck(this, loadSave, "Offer document prop&erties on saving", 8, 74, 370);
    SaveCaretPosChkBx = AddCheck(this, loadSave, "Save cursor &position", 8, 96, 370);
    SafeguardChkBx = AddCheck(this, loadSave, "&Safeguard every", 8, 120, 120);
    SafeguardIntervalUpDnEdt = Place(new TUpDownEdit(this), loadSave, 130, 118, 44, 22);
    SafeguardIntervalUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    SafeguardIntervalUpDnEdt->Min = 0;
    SafeguardIntervalUpDnEdt->Max = 120;
    AddLabel(this, loadSave, "minutes (against system failure && crashes)", 196, 116, 184, 32)->SetWordWrap(true);
    UseDocFldrChkBx = AddCheck(this, loadSave, "Suggest saving &documents to:", 8, 150, 370);
    DocFldrEdt = Place(new TEdit(this), loadSave, 24, 174, 270, 22);
    DocFldrEdt->SetReadOnly(true);
    BrowseFldrBtn = AddButton(this, loadSave, "B&rowse...", 300, 173, 80);
    HLinkChkBx = AddCheck(this, loadSave, "Open &hyperlinks to supported documents in Quillane", 8, 206, 370);
    LoadImgChkBx = AddCheck(this, loadSave, "Download images from the &Web", 8, 228, 370);

    AddLabel(this, colors, "Color &Scheme:", 8, 10, 100);
    ColorSchemeCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), colors, 110, 8, 150, 22);
    SaveColSchemeAsBtn = AddButton(this, colors, "Sa&ve As...", 266, 8, 60);
    DelColSchemeAsBtn = AddButton(this, colors, "&Delete", 330, 8, 52);
    AddLabel(this, colors, "&Item:", 8, 40, 100);
    ColorElementLstBx = Place(new TListBox(this), colors, 8, 58, 200, 180);
    // The list index doubles as the element number that indexes WorkingScheme.Colors, so this list
    // must stay unsorted and complete.
    for (int i = 0; i < kSchemeElementCount; ++i)
        ColorElementLstBx->AddItem(Wide(ColorSchemeElementName(i)), i);
    AddLabel(this, colors, "&Color:", 220, 58, 100);
    ColorCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), colors, 220, 76, 160, 22);
    ApplyColorsBtn = AddButton(this, colors, "&Apply", 220, 110, 80);
    SmrtClrsChkBx = AddCheck(this, colors, "Opti&mize onscreen contrast of text colors", 8, 246, 370);

    SplChkAsYouTypeChkBx = AddCheck(this, spelling, "Spellcheck As-You-&Type", 8, 8, 370);
    UlineSpellMistChkBx = AddCheck(this, spelling, "&Underline misspellings", 24, 30, 350);
    IgnoreCapWordsChkBx = AddCheck(this, spelling, "Ignore &capitalized words", 8, 60, 370);
    IgnoreAllCapsWordsChkBx = AddCheck(this, spelling, "Ignore &all-caps words", 8, 82, 370);
    IgnoreWordsWithNumsChkBx = AddCheck(this, spelling, "Ignore words with &numbers", 8, 104, 370);
    IgnoreMixedCaseChkBx = AddCheck(this, spelling, "Ignore words with &mixed case", 8, 126, 370);
    IgnoreURLsChkBx = AddCheck(this, spelling, "Ignore &Internet and file addresses", 8, 148, 370);
    ReportDbldWordsChkBx = AddCheck(this, spelling, "Report &doubled words", 8, 170, 370);
    SpellcheckSysBtn = AddButton(this, spelling, "&Spellcheckers && Dictionaries...", 8, 204, 200);

    SaveSettingsBtn = AddButton(this, this, "Save to File...", 8, 320, 100);
    LoadSettingsBtn = AddButton(this, this, "Load from File...", 112, 320, 100);

    // Filled once only. A link colour that SelectColor adds later stays in this list, whereas
    // ColorCmbBx is refilled on each write.
    FillColorBox(*HLinkColorCmbBx, kAutoHyperlinkColor, u"Auto");

    DlgFormManager = new TDlgFormManager(this);
    // Only the two number edits are registered. They can be empty or hold an unfinished number,
    // which is why their reading and writing asks the manager first.
    DlgFormManager->AddEdit(DocsToRememberUpDnEdt);
    DlgFormManager->AddEdit(SafeguardIntervalUpDnEdt);
    DlgFormManager->OnGetDataFromControls = [this](TComponent* s) { DlgFormManagerGetDataFromControls(s); };
    DlgFormManager->OnSetDataToControls = [this](TComponent* s) { DlgFormManagerSetDataToControls(s); };
    for (TComponent* component : Components())
        if (auto* upDown = dynamic_cast<TUpDownEdit*>(component))
            upDown->AttachUpDown();
    // Reading back skips the element colour when no item is selected, so the Colors page starts
    // with one chosen.
    ColorElementLstBx->SetItemIndex(0);
    WriteControls();
    Position = TFormPosition::ScreenCenter;
    // Comes after the first fill: ControlChange ignores everything until the manager is active.
    DlgFormManager->Active = true;

    auto change = [this](TComponent* sender) { ControlChange(sender); };
    // Gives each tick box, list and number edit the common handler. Controls that need their own
    // are reassigned after this loop; moving those lines above it would lose them.
    for (TComponent* component : Components()) {
        if (auto* box = dynamic_cast<TCheckBox*>(component))
            box->OnClick = change;
        else if (auto* combo = dynamic_cast<TComboBox*>(component))
            combo->OnChange = change;
        else if (auto* number = dynamic_cast<TUpDownEdit*>(component))
            number->OnValueChanged = change;
    }
    UserNameEdt->OnChange = change;
    // Replaces the common handler, because "All" has no field of its own: it changes the six
    // symbol bits and then rewrites the page.
    ViewAllSymbChkBx->OnClick = [this](TComponent* s) { ViewAllSymbChkBxClick(s); };
    SafeguardChkBx->OnClick = [this](TComponent* s) { AutoSavingCheckBoxClick(s); };
    // The question comes first, since a "No" ticks the box again; ControlChange must then read the
    // final state of the box.
    SplChkAsYouTypeChkBx->OnClick = [this](TComponent* s) {
        AsYouTypeClicked();
        ControlChange(s);
    };
    ColorSchemeCmbBx->OnChange = [this](TComponent* s) { ColorSchemeCmbBxChange(s); };
    // Selecting another element has to load its colour into ColorCmbBx. Otherwise the next
    // read-back would store the previous element's colour under the new one.
    ColorElementLstBx->OnClick = [this](TComponent*) { WriteControls(); };
    ColorElementLstBx->OnDblClick = [this](TComponent* s) { ColorElementLstBxDblClick(s); };
    ColorElementLstBx->OnDrawItem = [this](TListBox&, TImage& cell, int index, bool selected) {
        ColorElementLstBxDrawItem(cell, index, selected);
    };
    FavFnt->OnClick = [this](TComponent* s) { FavFntBtnClick(s); };
    FntSizesBtn->OnClick = [this](TComponent* s) { FntSizesBtnClick(s); };
    OptionalMsgBtn->OnClick = [this](TComponent* s) { OptionalMsgBtnClick(s); };
    FormatsAndTemplatesBtn->OnClick = [this](TComponent* s) { FormatsAndTemplatesBtnClick(s); };
    AdrBkBtn->OnClick = [this](TComponent* s) { AdrBkBtnClick(s); };
    BackupFilesBtn->OnClick = [this](TComponent* s) { BackupFilesBtnClick(s); };
    BrowseFldrBtn->OnClick = [this](TComponent* s) { BrowseFldrBtnClick(s); };
    SaveColSchemeAsBtn->OnClick = [this](TComponent* s) { SaveColSchemeAsBtnClick(s); };
    DelColSchemeAsBtn->OnClick = [this](TComponent* s) { DelColSchemeAsBtnClick(s); };
    ApplyColorsBtn->OnClick = [this](TComponent* s) { ApplyColorsBtnClick(s); };
    SpellcheckSysBtn->OnClick = [this](TComponent* s) { SpellcheckSysBtnClick(s); };
    SaveSettingsBtn->OnClick = [this](TComponent* s) { SaveSettingsBtnClick(s); };
    LoadSettingsBtn->OnClick = [this](TComponent* s) { LoadSettingsBtnClick(s); };
}

// Each entry carries its colour as item data. The automatic entry is put at index 0, and the
// Colors page recognises it by that position, not by its value.
void TOptionsEditorForm::FillColorBox(TComboBox& box, uint32_t automatic, const char16_t* automaticName) {
    box.ClearItems();
    box.AddItem(automaticName, intptr_t(int64_t(automatic)));
    for (int i = 0; i < kNamedColorCount; ++i)
        box.AddItem(Wide(NamedColor(i).Name), intptr_t(NamedColor(i).Color));
}

// A colour outside the list joins it under its RGB name.
void TOptionsEditorForm::SelectColor(TComboBox& box, uint32_t color) {
    // Item data is as wide as a pointer, so both sides are compared as 32-bit values; a
    // sign-extended entry still matches.
    for (int i = 0; i < box.ItemCount(); ++i)
        if (uint32_t(box.ItemData(i)) == color) {
            box.SetItemIndex(i);
            return;
        }
    // The added entry is found by the loop next time, so the same colour is not added twice unless
    // the list is refilled.
    box.AddItem(Wide(TColorManager::ColorName(color)), intptr_t(color));
    box.SetItemIndex(box.ItemCount() - 1);
}

// Points the scheme list at a scheme with the same colours as WorkingScheme. The current choice
// wins if it still matches, so that of two equal schemes the list does not jump to the first. With
// no match the index is -1, the list shows no choice and Delete is greyed out.
void TOptionsEditorForm::SelectMatchingScheme() {
    const int selected = ColorSchemeCmbBx->ItemIndex();
    int match = -1;
    if (selected >= 0 && selected < int(Schemes.size()) &&
        TColorManager::SchemesEqual(Schemes[size_t(selected)], WorkingScheme))
        match = selected;
    for (size_t i = 0; match < 0 && i < Schemes.size(); ++i)
        if (TColorManager::SchemesEqual(Schemes[i], WorkingScheme))
            match = int(i);
    ColorSchemeCmbBx->SetItemIndex(match);
    // A matching user scheme becomes the name offered by "Save As", so changing its colours and
    // saving again proposes to overwrite it. Built-in names are not offered, as they cannot be
    // saved over.
    if (match >= kBuiltInColorSchemeCount)
        ProposedSchemeName = Schemes[size_t(match)].Name;
    DelColSchemeAsBtn->SetEnabled(match >= 0);
}

// Writes the whole working state to the controls. WriteAll is set for the length of this one call,
// to have the number edits rewritten too, and must be cleared again afterwards.
void TOptionsEditorForm::WriteControls() {
    m_writing = true;
    DlgFormManager->WriteAll = true;
    DlgFormManagerSetDataToControls(this);
    DlgFormManager->WriteAll = false;
    m_writing = false;
    // The squares show the working colours.
    ColorElementLstBx->Repaint();
}

void TOptionsEditorForm::DlgFormManagerSetDataToControls(TComponent*) {
    // The old value is kept and put back at the end, because this runs both inside WriteControls,
    // where the flag is already set, and directly from the form manager. Clearing it outright
    // would end the guard too early in the first case.
    const bool writing = m_writing;
    m_writing = true;
    // Lets the manager refuse a write to a number edit; the other controls are written without
    // asking.
    auto set = [this](TControl* control, auto apply) {
        if (DlgFormManager->CanSetControl(control))
            apply();
    };
    const TGeneralOptions& g = Data.General;
    NewDocAtStartUpChkBx->SetChecked(g.NewDocAtStartUp);
    ContNumerationChkBx->SetChecked(g.NewDocsContNum);
    ShowTemplatesChkBx->SetChecked(g.AlwaysShowTemplWnd);
    FullPathsChkBx->SetChecked(g.FullPaths);
    UpdateFldsChkBx->SetChecked(g.UpdFlds);
    FavFntChkBx->SetChecked(g.FavFonts);
    set(DocsToRememberUpDnEdt, [&] { DocsToRememberUpDnEdt->SetValue(g.DocsToKeep); });
    // A stored value out of range shows the nearest entry instead of an empty list: 7 would show
    // "Millimeters".
    MeasSysCmbBx->SetItemIndex(std::clamp<int>(g.Measurements, 0, 4));
    // The name is read back on each change, so the text is set only when it differs; the edit is
    // then left alone while someone types in it.
    if (UserNameEdt->Text() != g.UsrName)
        UserNameEdt->SetText(g.UsrName);

    // "All" is derived and not stored: it is ticked only when each of the six bits is set, so
    // clearing one symbol unticks it.
    bool all = true;
    for (size_t i = 0; i < SymbolChkBx.size(); ++i) {
        const bool on = Data.SpecSymbTypesEx & (1 << i);
        SymbolChkBx[i]->SetChecked(on);
        all &= on;
    }
    ViewAllSymbChkBx->SetChecked(all);
    // A set bit means the part stays visible and a tick means it is hidden, hence the negation:
    // 0xFE in the low byte ticks only "Main menu".
    for (size_t i = 0; i < FullScreenChkBx.size(); ++i)
        FullScreenChkBx[i]->SetChecked(!(Data.FS_GUI & (1 << i)));
    FieldShadingCmbBx->SetItemIndex(std::clamp<int>(Data.FldShading, 0, 2));
    PicPlchldChkBx->SetChecked(Data.PicPlchld);
    DraftWrapToWndChkBx->SetChecked(Data.Draft_WrapToWnd);

    RplcSelectionChkBx->SetChecked(Data.ReplaceSel);
    SelWholeWordsChkBx->SetChecked(Data.SelWholeWords);
    DiscreteScrollingChkBx->SetChecked(Data.DiscrVerScroll);
    FrmtWithoutSelectionChkBx->SetChecked(Data.FmtWithoutSel);
    URLsAsWordsChkBx->SetChecked(Data.TreatURLsAsWords);
    TabLstLvlChkBx->SetChecked(Data.TabLstLvl);
    CtrlClkToFollowHLinkChkBx->SetChecked(Data.CtrlClkToFollowHLink);
    ClickTypeChkBx->SetChecked(Data.ClickType);
    DragDropChkBx->SetChecked(Data.DragDrop);
    GrpUndoChkBx->SetChecked(Data.GroupUndo);
    UndoAfterSaveChkBx->SetChecked(Data.UndoAfterSave);
    FindWordAtCursorChkBx->SetChecked(Data.FindWordAtCursor);
    SmartCutPasteChkBx->SetChecked(Data.WiseCutPaste);
    ClprdHstrChkBx->SetChecked(Data.ClprdHstr);
    SelectColor(*HLinkColorCmbBx, uint32_t(Data.HLinkColor));
    HLinkULineChkBx->SetChecked(Data.HLinkULine != 0);

    const TLoadSaveOptions& l = Data.LoadSave;
    SuperCompactRTFChkBx->SetChecked(l.SuperCmpctSave);
    FileNameFromDocChkBx->SetChecked(l.GetFileNameFromDoc);
    ReloadDocsChkBx->SetChecked(l.ReloadDocs);
    OfferDocPropChkBx->SetChecked(l.OfferDocProp);
    SaveCaretPosChkBx->SetChecked(l.SaveCaretPos);
    // An interval of 0 means that saving at intervals is off. The box is then unticked and the
    // number edit is emptied and disabled, so no "0 minutes" is shown.
    SafeguardChkBx->SetChecked(l.AutoSave != 0);
    set(SafeguardIntervalUpDnEdt, [&] {
        if (l.AutoSave == 0)
            SafeguardIntervalUpDnEdt->SetEmpty(true);
        else
            SafeguardIntervalUpDnEdt->SetValue(l.AutoSave);
    });
    SafeguardIntervalUpDnEdt->SetEnabled(l.AutoSave != 0);
    UseDocFldrChkBx->SetChecked(l.UseDocFolder);
    DocFldrEdt->SetText(ShownFolder(l.DocFolder));
    DocFldrEdt->SetEnabled(l.UseDocFolder);
    BrowseFldrBtn->SetEnabled(l.UseDocFolder);
    HLinkChkBx->SetChecked(l.OpenHLinksInPlace);
    LoadImgChkBx->SetChecked(l.DnldImgsFromWeb);

    // Only the number of entries is compared, so a change of name alone would go unseen. Handlers
    // that alter Schemes call ClearItems first to force a refill.
    if (ColorSchemeCmbBx->ItemCount() != int(Schemes.size())) {
        ColorSchemeCmbBx->ClearItems();
        for (const TColorScheme& scheme : Schemes)
            ColorSchemeCmbBx->AddItem(Wide(scheme.Name));
    }
    // Must follow the refill, because it selects by index in the list.
    SelectMatchingScheme();
    const int element = std::max(0, ColorElementLstBx->ItemIndex());
    // Refilled each time to drop the colours SelectColor added for other elements.
    FillColorBox(*ColorCmbBx, uint32_t(kColorDefault), u"System Color");
    const TColor shown = WorkingScheme.Colors[size_t(element)];
    // The default colour is chosen by position; sending it through SelectColor would rely on its
    // value surviving the conversions to item data and back.
    if (shown == kColorDefault)
        ColorCmbBx->SetItemIndex(0);
    else
        SelectColor(*ColorCmbBx, uint32_t(shown));
    SmrtClrsChkBx->SetChecked(Data.SmrtClrs);

    const int32_t flags = Data.Flags2;
    SplChkAsYouTypeChkBx->SetChecked(flags & kAsYouTypeBit);
    UlineSpellMistChkBx->SetChecked(flags & kUnderlineBit);
    // Underlining depends on checking as you type. Its box is only greyed out and its bit is kept,
    // so the choice returns when checking is turned on again.
    UlineSpellMistChkBx->SetEnabled(flags & kAsYouTypeBit);
    IgnoreCapWordsChkBx->SetChecked(flags & 1);
    IgnoreAllCapsWordsChkBx->SetChecked(flags & 2);
    IgnoreWordsWithNumsChkBx->SetChecked(flags & 4);
    IgnoreMixedCaseChkBx->SetChecked(flags & 8);
    IgnoreURLsChkBx->SetChecked(flags & 16);
    ReportDbldWordsChkBx->SetChecked(flags & 64);
    m_writing = writing;
}

void TOptionsEditorForm::DlgFormManagerGetDataFromControls(TComponent*) {
    TGeneralOptions& g = Data.General;
    // Compared before g.FavFonts is overwritten below. The flag is not cleared when the box is set
    // back, so at worst the toolbars are rebuilt once without need.
    const bool favourites = FavFntChkBx->Checked();
    if (favourites != g.FavFonts)
        FavouriteFontsChanged = true;
    g.NewDocAtStartUp = NewDocAtStartUpChkBx->Checked();
    g.NewDocsContNum = ContNumerationChkBx->Checked();
    g.AlwaysShowTemplWnd = ShowTemplatesChkBx->Checked();
    g.FullPaths = FullPathsChkBx->Checked();
    g.UpdFlds = UpdateFldsChkBx->Checked();
    g.FavFonts = favourites;
    // While the edit holds no usable number the last good value in Data stands.
    if (DlgFormManager->IsUsableValue(DocsToRememberUpDnEdt))
        g.DocsToKeep = std::clamp(DocsToRememberUpDnEdt->Value(), 0, 30);
    if (MeasSysCmbBx->ItemIndex() >= 0)
        g.Measurements = MeasSysCmbBx->ItemIndex();
    g.UsrName = UserNameEdt->Text();

    // Starts from the constant and not from the old value, so bits outside the low byte are
    // dropped. With tabs and paragraph marks ticked the result is 0xC0 | 1 | 4 = 0xC5.
    int32_t symbols = kSymbolBitsAlwaysSet;
    for (size_t i = 0; i < SymbolChkBx.size(); ++i)
        if (SymbolChkBx[i]->Checked())
            symbols |= 1 << i;
    Data.SpecSymbTypesEx = symbols;
    // Sets all eight bits, then clears the ticked ones; bits above the low byte keep their value.
    // Ticking "Toolbars" and "Rulers" gives 0xFF without 2 and 4, that is 0xF9.
    int32_t screen = Data.FS_GUI | 0xFF;
    for (size_t i = 0; i < FullScreenChkBx.size(); ++i)
        if (FullScreenChkBx[i]->Checked())
            screen &= ~(1 << i);
    Data.FS_GUI = screen;
    if (FieldShadingCmbBx->ItemIndex() >= 0)
        Data.FldShading = FieldShadingCmbBx->ItemIndex();
    Data.PicPlchld = PicPlchldChkBx->Checked();
    Data.Draft_WrapToWnd = DraftWrapToWndChkBx->Checked();

    Data.ReplaceSel = RplcSelectionChkBx->Checked();
    Data.SelWholeWords = SelWholeWordsChkBx->Checked();
    Data.DiscrVerScroll = DiscreteScrollingChkBx->Checked();
    Data.FmtWithoutSel = FrmtWithoutSelectionChkBx->Checked();
    Data.TreatURLsAsWords = URLsAsWordsChkBx->Checked();
    Data.TabLstLvl = TabLstLvlChkBx->Checked();
    Data.CtrlClkToFollowHLink = CtrlClkToFollowHLinkChkBx->Checked();
    Data.ClickType = ClickTypeChkBx->Checked();
    Data.DragDrop = DragDropChkBx->Checked();
    Data.GroupUndo = GrpUndoChkBx->Checked();
    Data.UndoAfterSave = UndoAfterSaveChkBx->Checked();
    Data.FindWordAtCursor = FindWordAtCursorChkBx->Checked();
    Data.WiseCutPaste = SmartCutPasteChkBx->Checked();
    Data.ClprdHstr = ClprdHstrChkBx->Checked();
    // With nothing selected the old colour stays. Going through uint32_t keeps the low 32 bits of
    // the item data, including a set top byte.
    if (HLinkColorCmbBx->ItemIndex() >= 0)
        Data.HLinkColor = int32_t(uint32_t(HLinkColorCmbBx->ItemData(HLinkColorCmbBx->ItemIndex())));
    Data.HLinkULine = HLinkULineChkBx->Checked() ? 1 : 0;

    TLoadSaveOptions& l = Data.LoadSave;
    l.SuperCmpctSave = SuperCompactRTFChkBx->Checked();
    l.GetFileNameFromDoc = FileNameFromDocChkBx->Checked();
    l.ReloadDocs = ReloadDocsChkBx->Checked();
    l.OfferDocProp = OfferDocPropChkBx->Checked();
    l.SaveCaretPos = SaveCaretPosChkBx->Checked();
    // An unticked box changes nothing here; AutoSavingCheckBoxClick is what writes the 0. An empty
    // or unusable number leaves the previous interval in force.
    if (SafeguardChkBx->Checked() && DlgFormManager->IsUsableValue(SafeguardIntervalUpDnEdt) &&
        !SafeguardIntervalUpDnEdt->Empty())
        l.AutoSave = std::clamp(SafeguardIntervalUpDnEdt->Value(), 0, 120);
    // The folder itself is not read back: its edit is read-only and shows a shortened form, so
    // BrowseFldrBtnClick stores the full one.
    l.UseDocFolder = UseDocFldrChkBx->Checked();
    l.OpenHLinksInPlace = HLinkChkBx->Checked();
    l.DnldImgsFromWeb = LoadImgChkBx->Checked();

    const int element = ColorElementLstBx->ItemIndex();
    // Both an element and a colour must be selected, since either index can be -1.
    if (element >= 0 && ColorCmbBx->ItemIndex() >= 0) {
        const intptr_t chosen = ColorCmbBx->ItemData(ColorCmbBx->ItemIndex());
        WorkingScheme.Colors[size_t(element)] = ColorCmbBx->ItemIndex() == 0 ? kColorDefault : TColor(chosen);
    }
    Data.SmrtClrs = SmrtClrsChkBx->Checked();

    // 0x1DF covers the eight bits that have a box: 0 to 4, 6, 7 and 8. They are cleared and set
    // again from the boxes, bit 5 is forced on and higher bits pass through: 0x600 with only
    // "capitalized words" ticked becomes 0x621.
    int32_t flags = (Data.Flags2 & ~0x1DF) | kSpellBitAlwaysSet;
    const std::pair<TCheckBox*, int32_t> bits[] = {
        {SplChkAsYouTypeChkBx, kAsYouTypeBit}, {UlineSpellMistChkBx, kUnderlineBit}, {IgnoreCapWordsChkBx, 1},
        {IgnoreAllCapsWordsChkBx, 2},          {IgnoreWordsWithNumsChkBx, 4},         {IgnoreMixedCaseChkBx, 8},
        {IgnoreURLsChkBx, 16},                 {ReportDbldWordsChkBx, 64}};
    for (const auto& [box, bit] : bits)
        if (box->Checked())
            flags |= bit;
    Data.Flags2 = flags;
}

void TOptionsEditorForm::ControlChange(TComponent* sender) {
    // Changes made by the program itself must not be read back: halfway through a write the
    // controls still hold a mix of old and new values.
    if (m_writing || !DlgFormManager->Active)
        return;
    DlgFormManager->ControlChanged(dynamic_cast<TControl*>(sender));
}

void TOptionsEditorForm::ViewAllSymbChkBxClick(TComponent*) {
    if (m_writing)
        return;
    const bool all = ViewAllSymbChkBx->Checked();
    // Gives 0xFF in the low byte when ticked and 0xC0 when not; higher bits are kept.
    // WriteControls then brings the six boxes into line.
    Data.SpecSymbTypesEx = (Data.SpecSymbTypesEx & ~kSymbolBits) | (all ? kSymbolBits : 0) | kSymbolBitsAlwaysSet;
    WriteControls();
}

void TOptionsEditorForm::AutoSavingCheckBoxClick(TComponent*) {
    if (m_writing)
        return;
    // Ticking starts at 3 minutes whatever interval was set before, because storing 0 on unticking
    // has overwritten the old number. The write that follows also enables or empties the edit.
    Data.LoadSave.AutoSave = SafeguardChkBx->Checked() ? 3 : 0;
    WriteControls();
}

// Spelling as you type is what word completion stands on.
void TOptionsEditorForm::AsYouTypeClicked() {
    // Without this test, filling the controls could put the questions below to the user.
    if (m_writing)
        return;
    const bool on = SplChkAsYouTypeChkBx->Checked();
    // Turning the check off asks only when the dependent feature is on; otherwise nothing is lost
    // and no question is needed.
    if (!on && Data.ZovorOder) {
        const uint16_t answer = ShowOptionalMessage(
            "Spellcheck-As-You-Type is required by the Quillane Zovor Oder feature (Tools | Zovor Oder). "
            "Disabling Spellcheck-As-You-Type will also disable Zovor Oder.\r\rDo you still want to disable "
            "Spellcheck-As-You-Type?",
            kMsgConfirm, 40);
        if (answer == kResultYes) {
            // Both fields change together: the second records that the feature went off as a
            // result of this choice, and it is cleared again when the feature is turned on below.
            Data.ZovorOder = false;
            Data.ZovorOder_AutoDisabled = true;
        } else {
            // Any other answer than Yes keeps the check on. The guard stops the restored tick from
            // coming back in here as a new click.
            m_writing = true;
            SplChkAsYouTypeChkBx->SetChecked(true);
            m_writing = false;
        }
    } else if (on && !Data.ZovorOder) {
        if (ShowOptionalMessage("Spellcheck-As-You-Type is now enabled. Would you like to also enable the Quillane "
                                "Zovor Oder feature (Tools | Zovor Oder)?",
                                kMsgConfirm, 41) == kResultYes) {
            // This goes into Data, so like the other choices it takes effect only on OK.
            Data.ZovorOder = true;
            Data.ZovorOder_AutoDisabled = false;
        }
    }
}

void TOptionsEditorForm::FavFntBtnClick(TComponent*) {
    std::vector<std::string> installed;
    std::vector<TFontListItem> fonts;
    const bool favouritesOnly = Options().General.FavFonts;
    // FillFontList is run with the live "favourites only" option off, so that the editor can offer
    // all installed fonts and not just the present favourites. The option is put back straight
    // after the call and before any dialog opens.
    Options().General.FavFonts = false;
    FontManager().FillFontList(fonts);
    Options().General.FavFonts = favouritesOnly;
    for (const TFontListItem& font : fonts)
        installed.push_back(font.Name);
    // Edited as a copy: if the list dialog is cancelled, FavouriteFonts and the changed flag stay
    // as they were.
    std::vector<std::string> list = FavouriteFonts;
    if (EditStringList(list, &installed, "Favorite Fonts", nullptr, false, 0, "&Favorite Fonts:")) {
        FavouriteFonts = list;
        FavouriteFontsChanged = true;
    }
}

// Works on the live option and not on Data, so the change is there before OK. ShowOptionsDialog
// keeps the old sizes for Cancel and carries the new ones over the assignment of Data on OK.
void TOptionsEditorForm::FntSizesBtnClick(TComponent*) { ShowFontSizesDialog(Options().General.FontSizes); }

// Also edits the live list, with the same snapshot and carry-over in ShowOptionsDialog.
void TOptionsEditorForm::OptionalMsgBtnClick(TComponent*) { ShowOptionalMessagesDialog(Options().Internal.OptMsgs); }

// Changes the working copy, unlike the two dialogs above, so Cancel in the main dialog drops it
// without further steps.
void TOptionsEditorForm::FormatsAndTemplatesBtnClick(TComponent*) { ShowDocFormatsDialog(Data.General.DefDocTemplates); }

void TOptionsEditorForm::AdrBkBtnClick(TComponent*) {
    if (CommandDialogServices().ShowAddressBooks)
        CommandDialogServices().ShowAddressBooks();
}

void TOptionsEditorForm::BackupFilesBtnClick(TComponent*) { ShowBackupFilesDialog(Data.LoadSave); }

void TOptionsEditorForm::BrowseFldrBtnClick(TComponent*) {
    // The present folder is created before the picker opens, so that the picker has an existing
    // place to start from.
    std::string folder = Data.LoadSave.DocFolder;
    if (!folder.empty())
        CreateFolderTree(folder);
    std::string chosen;
    if (!PickFolder("Choose a home folder for your Quillane documents:", folder, chosen))
        return;
    // Stored with a trailing separator, while ShownFolder takes it off for display: "/home/docs"
    // is kept as "/home/docs/". An empty choice stays empty and does not turn into the root.
    if (!chosen.empty() && chosen.back() != '/')
        chosen += '/';
    Data.LoadSave.DocFolder = chosen;
    WriteControls();
}

void TOptionsEditorForm::ColorSchemeCmbBxChange(TComponent*) {
    if (m_writing)
        return;
    const int index = ColorSchemeCmbBx->ItemIndex();
    // Covers an empty selection as well as an index beyond Schemes, before it is used as a
    // subscript.
    if (index < 0 || index >= int(Schemes.size()))
        return;
    // Copies the colours into the working scheme; editing single elements afterwards leaves the
    // entry in Schemes as it was until it is saved.
    WorkingScheme.Assign(Schemes[size_t(index)]);
    WriteControls();
}

void TOptionsEditorForm::SaveColSchemeAsBtnClick(TComponent*) {
    std::string name = ProposedSchemeName;
    if (name.empty()) {
        // Looks for the first free number: with "Color Scheme 1" taken it offers "Color Scheme 2".
        // It ends because the list of names is finite.
        for (int n = 1;; ++n) {
            name = "Color Scheme " + std::to_string(n);
            if (std::none_of(Schemes.begin(), Schemes.end(), [&](const TColorScheme& s) { return s.Name == name; }))
                break;
        }
    }
    // Handed to InputString to judge the typed name. Empty and built-in names are refused with a
    // message; the name of an existing user scheme passes and means overwriting that scheme.
    auto valid = [this](const std::string& text) {
        if (text.empty()) {
            ShowInfo("Please specify name for the color scheme.");
            return false;
        }
        for (int i = 0; i < kBuiltInColorSchemeCount; ++i)
            if (Schemes[size_t(i)].Name == text) {
                ShowInfo("\"" + text + "\" is the name of a built-in color scheme of Quillane.\r"
                                       "You cannot modify built-in color schemes.");
                return false;
            }
        return true;
    };
    if (!InputString(name, "Save Color Scheme As", valid))
        return;
    // The search begins after the built-in entries, so that a built-in scheme cannot be the one
    // overwritten.
    auto it = std::find_if(Schemes.begin() + kBuiltInColorSchemeCount, Schemes.end(),
                           [&](const TColorScheme& s) { return s.Name == name; });
    if (it == Schemes.end()) {
        TColorScheme scheme;
        scheme.Name = name;
        Schemes.push_back(scheme);
        // push_back may move the vector's storage, which makes the old iterator invalid, so it is
        // taken anew.
        it = Schemes.end() - 1;
    }
    it->Assign(WorkingScheme);
    ProposedSchemeName = name;
    // Overwriting a scheme leaves the count unchanged, so the list is emptied to make the write
    // below fill it again.
    ColorSchemeCmbBx->ClearItems();
    WriteControls();
    // With the list just emptied, the match search inside WriteControls starts at the first scheme
    // and may settle on another one with equal colours. The saved scheme is therefore selected
    // explicitly.
    ColorSchemeCmbBx->SetItemIndex(int(it - Schemes.begin()));
    DelColSchemeAsBtn->SetEnabled(true);
}

void TOptionsEditorForm::DelColSchemeAsBtnClick(TComponent*) {
    const int index = ColorSchemeCmbBx->ItemIndex();
    if (index < 0)
        return;
    // Delete is enabled for built-in schemes too, and the refusal is explained here instead.
    if (index < kBuiltInColorSchemeCount) {
        ShowInfo("The built-in color schemes of Quillane cannot be deleted.");
        return;
    }
    Schemes.erase(Schemes.begin() + index);
    // Cleared before the controls are written, because that step may set the name again if another
    // user scheme has the same colours. WorkingScheme keeps the deleted scheme's colours.
    ProposedSchemeName.clear();
    ColorSchemeCmbBx->ClearItems();
    WriteControls();
}

void TOptionsEditorForm::ColorElementLstBxDblClick(TComponent*) {
    const int element = ColorElementLstBx->ItemIndex();
    if (element < 0)
        return;
    uint32_t color = WorkingScheme.GetColor(element);
    // Starts zeroed on each call, so custom colours mixed in one visit are not carried to the
    // next.
    TCustomColors custom{};
    if (!ChooseColor(color, custom))
        return;
    // Stored as a fixed colour; WriteControls then shows it in ColorCmbBx, adding an entry if it
    // is not a named one.
    WorkingScheme.Colors[size_t(element)] = TColor(color);
    WriteControls();
}

void TOptionsEditorForm::ColorElementLstBxDrawItem(TImage& cell, int index, bool selected) {
    const int32_t h = cell.Height();
    std::unique_ptr<TMenuSurface> surface = CreateImageMenuSurface(&cell);
    TDeviceContext& dc = surface->DC();
    // The swatch takes its size from the row height: at 18 pixels the black square runs from 1 to
    // 17, the colour fills 2 to 16 and the text starts at 21.
    const TRect square{1, 1, h - 1, h - 1};
    dc.FillRect(square, Rgb(0, 0, 0));
    // Masked to 24 bits so that only the red, green and blue parts reach the brush.
    dc.FillRect({square.Left + 1, square.Top + 1, square.Right - 1, square.Bottom - 1},
                TColorRef(uint32_t(WorkingScheme.GetColor(index)) & 0xFFFFFF));
    const std::u16string text = ColorElementLstBx->ItemText(index);
    // An empty text is measured as "X" to get a usable line height for centring.
    const int32_t textHeight = surface->TextHeight(text.empty() ? u"X" : text, false);
    const int32_t top = (h - textHeight) / 2;
    const TMenuColors colors = MenuColors();
    surface->DrawText({h + 3, top, cell.Width(), top + textHeight}, text,
                      selected ? colors.HighlightText : colors.WindowText, false, false, true);
}

void TOptionsEditorForm::ApplyColorsBtnClick(TComponent*) {
    // Puts the working colours into the live options while the dialog is still open. ColorsApplied
    // makes ShowOptionsDialog undo this if the dialog does not end with OK.
    Options().Colors = ColorSchemeToText(WorkingScheme);
    // The contrast option is lent to the live settings for the repaint only, so the preview
    // matches the box. It becomes permanent through Data on OK.
    const bool smart = Options().SmrtClrs;
    Options().SmrtClrs = Data.SmrtClrs;
    RepaintAfterColors();
    Options().SmrtClrs = smart;
    ColorsApplied = true;
}

// What this changes is outside Data; ShowOptionsDialog calls RestoreSpellcheckFiles when the
// options are not accepted.
void TOptionsEditorForm::SpellcheckSysBtnClick(TComponent*) { ShowSpellcheckEditDialog(); }

void TOptionsEditorForm::SaveSettingsBtnClick(TComponent*) {
    // Refuses to write a file while a number edit is invalid.
    if (!DlgFormManager->ValidateEdits())
        return;
    // The current folder is saved around the file dialog and put back before the result is tested,
    // so cancelling restores it as well.
    PushCurrentFolder();
    TExSaveDialog dialog;
    dialog.Title = "Save Settings to File...";
    dialog.DefaultExt = "ini";
    dialog.FileName = "Quillane.ini";
    dialog.Filter = "INI files (*.ini)|*.ini";
    dialog.InitialDir = GetDataFolder(4);
    dialog.ShowPreview = false;
    const bool chosen = dialog.Execute();
    PopCurrentFolder();
    if (!chosen)
        return;
    const std::string file = dialog.FileName;
    std::string error;
    // Writes Data and not Options(), so page changes not yet confirmed with OK are in the file
    // too.
    if (!SaveOptionsToIniFile(Data, file, &error))
        ShowError(error);
}

void TOptionsEditorForm::LoadSettingsBtnClick(TComponent*) {
    PushCurrentFolder();
    TExOpenDialog dialog;
    dialog.Title = "Load Settings from File...";
    dialog.DefaultExt = "ini";
    dialog.Filter = "INI files (*.ini)|*.ini";
    dialog.InitialDir = GetDataFolder(4);
    // Only an existing file can be picked, as the restarted program is to read it.
    dialog.Options = kOfnPathMustExist | kOfnFileMustExist;
    dialog.ShowPreview = false;
    const bool chosen = dialog.Execute();
    PopCurrentFolder();
    if (!chosen)
        return;
    const std::string file = dialog.FileName;
    // Nothing is loaded into this form: the file is taken up by a new start of the program, so the
    // user is asked before anything is recorded.
    if (ShowMessageBox("Do you want to load the settings from \"" + file + "\", and restart Quillane?", kMsgConfirm,
                       kButtonsYesNo) != kResultYes)
        return;
    PendingProgram = ProgramFileName();
    // The path is put in quotes so that one with spaces stays a single argument.
    PendingParameters = "-lsi -sfn \"" + file + "\"";
    PendingOrigin = TPendingOrigin::OwnProgram;
    RestartPending = true;
    // Ends the form with the cancel result. ShowOptionsDialog then discards the page edits, puts
    // the live snapshots back and closes the main window last.
    SetModalResult(2);
}

void TOptionsEditorForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    // Cancel skips the validation, so a bad number cannot hold the user in the dialog. A sender
    // that is not a dialog button is validated like OK.
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    if (!DlgFormManager->ValidateEdits())
        SetModalResult(0);
}

void ShowOptionsDialog(int32_t page) {
    // These live values can change before OK or serve to tell what has changed. They must be taken
    // before the form is built and run.
    const std::vector<int32_t> fontSizes = Options().General.FontSizes;
    const std::vector<uint8_t> answers = Options().Internal.OptMsgs;
    const std::string liveColors = Options().Colors;
    const int32_t fullScreen = Options().FS_GUI;
    const bool wrap = Options().Draft_WrapToWnd;

    TOptionsEditorForm form;
    // A negative page means the one used last. The clamp to 0..5 matches the six tabs, so a
    // seventh tab would need a higher limit.
    form.PageControl->SetActivePageIndex(std::clamp(page < 0 ? g_lastPage : page, 0, 5));
    // A pending restart counts as not accepted, whatever the modal result says.
    const bool ok = RunSmallDialog(form) == 1 && !form.RestartPending;
    TCommandShellServices& shell = CommandShellServices();
    if (ok) {
        FontManager().SetFavouriteFonts(form.FavouriteFonts);
        // The smaller dialogs edit these in place while the dialog runs.
        const TOverusedWordsOptions overused = Options().OverusedWords;
        const std::vector<int32_t> sizesNow = Options().General.FontSizes;
        const std::vector<uint8_t> answersNow = Options().Internal.OptMsgs;
        // Replaces all options with the working copy, which was taken when the form opened. The
        // parts edited live since then would fall back to their old values, so they are saved
        // above and put back below.
        Options() = form.Data;
        Options().OverusedWords = overused;
        Options().General.FontSizes = sizesNow;
        Options().Internal.OptMsgs = answersNow;
        OptionsHolder().ApplyViewFlags(Options().Loose.ViewFlags);
        // Data still holds the colour text from the opening; the edited colours live in
        // WorkingScheme, so this has to follow the assignment.
        Options().Colors = ColorSchemeToText(form.WorkingScheme);
        std::vector<std::pair<std::string, std::string>> user;
        // Built-in schemes are skipped, since the form adds them by itself each time and storing
        // them would list them twice.
        for (size_t i = kBuiltInColorSchemeCount; i < form.Schemes.size(); ++i)
            user.emplace_back(form.Schemes[i].Name, ColorSchemeToText(form.Schemes[i]));
        OptionsHolder().UserColorSchemes = user;
        // Runs once the options and the user schemes are all in place, so that it works on the
        // complete new state.
        OptionsHolder().ApplyOptions();
        RepaintAfterColors();
        // Compared with the snapshot from before the dialog, so the toolbars are rebuilt only when
        // the favourites or the sizes may differ.
        if (form.FavouriteFontsChanged || Options().General.FontSizes != fontSizes)
            ToolbarManager().RebuildToolbars();
        // Leaving and re-entering full screen applies the new set of hidden parts; two toggles end
        // in the mode the user was in. Outside full screen there is nothing to redo.
        if (shell.FullScreen && shell.FullScreen() && Options().FS_GUI != fullScreen && shell.ToggleFullScreen) {
            shell.ToggleFullScreen();
            shell.ToggleFullScreen();
        }
        // Setting the same mode again is meant to make draft views take up the changed wrapping.
        // Documents in other views do not depend on this option and are skipped.
        if (Options().Draft_WrapToWnd != wrap && shell.Documents)
            for (TDoc* doc : shell.Documents())
                if (doc->ViewMode == kViewDraft)
                    doc->SetViewMode(kViewDraft);
    } else {
        Options().General.FontSizes = fontSizes;
        Options().Internal.OptMsgs = answers;
        // The colours need repainting only if Apply was pressed; otherwise the live scheme was not
        // touched.
        if (form.ColorsApplied) {
            Options().Colors = liveColors;
            RepaintAfterColors();
        }
        RestoreSpellcheckFiles();
    }
    // Follows the restore above, which needs the backup; it is done after OK as well, when the
    // changes are kept.
    DiscardSpellcheckBackup();
    // Remembered after Cancel too, so the next opening returns to the same page.
    g_lastPage = form.PageControl->ActivePageIndex();
    if (shell.InvalidateUI)
        shell.InvalidateUI();
    // Left to the end, when the live options have their old values back and the page number is
    // stored.
    if (form.RestartPending && shell.CloseMainWindow)
        shell.CloseMainWindow();
}

// Hooks the dialog in through a service callback, so commands can open it without depending on
// this form. Must run before the first use of the command.
void InstallOptionsDialog() {
    CommandDialogServices().ShowOptionsDialog = ShowOptionsDialog;
    RecordSeams({"TCommandDialogServices.ShowOptionsDialog"});
    InstallSettingsListDialogs();
}
