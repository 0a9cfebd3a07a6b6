/*
 * Converts letter case, keyboard layout and character set through the convert-text command, and
 * checks what changes and what must stay: formats, marks, paragraphs, selection and undo steps. A
 * test builds a document from a script, sets a selection or caret, runs the conversion and reads
 * the model back. The fixture captures message boxes instead of waiting for an answer, and puts
 * the global options, the conversion services and the desktop layouts back afterwards. Expected
 * text is in single-byte code page characters, so a letter outside ASCII appears as one escaped
 * byte.
 */
#include "editing/ConvertText.h"

#include "document/Fields.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/Marks.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/KeyboardLayouts.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/KeyboardLayouts.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compared as a whole with the message shown, so the operation name, its quotes and the carriage
// return between the sentences all count.
constexpr const char* kNeedsSelection =
    "The \"upper case\" operation can only be applied to a selection of text.\rMake a selection and try again.";

class ConvertTextTest : public EditingTest {
protected:
    // The options are copied once the base fixture has started the shared services. Old messages
    // are cleared so that a test sees its own, and the dialog answers OK at once so that no test
    // waits for a user.
    void SetUp() override {
        EditingTest::SetUp();
        m_options = Options();
        ClearShownMessages();
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultOK); });
    }
    // The document goes first, while the services and options it ran with are still in place.
    // Resetting the conversion services also drops a layout chooser that refers to a finished
    // test's local variables. The base fixture comes last because it takes down the services
    // underneath.
    void TearDown() override {
        m_doc.reset();
        SetMessageDialog(nullptr);
        ResetConvertTextServices();
        platform::SetDesktopLayoutsOverride(std::nullopt);
        Options() = m_options;
        EditingTest::TearDown();
    }
    // A null choice leaves the command to its default mode, and the default flag asks for the
    // selection to be restored, which several tests rely on when they convert again or look at the
    // selection.
    void Convert(uint8_t kind, const TConvertTextChoice* choice = nullptr, uint16_t flags = kConvertRestoreSelection) {
        ExecuteCommand(*m_doc, TConvertTextArgs{nullptr, nullptr, kind, flags, choice});
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const TShownMessage& m : ShownMessages())
            out.push_back(m.Text);
        return out;
    }
    // The character's font slot is an index into the font manager, so charset and face name are
    // read from the entry and not from the format itself.
    const TRegFont& FontOf(int32_t par, int32_t index) {
        return FontManager().Entry(FormatOfChar(*m_doc, par, index)[kCharFont]);
    }

    TOptions m_options;
};

TEST_F(ConvertTextTest, CaseKinds) {
    struct Case { const char* Text; uint8_t Kind; const char* Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"Hello World 42", kConvertUpperCase, "HELLO WORLD 42", "upper"},
             {"Hello World 42", kConvertLowerCase, "hello world 42", "lower"},
             {"Hello wORLD", kConvertInvertCase, "hELLO World", "invert"},
             {"caf\u00E9 \u00C9t\u00E9", kConvertUpperCase, "CAF\xC9 \xC9T\xC9", "accented letters of code page 1252"},
             {"\u00DF", kConvertUpperCase, "\xDF", "a capital the code page lacks keeps the letter"},
             {"THE NASA REPORT. it said NASA was late.", kConvertSentenceCase,
              "The nasa report. It said NASA was late.", "sentence case: a shouted sentence is lowered"},
             {"\"hello there.\" yes", kConvertSentenceCase, "\"Hello there.\" Yes",
              "sentence case passes over leading punctuation"},
             {"the quick BROWN fox", kConvertHeadingCase, "The Quick BROWN Fox", "heading case keeps acronyms"},
             {"THE QUICK FOX", kConvertHeadingCase, "The Quick Fox", "a shouted heading is lowered"},
             {"don't stop", kConvertHeadingCase, "Don't Stop", "an apostrophe stays inside the word"},
         }) {
        SCOPED_TRACE(c.Why);
        // The script puts text between quotes, so a quote inside a case has to be escaped or it
        // would end the text early.
        std::string quoted;
        for (const char ch : std::string(c.Text))
            quoted += ch == '"' ? std::string("\\\"") : std::string(1, ch);
        BuildFromScript("par\ntext \"" + quoted + "\"\n");
        // The length comes from the built paragraph because the literal can be longer than the
        // stored text: the accented sample has 8 characters but takes 11 bytes in UTF-8.
        const int32_t n = static_cast<int32_t>(Text(*m_doc, 0).size());
        Select(0, 0, 0, n);
        Convert(c.Kind);
        EXPECT_EQ(Text(*m_doc, 0), c.Expected);
        EXPECT_EQ(UndoCount(), 1u) << "one undo step";
    }
}

