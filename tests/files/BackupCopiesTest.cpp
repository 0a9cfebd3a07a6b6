/*
 * Checks the copies made of a document's file before a save overwrites it: their names and
 * folders, the minimum interval, the limits on number and total size, and what a refused backup
 * does to the save. Some tests call MakeBackupCopy directly, while others go through SaveDocument
 * to see that a false result cancels the save. File times drive the stamps, the interval and the
 * choice of the oldest copy, so the helpers set them explicitly. Options and file services are
 * shared, and SetUp fills them in for each test.
 */
#include "SaveCommandsFixture.h"

#include "files/BackupCopies.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/OptionsIo.h"
#include "foundation/system/Files.h"

#include <algorithm>
#include <ctime>
#include <sys/time.h>

namespace {

// Backups of the documents of the folder into Folder + "backup/", made on.
class BackupCopiesTest : public SaveCommandsTest {
protected:
    void SetUp() override {
        SaveCommandsTest::SetUp();
        // The trailing slash matters, since the helpers append subfolders and names by plain
        // concatenation.
        Backups = Folder + "backup/";
        Options().Loose.BackupFolder = Backups;
        TLoadSaveOptions& o = Options().LoadSave;
        o.CreateBackup = true;
        o.Backup_MaxFiles = 5; // 10 copies
        o.Backup_SepFolders = true;
        o.Backup_MinDiff = 2; // 5 minutes
        o.Backup_MaxAmount = 100;
        // The Backup Files dialog belongs to the formatting dialogs, not
        // linked here: a fake on top counts its showings.
        FileServices().ShowBackupFilesDialog = [this] { ++OptionsShown; };
    }

