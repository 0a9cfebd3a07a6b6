// The real packages of the shared corpus (DOCX, OpenDocument, EPUB, and the
// damaged ones), read in memory and compared with Python's zipfile module,
// the trusted peer: the same entries, sizes and CRC-32 of what we inflated;
// every XML part parses to a tree.
#include "formats/XML.h"
#include "formats/Zip.h"

#include "XMLDump.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TPeerEntry {
    uint64_t Size = 0;
    uint32_t Crc = 0;
};

// Name, size and CRC of what Python reads of each file entry; nothing for an
// archive it rejects.
std::map<std::string, TPeerEntry> PeerEntries(const std::string& archive, bool& readable) {
    const std::string command =
        "/usr/bin/python3 -c \"import sys, zipfile, zlib\n"
        "try:\n"
        "  z = zipfile.ZipFile(sys.argv[1])\n"
        "  for i in z.infolist():\n"
        "    if not i.is_dir() and i.file_size > 0:\n"
        "      print(i.file_size, zlib.crc32(z.read(i)), i.filename)\n"
        "except Exception:\n"
        "  sys.exit(3)\n\" '" +
        archive + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::map<std::string, TPeerEntry> entries;
    std::string output;
    char line[4096];
    while (pipe && std::fgets(line, sizeof line, pipe))
        output += line;
    readable = pipe && ::pclose(pipe) == 0;
    std::istringstream in(output);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        TPeerEntry e;
        fields >> e.Size >> e.Crc;
        std::string name;
        std::getline(fields, name);
        entries[name.substr(1)] = e;
    }
    return entries;
}

std::vector<std::string> CorpusPackages() {
    std::vector<std::string> files;
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    for (const char* folder : {"docx", "odt", "epub", "bad"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(corpus / folder, ec)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".docx" || ext == ".dotx" || ext == ".odt" || ext == ".epub")
                files.push_back(e.path().string());
        }
    }
    return files;
}

} // namespace

TEST(PackageCorpusTest, EntriesMatchPythonsZipfile) {
    if (std::system("/usr/bin/python3 -c 'import zipfile' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 is missing";
    const std::vector<std::string> packages = CorpusPackages();
    if (packages.empty())
        GTEST_SKIP() << "no corpus at " << QUL_SHARED_DIR << "/corpus";
    size_t parts = 0;
    for (const std::string& path : packages) {
        SCOPED_TRACE(path);
        const bool damaged = path.find("/bad/") != std::string::npos;
        bool readable = false;
        const std::map<std::string, TPeerEntry> peer = PeerEntries(path, readable);
        const std::string bytes = ReadTextFile(path);
        TUnpackedZip zip(std::vector<uint8_t>(bytes.begin(), bytes.end()), "/nonexistent/");
        // A package that is no archive at all (an encrypted document is a
        // compound file) has no entries for either reader.
        if (!damaged) {
            EXPECT_EQ(zip.Count(), peer.size());
        }
        std::vector<uint8_t> content;
        for (size_t i = 0; i < zip.Count(); ++i) {
            const TPackedFile& file = zip.File(i);
            SCOPED_TRACE(file.Name);
            bool read = false;
            try {
                read = zip.ReadEntry(file.Name, content);
            } catch (const EDecompressionError&) {
                EXPECT_TRUE(damaged) << "an intact package failed to inflate";
                continue;
            }
            ASSERT_TRUE(read);
            const auto it = peer.find(file.Name);
            if (it == peer.end()) {
                EXPECT_TRUE(damaged) << "an entry Python does not list";
                continue;
            }
            EXPECT_EQ(content.size(), it->second.Size);
            EXPECT_EQ(ZipCrc32(0, content.data(), content.size()), it->second.Crc);
            // Parts of an encrypted OpenDocument file are ciphertext.
            const bool markup = !content.empty() && (content[0] == '<' || content[0] == 0xEF);
            if (markup && (file.Name.ends_with(".xml") || file.Name.ends_with(".rels") ||
                           file.Name.ends_with(".opf") || file.Name.ends_with(".xhtml") ||
                           file.Name.ends_with(".ncx"))) {
                TXMLContext context;
                const TXML& root = LoadXMLBlock(context, content, file.Name);
                EXPECT_NE(&root, &EmptyXMLElement()) << "an XML part without an element";
                // Written and read again, a real part keeps its tree.
                const std::string written = root.SaveToString("");
                TXMLContext again;
                const TXML& back = LoadXMLBlock(
                    again, std::span(reinterpret_cast<const uint8_t*>(written.data()), written.size()), file.Name);
                EXPECT_EQ(Dump(back), Dump(root));
                ++parts;
            }
        }
    }
    EXPECT_GT(parts, 100u);
}