TEST_F(ConvertTextTest, PartOfAWordInSentenceAndHeadingCase) {
    // Only the selected part changes; the word around it still decides.
    BuildFromScript("par\ntext \"one twO three\"\n");
    // Offsets 5 to 13 cover "wO three". The "t" at 4 lies outside but still begins the word, so
    // "wO" is lowered as the inside of a word, while "three" starts within the range and gets its
    // capital.
    Select(0, 5, 0, 13);
    Convert(kConvertHeadingCase);
    EXPECT_EQ(Text(*m_doc, 0), "one two Three");
}

TEST_F(ConvertTextTest, FormatsMarksAndParagraphsStay) {
    BuildFromScript("par align=center\ntext \"ab\" bold\ntext \"cd\"\nbookmark B\ntext \"ef\"\nendbookmark B\n"
                    "par align=right\ntext \"gh\" italic\npar\ntext \"ij\"\n");
    const TModelSnapshot before = SnapshotOf(*m_doc);
    TFragment bookmarkBefore;
    // The same handle is used again after the conversion, so the bookmark object has to survive
    // the replaced text as well as keep its range.
    const TObjectHandle bookmark = m_doc->Fields.FindBookmark("B");
    ASSERT_TRUE(MarkRange(*m_doc, bookmark, bookmarkBefore));
    // From inside the first paragraph to after the second paragraph's mark.
    Select(0, 1, 2, 0);
    Convert(kConvertUpperCase);

    EXPECT_EQ(Texts(*m_doc), (std::vector<std::string>{"aBCDEF", "GH", "ij"}));
    EXPECT_EQ(CharSlot(0, 1, kCharBold), 1) << "bold stays";
    EXPECT_EQ(CharSlot(0, 2, kCharBold), 0);
    EXPECT_EQ(CharSlot(1, 0, kCharItalic), 1) << "italic stays";
    EXPECT_EQ(CharSlot(1, 2, kCharBold), 0) << "the mark after the range keeps its own format";
    EXPECT_EQ(CharSlot(1, 2, kCharItalic), 0);
    EXPECT_EQ(m_doc->Par(0).Format[kParAlignment], 1);
    EXPECT_EQ(m_doc->Par(1).Format[kParAlignment], 2) << "the paragraph mark was not converted away";
    EXPECT_EQ(m_doc->ParCount(), 3);
    TFragment bookmarkAfter;
    ASSERT_TRUE(MarkRange(*m_doc, bookmark, bookmarkAfter));
    EXPECT_EQ(bookmarkAfter.Start, bookmarkBefore.Start);
    EXPECT_EQ(bookmarkAfter.End, bookmarkBefore.End);
    EXPECT_FALSE(m_doc->Selection.IsCaretOnly()) << "flag 2 gives the selection back";

    // Taken before the undo, so that redo is held to the exact result of the first run and not
    // just to the upper-case text.
    const TModelSnapshot after = SnapshotOf(*m_doc);
    Undo(*m_doc);
    EXPECT_EQ(SnapshotOf(*m_doc), before) << "one undo step takes it all back";
    Redo(*m_doc);
    EXPECT_EQ(SnapshotOf(*m_doc), after);
}

