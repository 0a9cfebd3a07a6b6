/*
 * Checks how toolbar layouts are turned into text, kept in a settings file and read back at
 * start-up. The plain tests work on the hex list form and the built-in lists alone. The fixture
 * tests write a settings file in a temporary folder, replay start-up on it by replacing the
 * settings storage and installing the commands, and then look at ToolbarManager().Settings. The
 * manager, the options holder and the parsed command line outlive a single test, so the fixture
 * resets them afterwards. A stored layout counts when "Available" is true under "General
 * Settings"; otherwise the built-in one is expected.
 */
#include "CommandsTestSupport.h"
#include "commands/ToolbarSettings.h"
#include "commands/Toolbars.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int32_t Sep = kToolbarSeparator;

class ToolbarSettingsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // mkdtemp writes the real name over the X characters, so this must be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/qul-toolbars-XXXXXX";
        ASSERT_TRUE(::mkdtemp(folder));
        m_folder = folder;
    }
    void TearDown() override {
        // A test may have left /DontLoadSettings in force, so the plain command line comes back
        // before the commands are installed again.
        ParseCommandLine({"quillane"});
        ResetOptionsHolder();
        InstallCommands();
        std::system(("rm -rf " + m_folder).c_str());
        CommandsTest::TearDown();
    }
    std::string File(const char* name) const { return m_folder + "/" + name; }

    // Writes a settings file whose "Toolbars" subtree holds what fill writes.
    template <typename Fn>
    std::string WriteToolbars(Fn fill) {
        const std::string path = File("stored.ini");
        TIniFile store(path, true);
        // Set before fill runs, so that a section it opens, such as "STANDARD", lies below the
        // toolbars root.
        store.RootPath = kToolbarsRootPath;
        fill(store);
        // An ASSERT would not compile here: it returns without a value, and this function returns
        // the path.
        EXPECT_TRUE(store.Save());
        return path;
    }
    // The program's start-up from that file.
    TToolbarSettings& StartFrom(const std::string& path) {
        // The storage goes in before InstallCommands, so that the installation meets the new file.
        // The manager is asked for its settings afterwards, not before.
        ReplaceSettingsStorage(std::make_unique<TIniFile>(path, false));
        InstallCommands();
        return ToolbarManager().Settings;
    }

private:
    std::string m_folder;
};

void ExpectBuiltIn(const TToolbarSettings& s) {
    EXPECT_FALSE(s.LargeButtons);
    EXPECT_TRUE(s.DropDownMenus && s.ComboBoxHints && s.ShowHotKeys && s.DblCtrl);
    for (int i = 0; i < kToolbarSlotCount; ++i) {
        // Names the slot in a failure message; the checks go on with the next slot after a
        // mismatch.
        SCOPED_TRACE(i);
        EXPECT_TRUE(s.Slots[i].Visible);
        EXPECT_EQ(s.Slots[i].Commands, BuiltInToolbarCommands(i));
        EXPECT_EQ(s.Slots[i].AlternativeCommands, BuiltInToolbarAlternativeCommands(i));
    }
}

// An entry takes eight hex digits with nothing between entries: 100 is 00000064, the separator
// 7FFFFFFF and 6263 is 00001877. Negative ids appear as their 32-bit pattern.
TEST(ToolbarListTest, HexForm) {
    EXPECT_EQ(EncodeToolbarList({100, Sep, 6263}), "000000647FFFFFFF00001877");
    EXPECT_EQ(EncodeToolbarList({212400, -1}), "00033DB0FFFFFFFF") << "upper case, all 32 bits";
    EXPECT_EQ(EncodeToolbarList({}), "");

    struct Case { const char* Text; bool Ok; std::vector<int32_t> List; const char* Why; };
    // Decoding takes whole groups of eight and ignores what is left over. In "0000006400000G" the
    // first eight characters give 100 and the G sits in the six left over, so the text passes; the
    // x stands in a full group and rejects the whole text.
    for (const Case& c : std::vector<Case>{
             {"000000647FFFFFFF00001877", true, {100, Sep, 6263}, "three entries"},
             {"0000064", true, {}, "7 characters: no entry"},
             {"000000647fffffff0", true, {100, Sep}, "17 characters, lower case"},
             {"", true, {}, "empty"},
             {"00000064xFFFFFFF", false, {}, "a character that is no hex digit"},
             {"0000006400000G", true, {100}, "the ignored rest is not looked at"},
         }) {
        SCOPED_TRACE(c.Why);
        // Starts filled, so that the accepted rows also prove that decoding replaces the old
        // entries instead of appending to them.
        std::vector<int32_t> list{1, 2};
        EXPECT_EQ(DecodeToolbarList(c.Text, list), c.Ok);
        EXPECT_EQ(list, (c.Ok ? c.List : std::vector<int32_t>{1, 2})) << "a rejected text leaves the list";
    }
}

