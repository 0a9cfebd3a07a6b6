/*
 * Runs language, colour and mouse-mode commands through the command manager on small in-memory RTF
 * documents, then checks the document, the options and the undo list. Open() loads a document and
 * makes ActiveDocument return it, which is how a command finds its target. Dialogs and message
 * boxes are answered by functions that a test installs before it executes the command. Options,
 * service hooks and the command manager outlive a single test, so the fixtures save the options
 * first and put them back at the end. The later fixtures add a spell-checker folder to the same
 * scheme.
 */
#include "language/SpellFolder.h"

#include "commands/CommandManager.h"
#include "commands/CommandsStartup.h"
#include "commands/LanguageCommands.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/NumericInput.h"
#include "language/LanguageToolServices.h"
#include "language/Thesaurus.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The program's own handlers run the commands on a headless document made
// the active one.
class LanguageCommandsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // Copied before InstallCommands() and the test can change them; TearDown puts this copy
        // back.
        m_saved = Options();
        InstallCommands();
    }
    void TearDown() override {
        // A script may refer to local variables of the test that set it, so it must not outlive
        // that test.
        SetDialogFormScript(nullptr);
        ResetThesaurusBinding();
        LanguageToolServices().ShowOverusedWordsForm = nullptr;
        // Command 700 + mode switches that mode on, and running it again goes back to 0, so this
        // ends whatever mode a test left on. It runs while the document is still active, and
        // before the options are restored, because a mode change writes to them.
        while (CurrentMouseMode() != 0)
            CommandManager().ExecuteCommand(700 + CurrentMouseMode());
        // The hook holds a plain pointer to the document, so it is replaced before the document is
        // destroyed.
        DocShellServices().ActiveDocument = [] { return static_cast<TDoc*>(nullptr); };
        m_doc.reset();
        Options() = m_saved;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
        SharedServicesTest::TearDown();
    }
    // The text goes into the RTF source as it is, so a brace or backslash in it would be read as
    // RTF. The space after \lang1033 only ends that control word; a space at the start of the text
    // is therefore real text. 1033 is English (United States), which matters to the commands that
    // depend on the language.
    TDoc& Open(const std::string& text) {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\lang1033 " + text + "\\par}";
        m_doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        // Points into the local string, so the document has to be read completely before this
        // function returns.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*m_doc, o));
        TDoc* doc = m_doc.get();
        DocShellServices().ActiveDocument = [doc] { return doc; };
        return *m_doc;
    }
    std::string Text() const {
        const TMemory& t = m_doc->Par(0).PlainText();
        // The last byte of the paragraph's text is left out of the result. The max keeps a size of
        // 0 from turning into a huge length when -1 is cast to size_t.
        return std::string(reinterpret_cast<const char*>(t.Data()), size_t(std::max(0, t.Size() - 1)));
    }
    // Writes a thesaurus of one word and binds it. The index gives the byte offset of the word's
    // entry in the data file: 6, the length of the encoding line "UTF-8" with its line break. Both
    // streams are temporaries, closed at the end of their statements, so the files are complete
    // when BindThesaurus reads them.
    void Thesaurus(const std::string& word, const std::string& line) {
        char pattern[] = "/tmp/qul-thes-XXXXXX";
        m_folder = mkdtemp(pattern);
        const std::string head = word + "|1\n";
        std::ofstream(m_folder + "/th_en_US_v2.dat", std::ios::binary) << "UTF-8\n" << head << line << "\n";
        std::ofstream(m_folder + "/th_en_US_v2.idx", std::ios::binary) << "UTF-8\n1\n" << word << "|6\n";
        ASSERT_TRUE(BindThesaurus(m_folder));
    }

    std::unique_ptr<TDoc> m_doc;
    std::string m_folder;

private:
    TOptions m_saved;
};

TEST_F(LanguageCommandsTest, MouseModesSwitchAndToggleBack) {
    TCommandManager& m = CommandManager();
    Open("some text");
    struct Step { int32_t Id; int32_t Mode; const char* Why; };
    // Each step starts from the mode the one before it left: 701 goes from mode 3 straight to mode
    // 1, without passing through normal.
    for (const Step& s : std::vector<Step>{{702, 2, "Format Brush"},
                                          {702, 0, "the same mode again goes back to normal"},
                                          {703, 3, "Magnifying Glass"},
                                          {701, 1, "Viru Dodo"},
                                          {700, 0, "normal"}}) {
        SCOPED_TRACE(s.Why);
        m.ExecuteCommand(s.Id);
        EXPECT_EQ(CurrentMouseMode(), s.Mode);
        EXPECT_EQ(Options().Loose.ViewFlags.MouseMode, s.Mode);
    }
    // In print preview the mode is kept in a setting of its own, PreviewViewFlags, apart from the
    // ViewFlags checked above.
    m_doc->PrintPreview = true;
    m.ExecuteCommand(750);
    EXPECT_EQ(CurrentMouseMode(), 3) << "from normal into the Magnifying Glass";
    m.ExecuteCommand(750);
    EXPECT_EQ(CurrentMouseMode(), 1) << "from the Magnifying Glass into Viru Dodo";
    EXPECT_EQ(Options().Loose.PreviewViewFlags.MouseMode, 1) << "kept as the preview's mode";
    // Mode 1 is on, so this toggles it off, and it does so while the document still counts as a
    // preview.
    m.ExecuteCommand(701);
    m_doc->PrintPreview = false;
}

