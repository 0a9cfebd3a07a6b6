// Which unit of text the spell checker judges at a position: the hyphens,
// periods, apostrophes and quotes that belong to a word, hyphenated compounds
// taken whole or in pieces, abbreviations, and what is never a word.
#include "language/SpellcheckManager.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/TextUtils.h"
#include "language/Spellchecker.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr uint8_t kSkippedCode = 16;  // takes a position but yields no character
// Counts as a hyphen beside '-', both while the word is being found and when a compound is cut
// into pieces.
constexpr uint8_t kDocHyphenCode = 13;
constexpr int32_t kEnglish = 9;

// Code 180 is absent because CharAt and ReadText have already turned it into 39 wherever the
// language uses it as an apostrophe.
bool IsQuoteChar(uint8_t c) {
    switch (c) {
    case 34: case 39: case 96: case 132: case 145: case 146: case 147: case 148: case 171: case 187:
        return true;
    default:
        return false;
    }
}
// Includes the period, which IsEndStrip leaves out: a period in front is noise, while one at the
// end may belong to an abbreviation. Find passes this set to StripEnd when the final period has to
// go as well.
bool IsStartStrip(uint8_t c) { return c == '-' || c == '.' || IsQuoteChar(c); }
bool IsEndStrip(uint8_t c) { return c == '-' || IsQuoteChar(c); }
bool IsJoinChar(uint8_t c) {
    switch (c) {
    case '!': case '(': case ')': case ',': case '.': case ':': case ';': case '?':
        return true;
    default:
        return IsQuoteChar(c);
    }
}

// Sets entries of the word-break table for the duration of one word lookup.
class TBreakOverride {
public:
    TBreakOverride(std::initializer_list<uint8_t> codes, uint8_t value) {
        for (uint8_t c : codes) {
            m_saved.push_back({c, WordDelimiterChars[c]});
            WordDelimiterChars[c] = value;
        }
    }
    ~TBreakOverride() {
        // Restores in reverse, so a code listed twice ends with its first saved value, the
        // original, and not with the override.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            WordDelimiterChars[it->first] = it->second;
    }
    TBreakOverride(const TBreakOverride&) = delete;
    TBreakOverride& operator=(const TBreakOverride&) = delete;

private:
    std::vector<std::pair<uint8_t, uint8_t>> m_saved;
};

// Needs at least one digit: "1,234.5" passes, while "..." and "-5" do not.
bool IsDecimalNumber(std::string_view text) {
    if (text.empty())
        return false;
    bool digit = false;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9')
            digit = true;
        else if (ch != '.' && ch != ',')
            return false;
    }
    return digit;
}

