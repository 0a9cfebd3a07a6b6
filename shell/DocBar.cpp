/*
 * Keeps one button per document in m_buttons and lays them out either in rows across the bar or in
 * one column down it, adding two scroll buttons when they don't all fit. Changes to the list, the
 * active button or the side end in Rebuild, which works out the bounds and visibility that
 * painting and hit tests then read. Mouse input becomes activating, closing, reordering or row
 * resizing, and the outcome goes to the owner through Hooks. The hot, dragged and active buttons
 * are held as indices, with -1 for none, so they have to be put right before a layout whenever the
 * list changes.
 */
#include "shell/DocBar.h"

#include "foundation/drawing/Colors.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/TextUtils.h"
#include "platform/Cursor.h"
#include "platform/FontEngine.h"
#include "platform/FormFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

using platform::TDeviceContext;
using platform::TPoint;
using platform::TRect;

namespace {

// The program's cursors of a button drag: the insertion and the removal.
constexpr platform::TCursorId kCursorDragText = 8;
constexpr platform::TCursorId kCursorDragRemove = 44;

// The width a button is reckoned at when deciding whether all of them fit; the layout then
// stretches or narrows it.
constexpr int32_t kButtonWidth = 80;
constexpr int32_t kWidestButton = 160;
constexpr int32_t kScrollButtonWidth = 14;
// In pixels along either axis; a shorter movement with the button held still counts as a click.
constexpr int32_t kDragThreshold = 5;
// Beyond this margin around the bar a dropped button closes its document.
constexpr int32_t kRemoveMargin = 10;
// Limits both the stored option and the rows that dragging the inner edge can reach.
constexpr int32_t kMaxRows = 5;
constexpr int32_t kCloseGlyphSize = 9; // the close glyph; its button is 2 pixels larger
constexpr int32_t kNarrowestAcross = 185;

platform::TColorRef Ref(TColor color) { return platform::TColorRef(uint32_t(color)); }

// Right and bottom are exclusive, so of two buttons that share an edge only one contains a point
// on it.
bool Inside(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Lower case lets ".TXT" and ".txt" share one cached icon. The cast matters because tolower is
// undefined for negative char values, which bytes above 127 can be.
std::string LowerExtension(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Rounds to the nearest whole number, halves away from zero: 39 / 23 gives 2 where integer
// division would give 1.
int32_t RoundDiv(int32_t a, int32_t b) { return int32_t(std::lround(double(a) / double(b))); }

} // namespace

// The row height has to be set before SetBounds, since WantedHeight multiplies it by the number of
// rows.
TDocBar::TDocBar() : platform::TPaintBox(nullptr) {
    m_rowHeight = ScaleByDpi(23);
    platform::TFontRequest request;
    request.FaceName = platform::FormFontFamilies().front();
    request.Height = -platform::FormFontPixelSize();
    m_font = platform::MakeFont(request);
    Color = uint32_t(SystemColor(TSystemColor::ButtonFace));
    // The tag's sign is the scroll direction: ScrollBy multiplies its step by it and Paint points
    // the arrow by it.
    m_prev.Tag = -1;
    m_next.Tag = 1;
    SetBounds(0, 0, kButtonWidth, WantedHeight());
    OnPaint = [this](platform::TPaintBox&, TDeviceContext& dc) { Paint(dc); };
    OnMouseDown = [this](platform::TPaintBox&, int x, int y) { MouseDown(x, y); };
    OnMouseMove = [this](platform::TPaintBox&, int x, int y) { MouseMove(x, y); };
    OnMouseUp = [this](platform::TPaintBox&, int x, int y) { MouseUp(x, y); };
    OnRightMouseDown = [this](platform::TPaintBox&, int x, int y) { RightMouseDown(x, y); };
    OnMouseLeave = [this](platform::TPaintBox&) { MouseLeft(); };
    OnDblClick = [this](platform::TComponent*) { DoubleClick(); };
    OnDragOver = [this](platform::TPaintBox&, const platform::TBoxDragInfo& drag) { return DragOver(drag); };
    OnDragLeave = [this](platform::TPaintBox&) { DragLeave(); };
    OnDrop = [this](platform::TPaintBox&, const platform::TBoxDragInfo& drag) { Drop(drag); };
    SetAcceptsDrags(true);
}

TDocBar::~TDocBar() = default;

// The clamp keeps a stored value of 0 or less from reaching the layout, which divides by the row
// count.
int32_t TDocBar::Rows() const { return std::clamp(Options().DocBarRows, 1, kMaxRows); }

// The 3 or 5 is the margin above the first row and must match m in LayOutAcross. With one row 23
// pixels high, a bottom bar is 29 high and a top bar 31.
int32_t TDocBar::WantedHeight() const { return Rows() * m_rowHeight + (m_side == kDocBarBottom ? 3 : 5) + 3; }

// Without a font the width is a rough 6 pixels for each byte.
int32_t TDocBar::TextWidth(const std::string& text) const {
    if (!m_font)
        return int32_t(text.size()) * 6;
    return m_font->TextWidth(Utf8ToWide(text));
}

// PaintButton starts the text 24 pixels in, so a caption up to width - 35 leaves 11 pixels free at
// the right. A longer one is cut to width - 45, the other 10 pixels being room for the dots: at
// width 80 a text of 45 stays whole, while one of 46 is cut to 35 or less.
std::string TDocBar::FitCaption(const std::string& full, int32_t width) const {
    if (TextWidth(full) <= width - 35)
        return full;
    std::string cut = full;
    // File names are UTF-8: a character goes with all its bytes.
    while (!cut.empty() && TextWidth(cut) > width - 45) {
        // Continuation bytes have the form 10xxxxxx. They go first and the pop after this loop
        // takes the lead byte, so a two-byte character never leaves half of itself behind; for
        // ASCII only that last pop runs.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
        if (!cut.empty())
            cut.pop_back();
    }
    return cut + "...";
}

// --- Buttons ----------------------------------------------------------------------

void TDocBar::AddButton(const std::string& name, const std::string& hint, TDoc* doc, const std::string& iconFile) {
    auto button = std::make_unique<TDocBarButton>();
    button->Bar = this;
    button->Doc = doc;
    button->Hint = hint;
    button->IconFile = iconFile;
    button->Flat = Options().FlatDocBar;
    button->FullCaption = Options().DocBarFileExts ? name : std::filesystem::path(name).stem().string();
    // A name such as "dir/" has no stem; the whole name then serves, so the button isn't left
    // without a caption.
    if (button->FullCaption.empty())
        button->FullCaption = name;
    m_buttons.push_back(std::move(button));
    UpdateIcon(int32_t(m_buttons.size()) - 1);
    Rebuild(false);
}

// An index out of range is ignored. The hot index is corrected before Rebuild because Rebuild
// looks up the hot button in the list: with button 4 hot, removing button 1 makes it 3.
void TDocBar::RemoveButton(int32_t index) {
    if (index < 0 || index >= ButtonCount())
        return;
    if (m_hotIndex == index) {
        m_hotIndex = -1;
        m_closeVisible = false;
    } else if (m_hotIndex > index) {
        --m_hotIndex;
    }
    if (m_dragIndex == index)
        m_dragIndex = -1;
    m_buttons.erase(m_buttons.begin() + index);
    if (m_activeIndex >= ButtonCount())
        m_activeIndex = -1;
    Rebuild(false);
}

// The indices are reset before Rebuild, which would otherwise look up a hot button in the emptied
// list.
void TDocBar::Clear() {
    m_buttons.clear();
    m_hotIndex = m_dragIndex = m_activeIndex = -1;
    m_closeVisible = false;
    m_firstVisible = 0;
    Rebuild(false);
}

// Searches from the end, so the last button wins if several hold the same document.
int32_t TDocBar::IndexOfDoc(const TDoc* doc) const {
    for (int32_t i = ButtonCount() - 1; i >= 0; --i)
        if (m_buttons[size_t(i)]->Doc == doc)
            return i;
    return -1;
}

TDoc* TDocBar::HotDoc() const { return m_hotIndex >= 0 ? m_buttons[size_t(m_hotIndex)]->Doc : nullptr; }

// The index isn't checked here: it has to be -1 or that of an existing button, as MouseUp looks up
// the active document with it. With ensureVisible the bar scrolls just far enough to show the
// button.
void TDocBar::SetActive(int32_t index, bool ensureVisible) {
    m_activeIndex = index;
    Rebuild(ensureVisible);
}

// Each button carries its own copy of the option, so a change has to be written into all of them;
// the scroll buttons read the option when painted.
void TDocBar::UpdateFlat() {
    for (auto& button : m_buttons)
        button->Flat = Options().FlatDocBar;
    Invalidate();
}

// A special glyph for the document comes first, then the icon of the file's type. The caption is
// fitted again to the button's present width.
void TDocBar::UpdateIcon(int32_t index) {
    if (index < 0 || index >= ButtonCount())
        return;
    TDocBarButton& button = *m_buttons[size_t(index)];
    std::shared_ptr<const platform::TImage> glyph;
    if (Hooks.SpecialGlyph && button.Doc)
        glyph = Hooks.SpecialGlyph(*button.Doc);
    if (!glyph) {
        const std::string ext = LowerExtension(button.IconFile);
        auto it = m_icons.find(ext);
        // Each extension is asked for once. A null answer is stored too, so Hooks.FileTypeIcon has
        // to be set before the first button with that extension is added.
        if (it == m_icons.end())
            it = m_icons.emplace(ext, Hooks.FileTypeIcon ? Hooks.FileTypeIcon(ext) : nullptr).first;
        glyph = it->second;
    }
    button.Glyph = glyph;
    button.Caption = FitCaption(button.FullCaption, button.Width);
    Invalidate();
}

void TDocBar::SetSide(uint8_t side) {
    side = std::clamp<uint8_t>(side, kDocBarTop, kDocBarRight);
    if (side == m_side)
        return;
    m_side = side;
    // A page holds a different number of buttons across and down, so the old scroll position has
    // no meaning on the new side; Rebuild then scrolls to the active button.
    m_firstVisible = 0;
    Rebuild(true);
}

// --- Layout -----------------------------------------------------------------------

void TDocBar::Rebuild(bool ensureVisible) {
    // Everything starts hidden and the layout shows only what lies on the current page. Hidden
    // buttons keep their old bounds, which is why hit tests have to check Visible first.
    for (auto& button : m_buttons) {
        button->Visible = false;
        button->Down = false;
    }
    m_prev.Visible = m_next.Visible = false;
    if (Across())
        LayOutAcross(ensureVisible);
    else
        LayOutDown(ensureVisible);
    // The hot button may have been scrolled out of the page; its close button must not stay behind
    // over another one.
    if (m_hotIndex >= 0 && !m_buttons[size_t(m_hotIndex)]->Visible) {
        m_hotIndex = -1;
        m_closeVisible = false;
    }
    // Taken after the layout, since LayOutAcross may change the bar's own size. Paint compares
    // against these values and would lay out again if they were the earlier ones.
    m_laidOutWidth = Width();
    m_laidOutHeight = Height();
    Invalidate();
}

void TDocBar::LayOutAcross(bool ensureVisible) {
    const int32_t rows = Rows(), n = ButtonCount(), h = m_rowHeight;
    const int32_t m = m_side == kDocBarBottom ? 3 : 5;
    // At 185 pixels or more, the w0 - 34 left beside the scroll buttons and margins always holds
    // at least one button of 80.
    if (Height() != WantedHeight() || Width() < kNarrowestAcross)
        SetBounds(Left(), Top(), std::max(Width(), kNarrowestAcross), WantedHeight());
    const int32_t w0 = Width();
    // The button count rounded up to full rows, and at least one column even for an empty bar, so
    // nothing below divides by zero. Five buttons in 2 rows make 6 places in 3 columns.
    const int32_t places = std::max(rows, (n + rows - 1) / rows * rows);
    const int32_t columns = places / rows;
    int32_t w = 0;
    // All buttons fit without scrolling. Five buttons in 2 rows on a bar 600 wide: the width is
    // first capped at 160, three go in a row, and as that is fewer than all five they are
    // stretched to 594 / 3 = 198. The cap thus holds only when a single row takes them all.
    if ((w0 - 6) * rows > kButtonWidth * places) {
        w = std::min(kWidestButton, (w0 - 6) / columns);
        m_perRow = std::max(1, std::min(n, (w0 - 6) / w));
        if (m_perRow < n)
            w = (w0 - 6) / m_perRow;
        m_firstVisible = 0;
    } else {
        // Narrower buttons once a page shows only a third of them.
        m_perRow = (columns * kButtonWidth + 6) / w0 >= 3 ? (w0 - 34) / 60 : (w0 - 34) / kButtonWidth;
        // Twelve buttons in one row on a bar 300 wide need 966 pixels, three times the bar, so 266
        // / 60 = 4 are shown, each 66 wide. With ten the ratio is 2 and 266 / 80 = 3 are shown,
        // each 88 wide.
        m_perRow = std::max(1, m_perRow);
        const int32_t page = std::min(n, rows * m_perRow);
        m_perRow = std::max(1, page / rows);
        w = (w0 - 34) / m_perRow;
        // Stops at the last full page, so removing buttons or widening the bar leaves no gap at
        // the end.
        m_firstVisible = std::max(0, std::min(m_firstVisible, n - page));
        if (ensureVisible && m_activeIndex >= 0) {
            if (m_activeIndex < m_firstVisible)
                m_firstVisible = m_activeIndex;
            else if (m_activeIndex >= m_firstVisible + page)
                m_firstVisible = m_activeIndex - page + 1;
        }
        // A scroll button is visible whenever the bar scrolls but enabled only if there is
        // something further on its side.
        m_prev = {-1, "3", {3, m, 3 + kScrollButtonWidth, m + rows * h}, true, m_firstVisible > 0};
        m_next = {1, "4", {w0 - 17, m, w0 - 17 + kScrollButtonWidth, m + rows * h}, true, m_firstVisible + page < n};
    }
    // Rows that stay empty are put above the buttons, so the buttons sit in the lowest rows. With
    // 3 rows of 4 places and 5 buttons, (12 - 5) / 4 = 1 row stays empty. DropSlotAt has to
    // subtract the same number.
    m_emptyRows = std::max(0, rows * m_perRow - n) / m_perRow;
    const int32_t offset = m_prev.Visible ? kScrollButtonWidth : 0;
    for (int32_t i = m_firstVisible; i < n && i < m_firstVisible + rows * m_perRow; ++i) {
        TDocBarButton& b = *m_buttons[size_t(i)];
        // Fitting measures the text again for each character it cuts, so it is done only when the
        // width changed.
        if (b.Width != w) {
            b.Caption = FitCaption(b.FullCaption, w);
            b.Width = w;
        }
        // Buttons fill a row from the left before the next one starts. With 4 in a row, each 66
        // wide, and scroll buttons shown, the sixth on the page is second in its row at 14 + 66 +
        // 3 = 83.
        const int32_t left = offset + (i - m_firstVisible) % m_perRow * w + 3;
        const int32_t top = ((i - m_firstVisible) / m_perRow + m_emptyRows) * h + m;
        b.Bounds = {left, top, left + w, top + h};
        b.Visible = true;
        b.Down = i == m_activeIndex;
    }
}

// One column, always as wide as the bar less 3 pixels at each side. Unlike LayOutAcross it takes
// the bar's size as it is and never changes it.
void TDocBar::LayOutDown(bool ensureVisible) {
    const int32_t n = ButtonCount(), h = m_rowHeight, m = 5;
    const int32_t w0 = Width(), h0 = Height();
    m_emptyRows = 0;
    if (n * h + m + 3 < h0) {
        m_perRow = std::max(1, (h0 - m - 3) / h);
        m_firstVisible = 0;
    } else {
        // 31 pixels go to the two scroll buttons and the margin below them.
        m_perRow = std::max(1, (h0 - m - 31) / h);
        m_firstVisible = std::max(0, std::min(m_firstVisible, n - m_perRow));
        if (ensureVisible && m_activeIndex >= 0) {
            if (m_activeIndex < m_firstVisible)
                m_firstVisible = m_activeIndex;
            else if (m_activeIndex >= m_firstVisible + m_perRow)
                m_firstVisible = m_activeIndex - m_perRow + 1;
        }
        // The height left over by whole buttons is shared between the scroll buttons. At a height
        // of 300 with rows of 23, 264 holds 11 buttons and leaves 11, so the first scroll button
        // is 5 + 14 = 19 high and the second takes the rest.
        const int32_t prevHeight = std::max(0, h0 - m - 31) % h / 2 + 14;
        m_prev = {-1, "5", {3, m, w0 - 3, m + prevHeight}, true, m_firstVisible > 0};
        const int32_t nextTop = m + prevHeight + m_perRow * h;
        m_next = {1, "6", {3, nextTop, w0 - 3, std::max(nextTop + 1, h0 - 3)}, true, m_firstVisible + m_perRow < n};
    }
    const int32_t offset = m_prev.Visible ? m_prev.Bounds.Height() : 0;
    for (int32_t i = m_firstVisible; i < n && i < m_firstVisible + m_perRow; ++i) {
        TDocBarButton& b = *m_buttons[size_t(i)];
        if (b.Width != w0 - 6) {
            b.Caption = FitCaption(b.FullCaption, w0 - 6);
            b.Width = w0 - 6;
        }
        const int32_t top = offset + (i - m_firstVisible) * h + 3;
        b.Bounds = {3, top, w0 - 3, top + h};
        b.Visible = true;
        b.Down = i == m_activeIndex;
    }
}

// Moves by a page less one button, so one stays in view for orientation: with 6 on a page the
// first goes from 0 to 5. Rebuild is told not to ensure visibility, or it would scroll straight
// back to the active button.
void TDocBar::ScrollBy(int32_t tag) {
    const int32_t page = Across() ? Rows() * m_perRow : m_perRow;
    const int32_t step = std::max(1, page - 1);
    m_firstVisible = std::max(0, std::min(ButtonCount() - page, std::max(0, m_firstVisible + tag * step)));
    Rebuild(false);
}

// --- Hit tests --------------------------------------------------------------------

int32_t TDocBar::ButtonAt(int32_t x, int32_t y) const {
    for (int32_t i = ButtonCount() - 1; i >= 0; --i) {
        const TDocBarButton& b = *m_buttons[size_t(i)];
        if (b.Visible && Inside(b.Bounds, x, y))
            return i;
    }
    return -1;
}

// Returns the index a button would be inserted in front of, from 0 up to the count, or -1 outside
// the bar or when nothing is shown. The middle of a button decides: one from 3 to 83 gives its own
// index at x = 40 and the next at x = 50. The corner, if asked for, is where the insertion mark
// starts.
int32_t TDocBar::DropSlotAt(int32_t x, int32_t y, TPoint* corner) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return -1;
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < ButtonCount(); ++i)
        if (m_buttons[size_t(i)]->Visible)
            shown.push_back(i);
    if (shown.empty())
        return -1;
    auto result = [&](int32_t index, TPoint at) {
        if (corner)
            *corner = at;
        return index;
    };
    if (Across()) {
        // The row under the pointer, among the rows that hold buttons.
        const int32_t h = m_rowHeight;
        // Pointing above or below the filled rows counts as the nearest filled one. As the shown
        // buttons follow one another from m_firstVisible, each row up to lastRow holds at least
        // one, so last is always set after the loop.
        int32_t row = std::min(Rows() - 1, std::max(0, (y - 3) / h)) - m_emptyRows;
        const int32_t lastRow = (shown.back() - m_firstVisible) / m_perRow;
        row = std::clamp(row, 0, lastRow);
        int32_t last = -1;
        for (int32_t i : shown) {
            if ((i - m_firstVisible) / m_perRow != row)
                continue;
            const TRect& r = m_buttons[size_t(i)]->Bounds;
            if ((r.Left + r.Right) / 2 > x)
                return result(i, {r.Left, r.Top});
            last = i;
        }
        const TRect& r = m_buttons[size_t(last)]->Bounds;
        return result(last + 1, {r.Right, r.Top});
    }
    for (int32_t i : shown) {
        const TRect& r = m_buttons[size_t(i)]->Bounds;
        if ((r.Top + r.Bottom) / 2 > y)
            return result(i, {r.Left, r.Top});
    }
    const TRect& r = m_buttons[size_t(shown.back())]->Bounds;
    return result(shown.back() + 1, {r.Left, r.Bottom});
}