TEST_F(LanguageCommandsTest, ColourModesInsideTheBrushTakeColoursOut) {
    TCommandManager& m = CommandManager();
    Open("some text");
    m.ExecuteCommand(702);
    ASSERT_EQ(CurrentMouseMode(), 2);
    m.ExecuteCommand(704);
    EXPECT_EQ(CurrentMouseMode(), 2) << "no highlight in the brush: nothing changes";
    // The brush gets two colours and a style. 704 takes out the highlight only, and the style name
    // goes with it; otherwise the style could bring back what was just removed. 705 then takes out
    // the text colour.
    m.FormatBrush.Chars[kCharHighlight] = 3;
    m.FormatBrush.Chars[kCharColor] = 255;
    m.FormatBrush.StyleName = "Heading 1";
    m.ExecuteCommand(704);
    EXPECT_EQ(m.FormatBrush.Chars[kCharHighlight], kUndefinedAttr);
    EXPECT_EQ(m.FormatBrush.StyleName, "") << "the brush still holds a colour, so the style goes";
    m.ExecuteCommand(705);
    EXPECT_EQ(m.FormatBrush.Chars[kCharColor], kUndefinedAttr);
    EXPECT_EQ(CurrentMouseMode(), 2);
    EXPECT_EQ(TypingServices().MouseToolMode(), 2) << "typing sees the same mode";
}

TEST_F(LanguageCommandsTest, AutomaticHyphenationTogglesAsOneUndoStep) {
    TDoc& doc = Open("some text");
    ASSERT_EQ(doc.AutoHyphenation, 0);
    CommandManager().ExecuteCommand(875);
    EXPECT_EQ(doc.AutoHyphenation, 1);
    Undo(doc);
    EXPECT_EQ(doc.AutoHyphenation, 0);
}

TEST_F(LanguageCommandsTest, UnderliningMisspellingsFollowsItsOption) {
    Open("some text");
    // Sets bits 4 to 8. The command has to clear bit 8 on the first run and set it again on the
    // second.
    Options().Flags2 = 0x01F0;
    CommandManager().ExecuteCommand(828);
    EXPECT_EQ(Options().Flags2 & (1u << 8), 0u);
    CommandManager().ExecuteCommand(828);
    EXPECT_NE(Options().Flags2 & (1u << 8), 0u);
}

TEST_F(LanguageCommandsTest, SpellCheckingAsYouTypeAsksAboutWordCompletion) {
    Open("some text");
    std::vector<std::string> asked;
    uint16_t answer = kResultNo;
    // The function reads answer by reference, so a step can change the reply without installing a
    // new function.
    SetMessageDialog([&](const TShownMessage& m) {
        asked.push_back(m.Text);
        return TMessageAnswer(answer);
    });
    TOptions& o = Options();
    struct Step { bool SpellOn, ZovorOn, AutoDisabled; uint16_t Answer; bool SpellAfter, ZovorAfter, AutoAfter; size_t Asked; const char* Why; };
    // The first three columns are the state before the command, then comes the reply, then the
    // expected state and the number of questions asked. ZovorOder_AutoDisabled remembers that word
    // completion went off together with spell checking; the third and fourth steps start with that
    // mark and are asked whether to turn it back on.
    for (const Step& s : std::vector<Step>{
             {true, true, false, kResultNo, true, true, false, 1, "No to question 40 leaves both on"},
             {true, true, false, kResultYes, false, false, true, 1, "Yes turns word completion off, marked automatic"},
             {false, false, true, kResultYes, true, true, false, 1, "back on: question 41 turns it on again"},
             {false, false, true, kResultNo, true, false, true, 1, "No to 41 keeps it off and marked"},
             {true, false, false, kResultYes, false, false, false, 0, "word completion off: nothing to ask"}}) {
        SCOPED_TRACE(s.Why);
        // Bit 7 is spell checking as you type, the bit that command 825 toggles. Without it 0x01F0
        // becomes 0x0170.
        o.Flags2 = static_cast<uint16_t>(s.SpellOn ? 0x01F0 : 0x01F0 & ~(1u << 7));
        o.ZovorOder = s.ZovorOn;
        o.ZovorOder_AutoDisabled = s.AutoDisabled;
        answer = s.Answer;
        asked.clear();
        CommandManager().ExecuteCommand(825);
        EXPECT_EQ((o.Flags2 & (1u << 7)) != 0, s.SpellAfter);
        EXPECT_EQ(o.ZovorOder, s.ZovorAfter);
        EXPECT_EQ(o.ZovorOder_AutoDisabled, s.AutoAfter);
        EXPECT_EQ(asked.size(), s.Asked);
    }
    SetMessageDialog(nullptr);
}

