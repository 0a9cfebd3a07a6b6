#pragma once

#include "platform/DeviceContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The printers of the system and a printer document drawn on page by page.
// Besides the system's printers there is always the file printer, which
// writes the pages of every job of one printer document into a PDF file, so
// that printing works (and can be checked) on a machine without printers.
namespace platform {

extern const char* const kFilePrinterName; // "Print to file"

// The system's printers, then the file printer.
std::vector<std::string> PrinterNames();
// The system's default printer; empty when there is none.
std::string DefaultPrinterName();
bool PrinterExists(const std::string& printer);
// Whether the printer can print both sides of a sheet by itself.
bool PrinterCanDuplex(const std::string& printer);

// A paper form of a printer: its name and its size in thousandths of a
// millimetre, portrait (width <= height).
struct TPaperForm {
    std::string Name;
    int32_t Width = 0;
    int32_t Height = 0;
};
// The printer's forms, its own first, then those added for this run.
std::vector<TPaperForm> PrinterForms(const std::string& printer);
// Adds a form for this run (a custom paper size that jobs on the printer
// may name); false when the printer is unknown or the name is taken.
bool AddPrinterForm(const std::string& printer, const TPaperForm& form);
bool DeletePrinterForm(const std::string& printer, const std::string& name);

// The non-printable border of a paper, in thousandths of an inch.
struct TPrinterMargins {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};
// The printer's minimum margins for the paper (tenths of a millimetre, in
// the given orientation); false when the printer is unknown.
bool PrinterMinMargins(const std::string& printer, int32_t width, int32_t height, bool landscape,
                       TPrinterMargins& margins);

// How a printer that prints both sides turns the sheet.
enum class TDuplexMode : uint8_t { Unchanged = 0, Simplex = 1, LongEdge = 2, ShortEdge = 3 };

// The paper of the pages started next: a size in tenths of a millimetre
// (either side first) laid out in the orientation, the form it is known
// by (empty: the size alone), and the duplex mode of the job.
struct TPrinterPaper {
    int32_t Width = 2100;
    int32_t Height = 2970;
    bool Landscape = false;
    std::string FormName;
    TDuplexMode Duplex = TDuplexMode::Unchanged;
};

// One printer connection. Jobs follow one another (StartDoc ... EndDoc);
// each job of a system printer is sent as one job, while the file printer
// keeps writing the pages of all jobs into its one file until Close.
class TPrinterDocument {
public:
    virtual ~TPrinterDocument() = default;
    virtual const std::string& PrinterName() const = 0;
    virtual int32_t PixelsPerInchX() const = 0;
    virtual int32_t PixelsPerInchY() const = 0;
    // Takes effect with the next StartPage.
    virtual void SetUpPaper(const TPrinterPaper& paper) = 0;
    // The sheet of the paper set up last, in device pixels, and where the
    // drawing surface's origin lies on it.
    virtual int32_t PhysicalWidth() const = 0;
    virtual int32_t PhysicalHeight() const = 0;
    virtual int32_t PhysicalOffsetX() const = 0;
    virtual int32_t PhysicalOffsetY() const = 0;
    // The printer's minimum margins on the paper set up last.
    virtual TPrinterMargins MinMargins() const = 0;
    // Touches no window: it may run on a worker thread.
    virtual bool StartDoc(const std::string& title) = 0;
    // The drawing surface of the new page; null when the printer cannot
    // print. Valid until EndPage.
    virtual TDeviceContext* StartPage() = 0;
    virtual void EndPage() = 0;
    virtual bool EndDoc() = 0;
    // Ends the connection; false when the output could not be written.
    virtual bool Close() = 0;
    // Jobs ended so far.
    virtual int32_t JobCount() const = 0;
    virtual int32_t PageCount() const = 0;
};

// A connection to the printer; the file printer writes `outputFile`. Null
// for an unknown printer, or the file printer without a file.
std::unique_ptr<TPrinterDocument> OpenPrinterDocument(const std::string& printer, const std::string& outputFile);

} // namespace platform
