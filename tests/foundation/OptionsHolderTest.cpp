/*
 * Checks the settings holder over whole program runs: each test strings together calls of Run,
 * which parses a command line and loads the options, and Finish, which saves them to the store
 * that was chosen. Environment, program name, folder caches, registry and holder are shared by the
 * whole process, so SetUp points them at a temporary folder and TearDown puts them back. What must
 * last from one run to the next goes through files, because Run drops the holder and the registry
 * held in memory before it loads.
 */
#include "foundation/settings/IniFile.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/UserRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class OptionsHolderTest : public testing::Test {
protected:
    void SetUp() override {
        m_program = ProgramFileName();
        // Only variables that are set get recorded. TearDown first unsets the listed ones and then
        // restores these, so one that was unset before the test ends up unset again.
        for (const char* name : kFolderVariables)
            if (const char* value = getenv(name))
                m_savedEnvironment.emplace_back(name, value);
        m_dir = fs::temp_directory_path() / ("qul-holder-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "docs");
        setenv("XDG_DOCUMENTS_DIR", (m_dir / "docs").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_dir / "system").c_str(), 1);
        // Folders may have been looked up under the old variables, so the caches are dropped after
        // the variables are set, not before.
        ResetFolderCaches();
        platform::ResetCurrentUserRegistry();
        ResetOptionsHolder();
        ClearShownMessages();
    }
    void TearDown() override {
        // Parsed switches outlive a test. A command line of the program name alone clears a -dss
        // or -sfn left by the last run.
        ParseCommandLine({"quillane"});
        SetPortable(false);
        ResetOptionsHolder();
        ResetFolderCaches();
        platform::ResetCurrentUserRegistry();
        fs::remove_all(m_dir);
        // Later tests in this program must see the program and folders they started with.
        SetProgramFileName(m_program);
        for (const char* name : kFolderVariables)
            unsetenv(name);
        for (const auto& [name, value] : m_savedEnvironment)
            setenv(name.c_str(), value.c_str(), 1);
        ResetFolderCaches();
    }
    // SetUp saves and TearDown restores by this list, so another folder variable set in SetUp has
    // to be added here too.
    static constexpr const char* kFolderVariables[] = {"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                       "XDG_DATA_DIRS"};
    std::string m_program;
    std::vector<std::pair<std::string, std::string>> m_savedEnvironment;
    // One program run: parse, choose the store, load, save.
    void Run(std::vector<std::string> args) {
        // ParseCommandLine expects the program name as the first entry; the tests pass the
        // switches alone.
        args.insert(args.begin(), "quillane");
        ParseCommandLine(args);
        ResetOptionsHolder();
        platform::ResetCurrentUserRegistry();
        GetSettingsStorage();
        UseAllUsersSettingsOnFirstRun();
        LoadOptions();
    }
    void Finish() {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(SaveOptionsToChosenStorage());
        platform::ResetCurrentUserRegistry();
    }
    int32_t RegistryRunCount() {
        platform::ResetCurrentUserRegistry();
        TRegistryEx reg;
        reg.RootPath = kSettingsRootPath;
        reg.OpenSection("Internal");
        // A save never stores a negative count, so -1 tells a registry without a run count from
        // one that has it.
        return reg.ReadInteger("RunCount", kMinInt, kMaxInt, -1);
    }
    std::string Docs() { return GetDataFolder(4); }
    fs::path m_dir;
};

} // namespace

TEST_F(OptionsHolderTest, EachSaveCountsARunAndWritesTheVersion) {
    Run({});
    Options().General.DocsToKeep = 7;
    Finish();
    EXPECT_EQ(RegistryRunCount(), 1);
    Run({});
    // A save writes the kept count plus one: 0 became 1 in the first run, and the second run makes
    // it 2.
    EXPECT_EQ(Options().Internal.RunCount, 1);
    EXPECT_EQ(Options().Internal.LastRunVer, 10606004);
    EXPECT_EQ(Options().General.DocsToKeep, 7);
    Finish();
    EXPECT_EQ(RegistryRunCount(), 2);
}

TEST_F(OptionsHolderTest, DontLoadAndDontSave) {
    Run({});
    Options().General.DocsToKeep = 3;
    Finish();
    Run({"-dls"});
    EXPECT_EQ(Options().General.DocsToKeep, TGeneralOptions{}.DocsToKeep) << "-dls ignores every stored value";
    // -dls left the count at its default 0, so this save stores 0 + 1 = 1 over the earlier 1,
    // rather than 2.
    Finish();
    EXPECT_EQ(RegistryRunCount(), 1) << "without -dss the defaults are saved, run count included";
    // This run loads the stored count 1, so a save that wrote anything would leave 2.
    Run({"-dss"});
    Options().General.DocsToKeep = 9;
    Finish();
    EXPECT_EQ(RegistryRunCount(), 1) << "-dss writes nothing";
    EXPECT_FALSE(fs::exists(Docs() + "Quillane.ini"));
}

