/*
 * Exercises AutoCorrect in three ways: on text typed character by character, in a run over a
 * finished document, and on the per-language data that both work from. The typing fixture sends
 * characters through the editing commands and then compares the paragraph's text or the script of
 * single characters. The run fixture builds on it, answers the decision window from a list and
 * records the messages shown. Both give the manager a store in memory right after resetting it.
 * Options, the input state and the dialog hooks outlive a single test, so the fixtures put them
 * back at the end.
 */
#include "document/DocFlags.h"
#include "editing/EditOperations.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectEngine.h"
#include "language/AutocorrectManager.h"
#include "language/AutocorrectDialogs.h"
#include "language/AutocorrectRun.h"
#include "platform/Controls.h"
#include "platform/Keyboard.h"
#include "platform/Toolbar.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/language/MemoryStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The low ten bits of a Windows language id name the language alone: 1033 is 1024 + 9, which is
// why the data tests further down ask for the same language as 9.
constexpr int32_t kEnglishUs = 1033;

// A document in the program's configuration, typed into character by
// character as the document window types: the character goes in, then
// AutoCorrect after a separator.
class AutocorrectTest : public SharedServicesTest {
protected:
    // The options are copied before a test can change a switch. The manager is reset before it
    // gets this test's store, so that what one test sets in a language object, such as the French
    // flags, does not reach the next.
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_options = Options();
        ResetAutocorrectManager();
        AutocorrectManager().SetStore(&m_store);
    }
    // The document goes first, while the manager and the options it was edited under are still in
    // place. The second reset matters because the manager was given the address of m_store, which
    // dies with the fixture. Clearing the input override ends the CapsLock state that one of the
    // tests sets.
    void TearDown() override {
        m_doc.reset();
        ResetAutocorrectManager();
        Options() = m_options;
        platform::SetInputStateOverride(std::nullopt);
        SharedServicesTest::TearDown();
    }
    // Starts again with one empty paragraph and the caret at its start, so what is typed first
    // stands at a sentence start. An empty paragraph has no text to carry a language, so the
    // language goes into the current character format, which the typed characters take up. The
    // reference returned is good until the next Build, which replaces the document.
    TDoc& Build(int32_t language = kEnglishUs) {
        m_doc = std::make_unique<TDoc>();
        BuildDocumentFromScript("par\ntext \"\"\n", *m_doc);
        m_doc->RebuildSectionRanges();
        m_doc->UpdateSectionPixelMetrics();
        m_doc->RefreshAfterChange();
        m_doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        m_doc->CurCharFormat[kCharLanguage] = language;
        return *m_doc;
    }
    // Returns how many AutoCorrect operations changed the text.
    int Type(const std::string& text) {
        int corrections = 0;
        for (char ch : text) {
            // Plain char may be signed, so bytes above 127 would turn negative without this cast.
            const uint8_t c = static_cast<uint8_t>(ch);
            TMemory m;
            m.AppendByte(c);
            // The caret is noted before the insertion for the sake of a carriage return, which
            // moves it out of the paragraph that holds the word just finished.
            const TTextPos before = m_doc->Caret;
            // The flag covers the insertion alone and is popped before AutoCorrect runs, so the
            // correction does not work under it.
            m_doc->PushFlags(kFlagPlainInsert);
            ExecuteCommand(*m_doc, TInputTextArgs{&m, 0});
            m_doc->PopFlags();
            // A letter or digit triggers nothing. The apostrophe is let through by name because it
            // has a curly form of its own to get, as in "rock 'n".
            if (!IsAutocorrectSeparator(c) && c != '\'')
                continue;
            // AutoCorrect is told where the separator left the caret, except after character 13,
            // where the place before the insertion is the one next to the word.
            const TTextPos position = c == 13 ? before : m_doc->Caret;
            ExecuteCommand(*m_doc, TAutoCorrectTypedCharArgs{c, &position});
            // Read straight after the command, before the next character's insertion can change
            // the flag.
            if (m_doc->Flag(kFlagOperationCommitted))
                ++corrections;
        }
        return corrections;
    }
    std::string Text0() { return Text(*m_doc, 0); }
    // The offset counts characters from 0, while the document is asked for the place just after
    // the character: in "x 1/2 " the 1 has offset 2 and is read at 3. The result is 0 for plain
    // text, 1 for a raised character and 2 for a lowered one.
    int32_t ScriptAt(int32_t offset) {
        TCharFormat f;
        m_doc->CharFormatInParagraph(0, offset + 1, f);
        return f[kCharScript];
    }

    TMemoryStore m_store;
    std::unique_ptr<TDoc> m_doc;
    TOptions m_options;
};

