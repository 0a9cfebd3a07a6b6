// The document properties, default language, status bar and clip library
// dialogs, worked by a script in the person's place; messages are recorded.
#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "dialogs/misc/DocPropertiesForm.h"
#include "dialogs/misc/OptionForms.h"
#include "document/Document.h"
#include "editing/Operations.h"
#include "files/FileServices.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/Formats.h"
#include "foundation/text/Languages.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace platform;

// Opens real dialog forms and works them from code: a script set through SetDialogFormScript is
// handed the form, changes its controls, clicks a button and returns the modal result to the call
// that showed the dialog. The test then checks what that call did to the record, the document, the
// undo history or the process-wide options. An installed script stays until it is replaced or
// cleared, so a test sets its own before each dialog it shows. Tests that look at a form's opening
// state construct it directly and need no script. SetUp copies Options() and TearDown puts the
// copy back, as several dialogs write there.
class DocumentDialogsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        Saved = Options();
        // The handler captures the fixture, so TearDown has to remove it before the fixture goes.
        // It reads Answer when a message arrives, not when it is installed.
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    void TearDown() override {
        // Script and handler go first because they may refer to the test's locals and to this
        // fixture. The document is released while the base fixture's services still stand.
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        Options() = Saved;
        Doc.reset();
        SharedServicesTest::TearDown();
    }
    // Puts `body` inside an RTF group with one font, so it may start with document control words
    // such as \deflang1033. A second call destroys the earlier document, and references to it with
    // it.
    TDoc& Open(const std::string& body) {
        const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + body + "}";
        // Not headless: such documents keep no undo history.
        Doc = std::make_unique<TDoc>(THeadless::No);
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // Points into the local string, so the text must be read completely before this function
        // returns.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        // EXPECT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(OpenDocument(*Doc, o));
        return *Doc;
    }
    // Works the form with `work`, then presses the button of that kind.
    template <class Form>
    void Script(std::function<void(Form&)> work, uint8_t kind) {
        // `work` and `kind` are copied, as the script runs after Script has returned. The cast to
        // a reference throws if a form of another type opens, so a wrong dialog can't pass
        // unnoticed.
        SetDialogFormScript([work, kind](TForm& form) -> uint16_t {
            auto& f = dynamic_cast<Form&>(form);
            if (work)
                work(f);
            f.ButtonRow->ButtonsByKind[kind]->Click();
            return f.ModalResult();
        });
    }
    // Goes through the steps of a choice made by hand, drop down, highlight and accept, instead of
    // setting the index directly.
    static void Choose(TComboBox& box, int index) {
        box.DoDropDown();
        box.DoHighlight(index);
        box.DoEndChoice(true);
    }
    // Finds a row by the data attached to it, here a language number, so the tests don't depend on
    // the order or wording of the list. Gives -1 when no row has it.
    static int IndexOf(TComboBox& box, intptr_t data) {
        for (int i = 0; i < box.ItemCount(); ++i)
            if (box.ItemData(i) == data)
                return i;
        return -1;
    }

    TOptions Saved;
    std::unique_ptr<TDoc> Doc;
    std::vector<std::string> Messages;
    uint16_t Answer = kResultOK;
};

// --- Document Properties -----------------------------------------------------------------

TEST_F(DocumentDialogsTest, PropertiesRoundTripTheFiveStringsAndKeepTheRest) {
    TDocProps props;
    props.Title = "Report";
    props.Subject = "Sales";
    props.Author = "Ann";
    props.Keywords = "q1";
    props.Comments = "draft";
    props.LastSavedBy = "Bob";
    props.Created = 45000.5;
    Script<TDocPropsForm>(
        [](TDocPropsForm& f) {
            EXPECT_EQ(f.TitleEdt->Text(), "Report");
            EXPECT_EQ(f.CommentsMemo->Text(), "draft");
            // The literal is split because a hex escape takes in every hex digit that follows:
            // without the break the "f" of "finitif" would become part of \xE9.
            f.TitleEdt->SetText("Rapport d\xE9""finitif");
            f.AuthorEdt->SetText("");
        },
        kDlgOK);
    ASSERT_TRUE(ShowDocPropertiesDialog(props));
    EXPECT_EQ(props.Title, "Rapport d\xE9""finitif");
    EXPECT_EQ(props.Author, "");
    EXPECT_EQ(props.Subject, "Sales");
    // This field and Created are not among the five strings on the form, so they must come back as
    // they went in. 45000.5 is exact in binary and can be compared with EXPECT_EQ.
    EXPECT_EQ(props.LastSavedBy, "Bob");
    EXPECT_EQ(props.Created, 45000.5);
}

