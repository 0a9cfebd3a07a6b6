/*
 * Tests the calculator at two levels. The first tests hand text to EvaluateExpression, which fills
 * a value and a TCalcState, and FormatCalcResult then turns both into the result text. The fixture
 * tests run CalculateSelection on a document, where the result goes to the clipboard, an error is
 * shown and its place selected, and without a selection the user is asked whether to look for an
 * expression. A recording clipboard and a scripted message dialog stand in for the real ones, so
 * the outcome can be read back.
 */
#include "editing/Calculator.h"

#include "editing/ClipboardServices.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every case of the table is evaluated alone, as one expression.
TEST(CalculatorEvaluateTest, Expressions) {
    struct Case { const char* Text; long double Value; const char* Why; };
    // A percentage refers to the value on its left before the operator is applied: 10 + 5% is 10 +
    // 0.5, 200 - 10% is 200 - 20, and 200 * 10% is 200 * 20 = 4000. Equal operators run left to
    // right, so 8 / 2 : 2 is 4 : 2 = 2.
    for (const Case& c : std::vector<Case>{
             {"2+3*4", 14, "products bind tighter"},
             {"(2+3)4", 20, "a bracket before a digit multiplies"},
             {"2(3)", 6, "a digit before a bracket multiplies"},
             {"2 (3)", 6, "also with spaces between"},
             {"(1)(2)", 2, "two brackets"},
             {"10 + 5%", 10.5L, "a percentage of the sum so far"},
             {"200 - 10%", 180, "subtracted percentage"},
             {"200 * 10%", 4000, "the percentage of the value to its left, then multiplied"},
             {"1,5 * 2", 3, "a comma is a decimal mark"},
             {"1.5 * 2", 3, "so is a full stop"},
             {"1E3 + 1", 1001, "an exponent"},
             {"2e-3", 0.002L, "an exponent with its sign is one number"},
             {"1e+2", 100, "an exponent with a plus"},
             {"-5 + 2", -3, "a leading sign"},
             {"8 / 2 : 2", 2, "both division marks, left to right"},
             {"3 \xB7 4", 12, "the middle dot multiplies"},
             {"/4", 0.25L, "a leading division inverts"},
             {"  7  ", 7, "spaces around"},
             {"10 - 2 - 3", 5, "left to right"},
         }) {
        SCOPED_TRACE(c.Why);
        long double value = 0;
        // A new state for each case, as it carries error and formatting details from the
        // evaluation.
        TCalcState state;
        ASSERT_TRUE(EvaluateExpression(c.Text, value, state)) << c.Text << ": " << state.Error;
        // EXPECT_NEAR compares doubles, hence the casts; the tolerance allows for decimals such as
        // 0.002 that have no exact binary form.
        EXPECT_NEAR(static_cast<double>(value), static_cast<double>(c.Value), 1e-12) << c.Text;
    }
}

TEST(CalculatorEvaluateTest, ErrorsWithPosition) {
    struct Case { const char* Text; const char* Error; int32_t Pos, Length; };
    // Positions count from 0 in the text. A division by zero is placed just after the divisor with
    // length 0: in "4 / (2-2) + 1" the closing bracket is at 8, so the position is 9. 1e4900 is
    // accepted by itself and only the product overflows, so that error spans all 14 characters,
    // while 1e5000 fails as a number.
    for (const Case& c : std::vector<Case>{
             {"2 x", "invalid number \"x\"", 2, 1},
             {"2*-3", "expression expected", 2, 0},
             {"1/0", "division by zero", 3, 0},
             {"4 / (2-2) + 1", "division by zero", 9, 0},
             {"(1+2", "closing bracket \")\" expected", 4, 0},
             {"", "expression expected", 0, 0},
             {"1.2.3", "invalid number \"1.2.3\"", 0, 5},
             {"nan", "invalid number \"nan\"", 0, 3},
             {"sqrt(4)", "invalid number \"sqrt(4)\"", 0, 7},
             {"1e4900 * 1e100", "overflow", 0, 14},
             {"1e5000", "overflow", 0, 6},
         }) {
        SCOPED_TRACE(c.Text);
        long double value = 0;
        TCalcState state;
        EXPECT_FALSE(EvaluateExpression(c.Text, value, state));
        EXPECT_EQ(state.Error, c.Error);
        EXPECT_EQ(state.ErrorPos, c.Pos);
        EXPECT_EQ(state.ErrorLength, c.Length);
    }
}

TEST(CalculatorEvaluateTest, LongNumbersAreCutInTheMessage) {
    long double value = 0;
    TCalcState state;
    // The text is 74 characters long and invalid because of its second decimal mark. The message
    // keeps the first 64 and adds dots.
    EXPECT_FALSE(EvaluateExpression(std::string(70, '1') + ".1.1", value, state));
    EXPECT_EQ(state.Error, "invalid number \"" + std::string(64, '1') + "...\"");
}

