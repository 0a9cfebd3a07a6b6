/*
 * Runs the font size, optional message and document format dialogs without a person at the screen.
 * Each test installs a script for its form, calls the dialog's Show function, and the script then
 * works the controls and returns the modal result. Afterwards the test checks the data it passed
 * in, which carries the outcome. Messages are answered with OK and recorded in the fixture, so a
 * script can also check what was said and when.
 */
#include "dialogs/misc/SettingsLists.h"

#include "commands/CommandShellServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;

class SettingsListsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
    // The message hook captures this fixture and would write into a destroyed Messages if it
    // stayed installed.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        SharedServicesTest::TearDown();
    }
    // There is one script at a time and it receives whatever form is shown; a form of another
    // class makes the reference cast throw std::bad_cast. The work is copied, but locals it
    // captures by reference must live until the Show call returns.
    template <class Form> void Script(const std::function<uint16_t(Form&)>& work) {
        SetDialogFormScript([work](TForm& form) { return work(dynamic_cast<Form&>(form)); });
    }
    // Clicking the real button runs the form's own checks before the modal result is read.
    static uint16_t OK(TStdDlgForm& form) {
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    }
    // A number that isn't listed gives the size of the list, not -1.
    static int IndexOf(const std::vector<uint8_t>& list, uint8_t number) {
        return int(std::find(list.begin(), list.end(), number) - list.begin());
    }
    std::vector<std::string> Messages;
};

// The edit counts tenths of a point and the stored list half points: 105 shows as "10.5" and is
// stored as 21, while the 144 that remains is 72 points.
TEST_F(SettingsListsTest, FontSizesAreAddedInOrderRemovedAndRestored) {
    std::vector<int32_t> sizes = DefaultFontSizes();
    Script<TFontSizesForm>([this](TFontSizesForm& f) {
        EXPECT_FALSE(f.DefaultBtn->Enabled()) << "the built-in list";
        f.UpDnEdt->SetValue(105); // 10.5 points
        f.AddBtn->Click();
        EXPECT_EQ(f.LstBx->ItemText(f.LstBx->ItemIndex()), u"10.5");
        EXPECT_EQ(f.LstBx->ItemText(f.LstBx->ItemIndex() - 1), u"10");
        EXPECT_EQ(f.LstBx->ItemText(f.LstBx->ItemIndex() + 1), u"11");
        EXPECT_TRUE(f.DefaultBtn->Enabled());
        const int count = f.LstBx->ItemCount();
        f.UpDnEdt->SetValue(100);
        f.AddBtn->Click();
        EXPECT_EQ(f.LstBx->ItemCount(), count) << "an existing size is only selected";
        EXPECT_EQ(f.LstBx->ItemText(f.LstBx->ItemIndex()), u"10");
        f.DefaultBtn->Click();
        EXPECT_FALSE(f.DefaultBtn->Enabled());
        // This has to stop at one item: the last one can't be removed, so a loop down to zero
        // would never end.
        while (f.LstBx->ItemCount() > 1)
            f.RemoveBtn->Click();
        EXPECT_TRUE(Messages.empty());
        f.RemoveBtn->Click();
        EXPECT_EQ(Messages, std::vector<std::string>{"Font sizes must include at least one item."});
        f.UpDnEdt->SetValue(105);
        f.AddBtn->Click();
        return OK(f);
    });
    ASSERT_TRUE(ShowFontSizesDialog(sizes));
    EXPECT_EQ(sizes, (std::vector<int32_t>{21, 144})) << "the last size left, and 10.5";
}

