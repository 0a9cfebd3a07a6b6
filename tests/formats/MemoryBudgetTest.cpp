// Hostile files against the memory budget of an opening: zip bombs of
// several shapes, deep and wide XML, and huge pictures in RTF, DOCX, ODT and
// DOC, embedded or linked.
// Each file is small; each opening (and, for pictures, the drawing of page 1)
// runs in a child process whose peak memory is read from the kernel, so that
// what the file makes the program spend is measured, not what it counts.

#include "FormatFileFixture.h"
#include "ZipFixtures.h"
#include "document/Document.h"
#include "document/Page.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- Files made here ----------------------------------------------------------------

// head + unit × count + tail, deflated without ever holding the whole: what a
// bomb inflates to is far more than the test should keep. windowBits as
// deflateInit2 takes them (negative: raw, as ZIP entries hold data).
struct TDeflated {
    TBytes Packed;
    // The checksum and length describe the bytes before packing, which is what a ZIP entry states
    // about its content.
    uint32_t Crc = 0;
    uint64_t Size = 0;
};

// Builds one block of about 1 MiB from repeated units, feeds it to zlib as often as needed and
// keeps just the packed output, so memory use follows the packed size and not the inflated one.
TDeflated DeflateRepeated(const std::string& head, const std::string& unit, size_t count, const std::string& tail,
                          int windowBits = -MAX_WBITS) {
    TDeflated d;
    // The zeroed structure leaves zlib's allocator pointers null, which makes deflateInit2 use its
    // default allocators; they must be set before that call.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // Many units at a time keep the calls into zlib few.
    std::string block;
    // For a unit of 34 bytes this gives 1,048,576 / 34 = 30,840 units a block. The inner max
    // avoids a division by zero for an empty unit; the outer one keeps a unit larger than 1 MiB
    // from giving 0, with which the loop over `left` would not end.
    const size_t perBlock = std::max<size_t>(1, (size_t{1} << 20) / std::max<size_t>(1, unit.size()));
    for (size_t i = 0; i < perBlock; ++i)
        block += unit;
    // Adds the bytes to the running checksum and size, then calls deflate until it leaves room in
    // the output buffer. A full buffer can mean that more output is waiting, so stopping there
    // would lose data.
    auto feed = [&](const std::string& bytes, int flush) {
        d.Crc = static_cast<uint32_t>(crc32(d.Crc, reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(bytes.size())));
        d.Size += bytes.size();
        // zlib declares its input pointer without const by default, but deflate does not write
        // through it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = static_cast<uInt>(bytes.size());
        do {
            char out[1 << 16];
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            d.Packed.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    // The last round takes the units that don't fill a block. For 9000 rows of 27,001 bytes a
    // block holds 38, so 236 full blocks are fed and then one of 32 rows. A count of 0 skips the
    // loop and packs just head and tail.
    for (size_t left = count; left > 0;) {
        const size_t n = std::min(left, perBlock);
        feed(n == perBlock ? block : block.substr(0, n * unit.size()), Z_NO_FLUSH);
        left -= n;
    }
    // This call is needed even for an empty tail: Z_FINISH writes the final deflate block and,
    // with a zlib wrapper, the trailing checksum.
    feed(tail, Z_FINISH);
    deflateEnd(&z);
    return d;
}

// An entry whose packed bytes were made apart; the deflated results must
// outlive the archive's building.
TRawEntry PackedEntry(const std::string& name, const TDeflated& d) {
    TRawEntry e{name, "", true};
    // The entry points to the packed bytes and holds no copy, hence the lifetime rule above.
    e.Packed = &d.Packed;
    // The size is narrowed to 32 bits; the largest content made here is about 250 MB, well inside
    // that range.
    e.ClaimedSize = static_cast<uint32_t>(d.Size);
    e.ClaimedCrc = d.Crc;
    return e;
}

// Lays out a PNG chunk: length, type, data, checksum. The type must be four characters, since the
// length counts the data alone.
TBytes PngChunk(const std::string& type, const TBytes& data) {
    TBytes c;
    // Writes the highest byte first, as PNG wants its integers. A header of 13 bytes gives 00 00
    // 00 0D.
    for (int i = 3; i >= 0; --i)
        c += static_cast<char>(data.size() >> (8 * i) & 0xFF);
    c += type + data;
    // The checksum covers type and data but not the length field.
    const uint32_t crc = Crc(type + data);
    for (int i = 3; i >= 0; --i)
        c += static_cast<char>(crc >> (8 * i) & 0xFF);
    return c;
}

// A colour PNG of side × side pixels of one colour (red 200, green 40,
// blue 40): a few hundred kilobytes that decode to hundreds of megabytes.
const TBytes& HugePng(uint32_t side) {
    // Compressing hundreds of megabytes is slow, so each size is made once and kept for the life
    // of the process. References into a std::map stay valid when others are added, so callers may
    // hold on to the result.
    static std::map<uint32_t, TBytes> made;
    TBytes& png = made[side];
    if (!png.empty())
        return png;
    TBytes header;
    for (const uint32_t v : {side, side})
        for (int i = 3; i >= 0; --i)
            header += static_cast<char>(v >> (8 * i) & 0xFF);
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end. With the two sizes before it the header comes to 13 bytes.
    header += TBytes("\x08\x02\x00\x00\x00", 5);
    // A PNG row starts with a filter byte, here 0 for none, followed by three bytes a pixel. For
    // 9000 pixels that is 27,001 bytes, and 9000 such rows make 243,009,000 bytes once inflated.
    std::string row(1 + size_t{side} * 3, '\0');
    for (size_t x = 0; x < side; ++x)
        row[1 + 3 * x] = static_cast<char>(200), row[2 + 3 * x] = 40, row[3 + 3 * x] = 40;
    // The positive window size asks for the zlib wrapper that PNG image data needs, unlike the raw
    // deflate of the ZIP entries.
    const TDeflated idat = DeflateRepeated("", row, side, "", MAX_WBITS);
    png = TBytes("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", idat.Packed) +
          PngChunk("IEND", "");
    return png;
}

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kMainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

std::string DocxHead() {
    return std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR + "\"><w:body>";
}
const std::string kDocxTail = "</w:body></w:document>";

// A DOCX whose main part is given deflated, with further entries beside it.
TBytes DocxWith(const TDeflated& main, std::vector<TRawEntry> more = {}, const std::string& types = {}) {
    // The order is part of the contract: the content types are entry 0, the main part is entry 1,
    // and the caller's entries follow from index 2. The case with shared headers relies on these
    // indexes.
    std::vector<TRawEntry> entries;
    entries.push_back({"[Content_Types].xml",
                       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "content-types\"><Override PartName=\"/word/document.xml\" ContentType=\"" +
                           std::string(kMainType) + "\"/>" + types + "</Types>",
                       true});
    entries.push_back(PackedEntry("word/document.xml", main));
    for (TRawEntry& e : more)
        entries.push_back(std::move(e));
    return BuildArchive(entries).Bytes;
}

TBytes DocxBody(const std::string& unit, size_t count, std::vector<TRawEntry> more = {},
                const std::string& types = {}) {
    // The packed results stay alive until the process ends. Holding them by unique_ptr keeps their
    // addresses fixed while the vector grows, so a pointer taken by PackedEntry is not left
    // dangling.
    static std::vector<std::unique_ptr<TDeflated>> kept;
    kept.push_back(std::make_unique<TDeflated>(DeflateRepeated(DocxHead(), unit, count, kDocxTail)));
    return DocxWith(*kept.back(), std::move(more), types);
}

// The extent is in units of 914,400 to the inch, so 2,743,200 is 3 inches a side. The id must
// match a relationship in the main part's .rels entry.
std::string DocxPicture(const std::string& id) {
    return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"2743200\" cy=\"2743200\"/><a:graphic><a:graphicData>"
           "<pic:pic><pic:blipFill><a:blip r:embed=\"" + id + "\"/></pic:blipFill></pic:pic></a:graphicData>"
           "</a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

TBytes DocxOfPictures(const std::vector<TBytes>& pictures) {
    std::string body = DocxHead();
    std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                       "2006/relationships\">";
    std::vector<TRawEntry> entries;
    // One id ties together the reference in the body, the relationship and the media entry, so
    // picture 0 is `img0` in the first two and `word/media/img0.png` in the archive. Equal
    // pictures still get entries of their own.
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string id = "img" + std::to_string(i);
        body += DocxPicture(id);
        rels += "<Relationship Id=\"" + id + "\" Target=\"media/" + id + ".png\"/>";
        entries.push_back({"word/media/" + id + ".png", pictures[i], false});
    }
    body += kDocxTail;
    entries.push_back({"word/_rels/document.xml.rels", rels + "</Relationships>", true});
    static std::vector<std::unique_ptr<TDeflated>> kept;
    // The finished body goes in as the head with a count of 0, so nothing is repeated.
    kept.push_back(std::make_unique<TDeflated>(DeflateRepeated(body, "", 0, "")));
    return DocxWith(*kept.back(), std::move(entries));
}

constexpr const char* kOdtNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"";

TBytes OdtWith(const std::string& unit, size_t count, std::vector<TRawEntry> more = {}) {
    static std::vector<std::unique_ptr<TDeflated>> kept;
    kept.push_back(std::make_unique<TDeflated>(DeflateRepeated(
        std::string("<?xml version=\"1.0\"?><office:document-content") + kOdtNamespaces +
            "><office:body><office:text>",
        unit, count, "</office:text></office:body></office:document-content>")));
    std::vector<TRawEntry> entries;
    // An OpenDocument package has its mimetype entry first, so the caller's entries are added
    // behind it.
    entries.push_back({"mimetype", "application/vnd.oasis.opendocument.text", false});
    entries.push_back(PackedEntry("content.xml", *kept.back()));
    for (TRawEntry& e : more)
        entries.push_back(std::move(e));
    return BuildArchive(entries).Bytes;
}

std::string Hex(const TBytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // Two digits a byte, plus a line break after every 64 bytes.
    hex.reserve(bytes.size() * 2 + bytes.size() / 64);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast matters where char is signed: the byte 0x89 would be negative and index before
        // the table, while as unsigned it gives '8' and then '9'.
        hex += digits[static_cast<uint8_t>(bytes[i]) >> 4];
        hex += digits[static_cast<uint8_t>(bytes[i]) & 15];
        if (i % 64 == 63)
            hex += '\n';
    }
    return hex;
}

// Pictures of 3 inches a side, two to a line.
TBytes RtfOfPictures(const TBytes& png, int count) {
    std::string rtf = "{\\rtf1\\ansi ";
    const std::string hex = Hex(png);
    // The sizes are in twips, 1440 to the inch, so 4320 is 3 inches. A paragraph ends after each
    // odd index: of four pictures, 0 and 1 share a line, then 2 and 3.
    for (int i = 0; i < count; ++i)
        rtf += "{\\pict\\pngblip\\picwgoal4320\\pichgoal4320 " + hex + "}" + (i % 2 ? "\\par " : " ");
    return rtf + "\\par}";
}

// The pictures of RtfOfPictures as a Word 97 file, written by our own writer,
// which keeps each picture's PNG bytes as they are.
TBytes DocOfPictures(const std::string& folder, const TBytes& png, int count) {
    const std::string rtf = folder + "pictures.rtf";
    const std::string doc = folder + "pictures.doc";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened below.
    std::ofstream(rtf, std::ios::binary) << RtfOfPictures(png, count);
    TDoc source(THeadless::Yes);
    TDocOpeningOptions o;
    o.Source = kSourceFile;
    o.Format = kFormatDetect;
    o.FileName = rtf;
    if (!OpenDocument(source, o))
        return {};
    TDocSavingOptions save;
    save.Target = kTargetFile;
    save.Format = kFormatWordDoc;
    save.Range = source.MainTextRange();
    save.Flags = kSaveCopy;
    if (WriteDocumentToFile(source, save, doc) != kSaveDone)
        return {};
    std::ifstream in(doc, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- Measuring in a child -----------------------------------------------------------

int64_t StatusField(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stoll(line.substr(length + 1)) * 1024;
    return -1;
}

// Crosses the pipe as raw bytes, so it must stay trivially copyable: a string, a vector or a
// pointer to the child's memory would mean nothing in the parent.
struct TMeasured {
    bool Finished = false; // the child reported; false when it died
    bool Opened = false;
    int64_t PeakBytes = 0; // above what the child held before it began
    double OpenSeconds = 0;
    double LayoutSeconds = 0; // opening and pagination
    double Seconds = 0; // opening and drawing
    int64_t PictureInk = 0; // pixels of the pictures' colour on page 1
};

// Runs the work in a forked child: the peak memory a file causes is the
// child's high-water mark, which the kernel resets at the start.
TMeasured MeasureInChild(const std::function<bool(TMeasured&)>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        TMeasured m;
        if (FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", reset);
            std::fclose(reset);
        }
        // A forked child starts with pages of its parent, such as the cached pictures, so this
        // level is subtracted from the peak. It is read after the reset and before the work.
        const int64_t before = StatusField("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        m.Opened = work(m);
        m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The work has returned and its document is gone by now, but the high-water mark still
        // holds the highest level reached.
        m.PeakBytes = StatusField("VmHWM:") - before;
        m.Finished = true;
        // The structure is far below the size up to which pipe writes are atomic, so it arrives
        // whole. _exit then ends the child without running exit handlers or flushing output
        // buffers copied from the parent.
        [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &m, sizeof m);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // The read waits for the child's report. The parent has closed its own writing end first;
    // otherwise a child that died would leave the read waiting forever instead of returning 0.
    TMeasured m;
    if (::read(pipeEnds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
        m = {};
    ::close(pipeEnds[0]);
    // Reaps the child so that no zombie is left for each case. The exit status is not consulted: a
    // short read has already left Finished false.
    int status = 0;
    ::waitpid(child, &status, 0);
    return m;
}

class MemoryBudgetTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        // A refusal's message is answered at once.
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultOK); });
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a literal.
        char pattern[] = "/tmp/qul-budget-XXXXXX";
        Folder = std::string(::mkdtemp(pattern)) + "/";
    }
    void TearDown() override {
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    // Ends in a slash, so file names are simply appended.
    std::string Folder;
};

// Opens the file as the Open command does; with `draw`, lays it out and
// draws page 1 as the window would, counting the pixels of the pictures'
// colour.
bool OpenAndDraw(const std::string& path, bool draw, TMeasured& m) {
    const auto start = std::chrono::steady_clock::now();
    TDoc doc(THeadless::Yes);
    TDocOpeningOptions o;
    o.Source = kSourceFile;
    o.Format = kFormatDetect;
    o.FileName = path;
    const bool opened = OpenDocument(doc, o);
    // Taken before the result is looked at, so a refusal is timed as well.
    m.OpenSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!opened)
        return false;
    if (!draw)
        return true;
    doc.RebuildSectionRanges();
    doc.Paginate(0, INT32_MAX, 0);
    m.LayoutSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (doc.PageCount() == 0)
        return true;
    TPage& page = *doc.Pages.front();
    const int32_t width = doc.TwipsToZoomedX(page.PageWidth);
    const int32_t height = doc.TwipsToZoomedY(page.PageHeight);
    platform::TImage image(width, height, platform::TImageFormat::Argb32);
    // A white ground keeps unpainted pixels out of the ink count.
    image.Fill(0xFFFFFFFF);
    auto dc = platform::CreateMemoryDC(&image);
    doc.UpdateRegion = platform::TRegion(platform::TRect{0, 0, width, height});
    page.Paint(*dc, 0, kAllParagraphs, 0);
    // 0xC82828 is red 200, green 40, blue 40, the colour HugePng writes; the mask drops alpha. The
    // match is exact, so pixels blended with the ground at a picture's edge don't count.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            m.PictureInk += (image.Pixel(x, y) & 0xFFFFFF) == 0xC82828;
    return true;
}

} // namespace

