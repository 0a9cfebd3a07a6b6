/*
 * Builds the list of replacements offered for a misspelt word. One run object lives for a single
 * call and works on the caller's list: it takes the external engine's proposals, then the
 * lexicons' own answers, then guesses made by altering the word, each of which must be found in a
 * lexicon, apart from a Roman number in capitals. The list stays in three stretches, direct finds,
 * stored corrections and guesses, and two counts mark where they meet. Ranking relies on those
 * counts, so the lookups must come before the guesses and ranking after them. A guess keeps the
 * place where it was first added, so the order of the steps decides between guesses that score
 * alike.
 */
#include "foundation/text/LanguageTags.h"
#include "language/Collation.h"
#include "language/HunspellEngine.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"

#include <algorithm>
#include <cstring>

namespace {

// Longer words are cut to this many bytes before the lexicon lookups and guesses; the external
// engine still gets the whole text.
constexpr size_t kMaxWordLength = 63;
constexpr size_t kMaxSuggestions = 6;
// Marks the open position in a candidate. MatchWildcard compares the bytes before and after it but
// not the mark itself, so its value has no effect on a match.
constexpr char kWildcard = '\x01';

// Serves both as the prefixes to recognise and as those to put in their place.
const char* const kNegativePrefixes[] = {"AB", "DIS", "IL", "IM", "IN", "IR", "NON", "UN"};

// How a compound prefix may be set off from the rest of the word. Space also offers the two parts
// as separate words, in addition to any hyphenated form.
struct TPrefix {
    const char* Text;
    bool Space;
    int Hyphen; // 0 never, 1 by the rules, 2 always
};
// The order matters twice. PrefixSplits stops at the first entry whose initial letter is past the
// word's, so initials must ascend. It also takes the first prefix that fits, so a longer one must
// precede a shorter one that begins it: COUNTER before CO, PROTO before PRO.
const TPrefix kCompoundPrefixes[] = {
    {"AGRO", 0, 1},  {"ALL", 1, 2},     {"ANTI", 0, 1},  {"AUTO", 0, 2},   {"BACK", 1, 2},  {"BIO", 0, 1},
    {"CON", 0, 0},   {"COUNTER", 1, 1}, {"CO", 0, 2},    {"DE", 0, 1},     {"ECO", 0, 2},   {"EX", 0, 2},
    {"FORE", 0, 0},  {"HALF", 1, 2},    {"INTER", 0, 1}, {"KILO", 0, 0},   {"MICRO", 0, 1}, {"MID", 0, 1},
    {"MINI", 0, 1},  {"MONO", 0, 1},    {"MULTI", 0, 1}, {"NEO", 0, 1},    {"NEURO", 0, 1}, {"NON", 0, 1},
    {"OFF", 1, 2},   {"OUT", 1, 2},     {"OVER", 1, 1},  {"PRE", 0, 1},    {"PROTO", 0, 2}, {"PRO", 0, 1},
    {"PSEUDO", 0, 1}, {"QUARTER", 1, 2}, {"QUASI", 0, 2}, {"RE", 0, 1},    {"SELF", 1, 2},  {"SEMI", 0, 1},
    {"SUB", 0, 1},   {"SUPER", 0, 1},   {"TRANS", 0, 1}, {"ULTRA", 0, 1},  {"UN", 0, 0}};

const char kPunctuation[] = "!(),:;?\x22\x84\x93\x94\xAB\xBB";

} // namespace

// The candidate steps of a misspelt word, in their fixed order; each
// accepted candidate is appended once.
class TSuggestionRun {
public:
    // Holds references to the checker, its tables and the caller's list, so it must not outlive
    // the call. The list is recognised as the manager's scratch list by address, not by content.
    TSuggestionRun(TSpellchecker& checker, std::vector<std::string>& list)
        : c(checker), t(*checker.m_tables), list(list),
          scratch(&list == &GetSpellcheckManager().ScratchList()) {}

    void Run(const std::string& typed, bool excluded);

private:
    using Mode = TSpellchecker::TSearchMode;

