/*
 * Works out arithmetic written in document text and puts the total on the clipboard, or finds and
 * selects such text around the caret. Evaluation recurses over index ranges of one 8-bit string: a
 * range splits at its loosest operators first, its pieces go back through the same method, and
 * what cannot be split is read as a number. Currencies and two-decimal spelling gather in a shared
 * TCalcState, which later shapes the printed result. Errors travel as exceptions up to
 * EvaluateExpression, which stores them in that state. Their positions lead back to the paragraph
 * because document text is converted one byte per character.
 */
#include "editing/Calculator.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/ClipboardServices.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace {

constexpr int32_t kEventCalculated = 2660;
constexpr uint8_t kMsgDetectExpression = 34;
// Brackets nest no deeper than this, so that no text can exhaust the stack.
constexpr int32_t kMaxDepth = 200;
constexpr uint8_t kMiddleDot = 0xB7;

// Longer words stand before the words they contain: were "dollar" taken out first, "dollars" would
// leave an "s" behind and fail as a number. The entries are lower case because Number lowers only
// the text's letters when it compares, and an entry's index is its bit in TCalcState::Currencies.
constexpr std::array<std::string_view, kCurrencyCount> kCurrencyTexts{
    "dollars", "dollar", "euros", "euro", "usd", "eur", "$", "\x80", "\xA3", "\xA5"};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Letters of code page 1252.