TEST_F(ConvertTextTest, TextAfterTheRangeKeepsItsFormat) {
    struct Case { int32_t From, To; const char* Why; };
    for (const Case& c : std::vector<Case>{{0, 4, "from the paragraph's start to its mark"},
                                           {1, 3, "inside the paragraph"},
                                           {0, 2, "the first run alone"}}) {
        SCOPED_TRACE(c.Why);
        BuildFromScript("par\ntext \"ab\" bold\ntext \"cd\" italic\n");
        std::vector<std::vector<int32_t>> before;
        // The text is "abcd", so indexes 0 to 3 are its characters and 4 is the paragraph mark,
        // whose format must survive too.
        for (int32_t i = 0; i <= 4; ++i) {
            const TCharFormat f = FormatOfChar(*m_doc, 0, i);
            // Every slot is copied by value, since the conversion below works on the same
            // document. A format bleeding over from a neighbouring run then shows in whichever
            // slot it hits.
            before.emplace_back(f.Slot.begin(), f.Slot.end());
        }
        Select(0, c.From, 0, c.To);
        Convert(kConvertUpperCase);
        for (int32_t i = 0; i <= 4; ++i) {
            const TCharFormat f = FormatOfChar(*m_doc, 0, i);
            EXPECT_EQ(std::vector<int32_t>(f.Slot.begin(), f.Slot.end()), before[size_t(i)]) << "character " << i;
        }
    }
}

TEST_F(ConvertTextTest, WithoutSelection) {
    BuildFromScript("par\ntext \"one two. three four\"\n");
    Options().FmtWithoutSel = true;
    Caret(0, 5);
    Convert(kConvertUpperCase);
    EXPECT_EQ(Text(*m_doc, 0), "one TWO. three four") << "the word at the caret";
    EXPECT_EQ(m_doc->Caret.Offset, 5) << "the caret stays";
    EXPECT_TRUE(m_doc->Selection.IsCaretOnly()) << "the word is not left selected";

    // Offset 12 is inside "three", whose sentence starts at 9. The capitals in "TWO" belong to the
    // sentence before and therefore stay.
    Caret(0, 12);
    Convert(kConvertSentenceCase);
    EXPECT_EQ(Text(*m_doc, 0), "one TWO. Three four") << "sentence case takes the sentence";

    Options().FmtWithoutSel = false;
    Caret(0, 1);
    // Two conversions have already been recorded, so the refusal is measured against the current
    // count and not against zero.
    const size_t steps = UndoCount();
    Convert(kConvertUpperCase);
    EXPECT_EQ(Text(*m_doc, 0), "one TWO. Three four");
    EXPECT_EQ(UndoCount(), steps) << "nothing changed, nothing to undo";
    // An exact match with one message also shows that the two conversions made with the option on
    // displayed none.
    EXPECT_EQ(Messages(), (std::vector<std::string>{kNeedsSelection}));
}

