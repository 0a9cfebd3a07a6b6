/*
 * Works the style dialogs through scripts: editing one style, editing the style list, importing
 * styles and choosing a style by name. A test builds or opens a document, registers a script for
 * each form class it expects, and calls the dialog or the command; nested dialogs find their own
 * scripts the same way. Edits go to copies: a single style is edited in a TStyle of its own, and
 * the list in the working list of a TStyleListEdit, with the changes noted in a
 * TFormatStyleListInfo. The command tests then check that those changes reach the document as one
 * undo step.
 */
#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "commands/HotKeys.h"
#include "commands/Toolbars.h"
#include "dialogs/formatting/ParFormatForm.h"
#include "dialogs/styles/EditStyle.h"
#include "dialogs/styles/EditStyleList.h"
#include "dialogs/styles/EditTabs.h"
#include "dialogs/styles/ImportStyles.h"
#include "dialogs/styles/ListForm.h"
#include "dialogs/styles/StyleName.h"
#include "dialogs/styles/StyleShellServices.h"
#include "document/DocScript.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "document/Styles.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Keys.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Normal isn't declared but comes first in the built list, which gives the order Normal 0, Heading
// 1 1, Heading 2 2, Quote 3. Heading 1 has no base, Heading 2 derives from it and Quote derives
// from Normal; the expected indexes and names below rest on this.
constexpr const char* kStyles = "style \"Heading 1\" bold\n"
                                "style \"Heading 2\" base=\"Heading 1\" italic\n"
                                "style Quote base=Normal\n"
                                "par\ntext \"one\"\n";

// The style dialogs as the program installs them, worked by scripts in place
// of the person: one script per form class, answers for messages in turn
// (OK when none is left), every message recorded.
class StyleDialogsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            if (Answers.empty())
                return TMessageAnswer(kResultOK);
            const uint16_t a = Answers.front();
            Answers.erase(Answers.begin());
            return TMessageAnswer(a);
        });
        // The typeid of the reference gives the form's actual class, so a script registered for a
        // base class is not picked. Scripts are looked up each time a form is shown, which lets
        // one script replace that of a form it is about to open. Replacing its own entry would
        // destroy the function that is still running.
        SetDialogFormScript([this](TForm& form) -> uint16_t {
            for (auto& [name, script] : Scripts)
                if (name == typeid(form).name())
                    return script(form);
            // A form without a script is cancelled, so a forgotten On shows up as a dialog that
            // returns false.
            return kResultCancel;
        });
    }
    // The hooks and services go first because their lambdas capture the fixture and its documents.
    // The view kind is reset because one test switches it to the flat list, and the documents are
    // destroyed before the base fixture is torn down.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        ResetStyleShellServices();
        ResetDocShellServices();
        Options().Internal.StyleListViewKind = 0;
        Docs.clear();
        SharedServicesTest::TearDown();
    }

    // A second call for the same class replaces the first script. The cast is by reference and
    // throws if the form is of another type.
    template <class Form>
    void On(std::function<uint16_t(Form&)> script) {
        Scripts[typeid(Form).name()] = [script](TForm& f) { return script(dynamic_cast<Form&>(f)); };
    }

    // Docs holds pointers, so a returned reference stays valid when later calls make the vector
    // grow. The built-in styles are bound after the script has run because the binding works on
    // the styles the script created.
    TDoc& Build(const std::string& script, const std::string& fileName = "") {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDoc& doc = *Docs.back();
        BuildDocumentFromScript(script, doc);
        StyleManager()->BindBuiltInStyles(*doc.Styles);
        doc.FileName = fileName;
        return doc;
    }
    static int32_t Index(const TStyleList& list, const std::string& name) { return list.IndexOfName(name); }
    // Returns 0 when a check of the form refuses to close it. Scripts test for that and then
    // return kResultCancel, as a person would have to leave the form by another way.
    static uint16_t OK(TStdDlgForm& form) {
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    }
    static uint16_t Apply(TStdDlgForm& form) {
        form.ButtonRow->ButtonsByKind[kDlgApply]->Click();
        return form.ModalResult();
    }
    // Goes through drop-down, highlight and end of choice rather than just setting the index, so
    // the box handles it as a choice made by a person. A text that isn't listed fails the test but
    // doesn't stop it.
    static void Choose(TComboBox& box, const std::u16string& text) {
        for (int i = 0; i < box.ItemCount(); ++i)
            if (box.ItemText(i) == text) {
                box.DoDropDown();
                box.DoHighlight(i);
                box.DoEndChoice(true);
                return;
            }
        ADD_FAILURE() << "no entry";
    }

    std::map<std::string, std::function<uint16_t(TForm&)>> Scripts;
    std::vector<std::string> Messages;
    std::vector<uint16_t> Answers;
    std::vector<std::unique_ptr<TDoc>> Docs;
};

// --- Edit style -------------------------------------------------------------------