// The document's text is compared as bytes of code page 1252, so expected signs are written as
// UTF-16 and converted: U+201C becomes the byte 0x93, U+0153 becomes 0x9C.
std::string Cp1252(const char16_t* text) {
    std::string out;
    WideToAnsi(text, 1252, out);
    return out;
}

// Many rows start with "so " so that the word under test is not the first of its sentence.
// Otherwise the capital put on a sentence start would hide what the other rule did: "teh " alone
// becomes "the " and then "The ". The row with an opening quote ends in a letter, so there it is
// the quote character itself that sets the correction off.
TEST_F(AutocorrectTest, TypedTextIsCorrectedAfterTheSeparator) {
    struct Case {
        const char* Typed;
        std::string Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"teh ", "The ", "a listed key at a sentence start, then capitalised"},
             {"so teh ", "So the ", "the key in lower case gives the value as listed"},
             {"so Teh ", "So The ", "a capital first letter carries over"},
             {"so TEH ", "So THE ", "capitals carry over"},
             {"so i ", "So I ", "a key that only changes case applies to its exact key"},
             {"so I ", "So I ", "the capital is left alone"},
             {"(c) ", Cp1252(u"\u00A9 "), "the default pairs of English"},
             {"THe ", "The ", "two initial capitals"},
             {"so THEy ", "So THEy ", "a later capital keeps the word"},
             {"the IInd ", "The IInd ", "a Roman ordinal is left alone"},
             {"see approx. the ", "See approx. the ", "no sentence starts after an exception"},
             {"one. two ", "One. Two ", "a sentence starts after a full stop"},
             {"so GHz ", "So GHz ", "an other exception is never changed"},
             {"a \"b", Cp1252(u"A \u201Cb"), "an opening quote after a space"},
             {"a b\" ", Cp1252(u"A b\u201D "), "a closing quote after a letter"},
             {"rock 'n '99 ", Cp1252(u"Rock \u2018n \u201999 "), "an apostrophe before a number"},
         }) {
        SCOPED_TRACE(c.Why);
        // A new document for each row, since text left from the row before would move the sentence
        // start and add to the result.
        Build();
        Type(c.Typed);
        EXPECT_EQ(Text0(), c.Expected) << c.Typed;
    }
}

// Both switches have to go off for the text to stay as typed. With replacement alone off, the
// sentence rule would still turn "teh " into "Teh ".
TEST_F(AutocorrectTest, SwitchesTurnTheirRuleOff) {
    Options().ReplTxt = false;
    Options().CapSent = false;
    Build();
    Type("teh ");
    EXPECT_EQ(Text0(), "teh ");
}

