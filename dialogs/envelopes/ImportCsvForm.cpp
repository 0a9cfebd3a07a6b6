/*
 * Lets the user pick columns of a CSV file and drag them into address lines, then turns the
 * records into addresses. ImportAddressesFromCsv reads and parses the file, runs the form and
 * builds the list on OK. The form's central state is the arrangement: column names with one line
 * digit for each. Ticks and drops change it, and RebuildCsvTemplate has to follow, because the
 * boxes, the sample and the OK button are derived from it. The free functions do the geometry and
 * the move without touching the form.
 */
#include "dialogs/envelopes/ImportCsvForm.h"

#include "dialogs/envelopes/AddressBookForms.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/PaintBox.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace platform;

namespace {

// The highest line index, counted from 0. A line is stored as a single digit character, '0' plus
// its index.
constexpr int kMaxLine = 5;
constexpr int kTemplateWidth = 360;
constexpr int kTemplateHeight = 150;
constexpr int kScrollBarHeight = 16;
constexpr uintmax_t kMaxCsvBytes = 32u << 20;
constexpr TColor kHighlight = RgbColor(0, 120, 215);
constexpr TColor kHighlightText = RgbColor(255, 255, 255);

// Used both to measure the names and to paint them, so that each box fits its text.
TFontRef TemplateFont() {
    TFontRequest request;
    request.FaceName = "Arial";
    request.Height = -12;
    return MakeFont(request);
}

std::u16string Wide(const std::string& text) { return AnsiToWide(text, ControlCodePage()); }

} // namespace

// With h 16, lines "001" and widths 30, 40 and 20, the boxes span x 10 to 44, 48 to 92 and, on the
// next line, 10 to 34. A new row starts where the digit differs from the one before, so columns of
// one line must be neighbours in the arrangement.
std::vector<TCsvBox> CsvTemplateBoxes(const std::string& lines, const std::vector<int>& textWidths, int h) {
    std::vector<TCsvBox> boxes;
    for (size_t i = 0; i < lines.size() && i < textWidths.size(); ++i) {
        TCsvBox box;
        const int line = lines[i] - '0';
        box.Left = i == 0 || lines[i] != lines[i - 1] ? 10 : boxes.back().Right + 4;
        box.Top = line * (h + 4) + 10;
        box.Right = box.Left + textWidths[i] + 4;
        box.Bottom = box.Top + h;
        boxes.push_back(box);
    }
    return boxes;
}

int CsvTargetLine(int y, int h) {
    const int line = int(std::lround(double(y - 10) / double(h + 4)));
    return std::clamp(line, 0, kMaxLine);
}

// A box from 10 to 50 has its middle at 30, so it counts from x 30 on. The dragged box is counted
// like the others; DropCsvColumn corrects for it.
int CsvInsertCount(const std::vector<TCsvBox>& boxes, const std::string& lines, int line, int x) {
    int count = 0;
    for (size_t i = 0; i < boxes.size() && i < lines.size(); ++i)
        if (lines[i] - '0' == line && (boxes[i].Left + boxes[i].Right) / 2 <= x)
            ++count;
    return count;
}

// Names and Lines are parallel and are changed together; a bad index or unequal lengths leave both
// untouched. The column goes in before the first one of a later line, so ascending line digits
// stay ascending.
void DropCsvColumn(TCsvArrangement& a, size_t dragged, int line, int count) {
    if (dragged >= a.Names.size() || a.Lines.size() != a.Names.size())
        return;
    // Columns of the target line before the dragged one move the point back.
    int before = 0;
    for (size_t i = 0; i < dragged; ++i)
        before += a.Lines[i] - '0' == line;
    // The count was taken with the dragged column still in place, so it is one too high once that
    // column is removed from before the drop point. With A, B, C on one line, dropping A after two
    // columns gives count 1 and the order B, A, C.
    if (a.Lines[dragged] - '0' == line && before < count)
        --count;
    const std::string name = a.Names[dragged];
    a.Names.erase(a.Names.begin() + ptrdiff_t(dragged));
    a.Lines.erase(a.Lines.begin() + ptrdiff_t(dragged));
    // If no later column stops the search, the dragged one goes to the end.
    size_t at = a.Names.size();
    int seen = 0;
    for (size_t i = 0; i < a.Lines.size(); ++i) {
        const int l = a.Lines[i] - '0';
        if (l > line || (l == line && seen == count)) {
            at = i;
            break;
        }
        if (l == line)
            ++seen;
    }
    a.Names.insert(a.Names.begin() + ptrdiff_t(at), name);
    a.Lines.insert(a.Lines.begin() + ptrdiff_t(at), char('0' + line));
    const char first = a.Lines.front();
    for (char& c : a.Lines)
        c = char(c - (first - '0'));
}

