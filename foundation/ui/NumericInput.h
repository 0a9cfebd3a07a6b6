#pragma once

#include "platform/Controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The numeric edit box of the dialogs: an integer value shown as a decimal
// with an implied number of digits after the separator and a unit ("12.5 pt"
// for 1250), or as Roman numerals, letters or note symbols; and the binding
// that keeps a dialog's controls and its data in step.

// Number styles of TValidationEdit.
constexpr int32_t kEditDecimal = 0, kEditUpperRoman = 1, kEditLowerRoman = 2, kEditUpperLetter = 3,
                  kEditLowerLetter = 4, kEditNoteSymbols = 9, kEditLeadingZero = 22;

// The typed decimal as the integer text of a fixed-point number with n
// digits after the separator ("12.345", 2 gives "1234"); empty for a text
// without digits. Extra digits are cut, not rounded.
std::string DecimalToFixedPointText(const std::string& text, int32_t n);

class TValidationEdit : public platform::TEdit {
public:
    explicit TValidationEdit(platform::TComponent* owner);

    int32_t Value() const { return m_value; }
    void SetValue(int32_t value);
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t NrOfDigitsAfterSeparator() const { return m_digits; }
    void SetNrOfDigitsAfterSeparator(int32_t n);
    const std::string& TailString() const { return m_tail; }
    void SetTailString(const std::string& tail);
    // The edit shows nothing and stands for no value (a mixed selection).
    bool Empty() const { return m_empty; }
    void SetEmpty(bool empty);
    platform::TNotifyEvent OnValueChanged;

    // Off while the edit changes its own text.
    bool TrackChanges = true;
    bool RangeCheck = true;
    // A dialog's own notation: true with the value when it reads the text.
    std::function<bool(const std::string& text, int32_t& value)> ParseText;
    int32_t NumberStyle = kEditDecimal;

    void Loaded() override;
    void UpdateText();
    std::string FormatValue(int32_t value) const;
    // The integer that the shown text stands for, as text; empty for none.
    std::string GetValueText() const;
    bool IsValid() const;
    void TakeValueFromText();
    // Brings the edit's page to the front, focuses it and says what is wrong.
    void ShowValidationError();

protected:
    void Change() override;

private:
    bool ParsedValue(int32_t& value) const;

    int32_t m_value = 0;
    int32_t m_digits = 2;
    std::string m_tail;
    std::string m_tailTrimmed;
    bool m_empty = false;
};

class TUpDownEdit : public TValidationEdit {
public:
    explicit TUpDownEdit(platform::TComponent* owner);
    ~TUpDownEdit() override;
    int32_t Increment = 10;
    platform::TUpDown* UpDown;
    platform::TNotifyEvent OnStep;

    // Cuts the value toward zero to a multiple of the step, then steps,
    // within Min and Max.
    void StepValue(int32_t step);
    void Loaded() override;
    // Places the arrows right of the edit, with its parent, state and height.
    void AttachUpDown();

protected:
    bool KeyDown(uint16_t& key, platform::TShiftState shift) override;
    void EnabledChanged() override;
    void VisibleChanged() override;

private:
    // Made without an owner: the arrows are the edit's own to free.
    bool m_ownsUpDown = false;
};

class TDlgFormManager : public platform::TComponent {
public:
    explicit TDlgFormManager(platform::TComponent* owner);

    void AddEdit(TValidationEdit* edit);
    const std::vector<TValidationEdit*>& Edits() const { return m_edits; }

    // Both are assigned before the manager is made active.
    platform::TNotifyEvent OnSetDataToControls;
    platform::TNotifyEvent OnGetDataFromControls;
    // Set once the dialog's controls are filled.
    bool Active = false;
    // Set around a write-back that must rewrite every control.
    bool WriteAll = false;
    platform::TControl* ChangingControl = nullptr;

    // The untouched list becomes every shown, enabled edit whose number is
    // still being typed (none with WriteAll).
    void CollectInvalidEdits();
    void ReleaseControl(platform::TControl* control);
    bool CanSetControl(platform::TControl* control) const;
    bool IsUsableValue(TValidationEdit* edit) const;
    // Reads every control into the dialog's data and writes the data back
    // into all others; the dialog's change handlers call it.
    void ControlChanged(platform::TControl* control);
    // False after reporting the first edit that holds no valid number.
    bool ValidateEdits();
    const std::vector<platform::TControl*>& UntouchedControls() const { return m_untouched; }

private:
    std::vector<TValidationEdit*> m_edits;
    std::vector<platform::TControl*> m_untouched;
};