bool IsNumberText(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// A word of single characters each followed by periods or hyphens: e.g., U.S.A.
bool IsAbbreviationPattern(std::string_view word) {
    size_t a = 0, b = word.size();
    while (a < b && IsStartStrip(static_cast<uint8_t>(word[a])))
        ++a;
    while (b > a && IsEndStrip(static_cast<uint8_t>(word[b - 1])))
        --b;
    if (b <= a || word[b - 1] != '.')
        return false;
    for (size_t i = a; i < b;) {
        const uint8_t c = static_cast<uint8_t>(word[i]);
        if (c == '.' || c == '-')
            return false;
        ++i;
        if (i >= b || (word[i] != '.' && word[i] != '-'))
            return false;
        while (i < b && (word[i] == '.' || word[i] == '-'))
            ++i;
    }
    return true;
}

// Empty pieces are kept: "a--b" gives "a", "" and "b". TakeCompoundWhole relies on them to notice
// leading, trailing or doubled hyphens.
std::vector<std::string> SplitAt(std::string_view word, char separator) {
    std::vector<std::string> parts(1);
    for (char ch : word) {
        if (ch == separator)
            parts.emplace_back();
        else
            parts.back() += ch;
    }
    return parts;
}

// The state of one extraction: the span and its text, kept in step.
struct TWordScan {
    TSpellcheckManager& Manager;
    TDoc& Doc;
    TTextPos Pos;
    int32_t Language = 0;
    TSpellchecker* Checker = nullptr;
    TTextSpan Span{};
    std::string Text{};
    TTextSpan Saved{}; // before joining across punctuation; length 0 when joining changed nothing

    const TPar& Par() const { return Doc.Par(Span.Pos.Par); }
    // Outside the paragraph the answer is 0, which is neither a quote, a strip nor a join
    // character, so loops may look one position past the span without testing bounds themselves.
    uint8_t CharAt(int32_t offset) const {
        const TPar& par = Doc.Par(Span.Pos.Par);
        if (offset < 0 || offset >= par.CharCount())
            return 0;
        const uint8_t c = par.PlainText().Data()[offset];
        return c == 180 && IsApostropheChar(180, Language) ? 39 : c;
    }
    int32_t End() const { return Span.Pos.Offset + Span.Length; }
    // Both ends count: a span at offset 5 with length 3 covers positions 5 to 8, so a position
    // just behind the last character still belongs to the word.
    bool Covers() const { return Span.Pos.Offset <= Pos.Offset && Pos.Offset <= End(); }

    // Has to follow each change of Span, since the tests on Text would otherwise judge the old
    // word. Text can be shorter than Span, because a skipped code takes a position without giving
    // a character; never use an index into Text as a document offset.
    void ReadText() {
        Text.clear();
        if (Span.Length <= 0)
            return;
        TFragment range;
        MakeFragment(Span.Pos.Par, Span.Pos.Offset, Span.Pos.Par, End(), range);
        GetSpellcheckText(Doc, range, Language, Text);
        if (IsApostropheChar(180, Language))
            std::replace(Text.begin(), Text.end(), static_cast<char>(180), static_cast<char>(39));
    }
    // Passes no range, so these trial checks do not count words for completion. Without a checker
    // nothing is correct.
    bool IsCorrect(std::string_view text) const {
        return Checker && !text.empty() &&
               Checker->CheckWord(std::string(text), nullptr, true, nullptr, Language) == kWordCorrect;
    }
    bool IsCorrect() const { return IsCorrect(Text); }

    void StripStart(bool (*strip)(uint8_t)) {
        while (Span.Length > 0 && strip(CharAt(Span.Pos.Offset))) {
            ++Span.Pos.Offset;
            --Span.Length;
            // Skipped codes behind a stripped character go with it, so that the next test sees a
            // real character and the span does not begin on an invisible one.
            while (Span.Length > 0 && CharAt(Span.Pos.Offset) == kSkippedCode) {
                ++Span.Pos.Offset;
                --Span.Length;
            }
        }
        ReadText();
    }
    void StripEnd(bool (*strip)(uint8_t)) {
        while (Span.Length > 0 && strip(CharAt(End() - 1))) {
            --Span.Length;
            while (Span.Length > 0 && CharAt(End() - 1) == kSkippedCode)
                --Span.Length;
        }
        ReadText();
    }

    // The piece between separators that holds the position.
    void Narrow(bool (*separator)(uint8_t, int32_t), int32_t maxSeparators) {
        // Takes "l'homme" at offset 10 with the position at 13: the separator at 11 lies before
        // the position, so the span becomes offset 12, length 5. With the position at 11 or
        // before, the separator ends the piece and "l" remains.
        int32_t met = 0;
        for (int32_t i = Span.Pos.Offset; i < End() && met < maxSeparators; ++i) {
            if (!separator(CharAt(i), Language))
                continue;
            ++met;
            if (i >= Pos.Offset) {
                Span.Length = i - Span.Pos.Offset;
                break;
            }
            // The length is computed first because End() reads the offset that the next line
            // moves.
            Span.Length = End() - (i + 1);
            Span.Pos.Offset = i + 1;
            i = Span.Pos.Offset - 1;
        }
        ReadText();
    }

    void WordAtPos(const TTextPos& pos, TTextSpan& out) { Doc.WordAt(pos, out); }

    std::string TextOf(const TTextSpan& span) const {
        std::string text;
        if (span.Length <= 0)
            return text;
        TFragment range;
        MakeFragment(span.Pos.Par, span.Pos.Offset, span.Pos.Par, span.Pos.Offset + span.Length, range);
        GetSpellcheckText(Doc, range, Language, text);
        return text;
    }

    bool TakeCompoundWhole();
    void Find();
    void Join();
};

bool IsApostropheSeparator(uint8_t c, int32_t) { return c == 39 || c == 96 || c == 145 || c == 146; }
bool IsHyphenSeparator(uint8_t c, int32_t) { return c == '-' || c == kDocHyphenCode; }

// True means the hyphenated text is judged as one unit, false that Find cuts it down to the piece
// at the position. Find calls it only after a checker was found, which the cache lookup below
// depends on.
bool TWordScan::TakeCompoundWhole() {
    if (Text.size() < 3)
        return IsCorrect();
    // The two tests for a word still being typed or holding the caret come before the cache and
    // leave it alone, because their answer depends on the moment and not on the text.
    const TSpellProgress& progress = Doc.SpellProgress;
    if (progress.PendingWordSet && progress.PendingWord.Start.Par == Span.Pos.Par &&
        progress.PendingWord.Start.Offset == Span.Pos.Offset)
        return true;
    if (Manager.CaretWordExempt() && Doc.Caret.Par == Span.Pos.Par && Span.Pos.Offset <= Doc.Caret.Offset &&
        Doc.Caret.Offset <= End())
        return true;
    TCompoundCache& cache = Manager.CompoundCache(*Checker);
    if (cache.Whole.count(Text))
        return true;
    if (cache.Split.count(Text) || (Manager.ForcedChecker() && Checker->UsesExternalEngine()))
        return false;

    std::vector<std::string>& list = Manager.ScratchList();
    list.clear();
    // With the ignore options on, a compound in capitals, for example, would pass as correct
    // without a lookup. The word cache is bypassed for the same reason, as it may hold answers
    // found under other options. The pieces below are checked after the options are back, so they
    // follow the user's settings.
    uint16_t& options = SpellOptions();
    const uint16_t saved = options;
    options &= static_cast<uint16_t>(~(kSpellIgnoreCapitalized | kSpellIgnoreAllCaps | kSpellIgnoreWithNumbers |
                                       kSpellIgnoreMixedCase | kSpellCheckCase));
    const bool wholeCorrect = Checker->CheckWord(Text, nullptr, false, &list, Language) == kWordCorrect;
    options = saved;
    bool whole = wholeCorrect;
    if (!whole) {
        const std::vector<std::string> parts = SplitAt(Text, '-');
        int32_t wrong = 0;
        for (const std::string& part : parts)
            if (!part.empty() && !IsCorrect(part))
                ++wrong;
        const bool allPartsCorrect =
            std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); }) && wrong == 0;
        const int32_t primary = Language & 0x3FF;
        const std::string upper = UpperCaseForLanguage(Language, Text);
        const bool likeWord = primary == kEnglish && Text.size() >= 6 && upper.size() >= 5 &&
                              upper.compare(upper.size() - 5, 5, "-LIKE") == 0;
        // Here, when every piece is correct, the suggestions are dropped: "fox-like" is then
        // split, since no suggestion is left and no piece is wrong.
        if (likeWord || primary == 12) {
            if (allPartsCorrect)
                list.clear();
        } else if (allPartsCorrect) {
            std::string joined;
            for (char ch : Text)
                if (ch != '-')
                    joined += ch;
            // A suggestion that merely removes the hyphens is no evidence against a compound of
            // correct pieces: for "over-come" the entry "overcome" is removed from the list.
            auto it = std::find(list.begin(), list.end(), joined);
            if (primary == kEnglish && it != list.end()) {
                list.erase(it);
            } else {
                // A suggestion that is the word itself once its hyphens are put back.
                const std::string lowerWord = UpperCaseForLanguage(Language, Text);
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&](std::string s) {
                                              if (s.size() != Text.size())
                                                  return false;
                                              // Puts the hyphens back at their old places: "over
                                              // come" has the length of "over-come", gets '-' at
                                              // index 4 and then equals it, so it is removed.
                                              for (size_t i = 0; i < s.size(); ++i)
                                                  if (Text[i] == '-')
                                                      s[i] = '-';
                                              return UpperCaseForLanguage(Language, s) == lowerWord;
                                          }),
                           list.end());
            }
        }
        // A suggestion that survived concerns the compound as such, so it is kept whole. Without
        // one, a single wrong piece is better shown alone, while two or more wrong pieces make the
        // whole the unit.
        if (!list.empty())
            whole = true;
        else if (!Text.empty() && Text.back() == '.')
            whole = false;
        else
            whole = wrong >= 2;
    }
    (whole ? cache.Whole : cache.Split).insert(Text);
    return whole;
}