TEST(CalculatorEvaluateTest, DeepBracketsFailInsteadOfExhaustingTheStack) {
    // The brackets match and the value would be 1, so nesting depth alone makes this fail. It is
    // reported with the same word as a number that is too large.
    const std::string text = std::string(100000, '(') + "1" + std::string(100000, ')');
    long double value = 0;
    TCalcState state;
    EXPECT_FALSE(EvaluateExpression(text, value, state));
    EXPECT_EQ(state.Error, "overflow");
}

TEST(CalculatorEvaluateTest, ResultForms) {
    struct Case { const char* Text; const char* Result; };
    // "$" and "USD" go in front and the euro forms behind, even when the sign was typed first.
    // Amounts keep two decimals if the input had them, but a whole result drops them: 2.5 * 4
    // gives 10. Ten digits are still written out, while 1e10 and above switch to an exponent. The
    // pound literals are split because "4" is a hex digit and would otherwise join the escape.
    for (const Case& c : std::vector<Case>{
             {"5 dollars + 3", "$8"},
             {"\x80 12,50", "12.50 \x80"},
             {"3 usd", "USD3"},
             {"2 eur", "2 EUR"},
             {"10 euros / 4", "2.5 \x80"},
             {"\xA3" "4", "\xA3" "4"},
             {"7\xA5", "7\xA5"},
             {"1.25 + 1.25", "2.50"},
             {"1/3", "0.333333"},
             {"2.5 * 4", "10"},
             {"12345678912", "1.234568E+10"},
             {"-1e10", "-1.000000E+10"},
             {"9999999999", "9999999999"},
             {"0 - 0", "0"},
         }) {
        SCOPED_TRACE(c.Text);
        long double value = 0;
        TCalcState state;
        ASSERT_TRUE(EvaluateExpression(c.Text, value, state)) << state.Error;
        // Currency and decimals come from the state, so it has to be the one filled while
        // evaluating this same text.
        EXPECT_EQ(FormatCalcResult(value, state), c.Result);
    }
}

// The clipboard of the layers above, recorded: what the command put there.
class TRecordingClipboard final : public TClipboardService {
public:
    // The log lives outside the clipboard object because SetClipboardService takes ownership of
    // that object, and the test still has to read what was written. Setting Refuse makes Open
    // fail.
    struct TLog {
        std::string Text;
        std::vector<int32_t> Markers;
        bool Closed = false;
        bool Refuse = false;
    };
    explicit TRecordingClipboard(TLog& log) : m_log(log) {}
    bool Open(int32_t) override { return !m_log.Refuse; }
    void Close() override { m_log.Closed = true; }
    // Stays true even when Open refuses, so a refusal shows only in what Open returns.
    bool IsOpen() const override { return true; }
    bool HasFormat(int32_t) const override { return false; }
    TClipContentKind ContentKind() const override { return kClipNothing; }
    int32_t Locale() const override { return 0; }
    bool PastingHistoryItem() const override { return false; }
    int32_t HistoryItemFormat() const override { return 0; }
    bool PasteInto(int32_t, bool, TMemory&, int32_t&, int32_t&) override { return false; }
    void SetText(const std::string& text) override { m_log.Text = text; }
    void SetMarker(int32_t format) override { m_log.Markers.push_back(format); }

private:
    TLog& m_log;
};

class CalculatorTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        m_options = Options();
        ClearShownMessages();
        // The lambda reads m_answer when a message is shown, so a test can change the answer
        // between two calculations.
        SetMessageDialog([this](const TShownMessage&) { return TMessageAnswer(m_answer); });
        SetClipboardService(std::make_unique<TRecordingClipboard>(m_clipboard));
    }
    void TearDown() override {
        // The clipboard refers to m_clipboard and the dialog captures this, so both are removed
        // while the fixture still exists.
        SetClipboardService(nullptr);
        SetMessageDialog(nullptr);
        Options() = m_options;
        EditingTest::TearDown();
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const TShownMessage& m : ShownMessages())
            out.push_back(m.Text);
        return out;
    }
    TFragment Selected() { return m_doc->Selection.First(); }

    TOptions m_options;
    uint16_t m_answer = kResultOK;
    TRecordingClipboard::TLog m_clipboard;
};

