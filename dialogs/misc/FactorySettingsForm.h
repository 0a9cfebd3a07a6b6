#pragma once

// The Factory Settings dialog: a test copy of the program that neither loads
// nor saves settings, or a restart on the factory settings.

#include "foundation/ui/FormBase.h"

#include <string>
#include <vector>

// The dialog's result when the user chose to switch to factory settings.
constexpr uint16_t kResultSwitchToFactory = 6;

class TFactSettingsForm : public TStdDlgForm {
public:
    TFactSettingsForm();
    platform::TButton* LaunchBtn;
    platform::TButton* SwitchBtn;

private:
    void LaunchClick();
    void SwitchClick();
};

// 6 when the user chose to switch to factory settings, else 2.
uint16_t ShowFactorySettingsDialog();
// The test copy's arguments: the program, then "-dls" and "-dss".
std::vector<std::string> TestCopyArguments();
// Brings a running test copy to the front, or starts one; false when
// neither could be done.
bool LaunchTestCopy();
