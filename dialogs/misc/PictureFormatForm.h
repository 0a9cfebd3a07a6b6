#pragma once

// The Picture dialog: size, scale and fitting of the selected pictures, with
// what they are and how large their data is.

#include "editing/ObjectSteps.h"
#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TDocObject;
class TValidationEdit;
namespace platform {
class TCheckBox;
class TLabel;
} // namespace platform

// A scale or fit flag that the pictures do not share.
constexpr int32_t kMixedValue = static_cast<int32_t>(0x80000000);

class TObjectFormatForm : public TStdDlgForm {
public:
    TObjectFormatForm(const std::vector<TDocObject*>& pictures, const std::vector<TObjectDisplayFormat>& records);

    TValidationEdit* WidthEdt;
    TValidationEdit* HeightEdt;
    TValidationEdit* HScaleEdt;
    TValidationEdit* VScaleEdt;
    platform::TCheckBox* LockChkBx;
    platform::TCheckBox* FitChkBx;
    platform::TLabel* FormatLbl;
    platform::TLabel* FileSizeLbl;
    platform::TLabel* PixelsLbl;

    // Working values: scales in thousandths of a percent.
    int32_t HScale = 100000;
    int32_t VScale = 100000;
    bool Lock = false;
    int32_t Fit = 0;
    bool SameSize = true;

    // Every record gets the whole-percent scales and the flags the dialog
    // stands at; a mixed value leaves each record's own.
    void StoreInto(std::vector<TObjectDisplayFormat>& records) const;
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void SizeChanged(bool width);
    void ScaleChanged(bool horizontal);
    void Refresh(platform::TControl* typing);
    void FillInfo();

    const std::vector<TDocObject*>& m_pictures;
    const std::vector<TObjectDisplayFormat>& m_records;
    bool m_guard = false;
};

// True on OK, with the records updated.
bool ShowPictureFormatDialog(const std::vector<TDocObject*>& pictures, std::vector<TObjectDisplayFormat>& records);
// The Format Picture command: the selected pictures, the one at the caret
// first, edited and applied as one undoable change.
bool RunFormatPictureCommand(TDoc& doc);
// "1,234,567" for the byte counts the dialog shows.
std::string WithThousandsSeparators(uint64_t value);