TEST_F(StyleDialogsTest, EditStyleOpensOnTheStyleAndReturnsIt) {
    TDoc& doc = Build(kStyles);
    TStyleList& list = *doc.Styles;
    const int32_t h2 = Index(list, "Heading 2");
    // The dialog writes to this copy, while h2 tells it which entry of the list the copy stands
    // for; that is how it can leave Heading 2 out of the possible bases.
    TStyle copy(&list);
    copy.Assign(list[h2]);
    On<TEditStyleForm>([&](TEditStyleForm& f) {
        EXPECT_EQ(f.Caption(), "Edit Style");
        EXPECT_FALSE(f.StyleNameEdt->Enabled()) << "a built-in style keeps its name";
        EXPECT_EQ(f.BasedOnCmbBx->ItemText(f.BasedOnCmbBx->ItemIndex()), u"Heading 1");
        EXPECT_EQ(f.BasedOnCmbBx->ItemText(0), u"(None)");
        for (int i = 0; i < f.BasedOnCmbBx->ItemCount(); ++i)
            EXPECT_NE(f.BasedOnCmbBx->ItemText(i), u"Heading 2") << "a style is never its own base";
        Choose(*f.BasedOnCmbBx, u"Quote");
        Choose(*f.NextStyleCmbBx, u"Normal");
        return OK(f);
    });
    ASSERT_TRUE(ShowEditStyleDialog(copy, h2, 0));
    EXPECT_EQ(copy.BasedOn, Index(list, "Quote"));
    EXPECT_EQ(copy.NextStyle, Index(list, "Normal"));
    EXPECT_EQ(copy.DisplayName, "Heading 2");
    EXPECT_EQ(list[h2].BasedOn, Index(list, "Heading 1")) << "the caller copies the result back";

    // Replaces the script above. A base is chosen before Cancel to show that the choice doesn't
    // reach the caller's copy.
    On<TEditStyleForm>([&](TEditStyleForm& f) {
        Choose(*f.BasedOnCmbBx, u"Normal");
        return uint16_t(kResultCancel);
    });
    TStyle cancelled(&list);
    cancelled.Assign(list[h2]);
    EXPECT_FALSE(ShowEditStyleDialog(cancelled, h2, 0));
    EXPECT_EQ(cancelled.BasedOn, Index(list, "Heading 1"));
}

TEST_F(StyleDialogsTest, EditStyleRefusesADerivedBaseAndLeavesNormalWithout) {
    TDoc& doc = Build(kStyles);
    TStyleList& list = *doc.Styles;
    const int32_t h1 = Index(list, "Heading 1");
    TStyle copy(&list);
    copy.Assign(list[h1]);
    // Heading 2 is based on Heading 1, so this choice would close a circle of bases. It is refused
    // as soon as it is made, not on OK, which is why OK then succeeds with the base still -1.
    On<TEditStyleForm>([&](TEditStyleForm& f) {
        Choose(*f.BasedOnCmbBx, u"Heading 2");
        EXPECT_EQ(f.BasedOnCmbBx->ItemText(f.BasedOnCmbBx->ItemIndex()), u"(None)") << "the old base comes back";
        return OK(f);
    });
    ASSERT_TRUE(ShowEditStyleDialog(copy, h1, 0));
    EXPECT_EQ(copy.BasedOn, -1);
    EXPECT_EQ(Messages, (std::vector<std::string>{"Style \"Heading 2\" is derived from style \"Heading 1\" and cannot "
                                                  "be specified as base style for style \"Heading 1\"."}));

    // Entry 0 is Normal. Its base box is disabled, yet the dialog can still be accepted.
    TStyle normal(&list);
    normal.Assign(list[0]);
    On<TEditStyleForm>([&](TEditStyleForm& f) {
        EXPECT_FALSE(f.BasedOnCmbBx->Enabled());
        return OK(f);
    });
    EXPECT_TRUE(ShowEditStyleDialog(normal, 0, 0));
}

