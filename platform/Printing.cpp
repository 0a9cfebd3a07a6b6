/*
 * Presents the printers Qt reports and a built-in file printer through the same functions and one
 * document class, telling them apart by name. Lengths change unit on the way: forms are in
 * thousandths of a millimetre, a job's paper in tenths, margins in thousandths of an inch and the
 * surface in pixels. A document creates its drawing surface at the first page and reuses it for
 * later ones. Ending a job finishes the surface of a system printer, while the file printer's
 * stays open until Close. Forms added at run time sit in one map shared by the whole process.
 */
#include "platform/Printing.h"
#include "platform/PainterDevice_p.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace platform {

// A const pointer at namespace scope would be local to this file; the extern declaration in the
// header makes it visible to others.
const char* const kFilePrinterName = "Print to file";

namespace {

// Printer output at this resolution keeps the document's print zoom within
// its range at full scale on a 96-pixel screen.
constexpr int kPrinterResolution = 300;

// The forms the file printer offers: the common papers and every common
// envelope, so that an envelope prints on a sheet of its own size and not on
// the next larger one.
const QPageSize::PageSizeId kFilePrinterSizes[] = {
    QPageSize::A4,          QPageSize::Letter,          QPageSize::Legal,         QPageSize::A3,
    QPageSize::A5,          QPageSize::A6,              QPageSize::B5,            QPageSize::B4,
    QPageSize::Executive,   QPageSize::Tabloid,         QPageSize::Ledger,        QPageSize::EnvelopeDL,
    QPageSize::EnvelopeC3,  QPageSize::EnvelopeC4,      QPageSize::EnvelopeC5,    QPageSize::EnvelopeC6,
    QPageSize::EnvelopeC65, QPageSize::EnvelopeB4,      QPageSize::EnvelopeB5,    QPageSize::EnvelopeB6,
    QPageSize::Envelope9,   QPageSize::Envelope10,      QPageSize::Envelope11,    QPageSize::Envelope12,
    QPageSize::Envelope14,  QPageSize::EnvelopeMonarch, QPageSize::EnvelopePersonal, QPageSize::EnvelopeItalian};

// Envelopes that Qt has no name for, in millimetres.
struct TMetricForm {
    const char* Name;
    // Millimetres with the shorter side first, because PrinterForms copies them without sorting:
    // 220 by 310 becomes 220000 by 310000.
    double Width, Height;
};
const TMetricForm kFilePrinterMetricForms[] = {{"E4 Envelope", 220, 310}, {"E5 Envelope", 155, 220},
                                               {"E6 Envelope", 110, 155}, {"M5 Envelope", 155, 223},
                                               {"M65 Envelope", 112, 223}};

bool IsFilePrinter(const std::string& printer) { return printer == kFilePrinterName; }

// An unknown name gives a null QPrinterInfo, which is what PrinterExists tests for.
QPrinterInfo SystemPrinter(const std::string& printer) {
    return QPrinterInfo::printerInfo(QString::fromStdString(printer));
}

TPaperForm FormOf(const QPageSize& size) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    TPaperForm form;
    form.Name = size.name().toStdString();
    const int32_t a = static_cast<int32_t>(std::lround(mm.width() * 1000));
    const int32_t b = static_cast<int32_t>(std::lround(mm.height() * 1000));
    form.Width = std::min(a, b);
    form.Height = std::max(a, b);
    return form;
}

// Forms added for this run, per printer.
std::map<std::string, std::vector<TPaperForm>>& AddedForms() {
    static std::map<std::string, std::vector<TPaperForm>> forms;
    return forms;
}

