/*
 * Checks the hot-key manager's tables without sending a key: lookups between commands and keys in
 * both directions, the stored form of the user's changes, the texts shown for keys and the list of
 * free keys. Edits made through the manager's methods are written to Options() at once, so the
 * tests compare the stored value right after an edit. The other way round, InstallCommands() takes
 * the stored block into the manager, so a test that plants a block calls it before asking for
 * keys.
 */
#include "CommandsTestSupport.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/KeyRouting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// The low byte of a key holds the modifiers (Shift 1, Alt 2, Ctrl 4) and the next byte the key
// itself, so 0x5304 is Ctrl+S. A second stroke goes one byte higher without modifiers of its own:
// Ctrl+K, Y is 0x594B04.
constexpr uint32_t kCtrlS = 0x5304, kF2 = 0x7100, kCtrlK = 0x4B04, kF7 = 0x7600;

class HotKeyTablesTest : public CommandsTest {};

// Lays the words out as they are stored, four bytes each with the lowest first: 180 becomes b4 00
// 00 00.
std::vector<uint8_t> Block(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(w >> (8 * k)));
    return bytes;
}

TEST_F(HotKeyTablesTest, DefaultKeysAndOverrides) {
    THotKeyManager& h = HotKeyManager();
    EXPECT_EQ(h.FindCommandByKey(kCtrlS), 180);
    EXPECT_EQ(h.FindCommandByKey(kF2), 180);
    EXPECT_EQ(h.GetCommandKeys(180), (std::vector<uint32_t>{kCtrlS, kF2}));
    EXPECT_EQ(h.FindCommandByKey(kCtrlK), 0) << "the prefix keys belong to command 0";
    EXPECT_EQ(h.FindCommandByKey(0x594B04), 3280);
    EXPECT_EQ(h.FindCommandByKey(0x7B4B04), -1) << "Ctrl+K, F12";

    // This gives 180 a record of its own that holds only Ctrl+S. While a record exists it replaces
    // the command's default keys.
    h.RemoveCommandKey(180, kF2);
    EXPECT_EQ(h.FindCommandByKey(kF2), -1) << "given up although the default table pairs it with 180";
    EXPECT_EQ(h.FindCommandByKey(kCtrlS), 180);

    // The record of 800 starts from its default key F7, and F2 is put after it.
    h.AddCommandKey(800, kF2);
    EXPECT_EQ(h.FindCommandByKey(kF2), 800) << "through the record of 800";
    EXPECT_EQ(h.GetCommandKeys(800), (std::vector<uint32_t>{kF7, kF2}));

    // A record with no keys is not the same as no record: it takes the defaults away. The edit
    // also moves 180 to the front of the block, although it had a record before 800 did.
    h.SetCommandKeys(180, {});
    EXPECT_TRUE(h.GetCommandKeys(180).empty());
    EXPECT_EQ(h.FindCommandByKey(kCtrlS), -1);
    // The newest record first: 180 with no keys, then 800's.
    EXPECT_EQ(Options().Loose.HotKeyOverridesEx, Block({180, 0, 800, 2, kF7, kF2, 0}))
        << "every edit is stored at once";

    // With its record gone, 180 lists F2 again while a lookup of F2 still gives 800. The two
    // directions can disagree, because a lookup goes through the records before the default table.
    h.DeleteOverride(180);
    EXPECT_EQ(h.GetCommandKeys(180), (std::vector<uint32_t>{kCtrlS, kF2}));
    EXPECT_EQ(h.FindCommandByKey(kF2), 800) << "800's record still takes F2 first";
}

TEST_F(HotKeyTablesTest, StoredBlocks) {
    // A damaged block gives the default keys.
    struct Case { std::vector<uint8_t> Stored; bool Taken; const char* Why; };
    // A block is a run of records, each a command id, a key count and that many keys, closed by a
    // 0. One bad record rejects the whole block: in the case with two records of 180 even the
    // first, sound one is not used.
    for (const Case& c : std::vector<Case>{
             {Block({180, 1, kF7, 0}), true, "a record and the terminator"},
             {Block({0}), false, "the empty block"},
             {{}, false, "no value"},
             {Block({180, 1, kF7}), false, "no terminator: the last 4 bytes are no record"},
             {Block({180, 5, kF7, 0}), false, "a count past the end"},
             {Block({180, 1, 0x01007600, 0}), false, "byte 3 of a key set"},
             {Block({180, 1, kF7, 180, 0, 0}), false, "two records of one command"},
             {Block({180, 0, 7}), false, "something else where the terminator belongs"},
         }) {
        SCOPED_TRACE(c.Why);
        Options().Loose.HotKeyOverridesEx = c.Stored;
        InstallCommands();
        const std::vector<uint32_t> keys = HotKeyManager().GetCommandKeys(180);
        const std::vector<uint32_t> expected =
            c.Taken ? std::vector<uint32_t>{kF7} : std::vector<uint32_t>{kCtrlS, kF2};
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(Options().Loose.HotKeyOverridesEx, c.Stored) << "the stored bytes stay as they were";
    }
}

