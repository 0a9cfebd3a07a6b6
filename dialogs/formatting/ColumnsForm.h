#pragma once

#include "document/Sections.h"
#include "foundation/text/Formats.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"
#include "platform/PaintBox.h"

#include <array>
#include <cstdint>
#include <vector>

class TDoc;

// For two or more columns, every column takes the width and spacing the
// equal layout gives it; the equal flag stays as it was.
void MakeColumnWidthsExplicit(TSectionFormat& format, const TPageParams& params);

// The five preset layouts ("One", "Two", "Three", "Left", "Right") for the
// text width of the page.
std::array<TSectionFormat, 5> ColumnPresets(const TPageParams& params);

// The last "Apply to" choice of the dialog, kept between openings.
uint8_t& ColumnsApplyTo();

// "Columns": the column layout of the sections in scope.
class TColumnEditForm : public TStdDlgForm {
public:
    // From the section panel the dialog works on the caret's section only.
    TColumnEditForm(TDoc& doc, bool thisSectionOnly);

    const TSectionFormat& Format() const { return m_format; }
    uint8_t ApplyTo() const;
    int32_t ScrollOffset() const { return m_offset; }
    // The preset equal to the dialog's columns; -1 when none is.
    int MatchingPreset() const;

    std::array<platform::TPaintBox*, 5> PresetBoxes{};
    TUpDownEdit* ColCountUpDownEdit;
    platform::TCheckBox* LineBetweenChkBx;
    platform::TCheckBox* EqualWidthChkBx;
    platform::TLabel* ColLabel;
    platform::TLabel* WidthLabel;
    platform::TLabel* SpacingLabel;
    std::array<platform::TLabel*, 3> ColNumLabels{};
    std::array<TUpDownEdit*, 3> WidthEdits{};
    std::array<TUpDownEdit*, 3> SpacingEdits{};
    platform::TScrollBar* ScrollBar;
    platform::TComboBox* ApplyToCmbBx;
    platform::TPaintBox* PreviewImg;
    TDlgFormManager* DlgFormManager;

    void DlgFormManagerGetDataFromControls(platform::TComponent* sender);
    void DlgFormManagerSetDataToControls(platform::TComponent* sender);
    void ColCountUpDownEditValueChanged(platform::TComponent* sender);
    void EqualWidthChkBxClick(platform::TComponent* sender);
    void LoadPreset(int index);
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void WriteControls();
    void WidthChanged(int row);
    void SpacingChanged(int row);
    int32_t TextWidth() const { return m_params.TextWidth; }

    TDoc& m_doc;
    TSectionFormat m_format;
    TPageParams m_params;
    std::array<TSectionFormat, 5> m_presets;
    std::vector<uint8_t> m_choices;
    int32_t m_offset = 0;
    bool m_writing = false;
};

// Runs the dialog; on OK applies the columns as one operation in print
// layout view. True on OK.
bool ShowColumnsDialog(TDoc& doc, bool thisSectionOnly = false);