// Within 10 pixels outside the bar nothing happens, so a slight slip doesn't close a document: x =
// -10 gives None, x = -11 gives Close. The slot is written only for Move.
TDocBarDropKind TDocBar::DropKindAt(int32_t dragged, int32_t x, int32_t y, int32_t* slot) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
        const bool near = x >= -kRemoveMargin && y >= -kRemoveMargin && x < Width() + kRemoveMargin &&
                          y < Height() + kRemoveMargin;
        return near ? TDocBarDropKind::None : TDocBarDropKind::Close;
    }
    const int32_t at = DropSlotAt(x, y);
    // Both the slot before the dragged button and the one after it leave the order as it is: for
    // button 2 these are slots 2 and 3.
    if (at < 0 || at == dragged || at == dragged + 1)
        return TDocBarDropKind::None;
    if (slot)
        *slot = at;
    return TDocBarDropKind::Move;
}

// The edge away from the window's border, 2 pixels deep: the lower one for a top bar, the upper
// one for a bottom bar. A bar laid out down has no rows to resize.
bool TDocBar::OnInnerEdge(int32_t y) const {
    if (!Across())
        return false;
    return m_side == kDocBarTop ? y >= Height() - 2 && y < Height() : y >= 0 && y < 2;
}

// --- Mouse ------------------------------------------------------------------------

