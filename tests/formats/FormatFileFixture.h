#pragma once

// What the tests of the DOC, DOCX and ODT readers and writers share: the
// program's start-up (FormatsEngineTest), messages written down and answered with Cancel instead
// of shown (damaged and protected files ask questions), a private folder for
// the files, and documents opened as the Open command opens them.

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/OutputWriter.h"
#include "formats/FormatsStartup.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/CorpusText.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// The program's start-up as app/Main.cpp runs it, up to the formats.
class FormatsEngineTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        StartDocumentEngine();
        InstallEditing();
        InstallFileFormats();
        InstallFormats();
    }
};

class FormatFileTest : public FormatsEngineTest {
protected:
    // The folder is made as /tmp/qul-<tag>-XXXXXX; a file opened from bytes
    // is named `fileName` unless the test names it.
    FormatFileTest(std::string tag, std::string fileName) : m_tag(std::move(tag)), m_fileName(std::move(fileName)) {}

    void SetUp() override {
        FormatsEngineTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultCancel);
        });
        std::string pattern = "/tmp/qul-" + m_tag + "-XXXXXX";
        Folder = std::string(::mkdtemp(pattern.data())) + "/";
    }
    void TearDown() override {
        Docs.clear();
        SetMessageDialog(nullptr);
        OutputWriteHooks() = {};
        RemoveFolder();
        SharedServicesTest::TearDown();
    }

    // Opened from a file, the format detected unless given, as the Open
    // command does. Every opening has a file of its own: an open document
    // keeps its file.
    TDoc& OpenBytes(std::string_view bytes, bool& ok, const std::string& name = {}, int32_t format = kFormatDetect) {
        const std::string path = Folder + std::to_string(Docs.size()) + "-" + (name.empty() ? m_fileName : name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = format;
        o.FileName = path;
        ok = OpenDocument(*Docs.back(), o);
        return *Docs.back();
    }
    TDoc& OpenBytes(const std::vector<uint8_t>& bytes, bool& ok, const std::string& name = {},
                    int32_t format = kFormatDetect) {
        return OpenBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), ok, name,
                         format);
    }

    static std::string MainText(const TDoc& doc) { return corpus_text::Normalize(corpus_text::BodyText(doc)); }

    std::string Folder;
    std::vector<std::string> Shown;
    std::vector<std::unique_ptr<TDoc>> Docs;

private:
    // A test may leave read-only files and folders behind.
    void RemoveFolder() {
        namespace fs = std::filesystem;
        std::error_code error;
        fs::permissions(Folder, fs::perms::owner_write, fs::perm_options::add, error);
        for (fs::recursive_directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
        fs::remove_all(Folder, error);
    }

    std::string m_tag;
    std::string m_fileName;
};

// Every element of the paragraph's stream, in order.
inline std::vector<TStreamElement> Elements(const TPar& par) {
    std::vector<TStreamElement> out;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e))
        out.push_back(e);
    return out;
}

// The value the stream gives the slot when its text begins (the last item
// before the first text); kUndefinedAttr when none sets it.
inline int32_t SlotAtText(const TPar& par, int slot) {
    int32_t value = kUndefinedAttr;
    for (const TStreamElement& e : Elements(par)) {
        if (!e.IsItem)
            return value;
        if (e.Kind == slot)
            value = static_cast<int32_t>(e.Value);
    }
    return value;
}

inline std::string PlainOf(const TPar& par) {
    return std::string(reinterpret_cast<const char*>(par.PlainText().Data()), static_cast<size_t>(par.CharCount()));
}