TEST_F(StyleDialogsTest, EditStyleChecksOnOk) {
    const uint32_t ctrlHome = MakeKeyCode(kShiftByteCtrl, kVkHome);
    const uint32_t altHome = MakeKeyCode(kShiftByteAlt, kVkHome);
    // The key carries Alt as well as Ctrl, as the expected "Ctrl+Alt+Q" shows.
    const uint32_t ctrlQ = MakeKeyCode(kShiftByteCtrl | kShiftByteAlt, 'Q');
    struct Case {
        const char* Why;
        std::string Name;
        uint32_t Key;
        std::string Message; // empty: accepted
    };
    // The length limit is tested from both sides, with 255 accepted and 256 refused. The names are
    // compared without regard to case, so "quote" collides with Quote.
    for (const Case& c : std::vector<Case>{
             {"blank", "", 0, "Style name cannot be blank."},
             {"too long", std::string(256, 'x'), 0, "Style name cannot be longer than 255 characters."},
             {"255 is fine", std::string(255, 'x'), 0, ""},
             {"a name in other letter case", "quote", 0,
              "Style \"quote\" is already present in the style list being edited."},
             {"Ctrl+Home is reserved", "Mine", ctrlHome,
              "The \"Ctrl+Home\" hot key is reserved. Please choose another hot key."},
             {"Alt+Home is not", "Mine", altHome, ""},
             {"a key of another style", "Mine", ctrlQ,
              "The \"Ctrl+Alt+Q\" hot key is already assigned to style \"Quote\" in the style list being edited."},
         }) {
        SCOPED_TRACE(c.Why);
        Messages.clear();
        // Each row gets its own document, because the new style is added to the list and Quote is
        // given a hot key.
        TDoc& doc = Build(kStyles);
        TStyleList& list = *doc.Styles;
        list[Index(list, "Quote")].HotKey = int32_t(ctrlQ);
        // The new style joins the list before the dialog opens, since the dialog is told its
        // index. The list owns it after the move, so the copy is taken from list[index] and no
        // longer through the pointer.
        auto style = std::make_unique<TStyle>(&list);
        style->KeyName = style->DisplayName = "New";
        ResetCharFormat(style->CharFormat);
        ResetParFormat(style->ParFormat);
        style->BasedOn = 0;
        const int32_t index = list.Add(std::move(style));
        TStyle copy(&list);
        copy.Assign(list[index]);
        bool refused = false;
        On<TEditStyleForm>([&](TEditStyleForm& f) {
            EXPECT_EQ(f.Caption(), "New Style");
            f.StyleNameEdt->SetWideText(Utf8ToWide(c.Name));
            f.HotKey->SetHotKey(c.Key);
            // In an accepted row the script ends here. Otherwise the form is still open, its
            // fields can be inspected, and it has to be left with Cancel.
            if (OK(f) == kResultOK)
                return uint16_t(kResultOK);
            refused = true;
            // The opening key is 0 for a new style. The rows refused for their name set no key at
            // all, so this says something only about the reserved key and the key of another
            // style.
            EXPECT_EQ(f.HotKey->ShownKeyCode(), 0u) << "a refused key gives way to the opening one";
            return uint16_t(kResultCancel);
        });
        const bool ok = ShowEditStyleDialog(copy, index, kEditStyleNew);
        if (c.Message.empty()) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(Messages.empty());
            EXPECT_EQ(copy.DisplayName, c.Name);
            // Accepting a new style sets both names, which held "New" until then.
            EXPECT_EQ(copy.KeyName, c.Name);
            EXPECT_EQ(uint32_t(copy.HotKey), c.Key);
        } else {
            EXPECT_TRUE(refused);
            EXPECT_EQ(Messages, (std::vector<std::string>{c.Message}));
        }
    }
}

TEST_F(StyleDialogsTest, AKeyOfACommandMovesToTheStyleOnlyOnYes) {
    const uint32_t ctrlS = MakeKeyCode(kShiftByteCtrl, 'S');
    const int32_t command = HotKeyManager().FindCommandByKey(ctrlS);
    ASSERT_GE(command, 0);
    TDoc& doc = Build(kStyles);
    TStyleList& list = *doc.Styles;
    const int32_t quote = Index(list, "Quote");
    // No has to come before Yes: after Yes the command has lost Ctrl+S, and there would be nothing
    // left to ask about.
    for (uint16_t answer : {kResultNo, kResultYes}) {
        SCOPED_TRACE(answer == kResultYes ? "yes" : "no");
        Messages.clear();
        Answers = {answer};
        TStyle copy(&list);
        copy.Assign(list[quote]);
        On<TEditStyleForm>([&](TEditStyleForm& f) {
            f.HotKey->SetHotKey(ctrlS);
            const uint16_t result = OK(f);
            // Answering No leaves the form open with a modal result other than OK, so the script
            // cancels it.
            return result == kResultOK ? result : uint16_t(kResultCancel);
        });
        const bool ok = ShowEditStyleDialog(copy, quote, 0);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].find("Would you like to reassign this hot key to style \"Quote\"?"), std::string::npos);
        EXPECT_EQ(ok, answer == kResultYes);
        // On Yes the command gives up the key while the dialog is closing, even though the style
        // itself is still only a copy; -1 means no command has it.
        EXPECT_EQ(HotKeyManager().FindCommandByKey(ctrlS), answer == kResultYes ? -1 : command);
        if (ok) {
            EXPECT_EQ(uint32_t(copy.HotKey), ctrlS);
        }
    }
    // Gives Ctrl+S back to its command, which would otherwise stay without it for the tests that
    // follow.
    HotKeyManager().RestoreDefaults();
    // Rows the rebuild made go before the application does.
    ToolbarManager().FreeToolbars();
}

TEST_F(StyleDialogsTest, EditStyleFormatButtons) {
    TDoc& doc = Build(kStyles);
    TStyleList& list = *doc.Styles;
    const int32_t h1 = Index(list, "Heading 1");
    TStyle copy(&list);
    copy.Assign(list[h1]);
    int32_t styleSlotSeen = 0;
    On<TParFormatForm>([&](TParFormatForm& f) {
        styleSlotSeen = f.Format()[kParStyle];
        return OK(f);
    });
    On<TEditTabsForm>([&](TEditTabsForm& f) {
        EXPECT_FALSE(f.DefTabStopUpDnEdt->Visible());
        return OK(f);
    });
    // 1440 twips are one inch. The text is formatted from the current unit of measure, so the stop
    // comes out the same whether that is inches or centimetres.
    On<TEditTabStopForm>([&](TEditTabStopForm& f) {
        f.TabStopUpDnEdt->SetText(f.TabStopUpDnEdt->FormatValue(TwipsToMeasureUnit(1440)));
        return OK(f);
    });
    On<TEditStyleForm>([&](TEditStyleForm& f) {
        f.ParagraphBtnClick();
        // A tab table: add one stop through the position dialog.
        Scripts[typeid(TEditTabsForm).name()] = [](TForm& form) {
            // Three forms are now nested: the style dialog shows the tabs dialog, whose button
            // shows the position dialog scripted above.
            auto& tabs = dynamic_cast<TEditTabsForm&>(form);
            tabs.AddTabStopBtnClick();
            return OK(tabs);
        };
        f.TabsBtnClick();
        return OK(f);
    });
    ASSERT_TRUE(ShowEditStyleDialog(copy, h1, 0));
    EXPECT_EQ(styleSlotSeen, kStyleHeading1) << "the paragraph dialog sees the built-in id";
    EXPECT_EQ(copy.ParFormat[kParStyle], h1) << "and the style gets its own index back";
    // The format slot holds the handle of a tab table and not the stops themselves, so the table
    // is fetched from the manager.
    const TTabTable* table = TabManager()->Table(copy.ParFormat[kParTabTable]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Stops(), (std::vector<uint32_t>{PackTabStop(1440, kTabLeft, kLeaderNone)}));
}

