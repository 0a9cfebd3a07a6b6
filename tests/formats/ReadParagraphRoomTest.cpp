// What an opened document keeps per paragraph: every reader leaves its
// paragraphs' stream and plain text in blocks of their own size, so that a
// long document does not hold the spare room of buffers grown by doubling.

#include "FormatFileFixture.h"
#include "ZipFixtures.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/EditingStartup.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/base/Memory.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ReadParagraphRoomTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
        char pattern[] = "/tmp/qul-parroom-XXXXXX";
        Folder = std::string(::mkdtemp(pattern)) + "/";
    }
    void TearDown() override {
        Docs.clear();
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    // Files from elsewhere are opened as copies: an open document locks its
    // file, and other tests open the same corpus files at the same time.
    TDoc* Open(const std::string& source) {
        std::string path = source;
        if (!source.starts_with(Folder)) {
            path = Folder + "copy-" + fs::path(source).filename().string();
            fs::copy_file(source, path);
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        }
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = path;
        return OpenDocument(*Docs.back(), o) ? Docs.back().get() : nullptr;
    }
    std::string Write(TDoc& doc, int32_t format, const std::string& name) {
        const std::string path = Folder + name;
        TDocSavingOptions o;
        o.Target = kTargetFile;
        o.Format = format;
        o.Range = doc.MainTextRange();
        o.Flags = kSaveCopy;
        EXPECT_EQ(WriteDocumentToFile(doc, o, path), kSaveDone);
        return path;
    }

    std::string Folder;
    std::vector<std::unique_ptr<TDoc>> Docs;
};

// Paragraphs long enough that a buffer grown by doubling from its first
// block would be left with room to spare, some with formatting items.
std::string Words() {
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "spare room ";
    return words;
}

std::string SourceRtf() {
    const std::string words = Words();
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 " + words + "{\\b bold " + words +
           "}\\par short\\par " + words + "{\\i italic}\\par}";
}

// The same paragraphs as a package of the least parts that make one, the
// first of them `repeats` times.
std::string SourceOdt(int repeats = 1) {
    const std::string ns = " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                           " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
                           " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    std::string content =
        head + "<office:document-content" + ns +
        "><office:automatic-styles><style:style style:name=\"B\" style:family=\"text\"><style:text-properties "
        "fo:font-weight=\"bold\"/></style:style></office:automatic-styles><office:body><office:text>";
    for (int i = 0; i < repeats; ++i)
        content += "<text:p>" + Words() + "<text:span text:style-name=\"B\">bold " + Words() + "</text:span></text:p>";
    content += "<text:p>short</text:p></office:text></office:body></office:document-content>";
    const std::string styles = head + "<office:document-styles" + ns + "><office:styles/></office:document-styles>";
    return BuildArchive({{"mimetype", "application/vnd.oasis.opendocument.text", false},
                         {"content.xml", content, true},
                         {"styles.xml", styles, true}})
        .Bytes;
}

TEST_F(ReadParagraphRoomTest, EveryReaderLeavesItsParagraphsWithoutSpareRoom) {
    const std::string rtf = Folder + "source.rtf";
    std::ofstream(rtf, std::ios::binary) << SourceRtf();
    const std::string again = Folder + "again.rtf";
    std::ofstream(again, std::ios::binary) << SourceRtf();
    TDoc* source = Open(rtf);
    ASSERT_NE(source, nullptr);
    struct Case {
        std::string Path;
        const char* Why;
    };
    const std::string odt = Folder + "source.odt";
    std::ofstream(odt, std::ios::binary) << SourceOdt();
    const std::vector<Case> cases = {
        {again, "RTF"},
        {Write(*source, kFormatDocx, "copy.docx"), "DOCX"},
        {Write(*source, kFormatWordDoc, "copy.doc"), "DOC"},
        {Write(*source, kFormatPlainText, "copy.txt"), "plain text"},
        {odt, "ODT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TDoc* doc = Open(c.Path);
        ASSERT_NE(doc, nullptr);
        int32_t longest = 0;
        for (int32_t i = 0; i < doc->ParCount(); ++i) {
            const TPar& par = doc->Par(i);
            SCOPED_TRACE("paragraph " + std::to_string(i));
            EXPECT_EQ(par.Stream.Capacity(), par.Stream.Size());
            EXPECT_EQ(par.PlainText().Capacity(), par.CharCount());
            longest = std::max(longest, par.CharCount());
        }
        EXPECT_GT(longest, 128) << "a paragraph longer than a buffer's first block";
    }
}

// Counts the buffers' growth steps (a block reallocated to more room) while
// it lives, on top of the allocator the engine starts with.
class TGrowthCount {
public:
    TGrowthCount() : m_previous(SetBlockRealloc(&Count)) { s_grown = 0; }
    ~TGrowthCount() { SetBlockRealloc(m_previous); }
    int Grown() const { return s_grown; }

private:
    static void* Count(void* block, std::size_t bytes) {
        if (block != nullptr)
            ++s_grown;
        return std::realloc(block, bytes);
    }
    static inline int s_grown = 0;
    TBlockRealloc m_previous;
};

TEST_F(ReadParagraphRoomTest, ReadersGrowOneBlockForAllTheirParagraphs) {
    // A paragraph's buffers that grew by doubling and were then freed for a
    // block of their own size leave holes the next records do not fit: the
    // heap of a long document read so was a fifth larger than what it held.
    constexpr int kParagraphs = 40;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int i = 0; i < kParagraphs; ++i)
        rtf += Words() + "{\\b bold " + Words() + "}\\par ";
    rtf += "}";
    const std::string path = Folder + "long.rtf";
    std::ofstream(path, std::ios::binary) << rtf;
    TDoc* source = Open(path);
    ASSERT_NE(source, nullptr);
    const std::string odt = Folder + "long.odt";
    std::ofstream(odt, std::ios::binary) << SourceOdt(kParagraphs);
    struct Case {
        std::string Path;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{Write(*source, kFormatDocx, "long.docx"), "DOCX"},
                                          {Write(*source, kFormatWordDoc, "long.doc"), "DOC"},
                                          {odt, "ODT"}}) {
        SCOPED_TRACE(c.Why);
        TGrowthCount growth;
        TDoc* doc = Open(c.Path);
        ASSERT_NE(doc, nullptr);
        ASSERT_GE(doc->ParCount(), kParagraphs);
        EXPECT_LT(growth.Grown(), kParagraphs) << "growth steps of every paragraph's buffers";
    }
}

} // namespace
