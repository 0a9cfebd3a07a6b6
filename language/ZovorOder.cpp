// Word completion: the candidates for the word being typed, drawn from what
// the spell checker of its language learned while the user typed, and what
// accepting one teaches it.
#include "language/ZovorOder.h"

#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/EditingTime.h"
#include "editing/OperationEntry.h"
#include "editing/ShellHooks.h"
#include "files/FormatCodes.h"
#include "foundation/base/Memory.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "language/Collation.h"
#include "language/Inflection.h"
#include "language/OverusedWordsData.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "platform/Clock.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

constexpr size_t kMostPrefix = 63;
constexpr size_t kMostScannedPhrase = 62;
constexpr uint64_t kScanMilliseconds = 50;
constexpr int32_t kEventCompletionAccepted = 2200;
constexpr int32_t kPrimaryEnglish = 9;

constexpr TCharSet kStopChars{2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  17,  19,
                              20,  21,  32,  33,  34,  35,  36,  37,  40,  41,  42,  43,  44,  45,  46,  47,
                              58,  59,  60,  61,  62,  63,  64,  91,  92,  93,  94,  95,  123, 124, 125, 126,
                              128, 130, 132, 133, 147, 148, 153, 169, 171, 174, 187};

// Field and object positions end a word like any separator.
bool IsBreak(uint8_t c) { return WordDelimiterChars[c] || ObjectCodeChars[c]; }
bool IsBreak(char c) { return IsBreak(uint8_t(c)); }
bool IsStopOrQuote(char c) { return kStopChars.Contains(uint8_t(c)) || QuoteChars.Contains(uint8_t(c)); }

constexpr uint16_t kPlainSpelling =
    kSpellIgnoreCapitalized | kSpellIgnoreAllCaps | kSpellIgnoreWithNumbers | kSpellIgnoreMixedCase;

bool IsCorrect(TSpellchecker& checker, const std::string& word, int32_t language) {
    return checker.CheckWord(word, nullptr, false, nullptr, language) == kWordCorrect;
}

bool StartsWithBytes(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWithNoCase(const TLangTables& tables, std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && tables.Compare(text.substr(0, prefix.size()), prefix) == 0;
}

bool IsAllCapitals(const TLangTables& tables, std::string_view text) {
    bool upper = false;
    for (char c : text) {
        if (tables.IsLower(uint8_t(c)))
            return false;
        upper = upper || tables.IsUpper(uint8_t(c));
    }
    return upper;
}

bool IsAllLower(const TLangTables& tables, std::string_view text) {
    return std::none_of(text.begin(), text.end(), [&](char c) { return tables.IsUpper(uint8_t(c)); });
}

// Characters [from, to) of the paragraph in the language's code page, one
// byte a position; false when the text does not keep to one byte a position.
bool ParagraphText(TDoc& doc, int32_t par, int32_t language, int32_t from, int32_t to, std::string& text) {
    TFragment part;
    MakeFragment(par, from, par, to, part);
    GetSpellcheckText(doc, part, language, text);
    // The text leaves the paragraph mark out; the caret may stand before it.
    const TPar& paragraph = doc.Par(par);
    if (to == paragraph.CharCount() && int32_t(text.size()) + 1 == to - from)
        text.push_back(char(paragraph.PlainText().Data()[to - 1]));
    return int32_t(text.size()) == to - from;
}

// A part of a paragraph's text that begins and ends at word bounds (or at
// the paragraph's ends), for the words around a place in a long paragraph.
struct TTextWindow {
    std::string Text;
    int32_t Base = 0; // the paragraph offset of Text[0]
};

enum class TWindowEnd { CutAtWord, AsGiven };

// About [from, to) of the paragraph: a start inside the paragraph moves on
// past the word it splits, and so does an end inside it back, unless told to
// stay (the word after the caret is read as far as it goes).
bool TextWindow(TDoc& doc, int32_t par, int32_t language, int32_t from, int32_t to, TWindowEnd atEnd,
                TTextWindow& window) {
    const int32_t count = doc.Par(par).CharCount();
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
    // One character more at a cut start shows whether the cut splits a word.
    const int32_t readFrom = from > 0 ? from - 1 : 0;
    if (!ParagraphText(doc, par, language, readFrom, to, window.Text))
        return false;
    size_t first = 0;
    if (from > 0) {
        first = 1;
        while (first < window.Text.size() && !IsBreak(window.Text[first - 1]))
            ++first;
    }
    size_t end = window.Text.size();
    if (to < count && atEnd == TWindowEnd::CutAtWord)
        while (end > first && !IsBreak(window.Text[end - 1]))
            --end;
    window.Text = window.Text.substr(first, end - first);
    window.Base = readFrom + int32_t(first);
    return true;
}

// How far around the caret the text is read: the prefix, the two words
// before it and the word after it, never the whole of a paragraph pages long.
constexpr int32_t kCaretTextBefore = 1024;
constexpr int32_t kCaretTextAfter = 256;
// The characters the document scan reads for one keystroke, around the
// caret first: in a paragraph pages long the whole paragraph would cost the
// key far more than the scan's nearest words give the ranking.
constexpr int32_t kScanChars = 16384;

// Where the word and the separators before offset begin: the word start is
// the separators' start when no word precedes them.
void WordBefore(std::string_view text, size_t offset, size_t& wordStart, size_t& sepStart) {
    sepStart = offset;
    while (sepStart > 0 && IsBreak(text[sepStart - 1]))
        --sepStart;
    wordStart = sepStart;
    while (wordStart > 0 && !IsBreak(text[wordStart - 1]))
        --wordStart;
}

int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator) {
    return int32_t((int64_t(value) * numerator + denominator / 2) / denominator);
}