// "List..." gives the style a list of the document; Cancel of the style
// dialog puts the lists back as they were.
TEST_F(StyleDialogsTest, EditStyleListButtonChoosesTheStylesList) {
    TDoc& doc = Build(kStyles);
    TStyleList& list = *doc.Styles;
    const int32_t h2 = Index(list, "Heading 2");
    TStyle copy(&list);
    copy.Assign(list[h2]);
    // End() is the handle the next added list will get. That is why the copy is expected to refer
    // to exactly this value once the count has gone up by one.
    const TAutoListHandle before = doc.Lists.End();
    std::string caption;
    int32_t shownLevel = -1;
    // The level and caption are read before the gallery list is loaded, because loading replaces
    // the list being edited.
    On<TListForm>([&](TListForm& f) {
        caption = f.Text();
        shownLevel = f.CurrentLevel();
        f.SelectCell(1);
        f.RunCommand(9501); // load the first bulleted list of the gallery
        return OK(f);
    });
    On<TEditStyleForm>([&](TEditStyleForm& f) {
        EXPECT_TRUE(f.ListBtn->Enabled());
        f.ListBtn->Click();
        return OK(f);
    });
    ASSERT_TRUE(ShowEditStyleDialog(copy, h2, 0));
    EXPECT_EQ(caption, "List");
    EXPECT_EQ(shownLevel, 1) << "a heading style starts at its own level";
    ASSERT_EQ(doc.Lists.End(), before + 1) << "the chosen list joins the document's lists";
    EXPECT_EQ(copy.ParFormat[kParList], before);
    EXPECT_EQ(copy.ParFormat[kParListLevel], 0) << "a simple list has one level";

    // A list changed in place is restored on Cancel.
    TStyle withList(&list);
    // This style already refers to the list added above, so the dialog opens with a list it must
    // be able to put back.
    withList.Assign(copy);
    TAutoList& shared = *doc.Lists.Get(before);
    // A copy, not a reference: the script overwrites the level text, and the check needs the old
    // value.
    const std::u16string text = shared.Levels[0].LevelText;
    On<TEditStyleForm>([&](TEditStyleForm&) {
        // Changes the document's own list while the style dialog is open, which the style copy
        // knows nothing about. Cancel must therefore restore the list as well as drop the copy.
        shared.Levels[0].LevelText = std::u16string(u"x");
        return kResultCancel;
    });
    EXPECT_FALSE(ShowEditStyleDialog(withList, h2, 0));
    EXPECT_EQ(shared.Levels[0].LevelText, text);
}

// --- The style list editor ----------------------------------------------------------

TEST_F(StyleDialogsTest, NewStylesTakeTheFirstFreeNumber) {
    TDoc& doc = Build("style \"Style 1\"\npar\n");
    TFormatStyleListInfo info;
    // The editor works on its own list, reached through Work(), and DocIndex holds for each entry
    // its index in the document. A style that the document doesn't have yet is marked -1.
    TStyleListEdit edit(info, *doc.Styles);
    const int32_t index = edit.AddNewStyle();
    EXPECT_EQ(edit.Work()[index].DisplayName, "Style 2");
    EXPECT_EQ(edit.Work()[index].BasedOn, 0);
    // A new style is based on Normal but is followed by itself.
    EXPECT_EQ(edit.Work()[index].NextStyle, index);
    EXPECT_EQ(edit.DocIndex.back(), -1);

    // With no "Style 1" in the list the numbering starts at 1, so the number depends on the names
    // present and not on a running counter.
    TDoc& empty = Build("par\n");
    TFormatStyleListInfo info2;
    TStyleListEdit edit2(info2, *empty.Styles);
    EXPECT_EQ(edit2.Work()[edit2.AddNewStyle()].DisplayName, "Style 1");
}