bool IsLetter(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // From 0xC0 on the code page holds letters, except the multiplication sign 0xD7 and the
    // division sign 0xF7.
    if (c >= 0xC0)
        return c != 0xD7 && c != 0xF7;
    return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

bool IsProductOperator(uint8_t c) { return c == '*' || c == '/' || c == ':' || c == kMiddleDot; }
bool IsDivision(uint8_t c) { return c == '/' || c == ':'; }

// Bytes from 0x80 on pass unchanged, so the currency signs among them compare as they are.
uint8_t LowerAsciiByte(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Pos counts from the start of the whole expression, not of the range that failed, so no level has
// to correct it while the exception passes up.
struct ECalcError {
    std::string Message;
    int32_t Pos;
    int32_t Length;
};

// Ranges run from "from" up to but not including "to", as indexes into one text. The text and the
// state are not copied and must outlive the evaluator.
class TEvaluator {
public:
    TEvaluator(std::string_view text, TCalcState& state) : m_text(text), m_state(state) {}

    long double Evaluate(int32_t from, int32_t to, int32_t depth, bool& empty, bool& percent);

private:
    uint8_t At(int32_t i) const { return static_cast<uint8_t>(m_text[size_t(i)]); }
    [[noreturn]] static void Fail(std::string message, int32_t pos, int32_t length) {
        throw ECalcError{std::move(message), pos, length};
    }
    // Applied to the running value in the loops of sums and products, so that an overflow is
    // reported there instead of going on as infinity.
    static long double Checked(long double value, int32_t from, int32_t to) {
        if (!std::isfinite(value))
            Fail("overflow", from, to - from);
        return value;
    }
    bool SplitsSum(int32_t k, int32_t from, int32_t to) const;
    bool IsImplicitPoint(int32_t last, int32_t k, int32_t to) const;
    long double Sum(int32_t from, int32_t to, int32_t depth, bool lead, const std::vector<int32_t>& splits);
    long double Number(int32_t from, int32_t to, bool& empty);

    std::string_view m_text;
    TCalcState& m_state;
};

// A sign right after the "E" of a number's exponent belongs to the number.
bool TEvaluator::SplitsSum(int32_t k, int32_t from, int32_t to) const {
    // In "1E+5" the sign at index 2 has "1E" before it and a digit after it, so it does not split.
    // In "1E + 5" the space before the sign makes it an ordinary plus.
    const bool exponent = k - 2 >= from && (At(k - 1) == 'E' || At(k - 1) == 'e') && IsDigit(At(k - 2)) &&
                          k + 1 < to && IsDigit(At(k + 1));
    return !exponent;
}

// Whether a factor begins at k without an operator before it; `last` is the
// last character before k that is not a space.
bool TEvaluator::IsImplicitPoint(int32_t last, int32_t k, int32_t to) const {
    const uint8_t p = At(last);
    const uint8_t c = At(k);
    const bool spaces = last < k - 1;
    if (p == ')')
        return IsLetter(c) || IsDigit(c) || c == '(';
    if (IsDigit(p)) {
        if (c == '(')
            return true;
        // Two numbers with a space between them are not multiplied: "1 000" stays one piece, which
        // Number then refuses.
        if (!IsLetter(c))
            return false;
        // After a space even an "E" starts a word, as in "5 EUR".
        if (spaces)
            return true;
        // In "5E3" and "5E+3" the letter belongs to the number. In "5eur" a "u" follows it, so the
        // currency word becomes a factor of its own.
        const bool exponent =
            (c == 'E' || c == 'e') && k + 1 < to && (At(k + 1) == '+' || At(k + 1) == '-' || IsDigit(At(k + 1)));
        return !exponent;
    }
    // "usd 5" becomes two factors, 1 and 5. In "usd5" the word stays with the digits and Number
    // strips it.
    return IsLetter(p) && spaces && (IsLetter(c) || IsDigit(c));
}

// The splits are the positions of the binary signs in ascending order. A lead sign stands exactly
// at "from", because Evaluate has trimmed the range before calling.
long double TEvaluator::Sum(int32_t from, int32_t to, int32_t depth, bool lead, const std::vector<int32_t>& splits) {
    bool empty = false, percent = false;
    const int32_t firstEnd = splits.empty() ? to : splits.front();
    long double sum = Evaluate(lead ? from + 1 : from, firstEnd, depth + 1, empty, percent);
    // The opening minus covers the first term alone: "-2+5" gives 3.
    if (lead && At(from) == '-')
        sum = -sum;
    for (size_t j = 0; j < splits.size(); ++j) {
        const int32_t end = j + 1 < splits.size() ? splits[j + 1] : to;
        long double term = Evaluate(splits[j] + 1, end, depth + 1, empty, percent);
        // A percentage is taken of the sum so far, not of the first term: "100+10%+10%" goes from
        // 100 to 110 and then to 121.
        if (percent)
            term = sum * term * 0.01L;
        sum = Checked(At(splits[j]) == '+' ? sum + term : sum - term, from, to);
    }
    return sum;
}

// Tries sum, product, percentage, bracket and number in that order, which is what gives the
// operators their precedence. On return, empty means that the range held currency words without a
// number, and percent that the value is a percentage not yet scaled.
long double TEvaluator::Evaluate(int32_t from, int32_t to, int32_t depth, bool& empty, bool& percent) {
    while (from < to && At(from) == ' ')
        ++from;
    while (to > from && At(to - 1) == ' ')
        --to;
    // Both flags are cleared on every call, so callers can pass the same variables for one term
    // after another.
    empty = false;
    percent = false;
    if (from == to)
        Fail("expression expected", to, 0);
    // Every recursion counts, not just brackets: a bracket around a sum costs one level for its
    // inside and another for the terms.
    if (depth > kMaxDepth)
        Fail("overflow", from, to - from);

    // "+" and "-" bind loosest.
    {
        std::vector<int32_t> splits;
        bool lead = false, seen = false;
        // Signs inside brackets are left to the deeper call. A stray ")" takes the level below 0,
        // which stops further splitting, so "1)+2" reaches Number whole and is refused.
        int32_t level = 0;
        for (int32_t k = from; k < to; ++k) {
            const uint8_t c = At(k);
            if (level == 0 && (c == '+' || c == '-')) {
                // A sign before anything else is the lead sign; later ones are binary, even right
                // after another operator. "2*-3" therefore splits into "2*" and "3" and fails for
                // want of a factor, while "2*(-3)" works.
                if (!seen)
                    lead = true;
                else if (SplitsSum(k, from, to))
                    splits.push_back(k);
                seen = true;
                continue;
            }
            if (c == '(')
                ++level;
            else if (c == ')')
                --level;
            seen = seen || c != ' ';
        }
        if (lead || !splits.empty())
            return Sum(from, to, depth, lead, splits);
    }

    // Then the multiplication points, written or implied.
    struct TPoint {
        int32_t End;   // where the factor before it ends
        int32_t Start; // where the factor after it begins
        uint8_t Op;
    };
    // A written operator occupies one character, so the next factor starts at k + 1. An implied
    // point has no width, and both of its positions are k.
    std::vector<TPoint> points;
    // An operator that opens the range: "/4" is read as 1/4, and "*4" as 4.
    uint8_t leading = 0;
    int32_t level = 0, last = -1;
    for (int32_t k = from; k < to; ++k) {
        const uint8_t c = At(k);
        if (level == 0 && IsProductOperator(c)) {
            if (last < 0)
                leading = c;
            else
                points.push_back({k, k + 1, c});
            // Recording the operator as the last character keeps an implied point from being added
            // right after a written one.
            last = k;
            continue;
        }
        if (level == 0 && c != ' ' && last >= 0 && !IsProductOperator(At(last)) && IsImplicitPoint(last, k, to))
            points.push_back({k, k, '*'});
        if (c == '(')
            ++level;
        else if (c == ')')
            --level;
        if (c != ' ')
            last = k;
    }
    // Written and implied points rank equally and are applied from left to right: "6/2(3)" is 3
    // times 3, which is 9.
    if (leading != 0 || !points.empty()) {
        bool factorEmpty = false, factorPercent = false;
        const int32_t firstEnd = points.empty() ? to : points.front().End;
        long double product = Evaluate(leading ? from + 1 : from, firstEnd, depth + 1, factorEmpty, factorPercent);
        // Currency words may also come first: in "usd 5" the first factor holds no number and must
        // count as 1, or the product would be 0.
        if (factorEmpty)
            product = 1;
        if (IsDivision(leading)) {
            // Tested before dividing, as the quotient would otherwise be an infinity and be
            // reported as an overflow.
            if (product == 0)
                Fail("division by zero", firstEnd, 0);
            product = 1 / product;
        }
        for (size_t j = 0; j < points.size(); ++j) {
            int32_t end = j + 1 < points.size() ? points[j + 1].End : to;
            long double factor = Evaluate(points[j].Start, end, depth + 1, factorEmpty, factorPercent);
            // Currency words alone: "5 dollars" is 5 times 1.
            if (factorEmpty)
                factor = 1;
            if (factorPercent)
                factor = product * factor * 0.01L;
            if (IsDivision(points[j].Op)) {
                if (factor == 0) {
                    // Puts the error right behind the divisor: in "6/0 *2" the factor's range ends
                    // at 4, and skipping the space gives 3.
                    while (end > points[j].Start && At(end - 1) == ' ')
                        --end;
                    Fail("division by zero", end, 0);
                }
                product /= factor;
            } else {
                product *= factor;
            }
            product = Checked(product, from, to);
        }
        return product;
    }

    // A factor: a percentage, a bracket or a number.
    bool innerEmpty = false, innerPercent = false;
    // The value is passed up unscaled, since this level does not know what it is a percentage of;
    // Sum does.
    if (At(to - 1) == '%') {
        const long double value = Evaluate(from, to - 1, depth + 1, innerEmpty, innerPercent);
        percent = true;
        return value;
    }
    if (At(from) == '(') {
        // An unclosed bracket keeps the level above 0 to the end, so "(1+2" is split by neither
        // scan and arrives here whole.
        if (At(to - 1) != ')')
            Fail("closing bracket \")\" expected", to, 0);
        return Evaluate(from + 1, to - 1, depth + 1, innerEmpty, innerPercent);
    }
    return Number(from, to, empty);
}

// A run of digits with one decimal mark and an optional exponent.
bool IsNumberText(const std::string& s) {
    // Digits on both sides of the mark are counted together, so "5." and ".5" are numbers and "."
    // is not.
    size_t i = 0, digits = 0;
    while (i < s.size() && IsDigit(static_cast<uint8_t>(s[i])))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(static_cast<uint8_t>(s[i])))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponent = 0;
        while (i < s.size() && IsDigit(static_cast<uint8_t>(s[i])))
            ++i, ++exponent;
        // An "E" without digits is refused, so that "1E" is not read as 1.
        if (exponent == 0)
            return false;
    }
    // Anything left over spoils the number. A second mark does so too, so "1,234.50" with its
    // grouping comma is refused.
    return i == s.size();
}