    // Duplicates are compared with letter case, so "Paris" and "paris" can both stand until Rank
    // evens out their case. An empty text gets in only as the very first entry, which Rank takes
    // out again.
    void Add(const std::string& text) {
        if (!text.empty() || list.empty())
            if (std::find(list.begin(), list.end(), text) == list.end())
                list.push_back(text);
    }
    bool Accept(std::string_view candidate) { return c.SearchForm(candidate, Mode::Check, nullptr); }
    // Goes through the same form search as a spelling check, so the option bits in force at the
    // time decide what is accepted.
    void Try(const std::string& candidate) {
        if (Accept(candidate))
            Add(candidate);
    }
    // Bytes above 127 may be negative as plain char; the tables and the range tests need them as 0
    // to 255.
    uint8_t U(char ch) const { return static_cast<uint8_t>(ch); }
    bool IsUp(char ch) const { return t.IsUpper(U(ch)); }
    // Gives ch the case of the letter whose place it takes. If the model is neither upper nor
    // lower case, such as a digit, ch stays as it is.
    char CaseLike(char ch, char model) const {
        if (IsUp(model))
            return static_cast<char>(t.ToUpper(U(ch)));
        if (t.IsLower(U(model)))
            return static_cast<char>(t.ToLower(U(ch)));
        return ch;
    }
    std::string Capitalize(std::string s) const {
        if (!s.empty())
            s[0] = static_cast<char>(t.ToUpper(U(s[0])));
        return s;
    }

    void NegativePrefixes();
    void Endings();
    void Transpositions();
    void Deletions();
    void Wildcards();
    void MatchWildcard(const std::string& candidate, size_t at);
    void FToPh();
    void EndingPairs();
    void GapTranspositions();
    size_t PrefixSplits();
    void Splits();
    void SpaceAfterFullStop();
    void SpaceAtPunctuation();
    void Rank();

    TSpellchecker& c;
    const TLangTables& t;
    std::vector<std::string>& list;
    // Set for the manager's scratch list, whose entries are left without the capital of the typed
    // word and without ranking or the cut to six.
    bool scratch;
    std::string w; // the word, at most 63 characters
    // Length without one trailing full stop. The stop stays in w, so w.substr(L) is "." or empty
    // and can be put back after a changed ending.
    size_t L = 0;
    int32_t primary = 0;
    // The first D entries of the list are direct finds, the next C are stored corrections, and the
    // rest are guesses.
    size_t D = 0, C = 0;
};

// Appends to the list, which may already hold entries. With excluded set, the typed word itself is
// kept out of the result.
void TSpellchecker::MakeSuggestions(const std::string& word, std::vector<std::string>& list, bool excluded) {
    TSuggestionRun(*this, list).Run(word, excluded);
}

