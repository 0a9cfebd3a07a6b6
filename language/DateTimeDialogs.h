#pragma once

#include "foundation/base/DateTime.h"
#include "foundation/ui/FormBase.h"
#include "language/DateTimeFormats.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <string>
#include <vector>

class TWordFreqListBox;

// "Date & Time": picks the language, format, case and field choice of the
// date to insert, and sets the language's defaults and pictures. It works
// on a copy of the program's choices, which replaces them only on OK.
class TDateTimeForm : public TStdDlgForm {
public:
    // The language selected at first, when the language box lists it.
    explicit TDateTimeForm(int32_t language);

    TDateTimeFormatInfo WorkingFormats;
    TDateTime DialogTime;
    std::vector<TDateTimeFormatRow> RowFormats;
    TLangDateTimeFormatInfo* LangInfo = nullptr;
    bool TimeRowSelected = false;

    TWordFreqListBox* FmtLstBx;
    platform::TButton* DefDateFmtBtn;
    platform::TButton* DefTimeFmtBtn;
    platform::TButton* EditBtn;
    platform::TButton* RestoreBtn;
    platform::TComboBox* LangCmbBx;
    platform::TListBox* CaseLstBx;
    platform::TCheckBox* AutoUpdateChkBx;

    // The rows as shown: each format written for the dialog's moment in the
    // chosen case.
    std::vector<std::string> RowTexts;

    int32_t SelectedLanguage() const;
    // The format index of the selected row; -1 when none.
    int32_t SelectedFormat() const;
    void RefreshFormats();
    // The tooltip over the format list at a point of it.
    std::string ListHint(int x, int y) const;

    void DefDateFmtBtnClick();
    void DefTimeFmtBtnClick();
    void EditBtnClick();
    void RestoreBtnClick();
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void DrawRow(platform::TDeviceContext& dc, int index, const platform::TRect& rect);
};

// "Edit Date/Time Format": one picture with a preview of the moment the
// editor opened and a legend of the picture's elements.
class TEditDateFmtForm : public TStdDlgForm {
public:
    TEditDateFmtForm(const std::string& picture, bool timeOnly, int32_t language);

    TDateTime PreviewTime;
    int32_t Language;
    platform::TEdit* FormatEdt;
    platform::TEdit* PreviewEdt;
    platform::TMemo* LegendMemo;

    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void FormatChanged();
};

// The legend of every element, or of the time elements only.
std::string DateTimeLegend(bool timeOnly);

// True for OK, with the language chosen; the program's date and time
// choices then hold the dialog's. Otherwise nothing changes.
bool ShowDateTimeDialog(int32_t& language);
// True for OK, with the edited picture.
bool EditDateTimeFormat(std::string& picture, bool timeOnly, int32_t language);