// Turns tenths of a millimetre into a Qt layout; a side of zero or less counts as 0.1 mm. The
// sides are sorted first because the orientation does the turning: 2970 by 2100 with Landscape
// becomes a 210 by 297 mm page turned once, not twice. The fuzzy match lets a size very close to a
// standard paper be taken as that paper.
QPageLayout LayoutOf(const TPrinterPaper& paper) {
    const double a = std::max(1, paper.Width) / 10.0;
    const double b = std::max(1, paper.Height) / 10.0;
    const QSizeF portrait(std::min(a, b), std::max(a, b));
    const QPageSize size(portrait, QPageSize::Millimeter, QString::fromStdString(paper.FormName),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, paper.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Unchanged would end in the default case, but StartPage doesn't call this for it, so the printer
// keeps its own setting.
QPrinter::DuplexMode QtDuplex(TDuplexMode mode) {
    switch (mode) {
    case TDuplexMode::Simplex: return QPrinter::DuplexNone;
    case TDuplexMode::LongEdge: return QPrinter::DuplexLongSide;
    case TDuplexMode::ShortEdge: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexAuto;
    }
}

class TQtPrinterDocument final : public TPrinterDocument {
public:
    TQtPrinterDocument(const std::string& printer, const std::string& outputFile)
        : m_name(printer), m_file(outputFile) {
        // The file printer writes its PDF file itself; the printer only lays out paper.
        if (!IsFilePrinter(printer))
            m_printer.setPrinterName(QString::fromStdString(printer));
        m_printer.setResolution(kPrinterResolution);
        // Puts the origin at the corner of the sheet instead of the printable area, which the zero
        // physical offsets rely on.
        m_printer.setFullPage(true);
        m_printer.setCreator(QStringLiteral("Quillane"));
        // Gives the document a valid size, A4 portrait, before the caller sets any paper.
        SetUpPaper(TPrinterPaper());
    }
    // The result of Close is lost here, so a caller that needs to know whether the output was
    // written calls Close itself first.
    ~TQtPrinterDocument() override { Close(); }

    const std::string& PrinterName() const override { return m_name; }
    int32_t PixelsPerInchX() const override { return kPrinterResolution; }
    int32_t PixelsPerInchY() const override { return kPrinterResolution; }

    // Only records the paper; StartPage passes it on. The pixel size already has width and height
    // exchanged for landscape, and the physical sizes report it at once.
    void SetUpPaper(const TPrinterPaper& paper) override {
        m_paper = paper;
        m_layout = LayoutOf(paper);
        m_duplex = paper.Duplex;
        const QRect full = m_layout.fullRectPixels(kPrinterResolution);
        m_width = full.width();
        m_height = full.height();
    }
    int32_t PhysicalWidth() const override { return m_width; }
    int32_t PhysicalHeight() const override { return m_height; }
    // The surface covers the whole sheet.
    int32_t PhysicalOffsetX() const override { return 0; }
    int32_t PhysicalOffsetY() const override { return 0; }
    // The result of the call can be ignored, as it zeroes the margins before anything can fail.
    TPrinterMargins MinMargins() const override {
        TPrinterMargins margins;
        if (!IsFilePrinter(m_name))
            PrinterMinMargins(m_name, m_paper.Width, m_paper.Height, m_paper.Landscape, margins);
        return margins;
    }

    // Keeps the title for StartPage, which needs it only when it creates the surface. For the file
    // printer this also tests that the file can be created. The test empties the file, so after
    // one success it must not run again, or a second job would wipe the pages of the first. After
    // a failure the next job tries again.
    bool StartDoc(const std::string& title) override {
        m_title = title;
        if (!IsFilePrinter(m_name) || m_fileChecked)
            return true;
        // The file printer's one file is made by its first job.
        std::ofstream probe(m_file, std::ios::binary | std::ios::trunc);
        m_fileChecked = static_cast<bool>(probe);
        return m_fileChecked;
    }

    TDeviceContext* StartPage() override {
        ++m_pages;
        // Name, duplex mode and first layout must be set before the device starts on the printer.
        // While a surface stays open, a new title or duplex mode has no effect.
        if (!m_dc) {
            m_printer.setDocName(QString::fromStdString(m_title));
            if (m_duplex != TDuplexMode::Unchanged)
                m_printer.setDuplex(QtDuplex(m_duplex));
            m_printer.setPageLayout(m_layout);
            m_dc = IsFilePrinter(m_name) ? CreatePdfDevice(m_file, m_width, m_height, kPrinterResolution, m_title)
                                         : CreatePagedDevice(m_printer, m_width, m_height, nullptr);
            if (!m_dc)
                m_failed = true;
            return m_dc.get();
        }
        // Must come before NewPage: the printer applies a changed layout to the page that begins
        // next.
        m_printer.setPageLayout(m_layout);
        m_dc->NewPage(m_width, m_height);
        return m_dc.get();
    }
    void EndPage() override {}

    // For the file printer the result covers only failures seen so far; errors in finishing the
    // file show up in Close. A job without pages has no surface to finish and still counts.
    bool EndDoc() override {
        ++m_jobs;
        // A system printer sends each job; the file printer keeps its file open.
        if (!IsFilePrinter(m_name))
            return FinishSurface();
        return !m_failed;
    }

    bool Close() override { return FinishSurface(); }

    int32_t JobCount() const override { return m_jobs; }
    int32_t PageCount() const override { return m_pages; }

private:
    bool FinishSurface() {
        if (m_dc) {
            // Finish stands first so that it runs even after an earlier failure; with the operands
            // swapped, the short circuit would skip it.
            m_failed = !m_dc->Finish() || m_failed;
            // Without a surface the next StartPage creates a new one, and a repeated Close merely
            // reports the result again.
            m_dc.reset();
        }
        return !m_failed;
    }

    std::string m_name;
    std::string m_file;
    std::string m_title;
    // Declared before m_dc, so it is destroyed after the surface that was created on it.
    QPrinter m_printer{QPrinter::HighResolution};
    std::unique_ptr<TPdfDevice> m_dc;
    QPageLayout m_layout;
    TPrinterPaper m_paper;
    TDuplexMode m_duplex = TDuplexMode::Unchanged;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_jobs = 0;
    int32_t m_pages = 0;
    bool m_fileChecked = false;
    // Once set it stays set, so one failed job makes later EndDoc and Close calls return false
    // too.
    bool m_failed = false;
};

} // namespace

std::vector<std::string> PrinterNames() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    names.emplace_back(kFilePrinterName);
    return names;
}

