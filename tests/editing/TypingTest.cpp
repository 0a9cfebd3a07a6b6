/*
 * Tests typing, pasting, deleting and replacing, from two rule functions up to whole commands. The
 * rules are called with tables of inputs and need no document. The other tests build a document
 * from a script, set the caret or selection, type, paste or execute a command, and check texts,
 * formats, the number of undo entries and the state after Undo. Pastes draw on a small clipboard
 * class that a test installs as the shared service; the fixture removes it afterwards and restores
 * the global options.
 */
#include "editing/Typing.h"

#include "document/CharFormats.h"
#include "document/ParStream.h"
#include "document/Styles.h"
#include "editing/ClipboardServices.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"

#include "support/MachineFonts.h"
#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The order of the tests inside the rule shows in the table: a note's mark outranks ReplaceSel,
// and with several ranges ReplaceSel makes no difference.
TEST(TypingRulesTest, SelectionRule) {
    struct Case {
        int32_t Ranges;
        bool ReplaceSel;
        bool NoteMark;
        TSelectionAction Action;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {0, true, false, TSelectionAction::InsertAtCaret, "a bare caret"},
             {1, true, false, TSelectionAction::ReplaceRange, "one range is replaced"},
             {1, false, false, TSelectionAction::InsertAtFirstEnd, "ReplaceSel off"},
             {1, true, true, TSelectionAction::InsertAfterRange, "a note's last mark is never replaced"},
             {3, true, false, TSelectionAction::InsertAtFirstEnd, "three ranges: once, at the first's end"},
             {3, false, false, TSelectionAction::InsertAtFirstEnd, "three ranges, ReplaceSel off"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(ChooseSelectionAction(c.Ranges, c.ReplaceSel, c.NoteMark), c.Action);
    }
}

// Deleting the next character takes all conditions at once: overwrite mode, typed and not inserted
// by a command, exactly one character that ends no line or paragraph, and a character other than
// the paragraph mark behind the caret.
TEST(TypingRulesTest, OverwriteDeletesOnlyForOneTypedCharacter) {
    struct Case {
        std::string Text;
        uint16_t Flags;
        bool Overwrite, Command;
        int32_t Caret, Length;
        bool Deletes;
        const char* Why;
    };
    // The explicit length keeps the zero second byte. With kInsertUtf16 these two bytes are one
    // character, while the two bytes of "xy" without the flag are two.
    const std::string wideX("x\0", 2);
    const std::string wideEnter("\r\0", 2);
    for (const Case& c : std::vector<Case>{
             {"x", 0, true, false, 0, 4, true, "typing before 'abc'"},
             {"x", 0, false, false, 0, 4, false, "insert mode"},
             {"x", 0, true, true, 0, 4, false, "inserted by a command (paste)"},
             {"xy", 0, true, false, 0, 4, false, "more than one character"},
             {"x", 0, true, false, 3, 4, false, "before the paragraph mark"},
             {"\t", 0, true, false, 0, 4, true, "a tab overwrites"},
             {"\r", 0, true, false, 0, 4, false, "Enter never deletes"},
             {"\v", 0, true, false, 0, 4, false, "a line break does not either"},
             {wideX, kInsertUtf16, true, false, 0, 4, true, "one UTF-16 character"},
             {wideEnter, kInsertUtf16, true, false, 0, 4, false, "a UTF-16 Enter"},
         }) {
        SCOPED_TRACE(c.Why);
        TMemory m;
        m.SetData(c.Text.data(), static_cast<int32_t>(c.Text.size()));
        // The length includes the paragraph mark: "abc" counts 4, so at caret 3 only the mark
        // follows and nothing may be deleted.
        EXPECT_EQ(OverwritesNextChar(m, c.Flags, c.Overwrite, c.Command, c.Caret, c.Length), c.Deletes);
    }
}

// A clipboard that offers plain and 16-bit text.
class TTextClipboard final : public TClipboardService {
public:
    // An empty wide string means that 16-bit text is not offered. The last argument marks the text
    // as copied from inside a word, which turns off smart spacing.
    TTextClipboard(std::string text, std::u16string wide, bool nonWholeWords = false)
        : m_text(std::move(text)), m_wide(std::move(wide)), m_nonWholeWords(nonWholeWords) {}
    bool Open(int32_t) override { return m_open = true; }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    // Plain text is reported even if the narrow string is empty; the tests with wide text rely on
    // PasteInto preferring the 16-bit form.
    bool HasFormat(int32_t format) const override {
        return format == kClipFormatText || (format == kClipFormatUnicodeText && !m_wide.empty()) ||
               (format == kClipFormatNonWholeWords && m_nonWholeWords);
    }
    TClipContentKind ContentKind() const override { return kClipTextOnly; }
    int32_t Locale() const override { return 0x0409; }
    bool PastingHistoryItem() const override { return false; }
    int32_t HistoryItemFormat() const override { return 0; }
    // Tells the caller through formatRead whether bytes or 16-bit units were delivered. The stored
    // text is not used up, so one clipboard can serve a paste into several ranges.
    bool PasteInto(int32_t, bool, TMemory& memory, int32_t& paragraphs, int32_t& formatRead) override {
        paragraphs = 0;
        if (!m_wide.empty()) {
            for (char16_t c : m_wide)
                memory.AppendWord(c);
            formatRead = kClipFormatUnicodeText;
        } else {
            memory.SetData(m_text.data(), static_cast<int32_t>(m_text.size()));
            formatRead = kClipFormatText;
        }
        return true;
    }

private:
    std::string m_text;
    std::u16string m_wide;
    bool m_nonWholeWords;
    bool m_open = false;
};

class TypingTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // ReplaceSel and WiseCutPaste are changed in the global options by the tests below, so the
        // whole set is kept for TearDown.
        m_saved = Options();
    }
    void TearDown() override {
        m_doc.reset();
        Options() = m_saved;
        // Takes the test's clipboard out of the shared service again; the empty-clipboard test
        // below depends on finding none.
        SetClipboardService(nullptr);
        EditingTest::TearDown();
    }
    // The script sets no caret, so a test has to place it, or a selection, before it types.
    void Build(const std::string& script) { BuildFromScript(script, {.Caret = std::nullopt}); }
    // A range within one paragraph, the caret at its end.
    void Select(int32_t par, int32_t from, int32_t to) {
        m_doc->SetSelection(par, from, TDoc::kSelReplace, to, par);
        m_doc->Caret = TTextPos{par, to, 0, 0};
    }

    TOptions m_saved;
};