TEST(ToolbarListTest, BuiltInLists) {
    // Lengths as the toolbars were designed; no list runs past 37 entries.
    const size_t main[] = {32, 21, 32, 19, 17}, alternative[] = {37, 35, 27, 19, 17};
    for (int i = 0; i < kToolbarSlotCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(BuiltInToolbarCommands(i).size(), main[i]);
        EXPECT_EQ(BuiltInToolbarAlternativeCommands(i).size(), alternative[i]);
    }
    EXPECT_EQ(BuiltInToolbarCommands(kToolbarStandard).back(), 6263);
    EXPECT_EQ(BuiltInToolbarAlternativeCommands(kToolbarStandard).back(), 6263);
    EXPECT_EQ(BuiltInToolbarAlternativeCommands(kToolbarPreview), BuiltInToolbarCommands(kToolbarPreview));
}

// An id passes as a separator, as a value box or as a command with a hint. The last check relies
// on kHintUnknownEmpty giving an empty hint for an unknown id.
TEST_F(ToolbarSettingsTest, EveryBuiltInEntryIsSomethingAToolbarShows) {
    for (int i = 0; i < kToolbarSlotCount; ++i)
        for (const auto* list : {&BuiltInToolbarCommands(i), &BuiltInToolbarAlternativeCommands(i)})
            for (int32_t id : *list)
                EXPECT_TRUE(id == Sep || IsToolbarValueBoxId(id) ||
                            !CommandManager().GetCommandHint(id, kHintUnknownEmpty).empty())
                    << id;
}

TEST_F(ToolbarSettingsTest, AFirstRunGivesTheBuiltInLayout) {
    ExpectBuiltIn(StartFrom(File("missing.ini")));
}

TEST_F(ToolbarSettingsTest, ALayoutWithoutAvailableIsNotUsed) {
    // Each value written here differs from the built-in layout, so using any of them would make
    // ExpectBuiltIn fail.
    const std::string path = WriteToolbars([](TSettingsStorage& s) {
        s.OpenSection("General Settings");
        s.WriteBool("LargeButtons", true);
        s.OpenSection("STANDARD");
        s.WriteBool("Visible", false);
        s.WriteString("Commands", "00000064");
    });
    ExpectBuiltIn(StartFrom(path));
}

TEST_F(ToolbarSettingsTest, SavedLayoutRoundTripsThroughTheProgramsSave) {
    TToolbarSettings& s = ToolbarManager().Settings;
    // The slots not changed below must hold the built-in lists, because the loaded ones are
    // compared with them.
    s.SetDefaults();
    s.LargeButtons = true;
    s.DblCtrl = false;
    s.Slots[kToolbarFormatting].Visible = false;
    s.Slots[kToolbarStandard].Commands = {100, Sep, 206100, 6263};
    s.Slots[kToolbarExtended].AlternativeCommands = {};
    s.Slots[kToolbarPreview].Commands = {100};
    {
        // The block ends the life of this store before start-up opens the same file.
        TIniFile store(File("saved.ini"), true);
        store.RootPath = kSettingsRootPath;
        SaveOptions(Options(), store);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(store.RootPath, kSettingsRootPath) << "the root is restored";
    }
    TToolbarSettings& loaded = StartFrom(File("saved.ini"));
    EXPECT_TRUE(loaded.LargeButtons);
    EXPECT_FALSE(loaded.DblCtrl);
    EXPECT_TRUE(loaded.DropDownMenus);
    EXPECT_FALSE(loaded.Slots[kToolbarFormatting].Visible);
    EXPECT_TRUE(loaded.Slots[kToolbarStandard].Visible);
    EXPECT_EQ(loaded.Slots[kToolbarStandard].Commands, (std::vector<int32_t>{100, Sep, 206100, 6263}));
    EXPECT_TRUE(loaded.Slots[kToolbarExtended].AlternativeCommands.empty()) << "an empty list stays empty";
    EXPECT_EQ(loaded.Slots[kToolbarExtended].Commands, BuiltInToolbarCommands(kToolbarExtended));
    EXPECT_EQ(loaded.Slots[kToolbarPreview].Commands, BuiltInToolbarCommands(kToolbarPreview))
        << "the preview toolbar is never stored";
}