std::string Trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ')
        ++a;
    while (b > a && s[b - 1] == ' ')
        --b;
    return std::string(s.substr(a, b - a));
}

// Takes the currency words out, notes them in the state and reads the rest. The words may stand
// before or after the digits without a space, as in "$5" and "5usd".
long double TEvaluator::Number(int32_t from, int32_t to, bool& empty) {
    const std::string_view written = m_text.substr(size_t(from), size_t(to - from));
    std::string s(written);
    for (size_t index = 0; index < kCurrencyTexts.size(); ++index) {
        const std::string_view word = kCurrencyTexts[index];
        for (size_t at = 0; at + word.size() <= s.size();) {
            bool match = true;
            for (size_t k = 0; k < word.size() && match; ++k)
                match = LowerAsciiByte(static_cast<uint8_t>(s[at + k])) == static_cast<uint8_t>(word[k]);
            if (!match) {
                ++at;
                continue;
            }
            // The index stays where it is, because the text after the word has moved into its
            // place.
            s.erase(at, word.size());
            m_state.Currencies |= static_cast<uint16_t>(1u << index);
        }
    }
    s = Trimmed(s);
    // The caller replaces this 0 by 1 where the words are a factor of a product.
    if (s.empty()) {
        empty = true;
        return 0;
    }
    // Either mark reads as the decimal separator, in any locale.
    std::replace(s.begin(), s.end(), ',', '.');
    long double value = 0;
    // The shape is checked first because from_chars alone would also take words such as "inf" and
    // "nan", or stop halfway through the text.
    const auto [end, error] = IsNumberText(s) ? std::from_chars(s.data(), s.data() + s.size(), value)
                                              : std::from_chars_result{s.data(), std::errc::invalid_argument};
    if (error == std::errc::result_out_of_range)
        Fail("overflow", from, to - from);
    if (error != std::errc() || end != s.data() + s.size()) {
        // The message quotes the text as written, with its currency words, and shortens it after
        // 64 bytes; the error range still covers the whole.
        std::string shown(written);
        if (shown.size() > 64)
            shown = shown.substr(0, 64) + "...";
        Fail("invalid number \"" + shown + "\"", from, to - from);
    }
    // In "12.50" the third character from the end is the mark. Number needs a digit before it, so
    // ".50" does not count.
    if (s.size() > 3 && s[s.size() - 3] == '.')
        m_state.TwoDecimals = true;
    return value;
}

