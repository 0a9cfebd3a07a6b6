#pragma once

#include "dialogs/envelopes/AddressBooks.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"
#include "platform/Printing.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;
namespace platform {
class TPaintBox;
}

// The Envelopes dialog: one envelope or one per chosen address, added to the
// document or printed, or the envelope pages of the document printed.

// The envelope rows of the paper table, shown by their landscape names.
constexpr int kEnvelopeRowCount = 22;

// What the envelope print dialog chose; kept for the next envelope print of
// the run, apart from the document print's choices.
struct TEnvelopePrintSettings {
    std::string PrinterName;
    std::string OutputFile; // the file printer's PDF file
    int32_t Copies = 1;
    bool Collate = true;
};
TEnvelopePrintSettings& LastEnvelopePrintSettings();

// "Print Envelopes": the printer and the copies.
class TPrintEnvForm : public TStdDlgForm {
public:
    explicit TPrintEnvForm(const TEnvelopePrintSettings& settings);
    platform::TComboBox* PrinterCmbBx;
    platform::TCheckBox* PrintToFileChkBx;
    platform::TEdit* CopiesEdt;
    platform::TCheckBox* CollateChkBx;
    TEnvelopePrintSettings Settings;
    void DlgButtonClick(platform::TComponent* sender) override;
};

// Prints the pages (indexes into the document's pages) with the envelope's
// feed method on an open printer; false when the printer failed.
bool PrintEnvelopePages(TDoc& doc, const std::vector<int32_t>& pages, int32_t copies, bool collate,
                        platform::TPrinterDocument& printer);

enum class TEnvelopeMode : uint8_t { Single, Multiple, InDocument };

class TEnvelopeForm : public TFormEx {
public:
    // The active document, or none.
    explicit TEnvelopeForm(TDoc* doc);
    ~TEnvelopeForm() override;

    platform::TRadioButton* AddresseeRadBtn1;
    platform::TRadioButton* AddresseeRadBtn2;
    platform::TRadioButton* AddresseeRadBtn3;
    platform::TLabel* DelivAddrLbl;
    platform::TButton* SelectDelivAddrSpdBtn;
    platform::TMemo* DelivAddrMemo;
    platform::TLabel* DelivAddr2Lbl;
    platform::TEdit* MailListEdt;
    platform::TButton* ChooseMailListSpdBtn;
    platform::TLabel* DelivAddr3Lbl;
    platform::TLabel* RetAddrLbl;
    platform::TButton* SelectRetAddrSpdBtn;
    platform::TCheckBox* OmitChkBx;
    platform::TMemo* RetAddrMemo;
    platform::TPanel* OptionsPanel;
    platform::TComboBox* SizeCmbBx;
    TUpDownEdit* WidthUpDnEdt;
    TUpDownEdit* HeightUpDnEdt;
    TUpDownEdit* DelivAddrLeftUpDnEdt;
    TUpDownEdit* DelivAddrTopUpDnEdt;
    TUpDownEdit* RetAddrLeftUpDnEdt;
    TUpDownEdit* RetAddrTopUpDnEdt;
    std::array<platform::TLabel*, 4> PositionLbls{};
    platform::TButton* DelivAddrFntBtn;
    platform::TButton* RetAddrFntBtn;
    platform::TButton* PreviewSpdBtn;
    platform::TPaintBox* PreviewPaintBx;
    platform::TPanel* FeedPanel;
    std::array<platform::TPaintBox*, 6> FeedBoxes{};
    platform::TRadioButton* FaceUpRadBtn;
    platform::TRadioButton* FaceDnRadBtn;
    platform::TButton* PrintBtn;
    platform::TButton* AddToDocBtn;
    platform::TButton* CloseBtn;

    // The chosen addresses of the multiple mode.
    TAddressList MailList;

    TEnvelopeMode Mode() const;
    void Refresh();
    void ControlChange(platform::TControl* control);
    void SelectSingleAddrBtnClick(bool delivery);
    void ChooseMailListBtnClick();
    void AddrFntBtnClick(int32_t styleId);
    void PreviewSpdBtnClick();
    // The first failed check says what is wrong; the dialog stays open.
    bool Validate();
    // "Print" and "&Add to Document" (and Close): true when the dialog ends.
    bool OKBtnClick(platform::TButton* button);
    std::vector<std::string> DeliveryAddresses() const;
    // The memo's text, at most as long as a book keeps an address.
    std::string ReturnAddress() const;

private:
    void DrawFeedBox(platform::TDeviceContext& dc, int method, int width, int height);
    void PrintEnvelopes();
    void AddToDocument();
    TDoc* m_doc;
    bool m_refreshing = false;
    bool m_modeChanged = false;
};

// Runs the dialog on the active document (or none).
void ShowEnvelopesDialog(TDoc* doc);
// The pages the third mode prints: those of the selection's paragraphs, or
// the caret's page.
std::vector<int32_t> SelectedEnvelopePages(TDoc& doc);
// Whether the selection's paragraphs, or else those of the caret's page,
// hold an envelope address.
bool EnvelopeSelected(TDoc& doc);