TImportCSVForm::TImportCSVForm(TCsvAddressFile file) : TStdDlgForm(nullptr, 600, 364), File(std::move(file)) {
    SetCaption("Import Addresses from CSV File");
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetBounds(10, 10, 210, 16);
    label->SetCaption("&Select items to import:");
    ValNameLstBx = new TListBox(this);
    ValNameLstBx->SetParent(this);
    ValNameLstBx->SetBounds(10, 28, 210, 290);
    ValNameLstBx->OnClick = [this](TComponent*) {
        const int index = ValNameLstBx->ItemIndex();
        if (index >= 0 && size_t(index) < m_ticked.size())
            SetTicked(size_t(index), !m_ticked[size_t(index)]);
    };
    auto* order = new TLabel(this);
    order->SetParent(this);
    order->SetBounds(230, 10, 360, 16);
    order->SetCaption("Specify import order:");
    TemplatePaintBx = new TPaintBox(this);
    TemplatePaintBx->SetParent(this);
    // The view reaches down behind the scroll bar, so its area is still painted when the bar is
    // hidden.
    TemplatePaintBx->SetBounds(230, 28, kTemplateWidth, kTemplateHeight + kScrollBarHeight - 4);
    TemplatePaintBx->OnPaint = [this](TPaintBox&, TDeviceContext& dc) { PaintTemplate(dc); };
    TemplatePaintBx->OnMouseDown = [this](TPaintBox&, int x, int y) { TemplateMouseDown(x, y); };
    TemplatePaintBx->OnMouseMove = [this](TPaintBox&, int x, int y) { TemplateMouseMove(x, y); };
    TemplatePaintBx->OnMouseUp = [this](TPaintBox&, int x, int y) { TemplateMouseUp(x, y); };
    ScrollBar = new TScrollBar(this, TScrollBarKind::Horizontal);
    ScrollBar->SetParent(this);
    ScrollBar->SetBounds(230, 28 + kTemplateHeight - 4, kTemplateWidth, kScrollBarHeight);
    ScrollBar->SetControlPageSize(kTemplateWidth);
    ScrollBar->SmallChange = kTemplateWidth / 10;
    ScrollBar->LargeChange = kTemplateWidth * 9 / 10;
    ScrollBar->OnChange = [this](TComponent*) {
        // Max is the width of the content, not the last useful position: content of 500 in a view
        // of 360 may scroll to 140 at most.
        const int limit = std::max(0, ScrollBar->Max() - ScrollBar->ControlPageSize());
        if (ScrollBar->Position() > limit)
            ScrollBar->SetPosition(limit);
        TemplatePaintBx->Invalidate();
    };
    auto* note = new TLabel(this);
    note->SetParent(this);
    note->SetBounds(230, 28 + kTemplateHeight + kScrollBarHeight, 360, 16);
    note->SetCaption("Note: use Drag && Drop to reorder items above.");
    auto* sample = new TLabel(this);
    sample->SetParent(this);
    sample->SetBounds(230, 214, 360, 16);
    sample->SetCaption("Sa&mple imported address:");
    SampleMemo = new TMemo(this);
    SampleMemo->SetParent(this);
    SampleMemo->SetBounds(230, 232, 360, 86);
    SampleMemo->SetReadOnly(true);

    const TFontRef font = TemplateFont();
    LineHeight = (font ? font->Metrics().Height : 14) + 2;
    const TEnvelopeOptions& options = Options().Internal.Envelopes;
    // The ticks are set directly from the arrangement here. Going through SetTicked would replace
    // the remembered order and lines with the default ones.
    Arrangement = InitialCsvArrangement(File, options.CSVNames, options.CSVTemplate);
    m_ticked.assign(File.Columns.size(), false);
    for (const std::string& name : Arrangement.Names) {
        const auto it = std::find(File.Columns.begin(), File.Columns.end(), name);
        if (it != File.Columns.end())
            m_ticked[size_t(it - File.Columns.begin())] = true;
    }
    ShowTicks();
    RebuildCsvTemplate();
}

TImportCSVForm::~TImportCSVForm() = default;

