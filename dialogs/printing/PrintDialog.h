#pragma once

#include "dialogs/printing/PageOrder.h"
#include "dialogs/printing/PrintJob.h"
#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>
#include <vector>

class TDoc;

// The print dialog and the print settings it keeps.

// The longest text the Pages box takes.
constexpr size_t kMaxPageRangeText = 1024;

// The typed page ranges (spaces ignored; "," and ";" separate items, "a-b"
// is a range): each valid item 1 <= first <= last <= pageCount gives the
// pair (first - 1, last - 1). False at the first invalid item; an empty text
// gives no pairs (all pages).
bool ParsePageRange(const std::string& text, int32_t pageCount, std::vector<TPageRange>& ranges);

// A printer's two-sided code: three digits, duplex, tablet and feed code.
TTwoSidedSettings DecodeTwoSidedCode(const std::string& code);
std::string EncodeTwoSidedCode(const TTwoSidedSettings& settings);

// The two-sided settings recorded per printer, most recently edited first,
// as the option keeps them (name and code on lines of their own, line
// breaks as "||").
class TDuplexRecords {
public:
    explicit TDuplexRecords(const std::string& optionText);
    std::string OptionText() const;
    // Printer names are compared without letter case.
    bool Find(const std::string& printer, std::string& code) const;
    void Put(const std::string& printer, const TTwoSidedSettings& settings);

private:
    std::vector<std::string> m_lines;
};

// A booklet size as the option is read: 4 to 64 in steps of 4, or unlimited.
int32_t NormalizedBookletSize(int32_t value);

// False for Letter and A4 pages; otherwise asks whether the paper in the
// tray is the page size (true for No: the user chooses the paper).
bool CheckTwoSidedPaperSize(TDoc& doc);

enum class TPrintDialogResult : uint8_t { Chosen, Cancelled, NoPrinter };

// The print dialog on the settings kept from the last print; on OK the
// settings and the print options hold the choices. With the print-to
// switch nothing is shown and the printer named on the command line is used.
TPrintDialogResult ShowPrintDialog(TDoc& doc, TPrintSettings& settings);

// Enables the Collate box as the pages-per-sheet choice allows; the main
// window's timer calls it.
void UpdatePrintDialogCollate();

class TPrintDlgForm : public TStdDlgForm {
public:
    TPrintDlgForm(TDoc& doc, const TPrintSettings& settings);
    ~TPrintDlgForm() override;

    platform::TComboBox* PrinterCmbBx;
    platform::TCheckBox* PrintToFileChkBx;
    platform::TRadioButton* AllRadBtn;
    platform::TRadioButton* CurrentPageRadBtn;
    platform::TRadioButton* SelectionRadBtn;
    platform::TRadioButton* PagesRadBtn;
    platform::TEdit* PagesEdt;
    platform::TCheckBox* ReverseChkBx;
    platform::TComboBox* FilterCmbBx;
    platform::TCheckBox* TwoSidedChkBx;
    platform::TButton* OptionsBtn;
    platform::TCheckBox* BookletsChkBx;
    platform::TComboBox* BookletSizeCmbBx;
    platform::TCheckBox* CutLinesChkBx;
    platform::TEdit* CopiesEdt;
    platform::TCheckBox* CollateChkBx;
    platform::TLabel* PagesPerSheetLbl;
    platform::TComboBox* PagesPerSheetCmbBx;
    platform::TComboBox* PaperCmbBx;

    TPrintSettings Settings;
    TDuplexRecords Records;
    // Pressed by the program itself (printing from the command line): the
    // file printer asks no file name.
    bool Unattended = false;

    void BookletsChkBxClick();
    void ApplyPagesPerSheetCollate();
    void UpdatePagesPerSheetLabel();
    bool EditPrinterTwoSidedSettings();
    bool ValidateTwoSidedSettings();
    void UpdateCollate();
    // The OK button: validates and stores the choices; false keeps the form open.
    bool Accept();

protected:
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void FillPagesPerSheet(bool booklets, int32_t select);
    TDoc& m_doc;
    int32_t m_pages = 0;
    int32_t m_caretPage = 0;
    int32_t m_rememberedIndex = 0;
    bool m_rememberedTwoSided = false;
    bool m_rememberedCollate = true;
    bool m_bookletsShown = false;
};