void TSuggestionRun::Run(const std::string& typed, bool excluded) {
    TSpellcheckManager& manager = GetSpellcheckManager();
    primary = PrimaryLanguage(c.m_language);
    // The list may not be empty on entry, so the engine's share is measured as growth; Add can
    // drop proposals that are already there.
    const size_t engineStart = list.size();
    if (c.m_engine)
        for (const std::u16string& s : c.m_engine->Suggest(c.ToWideText(typed)))
            Add(c.FromWideText(s));
    const size_t engineCount = list.size() - engineStart;

    w = typed.substr(0, kMaxWordLength);
    L = w.size();
    if (L > 0 && w[L - 1] == '.')
        --L;

    // Dictionary forms of the word itself.
    const int32_t directBefore = manager.DirectSuggestions;
    // Zeroed so that the value read after the search counts this search alone.
    manager.CorrectionSuggestions = 0;
    const size_t before = list.size();
    c.SearchForm(w, Mode::Suggest, &list);
    C = static_cast<size_t>(manager.CorrectionSuggestions);
    // Example: none direct before, 2 engine entries, and a search that appends 3 of which 1 is a
    // correction give C = 1 and D = 0 + 2 + (3 - 1) = 4.
    D = static_cast<size_t>(directBefore) + engineCount + (list.size() - before - C);
    if (!scratch && !w.empty() && IsUp(w[0]))
        for (size_t i = before; i < list.size(); ++i)
            if (ClassifyWord(list[i], t).AllLower())
                list[i] = Capitalize(list[i]);

    if (primary == kPrimaryFrench) {
        // Lasts to the end of the French block, where the old option word comes back.
        TSpellOptionOff noCase(kSpellCheckCase);
        static const char* const kAccents[] = {"a\xE0\xE2", "e\xE8\xE9\xEA\xEB", "i\xEE\xEF", "o\xF4", "u\xF9\xFB\xFC"};
        const std::string lower = t.Lower(w);
        std::vector<size_t> vowels;
        // The cap of seven vowels bounds the search, since the combinations multiply: seven times
        // "e" already makes 5^7 = 78125 lookups. The test for a zero byte is needed because strchr
        // would also find the terminator.
        for (size_t i = 0; i < lower.size() && vowels.size() < 7; ++i)
            if (lower[i] && std::strchr("aeiou", lower[i]))
                vowels.push_back(i);
        std::string form = lower;
        const size_t start = list.size();
        std::vector<const char*> sets;
        for (size_t v : vowels)
            sets.push_back(kAccents[std::strchr("aeiou", lower[v]) - "aeiou"]);
        // Sets one vowel per level and looks the form up once all are set. Each set is walked from
        // its end, so accented letters are tried before the plain one.
        const std::function<void(size_t)> vary = [&](size_t k) {
            if (k == vowels.size()) {
                c.SearchForm(form, Mode::Suggest, &list);
                return;
            }
            const char* set = sets[k];
            for (size_t n = std::strlen(set); n-- > 0;) {
                form[vowels[k]] = set[n];
                vary(k + 1);
            }
        };
        if (!vowels.empty())
            vary(0);
        // The forms were built in lower case, so the typed word's capitals are put back on the
        // entries added here.
        const TWordCase wc = ClassifyWord(w, t);
        for (size_t i = start; i < list.size(); ++i) {
            if (wc.AllCaps() && wc.HasUpper)
                list[i] = t.Upper(list[i]);
            else if (!w.empty() && IsUp(w[0]) && ClassifyWord(list[i], t).AllLower())
                list[i] = Capitalize(list[i]);
        }
    }

    if (primary == kPrimaryEnglish && L > 5) {
        NegativePrefixes();
        Endings();
    }
    Transpositions();
    if (L > 2)
        Deletions();
    Wildcards();
    FToPh();
    if (primary == kPrimaryEnglish && L > 3)
        EndingPairs();
    if (L > 2)
        GapTranspositions();
    // Splitting is left out when the lexicons hold a correction for the word, or when it already
    // has an apostrophe or a hyphen.
    if (C == 0 && w.substr(0, L).find_first_of("'-") == std::string::npos)
        Splits();
    if (L > 4)
        SpaceAfterFullStop();
    if (L > 2)
        SpaceAtPunctuation();
    // "xiv" yields "XIV" with no lexicon lookup; a word already in capitals has nothing to gain.
    const std::string upper = t.Upper(w);
    if (!ClassifyWord(w, t).AllCaps() && IsSmallRomanNumber(upper))
        Add(upper);
    if (!scratch)
        Rank();
    // Runs after the cut to six, so an excluded word can leave fewer entries. Case is ignored, and
    // the word with a leading hyphen goes too.
    if (excluded) {
        const std::string minus = "-" + typed;
        std::erase_if(list, [&](const std::string& s) { return t.SameText(s, typed) || t.SameText(s, minus); });
    }
}

// Swaps one negative prefix for each of the others: "unpossible" gives "impossible" by way of IM.
// At least four letters must follow the prefix. The caller's L > 5 makes reading w[0] and w[1]
// valid.
void TSuggestionRun::NegativePrefixes() {
    for (const char* p : kNegativePrefixes) {
        const size_t n = std::strlen(p);
        if (p[0] != static_cast<char>(t.ToUpper(U(w[0]))) || L < n + 4 || t.Upper(w.substr(0, n)) != p)
            continue;
        for (const char* q : kNegativePrefixes) {
            if (q == p)
                continue;
            std::string candidate;
            // The first letter follows the case of w[0] and the others that of w[1], so
            // "Unpossible" becomes "Impossible" and capitals stay capitals even if the new prefix
            // is longer.
            candidate.push_back(static_cast<char>(IsUp(w[0]) ? U(q[0]) : t.ToLower(U(q[0]))));
            for (const char* k = q + 1; *k; ++k)
                candidate.push_back(static_cast<char>(IsUp(w[1]) ? U(*k) : t.ToLower(U(*k))));
            candidate += w.substr(n, L - n);
            Try(candidate);
        }
    }
}