// A phrase is pruned when the user more often went on differently after the
// prefix than the phrase's own uses say.
void PrunePhrases(TSpellchecker& checker, const TCompletionCandidates& state,
                  std::vector<TCompletionCandidate>& list) {
    const TLangTables& tables = checker.Tables();
    const std::string& prefix = state.Prefix;
    const auto& sequences = checker.WordSequences();
    std::erase_if(list, [&](const TCompletionCandidate& c) {
        if (c.Text.size() <= prefix.size() || c.Text.find(' ') == std::string::npos)
            return false;
        if (!state.SentenceStart && HasUppercase(c.Text, checker.LanguageId()) && StartsWithBytes(c.Text, prefix))
            return false;
        for (const auto& [text, count] : sequences)
            if (text.size() > prefix.size() && StartsWithNoCase(tables, text, prefix) &&
                !StartsWithNoCase(tables, text, c.Text) && count > c.UseCount)
                return true;
        return false;
    });
}

// After "a" the singular fits, after "many" the plural.
void FollowDeterminers(TSpellchecker& checker, std::string_view before, int32_t language,
                       std::vector<TCompletionCandidate>& list) {
    const TLangTables& tables = checker.Tables();
    size_t word1 = 0, sep1 = 0, word2 = 0, sep2 = 0;
    WordBefore(before, before.size(), word1, sep1);
    if (word1 == sep1)
        return;
    const std::string one = tables.Lower(before.substr(word1, sep1 - word1));
    WordBefore(before, word1, word2, sep2);
    const std::string two = word2 < sep2 ? tables.Lower(before.substr(word2, sep2 - word2)) + " " + one : std::string();
    const auto listed = [&](const std::string& text) {
        return std::any_of(list.begin(), list.end(), [&](const TCompletionCandidate& c) { return c.Text == text; });
    };
    const auto endsWithS = [](const std::string& text) { return !text.empty() && (text.back() == 's' || text.back() == 'S'); };
    if (checker.IsDeterminer(one, false) || (!two.empty() && checker.IsDeterminer(two, false))) {
        for (size_t i = 0; i < list.size();) {
            if (endsWithS(list[i].Text)) {
                const std::string singular = list[i].Text.substr(0, list[i].Text.size() - 1);
                if (IsCorrect(checker, singular, language)) {
                    if (listed(singular)) {
                        list.erase(list.begin() + std::ptrdiff_t(i));
                        continue;
                    }
                    list[i].Text = singular;
                }
            }
            ++i;
        }
        return;
    }
    if (!checker.IsDeterminer(one, true) && (two.empty() || !checker.IsDeterminer(two, true)))
        return;
    const bool english = PrimaryLanguage(language) == 9;
    const size_t count = list.size();
    for (size_t i = 0, seen = 0; seen < count; ++seen) {
        const std::string text = list[i].Text;
        const std::string plural = text + (IsAllCapitals(tables, text) ? "S" : "s");
        if (endsWithS(text) || !IsCorrect(checker, plural, language)) {
            ++i;
            continue;
        }
        if (english) {
            if (!listed(plural)) {
                TCompletionCandidate added = list[i];
                added.Text = plural;
                list.push_back(std::move(added));
            }
            ++i;
        } else if (listed(plural)) {
            list.erase(list.begin() + std::ptrdiff_t(i));
        } else {
            list[i].Text = plural;
            ++i;
        }
    }
}