TEST_F(StyleDialogsTest, DeletingStyles) {
    struct Case {
        const char* Why;
        const char* Style;
        uint16_t Answer;
        std::vector<std::string> Left;
        std::vector<std::string> Changed; // names in the document
        const char* Message;
    };
    const char* const derivedQuestion =
        "The following styles are based on the \"Heading 1\" style:\r\r\rHeading 2\r\r\rClick \"Yes\" to delete "
        "\"Heading 1\" with all its derivatives.\r\rClick \"No\" to delete \"Heading 1\" alone.";
    // Heading 1 has a derivative and brings up the three-way question, where No still deletes.
    // Quote has none and gets the plain question, where No keeps it. Normal is refused with a
    // message alone, whatever the answer.
    for (const Case& c : std::vector<Case>{
             {"No deletes the style alone and re-bases its child", "Heading 1", kResultNo,
              {"Normal", "Heading 2", "Quote"}, {"Heading 2"}, derivedQuestion},
             {"Yes deletes the derivatives too", "Heading 1", kResultYes, {"Normal", "Quote"}, {}, derivedQuestion},
             {"Cancel deletes nothing", "Heading 1", kResultCancel, {"Normal", "Heading 1", "Heading 2", "Quote"}, {},
              derivedQuestion},
             {"a plain style after Yes", "Quote", kResultYes, {"Normal", "Heading 1", "Heading 2"}, {},
              "Are you sure that you want to delete style \"Quote\"?"},
             {"No to the plain question keeps it", "Quote", kResultNo, {"Normal", "Heading 1", "Heading 2", "Quote"},
              {}, "Are you sure that you want to delete style \"Quote\"?"},
             {"Normal stays", "Normal", kResultYes, {"Normal", "Heading 1", "Heading 2", "Quote"}, {},
              "Style \"Normal\" is the default style and cannot be deleted."},
         }) {
        SCOPED_TRACE(c.Why);
        Messages.clear();
        Answers = {c.Answer};
        TDoc& doc = Build(kStyles);
        const TStyleList& docStyles = *doc.Styles;
        TFormatStyleListInfo info;
        TStyleListEdit edit(info, docStyles);
        // Goes in as the style to delete and comes back as the one to select next, in indexes of
        // the working list.
        int32_t selected = Index(edit.Work(), c.Style);
        DeleteStyleInteractive(edit, selected);
        EXPECT_EQ(Messages, (std::vector<std::string>{c.Message}));
        std::vector<std::string> left;
        for (int32_t i = 0; i < edit.Work().Count(); ++i)
            left.push_back(edit.Work()[i].DisplayName);
        EXPECT_EQ(left, c.Left);
        std::vector<std::string> changed;
        // ModifiedStyles holds indexes of the document's list. That list isn't touched by the
        // deletions, so the names have to be looked up there and not in Work().
        for (int32_t d : info.ModifiedStyles)
            changed.push_back(docStyles[d].DisplayName);
        EXPECT_EQ(changed, c.Changed);
        // The two must stay the same length, as DocIndex is read by the position of a style in the
        // working list.
        EXPECT_EQ(edit.DocIndex.size(), size_t(edit.Work().Count()));
        if (c.Answer == kResultNo && std::string(c.Style) == "Heading 1") {
            const TStyle& h2 = edit.Work()[Index(edit.Work(), "Heading 2")];
            EXPECT_EQ(h2.BasedOn, -1) << "Heading 1's own base";
            EXPECT_EQ(selected, 0) << "no base: Normal";
        }
    }
}

TEST_F(StyleDialogsTest, DeletingKeepsTheIndexesRight) {
    TDoc& doc = Build(kStyles);
    TStyleList& styles = *doc.Styles;
    // Gives Normal a next style that is deleted later: its index goes from 3 to 1 with the first
    // deletion and to 0 with the second.
    styles[Index(styles, "Normal")].NextStyle = Index(styles, "Quote");
    TFormatStyleListInfo info;
    TStyleListEdit edit(info, styles);
    // This is set after the editor was built and is still kept up to date, so the editor holds on
    // to info, which has to outlive it. The index refers to the working list: Quote goes from 3 to
    // 1 when both headings are deleted.
    info.StyleToApply = Index(edit.Work(), "Quote");
    Answers = {kResultYes};
    int32_t selected = Index(edit.Work(), "Heading 1");
    ASSERT_TRUE(DeleteStyleInteractive(edit, selected));
    EXPECT_EQ(info.DeletedStyles.size(), 2u);
    EXPECT_EQ(info.StyleToApply, Index(edit.Work(), "Quote")) << "moves down with the deleted styles";

    Answers = {kResultYes};
    selected = Index(edit.Work(), "Quote");
    ASSERT_TRUE(DeleteStyleInteractive(edit, selected));
    EXPECT_EQ(info.StyleToApply, -1);
    EXPECT_EQ(edit.Work()[0].NextStyle, 0) << "a next style that went becomes Normal";
}

