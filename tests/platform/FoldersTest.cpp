/*
 * Checks how base, user and trash folders are found, how block devices are classified, and how
 * GUIDs and text compared without case behave. Each fixture test gets a temporary root with HOME
 * and XDG_CONFIG_HOME pointing into it, so expected paths are built from m_root and not from the
 * account running the tests. Device facts come from a small sysfs tree laid out below the same
 * root.
 */
#include "platform/Folders.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for the length of a test.
void WriteFile(const fs::path& name, const std::string& text) {
    fs::create_directories(name.parent_path());
    std::ofstream(name) << text;
}

class FoldersTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillane-folders-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_env.emplace_back("HOME", (m_root + "/home").c_str());
        m_env.emplace_back("XDG_CONFIG_HOME", (m_root + "/config").c_str());
    }
    void TearDown() override {
        platform::SetSysfsRootOverride("");
        // Ends the scoped variables first, so that none names a folder being removed.
        m_env.clear();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    std::string m_root;
    // A list never moves its elements as it grows, so each scoped variable stays where it was
    // constructed.
    std::list<TScopedEnv> m_env;
};

} // namespace

TEST_F(FoldersTest, BaseFoldersIgnoreRelativeValues) {
    struct Case { const char* Value; std::string Folder; const char* Why; };
    // A null value unsets the variable while "" sets it to nothing; both, like a relative path,
    // lead to the default below HOME.
    for (const Case& c : std::vector<Case>{{nullptr, m_root + "/home/.local/share", "unset"},
                                           {"", m_root + "/home/.local/share", "empty"},
                                           {"relative/data", m_root + "/home/.local/share", "relative"},
                                           {"/srv/data/", "/srv/data", "absolute, trailing / dropped"}}) {
        SCOPED_TRACE(c.Why);
        TScopedEnv data("XDG_DATA_HOME", c.Value);
        EXPECT_EQ(platform::XdgDataHome(), c.Folder);
    }
    TScopedEnv cache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(platform::XdgCacheHome(), m_root + "/home/.cache");
}