TEST_F(TypingTest, ReplaceSelDecidesWhatBecomesOfTheSelection) {
    struct Case {
        bool ReplaceSel;
        const char* Result;
        int32_t Caret;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {true, "one X three", 5, "the letter replaces the selection"},
             {false, "one twoX three", 8, "the letter goes after the selection"},
         }) {
        SCOPED_TRACE(c.Why);
        Options().ReplaceSel = c.ReplaceSel;
        // The bold word covers offsets 4 to 7. Replacing it puts the caret behind "one X" at 5;
        // keeping it puts the caret behind "one twoX" at 8.
        Build("par\ntext \"one \"\ntext \"two\" bold\ntext \" three\"\n");
        Select(0, 4, 7);
        Type("X");
        EXPECT_EQ(Text(*m_doc, 0), c.Result);
        EXPECT_EQ(m_doc->Caret.Offset, c.Caret);
        EXPECT_FALSE(m_doc->HasSelection());
        // Replacing consists of a deletion and an insertion, yet both must end up in one undo
        // entry.
        ASSERT_EQ(UndoList(*m_doc).size(), 1u) << "one operation either way";
    }
}

TEST_F(TypingTest, ReplacedLetterTakesTheFormatOfTheReplacedText) {
    Build("par\ntext \"one \"\ntext \"two\" bold\ntext \" three\"\n");
    Select(0, 4, 7);
    Type("X");
    TCharFormat format;
    // CharFormatInParagraph answers for the character before the given position, so 5 asks about
    // the X at offset 4, and 7 further down about the t at offset 6.
    m_doc->CharFormatInParagraph(0, 5, format); // the format of character 4
    EXPECT_EQ(format[kCharBold], 1);
    m_doc->CharFormatInParagraph(0, 7, format); // the "t" after it
    EXPECT_NE(format[kCharBold], 1) << "the text after keeps its own format";
}

