#include "platform/UserRegistry.h"
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::TRegValue;
using platform::TRegValueType;
using platform::TUserRegistry;

namespace {
fs::path FreshFile(const char* name) {
    fs::path dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir / "registry";
}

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
    ASSERT_TRUE(reg.ReadValue("software\\QUILLANE word processor\\general", "runcount", v));
    EXPECT_EQ(v.Type, TRegValueType::Integer);
    EXPECT_EQ(v.Data, Integer(-7).Data);
    ASSERT_TRUE(reg.ReadValue(key, "Name", v));
    EXPECT_EQ(v.Data, awkward);
    ASSERT_TRUE(reg.ReadValue(key, "Block", v));
    EXPECT_EQ(v.Type, TRegValueType::Binary);
    EXPECT_EQ(v.Data, std::string("\x00\xab\xff", 3));
    ASSERT_TRUE(reg.ReadValue(key + "\\Sub", "Empty", v));
    EXPECT_EQ(v.Data, "");
    EXPECT_TRUE(reg.KeyExists("Software\\Quillane Word Processor"));
    EXPECT_FALSE(reg.KeyExists(key + "\\Missing"));
    EXPECT_EQ(reg.ValueNames(key).size(), 3u);
}

TEST(UserRegistryTest, DeleteAndUnchangedWrites) {
    fs::path file = FreshFile("qul-reg-delete");
    TUserRegistry reg(file.string());
    reg.WriteValue("K", "A", Integer(1));
    ASSERT_TRUE(reg.Flush());
    reg.WriteValue("K", "A", Integer(1));
    EXPECT_FALSE(reg.Modified()) << "an unchanged value needs no save";
    reg.DeleteValue("k", "a");
    EXPECT_TRUE(reg.Modified());
    TRegValue v;
    EXPECT_FALSE(reg.ReadValue("K", "A", v));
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
    platform::SetAtomicWriteFault({platform::TAtomicFault::AtRename, 0});
    std::string error;
    EXPECT_FALSE(reg.Flush(&error));
    EXPECT_TRUE(reg.Modified());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(reg.Flush());
    EXPECT_TRUE(fs::exists(file));
}