TEST_F(AutocorrectTest, OrdinalsAndFractionsGetScripts) {
    struct Case {
        // SuffixFrom is included and SuffixTo is not: in "x 21st " the letters s and t have
        // offsets 4 and 5, so the row says 4 and 6. The row for "11st" starts at 3 and so takes in
        // the second digit as well.
        const char* Typed;
        int32_t SuffixFrom, SuffixTo, Script;
    };
    for (const Case& c : std::vector<Case>{
             {"x 1st ", 3, 5, 1},
             {"x 21st ", 4, 6, 1},
             {"x 2nd ", 3, 5, 1},
             {"x 11st ", 3, 6, 0}, // meets "11th" first
         }) {
        SCOPED_TRACE(c.Typed);
        Build();
        Type(c.Typed);
        for (int32_t k = c.SuffixFrom; k < c.SuffixTo; ++k)
            EXPECT_EQ(ScriptAt(k), c.Script) << k;
        // Offset 2 is the first digit in these rows. It must stay plain, which shows that the
        // script went to the suffix and not to the whole word.
        EXPECT_EQ(ScriptAt(2), 0);
    }
    // The fraction keeps its three characters and changes only their formats: the 1 at offset 2 is
    // raised, the slash at 3 becomes italic and the 2 at 4 is lowered. The slash is read directly,
    // at 4, because ScriptAt returns nothing but the script.
    Build();
    Type("x 1/2 ");
    EXPECT_EQ(ScriptAt(2), 1);
    EXPECT_EQ(ScriptAt(4), 2);
    TCharFormat slash;
    m_doc->CharFormatInParagraph(0, 4, slash);
    EXPECT_EQ(slash[kCharItalic], 1);
}

TEST_F(AutocorrectTest, EachCorrectionIsOneUndoStep) {
    Build();
    // The capital of "So" comes from a correction of its own, made at the first space. It is an
    // earlier step, so neither undo below reaches it.
    Type("so teh");
    Type(" ");
    ASSERT_EQ(Text0(), "So the ");
    // The correction goes alone; the typed space stays.
    Undo(*m_doc);
    EXPECT_EQ(Text0(), "So teh ");
    Undo(*m_doc);
    EXPECT_EQ(Text0(), "So teh");
    // Two redos for two steps, in the order they were made: the space comes back first, then the
    // correction that it set off.
    Redo(*m_doc);
    Redo(*m_doc);
    EXPECT_EQ(Text0(), "So the ");
}

TEST_F(AutocorrectTest, CapsLockIsCorrectedOnlyWhileItIsOn) {
    Build();
    Type("so tHE ");
    EXPECT_EQ(Text0(), "So tHE ");
    // The state is replaced for the whole program, not for one document, so the Build below starts
    // a new text with the key still on.
    platform::TInputState on;
    on.CapsLock = platform::TLockState::On;
    platform::SetInputStateOverride(on);
    Build();
    Type("so tHE ");
    EXPECT_EQ(Text0(), "So The ");
    EXPECT_EQ(platform::CurrentInputState().CapsLock, platform::TLockState::Off) << "the key goes off";
    // Typed on in the same document: the correction before has set the key to off in the replaced
    // state, so the same letters now stay as they are.
    Type("tHE ");
    EXPECT_EQ(Text0(), "So The tHE ") << "once off, nothing is corrected";
}

TEST_F(AutocorrectTest, FrenchRules) {
    // The manager hands out a reference to the object it keeps, so flags set here are the ones
    // that typing in language 1036 meets in the same test.
    TAutocorrectLangOptions& fr = AutocorrectManager().LangOptions(1036);
    fr.Flags = 0x7FFFFFFF; // option 1 (thousands) on as well
    Build(1036);
    // Digits are grouped in threes from the right, 1 234 567, while the four digits of 1234 stay
    // together. The expected text is cut into separate literals because a hexadecimal escape takes
    // every hex digit after it: "\x0C234" would be read as one oversized character.
    Type("le 1234567 et 1234 ");
    // The document keeps the no-break space as its own code.
    EXPECT_EQ(Text0(), "Le 1\x0C" "234\x0C" "567 et 1234 ");
    Build(1036);
    // The pair "oe" is joined in the first word and kept apart in "coefficient", so the rule
    // depends on the word and not just on the two letters.
    Type("un boeuf et coefficient ");
    EXPECT_EQ(Text0(), Cp1252(u"Un b\u0153uf et coefficient "));
    Build(1036);
    // The Roman number has offsets 0 to 2 and the raised e is at 3.
    Type("XIIe ");
    EXPECT_EQ(ScriptAt(3), 1);
}

