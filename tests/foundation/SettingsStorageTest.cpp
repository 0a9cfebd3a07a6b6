/*
 * Runs the settings store through its plain base class, the INI file and the registry, mostly
 * through the interface they share. Callers set the root path, open a section and then read or
 * write values in it. The fixture points the configuration folder at a scratch directory and
 * resets the registry around each test, so values do not leak from one test to the next. INI files
 * have a read mode and a write mode, chosen in the constructor, and written text reaches the disk
 * with an explicit save.
 */
#include "foundation/settings/IniFile.h"
#include "foundation/settings/SettingsStorage.h"
#include "platform/UserRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The root ends in a backslash because section names are appended to it as they are: "General"
// gives the header [\Software\Quillane Word Processor\General].
const char* kRoot = "\\Software\\Quillane Word Processor\\";

class SettingsStorageTest : public testing::Test {
protected:
    // The variable is set before the reset, so that the registry is next loaded from the scratch
    // folder and not from the user's own settings.
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("qul-settings-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        platform::ResetCurrentUserRegistry();
    }
    void TearDown() override {
        platform::ResetCurrentUserRegistry();
        fs::remove_all(m_dir);
    }
    // Binary mode keeps the line ends exactly as given. Each call overwrites the same file, so a
    // test has one such text at a time, and the temporary stream is closed before the path is
    // returned.
    std::string WriteIni(const std::string& text) {
        fs::path p = m_dir / "test.ini";
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path m_dir;
};

} // namespace

// The base class drops writes and answers each read with the default. The 50 lies outside 0 to 10
// and still comes back unchanged.
TEST_F(SettingsStorageTest, NullStoreAnswersDefaultsUnclamped) {
    TSettingsStorage store;
    store.OpenSection("General");
    store.WriteInteger("X", 5);
    EXPECT_FALSE(store.SectionExists("General"));
    EXPECT_EQ(store.ReadInteger("X", 0, 10, 50), 50);
    EXPECT_EQ(store.ReadString("S", "d"), "d");
    EXPECT_TRUE(store.ReadBool("B", true));
}

