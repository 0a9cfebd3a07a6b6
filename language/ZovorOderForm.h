#pragma once

#include "platform/FontEngine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class THintWindow;
class TDeviceContext;
} // namespace platform

// Where the popup goes: screen positions of the caret's line and the left
// edge of the typed text.
struct TZovorOderPlacement {
    int32_t TextLeft = 0;
    int32_t LineTop = 0;
    int32_t LineBottom = 0;
};

// The word-completion popup: a small stay-on-top list under the caret that
// never takes the focus; the document window moves its selection.
class TZovorOderForm {
public:
    TZovorOderForm();
    ~TZovorOderForm();

    std::vector<std::u16string> Items;
    int32_t ItemIndex = 0;
    platform::TFontRef Font;

    // Shows the items; the remembered text is selected again when listed.
    void Show(std::vector<std::u16string> items, const TZovorOderPlacement& at, const std::u16string& remembered);
    void Hide();
    bool Visible() const;
    // Up and Down wrap around; the page keys move a list height less one.
    void MoveSelection(int32_t delta, bool wrap);
    void SelectFirst() { Select(0); }
    void SelectLast() { Select(int32_t(Items.size()) - 1); }
    int32_t VisibleRows() const { return m_rows; }
    std::u16string SelectedText() const;
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool Reversed() const { return m_reversed; }
    platform::THintWindow& Window() { return *m_window; }
    // Draws one item 2 pixels from the left edge of its row.
    void LstBxDrawItem(platform::TDeviceContext& dc, int32_t index, int32_t top, bool selected);

private:
    void Select(int32_t index);
    void Paint(platform::TDeviceContext& dc);
    int32_t ItemHeight() const;

    std::unique_ptr<platform::THintWindow> m_window;
    int32_t m_rows = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_top = 0;
    bool m_reversed = false;
};

// Null before the first showing.
TZovorOderForm* ZovorOderForm();
TZovorOderForm& EnsureZovorOderForm();
void FreeZovorOderForm();