// Typing differs here from pasting and from inserting a symbol, which can replace every range: the
// X goes in once at offset 3, and no selected text is lost.
TEST_F(TypingTest, SeveralRangesTypeOnceAtTheFirstRangesEnd) {
    Build("par\ntext \"aaa bbb ccc\"\n");
    m_doc->SetSelection(0, 0, TDoc::kSelReplace, 3, 0);
    m_doc->SetSelection(0, 8, TDoc::kSelAdd, 11, 0);
    ASSERT_EQ(m_doc->Selection.Count(), 2);
    Type("X");
    EXPECT_EQ(Text(*m_doc, 0), "aaaX bbb ccc");
}

TEST_F(TypingTest, OverwriteModeTypesOverButPastesAndEntersInsert) {
    // Switches overwrite mode on for all the steps below, so that each exception is tried in the
    // very mode it is an exception to.
    EditingShellHooks().OverwriteMode = [] { return true; };
    Build("par\ntext \"abc\"\n");
    Caret(0, 0);
    Type("x");
    EXPECT_EQ(Text(*m_doc, 0), "xbc");
    // Only the paragraph mark is left behind offset 3; overwriting it would join the paragraph to
    // the next.
    Caret(0, 3);
    Type("y");
    EXPECT_EQ(Text(*m_doc, 0), "xbcy") << "nothing to overwrite at the paragraph's end";
    Caret(0, 1);
    Type("\r");
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"x", "bcy"})) << "Enter never deletes";

    // Without this, smart spacing could put a space between the pasted z and the word "bcy" and
    // hide what is being tested.
    Options().WiseCutPaste = false;
    SetClipboardService(std::make_unique<TTextClipboard>("z", u""));
    Caret(1, 0);
    PasteClipboard(*m_doc, TPastePlain::No, 0);
    EXPECT_EQ(Text(*m_doc, 1), "zbcy") << "pasted text never overwrites";
}

// CR and LF next to each other count as one line end in either order. Taken singly they would
// leave an empty paragraph between "xA" and "By".
TEST_F(TypingTest, LineEndsEndOneParagraphEach) {
    struct Case {
        std::string Input;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"A\r\nB", "CR LF"},
             {"A\n\rB", "LF CR"},
             {"A\rB", "CR"},
             {"A\nB", "LF"},
         }) {
        SCOPED_TRACE(c.Why);
        Build("par\ntext \"xy\"\n");
        Caret(0, 1);
        Type(c.Input);
        EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"xA", "By"}));
    }
}

TEST_F(TypingTest, EnterAfterAHeadingGivesItsNextStyle) {
    Build("style \"Heading 1\" bold size=16\npar style=\"Heading 1\"\ntext \"Title\"\n");
    TStyleList& styles = *m_doc->Styles;
    const int32_t heading = styles.IndexOfName("Heading 1");
    const int32_t normal = styles.IndexOfName("Normal");
    ASSERT_GE(heading, 0);
    // The link is set by hand because the script gives the heading no following style; without it
    // the check on the new paragraph would have no known target.
    styles[heading].NextStyle = normal;
    Caret(0, 5);
    Type("\r");
    ASSERT_EQ(m_doc->StoryCounts[kStoryMain], 2);
    EXPECT_EQ(m_doc->Par(0).Format[kParStyle], heading);
    EXPECT_EQ(m_doc->Par(1).Format[kParStyle], normal);
    // Splitting the paragraph and giving the new one its style form one operation, so a single
    // Undo returns to one paragraph.
    ASSERT_EQ(UndoList(*m_doc).size(), 1u);
    Undo(*m_doc);
    EXPECT_EQ(m_doc->StoryCounts[kStoryMain], 1);
}