void TSuggestionRun::Endings() {
    const bool caps = ClassifyWord(w, t).AllCaps();
    const std::string tail = w.substr(L);
    // Must be tested before the plain Y ending, which would also catch it. "basicly" is cut into
    // "basic" and "ly" and becomes "basically"; "partys" takes the last branch and becomes
    // "parties".
    if (t.Upper(w.substr(L - 3, 3)) == "CLY") {
        Try(w.substr(0, L - 2) + (caps ? "AL" : "al") + w.substr(L - 2));
    } else if (t.ToUpper(U(w[L - 1])) == 'Y') {
        Try(w.substr(0, L - 1) + (caps ? "ICS" : "ics") + tail);
    } else if (t.Upper(w.substr(L - 2, 2)) == "YS") {
        Try(w.substr(0, L - 2) + (caps ? "IES" : "ies") + tail);
    }
}

// Swaps neighbours but leaves the case pattern in place, so "Hte" becomes "The" and not "tHe".
void TSuggestionRun::Transpositions() {
    for (size_t i = 0; i + 1 < L; ++i) {
        std::string candidate = w;
        candidate[i] = CaseLike(w[i + 1], w[i]);
        candidate[i + 1] = CaseLike(w[i], w[i + 1]);
        Try(candidate);
    }
}

void TSuggestionRun::Deletions() {
    for (size_t j = 0; j < L; ++j) {
        std::string candidate = w.substr(0, j) + w.substr(j + 1);
        if (Accept(candidate)) {
            Add(candidate);
            continue;
        }
        const char removed = w[j];
        if (j < 1 || j + 1 >= L || (removed != '\'' && removed != '-'))
            continue;
        if (!t.IsLetter(U(w[j - 1])) || !t.IsLetter(U(w[j + 1])))
            continue;
        // The letter after the joined one must match the case of the letter before the mark. In
        // "Foot-Ball" both are lower case, so "Football" is tried if "FootBall" was not accepted.
        if (j + 2 < L && !(t.IsLetter(U(w[j + 2])) && IsUp(w[j + 2]) == IsUp(w[j - 1])))
            continue;
        candidate[j] = CaseLike(w[j + 1], w[j - 1]);
        Try(candidate);
    }
}

// Adds the lexicon entries that have the candidate's length, agree with it on both sides of
// position at, and hold there a byte of the alphabet. Each lexicon is compared with its own
// tables, because its entries are sorted by them.
void TSuggestionRun::MatchWildcard(const std::string& candidate, size_t at) {
    const std::string_view head(candidate.data(), at);
    const std::string_view tail = std::string_view(candidate).substr(at + 1);
    const size_t length = candidate.size();
    for (size_t n = c.m_loadedLexicons.size(); n-- > 0;) {
        const TSpellcheckLexicon& lexicon = *c.m_loadedLexicons[n];
        if (lexicon.Placeholder || lexicon.IsReplacementList)
            continue;
        const TLangTables& lt = *lexicon.Tables;
        const auto matches = [&](std::string_view entry, const std::string& alphabet) {
            return entry.size() == length && alphabet.find(entry[at]) != std::string::npos &&
                   lt.Compare(entry.substr(0, at), head) == 0 && lt.Compare(entry.substr(at + 1), tail) == 0;
        };
        if (lexicon.Kind == kLexiconWordList) {
            // Entries are cut to the head's length for the search, which finds the first one that
            // could begin with it. With at = 0 the head is empty and the whole list is scanned.
            const auto first = std::lower_bound(lexicon.Words.begin(), lexicon.Words.end(), head,
                                                [&](const std::string& e, std::string_view h) {
                                                    return lt.Compare(std::string_view(e).substr(0, h.size()), h) < 0;
                                                });
            for (auto it = first; it != lexicon.Words.end(); ++it) {
                // Entries with the same head stand together, so the first that differs ends the
                // scan.
                if (lt.Compare(std::string_view(*it).substr(0, at), head) != 0)
                    break;
                if (matches(*it, c.m_wordAlphabet))
                    Add(*it);
            }
            continue;
        }
        const TCompressedLexicon& x = lexicon.Compressed;
        size_t lo = 0, hi = x.Count();
        // With a known first byte, the first-letter table and a binary search narrow the range. A
        // wildcard in front leaves the whole lexicon to scan.
        if (at > 0) {
            const uint8_t b = U(candidate[0]);
            if (x.First[b] == kNoEntry)
                continue;
            lo = static_cast<size_t>(x.First[b]);
            hi = static_cast<size_t>(x.Last[b]) + 1;
            size_t a = lo, z = hi;
            while (a < z) {
                const size_t mid = a + (z - a) / 2;
                const std::string_view e = x.Word(static_cast<uint32_t>(mid));
                if (lt.Compare(e.substr(0, std::min(at, e.size())), head) < 0)
                    a = mid + 1;
                else
                    z = mid;
            }
            lo = a;
        }
        for (size_t i = lo; i < hi; ++i) {
            // Reading Index[k + 1] for the last entry needs one more element in Index than there
            // are entries.
            const uint32_t k = static_cast<uint32_t>(i);
            // The entry length without reading it: the next entry's start.
            const size_t entryLength = x.Index[k + 1] - x.Index[k] - 1;
            if (at > 0) {
                const std::string_view e = x.Word(k);
                // Leaving early is valid only because the range is sorted and begins at the first
                // entry with this head.
                if (lt.Compare(e.substr(0, std::min(at, e.size())), head) != 0)
                    break;
            } else if (entryLength != length && !x.HasCorrections) {
                // Spares reading most entries in the full scan. The shortcut is not used when the
                // lexicon has corrections; matches then checks the length of the text itself.
                continue;
            }
            // Such an entry carries corrections, so it is not offered as a word itself.
            if (x.HasCorrectionList(k))
                continue;
            const std::string_view e = x.Word(k);
            if (matches(e, lexicon.Alphabet))
                Add(std::string(e));
        }
    }
}

