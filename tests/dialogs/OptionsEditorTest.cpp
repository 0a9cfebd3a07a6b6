/*
 * Works the options dialog through scripts and checks what reaches the global options, the user's
 * colour schemes and the pending restart. Run installs a form script and a message script and then
 * shows the dialog; the test's function edits the controls and returns the result that closes it.
 * Edits stay in the form until OK writes them, except that the colours' Apply button writes at
 * once and Cancel takes that back. The fixture saves the options and the schemes before each test
 * and restores them afterwards, as the dialog changes shared state.
 */
#include "dialogs/misc/OptionsEditor.h"

#include "commands/CommandManager.h"
#include "dialogs/misc/SettingsLists.h"

#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/Image.h"

#include "support/TestFiles.h"
#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;

// The dialog worked as a person would: a script clicks its controls and
// answers its questions and name boxes; nothing reaches a real screen.
class OptionsEditorTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_saved = Options();
        // The user's schemes are kept beside the options, not in them, so they need a copy of
        // their own.
        m_savedSchemes = OptionsHolder().UserColorSchemes;
    }
    void TearDown() override {
        // The scripts hold a pointer to this fixture, so they are removed before it goes away.
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        SetFileDialogScript(nullptr);
        Options() = m_saved;
        OptionsHolder().UserColorSchemes = m_savedSchemes;
        SharedServicesTest::TearDown();
    }
    // Runs the dialog; work ends it with the result it returns. A name box
    // answers with NameAnswer.
    void Run(const std::function<uint16_t(TOptionsEditorForm&)>& work, int32_t page = kOptionsGeneral) {
        // One script serves both forms, because the name box opens while the options dialog is
        // still running. An empty NameAnswer cancels the box. Another kind of form would make the
        // reference cast below throw, which ends the test.
        SetDialogFormScript([this, work](TForm& form) -> uint16_t {
            if (auto* names = dynamic_cast<TStrEditForm*>(&form)) {
                if (NameAnswer.empty())
                    return 2;
                names->StrEdt->SetText(NameAnswer);
                names->ButtonRow->ButtonsByKind[kDlgOK]->Click();
                return names->ModalResult();
            }
            return work(dynamic_cast<TOptionsEditorForm&>(form));
        });
        // Each question gets the same Answer, and the texts pile up in Messages, which Run does
        // not clear.
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
        ShowOptionsDialog(page);
    }
    // Clicks the real button so that the form's own checks run. The result stays 0 if the form
    // refuses to close.
    static uint16_t OK(TOptionsEditorForm& form) {
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    }
    static uint16_t Cancel(TOptionsEditorForm&) { return 2; }
    // SetChecked is enough to set off what depends on the box, as the safeguard test shows with
    // the interval field.
    static void Click(TCheckBox* box) { box->SetChecked(!box->Checked()); }

    std::string NameAnswer;
    uint16_t Answer = kResultYes;
    std::vector<std::string> Messages;
    TOptions m_saved;
    std::vector<std::pair<std::string, std::string>> m_savedSchemes;
};

TEST_F(OptionsEditorTest, OkWritesTheEditedSettingsAndCancelNone) {
    Options().ReplaceSel = true;
    Options().General.DocsToKeep = 10;
    // Bits 4 to 8 are set and bit 0 is clear. Clicking the capital words box adds bit 0, which
    // gives 0x1F1, and the other bits must come through unchanged.
    Options().Flags2 = 0x1F0;
    Run([](TOptionsEditorForm& f) {
        Click(f.RplcSelectionChkBx);
        f.DocsToRememberUpDnEdt->SetValue(5);
        Click(f.IgnoreCapWordsChkBx);
        Click(f.SymbolChkBx[0]);
        return Cancel(f);
    });
    EXPECT_TRUE(Options().ReplaceSel);
    EXPECT_EQ(Options().General.DocsToKeep, 10);

    Run([](TOptionsEditorForm& f) {
        Click(f.RplcSelectionChkBx);
        f.DocsToRememberUpDnEdt->SetValue(5);
        Click(f.IgnoreCapWordsChkBx);
        Click(f.SymbolChkBx[0]);
        Click(f.FullScreenChkBx[7]);
        return OK(f);
    });
    EXPECT_FALSE(Options().ReplaceSel);
    EXPECT_EQ(Options().General.DocsToKeep, 5);
    EXPECT_EQ(Options().Flags2, 0x1F1) << "bit 5 stays set";
    // The click on symbol 0 clears bit 0: 0xFE is 1111 1110.
    EXPECT_EQ(Options().SpecSymbTypesEx, 0xFE) << "bits 6 and 7 are written set";
    // Box 7 stands for bit 7, 0x80, with the sense reversed: checked means the bit is clear.
    EXPECT_EQ(Options().FS_GUI & 0x80, 0) << "a checked box hides the element";
}