// Enter does two things here: it adds a paragraph, which makes three, and it takes both the empty
// item and the new paragraph out of the list.
TEST_F(TypingTest, EnterInAnEmptyListItemEndsTheList) {
    Build("par list=number\ntext \"first\"\npar list=number\n");
    // Confirms that the script really made the empty paragraph a list item; otherwise the checks
    // for kNoAutoList below would prove nothing.
    ASSERT_NE(m_doc->Par(1).Format[kParList], kNoAutoList);
    Caret(1, 0);
    Type("\r");
    ASSERT_EQ(m_doc->StoryCounts[kStoryMain], 3);
    EXPECT_NE(m_doc->Par(0).Format[kParList], kNoAutoList) << "the items before stay";
    EXPECT_EQ(m_doc->Par(1).Format[kParList], kNoAutoList);
    EXPECT_EQ(m_doc->Par(2).Format[kParList], kNoAutoList);
    // Redo may leave a repeated attribute item that the next layout drops, so
    // the streams are compared in normal form.
    const std::vector<std::string> after = NormalizedStreams(*m_doc);
    Undo(*m_doc);
    EXPECT_NE(m_doc->Par(1).Format[kParList], kNoAutoList);
    Redo(*m_doc);
    EXPECT_EQ(NormalizedStreams(*m_doc), after);
    EXPECT_EQ(m_doc->Par(2).Format[kParList], kNoAutoList);
}

TEST_F(TypingTest, DeletingAllMainTextLeavesOneEmptyParagraph) {
    Build("par\ntext \"one\"\npar\ntext \"two\"\npar\ntext \"three\"\n");
    TFragment all = m_doc->MainTextRange();
    const uint16_t flags = kDeleteLastParMark;
    ExecuteCommand(*m_doc, TDeleteTextArgs{&m_doc->Selection, &all, flags});
    // Even with the flag for the last paragraph mark set, one paragraph remains with a single
    // character, its mark. The main text does not shrink to zero paragraphs.
    EXPECT_EQ(m_doc->StoryCounts[kStoryMain], 1);
    EXPECT_EQ(Text(*m_doc, 0), "");
    EXPECT_EQ(m_doc->Par(0).CharCount(), 1) << "its mark stays";
    ASSERT_EQ(UndoList(*m_doc).size(), 1u);
    EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 20);
    Undo(*m_doc);
    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(TypingTest, TextTypedIntoADocumentWithAChosenLanguageTakesIt) {
    Build("par\ntext \"ab\"\n");
    const int32_t plain = m_doc->LanguageAt(0, 1);
    // If the text had this language from the start, the check on the typed letter could not tell
    // whether the command had an effect.
    ASSERT_NE(plain, 1031);
    ExecuteCommand(*m_doc, TSetDefaultLanguageArgs{1031});
    Caret(0, 2);
    Type("c");
    // LanguageAt, too, looks at the character before the position: 3 is the typed c, and 1 is the
    // a that was there before.
    EXPECT_EQ(m_doc->LanguageAt(0, 3), 1031);
    EXPECT_EQ(m_doc->LanguageAt(0, 1), plain) << "the text already there keeps its language";
}

