#include "dialogs/printing/PrinterSetup.h"

#include "document/PaperSizes.h"

#include <algorithm>
#include <cstdlib>

TFittingPaper FindFittingPaper(const std::string& printer, int32_t width, int32_t height) {
    TFittingPaper found{width, height, true};
    for (const platform::TPaperForm& form : platform::PrinterForms(printer)) {
        const int32_t w = form.Width / 100;
        const int32_t h = form.Height / 100;
        if (w < width - 1 || h < height - 1)
            continue;
        // A paper that shares one side with the one taken and is shorter on
        // the other is smaller too: a C6/5 envelope must not go on C5 paper
        // because the printer happened to list C5 first.
        const bool smaller = w <= found.Width && h <= found.Height && (w < found.Width || h < found.Height);
        if (found.NotFound || smaller)
            found = {w, h, false};
    }
    return found;
}

std::string GetPrinterFormName(const std::string& printer, int32_t width, int32_t height,
                               std::vector<std::string>& temporary) {
    for (const platform::TPaperForm& form : platform::PrinterForms(printer))
        if (std::abs(form.Width - width) < 1000 && std::abs(form.Height - height) < 1000)
            return form.Name;
    const std::string name = kTemporaryFormPrefix + std::to_string(width) + " x " + std::to_string(height);
    // A form that cannot be added still names the size; the printer then
    // chooses for itself.
    if (platform::AddPrinterForm(printer, {name, width, height}))
        temporary.push_back(name);
    return name;
}

void RemoveTemporaryForms(const std::string& printer, std::vector<std::string>& temporary) {
    for (auto name = temporary.rbegin(); name != temporary.rend(); ++name)
        platform::DeletePrinterForm(printer, *name);
    temporary.clear();
}

platform::TDuplexMode DuplexModeFor(const TTwoSidedSettings& printer, bool twoSided, bool landscape) {
    using platform::TDuplexMode;
    if (printer.Duplex == 0)
        return twoSided ? TDuplexMode::Simplex : TDuplexMode::Unchanged;
    if (!twoSided)
        return TDuplexMode::Simplex;
    // A book binds along its pages' left edge: the paper's long edge in
    // portrait, its short edge in landscape; a tablet the other way.
    const bool longEdge = (printer.Tablet != 0) == landscape;
    return longEdge ? TDuplexMode::LongEdge : TDuplexMode::ShortEdge;
}

namespace {

struct TCachedMinMargins {
    TPaperRequest Paper;
    TMinMargins Margins;
};

struct TMarginCache {
    std::string Printer = "?";
    std::vector<TCachedMinMargins> Entries;
};

TMarginCache& Cache() {
    static TMarginCache cache;
    return cache;
}

TMinMargins QueryMinMargins(const std::string& printer, int32_t width, int32_t height, bool landscape) {
    platform::TPrinterMargins m;
    if (!platform::PrinterMinMargins(printer, width, height, landscape, m))
        return {};
    return MinMarginsInTwips(m);
}

} // namespace

TMinMargins MinMarginsInTwips(const platform::TPrinterMargins& m) {
    auto twips = [](int32_t thousandths) { return thousandths / 10 * 1440 / 100; };
    return {twips(m.Left), twips(m.Top), twips(m.Right), twips(m.Bottom)};
}

TMinMargins GetPrinterMinMargins(const std::string& printer, const TPaperRequest& paper) {
    const int32_t small = TwipsToHundredthCm(std::min(paper.Width, paper.Height));
    const int32_t large = TwipsToHundredthCm(std::max(paper.Width, paper.Height));
    if (!printer.empty())
        return QueryMinMargins(printer, small, large, paper.Landscape);
    const std::string name = platform::DefaultPrinterName();
    if (name.empty())
        return {};
    TMarginCache& cache = Cache();
    if (cache.Printer == name)
        for (const TCachedMinMargins& entry : cache.Entries)
            if (entry.Paper == paper)
                return entry.Margins;
    const TFittingPaper fit = FindFittingPaper(name, small, large);
    const TMinMargins margins = QueryMinMargins(name, fit.Width, fit.Height, paper.Landscape);
    if (cache.Printer != name) {
        cache.Entries.clear();
        cache.Printer = name;
    }
    cache.Entries.push_back({paper, margins});
    return margins;
}