TEST_F(StyleDialogsTest, RebasingByDragging) {
    TDoc& doc = Build(kStyles);
    TFormatStyleListInfo info;
    TStyleListEdit edit(info, *doc.Styles);
    const TStyleList& w = edit.Work();
    // These indexes serve for the working list and the document alike, as nothing is added or
    // deleted in this test.
    const int32_t normal = 0, h1 = Index(w, "Heading 1"), h2 = Index(w, "Heading 2"), quote = Index(w, "Quote");
    struct Case {
        const char* Why;
        int32_t Dragged, Target;
        bool Accepted;
    };
    // A style can't be based on itself or on one of its derivatives, since the chain of bases
    // would never end. Dropping it on the base it already has is refused too, as nothing would
    // change.
    for (const Case& c : std::vector<Case>{{"onto itself", h1, h1, false},
                                           {"onto its own child", h1, h2, false},
                                           {"onto its current base", quote, normal, false},
                                           {"onto another style", h2, normal, true}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(edit.CanRebase(c.Dragged, c.Target), c.Accepted);
    }
    On<TEditStyleListForm>([&](TEditStyleListForm& f) {
        EXPECT_FALSE(f.DragOver(h1, h2));
        f.DragDrop(h2, normal);
        EXPECT_EQ(f.Highlighted(), h2);
        EXPECT_EQ(f.StyleTreeView->ParentNode(f.FindStyleNode(h2)), f.FindStyleNode(normal));
        return OK(f);
    });
    // The form is built on the test's own editor and its script is called directly, without a Show
    // function, so that the working list and info can be examined afterwards.
    TEditStyleListForm form(edit);
    Scripts[typeid(TEditStyleListForm).name()](form);
    EXPECT_EQ(w[h2].BasedOn, normal);
    // Only the dragged style is noted as modified; its old and new bases aren't.
    EXPECT_EQ(info.ModifiedStyles, (std::vector<int32_t>{h2}));
}

TEST_F(StyleDialogsTest, TheTreeAndTheList) {
    TDoc& doc = Build(kStyles);
    TFormatStyleListInfo info;
    info.StyleToApply = Index(*doc.Styles, "Quote");
    TStyleListEdit edit(info, *doc.Styles);
    TEditStyleListForm form(edit);
    const TStyleList& w = edit.Work();
    TTreeView& tree = *form.StyleTreeView;
    // One node for each style. The style of the current paragraph is marked in its text with >>>
    // and <<<, so a search by plain name would miss it; FindStyleNode goes by index.
    EXPECT_EQ(tree.NodeCount(), w.Count());
    EXPECT_EQ(tree.NodeText(form.FindStyleNode(Index(w, "Quote"))), u">>> Quote <<<");
    EXPECT_EQ(tree.ParentNode(form.FindStyleNode(Index(w, "Heading 2"))), form.FindStyleNode(Index(w, "Heading 1")));
    EXPECT_EQ(form.Highlighted(), Index(w, "Quote")) << "the current paragraph's style";
    EXPECT_EQ(tree.Selected(), form.FindStyleNode(Index(w, "Quote")));
    // Checking the button rebuilds the tree at once and stores the choice in the options. Node
    // handles obtained earlier are not reused but looked up again.
    form.ViewAsLstRadBtn->SetChecked(true);
    EXPECT_EQ(Options().Internal.StyleListViewKind, 1);
    // A parent of 0 means a node at the top level, although Heading 2 still has its base.
    EXPECT_EQ(tree.ParentNode(form.FindStyleNode(Index(w, "Heading 2"))), 0) << "flat";
}

TEST_F(StyleDialogsTest, ClosingChecksTheList) {
    TDoc& doc = Build(kStyles);
    TStyleList& styles = *doc.Styles;
    const int32_t quote = Index(styles, "Quote");
    const int32_t h1 = Index(styles, "Heading 1");
    const uint32_t key = MakeKeyCode(kShiftByteCtrl | kShiftByteAlt, 'Q');
    styles[quote].HotKey = styles[h1].HotKey = int32_t(key);
    // Cancel returns to the open list, which the script then has to leave, while Ignore lets the
    // list close with the shared key. The styles stay unchanged in both rounds, so the same
    // message appears again.
    for (uint16_t answer : {kResultCancel, kResultIgnore}) {
        Messages.clear();
        Answers = {answer};
        TFormatStyleListInfo info;
        On<TEditStyleListForm>([&](TEditStyleListForm& f) {
            const uint16_t r = OK(f);
            return r == kResultOK ? r : uint16_t(kResultCancel);
        });
        EXPECT_EQ(ShowStyleListDialog(info, styles), answer == kResultIgnore);
        EXPECT_EQ(Messages,
                  (std::vector<std::string>{"Styles \"Heading 1\" and \"Quote\" have same hot key (Ctrl+Alt+Q)."}));
    }

    // Two names alike: the second is opened for renaming.
    styles[quote].HotKey = 0;
    TFormatStyleListInfo info;
    TStyleListEdit edit(info, styles);
    // Differs from "Heading 1" only in case, which is enough to count as the same name. The
    // document's index of Quote is valid here because the working list is still in the same order.
    edit.Work()[quote].DisplayName = "heading 1";
    TEditStyleListForm form(edit);
    bool renamed = false;
    On<TEditStyleForm>([&](TEditStyleForm& f) {
        EXPECT_TRUE(f.StyleNameEdt->Enabled()) << "rename mode";
        f.StyleNameEdt->SetText("Quotation");
        renamed = true;
        return OK(f);
    });
    // The first OK opens the second style for renaming and leaves the list open even though the
    // renaming succeeded. A further OK is needed to close it.
    EXPECT_EQ(OK(form), 0);
    EXPECT_TRUE(renamed);
    EXPECT_EQ(edit.Work()[quote].DisplayName, "Quotation");
    EXPECT_EQ(OK(form), kResultOK);
}

// The "&Style..." command: one undoable operation, or nothing at all.
class StyleCommandTest : public StyleDialogsTest {
protected:
    // Loads real RTF instead of using Build, so the document has a paragraph in style Quote and
    // starts with nothing to undo. The buffer points into the local string, so loading must be
    // complete before this returns.
    TDoc& Open() {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0 Normal;}"
                                "{\\s1\\b\\sbasedon0 Quote;}}\\pard\\s1 one\\par}";
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(doc, o));
        // The commands act on the active document. The hook refers to a document in Docs, and
        // TearDown resets it before they are destroyed.
        DocShellServices().ActiveDocument = [&doc] { return &doc; };
        doc.UpdateSelectionFormats();
        return doc;
    }
};