bool TImportCSVForm::Ticked(size_t column) const { return column < m_ticked.size() && m_ticked[column]; }

void TImportCSVForm::ShowTicks() {
    std::vector<TListItem> items;
    for (size_t i = 0; i < File.Columns.size(); ++i)
        items.push_back({std::u16string(m_ticked[i] ? u"\u2611 " : u"\u2610 ") + Wide(File.Columns[i]),
                         static_cast<intptr_t>(i)});
    // The selected row is read first and put back after the items are replaced.
    const int index = ValNameLstBx->ItemIndex();
    ValNameLstBx->SetItems(items);
    ValNameLstBx->SetItemIndex(index);
}

void TImportCSVForm::SetTicked(size_t column, bool ticked) {
    if (column >= m_ticked.size())
        return;
    m_ticked[column] = ticked;
    ShowTicks();
    ValNameLstBxClickCheck();
}

// Starts the arrangement afresh in the file's column order with default lines, so a tick or untick
// discards what was arranged by dragging.
void TImportCSVForm::ValNameLstBxClickCheck() {
    Arrangement.Names.clear();
    for (size_t i = 0; i < File.Columns.size(); ++i)
        if (m_ticked[i])
            Arrangement.Names.push_back(File.Columns[i]);
    Arrangement.Lines = DefaultCsvLines(Arrangement.Names.size());
    RebuildCsvTemplate();
}

void TImportCSVForm::RebuildCsvTemplate() {
    const TFontRef font = TemplateFont();
    std::vector<int> widths;
    // Without a font, 7 pixels per byte stand in for the real width, so "City" gets 28.
    for (const std::string& name : Arrangement.Names)
        widths.push_back(font ? font->TextWidth(Wide(name)) : int(name.size()) * 7);
    Boxes = CsvTemplateBoxes(Arrangement.Lines, widths, LineHeight);
    ContentWidth = 0;
    for (const TCsvBox& box : Boxes)
        ContentWidth = std::max(ContentWidth, box.Right + 10);
    ScrollBar->SetParams(0, 0, std::max(ContentWidth, kTemplateWidth));
    ScrollBar->SetVisible(ContentWidth > kTemplateWidth);
    const std::vector<bool> marks = CsvRecordsWithAddress(File, Arrangement);
    // The sample shows the first record marked as having an address, or record 0 when none is
    // marked.
    size_t sample = 0;
    const auto it = std::find(marks.begin(), marks.end(), true);
    if (it != marks.end())
        sample = size_t(it - marks.begin());
    std::string text = BuildCsvAddress(File, Arrangement, sample);
    SampleMemo->SetText(AddressToMemoText(text));
    if (TButton* ok = ButtonRow->ButtonsByKind[kDlgOK])
        ok->SetEnabled(!Arrangement.Names.empty());
    TemplatePaintBx->Invalidate();
}

void TImportCSVForm::TemplateMouseDown(int x, int y) {
    if (Arrangement.Names.size() < 2)
        return;
    // Boxes are kept in content coordinates, so the scroll position is added to the pointer's x.
    // Only x scrolls.
    const int sx = x + ScrollBar->Position();
    for (size_t i = 0; i < Boxes.size(); ++i)
        if (sx >= Boxes[i].Left && sx < Boxes[i].Right && y >= Boxes[i].Top && y < Boxes[i].Bottom) {
            Dragged = int(i);
            TargetLine = TargetCount = -1;
            TemplatePaintBx->Invalidate();
            return;
        }
}

void TImportCSVForm::TemplateMouseMove(int x, int y) {
    if (Dragged < 0)
        return;
    const int line = CsvTargetLine(y, LineHeight);
    const int count = CsvInsertCount(Boxes, Arrangement.Lines, line, x + ScrollBar->Position());
    // Repaints only when the insertion point changes, not on each pixel of movement.
    if (line == TargetLine && count == TargetCount)
        return;
    TargetLine = line;
    TargetCount = count;
    TemplatePaintBx->Invalidate();
}

void TImportCSVForm::TemplateMouseUp(int x, int y) {
    if (Dragged < 0)
        return;
    // Sets the target from the release point, which also covers a press and release with no move
    // between, when both target fields are still -1.
    TemplateMouseMove(x, y);
    DropCsvColumn(Arrangement, size_t(Dragged), TargetLine, TargetCount);
    // The drag must be cleared before the rebuild, as Dragged is an index into the old order.
    Dragged = TargetLine = TargetCount = -1;
    RebuildCsvTemplate();
}