// One byte of code page 1252 per character of the paragraph, "?" where the
// code page has none, so that offsets in the text are offsets in the paragraph.
std::string PartText(TDoc& doc, int32_t par, int32_t from, int32_t to) {
    TPar& p = doc.Par(par);
    p.BuildWideText();
    std::string text;
    for (int32_t i = from; i < to; ++i) {
        const char16_t c = p.WideChar(i);
        if (c < 0x80) {
            text += static_cast<char>(c);
            continue;
        }
        std::string ansi;
        // The byte must turn back into the same character, so a mere look-alike does not pass. A
        // "?" fits no number, which makes the evaluation fail at that place rather than skip the
        // character.
        const bool exact = WideToAnsi(std::u16string(1, c), 1252, ansi) == 1 && ansi.size() == 1 &&
                           AnsiToWide(ansi, 1252) == std::u16string(1, c);
        text += exact ? ansi[0] : '?';
    }
    return text;
}

void SelectInParagraph(TDoc& doc, int32_t par, int32_t from, int32_t to) {
    // The index of the paragraph mark, which is the furthest an end may go. The paragraph must
    // have at least its mark, as the clamps need a last index of 0 or more.
    const int32_t last = doc.Par(par).CharCount() - 1;
    from = std::clamp(from, 0, last);
    to = std::clamp(to, from, last);
    doc.SetSelection(par, from, TDoc::kSelReplace, to, par);
    doc.Caret = TTextPos{par, from, 0, 0};
    doc.ScrollCaretIntoView(0);
}

} // namespace