void TDocBar::SetHot(int32_t index) {
    if (index == m_hotIndex)
        return;
    m_hotIndex = index;
    m_closeVisible = index >= 0;
    if (index >= 0) {
        const TRect& r = m_buttons[size_t(index)]->Bounds;
        const int32_t size = kCloseGlyphSize + 2;
        // An 11 pixel square in the button's upper right corner, 2 pixels in from both edges.
        m_closeBounds = {r.Right - size - 2, r.Top + 2, r.Right - 2, r.Top + 2 + size};
    }
    Invalidate();
}

// The order decides what a press means where areas overlap: the resizing edge first, then the
// scroll buttons, then the close button lying over its document button, and last the button
// itself. Activating waits for MouseUp, since the press may begin a drag.
void TDocBar::MouseDown(int32_t x, int32_t y) {
    m_mouse = {x, y};
    if (OnInnerEdge(y)) {
        m_resizing = true;
        return;
    }
    for (TDocBarScrollButton* s : {&m_prev, &m_next})
        if (s->Visible && Inside(s->Bounds, x, y)) {
            // A disabled scroll button still takes the click.
            if (s->Enabled)
                ScrollBy(s->Tag);
            return;
        }
    if (m_closeVisible && Inside(m_closeBounds, x, y)) {
        // The document is fetched and the hot state cleared before the hook runs, because closing
        // may remove the button the index refers to.
        TDoc* doc = HotDoc();
        m_hotIndex = -1;
        m_closeVisible = false;
        Invalidate();
        if (doc && Hooks.Close)
            Hooks.Close(*doc);
        return;
    }
    m_dragIndex = ButtonAt(x, y);
    if (m_dragIndex >= 0) {
        TDocBarButton& b = *m_buttons[size_t(m_dragIndex)];
        // Kept relative to the button's corner, so MouseMove can measure how far the pointer has
        // gone.
        b.DownPoint = {x - b.Bounds.Left, y - b.Bounds.Top};
        b.Dragging = false;
    }
}

