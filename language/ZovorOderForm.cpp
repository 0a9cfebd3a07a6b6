#include "language/ZovorOderForm.h"

#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/Screen.h"
#include "platform/WorkArea.h"

#include <algorithm>

namespace {

constexpr int32_t kFrame = 2;          // the bevel on each side
constexpr int32_t kScrollBarWidth = 17;
constexpr int32_t kTextGap = 5;        // between the typed text and the frame

std::unique_ptr<TZovorOderForm>& FormSlot() {
    static std::unique_ptr<TZovorOderForm> form;
    return form;
}

} // namespace

TZovorOderForm::TZovorOderForm() : m_window(std::make_unique<platform::THintWindow>(nullptr)) {
    m_window->Color = 0xFFFFFF;
    m_window->OnPaint = [this](platform::THintWindow&, platform::TDeviceContext& dc) { Paint(dc); };
}

TZovorOderForm::~TZovorOderForm() = default;

int32_t TZovorOderForm::ItemHeight() const { return Font ? std::max(1, Font->Metrics().Height) : 16; }

void TZovorOderForm::Show(std::vector<std::u16string> items, const TZovorOderPlacement& at,
                          const std::u16string& remembered) {
    const bool wasVisible = Visible();
    Items = std::move(items);
    const int32_t itemHeight = ItemHeight();
    const int32_t screenHeight = std::max(1, platform::ScreenHeight());
    int32_t widest = 0;
    for (const std::u16string& item : Items)
        widest = std::max(widest, Font ? Font->TextWidth(item) : int32_t(item.size()) * 8);
    int32_t listWidth = widest + 8;
    if (screenHeight / 4 / itemHeight < int32_t(Items.size()))
        listWidth += kScrollBarWidth;
    m_rows = std::clamp(screenHeight * 2 / 5 / itemHeight, 1, std::max(1, int32_t(Items.size())));
    m_width = listWidth + 2 * kFrame;
    m_height = m_rows * itemHeight + 4 + 2 * kFrame;

    ItemIndex = 0;
    bool found = false;
    for (size_t i = 0; i < Items.size() && !remembered.empty(); ++i)
        if (Items[i] == remembered) {
            ItemIndex = int32_t(i);
            found = true;
        }
    const platform::TScreenRect work = platform::PrimaryWorkArea();
    int32_t top = at.LineBottom;
    m_reversed = false;
    if (work.Bottom > work.Top && top + m_height > work.Bottom) {
        top = at.LineTop - m_height;
        // Above the line the best candidate stays nearest the caret.
        if (!found) {
            std::reverse(Items.begin(), Items.end());
            ItemIndex = int32_t(Items.size()) - 1;
            m_reversed = true;
        }
    }
    int32_t left = at.TextLeft - kTextGap;
    if (wasVisible && top == m_top && left > m_window->Left())
        left = m_window->Left();
    if (work.Right > work.Left)
        left = std::clamp(left, work.Left, std::max(work.Left, work.Right - m_width));
    m_top = top;
    m_window->SetBounds(left, top, m_width, m_height);
    m_window->ShowNoActivate();
    m_window->Repaint();
}

void TZovorOderForm::Hide() { m_window->Hide(); }

bool TZovorOderForm::Visible() const { return m_window->Visible(); }

void TZovorOderForm::Select(int32_t index) {
    if (Items.empty())
        return;
    ItemIndex = std::clamp(index, 0, int32_t(Items.size()) - 1);
    m_window->Repaint();
}

void TZovorOderForm::MoveSelection(int32_t delta, bool wrap) {
    const int32_t count = int32_t(Items.size());
    if (count == 0)
        return;
    if (wrap)
        Select(((ItemIndex + delta) % count + count) % count);
    else
        Select(ItemIndex + delta);
}

std::u16string TZovorOderForm::SelectedText() const {
    return ItemIndex >= 0 && size_t(ItemIndex) < Items.size() ? Items[size_t(ItemIndex)] : std::u16string();
}

void TZovorOderForm::LstBxDrawItem(platform::TDeviceContext& dc, int32_t index, int32_t top, bool selected) {
    const int32_t h = ItemHeight();
    const platform::TRect r{kFrame, top, m_width - kFrame, top + h};
    dc.FillRect(r, selected ? platform::Rgb(0, 120, 215) : platform::Rgb(255, 255, 255));
    dc.SetTextColor(selected ? platform::Rgb(255, 255, 255) : 0);
    dc.ExtTextOut(r.Left + 2, r.Top, Items[size_t(index)]);
}

void TZovorOderForm::Paint(platform::TDeviceContext& dc) {
    if (Font)
        dc.SelectFont(Font);
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.SetPen({platform::TPenStyle::Solid, 1, platform::Rgb(128, 128, 128)});
    dc.SetBrush({platform::TBrushStyle::Null});
    dc.Rectangle({0, 0, m_width, m_height});
    const int32_t first = std::clamp(ItemIndex - m_rows + 1, 0, std::max(0, int32_t(Items.size()) - m_rows));
    for (int32_t row = 0; row < m_rows && size_t(first + row) < Items.size(); ++row)
        LstBxDrawItem(dc, first + row, kFrame + 2 + row * ItemHeight(), first + row == ItemIndex);
}

TZovorOderForm* ZovorOderForm() { return FormSlot().get(); }

TZovorOderForm& EnsureZovorOderForm() {
    if (!FormSlot())
        FormSlot() = std::make_unique<TZovorOderForm>();
    return *FormSlot();
}

void FreeZovorOderForm() { FormSlot().reset(); }