TEST_F(StyleCommandTest, OkWithoutChangesRunsNothing) {
    TDoc& doc = Open();
    On<TEditStyleListForm>([&](TEditStyleListForm& f) { return OK(f); });
    CommandManager().ExecuteCommand(9300);
    EXPECT_FALSE(CanUndo(doc));
    On<TEditStyleListForm>([&](TEditStyleListForm& f) {
        // The new style's own dialog has no script here and is cancelled, and then the list is
        // cancelled too.
        f.NewBtnClick();
        return uint16_t(kResultCancel);
    });
    CommandManager().ExecuteCommand(9300);
    EXPECT_FALSE(CanUndo(doc));
}

TEST_F(StyleCommandTest, ANewStyleAppliedIsOneUndoStep) {
    TDoc& doc = Open();
    const int32_t before = doc.Styles->Count();
    On<TEditStyleForm>([&](TEditStyleForm& f) {
        f.StyleNameEdt->SetText("Mine");
        return OK(f);
    });
    On<TEditStyleListForm>([&](TEditStyleListForm& f) {
        f.NewBtnClick();
        EXPECT_EQ(f.StyleTreeView->NodeText(f.StyleTreeView->Selected()), u"Mine");
        // Ends the dialog with Apply instead of OK, so the new style is added to the document and
        // also given to the paragraph.
        return Apply(f);
    });
    CommandManager().ExecuteCommand(9300);
    ASSERT_EQ(doc.Styles->Count(), before + 1);
    const int32_t mine = doc.Styles->IndexOfName("Mine");
    EXPECT_EQ(doc.Par(0).Format[kParStyle], mine) << "Apply applies the highlighted style";
    ASSERT_TRUE(CanUndo(doc));
    // A single Undo must take back both the added style and the paragraph's change. That nothing
    // is left to undo afterwards shows they were one operation.
    Undo(doc);
    EXPECT_EQ(doc.Styles->Count(), before);
    EXPECT_EQ(doc.Par(0).Format[kParStyle], doc.Styles->IndexOfName("Quote"));
    EXPECT_FALSE(CanUndo(doc));
}

// --- Import styles and style names ----------------------------------------------------

// A fake registry on top of the installed one: two templates (one in a
// sub-folder), the destination's own file and another open document.
class ImportStylesTest : public StyleDialogsTest {
protected:
    // Both documents have a style named Quote, which gives the import a name conflict, while Fancy
    // exists only in the source. The replaced services are reset by the base fixture's TearDown.
    void SetUp() override {
        StyleDialogsTest::SetUp();
        Destination = &Build(kStyles, "/home/u/own.rtf");
        Source = &Build("style Fancy italic\nstyle Quote bold\npar\n", "/home/u/other.rtf");
        TStyleShellServices& s = StyleShellServices();
        s.TemplatesFolder = [] { return std::string("/t/"); };
        s.ListTemplatesAndDocuments = [](std::vector<std::string>& list) {
            list = {"/t/Normal.rtf", "/t/Letters/Formal.rtf", "/home/u/own.rtf", "/home/u/other.rtf"};
        };
        s.IsInTemplatesFolder = [](const std::string& path) { return path.rfind("/t/", 0) == 0; };
        // Records each name asked for and returns null for everything but the other document, so
        // choosing a template leaves the form without a source.
        s.GetTemplateDocument = [this](const std::string& name) -> TDoc* {
            Requested.push_back(name);
            return name == "/home/u/other.rtf" ? Source : nullptr;
        };
        s.IsOpenDocument = [this](const TDoc* doc) { return doc == Source; };
    }

    TDoc* Destination = nullptr;
    TDoc* Source = nullptr;
    std::vector<std::string> Requested;
};

TEST_F(ImportStylesTest, SourcesAndTheirStyles) {
    On<TImportStylesForm>([&](TImportStylesForm& f) {
        std::vector<std::u16string> shown;
        for (int i = 0; i < f.SrcStyleLstLstBx->ItemCount(); ++i)
            shown.push_back(f.SrcStyleLstLstBx->ItemText(i));
        EXPECT_EQ(shown, (std::vector<std::u16string>{u"Document \"other.rtf\"", u"Template \"Letters/Formal.rtf\"",
                                                      u"Template \"Normal.rtf\""}))
            << "sorted, never the destination itself";
        EXPECT_EQ(f.Source(), Source) << "the first is loaded";
        // The form stays open after this refusal, and the rest of the script continues in it.
        EXPECT_EQ(OK(f), 0) << "no style chosen";
        for (int i = 0; i < f.StylesToImportLstBx->ItemCount(); ++i)
            if (f.StylesToImportLstBx->ItemText(i) == u"Fancy")
                f.StylesToImportLstBx->SetSelected(i, true);
        // Switching to a template and back loads the source anew, so the style chosen before must
        // be selected again. The names in Requested show three requests: nothing is kept from the
        // first.
        f.SrcStyleLstLstBx->SetItemIndex(1);
        f.SourceChosen();
        EXPECT_EQ(f.Source(), nullptr);
        f.SrcStyleLstLstBx->SetItemIndex(0);
        f.SourceChosen();
        for (int i = 0; i < f.StylesToImportLstBx->ItemCount(); ++i)
            if (f.StylesToImportLstBx->ItemText(i) == u"Fancy")
                f.StylesToImportLstBx->SetSelected(i, true);
        return OK(f);
    });
    TImportStylesInfo info(*Destination->Styles);
    TDoc* source = nullptr;
    ASSERT_TRUE(ShowImportStylesDialog(*Destination->Styles, info, source));
    EXPECT_EQ(Messages, (std::vector<std::string>{"Please select the styles to be imported."}));
    EXPECT_EQ(source, Source);
    EXPECT_EQ(info.Source, Source->Styles.get());
    // The indexes refer to the source's list, not to the destination's.
    EXPECT_EQ(info.StylesToImport, (std::vector<int32_t>{Source->Styles->IndexOfName("Fancy")}));
    EXPECT_EQ(Requested, (std::vector<std::string>{"/home/u/other.rtf", "Letters/Formal.rtf", "/home/u/other.rtf"}))
        << "a template by its name inside the templates folder";
}

