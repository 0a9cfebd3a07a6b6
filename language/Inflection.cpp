/*
 * Decides whether two words are forms of one word, and lists the base forms a word may come from.
 * AreInflectedForms collects the related forms of both words and looks for a common one. Those
 * come from the user's word groups, which are followed from word to word, and from a built-in
 * group or, without one, from AddInflectionBaseForms, which strips prefixes and suffixes.
 * Stripping overproduces on purpose: many results are no real words and matter only when both
 * sides reach them. Groups and cached answers are kept per primary language, so groups should be
 * in place before pairs are asked for.
 */
#include "language/Inflection.h"

#include "language/OverusedWordsData.h"

#include "language/Collation.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The low ten bits of a Windows language id are the primary language, so 0x409 and 0x809 both
// become 9 and share affixes, groups and cache.
constexpr int32_t kLanguageMask = 0x3FF;

// Sorted alphabetically.
constexpr std::string_view kEnglishPrefixes[] = {
    "anti", "counter", "de", "dis", "dys", "extra", "fore", "hyper", "im", "in", "inter", "ir", "mega",
    "micro", "mid", "mini", "mis", "mono", "multi", "non", "out", "over", "post", "pre", "pro", "re", "semi",
    "sub", "super", "tele", "trans", "ultra", "un", "under",
};

// Grouped by their last character; four entries occur twice, as stored.
constexpr std::string_view kEnglishSuffixes[] = {
    "'", "ic", "istic", "'d", "ed", "anced", "enced", "ified", "ioned", "ered", "ised", "icised", "alised",
    "tionised", "erised", "atised", "itised", "ated", "icated", "erated", "ested", "ized", "icized", "alized",
    "tionized", "erized", "atized", "itized", "hood", "ee", "ance", "ence", "icide", "age", "like", "able",
    "ionable", "isable", "erisable", "izable", "erizable", "ible", "aire", "ure", "ture", "ature", "ise",
    "alise", "tionise", "erise", "atise", "itise", "ate", "icate", "erate", "ite", "ive", "ative", "ize",
    "alize", "tionize", "erize", "atize", "itize", "ing", "ancing", "encing", "ioning", "ering", "ising",
    "alising", "tionising", "erising", "atising", "itising", "ating", "icating", "erating", "esting",
    "ifying", "izing", "alizing", "tionizing", "erizing", "atizing", "itizing", "ish", "al", "ical",
    "istical", "ial", "atorial", "ential", "inal", "ional", "ational", "ational", "itional", "ental",
    "mental", "estal", "ual", "estual", "ival", "atival", "full", "ifull", "ful", "ism", "alism", "entialism",
    "inalism", "ationalism", "ionism", "tionism", "ationism", "atism", "ivism", "ativism", "ian", "ician",
    "arian", "itarian", "ion", "tion", "ation", "cation", "ification", "isation", "icisation", "alisation",
    "erisation", "atisation", "itisation", "ization", "alization", "atization", "itization", "ition",
    "erisazion", "ship", "anceship", "atorship", "antship", "er", "eer", "ancer", "ier", "ifier", "iser",
    "atiser", "izer", "atizer", "or", "ator", "icator", "s", "'s", "ics", "istics", "ereds", "hoods", "es",
    "ances", "ences", "icides", "ees", "ages", "cies", "acies", "eracies", "ancies", "encies", "ifies",
    "aries", "onaries", "ionaries", "eries", "ories", "atories", "ties", "ities", "icities", "alities",
    "entialities", "inalities", "abilities", "isabilities", "izabilities", "ibilities", "arities", "ivities",
    "alties", "ables", "isables", "izables", "ibles", "aires", "ures", "tures", "atures", "ises", "ises",
    "alises", "tionises", "erises", "atises", "itises", "enses", "nesses", "ednesses", "ienesses",
    "ablenesses", "iblenesses", "atenesses", "ivenesses", "ativenesses", "ingnesses", "alnesses", "ousnesses",
    "ates", "icates", "erates", "ites", "entes", "ives", "atives", "izes", "alizes", "tionizes", "erizes",
    "atizes", "itizes", "ings", "ancings", "erings", "isings", "alisings", "atings", "ifyings", "izings",
    "alizings", "als", "icals", "ials", "atorials", "entials", "inals", "ionals", "ationals", "ationals",
    "itionals", "mentals", "uals", "estuals", "ivals", "ativals", "fulls", "ifulls", "fuls", "isms", "alisms",
    "inalisms", "ationalisms", "ionisms", "tionisms", "ationisms", "atisms", "ivisms", "ians", "icians",
    "arians", "itarians", "ions", "tions", "ations", "cations", "ifications", "isations", "icisations",
    "alisations", "erisations", "atisations", "itisations", "izations", "alizations", "erizations",
    "atizations", "itizations", "itions", "ships", "anceships", "atorships", "antships", "ers", "ancers",
    "eers", "iers", "ifiers", "isers", "atisers", "izers", "atizers", "ors", "ators", "icators", "less",
    "ateless", "iveless", "ionless", "tionless", "ness", "edness", "ieness", "ableness", "ibleness",
    "ateness", "iveness", "ativeness", "ingness", "ishness", "iness", "liness", "ariness", "itariness",
    "alness", "entialness", "fullness", "fulness", "tionness", "lessness", "ousness", "uousness", "ants",
    "ents", "ients", "ments", "isements", "izements", "ests", "iests", "ists", "alists", "entialists",
    "ationalists", "ionists", "tionists", "ationists", "erists", "atists", "us", "ous", "ious", "itious",
    "uous", "ivous", "ant", "ent", "ient", "ment", "isement", "izement", "est", "iest", "ist", "alist",
    "entialist", "ationalist", "ionist", "tionist", "ationist", "erist", "atist", "cy", "acy", "eracy",
    "ancy", "ency", "ify", "ly", "ably", "isably", "izably", "ibly", "edly", "atedly", "ately", "ively",
    "atively", "ingly", "atingly", "ishly", "ily", "arily", "orily", "ally", "ically", "istically", "ially",
    "atorially", "entially", "ionally", "ationally", "ationally", "entally", "estally", "ually", "estually",
    "fully", "ifully", "arly", "lessly", "ionlessly", "ousnessly", "ously", "iously", "uously", "antly",
    "ently", "ary", "onary", "ionary", "tionary", "itary", "ery", "ory", "atory", "icatory", "ty", "ity",
    "icity", "ality", "entiality", "inality", "ability", "isability", "izability", "ibility", "arity",
    "ivity", "alty",
};

