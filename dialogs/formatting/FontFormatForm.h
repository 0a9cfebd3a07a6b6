#pragma once

#include "dialogs/formatting/UndefinedStateMenu.h"
#include "foundation/text/Formats.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <memory>
#include <string>

// Option flags of the font format dialog.
constexpr uint8_t kFontDlgUndefinedAllowed = 1;
constexpr uint8_t kFontDlgNoHighlight = 4;
constexpr uint8_t kFontDlgAnyHighlight = 8;

// The highlight of a find condition that matches any highlight.
constexpr int32_t kAnyHighlight = int32_t(0xFE000000u);

// A sample text a caller wants in the preview instead of the selection's;
// the caller clears it again after the dialog.
std::u16string& FontPreviewText();

// "Font Format": edits one character format; it never changes a document.
class TFontFormatForm : public TStdDlgForm {
public:
    TFontFormatForm(const TCharFormat& format, uint8_t flags, int32_t helpContext);

    const TCharFormat& Format() const { return m_format; }
    const std::string& FaceName() const { return m_face; }

    platform::TPageControl* PageControl;
    platform::TEdit* FontNameEdt;
    platform::TListBox* FontNameLstBx;
    TValidationEdit* FontSizeEdt;
    platform::TListBox* FontSizeLstBx;
    platform::TComboBox* ColorCmbBx;
    platform::TComboBox* HiliteCmbBx;
    platform::TComboBox* UStyleCmbBx;
    platform::TComboBox* UColorCmbBx;
    platform::TCheckBox* BoldChkBx;
    platform::TCheckBox* ItalicChkBx;
    platform::TCheckBox* StrikeChkBx;
    platform::TCheckBox* DblStrikeChkBx;
    platform::TCheckBox* SupChkBx;
    platform::TCheckBox* SubChkBx;
    platform::TCheckBox* SmallCapsChkBx;
    platform::TCheckBox* AllCapsChkBx;
    platform::TCheckBox* ShadChkBx;
    platform::TCheckBox* OutlChkBx;
    platform::TCheckBox* EmbossChkBx;
    platform::TCheckBox* EngraveChkBx;
    TUpDownEdit* CharScaleUpDnEdt;
    platform::TComboBox* IntervalTypeCmbBx;
    TUpDownEdit* IntervalValUpDnEdt;
    platform::TComboBox* LocatTypeCmbBx;
    TUpDownEdit* LocatValUpDnEdt;
    platform::TCheckBox* KerningChkBx;
    TUpDownEdit* KerningUpDnEdt;
    platform::TButton* CopyFrmtBtn;
    platform::TButton* PasteFrmtBtn;
    platform::TButton* DefBtn;
    platform::TPaintBox* PreviewBox;
    TDlgFormManager* DlgFormManager;

    // The handlers the controls call.
    void DlgFormManagerGetDataFromControls(platform::TComponent* sender);
    void DlgFormManagerSetDataToControls(platform::TComponent* sender);
    void ControlChange(platform::TComponent* sender);
    // The slot of the control becomes undefined (with undefined values allowed).
    void SetUndefinedState(platform::TControl* control);
    // The menu item: the control the menu was opened on becomes undefined.
    void SetUndefValMenuItemClick(platform::TComponent* sender);
    // The controls' menu; none unless undefined values are allowed.
    TUndefinedStateMenu* UndefinedStateMenu() const { return m_undefinedMenu.get(); }
    void DefBtnClick(platform::TComponent* sender);
    void CopyFrmtBtnClick(platform::TComponent* sender);
    void PasteFrmtBtnClick(platform::TComponent* sender);
    void DlgButtonClick(platform::TComponent* sender) override;

    // The face name and the edits are usable; says why not otherwise.
    bool Validate();
    // The sample between its underscores, as the preview draws it.
    std::u16string PreviewLine() const;
    // The preview drawn into an image of the box's size.
    platform::TImage RenderPreview() const;
    void PaintPreview(platform::TDeviceContext& dc) const;

private:
    void WriteControls();
    void FillColorBox(platform::TComboBox& box, const char* automatic, bool any);
    void ShowColor(platform::TComboBox& box, int32_t color);
    void ReadCheck(platform::TCheckBox& box, int slot);
    void WriteCheck(platform::TCheckBox& box, int32_t value, int32_t on);
    void ChooseFace(const std::string& face);

    TCharFormat m_format;
    std::string m_face;
    uint8_t m_flags;
    std::unique_ptr<TUndefinedStateMenu> m_undefinedMenu;
    bool m_writing = false;
    // The name edit is being typed in: the list follows without rewriting it.
    bool m_typingName = false;
};

// Edits the format in a modal dialog; on OK copies it back with the
// language undefined and answers true.
bool ShowFontFormatDialog(TCharFormat& format, uint8_t flags, int32_t helpContext);
