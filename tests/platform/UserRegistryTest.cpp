/*
 * Runs TUserRegistry against real files in scratch folders and checks what reaches the disk and
 * what comes back. Values are written in memory, saved by Flush and read again through a second
 * registry object, so a pass cannot rest on the first object's memory. The failure tests start
 * from damaged, unreadable or linked files, or inject a fault, and then look at the folder for
 * files set aside. Those checks depend on each test starting with an empty folder of its own.
 */
#include "platform/AtomicFile.h"
#include "platform/UserRegistry.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using platform::TRegValue;
using platform::TRegValueType;
using platform::TUserRegistry;

namespace {
// Empties the folder and returns a path inside it where no file exists yet. Each test needs its
// own name, since the call deletes whatever that folder held.
fs::path FreshFile(const char* name) {
    fs::path dir = ScratchFolder() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir / "registry";
}

// Stores the number as four bytes, lowest first: -7 becomes 0xFFFFFFF9 and so F9 FF FF FF. The
// cast to unsigned keeps the sign out of the shift.
TRegValue Integer(int32_t n) {
    TRegValue v;
    v.Type = TRegValueType::Integer;
    for (int i = 0; i < 4; ++i)
        v.Data += static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF);
    return v;
}

TRegValue Text(TRegValueType type, std::string data) {
    TRegValue v;
    v.Type = type;
    v.Data = std::move(data);
    return v;
}
} // namespace

TEST(UserRegistryTest, ValuesSurviveAFlushAndReload) {
    fs::path file = FreshFile("qul-reg-roundtrip");
    const std::string key = "Software\\Quillane Word Processor\\General";
    // Holds line ends, brackets, an equals sign, a backslash and control characters, which a
    // line-based file must escape to keep. The zero byte is appended separately, as a plain
    // literal would end there; the z after it shows that nothing is cut off.
    std::string awkward = std::string("line1\r\nline2 = [x] \\ end\x01", 25) + std::string(1, '\0') + "z";
    {
        TUserRegistry reg(file.string());
        reg.WriteValue(key, "RunCount", Integer(-7));
        reg.WriteValue(key, "Name", Text(TRegValueType::String, awkward));
        reg.WriteValue(key, "Block", Text(TRegValueType::Binary, std::string("\x00\xab\xff", 3)));
        reg.WriteValue(key + "\\Sub", "Empty", Text(TRegValueType::String, ""));
        ASSERT_TRUE(reg.Flush());
        EXPECT_FALSE(reg.Modified());
    }
    TUserRegistry reg(file.string());
    TRegValue v;
    // Key and value names are found whatever their case.
    ASSERT_TRUE(reg.ReadValue("software\\QUILLANE word processor\\general", "runcount", v));
    EXPECT_EQ(v.Type, TRegValueType::Integer);
    EXPECT_EQ(v.Data, Integer(-7).Data);
    ASSERT_TRUE(reg.ReadValue(key, "Name", v));
    EXPECT_EQ(v.Data, awkward);
    ASSERT_TRUE(reg.ReadValue(key, "Block", v));
    EXPECT_EQ(v.Type, TRegValueType::Binary);
    EXPECT_EQ(v.Data, std::string("\x00\xab\xff", 3));
    // An empty string is a stored value: the read succeeds, unlike one for a missing name.
    ASSERT_TRUE(reg.ReadValue(key + "\\Sub", "Empty", v));
    EXPECT_EQ(v.Data, "");
    // This key was never written itself; it exists because a key below it does.
    EXPECT_TRUE(reg.KeyExists("Software\\Quillane Word Processor"));
    EXPECT_FALSE(reg.KeyExists(key + "\\Missing"));
    // Counts the key's own three values, not the one under Sub.
    EXPECT_EQ(reg.ValueNames(key).size(), 3u);
}

TEST(UserRegistryTest, DeleteAndUnchangedWrites) {
    fs::path file = FreshFile("qul-reg-delete");
    TUserRegistry reg(file.string());
    reg.WriteValue("K", "A", Integer(1));
    // Clears the modified flag, so the next check sees the effect of the repeated write alone.
    ASSERT_TRUE(reg.Flush());
    reg.WriteValue("K", "A", Integer(1));
    EXPECT_FALSE(reg.Modified()) << "an unchanged value needs no save";
    reg.DeleteValue("k", "a");
    EXPECT_TRUE(reg.Modified());
    TRegValue v;
    EXPECT_FALSE(reg.ReadValue("K", "A", v));
    // A key outlives its last value.
    EXPECT_TRUE(reg.KeyExists("K"));
}

TEST(UserRegistryTest, DamagedFileIsKeptAsideAndStartsEmpty) {
    fs::path file = FreshFile("qul-reg-damaged");
    {
        std::ofstream out(file, std::ios::binary);
        out << "this is not a registry file\n";
    }
    TUserRegistry reg(file.string());
    EXPECT_FALSE(reg.KeyExists("Software"));
    // The damaged file is moved away, not copied, which leaves its path free for the next Flush.
    EXPECT_FALSE(fs::exists(file));
    int aside = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        aside += e.path().filename().string().rfind("registry.damaged-", 0) == 0;
    EXPECT_EQ(aside, 1);
    reg.WriteValue("Software", "X", Integer(3));
    EXPECT_TRUE(reg.Flush());
}

TEST(UserRegistryTest, FailedFlushKeepsTheChangesPending) {
    fs::path file = FreshFile("qul-reg-fail");
    TUserRegistry reg(file.string());
    reg.WriteValue("K", "A", Integer(1));
    // The fault strikes one write only: the second Flush below succeeds without the test clearing
    // anything.
    platform::SetAtomicWriteFault({platform::TAtomicFault::AtRename, 0});
    std::string error;
    EXPECT_FALSE(reg.Flush(&error));
    EXPECT_TRUE(reg.Modified());
    // A failure at the rename must leave nothing under the final name.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(reg.Flush());
    EXPECT_TRUE(fs::exists(file));
}