// The value is not assigned when the evaluation throws. The state is cleared first, so a caller
// may reuse one from an earlier call.
bool EvaluateExpression(std::string_view text, long double& value, TCalcState& state) {
    state = TCalcState{};
    try {
        TEvaluator evaluator(text, state);
        bool empty = false, percent = false;
        value = evaluator.Evaluate(0, static_cast<int32_t>(text.size()), 0, empty, percent);
        // The reciprocal of an opening "/" is not passed through Checked when no other factor
        // follows, so an infinity from it is caught here.
        if (!std::isfinite(value))
            throw ECalcError{"overflow", 0, static_cast<int32_t>(text.size())};
        return true;
    } catch (const ECalcError& e) {
        state.Error = e.Message;
        state.ErrorPos = e.Pos;
        state.ErrorLength = e.Length;
    } catch (const std::exception&) {
        // A failure of the library, such as a lack of memory, becomes an ordinary error without a
        // place in the text.
        state.Error = "unknown error";
        state.ErrorPos = 0;
        state.ErrorLength = 0;
    }
    return false;
}

bool TryEvaluate(TDoc& doc, std::string_view text, int32_t par, int32_t offset, bool silent, long double& value,
                 TCalcState& state) {
    if (EvaluateExpression(text, value, state))
        return true;
    if (!silent) {
        // The error is selected before the message appears, so the place can be seen while it is
        // read. Adding the offset turns positions in the text into positions in the paragraph.
        SelectInParagraph(doc, par, offset + state.ErrorPos, offset + state.ErrorPos + state.ErrorLength);
        ShowError("Calculation error: " + state.Error + ".");
    }
    return false;
}