void TDocBar::MouseMove(int32_t x, int32_t y) {
    m_mouse = {x, y};
    if (m_resizing) {
        // The distance from the bar's outer edge to the pointer, rounded to whole rows: with rows
        // of 23, 45 pixels give 39 / 23, so 2 rows. Rows() reads the option written here, so the
        // layout and the hook run only when the count really changes.
        const int32_t inner = m_side == kDocBarTop ? y : Height() - y;
        const int32_t rows = std::max(1, std::min(kMaxRows, RoundDiv(inner - 6, m_rowHeight)));
        if (rows != Rows()) {
            Options().DocBarRows = rows;
            Rebuild(false);
            if (Hooks.RowsChanged)
                Hooks.RowsChanged();
        }
        return;
    }
    if (m_dragIndex >= 0) {
        TDocBarButton& b = *m_buttons[size_t(m_dragIndex)];
        if (!b.Dragging) {
            const int32_t dx = x - b.Bounds.Left - b.DownPoint.X, dy = y - b.Bounds.Top - b.DownPoint.Y;
            if (std::abs(dx) < kDragThreshold && std::abs(dy) < kDragThreshold)
                return;
            // Stays set until the button is released or the drag cancelled; moving back to the
            // start doesn't turn it into a click again.
            b.Dragging = true;
        }
        m_hotIndex = -1;
        m_closeVisible = false;
        int32_t slot = -1;
        const TDocBarDropKind kind = DropKindAt(m_dragIndex, x, y, &slot);
        platform::TCursorId cursor = platform::crNo;
        if (kind == TDocBarDropKind::Close)
            cursor = kCursorDragRemove;
        else if (kind == TDocBarDropKind::Move)
            cursor = kCursorDragText;
        platform::SetCursorNow(*this, cursor);
        // Painted again at each move, since the insertion mark is drawn from m_mouse.
        Invalidate();
        return;
    }
    platform::SetCursorNow(*this, OnInnerEdge(y) ? platform::crSizeNS : platform::crDefault);
    const int32_t over = ButtonAt(x, y);
    if (over >= 0)
        SetHot(over);
    else
        CheckHotButton(x, y);
}