// The letter o is replaced by the ordinal sign U+00BA, a character of its own, so the text changes
// here, where the English suffixes change only their script.
TEST_F(AutocorrectTest, SpanishOrdinalLetters) {
    Build(3082);
    Type("el 1o ");
    EXPECT_EQ(Text0(), Cp1252(u"El 1\u00BA "));
}

// --- Runs over a document ------------------------------------------------------------------

// The decision window runs offscreen: the small-dialog script answers it from
// a list, and messages are recorded.
class AutocorrectRunTest : public AutocorrectTest {
protected:
    void SetUp() override {
        AutocorrectTest::SetUp();
        // One answer is used up for each window, from the front of the list. With the list empty
        // the change is accepted, so tests that set no answers see every offered change made.
        SetDialogFormScript([this](platform::TForm&) {
            ++Asked;
            const uint16_t answer = Answers.empty() ? uint16_t(kAcAccept) : Answers.front();
            if (!Answers.empty())
                Answers.erase(Answers.begin());
            return answer;
        });
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
    // Both hooks hold a pointer to this fixture, so they are cleared before the base class takes
    // the rest down.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        AutocorrectTest::TearDown();
    }
    // The text is put between quotes in the script, so it must not contain a quote character. No
    // language is set, unlike in Build: the tests rely on such text following the English rules,
    // as the one on spare spaces shows by changing the English options.
    TDoc& BuildText(const std::string& text) {
        m_doc = std::make_unique<TDoc>();
        BuildDocumentFromScript("par\ntext \"" + text + "\"\n", *m_doc);
        m_doc->RebuildSectionRanges();
        m_doc->UpdateSectionPixelMetrics();
        m_doc->RefreshAfterChange();
        m_doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        return *m_doc;
    }
    // Counts windows, not changes: an answer such as accept all covers several changes with one
    // window. A test that loops over rows has to set it back to 0 itself.
    int Asked = 0;
    // Answers still to be given, next one first.
    std::vector<uint16_t> Answers;
    std::vector<std::string> Shown;
};

// While the window waits, the change shows for six ticks of its timer and is
// taken back for the seventh; the decision finds it done.
TEST_F(AutocorrectRunTest, TheWaitingChangeBlinks) {
    struct Case {
        uint16_t Answer;
        int Ticks;
        const char* Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{kAcAccept, 7, "The the cat.", "accepted after a full blink"},
                                           {kAcAccept, 6, "The the cat.", "accepted while taken back"},
                                           {kAcReject, 6, "The teh cat.", "rejected while taken back"}}) {
        SCOPED_TRACE(c.Why);
        BuildText("The teh cat.");
        std::vector<std::string> seen;
        // Takes the place of the fixture's script, so Asked and Answers play no part here. It
        // drives the timer itself by calling the blink function a set number of times and notes
        // the text after each call, all before the window gets its answer.
        SetDialogFormScript([&](platform::TForm&) -> uint16_t {
            for (int tick = 0; tick < c.Ticks; ++tick) {
                BlinkAutocorrectChange();
                seen.push_back(Text0());
            }
            return c.Answer;
        });
        AutoCorrectDocument(*m_doc);
        // Shows that the window opened exactly once, and stops the test before the loop below
        // could read past the end of the list.
        ASSERT_EQ(seen.size(), size_t(c.Ticks));
        // The change is already in the text before the first call. The sixth call, index 5, takes
        // it back and the seventh puts it in again. So a row with 6 ticks is decided while the old
        // text shows, and one with 7 while the new text shows; the result must depend on the
        // answer alone.
        for (int tick = 0; tick < c.Ticks; ++tick)
            EXPECT_EQ(seen[size_t(tick)], tick == 5 ? "The teh cat." : "The the cat.") << "tick " << tick + 1;
        EXPECT_EQ(Text0(), c.Expected);
    }
}

