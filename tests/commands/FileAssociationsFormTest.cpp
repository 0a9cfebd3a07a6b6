// The File Associations dialog on a private home whose desktop knows .doc
// and .txt; the desktop's tools are kept off the PATH, so the program writes
// mimeapps.list itself. Questions are answered by the test.
#include "commands/FileAssociationsForm.h"
#include "foundation/system/FileAssociations.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/UserRegistry.h"
#include "support/SharedServicesFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary root, and the environment variables point into it. Messages
// collects the texts the form shows, in order, and Answer is the reply given to each of them, so a
// test that wants a refusal sets it before the click.
class FileAssociationsFormTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "qul-assocform-XXXXXX").string();
        // mkdtemp() creates the directory and writes its real name over the X characters in place,
        // so m_root can only be built afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern + "/";
        m_env.emplace_back("HOME", m_root + "home");
        m_env.emplace_back("XDG_CONFIG_HOME", m_root + "config");
        m_env.emplace_back("XDG_DATA_HOME", m_root + "data");
        m_env.emplace_back("XDG_DATA_DIRS", m_root + "system");
        fs::create_directories(m_root + "nobin");
        m_env.emplace_back("PATH", m_root + "nobin");
        // A line holds a weight, a MIME type and a file pattern, so .doc leads to
        // application/msword. The file below makes writer.desktop the default for that type, which
        // is the handler the tests expect to find kept or given back.
        WriteTextFile(m_root + "system/mime/globs2", "50:application/msword:*.doc\n50:text/plain:*.txt\n");
        WriteTextFile(m_root + "config/mimeapps.list", "[Default Applications]\napplication/msword=writer.desktop;\n");
        // This comes after the variables are set, so that the registry is taken from the private
        // directories.
        platform::ResetCurrentUserRegistry();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    void TearDown() override {
        SetMessageDialog(nullptr);
        platform::ResetCurrentUserRegistry();
        m_env.clear();
        std::error_code ec;
        // The overload with an error code is used so that a failed removal does not throw out of
        // TearDown().
        fs::remove_all(m_root, ec);
        SharedServicesTest::TearDown();
    }
    static std::vector<std::u16string> Items(const platform::TComboBox& box) {
        std::vector<std::u16string> out;
        for (const platform::TListItem& i : box.Items())
            out.push_back(i.Text);
        return out;
    }
    // The comparison is exact, so the extension is given as the box lists it: lower case and
    // without a dot.
    static bool Offers(const platform::TComboBox& box, const std::u16string& ext) {
        const auto items = Items(box);
        return std::find(items.begin(), items.end(), ext) != items.end();
    }

    std::string m_root;
    std::list<TScopedEnv> m_env;
    std::vector<std::string> Messages;
    uint16_t Answer = kResultYes;
};

// The order counts here: qdpr comes first and the others follow alphabetically.
TEST_F(FileAssociationsFormTest, NothingAssociatedDisablesTheListAndOffersEveryCandidate) {
    TAssociateForm form;
    EXPECT_EQ(form.LstBx->ItemCount(), 0);
    EXPECT_FALSE(form.LstBx->Enabled());
    EXPECT_FALSE(form.UnAssocBtn->Enabled());
    EXPECT_EQ(Items(*form.CmbBx), (std::vector<std::u16string>{u"qdpr", u"cod", u"doc", u"docx", u"dot", u"ini",
                                                              u"rtf", u"txt", u"wri"}));
}

// Both messages repeat the extension as typed, while the record and the list hold it in lower
// case. The record writes each extension with a dot before it and a space after it, hence ".txt ".
TEST_F(FileAssociationsFormTest, TypedUpperCaseExtensionIsRecordedInLowerCaseAndLeavesTheOffer) {
    TAssociateForm form;
    form.CmbBx->SetText("TXT");
    form.AssocBtn->Click();
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0],
              "Are you sure that you want Quillane to be the default application for files with the \"TXT\" extension?");
    EXPECT_EQ(Messages[1],
              "File association complete. Quillane is now the default application for files with \"TXT\" extension.");
    EXPECT_EQ(AssociatedExtensions(), ".txt ");
    EXPECT_EQ(UserDefaultApplication("text/plain"), "quillane.desktop");
    ASSERT_EQ(form.LstBx->ItemCount(), 1);
    EXPECT_EQ(form.LstBx->ItemText(0), u"txt");
    EXPECT_TRUE(form.UnAssocBtn->Enabled());
    EXPECT_FALSE(Offers(*form.CmbBx, u"txt"));
    EXPECT_EQ(form.CmbBx->Text(), "");
}

TEST_F(FileAssociationsFormTest, AnsweringNoOrTypingNothingChangesNothing) {
    TAssociateForm form;
    // With an empty box the form stops at one message and asks no question, although Answer would
    // have been yes.
    form.AssocBtn->Click();
    EXPECT_EQ(Messages, std::vector<std::string>{"Please specify file extension."});
    Answer = kResultNo;
    form.CmbBx->SetText("doc");
    form.AssocBtn->Click();
    EXPECT_EQ(AssociatedExtensions(), "");
    // This is the value SetUp() wrote, down to its semicolon, so the file's entry was left alone.
    EXPECT_EQ(UserDefaultApplication("application/msword"), "writer.desktop;");
}

TEST_F(FileAssociationsFormTest, DissociateGivesTheTypeBackToItsHandler) {
    // The association is made before the form is built, because the form's lists are checked
    // without any refresh.
    AssociateFileType("doc", TAssocRecord::Yes);
    TAssociateForm form;
    ASSERT_EQ(form.LstBx->ItemCount(), 1);
    EXPECT_FALSE(Offers(*form.CmbBx, u"doc"));
    // The test picks no row, so the form must already have one selected for the button to act on.
    form.UnAssocBtn->Click();
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0], "Are you sure that you want Quillane to dissociate itself from files with \"doc\" extension?");
    EXPECT_EQ(Messages[1], "Operation complete. Quillane is no longer associated with \"doc\" files.");
    EXPECT_EQ(UserDefaultApplication("application/msword"), "writer.desktop;");
    EXPECT_EQ(form.LstBx->ItemCount(), 0);
    EXPECT_TRUE(Offers(*form.CmbBx, u"doc"));
}

TEST_F(FileAssociationsFormTest, AnExtensionAnotherProgramTookOverIsNotListed) {
    AssociateFileType("doc", TAssocRecord::Yes);
    AssociateFileType("txt", TAssocRecord::Yes);
    // Overwrites the defaults just set by the two associations: .doc now belongs to another
    // program and .txt is still ours. The form lists a recorded extension only while its type's
    // default is quillane.desktop, and offers .doc again as a candidate.
    WriteTextFile(MimeAppsListFileName(),
                  "[Default Applications]\napplication/msword=other.desktop\ntext/plain=quillane.desktop\n");
    TAssociateForm form;
    ASSERT_EQ(form.LstBx->ItemCount(), 1);
    EXPECT_EQ(form.LstBx->ItemText(0), u"txt");
    EXPECT_EQ(AssociatedExtensions(), ".doc .txt ") << "the record itself stays";
    EXPECT_TRUE(Offers(*form.CmbBx, u"doc"));
}

} // namespace