void TDocBar::MouseUp(int32_t x, int32_t y) {
    m_mouse = {x, y};
    if (m_resizing) {
        m_resizing = false;
        return;
    }
    // The drag ends before any hook is called, and the index is checked again because the list may
    // have become shorter since the press.
    const int32_t index = m_dragIndex;
    m_dragIndex = -1;
    if (index < 0 || index >= ButtonCount())
        return;
    TDocBarButton& b = *m_buttons[size_t(index)];
    TDoc* doc = b.Doc;
    if (!b.Dragging) {
        if (Inside(b.Bounds, x, y) && doc && Hooks.Activate)
            Hooks.Activate(*doc);
        return;
    }
    b.Dragging = false;
    platform::SetCursorNow(*this, platform::crDefault);
    Invalidate();
    int32_t slot = -1;
    switch (DropKindAt(index, x, y, &slot)) {
    case TDocBarDropKind::None: return;
    case TDocBarDropKind::Close:
        if (doc && Hooks.Close)
            Hooks.Close(*doc);
        return;
    case TDocBarDropKind::Move: break;
    }
    // The slot counts the dragged button, which is taken out first, so slots behind it move down
    // by one: button 1 dropped at slot 4 ends at index 3, while button 4 dropped at slot 1 ends at
    // 1.
    const int32_t target = slot > index ? slot - 1 : slot;
    // The active button is remembered by its document, as the move may shift its index.
    TDoc* active = m_activeIndex >= 0 ? m_buttons[size_t(m_activeIndex)]->Doc : nullptr;
    auto moved = std::move(m_buttons[size_t(index)]);
    m_buttons.erase(m_buttons.begin() + index);
    m_buttons.insert(m_buttons.begin() + target, std::move(moved));
    if (active)
        m_activeIndex = IndexOfDoc(active);
    Rebuild(false);
    // Called once the bar is already in the new order, with the old index and the final one.
    if (Hooks.MoveDocument)
        Hooks.MoveDocument(index, target);
}