TEST_F(AutocorrectRunTest, DecisionsAndTheCompletionMessage) {
    struct Case {
        const char* Text;
        std::vector<uint16_t> Answers;
        const char* Expected;
        int Asked;
        int32_t Changes;
        const char* Why;
    };
    // Where the answer covers a whole key, one window still counts two changes. The last row has
    // three changes from one answer, two for "teh" and one for "THe", so that answer reaches
    // beyond the key it was given for.
    for (const Case& c : std::vector<Case>{
             {"The cat sat.", {}, "The cat sat.", 0, 0, "nothing to correct"},
             {"The teh and teh.", {kAcAccept, kAcAccept}, "The the and the.", 2, 2, "each change asked"},
             {"The teh and teh.", {kAcAcceptAll}, "The the and the.", 1, 2, "accept all for the key"},
             {"The teh and teh.", {kAcRejectAll}, "The teh and teh.", 1, 0, "reject all for the key"},
             {"The teh and teh.", {kAcReject, kAcAccept}, "The teh and the.", 2, 1, "one rejected"},
             {"The teh, THe teh.", {kAcAutoCorrectAll}, "The the, The the.", 1, 3, "autocorrect all"},
         }) {
        SCOPED_TRACE(c.Why);
        BuildText(c.Text);
        Answers = c.Answers;
        // The rows share one fixture, so the count and the messages of the row before are cleared
        // first.
        Asked = 0;
        Shown.clear();
        EXPECT_EQ(AutoCorrectDocument(*m_doc), c.Changes);
        EXPECT_EQ(Text0(), c.Expected);
        EXPECT_EQ(Asked, c.Asked);
        // The message comes once for each run, also when nothing was changed, and its number
        // agrees with the value returned above.
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0], "AutoCorrect complete.\r" + std::to_string(c.Changes) + " change(s) made.");
    }
}

// The window shows the change in the user's characters, in a bold face that
// has them, and its Options button opens the options of the language.
TEST_F(AutocorrectRunTest, TheDecisionWindowShowsTheChangeAsWritten) {
    BuildText("See (c) here.");
    std::u16string report;
    platform::TFontSpec font;
    std::string optionsHint;
    int optionsOpened = 0;
    // The script answers two kinds of window. Clicking Options inside it opens the options form
    // while the decision window still waits, and that form comes back into this same function. Its
    // type is tested first, so the inner call returns before it can touch the report or be taken
    // for a later change.
    SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
        if (dynamic_cast<TAutocorrectOptionsForm*>(&form)) {
            ++optionsOpened;
            return kResultCancel;
        }
        // The first change (the sign); later ones (a space before it) are rejected.
        if (!report.empty())
            return kAcReject;
        // The controls are found by type and content and not by name: the label by the word "with"
        // in its text, the button by its hint.
        for (platform::TComponent* c : form.Components()) {
            if (auto* label = dynamic_cast<platform::TLabel*>(c);
                label && label->WideText().find(u"with") != std::u16string::npos) {
                report = label->WideText();
                font = label->Font();
            }
            if (auto* button = dynamic_cast<platform::TSpeedButton*>(c); button && button->Hint() == "Options") {
                optionsHint = button->Hint();
                EXPECT_TRUE(button->Visible());
                // The click returns after the options form has been answered with cancel, so the
                // change is still waiting and can be accepted below.
                button->Click();
            }
        }
        return kAcAccept;
    });
    AutoCorrectDocument(*m_doc);
    EXPECT_EQ(report, u"Replace\n\"(c)\" with\n\"\u00A9\"");
    // Bit 0 of the style is bold.
    EXPECT_TRUE(font.Style & 1) << "bold";
    EXPECT_TRUE(font.Name == "Arial Unicode MS" || font.Name == "Arial") << font.Name;
    EXPECT_EQ(optionsHint, "Options");
    EXPECT_EQ(optionsOpened, 1);
    EXPECT_EQ(Text0(), "See \xA9 here.");
}