void TImportCSVForm::PaintTemplate(TDeviceContext& dc) {
    const int w = TemplatePaintBx->Width();
    const int h = TemplatePaintBx->Height();
    const int offset = ScrollBar->Position();
    dc.FillRect({0, 0, w, h}, SystemColor(TSystemColor::Window));
    // The six lines' bands, so that an empty line can be seen as a target.
    for (int line = 0; line <= kMaxLine; ++line) {
        const int top = line * (LineHeight + 4) + 8;
        dc.FillRect({4, top, w - 4, top + LineHeight + 4}, line % 2 ? RgbColor(246, 246, 246) : RgbColor(236, 240, 246));
    }
    const TFontRef font = TemplateFont();
    if (font)
        dc.SelectFont(font);
    dc.SetBkMode(TBkMode::Transparent);
    for (size_t i = 0; i < Boxes.size(); ++i) {
        const TCsvBox& b = Boxes[i];
        const TRect r{b.Left - offset, b.Top, b.Right - offset, b.Bottom};
        const bool dragged = int(i) == Dragged;
        dc.FillRect(r, dragged ? kHighlight : RgbColor(255, 255, 255));
        dc.SetPen({TPenStyle::Solid, 1, TColorRef(RgbColor(128, 128, 128))});
        // With a null brush the rectangle draws only its outline and leaves the fill beneath
        // visible.
        dc.SetBrush({TBrushStyle::Null, 0});
        dc.Rectangle(r);
        dc.SetTextColor(TColorRef(dragged ? kHighlightText : SystemColor(TSystemColor::WindowText)));
        dc.ExtTextOut(r.Left + 2, r.Top + 1, Wide(Arrangement.Names[i]));
    }
    // The insertion mark stands right of the last box counted, or at x 8 before the first box when
    // the count is 0.
    if (TargetLine >= 0) {
        int x = 8;
        int seen = 0;
        for (size_t i = 0; i < Boxes.size(); ++i)
            if (Arrangement.Lines[i] - '0' == TargetLine && seen < TargetCount) {
                x = Boxes[i].Right + 1;
                ++seen;
            }
        const int top = TargetLine * (LineHeight + 4) + 10 - 3;
        dc.InvertRect({x - offset, top, x - offset + 2, top + LineHeight + 6});
    }
    dc.SetPen({TPenStyle::Solid, 1, TColorRef(SystemColor(TSystemColor::ButtonShadow))});
    dc.SetBrush({TBrushStyle::Null, 0});
    dc.Rectangle({0, 0, w, h});
    dc.SetPen({TPenStyle::Solid, 1, TColorRef(RgbColor(64, 64, 64))});
    dc.Rectangle({1, 1, w - 1, h - 1});
}

void TImportCSVForm::DlgButtonClick(TComponent* sender) {
    // The base class has to run first, since the result tested next tells whether OK closed the
    // dialog. Other results leave the remembered arrangement unchanged.
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    TEnvelopeOptions& options = Options().Internal.Envelopes;
    // Names are joined by line breaks with none at the end; the constructor reads both options
    // back for the next import.
    std::string names;
    for (const std::string& name : Arrangement.Names)
        names += (names.empty() ? "" : "\r\n") + name;
    options.CSVNames = names;
    options.CSVTemplate = Arrangement.Lines;
}

std::optional<TAddressList> ImportAddressesFromCsv(const std::string& fileName) {
    std::string bytes;
    {
        std::ifstream in(fileName, std::ios::binary);
        if (in) {
            std::error_code ec;
            const uintmax_t size = std::filesystem::file_size(fileName, ec);
            // Reads at most 32 MiB, and nothing when the size can't be found. The buffer is then
            // cut to the bytes that really arrived.
            bytes.resize(size_t(std::min<uintmax_t>(ec ? 0 : size, kMaxCsvBytes)));
            in.read(bytes.data(), std::streamsize(bytes.size()));
            bytes.resize(size_t(in.gcount()));
        }
    }
    std::optional<TCsvAddressFile> file = ParseCsvAddresses(bytes, ',');
    if (!file) {
        ShowInfo(CsvRefusedMessage(fileName));
        return std::nullopt;
    }
    TImportCSVForm form(std::move(*file));
    if (RunSmallDialog(form) != 1)
        return std::nullopt;
    // The parsed file was moved into the form, so the addresses are built from the form's copy and
    // its final arrangement.
    return CsvAddresses(form.File, form.Arrangement);
}