    static void SetModifiedTime(const std::string& file, time_t when) {
        // Sets both the access and the modification time, with no microseconds.
        const struct timeval times[2] = {{when, 0}, {when, 0}};
        ::utimes(file.c_str(), times);
    }
    // The document's file made older, as if it had been written that long
    // before the document read it: no other program's change.
    static void AgeDocumentFile(TDoc& doc, time_t age) {
        // The time has to change before the identity is recorded. In the other order the recorded
        // identity would no longer match the file.
        SetModifiedTime(doc.FileName, ::time(nullptr) - age);
        RecordFileIdentity(doc, doc.FileName);
    }
    // A backup file of the document's group, written `age` seconds ago.
    std::string Backup(const std::string& sub, const std::string& name, time_t age, size_t size = 10) {
        // The subfolder must be empty or end with a slash.
        const std::string folder = Backups + sub;
        CreateFolderTree(folder);
        const std::string path = folder + name;
        SaveStringToFile(path, std::string(size, 'b'));
        // Done after the write, which would otherwise set the time back to now.
        SetModifiedTime(path, ::time(nullptr) - age);
        return path;
    }
    std::vector<std::string> Listed(const std::string& sub = "") const {
        std::vector<std::string> files;
        ListFilesRecursive(Backups + sub, "*.*", files, TEmptyFolders::Skip);
        // Paths are given relative to Backups even when a subfolder is listed, so
        // Listed("essay.rtf/") still returns names starting with "essay.rtf/". Sorting makes
        // comparisons independent of the order on disk.
        for (std::string& f : files)
            f = f.substr(Backups.size());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string Backups;
    int OptionsShown = 0;
};

TEST_F(BackupCopiesTest, StampIsTwoDigitsOfEachPartOfTheLastWrite) {
    const std::string file = WriteFile("stamped.rtf", "x");
    struct tm t{};
    // struct tm counts years from 1900 and months from 0, so 2 is March. The -1 for daylight
    // saving lets mktime decide, which keeps the local hour at 7.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 7;
    t.tm_min = 9;
    t.tm_isdst = -1;
    SetModifiedTime(file, ::mktime(&t));
    EXPECT_EQ(FormatBackupStamp(file), " 26-03-04 0709");
}

TEST_F(BackupCopiesTest, TwoSavesWithinTheIntervalMakeOneBackupAndBothWrite) {
    TDoc& doc = Saved("report.rtf", "first");
    AgeDocumentFile(doc, 120);
    // Taken before the save, because the save rewrites the file and gives it a new time, while the
    // backup is named after the old one.
    const std::string stamp = FormatBackupStamp(doc.FileName);
    doc.SetModified(true);
    ASSERT_EQ(SaveDocument(doc), kSaveDone);
    EXPECT_EQ(Listed(), std::vector<std::string>{"report.rtf/report" + stamp + ".rtf"});
    EXPECT_NE(ReadFile(Backups + Listed()[0]).find("first"), std::string::npos) << "the file as it was";

    // Changes the stream directly, so the paragraph has to be told by StreamChanged.
    doc.Par(0).Stream.Append("second", 6);
    doc.Par(0).StreamChanged();
    doc.SetModified(true);
    ASSERT_EQ(SaveDocument(doc), kSaveDone);
    EXPECT_EQ(Listed().size(), 1u) << "the interval since the last backup has not passed";
    EXPECT_NE(ReadFile(doc.FileName).find("second"), std::string::npos) << "the save itself went on";
}

TEST_F(BackupCopiesTest, GroupsArePrunedToTheirLimitAndForeignFilesSurvive) {
    const std::string file = WriteFile("essay.rtf", "essay");
    SetModifiedTime(file, ::time(nullptr) - 7200);
    // Ages run from 20 days down to 11, so the order of the names matches the order of the file
    // times. The new copy would be the eleventh, so "20-01-00" has to go.
    for (int i = 0; i < 10; ++i)
        Backup("essay.rtf/", "essay 20-01-0" + std::to_string(i) + " 1200.rtf", 86400 * (20 - i));
    // Twelve copies of another document, of which the two oldest, 10 and 11, must go. One backup
    // therefore prunes other groups too.
    for (int i = 10; i < 22; ++i)
        Backup("other.txt/", "other 20-01-" + std::to_string(i) + " 1200.txt", 86400 * (40 - i));
    // None of these may be deleted: two do not have the form of a backup name, and two have it but
    // lie outside a folder named after their document.
    const std::vector<std::string> foreign = {"notes.txt", "essay.rtf/readme.txt", "mine/keep 20-01-01 1200.rtf",
                                              "holiday 20-01-01 1200.jpg"};
    // Splits each path into the folder with its slash, or an empty one, and the plain name, as
    // Backup expects.
    for (const std::string& f : foreign)
        Backup(f.find('/') == std::string::npos ? "" : f.substr(0, f.find('/') + 1), platform::NameOf(f), 999999);
    // Both the document's name and the user's file hold the backup form at
    // the top: the latter is the user's own and has a group of its own.
    TDoc& doc = NewDoc();
    EXPECT_TRUE(MakeBackupCopy(doc, file, file));

    const std::vector<std::string> essay = Listed("essay.rtf/");
    // The new copy carries the file's present date, so only the old ones match " 20-01-".
    EXPECT_EQ(std::count_if(essay.begin(), essay.end(), [](const std::string& f) { return f.find(" 20-01-") != std::string::npos; }), 9);
    EXPECT_EQ(std::find(essay.begin(), essay.end(), "essay.rtf/essay 20-01-00 1200.rtf"), essay.end()) << "the oldest went";
    EXPECT_NE(std::find(essay.begin(), essay.end(), "essay.rtf/essay" + FormatBackupStamp(file) + ".rtf"), essay.end());
    EXPECT_EQ(essay.size(), 11u) << "ten backups and the user's readme";
    const std::vector<std::string> other = Listed("other.txt/");
    EXPECT_EQ(other.size(), 10u);
    EXPECT_EQ(other.front(), "other.txt/other 20-01-12 1200.txt");
    for (const std::string& f : foreign)
        EXPECT_NE(GetFileSizeByName(Backups + f), kNoFileSize) << f;
}

TEST_F(BackupCopiesTest, SaveToBackupsIgnoresTheSettingAndTheInterval) {
    const std::string file = WriteFile("forced.rtf", "now");
    // An age of 0 puts this copy well within the interval, so the forced backup below has to pass
    // over both the interval and the switched-off setting.
    Backup("forced.rtf/", "forced 20-01-01 1200.rtf", 0);
    Options().LoadSave.CreateBackup = false;
    TDoc& doc = NewDoc();
    EXPECT_TRUE(MakeBackupCopy(doc, file, file));
    // The call still returned true: making no backup is no reason to stop a save.
    EXPECT_EQ(Listed().size(), 1u) << "nothing while the setting is off";
    doc.SetFlag(kFlagForcedBackup, true);
    EXPECT_TRUE(MakeBackupCopy(doc, file, file));
    EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(BackupCopiesTest, AnEmptyFolderSettingIsTheDefaultFolderNeverTheCurrentOne) {
    Options().Loose.BackupFolder.clear();
    EXPECT_EQ(GetBackupFolder(), DefaultBackupFolder());
    // A leading slash means an absolute path, so the result does not depend on the current
    // directory.
    EXPECT_EQ(GetBackupFolder().front(), '/');
}

TEST_F(BackupCopiesTest, NameOfTheBackupStaysInsideTheFolder) {
    const std::string dots = Folder + "dotted";
    SaveStringToFile(dots, "x");
    TDoc& doc = NewDoc();
    // The group folder is named after the last part of the second argument, here "..", while the
    // third is the file to copy. Used unchanged, ".." would lead to the parent of the backup
    // folder.
    EXPECT_TRUE(MakeBackupCopy(doc, Folder + "sub/..", dots));
    for (const std::string& f : Listed())
        EXPECT_EQ(f.rfind("_../", 0), 0u) << f;
    // Without this count the loop above would also pass on an empty list.
    EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(BackupCopiesTest, TooLongBackupNameStopsTheSave) {
    // The name has 254 characters and fits by itself. The 14 characters of the stamp bring it to
    // 268, above the usual limit of 255.
    const std::string name = std::string(250, 'n') + ".rtf";
    TDoc& doc = Saved(name, "long");
    doc.SetModified(true);
    const std::string before = ReadFile(doc.FileName);
    AgeDocumentFile(doc, 3600);
    EXPECT_EQ(SaveDocument(doc), kSaveCancelled);
    ASSERT_EQ(Shown.size(), 1u);
    // rfind with position 0 tests for a prefix, so text after this part of the message does not
    // matter.
    EXPECT_EQ(Shown[0].rfind("Quillane cannot back up\r\"" + doc.FileName + "\"\rbecause this filename is too long.", 0),
              0u)
        << Shown[0];
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(ReadFile(doc.FileName), before);
}

TEST_F(BackupCopiesTest, SizeLimitQuestion) {
    struct Case {
        uint16_t Answer;
        bool Result;
        bool OldKept;
        int32_t Limit;
        int OptionsShown;
    };
    // Yes deletes the old copy and goes on, No keeps it and raises the limit from 1 to 2, and
    // Cancel keeps both, shows the options and returns false.
    for (const Case& c : std::vector<Case>{{kResultYes, true, false, 1, 0},
                                           {kResultNo, true, true, 2, 0},
                                           {kResultCancel, false, true, 1, 1}}) {
        SCOPED_TRACE(c.Answer);
        // SetUp runs once for the whole test, so each row clears the folder, the messages and the
        // counter itself. The limit is set again too, because the No row raises it.
        std::system(("rm -rf " + Backups).c_str());
        Shown.clear();
        OptionsShown = 0;
        Options().LoadSave.Backup_MaxAmount = 1;
        // 1536 * 1024 bytes are one and a half MiB, enough to reach the limit of 1.
        const std::string old = Backup("big.rtf/", "big 20-01-01 1200.rtf", 86400, 1536 * 1024);
        const std::string foreign = Backup("", "user's.dat", 99999, 100);
        const std::string file = WriteFile("big.rtf", "new text");
        SetModifiedTime(file, ::time(nullptr) - 3600);
        Answers = {c.Answer};
        TDoc& doc = NewDoc();
        EXPECT_EQ(MakeBackupCopy(doc, file, file), c.Result);
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0].rfind("Your backup folder has reached its size limit.", 0), 0u);
        EXPECT_EQ(GetFileSizeByName(old) != kNoFileSize, c.OldKept);
        EXPECT_NE(GetFileSizeByName(foreign), kNoFileSize);
        EXPECT_EQ(Options().LoadSave.Backup_MaxAmount, c.Limit);
        EXPECT_EQ(OptionsShown, c.OptionsShown);
        // The new copy exists exactly when the call returned true.
        EXPECT_EQ(GetFileSizeByName(Backups + "big.rtf/big" + FormatBackupStamp(file) + ".rtf") != kNoFileSize,
                  c.Result);
    }
}

TEST_F(BackupCopiesTest, CancelOfTheSizeQuestionKeepsTheDocumentUnsaved) {
    Options().LoadSave.Backup_MaxAmount = 1;
    // This file lies at the top of the backup folder and in no group, yet its size counts towards
    // the limit.
    Backup("", "huge 20-01-01 1200.bin", 86400, 1536 * 1024);
    TDoc& doc = Saved("kept.rtf", "unchanged");
    AgeDocumentFile(doc, 3600);
    const std::string before = ReadFile(doc.FileName);
    doc.SetModified(true);
    Answers = {kResultCancel};
    // The cancelled question ends the save before the file is written, so its content and the
    // modified state stay as they were.
    EXPECT_EQ(SaveDocument(doc), kSaveCancelled);
    EXPECT_EQ(OptionsShown, 1);
    EXPECT_EQ(ReadFile(doc.FileName), before);
    EXPECT_TRUE(doc.Modified);
}

} // namespace