TEST_F(AutocorrectRunTest, SpareSpacesGoInAnExplicitRun) {
    struct Case {
        const char* Text;
        bool TwoSpaces;
        const char* Expected;
    };
    // Two spaces are allowed just after a sentence end. With the option on, three become two there
    // and two stay; with it off, two become one. Between plain words three become one.
    for (const Case& c : std::vector<Case>{{"The cat   sat.", false, "The cat sat."},
                                           {"The cat.  Sat.", true, "The cat.  Sat."},
                                           {"The cat.   Sat.", true, "The cat.  Sat."},
                                           {"The cat.  Sat.", false, "The cat. Sat."}}) {
        SCOPED_TRACE(c.Text);
        // The manager keeps this object between the rows, so each row sets the option anew. It
        // must be set before the run reads it.
        AutocorrectManager().LangOptions(kEnglishUs).TwoSentSpcs = c.TwoSpaces;
        BuildText(c.Text);
        AutoCorrectDocument(*m_doc);
        EXPECT_EQ(Text0(), c.Expected);
    }
}

TEST_F(AutocorrectRunTest, MissingSpacesAroundPunctuationAreAdded) {
    struct Case {
        const char* Text;
        const char* Expected;
        const char* Why;
    };
    // The last three rows must come through unchanged: a point or comma between digits, the
    // bracket in "friend(s)" and the points of an address look like missing spaces but are none.
    for (const Case& c : std::vector<Case>{
             {"Red,green and blue.", "Red, green and blue.", "after a comma"},
             {"Stop;go on.", "Stop; go on.", "after a semicolon"},
             {"It ended.Then more.", "It ended. Then more.", "after a full stop"},
             {"Her book(new) sold.", "Her book (new) sold.", "before an opening bracket"},
             {"Pi is 3.14 and 1,000 more.", "Pi is 3.14 and 1,000 more.", "numbers keep their separators"},
             {"Your friend(s) came.", "Your friend(s) came.", "a bracketed plural ending"},
             {"See www.example.com now.", "See www.example.com now.", "an address"},
         }) {
        SCOPED_TRACE(c.Why);
        BuildText(c.Text);
        AutoCorrectDocument(*m_doc);
        EXPECT_EQ(Text0(), c.Expected);
    }
}

TEST_F(AutocorrectRunTest, FrenchGetsNoBreakSpacesBeforeDoublePunctuation) {
    BuildText("Oui ? Non.");
    TFragment all;
    // The range covers the ten characters of "Oui ? Non.", so the question mark and the words on
    // both sides of it carry the language.
    MakeFragment(0, 0, 0, 10, all);
    TCharFormat french;
    // Every slot starts as undefined and the language is then the one slot with a value, so the
    // command changes the language and leaves the other properties of the text alone.
    FillUndefined(reinterpret_cast<uint32_t*>(french.Slot.data()), kCharSlotCount);
    french[kCharLanguage] = 1036;
    ExecuteCommand(*m_doc, TFormatCharactersArgs{nullptr, &all, &french, 0});
    m_doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    AutoCorrectDocument(*m_doc);
    // The plain space is exchanged for the document's no-break space, one character for one. The
    // English text below loses its space instead.
    EXPECT_EQ(Text0(), "Oui\x0C? Non.");
    BuildText("Yes ? No.");
    AutoCorrectDocument(*m_doc);
    EXPECT_EQ(Text0(), "Yes? No.") << "English wants no space before ?";
}

TEST_F(AutocorrectRunTest, OneUndoTakesBackTheWholeRunAndCancelStopsIt) {
    BuildText("The teh and teh.");
    AutoCorrectDocument(*m_doc);
    ASSERT_EQ(Text0(), "The the and the.");
    Undo(*m_doc);
    EXPECT_EQ(Text0(), "The teh and teh.");

    BuildText("The teh and teh.");
    Shown.clear();
    // The first change is accepted, and the second window is answered with cancel.
    Answers = {kAcAccept, kAcCancel};
    // A cancelled run returns -1 and not a count. The change accepted before it stays in the text,
    // and no completion message is shown.
    EXPECT_EQ(AutoCorrectDocument(*m_doc), -1);
    EXPECT_EQ(Text0(), "The the and teh.");
    EXPECT_TRUE(Shown.empty());
}