TEST_F(CalculatorTest, ColumnOfAmountsGivesItsTotal) {
    BuildFromScript("par\ntext \"10\"\npar\ntext \"20\"\npar\ntext \"12.5\"\n");
    // Taken before the selection is made: the comparison is about the document's content, not
    // about what is selected.
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // The selected lines hold no operator between them; each paragraph is a value of its own and
    // they are added: 10 + 20 + 12.5 = 42.5.
    Select(0, 0, 2, 4);
    CalculateSelection(*m_doc);
    EXPECT_EQ(m_clipboard.Text, "42.5");
    EXPECT_EQ(m_clipboard.Markers, (std::vector<int32_t>{kClipFormatNonWholeWords}));
    EXPECT_TRUE(m_clipboard.Closed);
    EXPECT_EQ(SnapshotOf(*m_doc), before) << "the document is not changed";
    EXPECT_EQ(UndoCount(), 0u) << "nothing to undo";
}

TEST_F(CalculatorTest, CurrenciesAndDecimalsAcrossLines) {
    BuildFromScript("par\ntext \"$10.25\"\npar\ntext \"20\"\n");
    // One line with a dollar sign is enough to mark the total, and the two decimals of 10.25 are
    // kept in 30.25.
    Select(0, 0, 1, 2);
    CalculateSelection(*m_doc);
    EXPECT_EQ(m_clipboard.Text, "$30.25");
}

TEST_F(CalculatorTest, ErrorIsSelectedAndShown) {
    BuildFromScript("par\ntext \"sum: 4 / 0 + 1\"\n");
    // The expression starts at offset 5 and the error lies 5 characters into it, just after the 0,
    // which gives offset 10 in the paragraph. Its length is 0, so only a caret is left.
    Select(0, 5, 0, 14);
    CalculateSelection(*m_doc);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Calculation error: division by zero."}));
    EXPECT_TRUE(m_doc->Selection.IsCaretOnly());
    EXPECT_EQ(m_doc->Caret.Offset, 10) << "just after the divisor";
    EXPECT_EQ(m_clipboard.Text, "") << "nothing goes on the clipboard";

    ClearShownMessages();
    BuildFromScript("par\ntext \"1\"\npar\ntext \"(2) x\"\n");
    // The first line is valid, so the error position has to be counted from the start of the
    // second paragraph: "x" is at offset 4 with length 1.
    Select(0, 0, 1, 5);
    CalculateSelection(*m_doc);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Calculation error: invalid number \"x\"."}));
    EXPECT_EQ(Selected().Start, (TTextPos{1, 4, 0, 0})) << "in the paragraph of the failing part";
    EXPECT_EQ(Selected().End, (TTextPos{1, 5, 0, 0}));

    // The expression is valid this time. Text is still empty from the failures above, so a write
    // after the refused Open would show up as "2".
    m_clipboard.Refuse = true;
    BuildFromScript("par\ntext \"1+1\"\n");
    Select(0, 0, 0, 3);
    CalculateSelection(*m_doc);
    EXPECT_EQ(m_clipboard.Text, "") << "a clipboard that cannot be opened stays as it is";
}

TEST_F(CalculatorTest, WithoutSelection) {
    struct Case { const char* Text; int32_t Caret; uint16_t Answer; int32_t From, To; const char* Message; const char* Why; };
    // The caret lies inside the expression in the first two rows: "12 + 30" covers 13 to 20 and "5
    // dollars" 4 to 13. A null Message means that only the opening question appears; otherwise a
    // second message follows and From and To are not checked.
    for (const Case& c : std::vector<Case>{
             {"The total is 12 + 30 apples.", 18, kResultYes, 13, 20, nullptr, "the longest expression around"},
             {"Pay 5 dollars now", 6, kResultYes, 4, 13, nullptr, "currency words are part of it"},
             {"nothing here", 3, kResultYes, 0, 0,
              "Quillane could not detect any calculable expression in this document.\rPlease, select the desired "
              "expression manually and try again.",
              "nothing to detect"},
             {"12 + 30", 3, kResultNo, 3, 3,
              "The \"calculate expression\" operation can only be applied to a selection of text.\rMake a selection "
              "and try again.",
              "answered No"},
         }) {
        SCOPED_TRACE(c.Why);
        ClearShownMessages();
        m_answer = c.Answer;
        m_clipboard.Text.clear();
        BuildFromScript(std::string("par\ntext \"") + c.Text + "\"\n");
        Caret(0, c.Caret);
        CalculateSelection(*m_doc);
        const std::vector<std::string> shown = Messages();
        // Stops the test here when nothing was shown, since front() needs at least one message.
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown.front().find("No calculable expression is currently selected"), std::string::npos);
        if (c.Message) {
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1], c.Message);
        } else {
            EXPECT_EQ(shown.size(), 1u);
            EXPECT_EQ(Selected().Start.Offset, c.From);
            EXPECT_EQ(Selected().End.Offset, c.To);
        }
        EXPECT_EQ(m_clipboard.Text, "") << "detection only selects";
    }
}

} // namespace