TEST_F(TypingTest, ADeletionThatReappliesTheStyleRestoresNormalsParagraphFormat) {
    Build("par align=center left=720\ntext \"abc\"\npar align=right\ntext \"def\"\n");
    const std::vector<std::string> before = Streams(*m_doc);
    TFragment b{TTextPos{0, 1, 0, 0}, TTextPos{0, 2, 0, 0}};
    // The flag makes the deletion reapply the style as well. It is pushed for this one command and
    // popped right after, so that the later steps run without it.
    m_doc->PushFlags(kFlagDropEmptyMarksAtCut);
    ExecuteCommand(*m_doc, TDeleteTextArgs{nullptr, &b, 0});
    m_doc->PopFlags();
    EXPECT_EQ(Text(*m_doc, 0), "ac");
    // The script's centring is alignment 1 with an indent of 720. Both drop to 0 here, while the
    // right-aligned second paragraph keeps its 2.
    EXPECT_EQ(m_doc->Par(0).Format[kParAlignment], 0);
    EXPECT_EQ(m_doc->Par(0).Format[kParLeftIndent], 0);
    EXPECT_EQ(m_doc->Par(1).Format[kParAlignment], 2) << "only the caret's paragraph";
    ASSERT_EQ(UndoList(*m_doc).size(), 1u) << "one step with the deletion";
    Undo(*m_doc);
    EXPECT_EQ(Streams(*m_doc), before);
    EXPECT_EQ(m_doc->Par(0).Format[kParAlignment], 1);
}

TEST_F(TypingTest, ReplaceRangeWithTextIsOperation16) {
    Build("par\ntext \"find me here\"\n");
    const std::vector<std::string> before = Streams(*m_doc);
    // The range from 5 to 7 is "me". The replacement is one character longer, so the text behind
    // it moves.
    TTextPos s{0, 5, 0, 0}, e{0, 7, 0, 0};
    TMemory text;
    for (char16_t c : std::u16string(u"you"))
        text.AppendWord(c);
    // Must agree with the way the buffer was filled: AppendWord stored 16-bit units, and without
    // the flag they would be taken as single bytes.
    const uint16_t flags = kInsertUtf16;
    ExecuteCommand(*m_doc, TReplaceRangeWithTextArgs{&s, &e, &text, flags});
    EXPECT_EQ(Text(*m_doc, 0), "find you here");
    ASSERT_EQ(UndoList(*m_doc).size(), 1u);
    Undo(*m_doc);
    EXPECT_EQ(Streams(*m_doc), before);
}

TEST_F(TypingTest, AReplacementAcrossParagraphsKeepsTheirMarkFormats) {
    Build("par\ntext \"one\"\npar align=center\ntext \"two\"\npar align=right\ntext \"six\"\n");
    // One attribute per paragraph mark: bold for the first, italic for the second, strikeout for
    // the third. This way a mark that was lost or exchanged with another can be recognised.
    const int32_t slots[] = {kCharBold, kCharItalic, kCharStrikeout};
    for (int32_t p = 0; p < 3; ++p) {
        TCharFormat f;
        ResetCharFormat(f);
        f[slots[p]] = 1;
        // The texts have three letters each, so the range from 3 to 4 is just the paragraph mark.
        const TFragment mark{TTextPos{p, 3, 0, 0}, TTextPos{p, 4, 0, 0}};
        ExecuteCommand(*m_doc, TFormatCharactersArgs{nullptr, &mark, &f});
    }
    const std::vector<std::string> before = Streams(*m_doc);
    // The range runs from behind the o of "one" to behind the s of "six" and contains two
    // paragraph ends. The new text brings two as well, so every old mark has a counterpart.
    TTextPos s{0, 1, 0, 0}, e{2, 1, 0, 0};
    TMemory text;
    for (char16_t c : std::u16string(u"X\rY\rZ"))
        text.AppendWord(c);
    m_doc->PushFlags(kFlagReplaceKeepsParFormats);
    ExecuteCommand(*m_doc, TReplaceRangeWithTextArgs{&s, &e, &text, kInsertUtf16});
    m_doc->PopFlags();
    ASSERT_EQ(Texts(*m_doc), (std::vector<std::string>{"oX", "Y", "Zix"}));
    for (int32_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        TCharFormat mark;
        // The position equal to the character count asks about the last character, which is the
        // mark.
        m_doc->CharFormatInParagraph(p, m_doc->Par(p).CharCount(), mark);
        // Each slot must be set exactly when it belongs to this paragraph, so both a missing
        // format and one taken over from a neighbour fail.
        for (int32_t slot : slots)
            EXPECT_EQ(mark[slot] == 1, slot == slots[p]) << "slot " << slot;
    }
    EXPECT_EQ(m_doc->Par(1).Format[kParAlignment], 1) << "the middle paragraph keeps its format too";
    Undo(*m_doc);
    EXPECT_EQ(Streams(*m_doc), before);
}