TEST_F(AutocorrectRunTest, RangeRunAsksNothing) {
    BuildText("on the 1st and 2nd");
    TFragment all;
    // The range spans all 18 characters. The suffixes checked below start at offsets 8 and 16, and
    // offset 4 lies in "the", which must stay plain.
    MakeFragment(0, 0, 0, 18, all);
    AutoCorrectRange(*m_doc, all, AcBit(kAcOrdinals));
    EXPECT_EQ(Asked, 0);
    EXPECT_EQ(ScriptAt(8), 1);
    EXPECT_EQ(ScriptAt(16), 1);
    EXPECT_EQ(ScriptAt(4), 0);
}

// --- Language data -----------------------------------------------------------------------

TEST(AutocorrectDataTest, ManagerSharesOneObjectPerLanguageNumber) {
    TMemoryStore store;
    ResetAutocorrectManager();
    AutocorrectManager().SetStore(&store);
    // 1033 and 2057 are both 9 in their low ten bits and share one object, while 1036 is 12 there
    // and gets another. Addresses are compared, so equal contents would not be enough.
    EXPECT_EQ(&AutocorrectManager().LangOptions(1033), &AutocorrectManager().LangOptions(2057));
    EXPECT_NE(&AutocorrectManager().LangOptions(1033), &AutocorrectManager().LangOptions(1036));
    // The store is a local variable, so the manager is reset while the store still exists.
    ResetAutocorrectManager();
}

TEST(AutocorrectDataTest, UserChangesAreSavedAsDifferences) {
    TMemoryStore store;
    auto en = CreateAutocorrectLangOptions(9, store);
    // An absent key gives -1, and erasing at that place would be invalid, so the test stops here
    // if the built-in pair is missing.
    ASSERT_GE(FindReplacement(*en, "teh"), 0);
    en->RplcTxt.erase(en->RplcTxt.begin() + FindReplacement(*en, "teh"));
    SetReplacement(*en, "qv", "quod vide");
    SetReplacement(*en, "(c)", "\xA9"); // equal to the built-in pair
    // The pair was erased straight from the list, which shifts the places of those after it, so
    // the index is rebuilt before anything is looked up or saved.
    RebuildIndex(*en);
    SaveAutocorrectLangOptions(*en, store);
    const std::string root = std::string(kSettingsRootPath) + "Autocorrect\\9\\";
    // The store's root path is set for the read alone and cleared again, so that the options
    // created from the same store below start from an unchanged root.
    auto longString = [&](const std::string& name) {
        store.RootPath = root;
        const std::string text = store.ReadLongString(name, "");
        store.RootPath.clear();
        return text;
    };
    // The saved list has just the pair that was added. The one equal to a built-in pair is left
    // out, and the erased built-in goes under a key of its own, so that reading back can remove it
    // again.
    EXPECT_EQ(longString("RplcTxt"), MakeReplaceEntry("qv", u"quod vide"));
    EXPECT_EQ(longString("RplcTxt_Rmv"), MakeReplaceEntry("teh", u"the"));

    auto again = CreateAutocorrectLangOptions(9, store);
    EXPECT_EQ(FindReplacement(*again, "teh"), -1);
    EXPECT_GE(FindReplacement(*again, "qv"), 0);
    EXPECT_EQ(GetPair(*again, FindReplacement(*again, "qv")).Wide, u"quod vide");
}