TEST_F(ConvertTextTest, KeyboardLayoutRoundTrip) {
    platform::SetDesktopLayoutsOverride(std::string("us,ru"), std::string());
    BuildFromScript("par\ntext \"ghbdtn\" font=Arial\ntext \" ok\"\n");
    Select(0, 0, 0, 6);
    // Mode 2 takes the layouts from the choice itself: source 0 is "us" and target 1 is "ru", in
    // the order given to the override.
    const TConvertTextChoice toRussian{2, 0, 1, 0};
    Convert(kConvertKeyboardLayout, &toRussian);
    // Each letter is replaced by the one on the same key: g, h, b, d, t, n become bytes EF, F0,
    // E8, E2, E5, F2. These bytes read as Russian only with the charset checked below.
    EXPECT_EQ(Text(*m_doc, 0), "\xEF\xF0\xE8\xE2\xE5\xF2 ok") << "the same keys in Russian, code page 1251";
    EXPECT_EQ(AnsiToWide(Text(*m_doc, 0).substr(0, 6), 1251), u"\u043F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(CharSlot(0, 0, kCharLanguage), 0x0419);
    EXPECT_EQ(FontOf(0, 0).Charset, kRussianCharset);
    EXPECT_EQ(FontOf(0, 0).FaceName, "Arial") << "the same face";
    EXPECT_NE(CharSlot(0, 7, kCharLanguage), 0x0419) << "the text after the range keeps its language";
    EXPECT_EQ(LayoutManager().ActiveLayout(), 0x04190419u) << "typing goes on in Russian";

    // Mode 0: from the active layout to the one before it.
    Select(0, 0, 0, 6);
    // This depends on the conversion above having made Russian the active layout; from there the
    // previous one is "us", which brings back the Latin letters, language and charset.
    Convert(kConvertKeyboardLayout);
    EXPECT_EQ(Text(*m_doc, 0), "ghbdtn ok");
    EXPECT_EQ(CharSlot(0, 0, kCharLanguage), 0x0409);
    EXPECT_EQ(FontOf(0, 0).Charset, kAnsiCharset);
    EXPECT_EQ(LayoutManager().ActiveLayout(), 0x04090409u);
}

TEST_F(ConvertTextTest, KeyboardLayoutChoice) {
    platform::SetDesktopLayoutsOverride(std::string("us,ru"), std::string());
    BuildFromScript("par\ntext \"ghbdtn\"\n");
    // Starting at -1 makes the checks for 0 and 1 fail if the chooser is never called.
    int32_t offeredSource = -1, offeredTarget = -1;
    // Mode 1 asks this service, which receives the proposed pair by reference; returning false
    // stands for the user cancelling.
    ConvertTextServices().ChooseKeyLayouts = [&](int32_t& source, int32_t& target) {
        offeredSource = source;
        offeredTarget = target;
        return false;
    };
    Select(0, 0, 0, 6);
    const TConvertTextChoice choose{1, 0, 0, 0};
    Convert(kConvertKeyboardLayout, &choose);
    EXPECT_EQ(offeredSource, 0);
    EXPECT_EQ(offeredTarget, 1);
    EXPECT_EQ(Text(*m_doc, 0), "ghbdtn") << "cancelled: nothing changes";
    EXPECT_EQ(UndoCount(), 0u);

    // Two layouts give indexes 0 and 1, so target 5 names none of them.
    const TConvertTextChoice outOfRange{2, 0, 5, 0};
    Convert(kConvertKeyboardLayout, &outOfRange);
    EXPECT_EQ(Text(*m_doc, 0), "ghbdtn") << "an index the list lacks ends the operation";
}

TEST_F(ConvertTextTest, SingleLayoutIsRefused) {
    // With one layout there is nothing to convert to, so the command must explain itself and leave
    // the text alone.
    platform::SetDesktopLayoutsOverride(std::string("us"), std::string());
    BuildFromScript("par\ntext \"ghbdtn\"\n");
    Select(0, 0, 0, 6);
    Convert(kConvertKeyboardLayout);
    EXPECT_EQ(Text(*m_doc, 0), "ghbdtn");
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "The \"convert between keyboard layouts\" operation requires at least two keyboard "
                              "layouts to be installed."}));
}

TEST_F(ConvertTextTest, CharacterSetMove) {
    BuildFromScript("par\ntext \"abc\" font=Arial\ntext \"def\" font=\"Times New Roman\"\n");
    Select(0, 1, 0, 5);
    // The last field picks the target set: a negative value is a code page, so -1253 gives Greek,
    // and a positive one is a locale, as with 0x0419 below.
    const TConvertTextChoice greek{0, 0, 0, -1253};
    Convert(kConvertCharset, &greek);
    EXPECT_EQ(Text(*m_doc, 0), "abcdef") << "characters unchanged";
    // The range 1 to 5 covers "bcde" across both fonts, so indexes 0 and 5 are the nearest
    // characters outside it and would show a change that spilled over.
    EXPECT_EQ(FontOf(0, 0).Charset, kAnsiCharset) << "before the range";
    EXPECT_EQ(FontOf(0, 1).Charset, kGreekCharset);
    EXPECT_EQ(FontOf(0, 1).FaceName, "Arial");
    EXPECT_EQ(FontOf(0, 4).Charset, kGreekCharset) << "a font change inside the range moves too";
    EXPECT_EQ(FontOf(0, 4).FaceName, "Times New Roman");
    EXPECT_EQ(FontOf(0, 5).Charset, kAnsiCharset) << "after the range";

    // Character 0 was left out of the Greek move and is still ANSI, so a Russian charset here can
    // come from this second conversion alone.
    Select(0, 0, 0, 1);
    const TConvertTextChoice russianLocale{0, 0, 0, 0x0419};
    Convert(kConvertCharset, &russianLocale);
    EXPECT_EQ(FontOf(0, 0).Charset, kRussianCharset) << "by locale";
}

} // namespace
