// The package readers match names by namespace, not by the prefix a file
// happens to use: every real DOCX and OpenDocument file of the corpus, its
// XML parts rewritten with other prefixes for every namespace (and once with
// the main namespace as the default one), reads exactly as the original.
#include "FormatFileFixture.h"
#include "ZipFixtures.h"

#include "document/DocScript.h"
#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/RtfWriter.h"
#include "formats/FormatsStartup.h"
#include "formats/Zip.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(QUL_SHARED_DIR) / "corpus";

bool IsNameChar(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>' && c != '=';
}

// Rewrites the names of an XML part. Every prefix (other than "xml") becomes
// "n" and a number, in declarations too; with `mainAsDefault`, the elements
// of the namespace bound to `mainPrefix` lose their prefix and the root
// declares it as the default namespace (attributes keep a prefix: a bare
// attribute belongs to no namespace). Texts and values stay as they are.
class TPrefixRewriter {
public:
    TPrefixRewriter(std::string mainPrefix, bool mainAsDefault)
        : m_main(std::move(mainPrefix)), m_mainAsDefault(mainAsDefault) {}

    std::string Rewrite(const std::string& xml) {
        // A part that has a default namespace of its own keeps it.
        const bool asDefault = m_mainAsDefault && xml.find("xmlns=") == std::string::npos &&
                               xml.find("xmlns:" + m_main + "=") != std::string::npos;
        std::string out;
        out.reserve(xml.size() + xml.size() / 8);
        bool rootSeen = false;
        size_t i = 0;
        while (i < xml.size()) {
            if (xml[i] != '<') {
                out += xml[i++];
                continue;
            }
            if (xml.compare(i, 4, "<!--") == 0 || xml.compare(i, 9, "<![CDATA[") == 0 || xml.compare(i, 2, "<?") == 0 ||
                xml.compare(i, 2, "<!") == 0) {
                const char* close = xml.compare(i, 4, "<!--") == 0 ? "-->" : xml.compare(i, 3, "<![") == 0 ? "]]>" : ">";
                const size_t end = xml.find(close, i);
                const size_t stop = end == std::string::npos ? xml.size() : end + std::strlen(close);
                out.append(xml, i, stop - i);
                i = stop;
                continue;
            }
            out += '<';
            ++i;
            if (i < xml.size() && xml[i] == '/') {
                out += '/';
                ++i;
            }
            size_t start = i;
            while (i < xml.size() && IsNameChar(xml[i]))
                ++i;
            out += Element(xml.substr(start, i - start), asDefault);
            if (!rootSeen && asDefault) {
                out += " xmlns=\"" + m_mainUri + "\"";
            }
            rootSeen = true;
            // Attributes up to the end of the tag.
            while (i < xml.size() && xml[i] != '>') {
                if (xml[i] == '"' || xml[i] == '\'') {
                    const size_t end = xml.find(xml[i], i + 1);
                    const size_t stop = end == std::string::npos ? xml.size() : end + 1;
                    out.append(xml, i, stop - i);
                    i = stop;
                    continue;
                }
                if (!IsNameChar(xml[i])) {
                    out += xml[i++];
                    continue;
                }
                start = i;
                while (i < xml.size() && IsNameChar(xml[i]))
                    ++i;
                out += Attribute(xml.substr(start, i - start));
            }
        }
        return out;
    }

    // Found in a first pass, so that the root can declare it.
    void NoteMainUri(const std::string& xml) {
        const std::string key = "xmlns:" + m_main + "=\"";
        const size_t at = xml.find(key);
        if (at != std::string::npos && m_mainUri.empty())
            m_mainUri = xml.substr(at + key.size(), xml.find('"', at + key.size()) - at - key.size());
    }

private:
    std::string Prefix(const std::string& prefix) {
        if (prefix == "xml")
            return prefix;
        auto it = m_prefixes.find(prefix);
        if (it == m_prefixes.end())
            it = m_prefixes.emplace(prefix, "n" + std::to_string(m_prefixes.size())).first;
        return it->second;
    }
    std::string Element(const std::string& name, bool asDefault) {
        const size_t colon = name.find(':');
        if (colon == std::string::npos)
            return name;
        const std::string prefix = name.substr(0, colon);
        if (asDefault && prefix == m_main)
            return name.substr(colon + 1);
        return Prefix(prefix) + name.substr(colon);
    }
    std::string Attribute(const std::string& name) {
        if (name.starts_with("xmlns:"))
            return "xmlns:" + Prefix(name.substr(6));
        const size_t colon = name.find(':');
        if (colon == std::string::npos)
            return name;
        return Prefix(name.substr(0, colon)) + name.substr(colon);
    }