TEST(AutocorrectDataTest, LanguageWithoutItsOwnListGetsTheDefaultPairs) {
    TMemoryStore store;
    auto it = CreateAutocorrectLangOptions(16, store);
    EXPECT_EQ(it->RplcTxt.size(), 8u);
    EXPECT_GE(FindReplacement(*it, "(tm)"), 0);
    EXPECT_TRUE(it->OrdinalsEditable);
    EXPECT_FALSE(CreateAutocorrectLangOptions(9, store)->OrdinalsEditable);
}

TEST(AutocorrectDataTest, StoredSpacingKeepsTheControlEntries) {
    TMemoryStore store;
    store.Sections[std::string(kSettingsRootPath) + "Autocorrect\\9"]["SepL"] = "";
    auto en = CreateAutocorrectLangOptions(9, store);
    // Only SepL has a stored value here. It takes away the bracket's entry, while the tab's
    // survives, and SepR falls back to its built-in entries.
    EXPECT_EQ(en->SepL[9], 1);  // tab: a built-in control entry
    EXPECT_EQ(en->SepL['('], 0);
    EXPECT_EQ(en->SepR['.'], 1); // not stored: built in
}

TEST(AutocorrectDataTest, OrdinalSuffixes) {
    TMemoryStore store;
    auto en = CreateAutocorrectLangOptions(9, store);
    auto fr = CreateAutocorrectLangOptions(12, store);
    struct Case {
        TAutocorrectLangOptions* Options;
        const char* Word;
        int32_t Length;
    };
    // The length is 0 where no ordinal is found. "11st" fails although "21st" and "101st" pass,
    // since 11 takes "th". "Le" fails although L is a Roman numeral and "XIIe" passes with the
    // same ending.
    for (const Case& c : std::vector<Case>{{en.get(), "21st", 2}, {en.get(), "101st", 2}, {en.get(), "11st", 0},
                                           {en.get(), "11th", 2}, {en.get(), "IInd", 2}, {fr.get(), "XIIe", 1},
                                           {fr.get(), "Le", 0}, {fr.get(), "1er", 2}}) {
        int32_t start = 0, length = 0;
        FindOrdinalSuffix(*c.Options, c.Word, 0, start, length);
        EXPECT_EQ(length, c.Length) << c.Word;
    }
}

TEST(AutocorrectDataTest, Ligatures) {
    TMemoryStore store;
    auto fr = CreateAutocorrectLangOptions(12, store);
    struct Case {
        const char* In;
        const char* Out;
    };
    // Words come in and go out in code page 1252, where 0x9C is the oe ligature and 0xE6 the ae
    // one. The last literal is split because the c after the escape is itself a hex digit and
    // would be read as part of it.
    for (const Case& c : std::vector<Case>{{"boeuf", "b\x9Cuf"},
                                           {"coefficient", "coefficient"},
                                           {"loess", "l\x9Css"},
                                           {"goethe", "goethe"},
                                           {"caecum", "c\xE6" "cum"}})
        EXPECT_EQ(ApplyLigatures(*fr, c.In), c.Out) << c.In;
    // The word is changed in place. The capital ligature 0x8C opens into "Oe" before small letters
    // and into "OE" before capitals, as the second word shows.
    std::string word = "\x8C" "uvre";
    EXPECT_TRUE(ExpandLigatures(*fr, word));
    EXPECT_EQ(word, "Oeuvre");
    word = "\x8CUVRE";
    ExpandLigatures(*fr, word);
    EXPECT_EQ(word, "OEUVRE");
}

TEST(AutocorrectDataTest, PrefixCompressedGroups) {
    // The code in front of a word says how many letters it shares with the word before: 16 keeps
    // three, "hou" + "ses", and 15 keeps two, "ho" + "m". The second group starts with such a
    // code, so the word before may lie in the group before, and the groups must be expanded in
    // order.
    std::vector<std::string> groups{"house,\x10" "ses", "\x0F" "m,mouse"};
    ExpandPrefixCompressedGroups(groups);
    EXPECT_EQ(groups, (std::vector<std::string>{"house,houses", "hom,mouse"}));
}

} // namespace