constexpr std::string_view kFrenchSuffixes[] = {"s"};

// An ending that is exchanged rather than stripped: "firemen" gives "fireman".
struct TReplacement {
    std::string_view Ending, By;
};
constexpr TReplacement kEnglishReplacements[] = {
    {"phobiacs", "phobe"}, {"phobiac", "phobe"}, {"phobia", "phobe"}, {"men", "man"}};

// The lists are borrowed from the constant arrays above. A null prefix list goes with a count of
// 0, and the loops run by the count.
struct TLangAffixes {
    int32_t Language;
    const std::string_view* Prefixes;
    size_t PrefixCount;
    const std::string_view* Suffixes;
    size_t SuffixCount;
};

const TLangAffixes kAffixes[] = {
    {kPrimaryEnglish, kEnglishPrefixes, std::size(kEnglishPrefixes), kEnglishSuffixes, std::size(kEnglishSuffixes)},
    {kPrimaryFrench, nullptr, 0, kFrenchSuffixes, std::size(kFrenchSuffixes)},
};

// Null for a language without affixes; its words are then not taken apart.
const TLangAffixes* AffixesOf(int32_t primary) {
    for (const TLangAffixes& a : kAffixes)
        if (a.Language == primary)
            return &a;
    return nullptr;
}

// Both tests know small letters only. "y" is a vowel here and not a consonant; an apostrophe or an
// accented letter is neither.
bool IsVowel(char c) { return std::string_view("aeiouy").find(c) != std::string_view::npos; }
bool IsConsonant(char c) { return std::string_view("bcdfghjklmnpqrstvwxz").find(c) != std::string_view::npos; }

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// n must not exceed the length: the subtraction would wrap around and the whole string come back.
std::string Chop(std::string_view s, size_t n) { return std::string(s.substr(0, s.size() - n)); }

