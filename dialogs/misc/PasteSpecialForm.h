#pragma once

// The Paste Special dialog: which of the clipboard's formats a paste takes.

#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <functional>

namespace platform {
class TListBox;
} // namespace platform

class TPasteSpecialForm : public TStdDlgForm {
public:
    TPasteSpecialForm();
    ~TPasteSpecialForm() override;
    platform::TListBox* FormatList;
    // Lists the offered formats that the clipboard holds now.
    void ClipboardChanged();
    // The format of the selected item; 0 when none.
    int32_t ChosenFormat() const;

private:
    // The viewer that was in place before the dialog, which still gets
    // every change.
    std::function<void()> m_nextViewer;
};

// True on OK with a format chosen, which is remembered for the next time.
bool ShowPasteSpecialDialog(int32_t& format);
