#pragma once

#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "files/DocumentFiles.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A private folder per test, messages answered by a script and recorded.
class FilesTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ResetFileServices();
        char pattern[] = "/tmp/qul-files-XXXXXX";
        Folder = ::mkdtemp(pattern);
        Folder += "/";
        Answers.clear();
        Shown.clear();
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            if (Answers.empty())
                return TMessageAnswer(kResultCancel);
            const uint16_t answer = Answers.front();
            Answers.erase(Answers.begin());
            return TMessageAnswer(answer);
        });
    }
    void TearDown() override {
        for (auto& doc : Docs)
            ForgetDocumentFile(*doc);
        Docs.clear();
        SetMessageDialog(nullptr);
        ResetFileServices();
        std::system(("chmod -R u+w " + Folder + " 2>/dev/null; rm -rf " + Folder).c_str());
        SharedServicesTest::TearDown();
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = Folder + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The main text (or the range) saved as a copy into a file of the folder,
    // in the format, and read back.
    std::string WriteToFile(TDoc& doc, const std::string& name, uint8_t flags = 0, const TFragment* range = nullptr,
                            int32_t format = kFormatPlainText) {
        TDocSavingOptions o;
        o.Format = format;
        o.Flags = flags | kSaveCopy;
        const int32_t last = doc.StoryCounts[kStoryMain] - 1;
        o.Range.End = {last, doc.Par(last).CharCount(), 0, 0};
        if (range)
            o.Range = *range;
        const std::string path = Folder + name;
        EXPECT_EQ(WriteDocumentToFile(doc, o, path), kSaveDone);
        return ReadFile(path);
    }

    TDoc& NewDoc() {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        return *Docs.back();
    }

    // Opens a file in a new headless document.
    TDoc& Open(const std::string& path, int32_t format, bool& ok, TDocOpeningOptions* out = nullptr) {
        TDoc& doc = NewDoc();
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = format;
        o.FileName = path;
        ok = OpenDocument(doc, o);
        if (out)
            *out = o;
        return doc;
    }

    TDoc& OpenMemory(const std::string& bytes, int32_t format, TDocOpeningOptions* out = nullptr) {
        bool ok = false;
        TDoc& doc = OpenMemory(bytes, format, ok, {}, out);
        EXPECT_TRUE(ok);
        return doc;
    }
    // The same where the open may fail; the name is what messages show.
    TDoc& OpenMemory(const std::string& bytes, int32_t format, bool& ok, const std::string& name,
                     TDocOpeningOptions* out = nullptr) {
        TDoc& doc = NewDoc();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = format;
        o.Buffer = reinterpret_cast<const uint8_t*>(bytes.data());
        o.Length = static_cast<int32_t>(bytes.size());
        o.FileName = name;
        ok = OpenDocument(doc, o);
        if (out)
            *out = o;
        return doc;
    }

    static std::string PlainOf(const TPar& par) {
        return std::string(reinterpret_cast<const char*>(par.PlainText().Data()), static_cast<size_t>(par.CharCount()));
    }

    std::string Folder;
    std::vector<uint16_t> Answers;
    std::vector<std::string> Shown;
    std::vector<std::unique_ptr<TDoc>> Docs;
};

// The same with the program's own start-up of the engine, the editing library
// and the file formats (app/Main.cpp), for tests that open, edit and lay out
// documents as the program does.
class ProgramFilesTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        StartDocumentEngine();
        InstallEditing();
        InstallFileFormats();
    }
};