void TDocBar::RightMouseDown(int32_t x, int32_t y) {
    // During a drag or a resize the right button cancels instead of opening the menu.
    if (DraggingButton() || m_resizing) {
        CancelMouse();
        return;
    }
    if (Hooks.ShowPopupMenu) {
        const TPoint screen = ClientToScreen({x, y});
        Hooks.ShowPopupMenu(screen.X, screen.Y);
    }
}

void TDocBar::DoubleClick() {
    // The event brings no position, so the one from the last mouse event is used.
    if (OnInnerEdge(m_mouse.Y) && Hooks.ToggleBar)
        Hooks.ToggleBar();
}

void TDocBar::MouseLeft() {
    // No button's bounds contain (-1, -1), so the hot state is dropped; during a drag or a resize
    // it is left alone.
    if (m_dragIndex < 0 && !m_resizing)
        CheckHotButton(-1, -1);
}

// Gives up a drag without moving or closing anything. Rows already changed by resizing stay, as
// MouseMove has stored them.
void TDocBar::CancelMouse() {
    m_resizing = false;
    if (m_dragIndex >= 0 && m_dragIndex < ButtonCount())
        m_buttons[size_t(m_dragIndex)]->Dragging = false;
    m_dragIndex = -1;
    platform::SetCursorNow(*this, platform::crDefault);
    Invalidate();
}