TEST_F(DocumentDialogsTest, PropertiesCancelLeavesTheRecordAndTheDocumentAlone) {
    TDoc& doc = Open("text");
    doc.Props.Title = "Kept";
    // Cleared after the direct change to the title, so a set flag further down could only come
    // from the dialog.
    doc.SetModified(false);
    Script<TDocPropsForm>([](TDocPropsForm& f) { f.TitleEdt->SetText("Changed"); }, kDlgCancel);
    EXPECT_FALSE(EditDocumentProperties(doc));
    EXPECT_EQ(doc.Props.Title, "Kept");
    EXPECT_FALSE(doc.Modified);
}

TEST_F(DocumentDialogsTest, PropertiesCommandMarksTheDocumentModified) {
    TDoc& doc = Open("text");
    doc.SetModified(false);
    Script<TDocPropsForm>([](TDocPropsForm& f) { f.KeywordsEdt->SetText("alpha beta"); }, kDlgOK);
    // ASSERT, so that the next line doesn't call an empty slot.
    ASSERT_TRUE(CommandDialogServices().ShowDocumentProperties) << "installed at start-up";
    CommandDialogServices().ShowDocumentProperties(doc);
    EXPECT_EQ(doc.Props.Keywords, "alpha beta");
    EXPECT_TRUE(doc.Modified);
}

TEST_F(DocumentDialogsTest, PropertiesAreCutAt2048Characters) {
    TDocProps props;
    // 2047 letters, then \xE9 as character 2048, then "tail" as the excess: 2052 go in and 2048
    // must come out. The last one kept is not ASCII, so a limit counted in UTF-8 bytes would show.
    const std::string text = std::string(2047, 'a') + "\xE9tail";
    Script<TDocPropsForm>([&](TDocPropsForm& f) { f.CommentsMemo->SetText(text); }, kDlgOK);
    ASSERT_TRUE(ShowDocPropertiesDialog(props));
    EXPECT_EQ(props.Comments, std::string(2047, 'a') + "\xE9");
}

// --- Default Language -------------------------------------------------------------------

TEST_F(DocumentDialogsTest, DefaultLanguageOpensOnTheDocumentsLanguage) {
    // The two control words differ on purpose: 1031 from \deflangcoding has to win over 1033.
    TDoc& doc = Open("\\deflang1033\\deflangcoding1031 text");
    ASSERT_EQ(DocumentDefaultLanguage(doc), 1031);
    TDefLangForm form(doc);
    EXPECT_TRUE(form.AssocChkBx->Checked());
    EXPECT_TRUE(form.LangCmbBx->Enabled());
    ASSERT_GE(form.LangCmbBx->ItemIndex(), 0);
    EXPECT_EQ(form.LangCmbBx->ItemData(form.LangCmbBx->ItemIndex()), 1031);
    EXPECT_EQ(form.LangCmbBx->ItemText(IndexOf(*form.LangCmbBx, kNeutralLanguage)), u"<none>");
}

TEST_F(DocumentDialogsTest, DefaultLanguageChoiceIsOneUndoStepAndGoesIntoTheHistory) {
    TDoc& doc = Open("\\deflang1033\\deflangcoding1033 text");
    // Emptied first, so that 1036 at the front can only stem from this choice.
    GetLangManager().ClearHistory();
    Script<TDefLangForm>([](TDefLangForm& f) { Choose(*f.LangCmbBx, IndexOf(*f.LangCmbBx, 1036)); }, kDlgOK);
    ASSERT_TRUE(ShowDefaultLanguageDialog(doc));
    EXPECT_EQ(DocumentDefaultLanguage(doc), 1036);
    ASSERT_FALSE(GetLangManager().History().empty());
    EXPECT_EQ(GetLangManager().History().front(), 1036);
    Undo(doc);
    EXPECT_EQ(DocumentDefaultLanguage(doc), 1033);
    EXPECT_FALSE(CanUndo(doc)) << "one step";
}

TEST_F(DocumentDialogsTest, UncheckingTheLanguageBoxRemovesTheDefaultLanguage) {
    TDoc& doc = Open("\\deflang1033\\deflangcoding1031 text");
    Script<TDefLangForm>(
        [](TDefLangForm& f) {
            // SetChecked sets the state and Click runs the handler that reacts to it; Click
            // doesn't turn the box back here.
            f.AssocChkBx->SetChecked(false);
            f.AssocChkBx->Click();
            EXPECT_FALSE(f.LangCmbBx->Enabled());
        },
        kDlgOK);
    ASSERT_TRUE(ShowDefaultLanguageDialog(doc));
    EXPECT_EQ(DocumentDefaultLanguage(doc), kNoLanguage);
}

