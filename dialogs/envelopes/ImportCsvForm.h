#pragma once

#include "dialogs/envelopes/CsvAddresses.h"
#include "foundation/ui/FormBase.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
class TPaintBox;
class TScrollBar;
} // namespace platform

// The CSV import dialog: the columns to use, their order on up to six
// address lines (arranged by drag and drop), and a sample address.

// Where each chosen column's box lies in the template view, from the width
// of each name and the line height h.
struct TCsvBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
std::vector<TCsvBox> CsvTemplateBoxes(const std::string& lines, const std::vector<int>& textWidths, int h);
// The line under the pointer's y, 0..5.
int CsvTargetLine(int y, int h);
// How many boxes of the line lie with their middle at or left of x.
int CsvInsertCount(const std::vector<TCsvBox>& boxes, const std::string& lines, int line, int x);
// Moves the dragged column onto the line after `count` of its columns, then
// shifts the lines up until the first column is on line 0.
void DropCsvColumn(TCsvArrangement& arrangement, size_t dragged, int line, int count);

class TImportCSVForm : public TStdDlgForm {
public:
    explicit TImportCSVForm(TCsvAddressFile file);
    ~TImportCSVForm() override;
    platform::TListBox* ValNameLstBx;
    platform::TPaintBox* TemplatePaintBx;
    platform::TScrollBar* ScrollBar;
    platform::TMemo* SampleMemo;

    TCsvAddressFile File;
    TCsvArrangement Arrangement;
    std::vector<TCsvBox> Boxes;
    int LineHeight = 0;
    int ContentWidth = 0;
    // The drag under way: the column, the target line and the count; -1 none.
    int Dragged = -1;
    int TargetLine = -1;
    int TargetCount = -1;

    bool Ticked(size_t column) const;
    // The user ticks or unticks a header column.
    void SetTicked(size_t column, bool ticked);
    void RebuildCsvTemplate();
    // The mouse in the template view (client pixels).
    void TemplateMouseDown(int x, int y);
    void TemplateMouseMove(int x, int y);
    void TemplateMouseUp(int x, int y);
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void ValNameLstBxClickCheck();
    void ShowTicks();
    void PaintTemplate(platform::TDeviceContext& dc);
    std::vector<bool> m_ticked;
};

// Reads the file and runs the dialog: the imported entries on OK, none when
// the file is refused (after saying so) or the dialog is cancelled.
std::optional<TAddressList> ImportAddressesFromCsv(const std::string& fileName);