void ScoreBySequences(TSpellchecker& checker, std::string_view before, std::vector<TCompletionCandidate>& list) {
    size_t word1 = 0, sep1 = 0, word2 = 0, sep2 = 0;
    WordBefore(before, before.size(), word1, sep1);
    const std::string before1 = word1 < sep1 ? std::string(before.substr(word1)) : std::string();
    WordBefore(before, word1, word2, sep2);
    const std::string before2 = word2 < sep2 ? std::string(before.substr(word2)) : before1;
    bool scored = false;
    for (TCompletionCandidate& c : list) {
        c.Score = 0;
        if (!before2.empty())
            c.Score += int32_t(checker.SequenceCount(before2 + c.Text)) * 60;
        if (!before1.empty() && before1.size() < before2.size())
            c.Score += int32_t(checker.SequenceCount(before1 + c.Text)) * 20;
        scored = scored || c.Score > 0;
    }
    if (!scored)
        for (TCompletionCandidate& c : list)
            c.Score = int32_t(c.UseCount) + 1;
}

// The candidates by their text without regard to case, for the document
// scan: a scanned word that cannot begin or be as long as any candidate is
// passed over before it is looked up.
class TCandidateIndex {
public:
    TCandidateIndex(const TLangTables& tables, const std::vector<TCompletionCandidate>& list) : m_tables(tables) {
        std::vector<uint16_t> firstWeights;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string& text = list[i].Text;
            if (text.empty())
                continue;
            m_lengths |= LengthBit(text.size());
            firstWeights.push_back(tables.Weight(uint8_t(text[0])));
            MakeKey(text, m_key);
            m_byText.emplace(m_key, int32_t(i)); // the first of equal texts, as a search from the front finds
        }
        std::sort(firstWeights.begin(), firstWeights.end());
        for (int c = 0; c < 256; ++c)
            m_starts[size_t(c)] = std::binary_search(firstWeights.begin(), firstWeights.end(), tables.Weight(uint8_t(c)));
    }

    bool MayStart(char c) const { return m_starts[uint8_t(c)]; }

    // The index of the candidate equal to the text, -1 for none.
    int32_t Find(std::string_view text) {
        if (!(m_lengths & LengthBit(text.size())))
            return -1;
        MakeKey(text, m_key);
        const auto it = m_byText.find(m_key);
        return it == m_byText.end() ? -1 : it->second;
    }

private:
    static uint64_t LengthBit(size_t length) { return length < 63 ? uint64_t(1) << length : uint64_t(1) << 63; }

    // The collation weights up to the first zero weight, where a comparison
    // ends, and the length: texts compare equal exactly when their keys do.
    void MakeKey(std::string_view text, std::u16string& key) const {
        key.clear();
        for (char c : text) {
            const uint16_t weight = m_tables.Weight(uint8_t(c));
            if (weight == 0)
                break;
            key.push_back(char16_t(weight));
        }
        key.push_back(u'\0');
        key.push_back(char16_t(std::min<size_t>(text.size(), 0xFFFF)));
    }

    const TLangTables& m_tables;
    std::unordered_map<std::u16string, int32_t> m_byText;
    std::array<bool, 256> m_starts{};
    uint64_t m_lengths = 0;
    std::u16string m_key;
};