TEST_F(HotKeyTablesTest, TheSettingsFileKeepsADamagedBlockAsItWas) {
    char folder[] = "/tmp/qul-hotkeys-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::string first = std::string(folder) + "/first.ini", second = std::string(folder) + "/second.ini";
    // The assertion returns from the lambda only, so a failed save is reported and the test goes
    // on.
    auto save = [](const std::string& path) {
        TIniFile store(path, true);
        store.RootPath = kSettingsRootPath;
        SaveOptions(Options(), store);
        ASSERT_TRUE(store.Save());
    };
    Options().Loose.HotKeyOverridesEx = Block({180, 1, kF7}); // no terminator
    Options().Loose.SymbolHotKeys = "Symbol\t169\t12345||Wingdings";
    save(first);

    // The program's start-up from that file, and its save at shutdown.
    ReplaceSettingsStorage(std::make_unique<TIniFile>(first, false));
    // Emptied so that what the checks below find can only have come from the file.
    Options().Loose = TLooseSettings();
    LoadStartupSettings();
    InstallCommands();
    EXPECT_EQ(HotKeyManager().FindCommandByKey(kF2), 180) << "the defaults hold";
    save(second);
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Three words, lowest byte first: b4000000 is 180, 01000000 the count and 00760000 the key F7.
    EXPECT_NE(read(first).find("b40000000100000000760000"), std::string::npos) << "the block as hex";
    EXPECT_EQ(read(second), read(first));
    ResetOptionsHolder();
    std::system((std::string("rm -rf ") + folder).c_str());
}

TEST_F(HotKeyTablesTest, KeyTexts) {
    THotKeyManager& h = HotKeyManager();
    EXPECT_EQ(h.KeyCodeToText(0x594B04), "Ctrl+K, Y");
    EXPECT_EQ(HotKeyServices().KeyCodeToText(0x594B04), "Ctrl+K, Y") << "the key box's text";
    EXPECT_EQ(h.KeyCodeToText(kCtrlS), "Ctrl+S");
    // 180 has two keys and the caption shows the first, after a tab. 105 has none, so its caption
    // comes back without a tab.
    EXPECT_EQ(h.CaptionWithHotKey(180, "&Save Document"), "&Save Document\tCtrl+S");
    EXPECT_EQ(h.CaptionWithHotKey(3935, "Move"), "Move\tShift+Alt+Up");
    EXPECT_EQ(h.CaptionWithHotKey(105, "Template"), "Template");
    EXPECT_TRUE(HotKeyServices().IsPrefixKey(0x4B03));
    EXPECT_FALSE(HotKeyServices().IsPrefixKey(kCtrlS));
}

TEST_F(HotKeyTablesTest, ValueCommandAndSymbolLines) {
    THotKeyManager& h = HotKeyManager();
    h.ComplexHotKeys[kValueFont] = {"Arial\t31239"};
    h.ComplexHotKeys[kValueFontColor] = {"255\t31239", "-16777216\t31240"};
    int kind = -1;
    TVarCommand_Param param;
    // The result is the number of the line within its list; kind tells which list, and param
    // receives the value.
    EXPECT_EQ(h.FindComplexCommandByKey(31239, kind, param), 0);
    EXPECT_EQ(kind, kValueFont) << "list 0 wins over list 2";
    EXPECT_EQ(param.text, "Arial");
    EXPECT_EQ(h.FindComplexCommandByKey(31240, kind, param), 1);
    EXPECT_EQ(kind, kValueFontColor);
    EXPECT_EQ(param.number, kAutoColor);
    int line = -1;
    // The reverse lookup goes from value to key. It returns 0 and sets line to -1 when no line
    // matches.
    EXPECT_EQ(h.FindComplexHotKey(kValueFontColor, {"", kAutoColor}, line), 31240u);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(h.FindComplexHotKey(kValueFont, {"arial", 0}, line), 0u) << "font names compare exactly";
    EXPECT_EQ(line, -1);

    // Keys are stored in decimal: 0x3106 is 49 * 256 + 6 = 12550.
    h.AddComplexHotKey(kValueFontSize, {"", 24}, 0x3106);
    EXPECT_EQ(Options().Loose.ComplexCmdHotKeys[kValueFontSize], "24\t12550");

    h.SymbolHotKeys = {"Symbol\t169\t12345", "Wingdings\t74\t12345"};
    int32_t character = 0;
    std::string font;
    EXPECT_EQ(h.FindSymbolByKey(12345, character, font), 1) << "the last line first";
    EXPECT_EQ(font, "Wingdings");
    EXPECT_EQ(h.FindSymbolHotKey(169, "Symbol", line), 12345u);
}

TEST_F(HotKeyTablesTest, FreeKeys) {
    THotKeyManager& h = HotKeyManager();
    std::vector<uint32_t> one, two;
    h.ListFreeKeys(one, false);
    h.ListFreeKeys(two, true);
    auto has = [](const std::vector<uint32_t>& list, uint32_t key) {
        return std::find(list.begin(), list.end(), key) != list.end();
    };
    // These are refused for different reasons: a prefix, a key in use, a plain or shifted letter,
    // and Ctrl+Alt with a letter. They are looked for in the longer list, the one that includes
    // two-stroke keys.
    for (uint32_t key : {kCtrlK, kCtrlS, 0x4100u /* A */, 0x4101u /* Shift+A */, 0x4106u /* Ctrl+Alt+A */})
        EXPECT_FALSE(has(two, key)) << std::hex << key;
    EXPECT_TRUE(has(one, 0x4C07)) << "Ctrl+Shift+Alt+L";
    EXPECT_TRUE(has(one, 0x3304)) << "Ctrl+3";
    EXPECT_FALSE(has(one, 0x3004)) << "Ctrl+0 adds spacing";
    EXPECT_FALSE(has(one, 0x424B04)) << "no two-stroke keys unless asked";
    EXPECT_TRUE(has(two, 0x424B04)) << "Ctrl+K, B";
    EXPECT_FALSE(has(two, 0x594B04)) << "Ctrl+K, Y runs 3280";
    EXPECT_EQ(one.front(), 0x7300u) << "F4: plain letters are never offered, F1 to F3 are taken";
}

} // namespace
