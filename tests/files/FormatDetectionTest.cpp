// Format detection: the probe of each format on small built files, the real
// documents of the shared corpus, and the bounded package readers.

#include "FilesTestSupport.h"

#include "files/EncryptedDocument.h"
#include "files/FormatDetection.h"
#include "files/PasswordDialogs.h"
#include "files/RtfReader.h"
#include "files/WriteReader.h"
#include "support/RawDeflate.h"

#include <zlib.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>

namespace {

namespace fs = std::filesystem;

using TBytes = std::string;

// Writes the low byte first and grows the buffer with zero bytes when the field ends past it, so
// 0xA5EC at 0 gives EC A5. Fields can be put in any order, but a wrong offset lengthens the file
// instead of failing.
void Put16(TBytes& b, size_t at, uint16_t v) {
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(TBytes& b, size_t at, uint32_t v) {
    Put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
    Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
// Writing at the current size makes the buffer grow by exactly the field, so a run of Add calls
// lays out a record field by field.
void Add16(TBytes& b, uint16_t v) { Put16(b, b.size(), v); }
void Add32(TBytes& b, uint32_t v) { Put32(b, b.size(), v); }

// One entry of a package built by MakeZip. ClaimedSize lets a test declare an uncompressed size
// that differs from what the data inflates to; the compressed size and the checksum stay true.
struct TZipMember {
    TZipMember(std::string name, TBytes content, bool deflated = false, uint32_t claimedSize = 0)
        : Name(std::move(name)), Content(std::move(content)), Deflated(deflated), ClaimedSize(claimedSize) {}
    std::string Name;
    TBytes Content;
    bool Deflated = false;
    // Zero: the true size; else the size the directory claims.
    uint32_t ClaimedSize = 0;
};

// Builds a whole ZIP file in memory: each member's local header, name and data go to `zip`, while
// its directory record is collected in `dir`. The directory can follow only after the last member,
// because its records hold the members' offsets. No members give an empty directory with its end
// record.
TBytes MakeZip(const std::vector<TZipMember>& members) {
    TBytes zip, dir;
    for (const TZipMember& m : members) {
        const TBytes data = m.Deflated ? RawDeflate(m.Content) : m.Content;
        // ZIP checksums cover the uncompressed bytes, so this uses Content and not `data`, also
        // for deflated members.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(m.Content.data()), static_cast<uInt>(m.Content.size())));
        // Goes into both the local header and the directory, so the two agree even when the claim
        // is false. "abcdef" with a claim of 3 declares 3 bytes and inflates to 6.
        const uint32_t size = m.ClaimedSize ? m.ClaimedSize : static_cast<uint32_t>(m.Content.size());
        // Must be taken before the local header is added: the directory record points at the
        // header's first byte, not at the data.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        Add32(zip, 0x04034B50);
        // Version needed, flags, method, time and date. Method 8 is deflate and 0 is stored, and
        // it must match how `data` was made above; the directory record below repeats it.
        Add16(zip, 20), Add16(zip, 0), Add16(zip, m.Deflated ? 8 : 0), Add16(zip, 0), Add16(zip, 0);
        Add32(zip, crc), Add32(zip, static_cast<uint32_t>(data.size())), Add32(zip, size);
        Add16(zip, static_cast<uint16_t>(m.Name.size())), Add16(zip, 0);
        zip += m.Name + data;
        Add32(dir, 0x02014B50);
        Add16(dir, 20), Add16(dir, 20), Add16(dir, 0), Add16(dir, m.Deflated ? 8 : 0), Add16(dir, 0), Add16(dir, 0);
        Add32(dir, crc), Add32(dir, static_cast<uint32_t>(data.size())), Add32(dir, size);
        Add16(dir, static_cast<uint16_t>(m.Name.size())), Add16(dir, 0), Add16(dir, 0), Add16(dir, 0), Add16(dir, 0);
        Add32(dir, 0), Add32(dir, offset);
        dir += m.Name;
    }
    // The end record needs the directory's offset, which is the size of all members together, so
    // it is read before `dir` is appended.
    const uint32_t dirAt = static_cast<uint32_t>(zip.size());
    zip += dir;
    Add32(zip, 0x06054B50);
    Add16(zip, 0), Add16(zip, 0);
    Add16(zip, static_cast<uint16_t>(members.size())), Add16(zip, static_cast<uint16_t>(members.size()));
    Add32(zip, static_cast<uint32_t>(dir.size())), Add32(zip, dirAt), Add16(zip, 0);
    return zip;
}

// Sector numbers with a special meaning in a compound file: the end of a chain, and an unused FAT
// entry. The directory entries use the second one also for "no sibling" and "no child".
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;

// A version-3 compound file: sector 0 the FAT, sector 1 the directory, then
// the "WordDocument" stream of 4,096 bytes starting with the two words.
TBytes MakeCompoundFile(uint16_t ident, uint16_t version, const char16_t* streamName = u"WordDocument") {
    // The header fills the first 512 bytes, so sector n starts at 512 * (n + 1): the FAT at 512,
    // the directory at 1024, the stream at 1536. The whole file is 5,632 bytes, and the tests that
    // damage or cut it rely on these places.
    TBytes f(512, '\0');
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.data(), signature, 8);
    // The word at 0x1E is the sector size as a power of two: 9 gives 512 bytes.
    Put16(f, 0x18, 0x3E), Put16(f, 0x1A, 3), Put16(f, 0x1C, 0xFFFE), Put16(f, 0x1E, 9), Put16(f, 0x20, 6);
    // One FAT sector, the directory at sector 1, and 4,096 as the size below which streams live in
    // the mini stream. The stream here has exactly 4,096 bytes, so it lies in ordinary sectors and
    // no mini FAT is needed.
    Put32(f, 0x2C, 1), Put32(f, 0x30, 1), Put32(f, 0x38, 4096), Put32(f, 0x3C, kEnd), Put32(f, 0x44, kEnd);
    // The header's list of FAT sectors has 109 places. The first names sector 0; the others must
    // be marked free, since a zero would name sector 0 again.
    Put32(f, 0x4C, 0);
    for (size_t i = 1; i < 109; ++i)
        Put32(f, 0x4C + 4 * i, kFree);
    TBytes fat(512, '\0');
    // Sector 0 is marked as a FAT sector, and the directory at sector 1 is a chain of one.
    Put32(fat, 0, 0xFFFFFFFD), Put32(fat, 4, kEnd);
    // The stream's 4,096 bytes take eight sectors, chained 2, 3 and so on up to 9, which ends the
    // chain.
    for (uint32_t s = 2; s < 10; ++s)
        Put32(fat, 4 * s, s == 9 ? kEnd : s + 1);
    // A 512-byte FAT sector holds 128 entries of 4 bytes; those past the last sector in use are
    // free.
    for (uint32_t s = 10; s < 128; ++s)
        Put32(fat, 4 * s, kFree);
    TBytes dir(512, '\0');
    // Fills one 128-byte directory entry. The name is UTF-16 from the entry's start, and both
    // sibling links are set to none, so a storage can reach one child at most.
    auto entry = [&](size_t index, std::u16string_view name, uint8_t type, uint32_t child, uint32_t start,
                     uint32_t size) {
        const size_t at = index * 128;
        for (size_t i = 0; i < name.size(); ++i)
            Put16(dir, at + 2 * i, name[i]);
        // The name's length counts bytes and includes the closing zero: "WordDocument" has 12
        // characters and gives 26.
        Put16(dir, at + 0x40, static_cast<uint16_t>(2 * (name.size() + 1)));
        dir[at + 0x42] = static_cast<char>(type);
        Put32(dir, at + 0x44, kFree), Put32(dir, at + 0x48, kFree), Put32(dir, at + 0x4C, child);
        Put32(dir, at + 0x74, start), Put32(dir, at + 0x78, size);
    };
    // The root has type 5 and names entry 1 as its child; without that link the stream could not
    // be found. It has no mini stream, hence the end marker and size 0.
    entry(0, u"Root Entry", 5, 1, kEnd, 0);
    entry(1, streamName, 2, kFree, 2, 4096);
    // The two unused entries keep type 0, but their links must be set, because a zero link would
    // point at the root entry.
    for (size_t i = 2; i < 4; ++i)
        Put32(dir, i * 128 + 0x44, kFree), Put32(dir, i * 128 + 0x48, kFree), Put32(dir, i * 128 + 0x4C, kFree);
    // The two words under test replace the first four filler bytes, so the stream keeps its 4,096
    // bytes and its eight sectors.
    TBytes stream(4096, 'w');
    Put16(stream, 0, ident), Put16(stream, 2, version);
    return f + fat + dir + stream;
}

// Builds a Write header with the fields the table varies: the identifier, the page count at 96 and
// the file size. The size must be at least 98, or Put16 would lengthen the file and spoil the
// case.
TBytes WriteHeaderPage(uint16_t ident, uint16_t pages, size_t size) {
    TBytes b(size, '\0');
    Put16(b, 0, ident), Put16(b, 4, 0xAB00), Put32(b, 14, 128), Put16(b, 96, pages);
    return b;
}

// Filler behind the signature of an encrypted document. The size must not be below
// kEncryptedSignatureSize, since the signature is copied without a check.
TBytes Encrypted(size_t size) {
    TBytes b(size, 'x');
    std::memcpy(b.data(), kEncryptedSignature, kEncryptedSignatureSize);
    return b;
}

const char kOdtType[] = "application/vnd.oasis.opendocument.text";
const char kDocxMain[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char kDocxTemplate[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";

// A content types part that gives the main document part the type passed in, which is what tells a
// DOCX from another package.
TBytes ContentTypes(const char* type) {
    return std::string("<?xml version=\"1.0\"?><Types><Override PartName=\"/word/document.xml\" ContentType=\"") +
           type + "\"/></Types>";
}

// The context as the open driver has it after the first chunk, on a file.
class FormatDetectionTest : public FilesTest {
protected:
    // Closes the descriptor before the base class removes the folder with the probed files.
    void TearDown() override {
        CloseProbe();
        FilesTest::TearDown();
    }
    // Opens the file and fills the one context of the fixture. A later call closes the earlier
    // file and resets the same object, so a reference from an earlier call then shows the new
    // file.
    TDocReadContext& Context(const std::string& path) {
        CloseProbe();
        m_options = {};
        m_options.Source = kSourceFile;
        m_options.FileName = path;
        m_context = {};
        m_context.Options = &m_options;
        m_context.Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The chunk keeps its full size with zeros behind a short file; BufferLength, not the
        // vector's size, tells how many bytes were read.
        m_chunk.assign(kReadChunkSize, 0);
        // Reading by position leaves the descriptor's own offset at the start. A file that did not
        // open gives -1, which becomes a length of 0 below.
        const ssize_t n = m_context.Fd >= 0 ? ::pread(m_context.Fd, m_chunk.data(), m_chunk.size(), 0) : -1;
        m_context.FileSize = static_cast<int64_t>(fs::file_size(path));
        m_context.Buffer = m_chunk.data();
        m_context.BufferLength = static_cast<int32_t>(std::max<ssize_t>(0, n));
        return m_context;
    }
    int32_t Detect(const TBytes& bytes) { return DetectFileFormat(Context(WriteFile("probe.bin", bytes))); }
    // Sets the descriptor to -1, so a second call does nothing; both Context and TearDown rely on
    // that.
    void CloseProbe() {
        if (m_context.Fd >= 0)
            ::close(m_context.Fd);
        m_context.Fd = -1;
    }

    TDocOpeningOptions m_options;
    TDocReadContext m_context;
    std::vector<uint8_t> m_chunk;
};

} // namespace

TEST_F(FormatDetectionTest, ProbeTable) {
    struct Case { TBytes Bytes; int32_t Format; const char* Why; };
    // Most refusals sit next to an accepted case and differ in one property. Encrypted files of 58
    // and 59 bytes lie on both sides of the limit, as do version words 100 and 101. The
    // OpenDocument type has 39 characters, so the claim of 40 is one byte too many. The string
    // with the zero byte is built with its length, as it would otherwise end at that zero.
    const std::vector<Case> cases{
        {WriteHeaderPage(0xBE31, 1, 256), kFormatWrite, "Write, first identifier"},
        {WriteHeaderPage(0xBE32, 3, 384), kFormatWrite, "Write, second identifier"},
        {WriteHeaderPage(0xBE31, 1, 300), kFormatPlainText, "Write size not a multiple of 128"},
        {WriteHeaderPage(0xBE31, 0, 256), kFormatPlainText, "Write page count 0"},
        {WriteHeaderPage(0xBE33, 1, 256), kFormatPlainText, "unknown Write identifier"},
        {Encrypted(58), kFormatPlainText, "container of only header and trailer"},
        {Encrypted(59), kFormatEncrypted, "container with a body byte"},
        {MakeZip({{"mimetype", kOdtType}}), kFormatOdt, "OpenDocument text"},
        {MakeZip({{"mimetype", std::string(kOdtType) + "-template"}}), kFormatPlainText, "mimetype longer"},
        {MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}), kFormatPlainText,
         "another OpenDocument type"},
        {MakeZip({{"[Content_Types].xml", ContentTypes(kDocxMain), true}}), kFormatDocx, "DOCX, deflated"},
        {MakeZip({{"[Content_Types].xml", ContentTypes(kDocxTemplate)}}), kFormatDocx, "DOCX template"},
        {MakeZip({{"[Content_Types].xml", std::string("<x/>\0", 5) + ContentTypes(kDocxMain)}}),
         kFormatPlainText, "type behind a zero byte"},
        {MakeZip({{"other.xml", ContentTypes(kDocxMain)}}), kFormatPlainText, "package with neither entry"},
        {MakeZip({{"mimetype", kOdtType, true, 40}}), kFormatPlainText, "entry inflating to less than claimed"},
        {MakeCompoundFile(0xA5EC, 193), kFormatWordDoc, "Word 97"},
        {MakeCompoundFile(0xA5DC, 101), kFormatWordDoc, "Word 6"},
        {MakeCompoundFile(0xA5EC, 100), kFormatPlainText, "version word 100"},
        {MakeCompoundFile(0xA5EC, 193, u"Worddocument"), kFormatWordDoc, "stream names ignore case"},
        {MakeCompoundFile(0xA5EC, 193, u"Book"), kFormatPlainText, "no WordDocument stream"},
        {"{\\rtf1 x}", kFormatRtf, "RTF"},
        {"{\\RTF1 x}", kFormatRtf, "upper-case RTF"},
        {"{\\rtf", kFormatPlainText, "RTF signature alone is 5 bytes"},
        {"{\\r1f1 x}", kFormatPlainText, "a digit is no letter"},
        {"plain words", kFormatPlainText, "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Detect(c.Bytes), c.Format);
    }
}

// Asks for each format by number on one RTF file. Up to kFormatWrite the RTF probe alone may say
// yes; the numbers above it are expected to be confirmed whatever the file holds.
TEST_F(FormatDetectionTest, ProbesConfirmOnlyTheirFormat) {
    TDocReadContext& c = Context(WriteFile("a.rtf", "{\\rtf1 x}"));
    for (int32_t format = 0; format <= 9; ++format) {
        SCOPED_TRACE(format);
        EXPECT_EQ(ProbeFormat(format, c), format == kFormatRtf || format > kFormatWrite);
    }
}

TEST_F(FormatDetectionTest, WordStorageIsProbedOncePerOpening) {
    const std::string path = WriteFile("a.doc", MakeCompoundFile(0xA5EC, 193));
    TDocReadContext& c = Context(path);
    EXPECT_TRUE(ProbeFormat(kFormatWordDoc, c));
    // State 1 records that the storage was accepted; the refused file further down leaves 2.
    EXPECT_EQ(c.WordStorageState, 1);
    // The answer stands even when the file is no longer readable as one.
    fs::resize_file(path, 600);
    // With 600 bytes left the directory at 1024 and the stream are gone, so the second yes has to
    // come from the state kept in the context.
    EXPECT_TRUE(ProbeFormat(kFormatWordDoc, c));

    // `other` is the same object as `c`, reset for the new file. The state therefore starts
    // afresh, and the earlier yes does not carry over.
    TDocReadContext& other = Context(WriteFile("b.doc", MakeCompoundFile(0xA5EC, 50)));
    EXPECT_FALSE(ProbeFormat(kFormatWordDoc, other));
    EXPECT_EQ(other.WordStorageState, 2);
}

TEST_F(FormatDetectionTest, ZipEntriesAreBounded) {
    // One byte over the cap, while `bomb` below has exactly the capped size and is refused for its
    // ratio: zeros deflate to a tiny part of their length.
    const TBytes big(kZipMaxEntrySize + 1, 'a');
    const TBytes bomb(kZipMaxEntrySize, '\0');
    struct Case { TBytes Zip; bool Found; const char* Why; };
    const std::vector<Case> cases{
        {MakeZip({{"mimetype", "abc"}}), true, "stored"},
        {MakeZip({{"mimetype", TBytes(5000, 'q'), true}}), true, "deflated, modest ratio"},
        {MakeZip({{"mimetype", big, true}}), false, "larger than the entry cap"},
        {MakeZip({{"mimetype", bomb, true}}), false, "ratio beyond the cap"},
        {MakeZip({{"mimetype", "abcdef", true, 3}}), false, "inflates to more than declared"},
        {MakeZip({{"../mimetype", "abc"}}), false, "names compare exactly"},
        {MakeZip({{"mimetype", "abc"}}).substr(0, 40), false, "cut before the directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // Descriptor -1 with a pointer and a size makes a source in memory. It points into the
        // case's own bytes, which must outlive it. The cut package keeps 40 bytes: 30 of local
        // header, 8 of name and 2 of content, so no directory is left to read.
        TProbeSource source{-1, reinterpret_cast<const uint8_t*>(c.Zip.data()), static_cast<int64_t>(c.Zip.size())};
        std::vector<uint8_t> content;
        EXPECT_EQ(ReadZipEntry(source, "mimetype", content), c.Found);
    }
}

TEST_F(FormatDetectionTest, DamagedCompoundFilesAreNoWordFiles) {
    TBytes loop = MakeCompoundFile(0xA5EC, 193);
    Put32(loop, 512 + 4 * 2, 2); // the stream's first sector points at itself
    TBytes badShift = MakeCompoundFile(0xA5EC, 193);
    // A shift of 30 means sectors of 1 GiB in a file of 5,632 bytes.
    Put16(badShift, 0x1E, 30);
    TBytes manyFats = MakeCompoundFile(0xA5EC, 193);
    // A FAT count far beyond what the file could hold, which must not be followed or allocated
    // for.
    Put32(manyFats, 0x2C, 0x7FFFFFFF);
    TBytes dirOutside = MakeCompoundFile(0xA5EC, 193);
    // Sector 5000 would start at byte 2,560,512, far behind the end of the file.
    Put32(dirOutside, 0x30, 5000);
    // The last case is cut at 1,200 bytes, inside the second directory entry (1152 to 1279), so
    // the Word stream is no longer described in full.
    for (const auto& [bytes, why] : std::vector<std::pair<TBytes, const char*>>{
             {loop, "sector chain loop"}, {badShift, "sector shift"}, {manyFats, "FAT count"},
             {dirOutside, "directory outside the file"}, {MakeCompoundFile(0xA5EC, 193).substr(0, 1200), "cut"}}) {
        SCOPED_TRACE(why);
        std::vector<uint8_t> content;
        TProbeSource source{-1, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size())};
        EXPECT_FALSE(ReadCompoundStream(source, u"WordDocument", 1536, content));
        // Past the probes, a compound file that still shows its Word stream
        // goes to the Word reader, which says what is wrong with it.
        EXPECT_EQ(Detect(bytes), bytes == loop ? kFormatWordDoc : kFormatPlainText);
    }
}

TEST_F(FormatDetectionTest, WordFormatsFailAsNotAvailableAndNeverOpenAsText) {
    for (const auto& [bytes, name] : std::vector<std::pair<TBytes, const char*>>{
             {MakeCompoundFile(0xA5EC, 193), "a.doc"},
             {MakeZip({{"[Content_Types].xml", ContentTypes(kDocxMain)}}), "a.docx"},
             {MakeZip({{"mimetype", kOdtType}}), "a.odt"}}) {
        SCOPED_TRACE(name);
        Shown.clear();
        const std::string path = WriteFile(name, bytes);
        bool ok = true;
        Open(path, kFormatDetect, ok);
        EXPECT_FALSE(ok);
        // Comparing the whole list also proves that no second message came up, such as a question
        // about opening the file as text.
        EXPECT_EQ(Shown, std::vector<std::string>{"Error opening document \"" + path + "\"."});
    }
}

TEST_F(FormatDetectionTest, EncryptedSignatureNeedsMoreThanHeaderAndTrailer) {
    int dialogs = 0;
    SetPasswordDialogScript([&](platform::TForm& form) {
        ++dialogs;
        // The cast to a reference throws if another form comes up, so the script also checks which
        // dialog is shown.
        dynamic_cast<TEncPswdForOpeningForm&>(form).ButtonRow->ButtonsByKind[kDlgCancel]->Click();
    });
    bool ok = false;
    TDocOpeningOptions options;
    // One Yes for a question the first opening may ask. Once it is used up, the fixture answers
    // every message with Cancel.
    Answers = {kResultYes};
    Open(WriteFile("short.cod", Encrypted(58)), kFormatDetect, ok, &options);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(options.Format, kFormatPlainText);
    Open(WriteFile("long.cod", Encrypted(59)), kFormatDetect, ok, &options);
    // The 59-byte file asks for a password once, and cancelling that dialog fails the opening.
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(ok);
    // The script refers to the local counter, so it must be removed before the test returns.
    SetPasswordDialogScript(nullptr);
}

TEST_F(FormatDetectionTest, CorpusFilesGetTheirFolderFormat) {
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus in " << corpus;
    const std::map<std::string, int32_t> folders{
        {"rtf", kFormatRtf}, {"doc", kFormatWordDoc}, {"docx", kFormatDocx}, {"odt", kFormatOdt}, {"wri", kFormatWrite}};
    // Files that are not, by their bytes, what their folder holds: a Word 2
    // file is no compound file; an RTF fragment lacks the "{\rtf" signature; the
    // two Write files carry a page count of 0, which the Write probe refuses.
    const std::map<std::string, int32_t> exceptions{
        {"poi__word2.doc", kFormatPlainText},
        {"pandoc__tables.rtf", kFormatPlainText},
        {"poi__MSWriteOld.wri", kFormatPlainText},
        {"tika__testMSWriteFile.wri", kFormatPlainText}};
    for (const auto& [folder, format] : folders) {
        if (!fs::is_directory(corpus / folder))
            continue;
        for (const auto& entry : fs::directory_iterator(corpus / folder)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(folder + "/" + name);
            const auto exception = exceptions.find(name);
            // Context closes the previous file first, so one descriptor is open at a time however
            // large the corpus is.
            EXPECT_EQ(DetectFileFormat(Context(entry.path().string())),
                      exception == exceptions.end() ? format : exception->second);
        }
    }
}

// Either outcome passes: a failed opening must have shown a message, and a successful one must
// leave at least one paragraph.
TEST_F(FormatDetectionTest, DamagedCorpusFilesOpenOrFailCleanly) {
    const fs::path bad = fs::path(QUL_SHARED_DIR) / "corpus" / "bad";
    if (!fs::is_directory(bad))
        GTEST_SKIP() << "no damaged files in " << bad;
    for (const auto& entry : fs::directory_iterator(bad)) {
        SCOPED_TRACE(entry.path().filename().string());
        Shown.clear();
        bool ok = false;
        TDocOpeningOptions options;
        TDoc& doc = Open(entry.path().string(), kFormatDetect, ok, &options);
        if (!ok) {
            EXPECT_FALSE(Shown.empty()) << "a failed open says why";
        } else {
            EXPECT_GE(doc.ParCount(), 1);
        }
        // Printed because the test accepts both outcomes; the log is where a change from one to
        // the other shows.
        std::cout << "[corpus] " << entry.path().filename().string() << ": format " << options.Format << ", "
                  << (ok ? "opened" : "failed") << "\n";
    }
}