// First opens a gap at each place, for a missing letter: "wrd" with a gap after "w" finds "word".
// Then it masks each letter in turn, for a wrong one. One-letter words skip the second pass, where
// any single letter would fit.
void TSuggestionRun::Wildcards() {
    GetSpellcheckManager().WildcardMode = true;
    for (size_t j = 0; j <= L; ++j) {
        std::string candidate = w.substr(0, L);
        candidate.insert(candidate.begin() + static_cast<std::ptrdiff_t>(j), kWildcard);
        MatchWildcard(candidate + w.substr(L), j);
    }
    if (L > 1)
        for (size_t k = 0; k < L; ++k) {
            std::string candidate = w;
            candidate[k] = kWildcard;
            MatchWildcard(candidate, k);
        }
    GetSpellcheckManager().WildcardMode = false;
}

// Replaces one f at a time, so "foto" gives "photo" and "Foto" gives "Photo"; a word with two
// gives two separate candidates.
void TSuggestionRun::FToPh() {
    TSpellOptionOff noCase(kSpellCheckCase);
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i] == 'F' || w[i] == 'f')
            Try(w.substr(0, i) + (w[i] == 'F' ? "P" : "p") + "h" + w.substr(i + 1));
}

void TSuggestionRun::EndingPairs() {
    TSpellOptionOff noCase(kSpellCheckCase);
    static const std::pair<const char*, const char*> kPairs[] = {{"y", "ie"}, {"ie", "y"}};
    for (auto [ending, other] : kPairs) {
        const size_t n = std::strlen(ending);
        // At least four letters must remain before the ending: "cooky" gives "cookie" and "storie"
        // gives "story", while a four-letter word ending in y is left alone.
        if (n + 3 >= L || t.Lower(w.substr(L - n, n)) != ending)
            continue;
        // The new ending is in lower case even after capitals; Rank raises the whole entry when
        // the typed word is all capitals.
        Try(w.substr(0, L - n) + other + w.substr(L));
    }
}

// For each three letters "abd" tries "dba", "bda" and "dab", the orders that swapping neighbours
// once does not reach. Case stays with the position.
void TSuggestionRun::GapTranspositions() {
    for (size_t k = 0; k + 2 < L; ++k) {
        const char a = w[k], b = w[k + 1], d = w[k + 2];
        std::string swap = w, left = w, right = w;
        swap[k] = CaseLike(d, a);
        swap[k + 2] = CaseLike(a, d);
        left[k] = CaseLike(b, a);
        left[k + 1] = CaseLike(d, b);
        left[k + 2] = CaseLike(a, d);
        right[k] = CaseLike(d, a);
        right[k + 1] = CaseLike(a, b);
        right[k + 2] = CaseLike(b, d);
        Try(swap);
        Try(left);
        Try(right);
    }
}

