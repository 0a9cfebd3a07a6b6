#pragma once

#include "document/SharedServices.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The whole run in this process, settings neither read nor written. The run
// frees the shared services at its end; they are made again for the tests
// that follow.
// Each test gets runtime and cache folders of its own, so that programs other
// tests start at the same time are neither taken for another running instance
// nor hold the temporary folder.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        m_oldRuntime = runtime ? runtime : "";
        std::string folder = (std::filesystem::temp_directory_path() / "qul-runtime-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        m_runtime = folder;
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        const char* cache = std::getenv("XDG_CACHE_HOME");
        m_oldCache = cache ? cache : "";
        ::setenv("XDG_CACHE_HOME", (m_runtime + "/cache").c_str(), 1);
        ResetFolderCaches();
    }
    void TearDown() override {
        SetMessageDialog(nullptr);
        ParseCommandLine({"quillane"});
        StartSharedServices();
        if (m_oldRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        if (m_oldCache.empty())
            ::unsetenv("XDG_CACHE_HOME");
        else
            ::setenv("XDG_CACHE_HOME", m_oldCache.c_str(), 1);
        ResetFolderCaches();
        std::error_code ignored;
        std::filesystem::remove_all(m_runtime, ignored);
    }
    std::vector<std::string> Shown;
    std::string m_oldRuntime;
    std::string m_oldCache;
    std::string m_runtime;
    void RecordMessages() {
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
};
