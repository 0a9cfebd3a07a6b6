/*
 * Declares the form that edits the program settings and a colour scheme, with two free functions,
 * one to run it and one to install it. The form keeps its own values (a TOptions object, a
 * favourite-font list, a working scheme and a scheme list) next to pointers to the controls that
 * show them. Control events arrive as handler methods taking the sender, while private helpers
 * write to the controls and fill the colour boxes. Flags on the form record what happened during a
 * run, so they last no longer than the form object.
 */
#pragma once

// "Options": the program's global settings and the screen colour scheme.

#include "foundation/drawing/Colors.h"
#include "foundation/settings/Options.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
// Forward declarations are enough here because the controls appear only as pointers and
// references. Code that calls into a control needs its full definition. TComponent, TUpDownEdit
// and TDlgFormManager are not in this list, so they have to come from the headers above.
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TImage;
class TListBox;
class TPageControl;
} // namespace platform

// The fixed int32_t base matches the parameter of ShowOptionsDialog, so an enumerator converts
// without a cast. Values run from 0 to 5 without gaps, which leaves -1 free to mean "no particular
// page".
enum TOptionsPage : int32_t {
    kOptionsGeneral = 0,
    kOptionsView = 1,
    kOptionsEdit = 2,
    kOptionsLoadSave = 3,
    kOptionsColors = 4,
    kOptionsSpellcheck = 5,
};

class TOptionsEditorForm : public TStdDlgForm {
public:
    TOptionsEditorForm();

    // Held by value: the form has its own TOptions object, and assigning to its members does not
    // by itself assign to the object it was filled from.
    TOptions Data;
    std::vector<std::string> FavouriteFonts;
    // A separate object from the entries of Schemes, so its colours can differ from every one of
    // them, and changing it does not alter the list.
    TColorScheme WorkingScheme;
    // The 17 built-in schemes, then copies of the user's.
    std::vector<TColorScheme> Schemes;
    std::string ProposedSchemeName;
    // These three flags start false for a new form. Whoever needs them must read them before the
    // form is destroyed.
    bool FavouriteFontsChanged = false;
    bool ColorsApplied = false;
    bool RestartPending = false;

    // The control pointers from here on are raw: destroying the form does not delete a control
    // through them. Those without an initialiser hold no usable value until assigned, so none may
    // be read before then.
    platform::TPageControl* PageControl;
    // General
    platform::TCheckBox* NewDocAtStartUpChkBx;
    platform::TCheckBox* ContNumerationChkBx;
    platform::TCheckBox* ShowTemplatesChkBx;
    platform::TCheckBox* FullPathsChkBx;
    platform::TCheckBox* UpdateFldsChkBx;
    platform::TCheckBox* FavFntChkBx;
    platform::TButton* FavFnt;
    TUpDownEdit* DocsToRememberUpDnEdt;
    platform::TButton* FntSizesBtn;
    platform::TComboBox* MeasSysCmbBx;
    platform::TButton* OptionalMsgBtn;
    platform::TEdit* UserNameEdt;
    platform::TButton* FormatsAndTemplatesBtn;
    platform::TButton* AdrBkBtn;
    // View
    std::array<platform::TCheckBox*, 6> SymbolChkBx{};
    platform::TCheckBox* ViewAllSymbChkBx;
    // The braces set all eight slots to null, so an unassigned slot can be tested for, unlike the
    // single pointers around it.
    std::array<platform::TCheckBox*, 8> FullScreenChkBx{};
    platform::TComboBox* FieldShadingCmbBx;
    platform::TCheckBox* PicPlchldChkBx;
    platform::TCheckBox* DraftWrapToWndChkBx;
    // Edit
    platform::TCheckBox* RplcSelectionChkBx;
    platform::TCheckBox* SelWholeWordsChkBx;
    platform::TCheckBox* DiscreteScrollingChkBx;
    platform::TCheckBox* FrmtWithoutSelectionChkBx;
    platform::TCheckBox* URLsAsWordsChkBx;
    platform::TCheckBox* TabLstLvlChkBx;
    platform::TCheckBox* CtrlClkToFollowHLinkChkBx;
    platform::TCheckBox* ClickTypeChkBx;
    platform::TCheckBox* DragDropChkBx;
    platform::TCheckBox* GrpUndoChkBx;
    platform::TCheckBox* UndoAfterSaveChkBx;
    platform::TCheckBox* FindWordAtCursorChkBx;
    platform::TCheckBox* SmartCutPasteChkBx;
    platform::TCheckBox* ClprdHstrChkBx;
    platform::TComboBox* HLinkColorCmbBx;
    platform::TCheckBox* HLinkULineChkBx;
    // Load / Save
    platform::TCheckBox* SuperCompactRTFChkBx;
    platform::TCheckBox* FileNameFromDocChkBx;
    platform::TButton* BackupFilesBtn;
    platform::TCheckBox* ReloadDocsChkBx;
    platform::TCheckBox* OfferDocPropChkBx;
    platform::TCheckBox* SaveCaretPosChkBx;
    platform::TCheckBox* SafeguardChkBx;
    TUpDownEdit* SafeguardIntervalUpDnEdt;
    platform::TCheckBox* UseDocFldrChkBx;
    platform::TEdit* DocFldrEdt;
    platform::TButton* BrowseFldrBtn;
    platform::TCheckBox* HLinkChkBx;
    platform::TCheckBox* LoadImgChkBx;
    // Colors
    platform::TComboBox* ColorSchemeCmbBx;
    platform::TButton* SaveColSchemeAsBtn;
    platform::TButton* DelColSchemeAsBtn;
    platform::TListBox* ColorElementLstBx;
    platform::TComboBox* ColorCmbBx;
    platform::TCheckBox* SmrtClrsChkBx;
    platform::TButton* ApplyColorsBtn;
    // Spellcheck
    platform::TCheckBox* SplChkAsYouTypeChkBx;
    platform::TCheckBox* UlineSpellMistChkBx;
    platform::TCheckBox* IgnoreCapWordsChkBx;
    platform::TCheckBox* IgnoreAllCapsWordsChkBx;
    platform::TCheckBox* IgnoreWordsWithNumsChkBx;
    platform::TCheckBox* IgnoreMixedCaseChkBx;
    platform::TCheckBox* IgnoreURLsChkBx;
    platform::TCheckBox* ReportDbldWordsChkBx;
    platform::TButton* SpellcheckSysBtn;
    platform::TButton* SaveSettingsBtn;
    platform::TButton* LoadSettingsBtn;
    TDlgFormManager* DlgFormManager;