std::string FormatCalcResult(long double sum, const TCalcState& state) {
    if (sum == 0)
        sum = 0; // no "-0"
    char buffer[128];
    std::string text;
    if (std::fabs(sum) < 1e10L) {
        std::snprintf(buffer, sizeof buffer, "%.6Lf", sum);
        text = buffer;
        // Two decimals written stay two decimals: 12.50, not 12.5.
        int32_t removable = state.TwoDecimals ? 4 : 6;
        // With 12.5 the buffer holds 12.500000: six removable zeros allow 12.5, four stop at
        // 12.50. A whole 12 loses all six and then its mark below.
        while (removable-- > 0 && !text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    } else {
        // The zeros stay in this form, as in 1.000000E+10, which the evaluator can read again.
        std::snprintf(buffer, sizeof buffer, "%.6LE", sum);
        text = buffer;
    }
    const std::string separator = LocalizeDecimalSeparator(".");
    if (const size_t dot = text.find('.'); dot != std::string::npos && separator != ".")
        text.replace(dot, 1, separator);

    auto has = [&](std::initializer_list<TCurrency> list) {
        for (TCurrency c : list)
            if (state.Currencies & (1u << c))
                return true;
        return false;
    };
    // Amounts are not converted. With mixed currencies the first matching rule names the whole
    // result, so "5 dollars + 3 euros" gives $8.
    if (has({kCurrencyDollars, kCurrencyDollar, kCurrencyDollarSign}))
        return "$" + text;
    if (has({kCurrencyUsd}))
        return "USD" + text;
    if (has({kCurrencyEur}))
        return text + " EUR";
    if (has({kCurrencyEuros, kCurrencyEuro, kCurrencyEuroSign}))
        return text + " \x80";
    if (has({kCurrencyPoundSign}))
        return "\xA3" + text;
    if (has({kCurrencyYenSign}))
        return text + "\xA5";
    return text;
}

bool DetectExpressionAtCaret(TDoc& doc) {
    const TTextPos caret = doc.Caret;
    if (caret.Par < 0 || caret.Par >= doc.ParCount())
        return false;
    const int32_t chars = doc.Par(caret.Par).CharCount() - 1; // without the mark
    const int32_t at = std::clamp(caret.Offset, 0, std::max(chars, 0));
    // At offset 10 of 100 characters, before is 10 and after grows from 32 to 54. At offset 95,
    // after is 5 and before grows to 59.
    int32_t before = std::min(32, at);
    int32_t after = std::min(32, chars - at);
    // A short side lends the other what it does not use of 64.
    if (before < 32)
        after = std::min(chars - at, 64 - before);
    if (after < 32)
        before = std::min(at, 64 - after);
    if (before + after <= 0)
        return false;

    const std::string window = PartText(doc, caret.Par, at - before, at + after);
    int32_t bestStart = 0, bestLength = 0;
    // Tries every stretch of the window that contains or touches the caret. With at most 64
    // characters that is no more than 33 times 33 evaluations, which is why the window is small.
    for (int32_t n = before; n >= 0; --n) {
        for (int32_t m = 0; m <= after; ++m) {
            if (n + m == 0)
                continue;
            const int32_t start = before - n;
            std::string_view candidate(window.data() + start, size_t(n + m));
            long double value = 0;
            TCalcState state;
            // Most stretches may well fail, so this calls EvaluateExpression, which shows no
            // message.
            if (!EvaluateExpression(candidate, value, state))
                continue;
            // An opening "/" or ":" is valid to the evaluator but often just punctuation: of ": 5"
            // only the "5" is selected. A trailing operator never evaluates, so at the end only
            // spaces are dropped.
            int32_t a = 0, b = n + m;
            while (a < b && (candidate[size_t(a)] == ' ' || candidate[size_t(a)] == '/' || candidate[size_t(a)] == ':'))
                ++a;
            while (b > a && candidate[size_t(b - 1)] == ' ')
                --b;
            // Compares lengths after trimming, so spaces win nothing. On a tie the earlier find
            // stays, which is the one tried with more characters before the caret.
            if (b - a > bestLength) {
                bestLength = b - a;
                bestStart = at - before + start + a;
            }
        }
    }
    if (bestLength == 0)
        return false;
    SelectInParagraph(doc, caret.Par, bestStart, bestStart + bestLength);
    return true;
}

void CalculateSelection(TDoc& doc) {
    if (!doc.HasSelection()) {
        if (ShowOptionalMessage("No calculable expression is currently selected in this document.\rWould you like "
                                "Quillane to try to detect, then select such an expression in the document?",
                                kMsgConfirm, kMsgDetectExpression) == kResultYes) {
            if (!DetectExpressionAtCaret(doc))
                ShowInfo("Quillane could not detect any calculable expression in this document.\rPlease, select "
                         "the desired expression manually and try again.");
        } else {
            ShowInfo("The \"calculate expression\" operation can only be applied to a selection of text.\rMake a "
                     "selection and try again.");
        }
        // A detected expression is only selected; the command has to be given again to calculate
        // it.
        return;
    }

    long double sum = 0;
    // What the numbers of every part wrote decides the result's form.
    TCalcState written;
    // The loop walks a copy, since TryEvaluate replaces the document's selection when it reports
    // an error.
    std::vector<TFragment> ranges;
    for (int32_t i = 0; i < doc.Selection.Count(); ++i)
        ranges.push_back(doc.Selection.Item(i));
    for (const TFragment& range : ranges) {
        // Each paragraph part is an expression of its own, so "12.50" above "7" gives 19.50.
        // Paragraphs between the first and the last count in full, without their marks.
        for (int32_t p = range.Start.Par; p <= range.End.Par && p < doc.ParCount(); ++p) {
            const int32_t chars = doc.Par(p).CharCount() - 1;
            const int32_t from = p == range.Start.Par ? std::min(range.Start.Offset, chars) : 0;
            const int32_t to = p == range.End.Par ? std::min(range.End.Offset, chars) : chars;
            // An empty part is skipped, because evaluating it would report a missing expression.
            if (to <= from)
                continue;
            const std::string text = PartText(doc, p, from, to);
            long double value = 0;
            TCalcState state;
            // The first error ends the command before the clipboard is opened, so its content
            // stays.
            if (!TryEvaluate(doc, text, p, from, false, value, state))
                return;
            sum += value;
            written.Currencies |= state.Currencies;
            written.TwoDecimals = written.TwoDecimals || state.TwoDecimals;
        }
    }

    TClipboardService& clipboard = ClipboardService();
    // A wait of 0 gives up at once when the clipboard is taken, and the total is dropped without a
    // message.
    if (!clipboard.Open(0))
        return;
    // The text goes first because it replaces the old content, while the marker is added to it.
    // Its currency signs are bytes of code page 1252, as SetText expects.
    clipboard.SetText(FormatCalcResult(sum, written));
    // Pasting the result adds no smart spaces.
    clipboard.SetMarker(kClipFormatNonWholeWords);
    clipboard.Close();
    PlayEvent(kEventCalculated);
    if (const auto& invalidate = DocShellServices().InvalidateUI)
        invalidate();
}