// Words and phrases of the document near the caret weigh more: the user is
// likely to type them again. The scan reads kScanChars characters at most,
// from the caret's paragraph around the prefix outwards, and stops after
// kScanMilliseconds as well.
void ScoreByDocument(TDoc& doc, TSpellchecker& checker, int32_t language, int32_t caretPar, int32_t prefixStart,
                     std::vector<TCompletionCandidate>& list) {
    const uint64_t start = platform::TickCount();
    TCandidateIndex candidates(checker.Tables(), list);
    const auto isWordChar = [](char c) { return c == '-' || !IsBreak(c); };
    int32_t budget = kScanChars;
    TTextWindow window;
    // Reads characters [from, to) of the paragraph, cut to word bounds.
    const auto visit = [&](int32_t par, int32_t from, int32_t to) {
        budget -= to - from;
        if (!TextWindow(doc, par, language, from, to, TWindowEnd::CutAtWord, window))
            return;
        const std::string& text = window.Text;
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && IsBreak(text[i]))
                ++i;
            size_t end = i;
            while (end < text.size() && !IsBreak(text[end]))
                ++end;
            if (end == i)
                break;
            const bool typed = par == caretPar && window.Base + int32_t(i) == prefixStart;
            // A phrase begins with its first word's first letter.
            if (!typed && candidates.MayStart(text[i])) {
                const int32_t hit = candidates.Find(std::string_view(text).substr(i, end - i));
                if (hit >= 0)
                    list[size_t(hit)].Score += 3;
                // Phrases that begin here: each longer match takes over from
                // the shorter one it grew from.
                size_t phraseEnd = i;
                while (phraseEnd < text.size() && isWordChar(text[phraseEnd]))
                    ++phraseEnd;
                int32_t previous = -1;
                while (phraseEnd + 1 < text.size() && text[phraseEnd] == ' ' && isWordChar(text[phraseEnd + 1])) {
                    size_t next = phraseEnd + 1;
                    while (next < text.size() && isWordChar(text[next]))
                        ++next;
                    if (next - i > kMostScannedPhrase)
                        break;
                    phraseEnd = next;
                    const int32_t phrase = candidates.Find(std::string_view(text).substr(i, phraseEnd - i));
                    if (phrase >= 0) {
                        list[size_t(phrase)].Score += 1;
                        if (previous >= 0)
                            list[size_t(previous)].Score -= 3;
                        previous = phrase;
                    }
                }
            }
            i = end;
        }
    };
    const int32_t caretCount = doc.Par(caretPar).CharCount();
    const int32_t caretFrom = std::max(0, std::min(prefixStart - budget / 2, caretCount - budget));
    visit(caretPar, caretFrom, std::min(caretCount, caretFrom + budget));
    // The paragraphs after the caret's are read from their starts, those
    // before it from their ends: the nearer text first.
    for (int32_t d = 1; budget > 0 && (caretPar + d < doc.ParCount() || caretPar - d >= 0); ++d) {
        if (platform::TickCount() - start >= kScanMilliseconds)
            break;
        if (caretPar + d < doc.ParCount())
            visit(caretPar + d, 0, std::min(doc.Par(caretPar + d).CharCount(), budget));
        if (budget > 0 && caretPar - d >= 0) {
            const int32_t count = doc.Par(caretPar - d).CharCount();
            visit(caretPar - d, std::max(0, count - budget), count);
        }
    }
}

void RemoveTooShort(std::vector<TCompletionCandidate>& list, size_t prefixLength) {
    const size_t shortest = prefixLength + size_t(std::max(0, int32_t(Options().ZovorOder_SuggAddedLength)));
    for (size_t i = list.size(); i-- > 0;) {
        if (i >= list.size() || list[i].Text.size() >= shortest)
            continue;
        const int32_t half = MulDiv(list[i].Score, 50, 100);
        list.erase(list.begin() + std::ptrdiff_t(i));
        while (i < list.size() && list[i].Score < half)
            list.erase(list.begin() + std::ptrdiff_t(i));
    }
}

