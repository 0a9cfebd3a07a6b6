#pragma once

#include "dialogs/printing/PageOrder.h"
#include "platform/Printing.h"

#include <cstdint>
#include <string>
#include <vector>

// Telling the printer the paper, orientation and duplex mode of each page,
// the paper forms that sizes other than A4 and Letter need, and the
// printer's minimum margins.

// A paper as the layout asks for it: twips, and whether it is landscape.
struct TPaperRequest {
    int32_t Width = 0;
    int32_t Height = 0;
    bool Landscape = false;
    bool operator==(const TPaperRequest&) const = default;
};

// Minimum margins in twips.
struct TMinMargins {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TMinMargins&) const = default;
};

// The prefix of the paper forms this program adds for a job.
constexpr const char* kTemporaryFormPrefix = "_qul_";

// The smallest of the printer's papers that holds w x h (tenths of a
// millimetre, portrait); (w, h) and notFound when none does.
struct TFittingPaper {
    int32_t Width = 0;
    int32_t Height = 0;
    bool NotFound = false;
};
TFittingPaper FindFittingPaper(const std::string& printer, int32_t width, int32_t height);

// The name of the printer's form of w x h (thousandths of a millimetre,
// within one millimetre), or of a form added for it, which is listed in
// `temporary`.
std::string GetPrinterFormName(const std::string& printer, int32_t width, int32_t height,
                               std::vector<std::string>& temporary);
// Deletes the listed forms from the printer, newest first, and clears the list.
void RemoveTemporaryForms(const std::string& printer, std::vector<std::string>& temporary);

// The duplex mode a page gets from the recorded settings.
platform::TDuplexMode DuplexModeFor(const TTwoSidedSettings& printer, bool twoSided, bool landscape);

// Thousandths of an inch to twips, by way of hundredths of an inch as the
// printers' page set-up gives them.
TMinMargins MinMarginsInTwips(const platform::TPrinterMargins& margins);

// The minimum margins of the paper on `printer`, or with an empty name on
// the default printer (cached per paper until the default printer changes).
// Zero when no printer can be reached.
TMinMargins GetPrinterMinMargins(const std::string& printer, const TPaperRequest& paper);