    std::string m_main;
    std::string m_mainUri;
    bool m_mainAsDefault;
    std::map<std::string, std::string> m_prefixes;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The package again with every XML part rewritten.
TBytes RewritePackage(const std::string& path, const std::string& folder, const std::string& mainPrefix,
                      bool mainAsDefault) {
    const std::string bytes = ReadFile(path);
    TUnpackedZip zip(std::vector<uint8_t>(bytes.begin(), bytes.end()), folder);
    std::vector<TRawEntry> entries;
    std::vector<uint8_t> content;
    // "mimetype" first and stored, as OpenDocument wants it.
    if (zip.Find("mimetype") && zip.ReadEntry("mimetype", content))
        entries.push_back({"mimetype", TBytes(content.begin(), content.end()), false});
    TPrefixRewriter rewriter(mainPrefix, mainAsDefault);
    std::vector<std::pair<std::string, std::string>> parts;
    for (size_t k = 0; k < zip.Count(); ++k) {
        const std::string name = zip.File(k).Name;
        if (name == "mimetype" || !zip.ReadEntry(name, content))
            continue;
        parts.emplace_back(name, std::string(content.begin(), content.end()));
        if (name.ends_with(".xml") || name.ends_with(".rels"))
            rewriter.NoteMainUri(parts.back().second);
    }
    for (auto& [name, data] : parts) {
        // An encrypted part keeps its bytes.
        const bool xml = (name.ends_with(".xml") || name.ends_with(".rels")) &&
                         data.find_first_not_of(" \t\r\n\xEF\xBB\xBF") != std::string::npos &&
                         data[data.find_first_not_of(" \t\r\n\xEF\xBB\xBF")] == '<';
        entries.push_back({name, xml ? rewriter.Rewrite(data) : data, true});
    }
    return BuildArchive(entries).Bytes;
}

class PackageNamespacesTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
        char pattern[] = "/tmp/qul-ns-XXXXXX";
        Folder = std::string(::mkdtemp(pattern)) + "/";
    }
    void TearDown() override {
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    // The model as text and the document as our RTF: what a reader made of
    // the file, all of it. Empty when the file did not open.
    std::string Read(const std::string& path) {
        // A private copy: a corpus file open in another test program at the
        // same moment would make the open ask whether to work on a copy.
        const std::string copy = Folder + "read-" + std::to_string(m_reads++) + fs::path(path).extension().string();
        fs::copy_file(path, copy);
        TDoc doc(THeadless::Yes);
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = copy;
        if (!OpenDocument(doc, o))
            return {};
        doc.RebuildSectionRanges();
        std::ostringstream out;
        DumpDocument(doc, out);
        // A document without properties is dated by its file.
        std::string rtf = WriteRtfToString(doc);
        if (const size_t at = rtf.find("{\\creatim"); at != std::string::npos)
            rtf.erase(at, rtf.find('}', at) + 1 - at);
        return out.str() + rtf;
    }

    std::string Folder;

private:
    int m_reads = 0;
};

} // namespace

TEST_F(PackageNamespacesTest, OtherPrefixesReadExactlyAsTheOriginal) {
    if (!fs::is_directory(kCorpus))
        GTEST_SKIP() << "the shared corpus is absent";
    struct Variant { bool MainAsDefault; const char* Why; };
    const Variant variants[] = {{false, "every prefix renamed"}, {true, "the main namespace as the default"}};
    int compared = 0;
    for (const char* format : {"docx", "odt"}) {
        for (const auto& entry : fs::directory_iterator(kCorpus / format)) {
            const std::string path = entry.path().string();
            const std::string original = Read(path);
            if (original.empty())
                continue; // encrypted: nothing to compare
            for (const Variant& v : variants) {
                SCOPED_TRACE(entry.path().filename().string() + ": " + v.Why);
                const std::string name = Folder + std::to_string(compared) + "." + format;
                std::ofstream(name, std::ios::binary)
                    << RewritePackage(path, Folder + "unpack" + std::to_string(compared) + "/",
                                      std::string(format) == "docx" ? "w" : "text", v.MainAsDefault);
                const std::string rewritten = Read(name);
                ASSERT_FALSE(rewritten.empty());
                EXPECT_TRUE(rewritten == original) << "first difference at byte "
                                                   << std::mismatch(original.begin(), original.end(),
                                                                    rewritten.begin(), rewritten.end())
                                                              .first -
                                                          original.begin();
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 40);
}