// Stems a suffix leaves behind, with the English spelling changes at the seam.
void AddSuffixStems(const std::string& entry, const TLangAffixes& affixes, bool english, std::vector<std::string>& work) {
    // The entry must not be empty. Comparing last characters first spares most of the suffixes the
    // longer comparison.
    const char last = entry.back();
    for (size_t i = 0; i < affixes.SuffixCount; ++i) {
        const std::string_view suffix = affixes.Suffixes[i];
        // At least three letters must remain, which also lets the code below read the last two of
        // the stem. "baked" loses "ed" (5 > 4), "used" does not.
        if (suffix.back() != last || entry.size() <= suffix.size() + 2 || !EndsWith(entry, suffix))
            continue;
        const std::string stem = Chop(entry, suffix.size());
        // All matching suffixes are used, not just the longest, since nothing here tells which
        // split is the right one.
        work.push_back(stem);
        if (!english)
            continue;
        const char c = stem.back();
        if (IsVowel(suffix.front())) {
            // Undoes doubling and an added k before a vowel: "running" leaves "runn" and then
            // "run", "panicked" leaves "panick" and then "panic".
            if ((IsConsonant(c) && stem[stem.size() - 2] == c) || EndsWith(stem, "ck"))
                work.push_back(Chop(stem, 1));
            // "tries" without "es" is "tri", which gives "try".
            if (c == 'i')
                work.push_back(Chop(stem, 1) + "y");
            if (IsConsonant(c)) {
                // Restores a vowel that the suffix displaced: "baking" leaves "bak", which gives
                // "bake" and also the unused "baky".
                work.push_back(stem + "e");
                work.push_back(stem + "y");
            }
            // The e shared by stem and suffix: "agreed" leaves "agre", which gives "agree".
            if (suffix == "ed" && c == 'e')
                work.push_back(stem + "e");
            // "wolves" leaves "wolv" and gives "wolf"; "knives" leaves "kniv" and gives "knife".
            if (suffix == "es" && c == 'v') {
                work.push_back(Chop(stem, 1) + "f");
                work.push_back(Chop(stem, 1) + "fe");
            }
        } else if (suffix.substr(0, 4) == "tion" && c == 'i') {
            // "abolition" leaves "aboli" and gives "abolish". The test covers the longer suffixes
            // that begin with "tion" too.
            work.push_back(stem + "sh");
        }
    }
}

// The English endings that change whatever the suffix was.
void AddEnglishEndingForms(const std::string& entry, std::vector<std::string>& work) {
    const size_t n = entry.size();
    // Counts from the end, 0 being the last letter, and is false where the word is too short.
    auto consonantAt = [&](size_t fromEnd) { return n > fromEnd && IsConsonant(entry[n - 1 - fromEnd]); };
    // "difficulty" gives "difficult"; the form with e serves words that lost one before the y.
    if (n > 4 && EndsWith(entry, "y") && consonantAt(1)) {
        work.push_back(Chop(entry, 1));
        work.push_back(Chop(entry, 1) + "e");
    }
    if (n > 5 && EndsWith(entry, "ie") && consonantAt(2)) {
        work.push_back(Chop(entry, 2));
        work.push_back(Chop(entry, 2) + "e");
        work.push_back(Chop(entry, 2) + "y");
    }
    // "cookies" gives "cook", "cooke" and "cooky". The length limits keep short words from
    // shrinking to a stump.
    if (n > 6 && EndsWith(entry, "ies") && consonantAt(3)) {
        work.push_back(Chop(entry, 3));
        work.push_back(Chop(entry, 3) + "e");
        work.push_back(Chop(entry, 3) + "y");
    }
    // Takes off "ry" only: "chemistry" gives "chemist". The plural "chemistries" gets there below
    // by losing four letters.
    if (n > 6 && EndsWith(entry, "try"))
        work.push_back(Chop(entry, 2));
    if (n > 6 && entry.find("ph") != std::string::npos) {
        std::string f = entry;
        // "sulphur" gives "sulfur". Each replacement shortens the text and leaves no new "ph"
        // behind, so the loop ends.
        for (size_t at = f.find("ph"); at != std::string::npos; at = f.find("ph"))
            f.replace(at, 2, "f");
        work.push_back(f);
    }
    if (n > 8 && EndsWith(entry, "tries"))
        work.push_back(Chop(entry, 4));
}

void AddReplacedEndings(const std::string& word, std::vector<TInflectedForm>& list, int32_t object) {
    // At least three letters must stand before the ending, so "firemen" passes (7 > 5) and "women"
    // does not. The result goes straight to the list and gets no suffix treatment.
    for (const TReplacement& r : kEnglishReplacements)
        if (word.size() > r.Ending.size() + 2 && EndsWith(word, r.Ending))
            list.push_back({Chop(word, r.Ending.size()) + std::string(r.By), object});
}

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& form, const TLangTables& tables) {
    const std::string lower = tables.Lower(form);
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return tables.Lower(s) == lower; });
}