// The two back ends clamp differently only when the stored value equals a
// default that lies outside the bounds.
TEST_F(SettingsStorageTest, IntegerBoundsByBackEnd) {
    // A null stored text means the value is absent, and -999 means the row does not apply to the
    // registry, which is given integers here and not text. In the "-1" row the registry clamps to
    // 0, while the INI file takes the value for its default and returns -1.
    struct Case { const char* Stored; int32_t Min, Max, Default, Registry, Ini; const char* Why; };
    const std::vector<Case> cases{
        {"99", 0, 10, 5, 10, 10, "above the maximum"},
        {nullptr, 0, 10, -1, -1, -1, "missing: the default unclamped"},
        {"-1", 0, 10, -1, 0, -1, "stored value equal to an out-of-range default"},
        {"7", 0, 10, 5, 7, 7, "in range"},
        {"abc", 0, 10, 5, -999, 5, "not a number (INI only)"},
        {"$1F", 0, 100, 5, -999, 31, "hexadecimal (INI only)"},
        {"  +8", 0, 10, 5, -999, 8, "leading blanks and a plus sign (INI only)"},
        {"8 ", 0, 10, 5, -999, 5, "nothing may follow (INI only)"},
        {"99999999999", 0, 10, 5, -999, 5, "overflow (INI only)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        std::string ini = "[" + std::string(kRoot) + "General]\r\n";
        if (c.Stored)
            ini += std::string("Value=") + c.Stored + "\r\n";
        TIniFile file(WriteIni(ini), false);
        file.RootPath = kRoot;
        file.OpenSection("General");
        EXPECT_EQ(file.ReadInteger("Value", c.Min, c.Max, c.Default), c.Ini);

        if (c.Registry == -999)
            continue;
        TRegistryEx reg;
        reg.RootPath = kRoot;
        reg.OpenSection("General");
        // The registry lives on from one row to the next, unlike the INI file, which is rewritten.
        // Without the delete, the row for a missing value would find the number left by the row
        // before.
        reg.DeleteValue("Value");
        if (c.Stored)
            reg.WriteInteger("Value", std::stoi(c.Stored));
        EXPECT_EQ(reg.ReadInteger("Value", c.Min, c.Max, c.Default), c.Registry);
    }
}

TEST_F(SettingsStorageTest, IniLineRules) {
    // A line needs at least three characters to count, so "a=" is skipped while "ab=" holds an
    // empty value. Blanks around the equals sign belong to the name and the value. Section and
    // value names ignore case, and the last line shows that a bare line feed ends a line too.
    TIniFile file(WriteIni("a=\r\n"
                           "before=dropped\r\n"
                           "[\\Software\\Quillane Word Processor\\General]\r\n"
                           "a=\r\nab=\r\nx = 5\r\nNoEquals\r\nFlag=1\r\nOff=true\r\n"
                           "[\\Software\\Quillane Word Processor\\View]\r\nv=1\r\n"
                           "[\\SOFTWARE\\Quillane Word Processor\\general]\r\nLate=yes\n"),
                  false);
    file.RootPath = kRoot;
    EXPECT_TRUE(file.SectionExists("general"));
    EXPECT_FALSE(file.SectionExists("Edit"));
    file.OpenSection("General");
    EXPECT_EQ(file.ReadString("a", "default"), "default") << "two-character lines are ignored";
    EXPECT_EQ(file.ReadString("ab", "default"), "");
    EXPECT_EQ(file.ReadString("x", "default"), "default") << "the name is \"x \"";
    EXPECT_EQ(file.ReadString("x ", "default"), " 5");
    EXPECT_EQ(file.ReadString("before", "default"), "default");
    EXPECT_EQ(file.ReadString("LATE", "default"), "yes") << "two headers form one section";
    EXPECT_TRUE(file.ReadBool("Flag", false));
    EXPECT_FALSE(file.ReadBool("Off", true)) << "only \"1\" is true";
    EXPECT_TRUE(file.ReadBool("Missing", true));
    // Opening a section that does not exist must not leave the previous one open, or "ab" would
    // still be found in General.
    file.OpenSection("Missing");
    EXPECT_EQ(file.ReadString("ab", "d"), "d");
}

TEST_F(SettingsStorageTest, IniWriteModeLayout) {
    fs::path p = m_dir / "out.ini";
    {
        TIniFile file(p.string(), true);
        file.RootPath = kRoot;
        file.OpenSection("General");
        file.WriteInteger("N", -12);
        file.WriteBool("B", true);
        file.WriteString("S", "text");
        file.OpenSection("View");
        // A file in write mode answers reads with defaults and reports no sections, even for what
        // was just written to it.
        EXPECT_EQ(file.ReadString("S", "d"), "d");
        EXPECT_FALSE(file.SectionExists("General"));
        EXPECT_FALSE(fs::exists(p)) << "nothing is on disk before the save";
        EXPECT_TRUE(file.Save());
    }
    // Sections and values keep the order in which they were written. A blank line separates
    // sections, and View gets its header although nothing was stored in it.
    EXPECT_EQ(ReadAll(p), "[\\Software\\Quillane Word Processor\\General]\r\nN=-12\r\nB=1\r\nS=text\r\n"
                          "\r\n[\\Software\\Quillane Word Processor\\View]\r\n");
}

TEST_F(SettingsStorageTest, IniSaveFailureIsReported) {
    // Saving does not create the parent folder, which makes the failure easy to provoke.
    TIniFile file((m_dir / "no-such-folder" / "x.ini").string(), true);
    file.OpenSection("A");
    std::string error;
    EXPECT_FALSE(file.Save(&error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SettingsStorageTest, LongStringChunks) {
    // A cut at 512 would fall right before ten blanks. The piece therefore runs on through the
    // blanks and the next letter, 512 + 10 + 1 = 523, which leaves 507. Neither piece then starts
    // or ends with a blank.
    std::string text(1030, 'x');
    for (int i = 512; i < 522; ++i)
        text[i] = ' ';
    std::vector<std::string> chunks = SplitLongString(text);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].size(), 523u);
    EXPECT_EQ(chunks[1].size(), 507u);
    EXPECT_EQ(SplitLongString(std::string(512, 'y')).size(), 1u);
    EXPECT_TRUE(SplitLongString("").empty());
    EXPECT_EQ(SplitLongString(std::string(600, ' ')).size(), 1u) << "blanks up to the end stay together";
}

TEST_F(SettingsStorageTest, LongValuesAndBlocksRoundTripThroughBothBackEnds) {
    // Every seventh character is a blank, including index 0 and index 511 (73 times 7). The text
    // thus starts with a blank, and a plain cut at 512 would leave one at the end of a piece.
    std::string longText(1500, 'a');
    for (size_t i = 0; i < longText.size(); i += 7)
        longText[i] = ' ';
    const uint8_t block[] = {0x00, 0xAB, 0x10, 0xFF};
    fs::path iniPath = m_dir / "long.ini";
    {
        TIniFile out(iniPath.string(), true);
        TRegistryEx reg;
        for (TSettingsStorage* s : {static_cast<TSettingsStorage*>(&out), static_cast<TSettingsStorage*>(&reg)}) {
            s->RootPath = kRoot;
            s->WriteLongString("FontHistory", longText);
            s->WriteLongString("Empty", "");
            s->WriteBinary("Block", block, sizeof block);
        }
        ASSERT_TRUE(out.Save());
        ASSERT_TRUE(reg.Flush());
    }
    EXPECT_NE(ReadAll(iniPath).find("0=00ab10ff"), std::string::npos) << "lower-case hex digits";
    // Dropping the registry held in memory makes the reads below come from what the flush stored,
    // not from the objects that wrote it.
    platform::ResetCurrentUserRegistry();
    TIniFile in(iniPath.string(), false);
    TRegistryEx reg;
    for (TSettingsStorage* s : {static_cast<TSettingsStorage*>(&in), static_cast<TSettingsStorage*>(&reg)}) {
        s->RootPath = kRoot;
        EXPECT_EQ(s->ReadLongString("FontHistory", "d"), longText);
        EXPECT_EQ(s->ReadLongString("Empty", "d"), "") << "an empty text is not the default";
        EXPECT_EQ(s->ReadLongString("Missing", "d"), "d");
        EXPECT_EQ(s->ReadBinary("Block"), std::vector<uint8_t>(block, block + sizeof block));
        EXPECT_TRUE(s->ReadBinary("Missing").empty());
    }
}

TEST_F(SettingsStorageTest, BinaryDecodingStopsAtTheFirstBadPair) {
    // A binary value is a section of its own with a count and numbered hex pieces. 01 and Ab
    // decode in either letter case, zZ ends the decoding, and the valid 02 after it is not used.
    TIniFile file(WriteIni("[\\Software\\Quillane Word Processor\\B]\r\nCount=1\r\n0=01AbzZ02\r\n"), false);
    file.RootPath = kRoot;
    EXPECT_EQ(file.ReadBinary("B"), (std::vector<uint8_t>{0x01, 0xAB})) << "no undecoded bytes";
}

TEST_F(SettingsStorageTest, UnreadableIniIsKeptAside) {
    fs::path folder = m_dir / "folder.ini"; // a folder cannot be read as a file
    fs::create_directories(folder);
    TIniFile file(folder.string(), false);
    file.OpenSection("General");
    EXPECT_EQ(file.ReadInteger("X", 0, 10, 3), 3);
    EXPECT_FALSE(fs::exists(folder));
    // The new name has a suffix that differs from run to run, so the entry is recognised by its
    // beginning; rfind with position 0 matches at the start alone. Exactly one such entry must be
    // there.
    int aside = 0;
    for (const auto& e : fs::directory_iterator(m_dir))
        aside += e.path().filename().string().rfind("folder.ini.unreadable-", 0) == 0;
    EXPECT_EQ(aside, 1);
}