TEST_F(SettingsListsTest, OptionalMessageAnswers) {
    // The vector is indexed by message number, while the list box shows only the 48 listed
    // messages, so rows are found through IndexOf. Zero means the message is asked. With 0x80 set
    // it isn't, and the low bits hold the answer: 0 for Yes, 1 for No, 2 for OK.
    std::vector<uint8_t> answers(51, 0);
    answers[12] = 0x80 + 1; // not asked, answered No
    const std::vector<uint8_t>& listed = TOptionalMsgForm::ListedMessages();
    ASSERT_EQ(listed.size(), 48u);
    Script<TOptionalMsgForm>([&](TOptionalMsgForm& f) {
        EXPECT_FALSE(f.ChkLstBx->ItemChecked(IndexOf(listed, 12)));
        EXPECT_TRUE(f.ChkLstBx->ItemChecked(IndexOf(listed, 35)));
        EXPECT_FALSE(f.AnswerCmbBx->Visible()) << "the first message is asked";
        struct Case {
            uint8_t Number;
            uint8_t Byte;
            const char* Why;
        };
        for (const Case& c : std::vector<Case>{
                 {35, 0x80 + 2, "a message answered by OK alone"},
                 {8, 0x80 + 1, "No and Ignore: No comes first"},
                 {0, 0x80 + 0, "Yes and No: Yes"},
             }) {
            SCOPED_TRACE(c.Why);
            f.ChkLstBx->ClickItemCheck(IndexOf(listed, c.Number));
            EXPECT_EQ(f.Answers[c.Number], c.Byte);
            EXPECT_TRUE(f.AnswerCmbBx->Visible());
        }
        // Checked again the answer goes; unchecked once more it starts afresh.
        f.ChkLstBx->ClickItemCheck(IndexOf(listed, 12));
        EXPECT_EQ(f.Answers[12], 0);
        f.ChkLstBx->ClickItemCheck(IndexOf(listed, 12));
        EXPECT_EQ(f.Answers[12], 0x80 + 0);
        // The handler is called directly after the index is set; entry 1 of this message is No,
        // which turns 0x80 into 0x81.
        f.AnswerCmbBx->SetItemIndex(1);
        f.AnswerCmbBx->OnChange(f.AnswerCmbBx);
        EXPECT_EQ(f.Answers[12], 0x80 + 1);
        return OK(f);
    });
    ASSERT_TRUE(ShowOptionalMessagesDialog(answers));
    EXPECT_EQ(answers[35], 0x82);
    EXPECT_EQ(answers[8], 0x81);
    EXPECT_EQ(answers[12], 0x81);
}

TEST_F(SettingsListsTest, DocumentFormatsAndTemplates) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "templates-test";
    std::filesystem::create_directories(folder);
    // An empty Normal.rtf is enough for the form to open without a message. Plain.rtf isn't
    // created, so the single message counted below comes from choosing format 4.
    FILE* f = fopen((folder / "Normal.rtf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    TCommandShellServices& shell = CommandShellServices();
    const auto savedFolder = shell.TemplatesFolder;
    // The folder is captured by value and returned with a trailing slash.
    shell.TemplatesFolder = [folder] { return folder.string() + "/"; };

    TDefDocTemplates templates;
    Script<TDocFmtAssocForm>([this](TDocFmtAssocForm& form) {
        EXPECT_EQ(form.TemplateEdt->Text(), "Normal.rtf");
        form.DocFmtLstBx->SetItemIndex(4);
        form.DocFmtLstBx->OnClick(form.DocFmtLstBx);
        EXPECT_EQ(form.TemplateEdt->Text(), "Plain.rtf");
        EXPECT_EQ(Messages.size(), 1u) << "Plain.rtf is missing";
        EXPECT_NE(Messages.front().find("Cannot open file \""), std::string::npos);
        form.DocFmtCmbBx->SetItemIndex(1);
        form.DocFmtCmbBx->OnChange(form.DocFmtCmbBx);
        // No button is clicked here: the script's return value itself serves as the modal result,
        // and the dialog reports success for it.
        return uint16_t(1);
    });
    ASSERT_TRUE(ShowDocFormatsDialog(templates));
    EXPECT_EQ(templates.DefDocFmt, 1);
    shell.TemplatesFolder = savedFolder;
    std::filesystem::remove_all(folder);
}

} // namespace