// Adds to result whatever it lacks, so forms already there are neither repeated nor followed
// again. The references into the language's data are held across the recursion, which the map
// allows because its elements never move.
void CollectInto(const std::string& word, std::vector<std::string>& result, int32_t languageId) {
    const TLangTables& tables = LangTables(languageId);
    const TInflectionData& data = InflectionData(languageId);
    const std::string lower = tables.Lower(word);
    struct TCandidate { std::string Form; bool FromUser; };
    // User forms come first. Should a form occur in both sources, it is thus taken as the user's
    // and followed.
    std::vector<TCandidate> candidates;
    const int32_t user = data.UserGroups.GroupOf(lower);
    if (user >= 0)
        for (std::string& f : data.UserGroups.FormsOf(user))
            candidates.push_back({std::move(f), true});
    const int32_t builtIn = data.BuiltInGroups.GroupOf(lower);
    // A built-in group replaces derivation altogether: a word listed there gets its listed forms
    // and no stripped ones.
    if (builtIn >= 0) {
        for (std::string& f : data.BuiltInGroups.FormsOf(builtIn))
            candidates.push_back({std::move(f), false});
    } else {
        std::vector<TInflectedForm> derived;
        AddInflectionBaseForms(word, languageId, 0, derived);
        for (TInflectedForm& f : derived)
            candidates.push_back({std::move(f.Form), false});
    }
    for (const TCandidate& c : candidates) {
        // Capitals do not make a form new, but the form is stored as it was written.
        if (tables.Lower(c.Form) == lower || ContainsNoCase(result, c.Form, tables))
            continue;
        result.push_back(c.Form);
        // Added before it is followed, so a loop of groups ends.
        if (c.FromUser)
            CollectInto(c.Form, result, languageId);
    }
    // The word itself belongs to its forms. Without it a base word would not meet the derived word
    // that leads back to it.
    if (!ContainsNoCase(result, word, tables))
        result.push_back(word);
}

} // namespace

// The index holds lower-case forms, so a word with capitals is not found.
int32_t TWordGroups::GroupOf(const std::string& lowerWord) const {
    const auto it = Index.find(lowerWord);
    return it == Index.end() ? -1 : it->second;
}

// Splits at commas and trims spaces: "go, goes,, went" gives three forms, as blank parts are
// dropped. An unknown group gives an empty list.
std::vector<std::string> TWordGroups::FormsOf(int32_t group) const {
    std::vector<std::string> forms;
    if (group < 0 || size_t(group) >= Groups.size())
        return forms;
    const std::string& text = Groups[size_t(group)];
    size_t start = 0;
    // start may equal the size, for a blank part after a last comma; the step past the end then
    // stops the loop.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string form = text.substr(start, end - start);
        const size_t first = form.find_first_not_of(' ');
        const size_t last = form.find_last_not_of(' ');
        if (first != std::string::npos)
            forms.push_back(form.substr(first, last - first + 1));
        start = end + 1;
    }
    return forms;
}

void TWordGroups::AddGroup(const std::string& commaSeparatedForms, int32_t languageId) {
    const int32_t group = static_cast<int32_t>(Groups.size());
    // Must come before FormsOf, which reads the group back from Groups. A form that is already
    // indexed stays with its earlier group, because emplace does not overwrite.
    Groups.push_back(commaSeparatedForms);
    const TLangTables& tables = LangTables(languageId);
    for (const std::string& form : FormsOf(group))
        Index.emplace(tables.Lower(form), group);
}

// Made empty on first use and kept until the program ends. References stay valid when other
// languages are added, but the map has no lock, so threads must not call this at the same time.
TInflectionData& InflectionData(int32_t languageId) {
    static std::map<int32_t, TInflectionData> data;
    return data[languageId & kLanguageMask];
}