// Handles the first compound prefix that fits and returns its length plus one, the step of Splits
// that would cut at the same place. That holds even if the rest is no known word, so Splits does
// not try it again. Returns 0 if no prefix fits.
size_t TSuggestionRun::PrefixSplits() {
    const std::string upper = t.Upper(w);
    for (const TPrefix& p : kCompoundPrefixes) {
        if (p.Text[0] > upper[0])
            break;
        const size_t n = std::strlen(p.Text);
        if (p.Text[0] != upper[0] || n + 2 >= w.size() || upper.compare(0, n, p.Text) != 0)
            continue;
        std::string rest = w.substr(n);
        const std::string head = w.substr(0, n);
        bool found = false;
        {
            TSpellOptionOff noCase(kSpellCheckCase);
            std::vector<std::string> forms;
            if (c.SearchForm(rest, Mode::Suggest, &forms) && !forms.empty()) {
                found = true;
                // Takes the lexicon's spelling of the rest when the typed case does not agree with
                // it.
                if (!IsCaseCompatible(rest, forms[0], t))
                    rest = std::move(forms[0]);
            }
        }
        if (found) {
            const TWordCase rc = ClassifyWord(rest, t);
            bool hyphen = p.Hyphen == 2;
            // Under language id 1033 the hyphen needs a reason: a capitalized rest, or one in
            // capitals that is not accepted in lower case. Under other ids it is offered at once.
            if (p.Hyphen == 1 && !hyphen)
                hyphen = c.m_language != 1033 || rc.Capitalized ||
                         (rc.AllCaps() && rc.HasUpper && !Accept(t.Lower(rest)));
            // Two equal vowels meeting call for a hyphen: "antiinflation" gives "anti-inflation".
            // This test also runs for entries whose Hyphen is 0. Prefixes such as RE and PRE are
            // exempt, so "reenter" stays unhyphenated.
            if (!hyphen) {
                const char first = static_cast<char>(t.ToUpper(U(rest[0])));
                const bool vowel = std::strchr("AEIOU", first) && first;
                const std::string_view text(p.Text);
                hyphen = vowel && first == static_cast<char>(t.ToUpper(U(head.back()))) && text != "CO" &&
                         text != "DE" && text != "PRE" && text != "PRO" && text != "RE";
            }
            if (hyphen)
                Add(head + "-" + rest);
            if (p.Space)
                Add(head + " " + rest);
        }
        return n + 1;
    }
    return 0;
}

void TSuggestionRun::Splits() {
    size_t handled = 0;
    if (primary == kPrimaryEnglish)
        handled = PrefixSplits();
    // k is the 1-based position where the right part starts, so "alot" at k = 2 gives "a lot". The
    // right part keeps a trailing full stop.
    for (size_t k = 2; k <= L; ++k) {
        if (k == handled)
            continue;
        const std::string left = w.substr(0, k - 1);
        const std::string right = w.substr(k - 1);
        if (left.empty() || right.empty())
            continue;
        // A listed ending is no word of its own here, even if the lexicons accept it.
        if (std::find(c.m_englishEndings.begin(), c.m_englishEndings.end(), right) != c.m_englishEndings.end())
            continue;
        if (Accept(left) && Accept(right))
            Add(left + " " + right);
    }
}

void TSuggestionRun::SpaceAfterFullStop() {
    const std::string_view head = std::string_view(w).substr(0, L);
    if (std::count(head.begin(), head.end(), '.') != 1)
        return;
    const size_t o = head.find('.') + 1; // 1-based
    // Needs two characters or more on each side of the stop. In "end.next" the stop is at 4 of 8,
    // which gives "end. Next". The caller's L > 4 keeps L - 1 from wrapping.
    if (o <= 2 || o >= L - 1)
        return;
    const std::string before = w.substr(0, o - 1), after = w.substr(o);
    if (!Accept(before) || !Accept(after))
        return;
    Add(before + ". " + (ClassifyWord(after, t).AllLower() ? Capitalize(after) : after));
}

void TSuggestionRun::SpaceAtPunctuation() {
    size_t at = std::string::npos;
    int found = 0;
    for (size_t i = 0; i < L; ++i)
        if (w[i] && std::strchr(kPunctuation, w[i])) {
            at = i;
            ++found;
        }
    // With two or more marks the place of the space is unclear, so nothing is offered.
    if (found != 1)
        return;
    const std::string before = w.substr(0, at), after = w.substr(at + 1);
    if (!Accept(before) || !Accept(after))
        return;
    const char p = w[at];
    const uint8_t b = U(p);
    // These end a sentence, so the next word gets a capital: "yes!no" gives "yes! No". Opening
    // marks take the space before them, the remaining ones after: "yes,no" gives "yes, no".
    if (p == '!' || p == '?') {
        Add(before + p + " " + (ClassifyWord(after, t).AllLower() ? Capitalize(after) : after));
    } else if (p == '"') {
        // Curly quotes come with AutoCorrect's quote options; without them
        // the straight quote stays.
    } else if (p == '(' || b == 132 || b == 147 || b == 171 || p == '[' || p == '{') {
        Add(before + " " + p + after);
    } else {
        Add(before + p + " " + after);
    }
}

