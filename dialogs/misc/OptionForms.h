#pragma once

// The Status Bar and Clip Library Options dialogs.

#include "foundation/ui/FormBase.h"

#include <array>
#include <cstdint>

namespace platform {
class TCheckBox;
class TEdit;
} // namespace platform

constexpr int kStatusBarPanelCount = 13;

// The caption of each status bar panel, by its bit in "SBarPanels".
const std::array<const char*, kStatusBarPanelCount>& StatusBarPanelCaptions();

class TCustomizeStatusBar : public TStdDlgForm {
public:
    TCustomizeStatusBar();
    std::array<platform::TCheckBox*, kStatusBarPanelCount> PanelChkBx{};
    // The panels in force when the dialog opened, put back on Cancel.
    uint16_t SavedPanels = 0;
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void PanelClick();
    bool m_guard = false;
};

// True on OK; the status bar shows each change at once, and Cancel puts the
// panels back as they were.
bool ShowStatusBarDialog();

class TOrganizeClipLibForm : public TStdDlgForm {
public:
    TOrganizeClipLibForm();
    platform::TEdit* FolderEdt;
    platform::TButton* ViewBtn;
    platform::TCheckBox* ReplaceChkBx;
};

void ShowClipLibraryOptions();