void AddInflectionBaseForms(const std::string& word, int32_t languageId, int32_t object, std::vector<TInflectedForm>& list,
                            TPrefixStage prefixes) {
    const TLangTables& tables = LangTables(languageId);
    const std::string w = tables.Lower(word);
    // Entries the caller already had in the list lie before this index and are left alone by the
    // filter at the end.
    const size_t firstAppended = list.size();
    list.push_back({w, object});
    const int32_t primary = languageId & kLanguageMask;
    const TLangAffixes* affixes = AffixesOf(primary);
    const bool english = primary == kPrimaryEnglish;
    if (affixes && !w.empty()) {
        std::vector<std::string> work{w};
        // The shortened word is an entry of its own and goes through the suffix step as well.
        if (english && w.size() > 6 && EndsWith(w, "e"))
            work.push_back(Chop(w, 1));
        if (prefixes == TPrefixStage::Use) {
            for (size_t i = 0; i < affixes->PrefixCount; ++i) {
                const std::string_view prefix = affixes->Prefixes[i];
                // Leaves at least four letters. All prefixes that fit are tried, each on the whole
                // word: "underpaid" gives "derpaid" and "paid". They are not stripped one after
                // another.
                if (prefix.front() != w.front() || prefix.size() + 3 >= w.size() || w.compare(0, prefix.size(), prefix) != 0)
                    continue;
                const std::string rest = w.substr(prefix.size());
                work.push_back(rest);
                if (!english)
                    continue;
                if (rest.size() > 6 && EndsWith(rest, "e"))
                    work.push_back(Chop(rest, 1));
                AddReplacedEndings(rest, list, object);
            }
        }
        // Goes down from the size at the start, so stems appended on the way are not stripped
        // again; compound suffixes therefore need entries of their own in the list. The entry is
        // copied because appending may move the strings. "unfriendly" became "friendly" above and
        // gives "friend" here.
        for (size_t i = work.size(); i-- > 0;) {
            const std::string entry = work[i];
            AddSuffixStems(entry, *affixes, english, work);
            if (english)
                AddEnglishEndingForms(entry, work);
        }
        for (std::string& form : work)
            list.push_back({std::move(form), object});
        if (english)
            AddReplacedEndings(w, list, object);
    }
    const TWordGroups& builtIn = InflectionData(languageId).BuiltInGroups;
    // Drops forms under four letters and words of a built-in group, possibly the word itself, so
    // nothing may be appended at all. Going backwards keeps the indexes still to be visited right
    // after an erase.
    for (size_t i = list.size(); i-- > firstAppended;)
        if (list[i].Form.size() < 4 || builtIn.GroupOf(list[i].Form) >= 0)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

void CollectRelatedForms(const std::string& word, std::vector<std::string>& result, int32_t languageId) {
    CollectInto(word, result, languageId);
}

// 0 without capitals, 3 with capitals and no small letter, 1 for a capitalized word that is not
// mixed, 2 for other mixtures. A word without letters falls under 0.
int32_t WordCaseClass(const std::string& word, int32_t languageId) {
    const TWordCase c = ClassifyWord(word, LangTables(languageId));
    if (!c.HasUpper)
        return 0;
    if (!c.HasLower)
        return 3;
    return c.Capitalized && !c.Mixed ? 1 : 2;
}

// "baked" and "baking" both lead to "bake" and so match, provided no built-in group holds these
// words.
bool AreInflectedForms(const std::string& first, const std::string& second, int32_t languageId) {
    TInflectionData& data = InflectionData(languageId);
    // The key keeps order and capitals, so the same pair the other way round is worked out and
    // stored separately.
    const std::string key = first + "/" + second;
    if (const auto it = data.PairCache.find(key); it != data.PairCache.end())
        return it->second;
    const TLangTables& tables = LangTables(languageId);
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(languageId, true);
    // The test for -1 matters: two words without a group would otherwise seem to share one.
    auto sameGroup = [&](const TWordGroups& groups) {
        const int32_t a = groups.GroupOf(tables.Lower(first));
        return a >= 0 && a == groups.GroupOf(tables.Lower(second));
    };
    bool same = AreGroupedForms(first, second, languageId);
    // Words whose dictionary forms differ in capitals, such as a name and a common noun, are
    // compared only if a group joins them. Without a spellchecker there is nothing to ask, so the
    // comparison goes ahead; that test must stay first, as the next one uses the pointer.
    if (!same && (!checker ||
        WordCaseClass(checker->GetDictionaryForm(first), languageId) ==
            WordCaseClass(checker->GetDictionaryForm(second), languageId) ||
        sameGroup(data.BuiltInGroups) || sameGroup(data.UserGroups))) {
        std::vector<std::string> a, b;
        CollectRelatedForms(first, a, languageId);
        CollectRelatedForms(second, b, languageId);
        // Lowered before sorting, because the binary search needs the order of the same spelling
        // it looks for.
        for (std::string& s : a)
            s = tables.Lower(s);
        std::sort(a.begin(), a.end());
        for (const std::string& s : b)
            if (!s.empty() && std::binary_search(a.begin(), a.end(), tables.Lower(s))) {
                same = true;
                break;
            }
    }
    // A negative answer is kept too. It outlasts later changes to the groups for as long as the
    // cache is not emptied.
    data.PairCache[key] = same;
    return same;
}