void TDocBar::CheckHotButton(int32_t x, int32_t y) {
    if (m_hotIndex < 0)
        return;
    if (Inside(m_buttons[size_t(m_hotIndex)]->Bounds, x, y))
        return;
    m_hotIndex = -1;
    m_closeVisible = false;
    Invalidate();
}

// --- Outside drags ----------------------------------------------------------------

platform::TBoxDropEffect TDocBar::DragOver(const platform::TBoxDragInfo& drag) {
    using platform::TBoxDropEffect;
    if (!Options().DragDrop)
        return TBoxDropEffect::None;
    const int32_t index = ButtonAt(drag.X, drag.Y);
    TDoc* doc = index >= 0 ? m_buttons[size_t(index)]->Doc : nullptr;
    // With the hook set, DragOverDoc isn't written here, so the hook is called again at each move
    // until DragOverDoc holds the document under the pointer.
    if (doc != DragOverDoc) {
        if (Hooks.DragOverButton)
            Hooks.DragOverButton(doc);
        else
            DragOverDoc = doc;
    }
    if (!doc || (!drag.CanCopy && !drag.CanMove))
        return TBoxDropEffect::None;
    // Moving is preferred where the source allows it; Ctrl alone asks for a copy, while Ctrl with
    // Shift still moves.
    return drag.CanMove && !(drag.Ctrl && !drag.Shift) ? TBoxDropEffect::Move : TBoxDropEffect::Copy;
}

void TDocBar::DragLeave() {
    // Called before DragOverDoc is cleared, so the hook can still read which document was under
    // the pointer; Drop keeps the same order.
    if (Hooks.DragEnded)
        Hooks.DragEnded(false, false);
    DragOverDoc = nullptr;
}

void TDocBar::Drop(const platform::TBoxDragInfo& drag) {
    if (Hooks.DragEnded)
        Hooks.DragEnded(true, drag.HasFiles);
    DragOverDoc = nullptr;
}

// --- Painting ---------------------------------------------------------------------

void TDocBar::Paint(TDeviceContext& dc) {
    // A completed size change lays the buttons out for the new size.
    if (Width() != m_laidOutWidth || Height() != m_laidOutHeight)
        Rebuild(false);
    if (m_side != kDocBarBottom)
        DrawEtchedHLine(dc, 0, Width(), 0);
    if (Left() != 0) {
        Draw3DFrame(dc, {0, 0, 2, Height()}, SystemColor(TSystemColor::ButtonShadow), RgbColor(255, 255, 255));
    }
    dc.SelectFont(m_font);
    dc.SetBkMode(platform::TBkMode::Transparent);
    for (int32_t i = 0; i < ButtonCount(); ++i)
        if (m_buttons[size_t(i)]->Visible)
            PaintButton(dc, *m_buttons[size_t(i)], i == m_hotIndex);
    const TColor shadow = SystemColor(TSystemColor::ButtonShadow);
    const TColor text = SystemColor(TSystemColor::WindowText);
    for (const TDocBarScrollButton* s : {&m_prev, &m_next}) {
        if (!s->Visible)
            continue;
        const TRect& r = s->Bounds;
        if (!Options().FlatDocBar)
            Draw3DFrame(dc, r, RgbColor(255, 255, 255), shadow);
        // An arrow pointing back or forward along the bar.
        const int32_t cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        const TColor arrow = s->Enabled ? text : shadow;
        // Four strips, each one pixel thick, with lengths 1, 3, 5 and 7. The back arrow begins
        // with its point, the forward arrow ends with it.
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t d = s->Tag < 0 ? k : 3 - k;
            if (Across())
                dc.FillRect({cx - 2 + k, cy - d, cx - 1 + k, cy + d + 1}, Ref(arrow));
            else
                dc.FillRect({cx - d, cy - 2 + k, cx + d + 1, cy - 1 + k}, Ref(arrow));
        }
    }
    // Drawn after the buttons, so that it covers the end of the hot button's caption.
    if (m_closeVisible) {
        const TRect& r = m_closeBounds;
        dc.FillRect(r, Ref(SystemColor(TSystemColor::ButtonFace)));
        Draw3DFrame(dc, r, RgbColor(255, 255, 255), shadow);
        // Two diagonals of 5 pixels, which cross in the middle of the 11 pixel square.
        for (int32_t k = 0; k < kCloseGlyphSize - 4; ++k) {
            dc.FillRect({r.Left + 3 + k, r.Top + 3 + k, r.Left + 4 + k, r.Top + 4 + k}, Ref(text));
            dc.FillRect({r.Right - 4 - k, r.Top + 3 + k, r.Right - 3 - k, r.Top + 4 + k}, Ref(text));
        }
    }
    // Comes last because it inverts what is already painted.
    if (DraggingButton())
        PaintDragFeedback(dc);
}

