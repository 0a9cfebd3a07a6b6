#pragma once

#include "dialogs/formatting/UndefinedStateMenu.h"
#include "foundation/text/Formats.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"

#include <cstdint>
#include <memory>

// Option flags of the paragraph format dialog.
constexpr uint8_t kParDlgUndefinedAllowed = 1;
constexpr uint8_t kParDlgOutlineFixed = 2;

// "Paragraph Format": edits one paragraph format; it never changes a
// document. The page's height and text width bound the lengths.
class TParFormatForm : public TStdDlgForm {
public:
    TParFormatForm(const TParFormat& format, const TPageParams& page, uint8_t flags, int32_t helpContext);

    const TParFormat& Format() const { return m_format; }

    platform::TPageControl* PageControl;
    platform::TComboBox* AlignCmbBx;
    platform::TComboBox* OutlineLvlCmbBx;
    TUpDownEdit* LIUpDnEdt;
    TUpDownEdit* RIUpDnEdt;
    platform::TComboBox* FICmbBx;
    TUpDownEdit* FIUpDnEdt;
    TUpDownEdit* SpaceBeforeUpDnEdt;
    TUpDownEdit* SpaceAfterUpDnEdt;
    platform::TComboBox* LineSpacingCmbBx;
    TUpDownEdit* LineSpacingValUpDnEdt;
    platform::TCheckBox* ContextSpaceChkBx;
    platform::TCheckBox* KeepWithNextChkBx;
    platform::TCheckBox* KeepIntactChkBx;
    platform::TCheckBox* PageBreakChkBx;
    platform::TCheckBox* WidowOrphanChkBx;
    platform::TCheckBox* DontHyphChkBx;
    platform::TButton* CopyFrmtBtn;
    platform::TButton* PasteFrmtBtn;
    platform::TButton* DefBtn;
    TDlgFormManager* DlgFormManager;

    void DlgFormManagerGetDataFromControls(platform::TComponent* sender);
    void DlgFormManagerSetDataToControls(platform::TComponent* sender);
    void ControlChange(platform::TComponent* sender);
    void FICmbBxChange(platform::TComponent* sender);
    void FIChanged(platform::TComponent* sender);
    void LineSpacingCmbBxChange(platform::TComponent* sender);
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

    // The line-spacing edit counts lines (hundredths) rather than points.
    bool LinesMode() const { return m_linesMode; }

private:
    void WriteControls();
    // The left indent as the dialog shows it: where the first line starts
    // when it hangs out.
    int32_t ShownLeft() const;
    void SetStoredLeftFromShown(int32_t shown);
    void RewriteAll();
    void SetSpacingEdit(TUpDownEdit& edit, int32_t twips);
    void ReadCheck(platform::TCheckBox& box, int slot);
    void WriteCheck(platform::TCheckBox& box, int32_t value);
    void SetLinesMode(bool lines);

    TParFormat m_format;
    TPageParams m_page;
    uint8_t m_flags;
    std::unique_ptr<TUndefinedStateMenu> m_undefinedMenu;
    bool m_writing = false;
    bool m_linesMode = true;
};

// Edits the format in a modal dialog; on OK copies it back and answers true.
bool ShowParagraphFormatDialog(TParFormat& format, const TPageParams& page, uint8_t flags, int32_t helpContext);