// The bold word sits between plain texts, so its formatting has to end again behind it. If Undo
// brought back the word without that end, the bold would run on into " c".
TEST_F(TypingTest, UndoingAReplacedFormattedWordKeepsTheTextAfterItPlain) {
    Build("par\ntext \"a \"\ntext \"blue\" bold\ntext \" c\"\n");
    const std::vector<std::string> before = Streams(*m_doc);
    TTextPos s{0, 2, 0, 0}, e{0, 6, 0, 0};
    TMemory text;
    for (char16_t c : std::u16string(u"x"))
        text.AppendWord(c);
    ExecuteCommand(*m_doc, TReplaceRangeWithTextArgs{&s, &e, &text, kInsertUtf16});
    EXPECT_EQ(Text(*m_doc, 0), "a x c");
    TCharFormat after;
    // In "a x c" the c is at offset 4 and is asked for at 5; after Undo it is at offset 7 in "a
    // blue c" and is asked for at 8.
    m_doc->CharFormatInParagraph(0, 5, after); // the "c" after the replacement
    EXPECT_NE(after[kCharBold], 1);
    Undo(*m_doc);
    EXPECT_EQ(Text(*m_doc, 0), "a blue c");
    TCharFormat format;
    m_doc->CharFormatInParagraph(0, 8, format); // the "c"
    EXPECT_NE(format[kCharBold], 1);
    EXPECT_EQ(Streams(*m_doc), before);
}

// The same risk as in the test before, but with nothing inserted in place of the word. Comparing
// the raw streams also catches a leftover item that does not show in the text.
TEST_F(TypingTest, UndoingADeletedFormattedWordKeepsTheTextAfterItPlain) {
    Build("par\ntext \"a \"\ntext \"blue\" bold\ntext \" c\"\n");
    const std::vector<std::string> before = Streams(*m_doc);
    const TFragment range{{0, 2, 0, 0}, {0, 6, 0, 0}};
    ExecuteCommand(*m_doc, TDeleteTextArgs{nullptr, &range, 0});
    EXPECT_EQ(Text(*m_doc, 0), "a  c");
    Undo(*m_doc);
    EXPECT_EQ(Streams(*m_doc), before);
}

TEST_F(TypingTest, PasteAddsSpacesAtTheSeamsOfWholeWords) {
    struct Case {
        bool NonWholeWords;
        bool Wise;
        const char* Result;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {false, true, "word a word", "smart spacing adds a space at each seam"},
             {true, true, "wordaword", "text copied from inside a word gets no spaces"},
             {false, false, "wordaword", "WiseCut&Paste off"},
         }) {
        SCOPED_TRACE(c.Why);
        Options().WiseCutPaste = c.Wise;
        Build("par\ntext \"wordword\"\n");
        // The caret stands in the middle of "wordword", so the pasted text has letters on both
        // sides and both seams would need a space.
        Caret(0, 4);
        SetClipboardService(std::make_unique<TTextClipboard>("a", u"", c.NonWholeWords));
        PasteClipboard(*m_doc, TPastePlain::No, 0);
        EXPECT_EQ(Text(*m_doc, 0), c.Result);
        // The added spaces belong to the paste and must not appear as operations of their own.
        ASSERT_EQ(UndoList(*m_doc).size(), 1u);
        EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 13);
    }
}

TEST_F(TypingTest, PasteOverSeveralRangesReplacesEach) {
    Build("par\ntext \"aa bb cc\"\n");
    m_doc->SetSelection(0, 0, TDoc::kSelReplace, 2, 0);
    m_doc->SetSelection(0, 6, TDoc::kSelAdd, 8, 0);
    SetClipboardService(std::make_unique<TTextClipboard>("X", u""));
    PasteClipboard(*m_doc, TPastePlain::No, 0);
    // Each range gets its own copy of the text, while typing over the same kind of selection
    // inserts once. A single Undo still brings back both.
    EXPECT_EQ(Text(*m_doc, 0), "X bb X");
    ASSERT_EQ(UndoList(*m_doc).size(), 1u) << "one paste operation";
    Undo(*m_doc);
    EXPECT_EQ(Text(*m_doc, 0), "aa bb cc");
}