TEST_F(ToolbarSettingsTest, SavingTheBuiltInLayoutStillMarksItAvailable) {
    ToolbarManager().Settings.SetDefaults();
    {
        TIniFile store(File("saved.ini"), true);
        // No RootPath is set here, yet the values are read back below the toolbars root: Save
        // chooses the root itself.
        ToolbarManager().Settings.Save(store);
        ASSERT_TRUE(store.Save());
    }
    TIniFile store(File("saved.ini"), false);
    store.RootPath = kToolbarsRootPath;
    store.OpenSection("General Settings");
    // The fallback is false, so a missing mark fails the test.
    EXPECT_TRUE(store.ReadBool("Available", false));
    store.OpenSection("STANDARD");
    EXPECT_EQ(store.ReadString("Commands", ""), EncodeToolbarList(BuiltInToolbarCommands(0)));
}

TEST_F(ToolbarSettingsTest, StoredListsAreChecked) {
    struct Case { std::string Stored; std::vector<int32_t> Loaded; const char* Why; };
    // Separators pass the id check, so nothing but the limit can shorten this list, from 300
    // entries to 256.
    std::string tooLong;
    for (int i = 0; i < 300; ++i)
        tooLong += "7FFFFFFF";
    // In the second row 00032514 is 206100 and 00001877 is 6263; both stay while 0003FFFF goes.
    // Bad ids are dropped one by one, but a bad digit discards the whole list, including the valid
    // 100 before it.
    for (const Case& c : std::vector<Case>{
             {"000000647FFFFFFF", {100, Sep}, "a command and a separator"},
             {"00032514000018770003FFFF", {206100, 6263}, "the zoom box and Switch; 262143 is unknown"},
             {"00000064000F4240FFFFFFFF00000000", {100}, "unknown ids, -1 and 0 are dropped"},
             {"000000647FFFFFFZ", BuiltInToolbarCommands(kToolbarStandard), "a damaged list: the built-in one"},
             {tooLong, std::vector<int32_t>(kMaxStoredToolbarEntries, Sep), "at most 256 entries"},
         }) {
        SCOPED_TRACE(c.Why);
        const std::string path = WriteToolbars([&](TSettingsStorage& s) {
            s.OpenSection("General Settings");
            s.WriteBool("Available", true);
            s.OpenSection("STANDARD");
            s.WriteString("Commands", c.Stored);
        });
        TToolbarSettings& s = StartFrom(path);
        EXPECT_EQ(s.Slots[kToolbarStandard].Commands, c.Loaded);
        EXPECT_TRUE(s.Slots[kToolbarStandard].AlternativeCommands.empty()) << "a missing value is an empty list";
        EXPECT_TRUE(s.Slots[kToolbarFormatting].Commands.empty());
        // Drops the loaded options, so that the next row does not start from this one's layout.
        ResetOptionsHolder();
    }
}

TEST_F(ToolbarSettingsTest, DontLoadSettingsUsesTheBuiltInLayout) {
    // The layout is marked available and would be used, so the switch alone explains the built-in
    // result.
    const std::string path = WriteToolbars([](TSettingsStorage& s) {
        s.OpenSection("General Settings");
        s.WriteBool("Available", true);
        s.WriteBool("LargeButtons", true);
        s.OpenSection("STANDARD");
        s.WriteString("Commands", "00000064");
    });
    ParseCommandLine({"quillane", "/DontLoadSettings"});
    ExpectBuiltIn(StartFrom(path));
}

TEST_F(ToolbarSettingsTest, AssignAndTheActiveSet) {
    TToolbarSettings copy;
    copy.Assign(ToolbarManager().Settings);
    copy.Slots[0].Commands = {100};
    copy.ComboBoxHints = false;
    // Assigning from a copy without a manager must not cut the slots off from theirs: the checks
    // below still follow AlternativeSet.
    ToolbarManager().Settings.Assign(copy);
    const TSingleToolbarSettings& standard = ToolbarManager().Settings.Slots[0];
    EXPECT_FALSE(ToolbarManager().Settings.ComboBoxHints);
    EXPECT_EQ(standard.ActiveCommands(), (std::vector<int32_t>{100}));
    ToolbarManager().AlternativeSet = true;
    // Compares addresses, since two lists with equal contents would hide a wrong choice.
    EXPECT_EQ(&standard.ActiveCommands(), &standard.AlternativeCommands);
    EXPECT_EQ(&copy.Slots[0].ActiveCommands(), &copy.Slots[0].Commands) << "a copy has no manager";
    ToolbarManager().AlternativeSet = false;
}

} // namespace