void TDocBar::PaintButton(TDeviceContext& dc, const TDocBarButton& b, bool hot) const {
    const TRect& r = b.Bounds;
    const TColor shadow = SystemColor(TSystemColor::ButtonShadow);
    const TColor light = RgbColor(255, 255, 255);
    // The active button looks pressed: the frame's colours are swapped and the text sits a pixel
    // lower. A flat button gets a frame only while hot.
    if (b.Down) {
        dc.FillRect({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, Ref(RgbColor(0xE4, 0xE4, 0xE4)));
        Draw3DFrame(dc, r, shadow, light);
    } else if (hot || !b.Flat) {
        Draw3DFrame(dc, r, light, shadow);
    }
    int32_t x = r.Left + 4;
    if (b.Glyph && !b.Glyph->IsNull()) {
        const int32_t top = r.Top + (r.Height() - 16) / 2;
        // At most 16 by 16 pixels are taken from the image's upper left corner. Without a glyph
        // the space stays empty, so the captions line up.
        dc.DrawImage(x, top, *b.Glyph, {0, 0, std::min(16, b.Glyph->Width()), std::min(16, b.Glyph->Height())},
                     platform::TRop::SrcCopy);
    }
    x += 18 + 2;
    dc.SetTextColor(Ref(SystemColor(TSystemColor::WindowText)));
    const int32_t height = m_font ? m_font->Metrics().Ascent + m_font->Metrics().Descent : 12;
    dc.ExtTextOut(x, r.Top + (r.Height() - height) / 2 + (b.Down ? 1 : 0),
                  Utf8ToWide(b.Caption));
}

void TDocBar::PaintDragFeedback(TDeviceContext& dc) const {
    const TRect& r = m_buttons[size_t(m_dragIndex)]->Bounds;
    // A 2-pixel outline over the dragged button's border.
    dc.InvertRect({r.Left - 1, r.Top, r.Right + 1, r.Top + 2});
    dc.InvertRect({r.Left - 1, r.Bottom - 2, r.Right + 1, r.Bottom});
    dc.InvertRect({r.Left - 1, r.Top + 2, r.Left + 1, r.Bottom - 2});
    dc.InvertRect({r.Right - 1, r.Top + 2, r.Right + 1, r.Bottom - 2});
    int32_t slot = -1;
    if (DropKindAt(m_dragIndex, m_mouse.X, m_mouse.Y, &slot) != TDocBarDropKind::Move)
        return;
    TPoint at;
    // The Move result above means that the pointer is inside the bar and a slot was found, so the
    // corner is filled in.
    DropSlotAt(m_mouse.X, m_mouse.Y, &at);
    const int32_t h = m_rowHeight;
    if (Across()) {
        // A bar 2 pixels thick with a crosspiece at each end: upright between buttons in a row,
        // lying between them in a column.
        dc.InvertRect({at.X - 1, at.Y, at.X + 1, at.Y + h});
        dc.InvertRect({at.X - 3, at.Y - 2, at.X + 3, at.Y});
        dc.InvertRect({at.X - 3, at.Y + h, at.X + 3, at.Y + h + 2});
    } else {
        const int32_t w = Width() - 6;
        dc.InvertRect({at.X, at.Y - 1, at.X + w, at.Y + 1});
        dc.InvertRect({at.X - 2, at.Y - 3, at.X, at.Y + 3});
        dc.InvertRect({at.X + w, at.Y - 3, at.X + w + 2, at.Y + 3});
    }
}