TEST_F(DocumentDialogsTest, DefaultLanguageCancelChangesNothing) {
    TDoc& doc = Open("\\deflang1033\\deflangcoding1031 text");
    Script<TDefLangForm>([](TDefLangForm& f) { Choose(*f.LangCmbBx, IndexOf(*f.LangCmbBx, 1036)); }, kDlgCancel);
    EXPECT_FALSE(ShowDefaultLanguageDialog(doc));
    EXPECT_EQ(DocumentDefaultLanguage(doc), 1031);
    EXPECT_FALSE(CanUndo(doc));
}

TEST_F(DocumentDialogsTest, DefaultButtonRunsTheChoiceOnTheDefaultTemplate) {
    TDoc& doc = Open("text");
    TDoc& templ = *new TDoc(THeadless::Yes);
    std::unique_ptr<TDoc> owned(&templ);
    std::string asked;
    auto saved = CommandShellServices().ApplyToDefaultTemplate;
    // Takes the place of the shell's service: it notes the question and applies the change at once
    // to `templ`. It refers to locals and the service table outlives the test, so the saved
    // function is put back before the test ends.
    CommandShellServices().ApplyToDefaultTemplate = [&](const std::string& message, const TTemplateChange& change) {
        asked = message;
        change(templ);
        return true;
    };
    TDefLangForm form(doc);
    form.AssocChkBx->SetChecked(true);
    form.AssocChkBx->Click();
    Choose(*form.LangCmbBx, IndexOf(*form.LangCmbBx, 1040));
    form.DefaultBtn->Click();
    CommandShellServices().ApplyToDefaultTemplate = saved;
    EXPECT_EQ(asked, "Do you want the current default language to become that of your default document template?");
    EXPECT_EQ(DocumentDefaultLanguage(templ), 1040);
    EXPECT_NE(DocumentDefaultLanguage(doc), 1040) << "the open document is not changed by it";
}

// --- Status Bar and Clip Library ---------------------------------------------------------

TEST_F(DocumentDialogsTest, StatusBarShowsEachChangeAtOnceAndCancelRestores) {
    // One bit per panel: 0x27F is bits 0 to 6 and 9, hence box 9 is checked and box 10 is not.
    // Clearing bit 0 gives 0x27E, and setting bit 12 adds 0x1000 for 0x127E.
    Options().SBarPanels = 0x27F;
    int invalidated = 0;
    auto saved = CommandShellServices().InvalidateUI;
    CommandShellServices().InvalidateUI = [&] { ++invalidated; };
    Script<TCustomizeStatusBar>(
        [&](TCustomizeStatusBar& f) {
            EXPECT_TRUE(f.PanelChkBx[9]->Checked());
            EXPECT_FALSE(f.PanelChkBx[10]->Checked());
            f.PanelChkBx[0]->SetChecked(false);
            f.PanelChkBx[0]->Click();
            EXPECT_EQ(Options().SBarPanels, 0x27E) << "live";
            f.PanelChkBx[12]->SetChecked(true);
            f.PanelChkBx[12]->Click();
            EXPECT_EQ(Options().SBarPanels, 0x127E);
        },
        kDlgCancel);
    EXPECT_FALSE(ShowStatusBarDialog());
    EXPECT_EQ(Options().SBarPanels, 0x27F);
    // Two clicks and the restoring Cancel make three; further repaints are allowed.
    EXPECT_GE(invalidated, 3);

    // Starts from the restored 0x27F. Clearing bit 5, 0x20, leaves 0x25F, which OK keeps.
    Script<TCustomizeStatusBar>(
        [](TCustomizeStatusBar& f) {
            f.PanelChkBx[5]->SetChecked(false);
            f.PanelChkBx[5]->Click();
        },
        kDlgOK);
    EXPECT_TRUE(ShowStatusBarDialog());
    EXPECT_EQ(Options().SBarPanels, 0x25F);
    CommandShellServices().InvalidateUI = saved;
}

TEST_F(DocumentDialogsTest, ClipLibraryOptionChangesAtOnce) {
    Options().ClipLib.ReplaceAsYouType = false;
    SetDialogFormScript([](TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TOrganizeClipLibForm&>(form);
        EXPECT_EQ(f.FolderEdt->Text(), Options().ClipLib.ClipLibraryFolder);
        EXPECT_EQ(f.ButtonRow->ButtonsByKind[kDlgOK], nullptr) << "only Close";
        f.ReplaceChkBx->SetChecked(true);
        f.ReplaceChkBx->Click();
        // Close is the button of the cancel kind, yet the option stays changed: unlike the status
        // bar dialog, this one takes nothing back.
        f.ButtonRow->ButtonsByKind[kDlgCancel]->Click();
        return f.ModalResult();
    });
    ShowClipLibraryOptions();
    EXPECT_TRUE(Options().ClipLib.ReplaceAsYouType);
}

} // namespace
