#pragma once

#include "FilesTestSupport.h"

#include "files/OutputWriter.h"
#include "files/PasswordDialogs.h"
#include "files/SaveCommands.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "platform/AtomicFile.h"

#include <cstdlib>
#include <deque>
#include <optional>
#include <sys/stat.h>

// The program's start-up with the file dialogs answered by a script and the
// document folder in the test's folder. A dialog answer names a file of the
// folder (or a full path), with a filter index; an empty name is Cancel.
class SaveCommandsTest : public ProgramFilesTest {
protected:
    struct TAnswer {
        std::string Name;
        int32_t FilterIndex = 0; // 0: the one the dialog proposed
    };

    void SetUp() override {
        ProgramFilesTest::SetUp();
        // The test's folder lies in the system's temporary folder, which
        // Save treats as no place to keep a document: the shared temporary
        // folder is one of its own here.
        const char* tmp = std::getenv("TMPDIR");
        OldTmpDir = tmp ? tmp : "";
        HadTmpDir = tmp != nullptr;
        ::mkdir((Folder + "systmp").c_str(), 0700);
        ::setenv("TMPDIR", (Folder + "systmp").c_str(), 1);
        // Safe copies are numbered in the program's temporary folder: one of
        // the test's own, so that tests running beside it take no number of
        // a copy this test deletes.
        const char* cache = std::getenv("XDG_CACHE_HOME");
        OldCache = cache ? std::optional<std::string>(cache) : std::nullopt;
        ::setenv("XDG_CACHE_HOME", (Folder + "cache").c_str(), 1);
        ResetFolderCaches();
        Options().LoadSave.UseDocFolder = true;
        Options().LoadSave.DocFolder = Folder;
        Options().LoadSave.CreateBackup = false;
        Options().Loose.BackupFolder = Folder + "backup";
        SaveAsDialog() = TExSaveDialog();
        SetFileDialogScript([this](const TFileDialogRequest& request) {
            Requests.push_back(request);
            TFileDialogAnswer answer;
            if (Dialog.empty())
                return answer;
            const TAnswer a = Dialog.front();
            Dialog.pop_front();
            if (a.Name.empty())
                return answer;
            answer.Ok = true;
            answer.Files = {a.Name[0] == '/' ? a.Name : Folder + a.Name};
            answer.FilterIndex = a.FilterIndex ? a.FilterIndex : request.FilterIndex;
            return answer;
        });
    }
    void TearDown() override {
        SetFileDialogScript(nullptr);
        SetPasswordDialogScript(nullptr);
        OutputWriteHooks() = {};
        if (HadTmpDir)
            ::setenv("TMPDIR", OldTmpDir.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        if (OldCache)
            ::setenv("XDG_CACHE_HOME", OldCache->c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        ResetFolderCaches();
        ProgramFilesTest::TearDown();
    }

    // A document as one opened from an RTF file of the folder.
    TDoc& Saved(const std::string& name, const std::string& text) {
        const std::string path = WriteFile(name, "{\\rtf1\\ansi " + text + "\\par}");
        bool ok = false;
        TDoc& doc = Open(path, kFormatRtf, ok);
        EXPECT_TRUE(ok);
        return doc;
    }
    TDoc& Untitled(const std::string& text) {
        TDoc& doc = OpenMemory("{\\rtf1\\ansi " + text + "\\par}", kFormatRtf);
        doc.FileName = Folder + "Doc01.rtf";
        doc.SetFlag(kFlagUntitled, true);
        doc.SetModified(true);
        return doc;
    }
    static void Change(TDoc& doc) {
        doc.SetModified(true);
        doc.SetFlag(kFlagSafeCopyStale, true);
    }
    std::string ProposedName(size_t index = 0) const {
        return index < Requests.size() ? platform::NameOf(Requests[index].FileName) : "(no dialog)";
    }

    std::deque<TAnswer> Dialog;
    std::vector<TFileDialogRequest> Requests;
    std::string OldTmpDir;
    bool HadTmpDir = false;
    std::optional<std::string> OldCache;
};