TEST_F(LanguageCommandsTest, ColourModesWithASelectionColourItAtOnce) {
    TDoc& doc = Open("some text");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 4, 0);
    const size_t before = UndoList(doc).size();
    // With text selected the command acts once on the selection, as one undo step, instead of
    // leaving a mode switched on.
    CommandManager().ExecuteCommand(704);
    EXPECT_EQ(CurrentMouseMode(), 0) << "the selection was highlighted; the mode went back to normal";
    EXPECT_EQ(UndoList(doc).size(), before + 1);

    // Both halves of the brush are emptied first, so that bold is the one thing it applies.
    CommandManager().FormatBrush.Chars.Slot.fill(kUndefinedAttr);
    CommandManager().FormatBrush.Pars.Slot.fill(kUndefinedAttr);
    CommandManager().FormatBrush.Chars[kCharBold] = 1;
    doc.SetSelection(0, 0, TDoc::kSelReplace, 4, 0);
    CommandManager().ExecuteCommand(702);
    EXPECT_EQ(CurrentMouseMode(), 0) << "a loaded brush brushes the selection at once and the mode stays";
    EXPECT_EQ(UndoList(doc).size(), before + 2);
    // The brush belongs to the command manager and not to the document, so the test empties it
    // again.
    CommandManager().FormatBrush.Chars.Slot.fill(kUndefinedAttr);
}

// Regression: typed text took the automatic colour in both colour modes.
TEST_F(LanguageCommandsTest, TextTypedInAColourModeTakesTheToolsColour) {
    TDoc& doc = Open("some text");
    Options().Internal.HiliteCol = 0x00FF00;
    Options().Internal.FontCol = 0x0000FF;
    struct Case { int32_t Command; int Slot; int32_t Colour; const char* Why; };
    for (const Case& c : std::vector<Case>{{704, kCharHighlight, 0x00FF00, "Highlight mode"},
                                           {705, kCharColor, 0x0000FF, "Font color mode"}}) {
        SCOPED_TRACE(c.Why);
        // A caret without a selection is needed here: with a selection the command would colour
        // that text and go back to normal.
        doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        CommandManager().ExecuteCommand(c.Command);
        ASSERT_EQ(CurrentMouseMode(), c.Command - 700);
        // Sets up the format for the next typed character without typing one; InsertionFormat then
        // shows the colour it would get.
        doc.PrepareTypingFormat(doc.Caret, TDoc::TTypingStart::Continue);
        EXPECT_EQ(doc.InsertionFormat[c.Slot], c.Colour);
        // The same command again switches the mode off, so the second case starts from normal.
        CommandManager().ExecuteCommand(c.Command);
    }
}

