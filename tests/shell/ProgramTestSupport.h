#pragma once

#include "document/SharedServices.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/UserRegistry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Polls until `done` holds or the limit passes; true when it held. The limit
// only ends a wait for something that never comes: a loaded machine may take
// long.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(120000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The whole run in this process, settings neither read nor written. The run
// frees the shared services at its end; they are made again for the tests
// that follow.
// Each test gets a home, documents, data, runtime and cache folders of its
// own, so that programs other tests start at the same time are neither taken
// for another running instance, nor hold the temporary folder, nor have the
// templates this run writes and opens open themselves.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        std::string folder = (std::filesystem::temp_directory_path() / "qul-runtime-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        m_runtime = folder;
        for (const auto& [name, sub] : kPrivateFolders) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name, (m_runtime + sub).c_str(), 1);
        }
        std::filesystem::create_directories(m_runtime + "/home");
        ResetFolderCaches();
        // The settings file is named once per process: a run that writes
        // settings would otherwise write them where every other test reads.
        platform::ResetCurrentUserRegistry();
    }
    void TearDown() override {
        SetMessageDialog(nullptr);
        ParseCommandLine({"quillane"});
        StartSharedServices();
        for (const auto& [name, old] : m_saved) {
            if (old)
                ::setenv(name, old->c_str(), 1);
            else
                ::unsetenv(name);
        }
        ResetFolderCaches();
        platform::ResetCurrentUserRegistry();
        std::error_code ignored;
        std::filesystem::remove_all(m_runtime, ignored);
    }
    static constexpr std::pair<const char*, const char*> kPrivateFolders[] = {
        {"XDG_RUNTIME_DIR", ""},         {"XDG_CACHE_HOME", "/cache"}, {"HOME", "/home"},
        {"XDG_DOCUMENTS_DIR", "/home/Documents"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"}};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
    std::vector<std::string> Shown;
    std::string m_runtime;
    void RecordMessages() {
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
};