namespace {
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The files beside `file` kept aside for the reason, name to contents.
std::map<std::string, std::string> KeptAside(const fs::path& folder, const std::string& prefix) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            found[e.path().filename().string()] = ReadAll(e.path());
    return found;
}

// Key K with the integer A = 5, which the row with a link to a usable file expects to load.
const char* kGoodFile = "QULREG 1\n[K]\ni:A=5\n";
} // namespace

// A settings file that cannot be used is kept for the user to look at, and
// the settings written afterwards persist: the new file is private and
// readable, and a link to the settings file stays a link.
TEST(UserRegistryTest, UnusableFilesAreKeptAsideAndNewSettingsPersist) {
    enum class TSetUp { Unreadable, UnreadableForReal, Damaged, Link, LinkToNothing, LinkToDamaged };
    struct Case {
        const char* Why;
        TSetUp SetUp;
        const char* Contents;     // of the file the settings path names, null for none
        const char* AsidePrefix;  // of the file kept aside, null for none
        int32_t LoadedA;          // value A of key K as loaded, 0 when absent
    };
    for (const Case& c : std::vector<Case>{
             // The superuser reads every file; the test seam fails the read
             // as it fails for a user on a file of mode 000.
             {"mode 000, simulated", TSetUp::Unreadable, kGoodFile, "registry.unreadable-", 0},
             {"mode 000", TSetUp::UnreadableForReal, kGoodFile, "registry.unreadable-", 0},
             {"damaged", TSetUp::Damaged, "QULREG 1\n[K]\nnonsense\n", "registry.damaged-", 0},
             {"a link to the file", TSetUp::Link, kGoodFile, nullptr, 5},
             {"a link to nothing", TSetUp::LinkToNothing, nullptr, nullptr, 0},
             {"a link to a damaged file", TSetUp::LinkToDamaged, "damaged\n", "real.damaged-", 0}}) {
        SCOPED_TRACE(c.Why);
        if (c.SetUp == TSetUp::UnreadableForReal && ::geteuid() == 0)
            continue; // file modes do not bind the superuser: the simulated row stands for it
        const fs::path file = FreshFile("qul-reg-unusable");
        const fs::path folder = file.parent_path();
        const bool link = c.SetUp == TSetUp::Link || c.SetUp == TSetUp::LinkToNothing ||
                          c.SetUp == TSetUp::LinkToDamaged;
        // For the link rows, contents and modes belong to the target, while the registry is opened
        // through the link.
        const fs::path real = link ? folder / "real" : file;
        // The relative target resolves against the link's own folder. The link may be made first,
        // since a symbolic link can name a file that does not exist yet.
        if (link)
            fs::create_symlink("real", file);
        if (c.Contents) {
            std::ofstream(real, std::ios::binary) << c.Contents;
            fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
        }
        // Done after writing, because an ordinary user could not open a file of mode 000 to fill
        // it.
        if (c.SetUp == TSetUp::Unreadable || c.SetUp == TSetUp::UnreadableForReal)
            fs::permissions(real, fs::perms::none);
        if (c.SetUp == TSetUp::Unreadable)
            platform::SetUserRegistryReadFault(EACCES);
        {
            // This object is gone before the folder is inspected, so the checks below see only
            // what Flush left on disk.
            TUserRegistry reg(file.string());
            TRegValue v;
            // An absent value is compared as an empty string, which cannot be mistaken for an
            // integer's four bytes.
            EXPECT_EQ(reg.ReadValue("K", "A", v) ? v.Data : "", c.LoadedA ? Integer(c.LoadedA).Data : "");
            reg.WriteValue("K", "B", Integer(7));
            ASSERT_TRUE(reg.Flush());
        }
        // The file set aside is named after the one really read, so a damaged link target gives a
        // name starting with real, not registry.
        if (c.AsidePrefix) {
            const auto aside = KeptAside(folder, c.AsidePrefix);
            ASSERT_EQ(aside.size(), 1u);
            // In the row with a real mode 000, this also needs the kept file to have become
            // readable to its owner; otherwise the text read here would be empty.
            EXPECT_EQ(aside.begin()->second, c.Contents);
        }
        // is_symlink looks at the link itself, while status on the next line concerns the real
        // file. Replacing the link with a plain file would fail here.
        EXPECT_EQ(fs::is_symlink(file), link);
        EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        TUserRegistry again(file.string());
        TRegValue v;
        ASSERT_TRUE(again.ReadValue("K", "B", v)) << "the new settings persist";
        EXPECT_EQ(v.Data, Integer(7).Data);
    }
}

TEST(UserRegistryTest, FilesKeptAsideInOneSecondDoNotOverwriteEachOther) {
    const fs::path file = FreshFile("qul-reg-aside");
    for (int i = 0; i < 3; ++i) {
        // Each registry moves the damaged file away as it loads, so every round creates a new file
        // at the same path.
        std::ofstream(file, std::ios::binary) << "damaged " << i;
        TUserRegistry reg(file.string());
    }
    // Compares contents, not names: if two rounds had picked the same name, one of the three texts
    // would be missing.
    std::set<std::string> contents;
    for (const auto& [name, text] : KeptAside(file.parent_path(), "registry.damaged-"))
        contents.insert(text);
    EXPECT_EQ(contents, (std::set<std::string>{"damaged 0", "damaged 1", "damaged 2"}));
}