TEST_F(LanguageCommandsTest, ThesaurusReplacesTheWordAtTheCaretInItsCase) {
    Thesaurus("happy", "(adj)|glad|felicitous (similar term)");
    TDoc& doc = Open("Very Happy today");
    // Offset 7 lies inside "Happy", which covers 5 to 10. The word is looked up with its capital
    // although the data holds "happy".
    doc.SetCaretAt(0, 7, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ASSERT_TRUE(CommandManager().IsCommandEnabled(880));
    std::string looked;
    // The script plays the user: it picks the first synonym, "glad", and presses OK. The
    // ModalResult it returns is what the command sees as the dialog's outcome.
    SetDialogFormScript([&looked](platform::TForm& f) {
        auto& form = dynamic_cast<TThesaurusForm&>(f);
        looked = form.WordEdt->Text();
        form.SynonymLstBx->SetItemIndex(0);
        form.SynonymLstBx->Click();
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    });
    CommandManager().ExecuteCommand(880);
    EXPECT_EQ(looked, "Happy");
    EXPECT_EQ(Text(), "Very Glad today") << "a capitalised word gets a capitalised replacement";
    Undo(doc);
    EXPECT_EQ(Text(), "Very Happy today");

    // Offsets 5 to 8 select only "Hap". The script answers 2, which is Cancel, so the text has to
    // stay as it was.
    doc.SetSelection(0, 5, TDoc::kSelReplace, 8, 0);
    SetDialogFormScript([](platform::TForm&) { return uint16_t(2); });
    CommandManager().ExecuteCommand(880);
    EXPECT_EQ(Text(), "Very Happy today") << "Cancel; a selection inside a word is not looked up either";
}

TEST_F(LanguageCommandsTest, ThesaurusIsGreyedWithoutDataOrEnglish) {
    BindThesaurus("/nonexistent");
    Open("Very happy today");
    EXPECT_FALSE(CommandManager().IsCommandEnabled(880));
    Thesaurus("happy", "(adj)|glad");
    EXPECT_TRUE(CommandManager().IsCommandEnabled(880));
    // The command needs both bound data and English at the caret. The data from the line above is
    // still bound here, so the change of language alone disables it.
    m_doc->CurCharFormat[kCharLanguage] = 1031;
    EXPECT_FALSE(CommandManager().IsCommandEnabled(880)) << "German text";
}

TEST_F(LanguageCommandsTest, OverusedWordsOpensTheToolWindow) {
    Open("text");
    EXPECT_TRUE(CommandManager().IsCommandEnabled(890)) << "the language tools install the window";
    // A fake window in place of the overused-words tool.
    int shown = 0;
    // Replaces the real window, so that executing the command only counts a call. TearDown clears
    // the hook, which refers to the local counter.
    LanguageToolServices().ShowOverusedWordsForm = [&shown] { ++shown; };
    ASSERT_TRUE(CommandManager().IsCommandEnabled(890));
    CommandManager().ExecuteCommand(890);
    EXPECT_EQ(shown, 1);
}

} // namespace

namespace {

// The spell-checker folder of the language tests, with the commands on top.
class AddToZovorOderTest : public SpellFolderTest {
protected:
    void SetUp() override {
        SpellFolderTest::SetUp();
        m_saved = Options();
        InstallCommands();
        // Message boxes are answered with OK and their texts kept, so a test can tell from an
        // empty Shown that the command raised no complaint.
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
    void TearDown() override {
        // The document goes first, while the spell-checker folder still exists; the options come
        // back last, after the base class has finished its own clean-up.
        DocShellServices().ActiveDocument = [] { return static_cast<TDoc*>(nullptr); };
        m_doc.reset();
        SpellFolderTest::TearDown();
        Options() = m_saved;
    }
    TDoc& Open(const std::string& text) {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\lang1033 " + text + "\\par}";
        m_doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*m_doc, o));
        TDoc* doc = m_doc.get();
        DocShellServices().ActiveDocument = [doc] { return doc; };
        return *m_doc;
    }
    std::vector<std::string> Shown;
    std::unique_ptr<TDoc> m_doc;

private:
    TOptions m_saved;
};

TEST_F(AddToZovorOderTest, PhrasesUpTo63CharactersAreAdded) {
    TSpellchecker& checker = English({"house"});
    const std::string fits(63, 'q'), overlong(64, 'z');
    // The offsets follow from this text: a space at 0, the 63 letters q from 1 to 63, a space at
    // 64 and the 64 letters z from 65 to 128.
    TDoc& doc = Open(" " + fits + " " + overlong);
    // Selects 64 characters, one more than the limit, but the first is the space. The phrase is
    // accepted, so the length is measured after trimming.
    doc.SetSelection(0, 0, TDoc::kSelReplace, 64, 0);
    ASSERT_TRUE(CommandManager().IsCommandEnabled(864));
    CommandManager().ExecuteCommand(864);
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(checker.UsedWordCount(fits), 0u);
    EXPECT_TRUE(checker.IsModified()) << "leading spaces are dropped, 63 characters fit";
    // Covers exactly the 64 letters z, so there is nothing to trim and the phrase is one character
    // too long.
    doc.SetSelection(0, 65, TDoc::kSelReplace, 129, 0);
    CommandManager().ExecuteCommand(864);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "The string that you want to add to Zovor Oder is overlong. The maximum allowed is 63 characters.");
}

TEST_F(AddToZovorOderTest, WithoutACheckerTheUserIsToldWhichToInstall) {
    // The text is still marked as English (United States), so the message is about a missing
    // checker for that language, whatever the word looks like.
    NoBuiltEnglish();
    TDoc& doc = Open("Wort");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 4, 0);
    CommandManager().ExecuteCommand(864);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("because you do not have a spellchecker for this language"), std::string::npos);
}

} // namespace