std::string DefaultPrinterName() { return QPrinterInfo::defaultPrinterName().toStdString(); }

bool PrinterExists(const std::string& printer) {
    return IsFilePrinter(printer) || (!printer.empty() && !SystemPrinter(printer).isNull());
}

// Only an explicit long or short side mode counts; a printer that lists just DuplexNone or
// DuplexAuto gives false.
bool PrinterCanDuplex(const std::string& printer) {
    if (IsFilePrinter(printer) || printer.empty())
        return false;
    const QList<QPrinter::DuplexMode> modes = SystemPrinter(printer).supportedDuplexModes();
    return modes.contains(QPrinter::DuplexLongSide) || modes.contains(QPrinter::DuplexShortSide);
}

std::vector<TPaperForm> PrinterForms(const std::string& printer) {
    std::vector<TPaperForm> forms;
    if (IsFilePrinter(printer)) {
        for (QPageSize::PageSizeId id : kFilePrinterSizes)
            forms.push_back(FormOf(QPageSize(id)));
        for (const TMetricForm& m : kFilePrinterMetricForms)
            forms.push_back({m.Name, static_cast<int32_t>(m.Width * 1000), static_cast<int32_t>(m.Height * 1000)});
    } else if (PrinterExists(printer)) {
        for (const QPageSize& size : SystemPrinter(printer).supportedPageSizes())
            forms.push_back(FormOf(size));
    }
    // Uses find, not the index operator, so that asking for forms doesn't leave an empty entry in
    // the map.
    if (auto added = AddedForms().find(printer); added != AddedForms().end())
        forms.insert(forms.end(), added->second.begin(), added->second.end());
    return forms;
}

bool AddPrinterForm(const std::string& printer, const TPaperForm& form) {
    if (!PrinterExists(printer) || form.Name.empty() || form.Width <= 0 || form.Height <= 0)
        return false;
    // The name must differ from the printer's own forms as well as the added ones; the comparison
    // is exact, including case.
    for (const TPaperForm& known : PrinterForms(printer))
        if (known.Name == form.Name)
            return false;
    AddedForms()[printer].push_back(form);
    return true;
}

// Searches only the added forms, so naming one of the printer's own forms returns false and
// changes nothing.
bool DeletePrinterForm(const std::string& printer, const std::string& name) {
    auto added = AddedForms().find(printer);
    if (added == AddedForms().end())
        return false;
    auto& forms = added->second;
    auto found = std::find_if(forms.begin(), forms.end(), [&](const TPaperForm& f) { return f.Name == name; });
    if (found == forms.end())
        return false;
    forms.erase(found);
    return true;
}

bool PrinterMinMargins(const std::string& printer, int32_t width, int32_t height, bool landscape,
                       TPrinterMargins& margins) {
    margins = TPrinterMargins();
    if (!PrinterExists(printer))
        return false;
    // The file's pages have no border.
    if (IsFilePrinter(printer))
        return true;
    // A separate printer object, so that trying out the paper leaves an open document's settings
    // alone.
    QPrinter probe(SystemPrinter(printer), QPrinter::HighResolution);
    TPrinterPaper paper;
    paper.Width = width;
    paper.Height = height;
    paper.Landscape = landscape;
    probe.setPageLayout(LayoutOf(paper));
    // Read back from the printer, not from the layout passed in, because the printer supplies the
    // minimum for this paper.
    const QMarginsF m = probe.pageLayout().minimumMargins();
    const QPageLayout::Unit unit = probe.pageLayout().units();
    // Points unless the driver says otherwise.
    const double perInch = unit == QPageLayout::Millimeter ? 25.4 : unit == QPageLayout::Inch ? 1.0 : 72.0;
    // A margin of 18 points gives 18 * 1000 / 72 = 250, and the same margin as 6.35 mm gives 6.35
    // * 1000 / 25.4 = 250.
    auto thousandths = [&](double v) { return static_cast<int32_t>(std::lround(v * 1000.0 / perInch)); };
    margins.Left = thousandths(m.left());
    margins.Top = thousandths(m.top());
    margins.Right = thousandths(m.right());
    margins.Bottom = thousandths(m.bottom());
    return true;
}

// Leaves the output file untouched; the first StartDoc creates or empties it.
std::unique_ptr<TPrinterDocument> OpenPrinterDocument(const std::string& printer, const std::string& outputFile) {
    if (!PrinterExists(printer) || (IsFilePrinter(printer) && outputFile.empty()))
        return nullptr;
    return std::make_unique<TQtPrinterDocument>(printer, outputFile);
}

} // namespace platform