TEST_F(OptionsHolderTest, IniSwitchesAndFileNames) {
    Run({"-ssi"});
    Options().General.DocsToKeep = 4;
    Finish();
    ASSERT_TRUE(fs::exists(Docs() + "Quillane.ini")) << "-ssi writes Quillane.ini in the document folder";
    EXPECT_EQ(RegistryRunCount(), -1) << "and not the registry";

    Run({"-lsi"});
    EXPECT_EQ(Options().General.DocsToKeep, 4);
    EXPECT_TRUE(ShownMessages().empty());

    std::string other = (m_dir / "s.ini").string();
    Run({"-sfn", other, "-ssi"});
    Options().General.DocsToKeep = 6;
    Finish();
    ASSERT_TRUE(fs::exists(other));
    Run({"-sfn", other, "-lsi"});
    EXPECT_EQ(Options().General.DocsToKeep, 6);

    // Here -lsi comes before -sfn, and the name still applies. A file that cannot be opened gives
    // one message and leaves the defaults.
    Run({"-lsi", "-sfn", (m_dir / "missing.ini").string()});
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].Text, "Cannot open file \"" + (m_dir / "missing.ini").string() + "\".");
    EXPECT_EQ(Options().General.DocsToKeep, TGeneralOptions{}.DocsToKeep);
}

TEST_F(OptionsHolderTest, PortableCopyWithoutIniReadsTheRegistryAndSavesTheIni) {
    Run({});
    Options().General.DocsToKeep = 5;
    Finish();
    fs::create_directories(m_dir / "stick");
    SetProgramFileName((m_dir / "stick" / "quillane").string());
    SetPortable(true);
    // A portable copy saves beside the program, so folders cached for the old place must go.
    ResetFolderCaches();
    Run({});
    EXPECT_EQ(Options().General.DocsToKeep, 5) << "read from the registry";
    Finish();
    EXPECT_TRUE(fs::exists(m_dir / "stick" / "Quillane.ini")) << "saved beside the program";
}

TEST_F(OptionsHolderTest, FirstRunImportsTheAllUsersFile) {
    fs::create_directories(m_dir / "system" / "quillane");
    std::ofstream(m_dir / "system" / "quillane" / "Quillane.ini")
        << "[\\Software\\Quillane Word Processor\\General]\r\nDocsToKeep=12\r\n";
    struct Case { bool Stamp; bool Earlier; std::vector<std::string> Args; int32_t Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {false, false, {}, 12, "first run: imported"},
             {true, false, {}, 10, "install stamp present"},
             {false, true, {}, 3, "settings of an earlier run"},
             {false, false, {"-dls"}, 10, "-dls loads nothing, not even the import"}}) {
        SCOPED_TRACE(c.Why);
        // Removes what the case before stored in the registry, which would otherwise count as an
        // earlier run.
        fs::remove_all(m_dir / "config");
        fs::remove(GetDataFolder(3) + "install_stamp");
        if (c.Stamp)
            std::ofstream(GetDataFolder(3) + "install_stamp") << "";
        // The first run here imports 12 and stores 3. The run under test then finds stored
        // settings, skips the import and keeps the 3.
        if (c.Earlier) {
            Run({});
            Options().General.DocsToKeep = 3;
            Finish();
        }
        Run(c.Args);
        EXPECT_EQ(Options().General.DocsToKeep, c.Expected);
    }
    // The imported settings go to the registry at the end of the run.
    fs::remove_all(m_dir / "config");
    Run({});
    Finish();
    EXPECT_EQ(RegistryRunCount(), 1);
}

TEST_F(OptionsHolderTest, FileListsAndBlocksRoundTrip) {
    fs::create_directories(m_dir / "docs" / "Quillane");
    std::string a = Docs() + "a.rtf";
    std::ofstream(a) << "x";
    Run({});
    OptionsHolder().RecentDocs.Add(a, 10);
    // Added last, so it heads the list and is stored under A, while a.rtf moves on to B.
    OptionsHolder().RecentDocs.Add("/elsewhere/b.rtf", 10);
    OptionsHolder().UserColorSchemes = {{"Mine", "00ff00"}, {"Yours", "ff0000"}};
    OptionsHolder().LangCustomData = {1, 2, 3};
    TWritingDataEntry w;
    w.FileName = a;
    w.Record[4] = 0x01; // typed characters: not the day
    w.Record[8] = 0xFF; // far in the future: never too old
    w.Record[9] = 0xFF;
    w.Record[10] = 0xFF;
    w.Record[11] = 0x7F;
    OptionsHolder().WritingData = {w};
    Finish();
    Run({});
    EXPECT_EQ(OptionsHolder().RecentDocs.Items, (std::vector<std::string>{"/elsewhere/b.rtf", a}));
    EXPECT_EQ(OptionsHolder().UserColorSchemes.size(), 2u);
    EXPECT_EQ(OptionsHolder().LangCustomData, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(OptionsHolder().WritingData.size(), 1u);
    EXPECT_EQ(OptionsHolder().WritingData[0].FileName, a);
    TRegistryEx reg;
    reg.RootPath = kSettingsRootPath;
    reg.OpenSection("RecentDocs");
    EXPECT_EQ(reg.ReadString("B", ""), "%a.rtf") << "names in the document folder are stored short";
}

TEST_F(OptionsHolderTest, HelpersAndApply) {
    EXPECT_EQ(ResolveSettingsFileName("x.ini"), Docs() + "x.ini");
    EXPECT_EQ(ResolveSettingsFileName("/etc/x.ini"), "/etc/x.ini");
    EXPECT_EQ(MonitorSuffix(), "_1280x1024") << "the offscreen screen";
    Run({});
    // All ten names are accepted here; ApplyOptions then cuts the list to the 4 of DocsToKeep.
    for (int i = 0; i < 10; ++i)
        OptionsHolder().InsertDoc_Files.Add("/d/" + std::to_string(i), 10);
    Options().General.DocsToKeep = 4;
    OptionsHolder().ApplyOptions();
    EXPECT_EQ(OptionsHolder().InsertDoc_Files.Items.size(), 4u);
}