namespace {

class ZovorOderDialogTest : public AddToZovorOderTest {};

TEST_F(ZovorOderDialogTest, OkKeepsTheEditedWordsAndCancelPutsTheOptionsBack) {
    TSpellchecker& checker = English({"house"});
    checker.AddCompletionText("house");
    checker.AddCompletionText("Quillane Writer");
    TDoc& doc = Open("house");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 5, 0);
    TOptions& o = Options();
    o.ZovorOder = true;
    o.ZovorOder_SuggAddedLength = 2;
    o.ZovorOder_AutoDisabled = true;
    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TStrLstEditForm&>(f);
        EXPECT_EQ(form.Caption(), "Zovor Oder - English (United States)");
        EXPECT_EQ(form.MainLbl->Caption(), "Typed &words and phrases:");
        EXPECT_EQ(form.Items(), (std::vector<std::string>{"Quillane Writer", "house"}));
        // Changes the live option while the dialog is open. The command must therefore keep a copy
        // from before and put it back on Cancel: 7 becomes 2 again.
        Options().ZovorOder_SuggAddedLength = 7; // as the length edit writes it
        return uint16_t(2);
    });
    CommandManager().ExecuteCommand(863);
    EXPECT_EQ(o.ZovorOder_SuggAddedLength, 2) << "Cancel puts the options back";
    EXPECT_TRUE(o.ZovorOder_AutoDisabled);

    // This time the script removes the first entry, adds a word and presses OK. The checker's list
    // must then hold the new word next to "house", which was not touched.
    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TStrLstEditForm&>(f);
        form.StrLstBx->SetItemIndex(0);
        form.StrLstBx->Click();
        form.DeleteClick();
        form.StrEdt->SetText("gardening");
        form.AddClick();
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    });
    CommandManager().ExecuteCommand(863);
    EXPECT_EQ(checker.CompletionWords(), (std::vector<std::string>{"gardening", "house"}));
    EXPECT_EQ(checker.UsedWordCount("house"), 0u);
    EXPECT_FALSE(o.ZovorOder_AutoDisabled) << "the user chose: no longer switched off automatically";
    SetDialogFormScript(nullptr);
}

TEST_F(ZovorOderDialogTest, EnablingWithoutSpellCheckingAsYouTypeAsksFirst) {
    English({"house"});
    TDoc& doc = Open("house");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 5, 0);
    TOptions& o = Options();
    o.ZovorOder = false;
    // Word completion starts off and bit 7, spell checking as you type, is cleared. Ticking the
    // box therefore has to raise the question first.
    o.Flags2 = static_cast<uint16_t>(0x01F0 & ~(1u << 7));
    // Both start as true, the opposite of what is expected, so the checks at the end fail if the
    // script does not get as far as setting them.
    bool enabledAfter = true, lengthEnabled = true;
    // Takes the place of the fixture's function, which would answer OK; here the user says No.
    SetMessageDialog([this](const TShownMessage& m) {
        Shown.push_back(m.Text);
        return TMessageAnswer(kResultNo);
    });
    SetDialogFormScript([&](platform::TForm& f) {
        auto& form = dynamic_cast<TStrLstEditForm&>(f);
        platform::TCheckBox* enable = nullptr;
        for (platform::TControl* c : form.Controls())
            if (auto* box = dynamic_cast<platform::TCheckBox*>(c); box && box->Text() == "E&nable Zovor Oder")
                enable = box;
        EXPECT_NE(enable, nullptr);
        // The expectation above only records a failure and goes on, so this return keeps a missing
        // check box from being used as a null pointer.
        if (!enable)
            return uint16_t(2);
        // Ticking the box brings up the question before this call returns, so the next line
        // already reads the state after the answer No.
        enable->SetChecked(true);
        enabledAfter = enable->Checked();
        for (platform::TControl* c : form.Controls())
            if (dynamic_cast<TUpDownEdit*>(c))
                lengthEnabled = c->Enabled();
        return uint16_t(2);
    });
    CommandManager().ExecuteCommand(863);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("needs Spellcheck-As-You-Type"), std::string::npos);
    EXPECT_FALSE(enabledAfter) << "No leaves the box unchecked";
    EXPECT_FALSE(lengthEnabled);
    EXPECT_FALSE(o.ZovorOder);
    EXPECT_EQ(o.Flags2 & (1u << 7), 0u);
    // The script refers to local variables of this test and is removed before they go.
    SetDialogFormScript(nullptr);
}

} // namespace