TEST_F(ImportStylesTest, ImportingIntoTheWorkingList) {
    TFormatStyleListInfo info;
    TStyleListEdit edit(info, *Destination->Styles);
    On<TImportStylesForm>([&](TImportStylesForm& f) {
        // Selects Fancy and Quote. With Yes queued, the existing Quote is replaced and appears in
        // ModifiedStyles under its document index, while Fancy is added with -1 in DocIndex.
        for (int i = 0; i < f.StylesToImportLstBx->ItemCount(); ++i)
            f.StylesToImportLstBx->SetSelected(i, f.StylesToImportLstBx->ItemText(i) != u"Normal");
        return OK(f);
    });
    Answers = {kResultYes};
    int32_t selected = 0;
    ASSERT_TRUE(ImportStylesIntoList(edit, selected));
    const int32_t fancy = Index(edit.Work(), "Fancy");
    ASSERT_GE(fancy, 0);
    EXPECT_EQ(selected, fancy);
    EXPECT_EQ(edit.DocIndex.size(), size_t(edit.Work().Count()));
    EXPECT_EQ(edit.DocIndex[size_t(fancy)], -1);
    EXPECT_EQ(info.ModifiedStyles, (std::vector<int32_t>{Index(*Destination->Styles, "Quote")}))
        << "the replaced style";
}

TEST_F(ImportStylesTest, StyleNameLooksUpIgnoringCase) {
    // The dialog takes its styles from the active document.
    DocShellServices().ActiveDocument = [this] { return Destination; };
    On<TStyleNameForm>([&](TStyleNameForm& f) {
        // Setting the text looks the style up at once, so the list selection and the description
        // can be checked without closing the form. A name that isn't found clears both.
        f.Edt->SetText("quote");
        EXPECT_EQ(f.LstBx->ItemText(f.LstBx->ItemIndex()), u"Quote");
        EXPECT_FALSE(f.DescMemo->Text().empty());
        f.Edt->SetText("Nope");
        EXPECT_EQ(f.LstBx->ItemIndex(), -1);
        EXPECT_TRUE(f.DescMemo->Text().empty());
        EXPECT_EQ(OK(f), 0);
        // After the refusal a click on the list copies the chosen name into the edit.
        f.LstBx->SetItemIndex(0);
        f.LstBxClick();
        EXPECT_EQ(f.Edt->WideText(), f.LstBx->ItemText(0));
        // An empty name is accepted where an unknown one isn't, and the caller's "Quote" is
        // replaced by the empty string.
        f.Edt->SetText("");
        return OK(f);
    });
    std::string name = "Quote";
    ASSERT_TRUE(ChooseStyleName(name));
    EXPECT_EQ(name, "");
    EXPECT_EQ(Messages, (std::vector<std::string>{"The \"Nope\" style is not present in the active document.\r\rPlease "
                                                  "choose a style from the list, or clear the \"Style\" box."}));
}

TEST_F(ImportStylesTest, TheStyleBoxMovesTheListWithItsKeys) {
    TStyleNameForm form(Destination->Styles.get(), "");
    ASSERT_EQ(form.LstBx->ItemCount(), 4);
    struct Case {
        uint16_t Key;
        int Item;
    };
    // The rows run on one form and each starts where the last one ended. The empty opening name
    // selects nothing, so the first Down goes to item 0 and not to 1.
    for (const Case& c : std::vector<Case>{{kVkDown, 0}, {kVkDown, 1}, {kVkEnd, 3}, {kVkUp, 2}, {kVkHome, 0}}) {
        // The key is passed by reference and set to 0 once it has been used, which keeps the edit
        // from acting on it too. A letter comes back unchanged.
        uint16_t key = c.Key;
        form.EdtKeyDown(key, 0);
        EXPECT_EQ(key, 0) << "the list takes the key";
        EXPECT_EQ(form.LstBx->ItemIndex(), c.Item);
        EXPECT_EQ(form.Edt->WideText(), form.LstBx->ItemText(c.Item));
    }
    uint16_t letter = 'A';
    form.EdtKeyDown(letter, 0);
    EXPECT_EQ(letter, 'A') << "typing stays the edit's";
}

} // namespace