TEST_F(MemoryBudgetTest, HostileFilesOpenOrAreRefusedQuicklyWithinTheBudget) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own shadow memory and slowness are not the program's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The feature is tested in a nested #if because a preprocessor that lacks __has_feature could
    // not parse the call in the same condition.
    GTEST_SKIP() << "the sanitizer's own shadow memory and slowness are not the program's";
#endif
#endif
    // Either is for files where opening and refusing are both acceptable; they must still keep to
    // the limits on memory and time.
    enum class TOutcome { Opens, Refused, Either };
    struct TCase {
        const char* Name;
        const char* Extension;
        // A function, so that a file is built when its turn comes and the contents are not held
        // together.
        std::function<TBytes()> Make;
        TOutcome Outcome;
        // Page 1 is drawn, and shows this many pixels of the pictures at least;
        // drawing has no time limit, opening has.
        int64_t Ink = -1;
    };
    // The paragraph is 34 bytes, so the 200 MB case repeats it 5,882,352 times.
    const std::string para = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
    const std::vector<TCase> cases = {
        {"DOCX body of 200 MB of paragraphs, 1000:1", "docx", [&] { return DocxBody(para, 200'000'000 / para.size()); },
         TOutcome::Refused},
        {"DOCX body of 60 MB, 800:1", "docx", [&] { return DocxBody(para, 60'000'000 / para.size()); },
         TOutcome::Either},
        {"DOCX body of 250 MB of zeros", "docx", [] { return DocxBody(std::string(1, '\0'), 250'000'000); },
         TOutcome::Either},
        {"DOCX styles part of 200 MB", "docx",
         [&] {
             static TDeflated styles = DeflateRepeated(std::string("<w:styles xmlns:w=\"") + kW + "\">",
                                                       "<w:style w:styleId=\"s\"/>", 8'000'000, "</w:styles>");
             return DocxBody(para, 10, {PackedEntry("word/styles.xml", styles)},
                             "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                             "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>");
         },
         TOutcome::Either},
        {"DOCX of 40 headers sharing one 50 MB entry", "docx",
         [&] {
             // The content is packed once, and the 40 header parts below refer to the same bytes.
             static TDeflated header = DeflateRepeated(std::string("<w:hdr xmlns:w=\"") + kW + "\">", para,
                                                       50'000'000 / para.size(), "</w:hdr>");
             std::vector<TRawEntry> more;
             std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                "package/2006/relationships\">";
             std::string body;
             for (int i = 0; i < 40; ++i) {
                 const std::string id = "h" + std::to_string(i);
                 rels += "<Relationship Id=\"" + id + "\" Target=\"header" + std::to_string(i) + ".xml\"/>";
                 // Section properties inside a paragraph end a section there, so the body has 40
                 // sections, each naming a different header part.
                 body += "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"" + id +
                         "\"/></w:sectPr></w:pPr></w:p>";
                 // The first header is entry 2 of the archive, after the content types and the
                 // main part. The other 39 point to its local record, so the 50 MB are stored once
                 // but named 40 times.
                 TRawEntry e = PackedEntry("word/header" + std::to_string(i) + ".xml", header);
                 if (i > 0)
                     e.SharesHeaderOf = 2; // the first header's local record
                 more.push_back(e);
             }
             // Added after the headers; in front of them it would take index 2 and the sharing
             // would point to the wrong entry.
             more.push_back({"word/_rels/document.xml.rels", rels + "</Relationships>", true});
             static std::vector<std::unique_ptr<TDeflated>> kept;
             kept.push_back(std::make_unique<TDeflated>(DeflateRepeated(DocxHead(), body, 1, kDocxTail)));
             return DocxWith(*kept.back(), std::move(more));
         },
         TOutcome::Either},
        {"DOCX nested 1,000,000 deep", "docx",
         [] {
             // The opening tags have no closing ones, so the text is not well-formed and a reader
             // meets the full depth before it can find that out.
             static TDeflated deep = DeflateRepeated(DocxHead(), "<w:p>", 1'000'000, kDocxTail);
             return DocxWith(deep);
         },
         TOutcome::Either},
        {"DOCX of 20,000,000 empty elements side by side", "docx",
         [] { return DocxBody("<w:x/>", 20'000'000); }, TOutcome::Either},
        {"DOCX element of 10,000,000 attributes", "docx",
         [] {
             // The head leaves the tag open, the unit adds an attribute of 5 bytes, and the tail
             // closes the tag: 50 MB within a single element.
             static TDeflated wide = DeflateRepeated(DocxHead() + "<w:p", " a=\"\"", 10'000'000, "/>" + kDocxTail);
             return DocxWith(wide);
         },
         TOutcome::Either},
        {"ODT content of 200 MB of paragraphs", "odt",
         [] { return OdtWith("<text:p>x</text:p>", 200'000'000 / 18); }, TOutcome::Refused},
        {"ODT nested 1,000,000 deep", "odt", [] { return OdtWith("<text:span>", 1'000'000); }, TOutcome::Either},
        {"RTF of four 9000 x 9000 pictures", "rtf", [] { return RtfOfPictures(HugePng(9000), 4); },
         TOutcome::Opens, 2 * 250 * 250},
        {"DOCX of four 9000 x 9000 pictures", "docx",
         [] {
             // The ink asked for, 2 * 250 * 250 = 125,000 pixels, is the area of two solid squares
             // of 250 pixels a side.
             const TBytes& png = HugePng(9000);
             return DocxOfPictures({png, png, png, png});
         },
         TOutcome::Opens, 2 * 250 * 250},
        {"ODT of a 9000 x 9000 picture", "odt",
         [] {
             return OdtWith("<text:p><draw:frame svg:width=\"3in\" svg:height=\"3in\"><draw:image "
                            "xlink:href=\"Pictures/huge.png\"/></draw:frame></text:p>",
                            1, {{"Pictures/huge.png", HugePng(9000), false}});
         },
         TOutcome::Opens, 250 * 250},
        // Each picture small enough to be decoded to check it stayed decoded.
        {"DOCX of 150 pictures of 1700 x 1700", "docx",
         [] { return DocxOfPictures(std::vector<TBytes>(150, HugePng(1700))); }, TOutcome::Opens},
        // The reader decoded each picture whole to check it: 243 MB apiece.
        {"DOC of four 9000 x 9000 pictures", "doc", [&] { return DocOfPictures(Folder, HugePng(9000), 4); },
         TOutcome::Opens, 2 * 250 * 250},
        // A linked picture takes its own size, 9000 pixels a side: decoding
        // it whole for the page would pass the budget, so it is not drawn.
        {"RTF linking a 9000 x 9000 picture", "rtf",
         [&] {
             // The picture is put in the folder where the document will be written, so the bare
             // file name in the field can be found beside it. An ink of 0 still has page 1 drawn
             // but demands no picture pixels.
             std::ofstream(Folder + "huge.png", std::ios::binary) << HugePng(9000);
             return TBytes("{\\rtf1\\ansi {\\field{\\*\\fldinst INCLUDEPICTURE \"huge.png\"}{\\fldrslt x}}\\par}");
         },
         TOutcome::Opens, 0},
        // Whether a field's result is a blank stand-in was seen by decoding
        // it whole.
        {"RTF of a link whose result is a 9000 x 9000 picture", "rtf",
         [] {
             // No case creates missing.png, so the picture inside the field's result is the one
             // that has to appear.
             return "{\\rtf1\\ansi {\\field{\\*\\fldinst INCLUDEPICTURE \"missing.png\"}{\\fldrslt "
                    "{\\pict\\pngblip\\picwgoal4320\\pichgoal4320 " +
                    Hex(HugePng(9000)) + "}}}\\par}";
         },
         TOutcome::Opens, 250 * 250},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const TBytes bytes = c.Make();
        // Guards the premise of the test: under 2 MiB on disk. A failed ASSERT ends the whole
        // test, so later cases don't run.
        ASSERT_LT(bytes.size(), size_t{2} << 20) << "the hostile file itself is small";
        const std::string path = Folder + std::to_string(i) + "." + c.Extension;
        std::ofstream(path, std::ios::binary) << bytes;
        // The file was built and closed in the parent, so the child pays just for opening it and,
        // where Ink is not -1, for layout and drawing.
        const TMeasured m = MeasureInChild([&](TMeasured& into) { return OpenAndDraw(path, c.Ink >= 0, into); });
        ASSERT_TRUE(m.Finished) << "the opening crashed or was killed";
        // The allowance is worked out from the size of the file on disk, not from what it inflates
        // to.
        const int64_t budget = DocumentMemoryBudget(static_cast<int64_t>(bytes.size()));
        EXPECT_LE(m.PeakBytes, budget) << "peak " << (m.PeakBytes >> 20) << " MB, budget " << (budget >> 20) << " MB";
        // The limit of one second covers opening or refusing; layout and drawing are reported but
        // not limited.
        EXPECT_LT(m.OpenSeconds, 1.0);
        if (c.Outcome != TOutcome::Either) {
            EXPECT_EQ(m.Opened, c.Outcome == TOutcome::Opens);
        }
        if (c.Ink >= 0) {
            EXPECT_GE(m.PictureInk, c.Ink) << "the pictures are drawn on page 1";
        }
        // The EXPECT checks don't stop the case, so the figures are printed also when one of them
        // failed.
        std::printf("[ budget ] %-48s %s %5lld MB of %4lld MB, opened in %.2f s, laid out %.2f s, %.2f s in all\n",
                    c.Name, m.Opened ? "opened " : "refused", static_cast<long long>(m.PeakBytes >> 20),
                    static_cast<long long>(budget >> 20), m.OpenSeconds, m.LayoutSeconds, m.Seconds);
    }
}