// Starts with the widest word, hyphens and periods included, and gives up outer characters or
// pieces only after the checker has refused the larger form. Most exits go through Join, which may
// widen the span again across punctuation.
void TWordScan::Find() {
    Checker = Manager.FindSpellchecker(Language, true);
    if (!Checker) {
        WordAtPos(Pos, Span);
        ReadText();
        return;
    }
    {
        const TBreakOverride noBreak({'-', '.', kDocHyphenCode}, 0);
        WordAtPos(Pos, Span);
    }
    if (Span.Length <= 0)
        return;
    ReadText();
    const auto onlyDashesAndDots = [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char ch) { return ch == '-' || ch == '.'; });
    };
    if (Text.empty() || onlyDashesAndDots(Text)) {
        Span.Length = 0;
        Text.clear();
        Join();
        return;
    }
    if (IsCorrect())
        return Join();
    // An O with its apostrophe stays together; stripping the mark would leave a bare letter.
    // CheckWord makes the same exception when it takes off endings.
    if ((Language & 0x3FF) == kEnglish && Text.size() >= 2) {
        const uint8_t last = static_cast<uint8_t>(Text.back());
        if ((last == 34 || last == 39 || last == 96 || last == 145 || last == 146) &&
            UpperCaseForLanguage(Language, Text.substr(0, Text.size() - 1)) == "O")
            return Join();
    }

    const size_t length = Text.size();
    StripStart(IsStartStrip);
    StripEnd(IsEndStrip);
    // When the position was on a stripped quote or hyphen there is nothing to refine;
    // ExtractWordAt drops a span that does not cover the position.
    if (Text.empty() || !Covers())
        return Join();
    // Unchanged text has already failed the check above, so it is checked again only if stripping
    // shortened it.
    if (Text.size() != length && IsCorrect())
        return Join();
    if (IsCorrect(Text + "."))
        return Join();

    const auto count = [&](auto pred) {
        return static_cast<int32_t>(std::count_if(Text.begin(), Text.end(), [&](char ch) { return pred(static_cast<uint8_t>(ch)); }));
    };
    const int32_t apostrophes = count([&](uint8_t c) { return IsApostropheSeparator(c, Language); });
    const int32_t hyphens = count([](uint8_t c) { return c == '-'; });
    const int32_t periods = count([](uint8_t c) { return c == '.'; });

    // A trial: on success the span stays without its final period, on failure Span and Text both
    // go back. With a hyphen in the text the compound rules decide; otherwise a correct remainder
    // is accepted only if the caller allows it.
    const auto tryWithoutFinalPeriod = [&](bool acceptCorrectRest) {
        const TTextSpan span = Span;
        const std::string text = Text;
        StripEnd(IsStartStrip);
        if (Text.find('-') != std::string::npos) {
            if (TakeCompoundWhole())
                return true;
        } else if (acceptCorrectRest && IsCorrect()) {
            return true;
        }
        Span = span;
        Text = text;
        return false;
    };

    // The compound is tried before the cut at the apostrophe, because the cut would separate a
    // piece from the hyphens that belong to the same expression.
    if (apostrophes > 0 && IsElisionLanguage(Language)) {
        if (periods > 0 && Text.back() == '.') {
            if (tryWithoutFinalPeriod(true))
                return Join();
        } else if (hyphens > 0 && TakeCompoundWhole()) {
            return Join();
        }
        Narrow(IsApostropheSeparator, apostrophes);
    }
    if (periods == 0 && hyphens == 0)
        return Join();
    if (hyphens > 0) {
        if (periods > 0 && Text.back() == '.') {
            if (tryWithoutFinalPeriod(false))
                return Join();
        } else if (TakeCompoundWhole()) {
            return Join();
        }
        Narrow(IsHyphenSeparator, hyphens);
    }
    if (periods > 0) {
        // Counted again because the cuts above may have left the periods in another piece. Testing
        // the count first also keeps back() from being reached when the piece is empty.
        const int32_t periodsNow = count([](uint8_t c) { return c == '.'; });
        if (periodsNow == 1 && Text.back() == '.' && !IsCorrect()) {
            StripEnd(IsStartStrip);
        } else if (periodsNow > 1 && !IsCorrect()) {
            if (periodsNow >= 3 && Text.find("...") != std::string::npos) {
                // An ellipsis: periods break the word again.
                const TBreakOverride noBreak({'-', kDocHyphenCode}, 0);
                // These entries need the value 1 while the hyphens need 0, and a TBreakOverride
                // writes one value for all its codes, so they are saved and restored by hand
                // around the lookup.
                std::vector<std::pair<uint8_t, uint8_t>> quotes;
                if (IsElisionLanguage(Language))
                    for (uint8_t c : {uint8_t{39}, uint8_t{96}, uint8_t{145}, uint8_t{146}}) {
                        quotes.push_back({c, WordDelimiterChars[c]});
                        WordDelimiterChars[c] = 1;
                    }
                WordAtPos(Pos, Span);
                for (auto it = quotes.rbegin(); it != quotes.rend(); ++it)
                    WordDelimiterChars[it->first] = it->second;
                ReadText();
                if (Text.size() == 1 && IsQuoteChar(static_cast<uint8_t>(Text[0]))) {
                    Span.Length = 0;
                    Text.clear();
                }
                return;
            }
            const TTextSpan span = Span;
            const std::string text = Text;
            StripEnd(IsStartStrip);
            // "file.txt." loses its last period since it is no abbreviation, but an unknown
            // "U.S.A." gets its span back with the period, because there the period is part of the
            // word.
            if (!Text.empty() && (IsCorrect() || !IsAbbreviationPattern(text)))
                return Join();
            Span = span;
            Text = text;
            return Join();
        }
    }
    // A piece cut out of a compound can begin with a quote or period that was inside the word
    // before.
    StripStart(IsStartStrip);
    Join();
}

