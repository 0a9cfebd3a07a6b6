#pragma once

#include <cstdint>
#include <vector>

// Which logical page goes into which cell of which sheet side, and in which
// order the printer gets them: one page per sheet, several pages per sheet
// side, booklets, two-sided printing on duplex printers or in two passes.
// Nothing here draws; the print job runs the steps.

// A page range, 0-based, both ends included.
struct TPageRange {
    int32_t First = 0;
    int32_t Last = 0;
    bool operator==(const TPageRange&) const = default;
};

// The Print box of the print dialog.
enum TPageFilter : uint8_t { kPrintAllPages = 0, kPrintOddPages = 1, kPrintEvenPages = 2 };

// The pages of the ranges in the order given (ranges are neither sorted nor
// merged), filtered by page number, then reversed when asked.
std::vector<int32_t> ExpandPageList(const std::vector<TPageRange>& ranges, uint8_t filter, bool reverse);

// Pages per booklet when the user set no limit.
constexpr int32_t kUnlimitedBooklet = INT32_MAX;

// The cells of booklet sheets, side after side (P cells to a side): each
// entry is a position of the page list, or -1 for an empty cell.
std::vector<int32_t> ImposeBooklets(int32_t count, int32_t bookletSize, int32_t pagesPerSide, int32_t columns);

enum class TPrintStepKind : uint8_t {
    StartJob,
    EndJob,
    Cell,      // a position of the page list into the next cell; -1 an empty cell
    BlankPage, // a sheet side with nothing on it
    Prompt,    // the prompt before a pass of manual two-sided printing
};

struct TPrintStep {
    TPrintStepKind Kind = TPrintStepKind::Cell;
    int32_t Position = -1; // Cell
    bool CutLines = false; // Cell: the side it is on gets cut lines
    int32_t Pass = 0;      // Prompt: 0 before the first pass, 1 before the second
    int32_t Sheets = 0;    // Prompt: the sheets the user handles
    bool operator==(const TPrintStep&) const = default;
};

// The printer's recorded two-sided settings.
struct TTwoSidedSettings {
    uint8_t Duplex = 0; // 1: the printer prints both sides itself
    uint8_t Tablet = 0; // 1: binding along the short edge
    uint8_t Feed = 0;   // bit 0: prints on the upper side of the sheets in its tray; bit 1: sheets leave face up
    bool operator==(const TTwoSidedSettings&) const = default;
};

struct TPrintPlanRequest {
    int32_t Count = 0;        // positions in the page list
    int32_t Copies = 1;       // copies the program prints itself
    int32_t TypedCopies = 1;  // for the sheet counts of the prompts
    bool Collate = true;
    bool TwoSided = false;
    bool Booklets = false;
    int32_t BookletSize = kUnlimitedBooklet;
    int32_t PagesPerSide = 1; // P
    int32_t Columns = 1;      // of the sheet grid
    TTwoSidedSettings Printer;
};

struct TPrintPlan {
    // A booklet on a grid with an odd number of columns cannot be folded.
    bool RefusedLandscapeBooklet = false;
    std::vector<TPrintStep> Steps;
    // Cells (pages with one page per sheet) that the progress counts.
    int64_t ProgressTotal = 0;
};

TPrintPlan PlanPrintJob(const TPrintPlanRequest& request);