// A phrase gives way to its own first word offered before it.
void RemoveRepeatedPhrases(const TLangTables& tables, const TCompletionCandidates& state, int32_t language,
                           std::vector<TCompletionCandidate>& list) {
    for (size_t i = list.size(); i-- > 1;) {
        const std::string& phrase = list[i].Text;
        const size_t space = phrase.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string_view first = std::string_view(phrase).substr(0, space);
        const bool typedCapitals = HasUppercase(phrase, language) && StartsWithBytes(phrase, state.Prefix);
        for (size_t j = 0; j < i; ++j) {
            const std::string& earlier = list[j].Text;
            if (earlier.size() != first.size() || !tables.SameText(earlier, first))
                continue;
            if (state.SentenceStart || (IsAllLower(tables, earlier) && !typedCapitals)) {
                list.erase(list.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
}

// The forms a candidate may share with another: its word groups', or the
// inflection rules' where the built-in groups do not list it.
std::vector<std::string> CandidateForms(const TLangTables& tables, const std::string& text, int32_t language) {
    const std::string lower = tables.Lower(text);
    TInflectionData& data = InflectionData(language);
    std::vector<std::string> forms;
    for (const TWordGroups* groups : {&data.UserGroups, &data.BuiltInGroups}) {
        const int32_t group = groups->GroupOf(lower);
        if (group < 0)
            continue;
        for (const std::string& form : groups->FormsOf(group))
            forms.push_back(tables.Lower(form));
    }
    if (data.BuiltInGroups.GroupOf(lower) < 0) {
        std::vector<TInflectedForm> derived;
        AddInflectionBaseForms(lower, language, 0, derived, TPrefixStage::Skip);
        for (const TInflectedForm& f : derived)
            forms.push_back(f.Form);
    }
    forms.push_back(lower);
    forms.erase(std::remove(forms.begin(), forms.end(), std::string()), forms.end());
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

// Steps the candidates of one checker go through once found: phrases and
// determiners, scores, order, and the cuts. The text is the caret's
// paragraph from offset base on; the prefix begins at text[from].
void RankCandidates(TDoc& doc, TSpellchecker& checker, TCompletionCandidates& state, int32_t language,
                    std::string_view text, size_t from, int32_t base, std::vector<TCompletionCandidate>& list) {
    PrunePhrases(checker, state, list);
    const std::string before = NormalizeQuotes(text.substr(0, from), language);
    FollowDeterminers(checker, before, language, list);
    if (list.size() >= 2) {
        ScoreBySequences(checker, before, list);
    } else {
        for (TCompletionCandidate& c : list)
            c.Score = int32_t(c.UseCount) + 1;
    }
    ScoreByDocument(doc, checker, language, doc.Caret.Par, base + int32_t(from), list);
    std::stable_sort(list.begin(), list.end(), [](const TCompletionCandidate& a, const TCompletionCandidate& b) {
        if (a.Score != b.Score)
            return a.Score > b.Score;
        if (a.UseCount != b.UseCount)
            return a.UseCount > b.UseCount;
        return a.Text.size() < b.Text.size();
    });
    GroupInflectedCandidates(checker, language, list);
    RemoveTooShort(list, state.Prefix.size());
    RemoveRepeatedPhrases(checker.Tables(), state, language, list);
    if (list.size() > CompletionCandidateLimit(language))
        list.resize(CompletionCandidateLimit(language));
}

// The checker of the other English variant when it is ready to take part.
TSpellchecker* OtherEnglishChecker(int32_t language) {
    if (PrimaryLanguage(language) != kPrimaryEnglish)
        return nullptr;
    const int32_t variant = language == 1033 ? 2057 : 1033;
    TSpellchecker* other = GetSpellcheckManager().FindSpellchecker(variant, false);
    if (!other || other->LanguageId() != variant || !other->IsLoaded() || other->IsLoadingCompletionCache() ||
        other->UsedWords().empty())
        return nullptr;
    return other;
}

// Whether the main checker takes the other variant's candidate: whole, or
// each of its parts.
bool AcceptedByMainChecker(TSpellchecker& checker, const std::string& text, int32_t language) {
    const TSpellOptionOff plain(kPlainSpelling | kSpellCheckCase);
    if (IsCorrect(checker, text, language))
        return true;
    size_t start = 0, parts = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ' && text[i] != '-')
            continue;
        if (i > start) {
            if (!IsCorrect(checker, text.substr(start, i - start), language))
                return false;
            ++parts;
        }
        start = i + 1;
    }
    return parts > 1;
}

void MergeOtherVariant(TSpellchecker& checker, int32_t language, const std::vector<TCompletionCandidate>& other,
                       std::vector<TCompletionCandidate>& list) {
    for (TCompletionCandidate c : other) {
        const auto held = std::find_if(list.begin(), list.end(),
                                       [&](const TCompletionCandidate& m) { return m.Text == c.Text; });
        if (held != list.end()) {
            if (held->Score >= c.Score)
                continue;
            list.erase(held);
        }
        if (!AcceptedByMainChecker(checker, c.Text, language))
            continue;
        // Not one of the main checker's collected words.
        c.Word.clear();
        const auto place = std::find_if(list.begin(), list.end(),
                                        [&](const TCompletionCandidate& m) { return m.Score < c.Score; });
        list.insert(place, std::move(c));
    }
}

} // namespace

bool AreSameWordCandidates(TSpellchecker& checker, const std::vector<std::string>& formsA,
                           const std::vector<std::string>& formsB, const std::string& a, const std::string& b) {
    const int32_t language = checker.LanguageId();
    if (WordCaseClass(checker.GetDictionaryForm(a), language) != WordCaseClass(checker.GetDictionaryForm(b), language))
        return false;
    for (const std::string& form : formsB)
        if (!form.empty() && std::binary_search(formsA.begin(), formsA.end(), form))
            return true;
    return false;
}

void GroupInflectedCandidates(TSpellchecker& checker, int32_t language, std::vector<TCompletionCandidate>& list) {
    if (list.size() <= 2 || !OverusedLangDataUsed())
        return;
    const TLangTables& tables = checker.Tables();
    std::vector<std::vector<std::string>> forms;
    for (const TCompletionCandidate& c : list)
        forms.push_back(CandidateForms(tables, c.Text, language));
    // Each candidate goes right behind the first earlier one it is a form of,
    // after the others already moved there.
    for (size_t i = 1; i < list.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (!AreSameWordCandidates(checker, forms[j], forms[i], list[j].Text, list[i].Text))
                continue;
            size_t place = j + 1;
            while (place < i && AreSameWordCandidates(checker, forms[j], forms[place], list[j].Text, list[place].Text))
                ++place;
            if (place < i) {
                std::rotate(list.begin() + std::ptrdiff_t(place), list.begin() + std::ptrdiff_t(i),
                            list.begin() + std::ptrdiff_t(i) + 1);
                std::rotate(forms.begin() + std::ptrdiff_t(place), forms.begin() + std::ptrdiff_t(i),
                            forms.begin() + std::ptrdiff_t(i) + 1);
            }
            break;
        }
    }
}

TCompletionCandidates& CompletionCandidates() {
    static TCompletionCandidates candidates;
    return candidates;
}

size_t CompletionCandidateLimit(int32_t language) { return PrimaryLanguage(language) == 12 ? 10 : 6; }

bool IsCompletionPosition(TSpellchecker& checker, std::string_view before, std::string_view after,
                          int32_t language) {
    size_t restEnd = 0;
    while (restEnd < after.size() && !IsStopOrQuote(after[restEnd]))
        ++restEnd;
    if (restEnd == 0)
        return true;
    size_t wordStart = before.size();
    while (wordStart > 0 && !IsStopOrQuote(before[wordStart - 1]))
        --wordStart;
    const std::string rest(after.substr(0, restEnd));
    const std::string whole = std::string(before.substr(wordStart)) + rest;
    const TSpellOptionOff plain(kPlainSpelling);
    if (IsCorrect(checker, whole, language))
        return false;
    if (IsCorrect(checker, rest, language))
        return true;
    return checker.UsedWords().count(rest) > 0;
}

void CollectCompletionCandidates(TSpellchecker& checker, std::string_view prefix,
                                 std::vector<TCompletionCandidate>& list) {
    list.clear();
    if (prefix.size() <= 2)
        return;
    const TLangTables& tables = checker.Tables();
    const bool capitals = IsAllCapitals(tables, prefix);
    const bool initial = tables.IsUpper(uint8_t(prefix[0]));
    for (const auto& [word, count] : checker.UsedWords()) {
        if (!StartsWithNoCase(tables, word, prefix))
            continue;
        TCompletionCandidate c{word, word, 0, count};
        if (!StartsWithBytes(word, prefix)) {
            if (capitals)
                c.Text = tables.Upper(word);
            else if (initial && IsAllLower(tables, word))
                c.Text[0] = char(tables.ToUpper(uint8_t(word[0])));
        }
        const auto same = std::find_if(list.begin(), list.end(),
                                       [&](const TCompletionCandidate& o) { return o.Text == c.Text; });
        if (same == list.end())
            list.push_back(std::move(c));
        else
            same->UseCount = std::max(same->UseCount, c.UseCount);
    }
}

bool GetCompletionCandidates(TDoc& doc) {
    TCompletionCandidates& state = CompletionCandidates();
    state.List.clear();
    state.Checker = nullptr;
    state.Prefix.clear();
    const TOptions& options = Options();
    if (!options.ZovorOder || doc.HasSelection() || doc.Caret.Offset <= 2)
        return false;
    if (EditingShellHooks().OverwriteMode && EditingShellHooks().OverwriteMode())
        return false;
    const int32_t par = doc.Caret.Par, caret = doc.Caret.Offset;
    const int32_t language = doc.LanguageAt(par, caret - 1);
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(language, true);
    if (!checker || checker->IsLoadingCompletionCache() || checker->UsedWords().empty())
        return false;
    // The text around the caret: the prefix and the words before and after
    // it are all that is read of the paragraph here.
    TTextWindow window;
    if (caret > doc.Par(par).CharCount() ||
        !TextWindow(doc, par, language, caret - kCaretTextBefore, caret + kCaretTextAfter, TWindowEnd::AsGiven,
                    window))
        return false;
    const int32_t base = window.Base;
    const std::string& text = window.Text;
    const std::string_view view(text);
    // From here on the caret and the prefix are offsets into the window.
    const int32_t caretAt = caret - base;
    if (caretAt <= 0 || caretAt > int32_t(text.size()))
        return false;
    if (IsBreak(text[size_t(caretAt) - 1]))
        return false;
    if (size_t(caretAt) < text.size() && !IsBreak(text[size_t(caretAt)]) &&
        !IsCompletionPosition(*checker, view.substr(0, size_t(caretAt)), view.substr(size_t(caretAt)), language))
        return false;

    std::vector<TCompletionCandidate> list;
    std::string tried;
    size_t from = 0;
    // The typed prefix and its ranked candidates; false when the typed text
    // is no word to complete at all.
    const auto pass = [&]() -> bool {
        list.clear();
        from = size_t(caretAt) > kMostPrefix ? size_t(caretAt) - kMostPrefix : 0;
        if (from > 0 && !IsBreak(text[from - 1]))
            while (from < size_t(caretAt) && !IsBreak(text[from]))
                ++from;
        while (from < size_t(caretAt) && (IsBreak(text[from]) || QuoteChars.Contains(uint8_t(text[from]))))
            ++from;
        tried = NormalizeQuotes(view.substr(from, size_t(caretAt) - from), language);
        if (tried.size() != size_t(caretAt) - from)
            tried = std::string(view.substr(from, size_t(caretAt) - from));
        // A phrase is tried before its last words alone.
        while (!tried.empty()) {
            CollectCompletionCandidates(*checker, tried, list);
            if (!list.empty())
                break;
            size_t i = 0;
            while (i < tried.size() && !IsBreak(tried[i]))
                ++i;
            while (i < tried.size() && (IsBreak(tried[i]) || QuoteChars.Contains(uint8_t(tried[i]))))
                ++i;
            from += i;
            tried.erase(0, i);
        }
        if (list.empty())
            return true;
        MakeFragment(par, base + int32_t(from), par, caret, state.PrefixRange);
        state.Prefix = tried;
        state.Checker = checker;
        TTextPos prefixStart;
        MakeTextPos(par, base + int32_t(from), prefixStart);
        state.SentenceStart = doc.IsSentenceStart(prefixStart);
        // After a full stop without a space the typed text is an abbreviation
        // or an address, not a word to complete.
        if (from > 0 && text[from - 1] == '.') {
            list.clear();
            return false;
        }
        RankCandidates(doc, *checker, state, language, view, from, base, list);
        return true;
    };
    if (!pass())
        return false;
    // In French and Italian the word after an elided article is completed
    // alone: the apostrophes split words for the second pass.
    if (list.empty() && IsElisionLanguage(language)) {
        SuppressDialogQuoteChars();
        bool completable = false;
        try {
            completable = pass();
        } catch (...) {
            RestoreDialogQuoteChars();
            throw;
        }
        RestoreDialogQuoteChars();
        if (!completable)
            return false;
    }
    // Nothing the main checker knows begins so.
    if (tried.empty())
        return false;
    // British and American English learn apart; each offers what it knows.
    if (TSpellchecker* other = OtherEnglishChecker(language)) {
        std::vector<TCompletionCandidate> second;
        CollectCompletionCandidates(*other, tried, second);
        if (!second.empty()) {
            RankCandidates(doc, *other, state, other->LanguageId(), view, from, base, second);
            MergeOtherVariant(*checker, language, second, list);
            GroupInflectedCandidates(*checker, language, list);
            if (list.size() > CompletionCandidateLimit(language))
                list.resize(CompletionCandidateLimit(language));
        }
    }
    state.List = std::move(list);
    return !state.List.empty();
}

void CollectWordSequences(TDoc& doc, const TFragment& fragment, TSpellchecker& checker) {
    // Nothing typed into an encrypted document is learned: the cache is
    // stored in the clear.
    if (!checker.CollectsWords() || doc.DocFormat == kFormatEncrypted)
        return;
    if (fragment.Start.Par != fragment.End.Par || fragment.Start.Par < 0 || fragment.Start.Par >= doc.ParCount() ||
        fragment.End.Offset - fragment.Start.Offset < 3)
        return;
    const int32_t language = checker.LanguageId();
    // The fragment and the two words before it.
    TTextWindow window;
    if (fragment.End.Offset > doc.Par(fragment.Start.Par).CharCount() ||
        !TextWindow(doc, fragment.Start.Par, language, fragment.Start.Offset - kCaretTextBefore, fragment.End.Offset,
                    TWindowEnd::AsGiven, window) ||
        fragment.Start.Offset < window.Base)
        return;
    const std::string& text = window.Text;
    const int32_t base = window.Base;
    checker.WaitForZovorOderLoader();
    const size_t start = size_t(fragment.Start.Offset - base);
    const std::string word =
        NormalizeQuotes(std::string_view(text).substr(start, size_t(fragment.End.Offset - base) - start), language);
    size_t word1 = 0, sep1 = 0;
    WordBefore(text, start, word1, sep1);
    if (word1 == sep1) {
        checker.CountWordSequence(word);
        return;
    }
    checker.CountWordSequence(NormalizeQuotes(std::string_view(text).substr(word1, start - word1), language) + word);
    if (base + int32_t(word1) < 2)
        return;
    size_t word2 = 0, sep2 = 0;
    WordBefore(text, word1, word2, sep2);
    if (word2 < sep2)
        checker.CountWordSequence(NormalizeQuotes(std::string_view(text).substr(word2, start - word2), language) +
                                  word);
}

bool AcceptCompletion(TDoc& doc, size_t index) {
    TCompletionCandidates& state = CompletionCandidates();
    if (index >= state.List.size() || !state.Checker || doc.HasSelection() ||
        !(doc.Caret == state.PrefixRange.End))
        return false;
    const TCompletionCandidate chosen = state.List[index];
    TSpellchecker& checker = *state.Checker;
    if (!chosen.Word.empty())
        checker.AdjustUsedWord(chosen.Word, 2);
    // The shorter texts the user went past count a little less.
    size_t longestBeginning = 0;
    for (size_t k = 1; k < chosen.Text.size(); ++k)
        if (!IsBreak(chosen.Text[k - 1]) && IsBreak(chosen.Text[k])) {
            const std::string beginning = chosen.Text.substr(0, k);
            checker.AdjustUsedWord(beginning, -1);
            checker.AdjustWordSequence(beginning, -1);
            longestBeginning = k;
        }
    const std::u16string wide = checker.ToWideText(chosen.Text);
    TMemory text;
    for (char16_t c : wide)
        text.AppendWord(c);
    const TTextPos start = state.PrefixRange.Start, end = state.PrefixRange.End;
    ExecuteCommand(doc, TReplaceRangeWithTextArgs{&start, &end, &text, 0});
    TFragment inserted;
    MakeFragment(start.Par, start.Offset, start.Par, start.Offset + int32_t(wide.size()), inserted);
    CollectWordSequences(doc, inserted, checker);
    AddEditingTime(doc);
    doc.TypedChars += int32_t(chosen.Text.size() - longestBeginning);
    const size_t firstBreak = std::find_if(chosen.Text.begin(), chosen.Text.end(),
                                           [](char c) { return IsBreak(c); }) - chosen.Text.begin();
    if (Options().AsYouType && firstBreak < chosen.Text.size()) {
        TTextPos at;
        MakeTextPos(start.Par, start.Offset + int32_t(firstBreak) + 1, at);
        ExecuteCommand(doc, TAutoCorrectTypedCharArgs{uint8_t(chosen.Text[firstBreak]), &at});
    }
    PlayEvent(kEventCompletionAccepted);
    state.List.clear();
    return true;
}