// Extends the word over punctuation that has no space beside it, so "one,two" becomes a single
// unit. Numbers, a suffix such as the s in "item(s)", and words before an apostrophe in elision
// languages stay as they are.
void TWordScan::Join() {
    if (Span.Length <= 0 || IsDecimalNumber(Text))
        return;
    Saved = Span;
    const TPar& par = Par();
    const std::string_view parText(reinterpret_cast<const char*>(par.PlainText().Data()),
                                   static_cast<size_t>(par.CharCount()));
    if (IsParenthesizedSuffix(parText, Span.Pos.Offset, Span.Length, Text, Language))
        return;
    const bool elision = IsElisionLanguage(Language);
    if (elision && IsApostropheChar(CharAt(End()), Language))
        return;
    // A neighbour of digits alone, or one that starts with an apostrophe, ends the joining.
    const auto joinable = [&](const TTextSpan& word, std::string& text) {
        text = TextOf(word);
        return !text.empty() && !IsNumberText(text) && !IsApostropheChar(static_cast<uint8_t>(text[0]), Language);
    };
    std::string text;
    // At least two positions must follow the joining character. The neighbour has to start
    // directly behind it; in "one, two" the space prevents that.
    while (IsJoinChar(CharAt(End())) && End() < par.CharCount() - 2) {
        TTextPos next;
        MakeTextPos(Span.Pos.Par, End() + 1, next);
        TTextSpan word;
        WordAtPos(next, word);
        if (word.Length <= 0 || word.Pos.Offset != next.Offset || !joinable(word, text))
            break;
        if (IsParenthesizedSuffix(parText, word.Pos.Offset, word.Length, text, Language))
            break;
        Span.Length = word.Pos.Offset + word.Length - Span.Pos.Offset;
    }
    // An offset above 1 leaves room for the punctuation and one character before it. For a word at
    // 4 the mark is at 3, the lookup is made at 2, and the word found must end exactly at 3.
    while (Span.Pos.Offset > 1 && IsJoinChar(CharAt(Span.Pos.Offset - 1))) {
        TTextPos before;
        MakeTextPos(Span.Pos.Par, Span.Pos.Offset - 2, before);
        TTextSpan word;
        WordAtPos(before, word);
        if (word.Length <= 0 || word.Pos.Offset + word.Length != Span.Pos.Offset - 1 || !joinable(word, text))
            break;
        if (IsParenthesizedSuffix(parText, word.Pos.Offset, word.Length, text, Language) ||
            (elision && IsApostropheChar(static_cast<uint8_t>(text.back()), Language)))
            break;
        // Measured from the old end before the offset moves, since End() depends on both.
        Span.Length = End() - word.Pos.Offset;
        Span.Pos.Offset = word.Pos.Offset;
    }
    // Joining only lengthens the span, so an equal length proves that nothing was added.
    if (Span.Length == Saved.Length)
        Saved.Length = 0;
    ReadText();
}