// The font entry in force at each character of a paragraph, and the number
// of font items in its stream.
struct TCharFonts {
    std::vector<int32_t> Font;
    int32_t FontItems = 0;
};
// Collects two views of the same paragraph: the font in force at each character, its mark
// included, and the number of font items in the stream. The second reveals superfluous items that
// leave the effective fonts unchanged.
TCharFonts FontsOfChars(TDoc& doc, int32_t par) {
    TCharFonts out;
    for (int32_t i = 0; i < doc.Par(par).CharCount(); ++i)
        out.Font.push_back(FormatOfChar(doc, par, i)[kCharFont]);
    TStreamWalker walker(doc.Par(par).Stream);
    TStreamElement e;
    while (walker.Next(e))
        if (e.IsItem && e.Kind == kCharFont)
            ++out.FontItems;
    return out;
}

TEST_F(TypingTest, PastedLatinGreekAndChineseGetAFontPerRun) {
    Build("par\n");
    Caret(0, 0);
    // Offsets 0 to 3 are Latin, 5 to 7 Greek and 9 and 10 Chinese, with spaces at 4 and 8. The
    // checks below pick one character of each run.
    SetClipboardService(std::make_unique<TTextClipboard>("", u"Text \u03b1\u03b2\u03b3 \u4e2d\u6587"));
    PasteClipboard(*m_doc, TPastePlain::No, 0);
    ASSERT_EQ(m_doc->Par(0).CharCount(), 12) << "eleven characters and the mark";

    TFontManager& fm = FontManager();
    const TCharFonts fonts = FontsOfChars(*m_doc, 0);
    ASSERT_EQ(fonts.Font.size(), 12u);
    const TRegFont& latin = fm.Entry(fonts.Font[0]);
    const TRegFont& greek = fm.Entry(fonts.Font[5]);
    const TRegFont& chinese = fm.Entry(fonts.Font[9]);
    EXPECT_EQ(greek.FaceId, latin.FaceId) << "Greek stays in the typing face";
    EXPECT_EQ(greek.Charset, 161) << "in the Greek character set";
    EXPECT_NE(latin.Charset, 161);
    EXPECT_EQ(fonts.Font[6], fonts.Font[5]);
    EXPECT_EQ(fonts.Font[7], fonts.Font[5]);
    // Which font supplies the Chinese characters depends on the machine, so the test asks only for
    // a face other than the typing one and a name that is not empty.
    EXPECT_NE(chinese.FaceId, latin.FaceId) << "the typing face has no Chinese; " << MachineFontNote(kCjkFamily);
    EXPECT_FALSE(chinese.FaceName.empty()) << "a font of this machine has the characters; "
                                           << MachineFontNote(kCjkFamily);
    EXPECT_EQ(fonts.Font[10], fonts.Font[9]) << "one font for the whole run";
    // An item for every character would go well beyond this limit, even if each character had the
    // right font.
    EXPECT_LE(fonts.FontItems, 4) << "a font item per run, the text after them restored";
    EXPECT_EQ(UndoList(*m_doc).size(), 1u);
}

TEST_F(TypingTest, EmptyClipboardPastesNothing) {
    Build("par\ntext \"abc\"\n");
    Caret(0, 1);
    // No clipboard service is installed at this point. The paste must leave the text alone and
    // also record no empty operation, which the user would have to undo without seeing any effect.
    PasteClipboard(*m_doc, TPastePlain::No, 0);
    EXPECT_EQ(Text(*m_doc, 0), "abc");
    EXPECT_TRUE(UndoList(*m_doc).empty());
}

} // namespace