TEST_F(FoldersTest, SystemDataFolders) {
    {
        TScopedEnv dirs("XDG_DATA_DIRS", nullptr);
        EXPECT_EQ(platform::XdgDataDirs(), (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    }
    // Splits at colons into "/opt/share/", "", "relative" and "/usr/share": the empty and the
    // relative entries are dropped, and the first loses its trailing slash.
    TScopedEnv dirs("XDG_DATA_DIRS", "/opt/share/::relative:/usr/share");
    EXPECT_EQ(platform::XdgDataDirs(), (std::vector<std::string>{"/opt/share", "/usr/share"}));
}

TEST_F(FoldersTest, DocumentsFolderFromUserDirs) {
    // The variable wins over user-dirs.dirs, as the last check shows, so one inherited from the
    // session would hide the file's values.
    TScopedEnv unset("XDG_DOCUMENTS_DIR", nullptr);
    EXPECT_EQ(platform::XdgUserFolder("DOCUMENTS", "Documents"), m_root + "/home/Documents");

    WriteFile(m_root + "/config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
              "XDG_PICTURES_DIR=\"/srv/pictures\"\n"
              "XDG_MUSIC_DIR=\"relative\"\n");
    EXPECT_EQ(platform::XdgUserFolder("DOCUMENTS", "Documents"), m_root + "/home/Dokumente");
    EXPECT_EQ(platform::XdgUserFolder("PICTURES", "Pictures"), "/srv/pictures");
    EXPECT_EQ(platform::XdgUserFolder("MUSIC", "Music"), m_root + "/home/Music");

    TScopedEnv set("XDG_DOCUMENTS_DIR", "/data/docs");
    EXPECT_EQ(platform::XdgUserFolder("DOCUMENTS", "Documents"), "/data/docs");
}

TEST_F(FoldersTest, BlockDevicesFromSysfs) {
    const fs::path sys = m_root + "/sys";
    struct Disk { const char* Id; const char* DevicePath; const char* Removable; bool Partition; };
    for (const Disk& d : std::vector<Disk>{
             {"8:17", "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "0", true},
             {"179:0", "devices/platform/mmc0/mmc_host/mmc0/mmc0:0001/block/mmcblk0", "1", false},
             {"8:1", "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0", true},
             {"8:33", "devices/pci0000:00/0000:00:1c.0/firewire/fw1/fw1.0/host7/block/sdc", "0", false}}) {
        fs::path disk = sys / d.DevicePath;
        WriteFile(disk / "removable", std::string(d.Removable) + "\n");
        fs::path device = disk;
        if (d.Partition) {
            // A partition is a folder inside its disk's, sdb/sdb1 for example, and gets no
            // removable file of its own here: the flag has to be found one level up.
            device = disk / (disk.filename().string() + "1");
            WriteFile(device / "partition", "1\n");
        }
        fs::create_directories(sys / "dev/block");
        // The lookup goes by number: dev/block/8:17 links to the device's folder, and the path
        // behind the link shows the bus, such as usb2 or firewire.
        fs::create_directory_symlink(device, sys / "dev/block" / d.Id);
    }
    platform::SetSysfsRootOverride(sys.string());

    struct Case { unsigned Major, Minor; bool Known, Removable, UsbOrFirewire; const char* Why; };
    // The removable flag and the bus are separate facts: 8:17 has 0 in its disk's removable file
    // yet lies on USB, while 179:0 has 1 and lies on neither bus. 0:42 has no link, hence nothing
    // is known.
    for (const Case& c : std::vector<Case>{{8, 17, true, false, true, "partition of a USB disk"},
                                           {179, 0, true, true, false, "card reader with removable media"},
                                           {8, 1, true, false, false, "internal disk"},
                                           {8, 33, true, false, true, "IEEE 1394 disk"},
                                           {0, 42, false, false, false, "no block device"}}) {
        SCOPED_TRACE(c.Why);
        platform::TBlockDeviceFacts facts = platform::BlockDeviceFacts(c.Major, c.Minor);
        EXPECT_EQ(facts.Known, c.Known);
        EXPECT_EQ(facts.RemovableMedia, c.Removable);
        EXPECT_EQ(facts.UsbOrFirewire, c.UsbOrFirewire);
    }
}

TEST_F(FoldersTest, NewGuidIsUpperCaseWithoutBraces) {
    const std::string guid = platform::NewGuid();
    // 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12 with 4 hyphens between them make 36;
    // the hyphens fall at 8, 13, 18 and 23.
    ASSERT_EQ(guid.size(), 36u);
    for (size_t i = 0; i < guid.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(guid[i], '-');
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[i])) &&
                        !std::islower(static_cast<unsigned char>(guid[i])));
    }
    EXPECT_NE(guid, platform::NewGuid());
}

TEST_F(FoldersTest, MoveToTrashUsesTheUsersOwnTrash) {
    TScopedEnv data("XDG_DATA_HOME", (m_root + "/data").c_str());
    const std::string trash = m_root + "/data/Trash/";
    const fs::path file = m_root + "/my doomed.txt";
    // The same path is trashed twice. The second time its name is taken in the trash, so the file
    // is stored with .2 added, while its info file still gives the original path, with the space
    // written as %20.
    for (const char* name : {"my doomed.txt", "my doomed.txt.2"}) {
        SCOPED_TRACE(name);
        WriteFile(file, name);
        ASSERT_TRUE(platform::MoveToTrash(file.string()));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::exists(trash + "files/" + name));
        std::ifstream info(trash + "info/" + name + ".trashinfo");
        std::string header, path;
        std::getline(info, header);
        std::getline(info, path);
        EXPECT_EQ(header, "[Trash Info]");
        EXPECT_EQ(path, "Path=" + m_root + "/my%20doomed.txt");
    }
    EXPECT_FALSE(platform::MoveToTrash(file.string()));

    fs::create_directories(m_root + "/folder/sub");
    // The trailing slash must not count as an empty last name: the folder arrives as files/folder
    // with its contents.
    EXPECT_TRUE(platform::MoveToTrash(m_root + "/folder/"));
    EXPECT_TRUE(fs::is_directory(trash + "files/folder/sub"));
}

TEST(FolderTextTest, SameTextIgnoringCase) {
    // Case is ignored beyond ASCII too: Ä matches ä, which a byte-wise tolower in the C locale
    // would miss.
    EXPECT_TRUE(platform::SameTextIgnoringCase("/Home/Ärger.RTF", "/home/ärger.rtf"));
    EXPECT_TRUE(platform::SameTextIgnoringCase("", ""));
    EXPECT_FALSE(platform::SameTextIgnoringCase("/home/a", "/home/a/"));
}