void TSuggestionRun::Rank() {
    if (!list.empty() && list[0].empty()) {
        // The stretch that loses the empty entry must shrink with it, or the bounds below would be
        // off by one.
        list.erase(list.begin());
        if (C > 0)
            --C;
        else if (D > 0)
            --D;
    }
    // Keeps D + C within the list, so that F is a valid index for the loops below.
    D = std::min(D, list.size());
    C = std::min(C, list.size() - D);
    const size_t F = D + C;
    const TWordCase wc = ClassifyWord(w, t);
    // Guesses with capitals the typed word lacks go to the end. Walking backwards leaves the
    // places still to visit unmoved, and the size test keeps size() - 1 from wrapping on an empty
    // list.
    if (list.size() >= 2)
        for (size_t i = list.size() - 1; i-- > F;) {
            const std::string& s = list[i];
            if (t.SameText(s, w))
                continue;
            const TWordCase sc = ClassifyWord(s, t);
            if ((sc.Capitalized && wc.AllLower()) || (sc.AllCaps() && sc.HasUpper && !wc.AllCaps())) {
                // Copied first, because s refers into the list and erase would leave it naming
                // another entry.
                std::string moved = s;
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                list.push_back(std::move(moved));
            }
        }
    // Direct finds are not reordered, so sorting needs at least two entries after them.
    if (list.size() > D + 1) {
        std::vector<int64_t> score(list.size(), 0);
        // A priority word counts like five extra uses: unused, it passes a word used three times
        // but not one used six times. Scores are taken before the case changes below, as the
        // counts are looked up by spelling.
        for (size_t i = list.size(); i-- > D;)
            score[i] = c.UsedWordCount(list[i]) + c.SequenceCount(list[i]) + (c.IsPriorityWord(list[i]) ? 5 : 0);
        // Swaps only on a strictly higher score, so equal entries keep their order. Score and text
        // must be swapped together. Corrections and guesses are sorted apart, so no guess can pass
        // a correction.
        const auto sortRange = [&](size_t from, size_t to) {
            for (bool swapped = true; swapped;) {
                swapped = false;
                for (size_t i = from; i + 1 < to; ++i)
                    if (score[i + 1] > score[i]) {
                        std::swap(score[i], score[i + 1]);
                        std::swap(list[i], list[i + 1]);
                        swapped = true;
                    }
            }
        };
        sortRange(F, list.size());
        if (C > 1)
            sortRange(D, F);
    }
    for (size_t i = D; i < list.size(); ++i) {
        if (wc.AllCaps() && wc.HasUpper)
            list[i] = t.Upper(list[i]);
        else if (!w.empty() && IsUp(w[0]) && ClassifyWord(list[i], t).AllLower())
            list[i] = Capitalize(list[i]);
    }
    // For this French id, each entry with accented capital vowels is followed by a form with plain
    // ones. Going backwards keeps the insertions from shifting entries not yet visited.
    if (c.m_lookupLanguage == 3084) {
        for (size_t i = list.size(); i-- > 0;) {
            std::string plain = list[i];
            for (char& ch : plain) {
                const uint8_t b = U(ch);
                if (b >= 0xC0 && b <= 0xC2) ch = 'A';
                else if (b >= 0xC8 && b <= 0xCA) ch = 'E';
                else if (b >= 0xCC && b <= 0xCE) ch = 'I';
                else if (b >= 0xD2 && b <= 0xD4) ch = 'O';
                else if (b >= 0xD9 && b <= 0xDB) ch = 'U';
            }
            if (std::find(list.begin(), list.end(), plain) == list.end())
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, plain);
        }
    }
    // The case changes can make entries equal that Add saw as different. They are merged before
    // the cut, so duplicates take none of the six places.
    std::vector<std::string> unique;
    for (std::string& s : list)
        if (std::find(unique.begin(), unique.end(), s) == unique.end())
            unique.push_back(std::move(s));
    list = std::move(unique);
    if (list.size() > kMaxSuggestions)
        list.resize(kMaxSuggestions);
}