TEST_F(OptionsEditorTest, SafeguardAndAllSymbols) {
    Options().LoadSave.AutoSave = 7;
    Options().SpecSymbTypesEx = 255;
    Run([](TOptionsEditorForm& f) {
        EXPECT_TRUE(f.ViewAllSymbChkBx->Checked());
        Click(f.ViewAllSymbChkBx);
        for (TCheckBox* box : f.SymbolChkBx)
            EXPECT_FALSE(box->Checked());
        // Three clicks in all: off, on, off. Turning it on again offers 3 and not the 7 stored
        // before, and ending with it off stores 0, the value for no automatic saving.
        Click(f.SafeguardChkBx);
        EXPECT_FALSE(f.SafeguardIntervalUpDnEdt->Enabled());
        Click(f.SafeguardChkBx);
        EXPECT_EQ(f.SafeguardIntervalUpDnEdt->Value(), 3) << "checking it again shows 3";
        Click(f.SafeguardChkBx);
        return OK(f);
    });
    EXPECT_EQ(Options().LoadSave.AutoSave, 0);
    // With all the symbol boxes cleared only bits 6 and 7 are left, and together they make 0xC0.
    EXPECT_EQ(Options().SpecSymbTypesEx, 0xC0);
}

TEST_F(OptionsEditorTest, AnInvalidNumberKeepsTheDialogOpen) {
    Run([](TOptionsEditorForm& f) {
        f.DocsToRememberUpDnEdt->SetText("abc");
        // The result 0 means that the form is still open, so the script has to end it with Cancel.
        EXPECT_EQ(OK(f), 0);
        return Cancel(f);
    });
    EXPECT_FALSE(Messages.empty());
}

TEST_F(OptionsEditorTest, ColourSchemes) {
    Options().Colors.clear(); // "Standard"
    OptionsHolder().UserColorSchemes.clear();
    NameAnswer = "Mine";
    Run(
        [this](TOptionsEditorForm& f) {
            EXPECT_EQ(f.ColorSchemeCmbBx->ItemIndex(), 0) << "the scheme equal to the live colours";
            f.DelColSchemeAsBtn->Click();
            EXPECT_EQ(Messages.back(), "The built-in color schemes of Quillane cannot be deleted.");
            // Another colour for the first element: no scheme matches.
            f.ColorElementLstBx->SetItemIndex(0);
            f.ColorCmbBx->SetItemIndex(3);
            // The script calls the handler itself after setting the index; this is what carries
            // the colour into the working scheme.
            f.ControlChange(f.ColorCmbBx);
            EXPECT_EQ(f.ColorSchemeCmbBx->ItemIndex(), -1);
            EXPECT_TRUE(f.ProposedSchemeName.empty());
            f.SaveColSchemeAsBtn->Click();
            // The user's schemes follow the built-in ones in the box, so the first one saved has
            // the index equal to the built-in count.
            EXPECT_EQ(f.ColorSchemeCmbBx->ItemIndex(), kBuiltInColorSchemeCount);
            return OK(f);
        },
        kOptionsColors);
    ASSERT_EQ(OptionsHolder().UserColorSchemes.size(), 1u);
    EXPECT_EQ(OptionsHolder().UserColorSchemes[0].first, "Mine");
    // A scheme is kept in the same text form as the live colours, so the two can be compared
    // directly after OK.
    EXPECT_EQ(OptionsHolder().UserColorSchemes[0].second, Options().Colors);
    EXPECT_FALSE(Options().Colors.empty());
}