bool IsNumberFieldType(int32_t type) {
    switch (type) {
    case kFieldTypeNumPages: case kFieldTypeNumWords: case kFieldTypeNumChars: case kFieldTypePage:
    case kFieldTypePageRef: case kFieldTypeSection: case kFieldTypeSectionPages: case kFieldTypeFileSize:
    case kFieldTypeNoteRef:
        return true;
    default:
        return false;
    }
}

} // namespace

// An invalid paragraph or an address returns early and leaves language as the caller set it. An
// address span is returned with isAddress set, and no spelling rules are applied to it.
void TSpellcheckManager::ExtractWordAt(TDoc& doc, const TTextPos& pos, TTextSpan& span, int32_t& language,
                                       bool* isAddress, int32_t rulesLanguage) {
    span = TTextSpan{};
    MakeTextPos(pos.Par, 0, span.Pos);
    if (isAddress)
        *isAddress = false;
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return;
    if (SpellOptions() & kSpellIgnoreAddresses) {
        doc.WebAddressAt(pos, span);
        if (span.Length == 0)
            doc.FilePathAt(pos, span);
        if (span.Length > 0) {
            if (isAddress)
                *isAddress = true;
            return;
        }
    }

    // This setting and the pushed document flags are undone at the bottom, so no return may be
    // added between here and there.
    bool& urlWords = Options().TreatURLsAsWords;
    const bool savedUrlWords = urlWords;
    urlWords = false;
    doc.PushFlags(kFlagPlainFormats);

    TWordScan scan{*this, doc, pos};
    MakeTextPos(pos.Par, pos.Offset, scan.Pos);
    const bool fixedRules = m_forced || rulesLanguage >= 0;
    scan.Language = m_forced ? m_forced->LanguageId()
                    : rulesLanguage >= 0 ? rulesLanguage
                                         : doc.LanguageAt(pos.Par, pos.Offset);
    scan.Find();
    if (scan.Span.Length > 0 && !fixedRules) {
        // The word may begin in another language than the one at the position. The search is then
        // repeated once under the language of its first character, unless a forced checker or the
        // caller has fixed the rules.
        const int32_t first = doc.LanguageAt(scan.Span.Pos.Par, scan.Span.Pos.Offset + 1);
        if (first != scan.Language) {
            scan.Language = first;
            scan.Saved = TTextSpan{};
            scan.Find();
        }
    }
    if (!scan.Covers())
        scan.Span.Length = 0;

    // A Roman numeral such as "xii" is dropped only if it stands in a field that yields a number;
    // elsewhere it stays a word.
    if (scan.Span.Length > 0 && RomanToNumber(UpperCaseForLanguage(0, scan.Text), 0) != 0) {
        TFragment range;
        const TObjectHandle field = doc.MarkAtPosition(scan.Span.Pos, &range, {}, 255, kFieldOrdinary);
        if (field != kNoObject && doc.Fields.Get(field) && IsNumberFieldType(doc.Fields.Get(field)->Type))
            scan.Span.Length = 0;
    }
    if (scan.Span.Length > 0) {
        TTextPos last;
        MakeTextPos(scan.Span.Pos.Par, scan.End() - 1, last);
        const int story = doc.StoryOfParagraph(scan.Span.Pos.Par);
        const int32_t noteKind =
            story == kStoryFootnotes || story == kStoryEndnotes ? kFieldNoteMark : kFieldNoteReference;
        TObjectHandle mark = doc.MarkAtPosition(last, nullptr, {}, 255, noteKind);
        if (mark == kNoObject)
            mark = doc.MarkAtPosition(last, nullptr, {}, 255, kFieldOrdinary);
        TFragment range;
        if (mark != kNoObject && doc.MarkRange(mark, range)) {
            // The joined part is given up first, then the word is cut where the mark begins:
            // offset 10, length 6 and a mark starting at 14 leave length 4. A mark that starts at
            // or before the word leaves nothing.
            if (scan.Saved.Length > 0)
                scan.Span = scan.Saved;
            if (range.Start.Par == scan.Span.Pos.Par && range.Start.Offset > scan.Span.Pos.Offset)
                scan.Span.Length = std::min(scan.Span.Length, range.Start.Offset - scan.Span.Pos.Offset);
            else
                scan.Span.Length = 0;
        }
    }

    doc.PopFlags();
    urlWords = savedUrlWords;
    span = scan.Span;
    if (span.Length <= 0)
        span.Length = 0;
    language = scan.Language;
}