    void ControlChange(platform::TComponent* sender);
    void FavFntBtnClick(platform::TComponent* sender);
    void FntSizesBtnClick(platform::TComponent* sender);
    void OptionalMsgBtnClick(platform::TComponent* sender);
    void FormatsAndTemplatesBtnClick(platform::TComponent* sender);
    void AdrBkBtnClick(platform::TComponent* sender);
    void ViewAllSymbChkBxClick(platform::TComponent* sender);
    void BackupFilesBtnClick(platform::TComponent* sender);
    void AutoSavingCheckBoxClick(platform::TComponent* sender);
    void BrowseFldrBtnClick(platform::TComponent* sender);
    void ColorSchemeCmbBxChange(platform::TComponent* sender);
    void SaveColSchemeAsBtnClick(platform::TComponent* sender);
    // With the built-in schemes first, positions 0 to 16 of Schemes are built in and the user's
    // start at 17. With two user schemes the vector holds 19 entries and theirs are at 17 and 18.
    // Erasing an entry shifts later ones down, so a saved index may then name another scheme.
    void DelColSchemeAsBtnClick(platform::TComponent* sender);
    void ColorElementLstBxDblClick(platform::TComponent* sender);
    // A square of the element's working colour, then its name.
    void ColorElementLstBxDrawItem(platform::TImage& cell, int index, bool selected);
    void ApplyColorsBtnClick(platform::TComponent* sender);
    void SpellcheckSysBtnClick(platform::TComponent* sender);
    void SaveSettingsBtnClick(platform::TComponent* sender);
    void LoadSettingsBtnClick(platform::TComponent* sender);
    void DlgFormManagerGetDataFromControls(platform::TComponent* sender);
    void DlgFormManagerSetDataToControls(platform::TComponent* sender);
    // Overrides a virtual of the base form, so a click dispatched through the base reaches this
    // version. The signature must stay in step with the base, or override makes the build fail.
    void DlgButtonClick(platform::TComponent* sender) override;

    // The scheme list's selection follows the working colours.
    void SelectMatchingScheme();

private:
    void WriteControls();
    void AsYouTypeClicked();
    // The box is a parameter, so the same code can serve more than one colour list. The automatic
    // entry's name is UTF-16 text, while names such as ProposedSchemeName are std::string, so the
    // two cannot be assigned to each other directly.
    void FillColorBox(platform::TComboBox& box, uint32_t automatic, const char16_t* automaticName);
    void SelectColor(platform::TComboBox& box, uint32_t color);
    // A plain bool, not a counter: if nested code clears it, it is cleared for the outer code too.
    bool m_writing = false;
};

// The whole run, opened at a page; -1 opens the page shown last.
void ShowOptionsDialog(int32_t page);
// Fills the command seam.
void InstallOptionsDialog();