TEST_F(OptionsEditorTest, EachScreenElementShowsASquareOfItsWorkingColour) {
    Options().Colors.clear();
    // Draws one list item on white and reads its square back. A pixel is ARGB while TColorRef has
    // red in the lowest byte, so red and blue change places: 0xFF112233 becomes 0x332211.
    auto square = [](TOptionsEditorForm& f, int element) {
        TImage cell(200, 18, TImageFormat::Argb32);
        cell.Fill(0xFFFFFFFFu);
        f.ColorElementLstBxDrawItem(cell, element, false);
        EXPECT_EQ(cell.Pixel(1, 1), 0xFF000000u) << "black frame";
        const uint32_t argb = cell.Pixel(9, 9);
        return TColorRef(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
    };
    Run(
        [&](TOptionsEditorForm& f) {
            // The mask drops the top byte of the scheme's colour, which the value read back from a
            // pixel does not have.
            for (int element = 0; element < kSchemeElementCount; ++element)
                EXPECT_EQ(square(f, element), TColorRef(uint32_t(f.WorkingScheme.GetColor(element)) & 0xFFFFFF))
                    << "element " << element;
            // A colour chosen for an element shows in its square before it is applied.
            f.ColorElementLstBx->SetItemIndex(2);
            f.ColorCmbBx->SetItemIndex(3);
            f.ControlChange(f.ColorCmbBx);
            EXPECT_EQ(square(f, 2), TColorRef(uint32_t(f.ColorCmbBx->ItemData(3)) & 0xFFFFFF));
            return 2;
        },
        kOptionsColors);
}

TEST_F(OptionsEditorTest, SchemeNamesAreChecked) {
    for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
             {"Deep Blue", "\"Deep Blue\" is the name of a built-in color scheme of Quillane.\r"
                           "You cannot modify built-in color schemes."},
         }) {
        NameAnswer = name;
        // Run only appends messages, so the list is emptied for Messages.front() to belong to this
        // name.
        Messages.clear();
        Run(
            [](TOptionsEditorForm& f) {
                f.SaveColSchemeAsBtn->Click();
                return Cancel(f);
            },
            kOptionsColors);
        ASSERT_FALSE(Messages.empty());
        EXPECT_EQ(Messages.front(), message);
    }
}

TEST_F(OptionsEditorTest, CancelAfterApplyPutsTheColoursBack) {
    Options().Colors.clear();
    std::string applied;
    Run(
        [&applied](TOptionsEditorForm& f) {
            f.ColorSchemeCmbBx->SetItemIndex(1);
            f.ColorSchemeCmbBx->OnChange(f.ColorSchemeCmbBx);
            f.ApplyColorsBtn->Click();
            // Copied while the dialog is still open, since after Cancel the options no longer show
            // what Apply wrote.
            applied = Options().Colors;
            return Cancel(f);
        },
        kOptionsColors);
    EXPECT_FALSE(applied.empty()) << "Apply takes the scheme at once";
    EXPECT_TRUE(Options().Colors.empty());
}

TEST_F(OptionsEditorTest, LoadFromFileRestartsWithoutApplying) {
    const std::string file = ScratchFolder().string() + "/settings.ini";
    // Answers the file dialog with a path alone; the test writes no such file, as only the
    // question and the restart command are checked.
    SetFileDialogScript([file](const TFileDialogRequest&) {
        TFileDialogAnswer a;
        a.Ok = true;
        a.Files = {file};
        return a;
    });
    Options().ReplaceSel = true;
    PendingProgram.clear();
    Run([](TOptionsEditorForm& f) {
        Click(f.RplcSelectionChkBx);
        f.LoadSettingsBtn->Click();
        // The button closes the form itself once the question is answered with yes, so its own
        // result is passed on.
        return f.ModalResult();
    });
    EXPECT_TRUE(Options().ReplaceSel) << "the edits are not applied";
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back(), "Do you want to load the settings from \"" + file + "\", and restart Quillane?");
    EXPECT_FALSE(PendingProgram.empty());
    // The path is put in quotation marks so that a folder name with spaces stays one parameter.
    EXPECT_EQ(PendingParameters, "-lsi -sfn \"" + file + "\"");
    // The pending restart is shared state outside the saved options, so the test clears it itself.
    PendingProgram.clear();
    PendingParameters.clear();
}

} // namespace

namespace {

TEST_F(OptionsEditorTest, CommandsOpenTheDialogsAtTheLastPage) {
    std::vector<int> pages;
    auto count = [&pages](TOptionsEditorForm& f) {
        pages.push_back(f.PageControl->ActivePageIndex());
        // Changes the page just before closing. The dialog remembers it even though it is
        // cancelled, so the command below opens at the edit page.
        f.PageControl->SetActivePageIndex(kOptionsEdit);
        return Cancel(f);
    };
    ASSERT_TRUE(CommandManager().IsCommandEnabled(640));
    Run(count, kOptionsLoadSave);
    // The command shows the dialog by itself and names no page, so the script is set directly here
    // and not through Run.
    SetDialogFormScript([&count](TForm& form) { return count(dynamic_cast<TOptionsEditorForm&>(form)); });
    CommandManager().ExecuteCommand(640);
    EXPECT_EQ(pages, (std::vector<int>{kOptionsLoadSave, kOptionsEdit})) << "the page the dialog closed on";

    bool formats = false;
    SetDialogFormScript([&formats](TForm& form) {
        // A pointer cast yields null for another form, so a wrong dialog fails the expectation
        // below and does not throw.
        formats = dynamic_cast<TDocFmtAssocForm*>(&form) != nullptr;
        return uint16_t(2);
    });
    ASSERT_TRUE(CommandManager().IsCommandEnabled(643));
    CommandManager().ExecuteCommand(643);
    EXPECT_TRUE(formats);
}

} // namespace
