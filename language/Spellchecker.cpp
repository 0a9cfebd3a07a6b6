/*
 * Judges words in one language against a set of lexicons, optionally with the Hunspell engine, and
 * keeps the word and sequence counts that completion uses. ReadPackageInfo reads the settings and
 * starts a thread that fills the completion lists; Load then attaches the lexicons, which checkers
 * share through the manager with a reference count. CheckWord normalises a word, applies the
 * user's options and a cache, and passes it to Lookup, which tries replacements, exclusions and
 * spelling variants in turn. CheckWordInContext tries the neighbouring words for phrases. Code
 * that touches the completion lists has to wait for the loader thread first.
 */
#include "language/Spellchecker.h"

#include "document/Document.h"
#include "document/Paragraph.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/PrefixLists.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AdjustWordCase.h"
#include "language/Collation.h"
#include "language/HunspellEngine.h"
#include "language/LexiconFiles.h"
#include "language/SpellcheckManager.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Caps the number of neighbours tried on each side of a word, because CheckWordInContext tests
// every combination of them.
constexpr int32_t kMaxPhraseWords = 11;
constexpr uint8_t kHyphenCode = 13;

const char* const kEnglishEndings[] = {"able", "hood", "ion", "ling", "mania", "ness", "ology",
                                       "phobia", "ship", "some", "tropism"};
// The order here does not matter: ReadPackageInfo sorts the lists with the language's own
// comparison before IsDeterminer searches them.
const char* const kEnglishSingular[] = {"a", "an", "eighth", "every", "everybody", "everyone", "fifth",
                                        "first", "fourth", "little", "much", "ninth", "one", "second",
                                        "seventh", "sixth", "tenth", "that", "there is", "third", "this"};
const char* const kEnglishPlural[] = {"eight", "few", "fewer", "five", "four", "many", "nine", "one of the",
                                      "seven", "six", "ten", "there are", "these", "those", "three",
                                      "twenty", "two"};
// Entries are separated by carriage returns, with none at the end, since SplitAt would turn that
// into an empty entry. Accents are written as three-digit octal escapes; a hexadecimal escape
// would swallow a following letter such as the c in "m\351chant".
const char kFrenchSingular[] =
    "au\raucun\raucune\rautre\rbeau\rbel\rbelle\rbon\rbonne\rbref\rbr\350ve\rce\rcenti\350me\rcertain\r"
    "certaine\rcette\rchaque\rcinqui\350me\rcourt\rcourte\rde la\rdernier\rderni\350re\rdeuxi\350me\r"
    "dixi\350me\rdouzi\350me\rdu\r\351ni\350me\rgentil\rgentille\rgrand\rgrande\rhaut\rhaute\rhuiti\350me\r"
    "jeune\rjoli\rjolie\rlaquelle\rl\rlequel\rleur\rlong\rlongue\rma\rmaint\rmainte\rmauvaise\rm\351chant\r"
    "m\351chante\rmeilleur\rmeilleure\rm\352me\rmilli\350me\rmon\rneuvi\350me\rnotre\rnouveau\rnouvel\r"
    "nouvelle\rnul\rnulle\ronzi\350me\rpetit\rpetite\rpremier\rpremi\350re\rquatorzi\350me\rquatri\350me\r"
    "quel\rquelconque\rquelle\rquinzi\350me\rsa\rseizi\350me\rsepti\350me\rseul\rseule\rsixi\350me\rson\r"
    "ta\rtel\rtelle\rton\rtreizi\350me\rtroisi\350me\run\rune\runique\rvieil\rvieille\rvingti\350me\r"
    "votre\rvrai\rvraie";
const char kFrenchPlural[] =
    "autres\raux\rbillion de\rbillions de\rcentaine de\rcentaines de\rcents\rcent-un\rcent-une\rmille\rces\r"
    "cinq\rcinquantaine de\rcinquantaines de\rcinquante\rdes\r\350s\rdeux\rdix\rdix-huit\rdix-neuf\r"
    "dix-sept\rdizaines de\rdouzaine de\rdouzaines de\rdouze\rhuit\rles\rleurs\rmaintes\rmaints\rm\352mes\r"
    "mes\rmilles\rmilliard de\rmilliards de\rmillier de\rmilliers de\rmillion de\rmillions de\rneuf\rnos\r"
    "onze\rplusieurs\rquarantaine de\rquarantaines de\rquarante\rquatorze\rquatre\rquelles\rquelques\r"
    "quels\rquinze\rseize\rsept\rses\rsix\rsoixantaine de\rsoixantaines de\rsoixante\rcent\rtelles\rtels\r"
    "tes\rtous\rtoutes\run\rtreize\rtrentaine de\rtrentaines de\rtrillion de\rtrillions de\rdizaine de\r"
    "trois\rvingt\rvingt-et-un\rvingt-et-une\rtrente\rvos";

// Gives one entry more than there are separators, so empty text yields one empty string.
std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> result;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(separator, at);
        result.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            return result;
        at = end + 1;
    }
}

void SortFor(std::vector<std::string>& list, const TLangTables& tables) {
    std::stable_sort(list.begin(), list.end(),
                     [&](const std::string& a, const std::string& b) { return tables.Compare(a, b) < 0; });
}

// The word must be longer than the ending. Thus "'s" alone does not match "'s", and callers that
// cut the ending off are left with a stem that is not empty.
bool EndsWithNoCase(std::string_view word, std::string_view ending, const TLangTables& tables) {
    if (word.size() <= ending.size())
        return false;
    const std::string_view tail = word.substr(word.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i)
        if (tables.ToLower(static_cast<uint8_t>(tail[i])) != tables.ToLower(static_cast<uint8_t>(ending[i])))
            return false;
    return true;
}

bool FileExists(const std::string& path) {
    // The error code keeps an unreachable path from throwing; it counts as no file, and so does a
    // directory.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

// A reference to the live settings: whatever is written through it affects all checks until it is
// put back.
uint16_t& SpellOptions() { return Options().Flags2; }

TSpellOptionOff::TSpellOptionOff(uint16_t bits) : m_saved(SpellOptions()) { SpellOptions() &= ~bits; }
// Writes back the whole saved value, so changes to other option bits made during the object's
// lifetime are lost too.
TSpellOptionOff::~TSpellOptionOff() { SpellOptions() = m_saved; }

// --- TSpellcheckLexicon ---------------------------------------------------------

void TSpellcheckLexicon::AddWord(const std::string& word) {
    // The place behind equal entries keeps the list sorted, which EqualRange needs. Duplicates are
    // not filtered out.
    const auto at = std::upper_bound(Words.begin(), Words.end(), word,
                                     [&](const std::string& a, const std::string& b) { return Tables->Compare(a, b) < 0; });
    // Done before the word goes in, as inserting into Words invalidates the iterator. Words and
    // Replacements are matched by index and must grow together.
    if (IsReplacementList)
        Replacements.insert(Replacements.begin() + (at - Words.begin()), std::string());
    Words.insert(at, word);
}

// Returns the half-open index range of entries that compare equal, with both ends the same when
// there are none. Entries that differ in spelling can still compare equal, which is why the
// searches test case afterwards.
std::pair<size_t, size_t> TSpellcheckLexicon::EqualRange(std::string_view word) const {
    if (Kind == kLexiconWordList) {
        const auto less = [&](const std::string& a, std::string_view b) { return Tables->Compare(a, b) < 0; };
        const auto lo = std::lower_bound(Words.begin(), Words.end(), word, less);
        auto hi = lo;
        while (hi != Words.end() && Tables->Compare(*hi, word) == 0)
            ++hi;
        return {static_cast<size_t>(lo - Words.begin()), static_cast<size_t>(hi - Words.begin())};
    }
    if (word.empty() || Compressed.Count() == 0)
        return {0, 0};
    const uint8_t b = static_cast<uint8_t>(word[0]);
    if (Compressed.First[b] == kNoEntry)
        return {0, 0};
    // Only the block sharing the word's first byte is searched. With First 100 and Last 149 the
    // search runs over 100 up to, not including, 150; an entry with another first byte is not
    // found even if it would compare equal.
    size_t lo = static_cast<size_t>(Compressed.First[b]);
    size_t hi = static_cast<size_t>(Compressed.Last[b]) + 1;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (Tables->Compare(Compressed.Word(static_cast<uint32_t>(mid)), word) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    size_t end = lo;
    const size_t last = static_cast<size_t>(Compressed.Last[b]) + 1;
    while (end < last && Tables->Compare(Compressed.Word(static_cast<uint32_t>(end)), word) == 0)
        ++end;
    return {lo, end};
}

void TSpellcheckLexicon::BuildAlphabet() {
    bool seen[256] = {};
    const auto note = [&](std::string_view text) {
        for (char c : text)
            seen[static_cast<uint8_t>(c)] = true;
    };
    if (Kind == kLexiconCompressed)
        note(Compressed.Text);
    else
        for (const std::string& w : Words)
            note(w);
    Alphabet.clear();
    for (int b = 32; b < 256; ++b)
        if (seen[b])
            Alphabet.push_back(static_cast<char>(b));
    // Orders the characters by collation weight; those of equal weight stay in byte order.
    std::stable_sort(Alphabet.begin(), Alphabet.end(), [&](char a, char b) {
        return Tables->Weight(static_cast<uint8_t>(a)) < Tables->Weight(static_cast<uint8_t>(b));
    });
}

// --- Module helpers -------------------------------------------------------------

bool IsElisionLanguage(int32_t language) {
    const int32_t p = PrimaryLanguage(language);
    return p == kPrimaryFrench || p == kPrimaryItalian;
}

// Code 180 counts only where the language's code page can convert it to wide text and back
// unchanged; the other four codes count in every language.
bool IsApostropheChar(uint8_t c, int32_t language) {
    if (c == 39 || c == 96 || c == 145 || c == 146)
        return true;
    if (c != 180)
        return false;
    const uint32_t codePage = LocaleAnsiCodePage(language);
    const char byte = static_cast<char>(180);
    std::string back;
    WideToAnsi(AnsiToWide(std::string_view(&byte, 1), codePage), codePage, back);
    return back == std::string(1, byte);
}

std::string NormalizeQuotes(std::string_view text, int32_t language) {
    std::string result(text);
    for (char& ch : result) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c == 132 || c == 147 || c == 148 || c == 171 || c == 187)
            ch = '"';
        else if (IsApostropheChar(c, language))
            ch = '\'';
    }
    return result;
}

// Brings hyphens and apostrophes to one form. With strip set, English and Dutch words also lose at
// most one ending: "John's" becomes "John", "dogs'" becomes "dogs", and "it'd've" becomes "it'd".
// Words of one or two characters keep theirs.
void NormalizeWord(std::string& word, int32_t language, bool strip) {
    for (char& ch : word) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c == kHyphenCode)
            ch = '-';
        else if (IsApostropheChar(c, language))
            ch = '\'';
    }
    const int32_t p = PrimaryLanguage(language);
    if (!strip || (p != kPrimaryEnglish && p != kPrimaryDutch) || word.size() <= 2)
        return;
    if (word.back() == '\'') {
        word.pop_back();
        return;
    }
    const TLangTables& tables = LangTables(language);
    static const char* const kEnglish[] = {"'d", "'ll", "'re", "'s", "'ve"};
    for (const char* ending : kEnglish) {
        // Of these endings Dutch uses only 's.
        if (p == kPrimaryDutch && std::strcmp(ending, "'s") != 0)
            continue;
        if (EndsWithNoCase(word, ending, tables)) {
            word.resize(word.size() - std::strlen(ending));
            return;
        }
    }
}

// Recognises the ending in forms such as "cat(s)". There start is 4 and length 1, with '(' at 3
// and ')' at 5; the range test makes sure both neighbours exist before they are read.
bool IsParenthesizedSuffix(std::string_view parText, int32_t start, int32_t length, std::string_view word,
                           int32_t language) {
    if (start <= 0 || start + length >= static_cast<int32_t>(parText.size()))
        return false;
    if (parText[start - 1] != '(' || parText[start + length] != ')')
        return false;
    const TLangTables& tables = LangTables(language);
    const std::string lower = tables.Lower(word);
    const int32_t p = PrimaryLanguage(language);
    if (p == kPrimaryEnglish)
        return lower == "s" || lower == "es";
    if (p == kPrimaryFrench)
        return lower == "e" || lower == "s";
    return false;
}

void GetSpellcheckText(TDoc& doc, const TFragment& range, int32_t language, std::string& text) {
    const int32_t p = PrimaryLanguage(language);
    // For these languages the text is taken as wide characters and converted to the language's own
    // code page, the one used for the rest of its word handling.
    if (p == 31 || p == 38 || p == 39) {
        std::u16string wide;
        doc.FragmentTextW(range, TDoc::TLineMode::Normal, wide);
        WideToAnsi(wide, LocaleAnsiCodePage(language), text);
        return;
    }
    doc.FragmentText(range, text);
}

bool HasUppercase(std::string_view word, int32_t language) {
    const TLangTables& tables = LangTables(language);
    return std::any_of(word.begin(), word.end(), [&](char c) { return tables.IsUpper(static_cast<uint8_t>(c)); });
}

// Only capitals qualify, so "mix" in small letters still has to be found in a lexicon.
bool IsSmallRomanNumber(std::string_view word) {
    if (word.empty() || word.find_first_not_of("CDILMVX") != std::string_view::npos)
        return false;
    return RomanToNumber(std::string(word), 2501) <= 2500;
}

// --- TSpellchecker: package and lexicons -----------------------------------------

TSpellchecker::TSpellchecker(std::string packagePath)
    : m_packagePath(std::move(packagePath)), m_tables(&LangTables(0x0409)) {
    // Kept apart from the loaded lexicons; Lookup adds it to them just while it searches.
    m_replacements = std::make_unique<TSpellcheckLexicon>();
    m_replacements->IsReplacementList = true;
    m_replacements->Tables = m_tables;
    m_dictionaryFormsGeneration = GetSpellcheckManager().Generation();
}

TSpellchecker::~TSpellchecker() {
    // The loader thread writes into this object, and destroying a thread that was not joined would
    // end the program. Unload drops the lexicons but keeps their paths, so the package can still
    // be saved afterwards.
    WaitForZovorOderLoader();
    Unload();
    if (m_modified)
        SavePackage();
}

// Leaves the checker not ready if the file is missing, names no language or causes an exception.
void TSpellchecker::ReadPackageInfo() {
    // A running loader has to end first, because the lists it fills are cleared below and a new
    // thread takes its place.
    WaitForZovorOderLoader();
    m_ready = false;
    try {
        if (!FileExists(m_packagePath))
            return;
        TIniFile ini(m_packagePath, false);
        ini.OpenSection("General");
        m_language = ini.ReadInteger("Language", INT32_MIN, INT32_MAX, 0);
        if (m_language == 0)
            return;
        m_tables = &LangTables(m_language);
        m_replacements->Tables = m_tables;
        const uint32_t codePage = LocaleAnsiCodePage(m_language);
        // Collects the characters a word may consist of: a few marks, digits, basic letters and
        // the accented letters of the code page.
        bool inAlphabet[256] = {};
        for (const char* c = " '-._"; *c; ++c)
            inAlphabet[static_cast<uint8_t>(*c)] = true;
        for (int b = '0'; b <= '9'; ++b)
            inAlphabet[b] = true;
        for (int b = 'A'; b <= 'Z'; ++b)
            inAlphabet[b] = inAlphabet[b + 32] = true;
        if (codePage == 1252) {
            for (int b = 192; b <= 221; ++b)
                inAlphabet[b] = true;
            for (int b = 224; b <= 253; ++b)
                inAlphabet[b] = b != 247;
            inAlphabet[255] = true;
            if (PrimaryLanguage(m_language) == kPrimaryGerman)
                inAlphabet[223] = true;
        } else if (codePage == 1250 || codePage == 1257) {
            for (int b = 192; b <= 254; ++b)
                inAlphabet[b] = b != 223 && b != 247;
        } else {
            // For other code pages the whole upper half is admitted, with no distinction between
            // letters and signs.
            for (int b = 128; b < 256; ++b)
                inAlphabet[b] = true;
        }
        m_wordAlphabet.clear();
        for (int b = 32; b < 256; ++b)
            if (inAlphabet[b])
                m_wordAlphabet.push_back(static_cast<char>(b));
        m_external = ini.ReadString("Engine", "") == "hunspell";
        m_priorityWords.clear();
        m_priorityWordsLoaded = false;
        m_collectsWords = ini.ReadBool("ZovorOderCollectsWords", true);

        m_fixed.clear();
        m_editable.clear();
        for (auto [section, list] : {std::pair{"Fixed Lexicons", &m_fixed}, std::pair{"Editable Lexicons", &m_editable}}) {
            ini.OpenSection(section);
            const int32_t count = ini.ReadInteger("Count", INT32_MIN, INT32_MAX, 0);
            for (int32_t i = 1; i <= count; ++i) {
                const std::string name = ini.ReadString("Lexicon" + std::to_string(i), "");
                if (!name.empty())
                    list->push_back({ResolveLexiconPath(name, list == &m_fixed), nullptr});
            }
        }
        // The built-in engine's English and French keep their shipped lexicons.
        if (!m_external) {
            // The shipped lexicons replace the listed ones as a set or not at all. If one of them
            // is missing the loop stops, the counts differ, and the package's own list stays in
            // use.
            std::vector<std::string> defaults = DefaultFixedLexicons(m_language);
            if (!defaults.empty()) {
                std::vector<TLexiconRef> refs;
                for (const std::string& name : defaults) {
                    const std::string path = ResolveLexiconPath(name, true);
                    if (!FileExists(path))
                        break;
                    refs.push_back({path, nullptr});
                }
                if (refs.size() == defaults.size())
                    m_fixed = std::move(refs);
            }
        }

        // The lists are emptied before the loader starts. From then on they belong to its thread
        // until WaitForZovorOderLoader has joined it.
        m_usedWords.clear();
        m_sequences.clear();
        m_cachePath = std::filesystem::path(m_packagePath).replace_extension(".cache").string();
        StartCacheLoader();

        m_singularDeterminers.clear();
        m_pluralDeterminers.clear();
        if (PrimaryLanguage(m_language) == kPrimaryEnglish) {
            m_singularDeterminers.assign(std::begin(kEnglishSingular), std::end(kEnglishSingular));
            m_pluralDeterminers.assign(std::begin(kEnglishPlural), std::end(kEnglishPlural));
        } else if (PrimaryLanguage(m_language) == kPrimaryFrench) {
            m_singularDeterminers = SplitAt(kFrenchSingular, '\r');
            m_pluralDeterminers = SplitAt(kFrenchPlural, '\r');
        }
        SortFor(m_singularDeterminers, *m_tables);
        SortFor(m_pluralDeterminers, *m_tables);
        m_ready = true;
        m_modified = false;
    } catch (...) {
        m_ready = false;
    }
}

void TSpellchecker::LoadPriorityWords() {
    m_priorityWords.clear();
    // Set before the resource is sought, so a language without one is not searched for again at
    // each word.
    m_priorityWordsLoaded = true;
    const TResourceBlock block =
        LoadResourceData("PRIORITYWORDS_" + std::to_string(PrimaryLanguage(m_language)), "TXT");
    if (!block.Data)
        return;
    std::string text(reinterpret_cast<const char*>(block.Data), block.Size);
    bool removed = false;
    m_priorityWords = ParseWordList(text, removed);
    // Expanded before sorting, because the order has to be that of the full words.
    ExpandPrefixCompressedList(m_priorityWords);
    SortFor(m_priorityWords, *m_tables);
}

bool TSpellchecker::IsPriorityWord(const std::string& word) {
    if (!m_priorityWordsLoaded)
        LoadPriorityWords();
    const auto less = [&](const std::string& a, const std::string& b) { return m_tables->Compare(a, b) < 0; };
    return std::binary_search(m_priorityWords.begin(), m_priorityWords.end(), word, less);
}

void TSpellchecker::StartCacheLoader() {
    std::ifstream in(m_cachePath, std::ios::binary);
    char head[kCacheHeaderSize + 1];
    // Asks for one byte more than the header, so a file that has a header and nothing after it
    // starts no thread.
    in.read(head, sizeof head);
    TCacheHeader header;
    if (!in.good() || !ReadCacheHeader(std::string_view(head, sizeof head), header))
        return;
    // The file is read whole on the loader thread, at idle priority; the
    // lists stay empty until it has filled them.
    std::promise<void> done;
    // The future lets IsLoadingCompletionCache see whether the lists are filled without blocking
    // on the thread.
    m_loader = done.get_future();
    // The path is copied and the promise moved in, because this function returns while the thread
    // still runs. The object itself is used through its pointer and must outlive the thread.
    m_loaderThread = std::thread([this, path = m_cachePath, done = std::move(done)]() mutable {
        sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        std::string bytes;
        TCompletionCache cache;
        if (ReadLexiconFile(path, bytes) && ReadCompletionCache(bytes, cache)) {
            for (auto& [word, count] : cache.Words)
                m_usedWords.emplace(std::move(word), count);
            for (auto& [text, count] : cache.Sequences)
                m_sequences.emplace(std::move(text), count);
        }
        // Set for an unreadable file as well, since whoever waits would otherwise wait for ever.
        done.set_value();
    });
}

// Call it before touching m_usedWords or m_sequences: they have no lock, and joining the thread is
// what makes them usable here. Once joined, further calls return at once.
void TSpellchecker::WaitForZovorOderLoader() {
    if (!m_loaderThread.joinable())
        return;
    // Whoever waits needs the lists now: the loader runs at normal priority.
    sched_param normal{};
    pthread_setschedparam(m_loaderThread.native_handle(), SCHED_OTHER, &normal);
    m_loader.wait();
    m_loaderThread.join();
}

// If the package is not ready, or the external engine has no single dictionary that opens,
// m_loaded stays false and no lexicon is attached.
void TSpellchecker::Load() {
    Unload();
    if (!m_ready)
        ReadPackageInfo();
    if (!m_ready)
        return;
    if (m_external) {
        if (m_fixed.size() != 1)
            return;
        m_engine = THunspellEngine::Open(m_fixed[0].Path);
        if (!m_engine)
            return;
    }
    m_loaded = true;
    m_englishEndings.clear();
    if (PrimaryLanguage(m_language) == kPrimaryEnglish)
        m_englishEndings.assign(std::begin(kEnglishEndings), std::end(kEnglishEndings));
    // Runs backwards because LoadLexicon may remove entries from this very list when the user
    // gives up a dictionary. It removes all entries with that path, possibly several, hence the
    // second test of the index.
    for (size_t i = m_fixed.size(); i-- > 0;)
        if (i < m_fixed.size())
            LoadLexicon(m_fixed[i], false);
    for (size_t i = m_editable.size(); i-- > 0;)
        if (i < m_editable.size())
            LoadLexicon(m_editable[i], true);
    // An existing Ignore All list is kept, so its words remain in force after another Load.
    if (!m_ignoreAll) {
        m_ignoreAll = std::make_unique<TSpellcheckLexicon>();
        m_ignoreAll->Tables = m_tables;
    }
    m_ignoreAll->Tables = m_tables;
    m_autocorrectWords = std::make_unique<TSpellcheckLexicon>();
    m_autocorrectWords->Tables = m_tables;
    // Added last, these two are searched first, as SearchForm goes through the list from its end.
    m_loadedLexicons.push_back(m_ignoreAll.get());
    m_loadedLexicons.push_back(m_autocorrectWords.get());
    // The AutoCorrect lists of a language are empty until AutoCorrect is
    // built; the two lexicons made from them stay empty meanwhile.
    m_replacements->Words.clear();
    m_replacements->Replacements.clear();
}

void TSpellchecker::Unload() {
    if (!m_loaded)
        return;
    WaitForZovorOderLoader();
    // Ends because ReleaseLexicon takes the lexicon out of the list before anything else.
    while (!m_loadedLexicons.empty())
        ReleaseLexicon(m_loadedLexicons.back());
    // The lexicons may be freed by now, so the pointers are cleared; the paths stay for the next
    // Load.
    for (TLexiconRef& ref : m_fixed)
        ref.Lexicon = nullptr;
    for (TLexiconRef& ref : m_editable)
        ref.Lexicon = nullptr;
    ClearWordCaches();
    m_engine.reset();
    m_loaded = false;
}

void TSpellchecker::Reload() {
    if (!m_loaded)
        return;
    // The Ignore All words survive: the lexicon has no file and is kept aside.
    std::unique_ptr<TSpellcheckLexicon> ignored = std::move(m_ignoreAll);
    std::erase(m_loadedLexicons, ignored.get());
    Load();
    if (m_loaded && ignored) {
        // Load has made a fresh, empty list. Its pointer is exchanged in place, keeping the search
        // order, before the assignment below destroys it.
        std::replace(m_loadedLexicons.begin(), m_loadedLexicons.end(), m_ignoreAll.get(), ignored.get());
        m_ignoreAll = std::move(ignored);
    }
}

// Checkers naming the same path share one lexicon. The manager owns it, and RefCount says how many
// loads are in use.
void TSpellchecker::LoadLexicon(TLexiconRef& ref, bool editable) {
    TSpellcheckManager& manager = GetSpellcheckManager();
    TSpellcheckLexicon* lexicon = manager.FindLoadedLexicon(ref.Path);
    if (!lexicon) {
        std::unique_ptr<TSpellcheckLexicon> made = LoadLexiconFile(ref.Path, *this, editable);
        // An editable dictionary that does not exist is created empty without asking; one that
        // exists but cannot be read leads to the question below.
        if (!made && editable && !FileExists(ref.Path)) {
            platform::WriteFileAtomically(ref.Path, "");
            made = std::make_unique<TSpellcheckLexicon>();
            made->FileName = ref.Path;
            made->Tables = m_tables;
            made->Lcid = m_language;
        }
        if (!made) {
            const uint16_t answer = ShowMessageBox(
                "Error loading spellcheck dictionary \"" + ref.Path +
                    "\".\r\rDo you wish to retain this dictionary and make another attempt later?",
                kMsgWarning, kButtonsYesNo);
            if (answer != kResultYes) {
                std::vector<TLexiconRef>& list = editable ? m_editable : m_fixed;
                // Copied because ref points into the list being erased from. After the erasure ref
                // must not be used, hence the return.
                const std::string path = ref.Path;
                std::erase_if(list, [&](const TLexiconRef& r) { return r.Path == path; });
                m_modified = true;
                return;
            }
            // A fixed dictionary that is retained stays in the package without a lexicon, so a
            // later Load tries it again.
            if (!editable)
                return;
            made = std::make_unique<TSpellcheckLexicon>();
            made->FileName = ref.Path;
            made->Tables = m_tables;
            made->Lcid = m_language;
        }
        lexicon = manager.AddLoadedLexicon(std::move(made));
    }
    ++lexicon->RefCount;
    m_loadedLexicons.push_back(lexicon);
    ref.Lexicon = lexicon;
    // Lets CheckWordInContext know how many neighbours a phrase in this lexicon can need.
    if (lexicon->Kind == kLexiconWordList)
        for (const std::string& entry : lexicon->Words)
            UpdatePhraseLength(entry);
}

void TSpellchecker::ReleaseLexicon(TSpellcheckLexicon* lexicon) {
    std::erase(m_loadedLexicons, lexicon);
    if (lexicon->FileName.empty())
        return; // the checker's own lexicons live with the checker
    if (--lexicon->RefCount > 0)
        return;
    // Changes reach the disk here, when the last user lets go, and not at the moment a word is
    // added. Word lists are the only kind written.
    if (lexicon->Modified && lexicon->Kind == kLexiconWordList) {
        if (!platform::WriteFileAtomically(lexicon->FileName, JoinWordList(lexicon->Words)))
            ShowError("Error writing file \"" + lexicon->FileName + "\".");
    }
    // After this the pointer is invalid; the references to it must be cleared, as Unload does, or
    // removed.
    GetSpellcheckManager().FreeLoadedLexicon(lexicon);
}

bool TSpellchecker::SavePackage() {
    std::string text = "[General]\r\nLanguage=" + std::to_string(m_language) + "\r\n";
    if (m_external)
        text += "Engine=hunspell\r\n";
    text += std::string("ZovorOderCollectsWords=") + (m_collectsWords ? "1" : "0") + "\r\n";
    for (auto [section, list] : {std::pair{"Fixed Lexicons", &m_fixed}, std::pair{"Editable Lexicons", &m_editable}}) {
        text += std::string("[") + section + "]\r\nCount=" + std::to_string(list->size()) + "\r\n";
        // Only the file name is stored, without its folder; ReadPackageInfo finds the full path
        // again with ResolveLexiconPath.
        for (size_t i = 0; i < list->size(); ++i)
            text += "Lexicon" + std::to_string(i + 1) + "=" +
                    std::filesystem::path((*list)[i].Path).filename().string() + "\r\n";
    }
    const bool written = platform::WriteFileAtomically(m_packagePath, text);
    // The returned value tells about the package file alone, not about the completion cache
    // written here.
    WriteCache();
    m_modified = false;
    return written;
}

void TSpellchecker::WriteCache() {
    WaitForZovorOderLoader();
    if (m_usedWords.empty() || m_sequences.empty())
        return;
    TCompletionCache cache;
    cache.Words.assign(m_usedWords.begin(), m_usedWords.end());
    cache.Sequences.assign(m_sequences.begin(), m_sequences.end());
    // What the user typed stays private to the user, also in a cache that
    // an older version left readable.
    if (platform::WriteFileAtomically(m_cachePath, WriteCompletionCache(cache))) {
        std::error_code ec;
        std::filesystem::permissions(m_cachePath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ec);
    }
}

// Finds the first free number: if 1 and 2 exist it returns the path for 3. The file is not created
// here.
std::string TSpellchecker::NewUserDictionaryName() const {
    const std::string folder = SpellcheckFolder();
    for (int n = 1;; ++n) {
        const std::string path = folder + "My Dictionary " + std::to_string(n) + ".tlx";
        if (!FileExists(path))
            return path;
    }
}

void TSpellchecker::AddLexiconFile(const std::string& path, TLexiconAddKind kind) {
    // A path already in either list is ignored, so one file cannot be both fixed and editable
    // through this method.
    for (const auto* list : {&m_fixed, &m_editable})
        for (const TLexiconRef& ref : *list)
            if (ref.Path == path)
                return;
    if (kind == TLexiconAddKind::EditableCreate && !FileExists(path))
        platform::WriteFileAtomically(path, "");
    const bool editable = kind != TLexiconAddKind::Fixed;
    std::vector<TLexiconRef>& list = editable ? m_editable : m_fixed;
    list.push_back({path, nullptr});
    // On a checker that is not loaded only the path is recorded, and the next Load reads the file.
    if (m_loaded)
        LoadLexicon(list.back(), editable);
    m_modified = true;
}

void TSpellchecker::RemoveLexicon(int32_t index, bool editable) {
    std::vector<TLexiconRef>& list = editable ? m_editable : m_fixed;
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        return;
    // Released before the entry goes, because the entry holds the pointer. The dictionary file
    // itself is not deleted.
    if (list[index].Lexicon)
        ReleaseLexicon(list[index].Lexicon);
    list.erase(list.begin() + index);
    m_modified = true;
}

void TSpellchecker::UpdatePhraseLength(const std::string& entry) {
    // Spaces equal the neighbours needed: "as well as" has two, so two words beside the checked
    // one suffice. The value only grows, and a removed phrase does not lower it.
    const int32_t spaces = static_cast<int32_t>(std::count(entry.begin(), entry.end(), ' '));
    if (spaces > m_longestPhrase)
        m_longestPhrase = std::min(spaces, kMaxPhraseWords);
}

// The caches hold words found correct, so they must be emptied whenever a word may have lost that
// standing. They do not exist until the first CheckWord.
void TSpellchecker::ClearWordCaches() {
    if (m_wordCaches)
        for (auto& cache : *m_wordCaches)
            cache.clear();
}

void TSpellchecker::IgnoreAll(const std::string& word) {
    std::string w = word;
    // Stored without an ending: ignoring "Zorb's" enters "Zorb", and CheckWord then accepts the
    // other endings too by checking the stem.
    NormalizeWord(w, m_language, true);
    if (!m_ignoreAll) {
        m_ignoreAll = std::make_unique<TSpellcheckLexicon>();
        m_ignoreAll->Tables = m_tables;
    }
    m_ignoreAll->AddWord(w);
    GetSpellcheckManager().LexiconsChanged();
    RepaintActiveDocument();
}

void TSpellchecker::ClearIgnoreList() {
    m_ignoreAll.reset();
    ClearWordCaches();
}

void TSpellchecker::AddChangeAll(const std::string& misspelling, const std::string& replacement) {
    // A second call for the same misspelling replaces the first. Lookup compares the word exactly,
    // case included, and does so before any lexicon is asked.
    m_changeAll[misspelling] = replacement;
}

// A negative index creates a new user dictionary and adds the word there. The result is false if
// the index is too high, the dictionary has no lexicon or AdjustWordCase refuses the word.
bool TSpellchecker::AddWordToLexicon(const std::string& word, int32_t editableIndex) {
    if (editableIndex < 0) {
        AddLexiconFile(NewUserDictionaryName(), TLexiconAddKind::EditableCreate);
        editableIndex = static_cast<int32_t>(m_editable.size()) - 1;
    }
    if (editableIndex >= static_cast<int32_t>(m_editable.size()))
        return false;
    TLexiconRef& ref = m_editable[editableIndex];
    if (!ref.Lexicon)
        return false;
    std::string w = word;
    NormalizeWord(w, m_language, true);
    if (!AdjustWordCase(w, m_language))
        return false;
    ref.Lexicon->AddWord(w);
    // Marks the lexicon for writing on release; the file is not touched now.
    ref.Lexicon->Modified = true;
    UpdatePhraseLength(w);
    GetSpellcheckManager().LexiconsChanged();
    RepaintActiveDocument();
    return true;
}

bool TSpellchecker::EditLexicon(int32_t editableIndex) {
    if (editableIndex < 0) {
        AddLexiconFile(NewUserDictionaryName(), TLexiconAddKind::EditableCreate);
        editableIndex = static_cast<int32_t>(m_editable.size()) - 1;
    }
    if (editableIndex < 0 || editableIndex >= static_cast<int32_t>(m_editable.size()))
        return false;
    TLexiconRef& ref = m_editable[size_t(editableIndex)];
    if (!ref.Lexicon)
        return false;
    // The editor shows the words in the language's code page, as the lexicon keeps them.
    std::vector<std::string> list = ref.Lexicon->Words;
    const std::string caption = "Dictionary \"" + std::filesystem::path(ref.Path).filename().string() + "\"";
    if (!EditStringList(list, nullptr, caption, nullptr, false, 0, "&Words:", m_tables->CodePage()))
        return false;
    std::vector<std::string> words;
    for (std::string& entry : list)
        if (!entry.empty())
            words.push_back(std::move(entry));
    // The user may have typed the words in any order, but EqualRange searches by halves and would
    // miss entries in an unsorted list.
    std::sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) { return m_tables->Compare(a, b) < 0; });
    ref.Lexicon->Words = std::move(words);
    ref.Lexicon->BuildAlphabet();
    for (const std::string& w : ref.Lexicon->Words)
        UpdatePhraseLength(w);
    ref.Lexicon->Modified = true;
    GetSpellcheckManager().LexiconsChanged();
    RepaintActiveDocument();
    return true;
}

std::string TSpellchecker::CachePath() const {
    return std::filesystem::path(m_packagePath).replace_extension(".cache").string();
}

// --- Word completion's lists ------------------------------------------------------

void TSpellchecker::CountWordSequence(const std::string& text) {
    WaitForZovorOderLoader();
    // A new sequence starts at 1, unlike a new word in CountUsedWord, which starts at 0.
    auto [it, added] = m_sequences.emplace(text, 1);
    if (!added)
        ++it->second;
    m_modified = true;
}

void TSpellchecker::CountUsedWord(const std::string& word) {
    // Words of one or two bytes are not worth completing and are left out.
    if (word.size() < 3)
        return;
    WaitForZovorOderLoader();
    // Enters a new word with 0 and raises it from the second use on: three uses give a count of 2.
    auto [it, added] = m_usedWords.emplace(word, 0);
    if (!added)
        ++it->second;
    m_modified = true;
}

// Enters a text for completion, merging it with an entry that differs only in ways SameText
// disregards. Of two such spellings a longer new one replaces the old and inherits its count plus
// one.
void TSpellchecker::AddCompletionText(const std::string& text) {
    WaitForZovorOderLoader();
    const auto same = std::find_if(m_usedWords.begin(), m_usedWords.end(),
                                   [&](const auto& entry) { return m_tables->SameText(entry.first, text); });
    if (same != m_usedWords.end()) {
        // Read before the erasure, which invalidates the iterator.
        const uint32_t count = same->second + 1;
        if (text.size() > same->first.size()) {
            m_usedWords.erase(same);
            m_usedWords[text] = count;
        } else {
            same->second = count;
        }
        m_modified = true;
        return;
    }
    std::string entry = text;
    if (HasUppercase(text, m_language)) {
        const std::string lower = m_tables->Lower(text);
        std::vector<std::string> suggestions;
        // With the ignore options on, some texts would count as correct unread, and their
        // small-letter form would be stored without proof from a lexicon.
        const TSpellOptionOff plain(kSpellIgnoreCapitalized | kSpellIgnoreAllCaps | kSpellIgnoreWithNumbers |
                                    kSpellIgnoreMixedCase);
        // "House" is stored as "house" if that form is correct. If it is not, the first suggestion
        // is used when it compares equal, which can turn "PARIS" into "Paris"; otherwise the text
        // stays as typed.
        if (CheckWord(lower, nullptr, false, &suggestions, m_language) == kWordCorrect)
            entry = lower;
        else if (!suggestions.empty() && m_tables->Compare(suggestions.front(), lower) == 0)
            entry = suggestions.front();
    }
    m_usedWords.emplace(entry, 0);
    m_modified = true;
}

void TSpellchecker::SetCollectsWords(bool on) {
    if (m_collectsWords == on)
        return;
    m_collectsWords = on;
    m_modified = true;
}

std::vector<std::string> TSpellchecker::CompletionWords() {
    WaitForZovorOderLoader();
    std::vector<std::string> words;
    for (const auto& entry : m_usedWords)
        words.push_back(entry.first);
    return words;
}

void TSpellchecker::SetCompletionWords(const std::vector<std::string>& words) {
    WaitForZovorOderLoader();
    // Replaces the whole list: words already known keep their counts, new ones start at 0, and
    // those not passed in are dropped.
    std::map<std::string, uint32_t> kept;
    for (const std::string& w : words) {
        const auto it = m_usedWords.find(w);
        kept[w] = it == m_usedWords.end() ? 0 : it->second;
    }
    m_usedWords = std::move(kept);
    m_modified = true;
}

bool TSpellchecker::IsDeterminer(const std::string& text, bool plural) const {
    // Both lists are sorted with the comparison used here, which the binary search requires. They
    // are empty for languages other than English and French, so the answer there is false.
    const std::vector<std::string>& list = plural ? m_pluralDeterminers : m_singularDeterminers;
    return std::binary_search(list.begin(), list.end(), text,
                              [this](const std::string& a, const std::string& b) { return m_tables->Compare(a, b) < 0; });
}

// Asks without waiting. Once the lists are complete it also joins the thread, so that later waits
// return at once.
bool TSpellchecker::IsLoadingCompletionCache() {
    if (!m_loaderThread.joinable())
        return false;
    if (m_loader.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return true;
    m_loaderThread.join();
    return false;
}

// Gives the live map and not a copy, so later counting shows through the reference.
const std::map<std::string, uint32_t>& TSpellchecker::UsedWords() {
    WaitForZovorOderLoader();
    return m_usedWords;
}

const std::map<std::string, uint32_t>& TSpellchecker::WordSequences() {
    WaitForZovorOderLoader();
    return m_sequences;
}

namespace {
void AdjustCount(std::map<std::string, uint32_t>& counts, const std::string& key, int32_t delta) {
    const auto it = counts.find(key);
    if (it == counts.end())
        return;
    // Computed in 64 bits and then limited, because the count has no sign: 3 with a change of -5
    // becomes 0 instead of wrapping round. Unknown keys are not added, and an entry that reaches 0
    // stays.
    const int64_t value = int64_t(it->second) + delta;
    it->second = uint32_t(std::max<int64_t>(0, std::min<int64_t>(value, UINT32_MAX)));
}
} // namespace

void TSpellchecker::AdjustUsedWord(const std::string& word, int32_t delta) {
    WaitForZovorOderLoader();
    AdjustCount(m_usedWords, word, delta);
    m_modified = true;
}

void TSpellchecker::AdjustWordSequence(const std::string& text, int32_t delta) {
    WaitForZovorOderLoader();
    AdjustCount(m_sequences, text, delta);
    m_modified = true;
}

uint32_t TSpellchecker::UsedWordCount(const std::string& word) {
    WaitForZovorOderLoader();
    const auto it = m_usedWords.find(word);
    // The answer 0 covers both an unknown word and one entered but used just once.
    return it == m_usedWords.end() ? 0 : it->second;
}

uint32_t TSpellchecker::SequenceCount(const std::string& text) {
    WaitForZovorOderLoader();
    const auto it = m_sequences.find(text);
    return it == m_sequences.end() ? 0 : it->second;
}

std::string TSpellchecker::FromWideText(std::u16string_view text) const {
    std::string result;
    WideToAnsi(text, m_tables->CodePage(), result);
    return result;
}

std::u16string TSpellchecker::ToWideText(std::string_view text) const {
    return AnsiToWide(text, m_tables->CodePage());
}

uint32_t TSpellchecker::CodePage() const { return m_tables->CodePage(); }

// --- Checking ---------------------------------------------------------------------

namespace {

void AddUnique(std::vector<std::string>& list, std::string text) {
    // Keeps the order of arrival, so what is found first stays first in the suggestions. Spellings
    // that differ only in case are different texts here.
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(std::move(text));
}

} // namespace

// In Check mode the result says whether an acceptable entry exists. In Suggest mode the equal
// entries are put in the list and the result stays false; SearchForm notices the growth of the
// list instead.
bool TSpellchecker::SearchWordList(const TSpellcheckLexicon& lexicon, std::string_view form, TSearchMode mode,
                                   std::vector<std::string>* list) {
    const auto [lo, hi] = lexicon.EqualRange(form);
    const bool checkCase = SpellOptions() & kSpellCheckCase;
    for (size_t i = lo; i < hi; ++i) {
        const std::string& entry = lexicon.Words[i];
        // A replacement entry does not make a word correct; it can only contribute a suggestion,
        // and the search goes on.
        if (lexicon.IsReplacementList) {
            if (list && mode == TSearchMode::Check) {
                std::string r = NormalizeQuotes(lexicon.Replacements[i], m_language);
                if (form != entry && !m_tables->SameText(r, entry)) {
                    // The replacement takes on the case that was typed: with an entry "teh" for
                    // "the", "TEH" suggests "THE" and "Teh" suggests "The".
                    const TWordCase wc = ClassifyWord(form, *m_tables);
                    if (wc.AllCaps())
                        r = m_tables->Upper(r);
                    else if (!form.empty() && m_tables->IsUpper(static_cast<uint8_t>(form[0])) && !r.empty())
                        r[0] = static_cast<char>(m_tables->ToUpper(static_cast<uint8_t>(r[0])));
                    AddUnique(*list, r);
                    ++GetSpellcheckManager().DirectSuggestions;
                }
            }
            continue;
        }
        if (mode == TSearchMode::Suggest) {
            if (list)
                AddUnique(*list, entry);
            continue;
        }
        if (!checkCase || IsCaseCompatible(form, entry, *m_tables)) {
            if (m_collecting)
                CountUsedWord(entry);
            return true;
        }
    }
    return false;
}

bool TSpellchecker::SearchCompressed(const TSpellcheckLexicon& lexicon, std::string_view form, TSearchMode mode,
                                     std::vector<std::string>* list) {
    const auto [lo, hi] = lexicon.EqualRange(form);
    const bool checkCase = SpellOptions() & kSpellCheckCase;
    for (size_t i = lo; i < hi; ++i) {
        const uint32_t n = static_cast<uint32_t>(i);
        const std::string_view entry = lexicon.Compressed.Word(n);
        if (mode == TSearchMode::Suggest) {
            if (!list)
                continue;
            // An entry that carries corrections offers these, while a plain entry offers itself.
            // The counter lets others tell such suggestions from ordinary ones.
            if (lexicon.Compressed.HasCorrectionList(n)) {
                for (std::string_view c : lexicon.Compressed.Corrections(n)) {
                    AddUnique(*list, std::string(c));
                    ++GetSpellcheckManager().CorrectionSuggestions;
                }
            } else {
                AddUnique(*list, std::string(entry));
            }
            continue;
        }
        // An entry with corrections is a known misspelling.
        if (lexicon.Compressed.HasCorrectionList(n))
            continue;
        if (!checkCase || IsCaseCompatible(form, entry, *m_tables)) {
            if (m_collecting)
                CountUsedWord(std::string(entry));
            return true;
        }
    }
    return false;
}

// Searches from the last lexicon to the first. The replacement list, which Lookup adds at the end,
// is therefore asked first and its suggestions head the list. Check mode stops at the first hit,
// Suggest mode goes through all.
bool TSpellchecker::SearchForm(std::string_view form, TSearchMode mode, std::vector<std::string>* list) {
    if (form.empty())
        return false;
    // Suggest mode finds what it adds.
    const size_t before = list ? list->size() : 0;
    bool found = false;
    for (size_t i = m_loadedLexicons.size(); i-- > 0;) {
        const TSpellcheckLexicon& lexicon = *m_loadedLexicons[i];
        // This lexicon holds no words of its own but marks the place in the order where the
        // external engine is asked.
        if (lexicon.Placeholder) {
            if (mode == TSearchMode::Check && m_engine && m_engine->Spell(ToWideText(form))) {
                if (m_collecting)
                    CountUsedWord(m_engine->CountedForm(ToWideText(form), *this));
                return true;
            }
            continue;
        }
        const bool hit = lexicon.Kind == kLexiconWordList ? SearchWordList(lexicon, form, mode, list)
                                                          : SearchCompressed(lexicon, form, mode, list);
        if (hit && mode == TSearchMode::Check)
            return true;
        found |= hit;
    }
    // SearchWordList and SearchCompressed return false in Suggest mode, so success is measured by
    // whether the list has grown.
    return found || (mode == TSearchMode::Suggest && list && list->size() > before);
}

// A word list can forbid a word by an entry with a hyphen in front: "-colour" makes "colour"
// misspelt even where another lexicon has it. A word that itself begins with a hyphen is looked up
// as it is.
bool TSpellchecker::IsExcluded(const std::string& word) const {
    const bool minus = !word.empty() && word[0] == '-';
    const std::string listed = minus ? word : "-" + word;
    for (size_t i = m_loadedLexicons.size(); i-- > 0;) {
        const TSpellcheckLexicon& lexicon = *m_loadedLexicons[i];
        if (lexicon.Kind != kLexiconWordList || lexicon.IsReplacementList)
            continue;
        const auto [lo, hi] = lexicon.EqualRange(listed);
        if (lo != hi)
            return true;
    }
    return false;
}

bool TSpellchecker::SearchVariants(const std::string& word, int32_t language, std::vector<std::string>* list) {
    if (SearchForm(word, TSearchMode::Check, list))
        return true;
    // Replaces each "ss" by the sharp s and looks the result up once, so "strasse" also finds the
    // entry spelt with that letter. Forms with only some of the pairs replaced are not tried, and
    // a pair at the very start stops the replacing.
    if (language == 2055) {
        std::string form = word;
        bool changed = false;
        for (size_t at = form.find("ss"); at != std::string::npos && at > 0; at = form.find("ss")) {
            form.replace(at, 2, "\xDF");
            changed = true;
        }
        if (changed && SearchForm(form, TSearchMode::Check, list))
            return true;
    }
    if (language == 3084 && HasUppercase(word, m_language)) {
        static const char* const kAccents[] = {"A\xC0\xC1\xC2", "E\xC8\xC9\xCA", "I\xCC\xCD\xCE", "O\xD2\xD3\xD4",
                                               "U\xD9\xDA\xDB"};
        // At most four vowels are varied. With four spellings each that gives no more than 256
        // forms; further vowels keep the typed letter.
        std::vector<size_t> vowels;
        for (size_t i = 0; i < word.size() && vowels.size() < 4; ++i)
            if (std::strchr("AEIOU", word[i]) && word[i])
                vowels.push_back(i);
        std::string form = word;
        const std::function<bool(size_t)> vary = [&](size_t k) -> bool {
            // All vowels are set now. The form equal to the typed word is left out because it has
            // been looked up already.
            if (k == vowels.size())
                return form != word && SearchForm(form, TSearchMode::Check, list);
            const char* set = kAccents[std::strchr("AEIOU", word[vowels[k]]) - "AEIOU"];
            for (const char* c = set; *c; ++c) {
                form[vowels[k]] = *c;
                if (vary(k + 1))
                    return true;
            }
            // Restores the typed letter before going back a level, so the next combination starts
            // from a clean form.
            form[vowels[k]] = word[vowels[k]];
            return false;
        };
        if (!vowels.empty() && vary(0))
            return true;
    }
    if (word.size() > 4 && word[0] == 'M') {
        for (const std::string_view head : {std::string_view("Mc"), std::string_view("Mac")}) {
            if (word.compare(0, head.size(), head) != 0 || word.size() <= head.size() + 1)
                continue;
            const std::string_view rest = std::string_view(word).substr(head.size());
            // "McDONALD" leaves "DONALD", which is all capitals, and is looked up as "McDonald".
            // The prefix must be typed with its small letters, so "MCDONALD" does not come here.
            if (ClassifyWord(rest, *m_tables).AllCaps() && m_tables->IsUpper(static_cast<uint8_t>(rest[0]))) {
                const std::string form = std::string(head) + rest[0] + m_tables->Lower(rest.substr(1));
                if (SearchForm(form, TSearchMode::Check, list))
                    return true;
            }
        }
    }
    return false;
}

// Decides on one normalised word without cache or options. The user's Change All pairs come first,
// then forbidden words, then the lexicons; suggestions are made only when all of that has failed
// and the caller passed a list.
void TSpellchecker::Lookup(const std::string& word, const TFragment* range, int32_t& result,
                           std::vector<std::string>* list, int32_t language) {
    TSpellcheckManager& manager = GetSpellcheckManager();
    m_lookupLanguage = language;
    if (list)
        list->clear();
    manager.DirectSuggestions = 0;
    manager.CorrectionSuggestions = 0;
    if (const auto it = m_changeAll.find(word); it != m_changeAll.end()) {
        result = kWordInChangeAll;
        if (list)
            list->push_back(it->second);
        return;
    }
    if (IsExcluded(word)) {
        result = kWordMisspelt;
        if (list)
            MakeSuggestions(word, *list, true);
        return;
    }
    // The list is present for this one search only. Each push needs its pop below, or the lexicon
    // would pile up in the list.
    m_loadedLexicons.push_back(m_replacements.get());
    // Only the pending word of a document is counted for completion. The flag is cleared before
    // suggestions are made, so the searches for these leave the counts alone.
    m_collecting = m_collectsWords && range && manager.IsPendingWordCheck(*range);
    const bool found = SearchVariants(word, language, list);
    m_collecting = false;
    m_loadedLexicons.pop_back();
    result = found ? kWordCorrect : kWordMisspelt;
    // Applied last: Roman numerals in capitals and a single "&" pass although no lexicon lists
    // them.
    if (result == kWordMisspelt && (IsSmallRomanNumber(word) || word == "&"))
        result = kWordCorrect;
    if (result == kWordMisspelt && list)
        MakeSuggestions(word, *list, false);
}

int32_t TSpellchecker::CheckWord(std::string word, const TFragment* range, bool useCache,
                                 std::vector<std::string>* list, int32_t language) {
    if (word.empty())
        return kWordCorrect;
    uint8_t apostrophe = 0;
    for (char& ch : word) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c == kHyphenCode) {
            ch = '-';
        } else if (IsApostropheChar(c, m_language)) {
            // Remembers the first apostrophe as it was typed. The lookup works with the plain one,
            // and the suggestions get the typed kind back at the end.
            if (!apostrophe)
                apostrophe = c;
            ch = '\'';
        }
    }
    if (!apostrophe)
        apostrophe = '\'';
    TSpellcheckManager& manager = GetSpellcheckManager();
    manager.LigaturesExpanded = false;
    if (!m_wordCaches)
        m_wordCaches = std::make_unique<std::array<std::unordered_set<std::string>, 256>>();
    // One set for each possible first byte; the test for an empty word above is what allows
    // reading it.
    auto& cache = (*m_wordCaches)[static_cast<uint8_t>(word[0])];
    // A typed word is looked up again even when known: the lookup is what
    // counts it for word completion.
    const bool collecting = m_collectsWords && range && manager.IsPendingWordCheck(*range);
    if (useCache && !collecting && cache.count(word))
        return kWordCorrect;

    // These exits skip the cache on purpose: a word passed only because of an option is not stored
    // as correct, so switching the option off takes effect at the next check.
    const uint16_t options = SpellOptions();
    const TWordCase wc = ClassifyWord(word, *m_tables);
    // Digits with hyphens and periods, such as "-1.5" or "10-12", pass under any options.
    const bool numeric = word.find_first_not_of("0123456789-.") == std::string::npos;
    if ((options & kSpellIgnoreCapitalized) && m_tables->IsUpper(static_cast<uint8_t>(word[0])))
        return kWordCorrect;
    if ((options & kSpellIgnoreAllCaps) && wc.AllCaps())
        return kWordCorrect;
    if (numeric || ((options & kSpellIgnoreWithNumbers) && word.find_first_of("0123456789") != std::string::npos))
        return kWordCorrect;
    if ((options & kSpellIgnoreMixedCase) && wc.Mixed)
        return kWordCorrect;

    const int32_t primary = PrimaryLanguage(m_language);
    int32_t lookupLanguage = language;
    if (primary == kPrimaryFrench)
        lookupLanguage = 1036;
    int32_t result = kWordMisspelt;
    Lookup(word, range, result, list, lookupLanguage);

    // A failed English or Dutch word is tried again without its ending. In English "O'" is left
    // out, as its apostrophe belongs to the name that follows.
    if (result != kWordCorrect && (primary == kPrimaryEnglish || primary == kPrimaryDutch) &&
        !(word.back() == '\'' && primary == kPrimaryEnglish && m_tables->Upper(word.substr(0, word.size() - 1)) == "O")) {
        static const char* const kEnglish[] = {"'", "'d", "'ll", "'re", "'s", "'ve"};
        for (const char* e : kEnglish) {
            const std::string_view ending(e);
            if (primary == kPrimaryDutch && ending != "'s")
                continue;
            if (!EndsWithNoCase(word, ending, *m_tables))
                continue;
            const std::string stem = word.substr(0, word.size() - ending.size());
            const std::string typedEnding = word.substr(stem.size());
            // The stem goes through the whole check again, options and cache included, and any
            // suggestions that come back are for the stem. It is shorter each time, so the
            // recursion ends.
            result = CheckWord(stem, range, useCache, list, language);
            const bool endingCaps = typedEnding.size() > 1 && ClassifyWord(typedEnding, *m_tables).HasUpper &&
                                    ClassifyWord(typedEnding, *m_tables).AllCaps();
            if (result == kWordCorrect) {
                // An ending in capitals needs a stem in capitals: "JOHN'S" passes, while "John'S"
                // is misspelt with "John's" as the first suggestion.
                if (endingCaps && !ClassifyWord(stem, *m_tables).AllCaps()) {
                    result = kWordMisspelt;
                    if (list && list != &manager.ScratchList())
                        list->insert(list->begin(), stem + static_cast<char>(apostrophe) +
                                                        m_tables->Lower(typedEnding.substr(1)));
                }
            } else if (list) {
                // Suggestions for the stem get the typed ending back, so "Jhon's" can offer
                // "John's". If the ending is in capitals and the suggestion is not, it is added in
                // small letters.
                for (std::string& s : *list) {
                    if (endingCaps && !ClassifyWord(s, *m_tables).AllCaps())
                        s += m_tables->Lower(typedEnding);
                    else
                        s += typedEnding;
                }
            }
            // Only the first ending that fits is taken off here; another one underneath is left to
            // the recursive call.
            break;
        }
    }
    // The manager's shared scratch list keeps the plain apostrophes, since its users compare the
    // suggestions with normalised text.
    if (result != kWordCorrect && list && list != &manager.ScratchList())
        for (std::string& s : *list)
            std::replace(s.begin(), s.end(), '\'', static_cast<char>(apostrophe));
    // Stores successes only, so a misspelling is looked up anew each time and can become correct
    // as soon as a word is added.
    if (result == kWordCorrect && useCache)
        cache.insert(word);
    return result;
}

// Returns the spelling a lexicon would use for a word, remembered under its small-letter form. For
// unknown words it keeps the form with the fewest capitals met so far.
std::string TSpellchecker::GetDictionaryForm(const std::string& word) {
    TSpellcheckManager& manager = GetSpellcheckManager();
    // The remembered forms hold for one generation of the manager's lexicons and are discarded
    // when that number has changed.
    if (m_dictionaryFormsGeneration != manager.Generation()) {
        m_dictionaryForms.clear();
        m_dictionaryFormsGeneration = manager.Generation();
    }
    const std::string key = m_tables->Lower(word);
    auto it = m_dictionaryForms.find(key);
    if (it == m_dictionaryForms.end()) {
        std::vector<std::string>& scratch = manager.ScratchList();
        if (CheckWord(key, nullptr, true, &scratch, m_language) == kWordCorrect)
            it = m_dictionaryForms.emplace(key, std::pair{key, true}).first;
        else if (!scratch.empty() && m_tables->SameText(scratch[0], key) && scratch[0].size() == key.size())
            it = m_dictionaryForms.emplace(key, std::pair{scratch[0], true}).first;
        else
            it = m_dictionaryForms.emplace(key, std::pair{word, false}).first;
        return it->second.first;
    }
    // Bound by reference, so the assignment at the end updates the stored entry. After "Zorb", a
    // later "ZORB" returns "Zorb", as one capital is fewer than four; a later "zorb" replaces the
    // stored form.
    auto& [form, known] = it->second;
    if (known || form == word)
        return form;
    const auto uppers = [&](const std::string& s) {
        return std::count_if(s.begin(), s.end(), [&](char c) { return m_tables->IsUpper(static_cast<uint8_t>(c)); });
    };
    if (uppers(form) < uppers(word))
        return form;
    form = word;
    return form;
}

// --- Context -------------------------------------------------------------------

int32_t TSpellchecker::CheckWordInContext(TDoc& doc, const TFragment& range, int32_t language,
                                          std::vector<std::string>* list, const std::string& word) {
    if (range.Start.Par < 0 || range.Start.Par >= doc.ParCount())
        return kWordMisspelt;
    const TPar& par = doc.Par(range.Start.Par);
    const std::string_view text(reinterpret_cast<const char*>(par.PlainText().Data()),
                                static_cast<size_t>(par.CharCount()));
    const int32_t size = static_cast<int32_t>(text.size());
    const auto isBlank = [](uint8_t c) { return c == 12 || c == 19 || c == 20 || c == 21 || c == 32; };
    const auto isSkipped = [](uint8_t c) { return (c >= 2 && c <= 5) || c == 10 || c == 11 || c == 16 || c == 17; };
    const auto isQuote = [](uint8_t c) {
        return c == 34 || c == 39 || c == 96 || c == 132 || (c >= 145 && c <= 148) || c == 171 || c == 187;
    };
    const auto isWordChar = [&](uint8_t c) {
        return c == '-' || c == kHyphenCode || isSkipped(c) || !WordDelimiterChars[c];
    };
    // Skipped codes are left out of the word, though they count as positions in the paragraph.
    const auto takeWord = [&](int32_t from, int32_t to) {
        std::string w;
        for (int32_t i = from; i < to; ++i)
            if (!isSkipped(static_cast<uint8_t>(text[i])))
                w.push_back(text[i]);
        NormalizeWord(w, m_language, false);
        return w;
    };
    // With no phrase in any loaded word list this is 0: no neighbours are collected, and only the
    // test for an ending in parentheses remains.
    const int32_t limit = m_longestPhrase;
    std::vector<std::string> before, after;
    int32_t at = std::clamp(range.Start.Offset, 0, size);
    while (static_cast<int32_t>(before.size()) < limit) {
        int32_t end = at;
        while (end > 0 && isBlank(static_cast<uint8_t>(text[end - 1])))
            --end;
        int32_t start = end;
        while (start > 0 && isWordChar(static_cast<uint8_t>(text[start - 1])))
            --start;
        // A quote standing alone becomes an item of its own, because phrases may contain quotes.
        // Any other punctuation ends the collecting, since a phrase does not reach across it.
        if (start == end) {
            if (end > 0 && isQuote(static_cast<uint8_t>(text[end - 1])))
                start = end - 1;
            else
                break;
        }
        // Put in front, so the words stay in reading order while the loop walks backwards.
        before.insert(before.begin(), takeWord(start, end));
        at = start;
    }
    at = std::clamp(range.End.Offset, 0, size);
    while (static_cast<int32_t>(after.size()) < limit) {
        int32_t start = at;
        while (start < size && isBlank(static_cast<uint8_t>(text[start])))
            ++start;
        int32_t end = start;
        while (end < size && isWordChar(static_cast<uint8_t>(text[end])))
            ++end;
        if (start == end) {
            if (start < size && isQuote(static_cast<uint8_t>(text[start])))
                end = start + 1;
            else
                break;
        }
        after.push_back(takeWord(start, end));
        at = end;
    }
    std::string self = word;
    NormalizeWord(self, m_language, false);
    const bool english = PrimaryLanguage(m_language) == kPrimaryEnglish;
    // Builds the phrase from the i nearest words before, the word itself and the j nearest after.
    // No space is set beside a quote item, as the gap in the text is not recorded.
    const auto join = [&](size_t i, size_t j) {
        std::vector<const std::string*> parts;
        for (size_t k = before.size() - i; k < before.size(); ++k)
            parts.push_back(&before[k]);
        parts.push_back(&self);
        for (size_t k = 0; k < j; ++k)
            parts.push_back(&after[k]);
        std::string phrase;
        for (size_t k = 0; k < parts.size(); ++k) {
            const std::string& p = *parts[k];
            const bool quote = p.size() == 1 && isQuote(static_cast<uint8_t>(p[0]));
            const bool prevQuote = k > 0 && parts[k - 1]->size() == 1 && isQuote(static_cast<uint8_t>((*parts[k - 1])[0]));
            if (k > 0 && !quote && !prevQuote)
                phrase += ' ';
            phrase += p;
        }
        return phrase;
    };
    const auto hyphens = [](const std::vector<std::string>& words, size_t from, size_t to) {
        size_t n = 0;
        for (size_t k = from; k < to; ++k)
            n += std::count(words[k].begin(), words[k].end(), '-');
        return n;
    };
    // Tries every mix of neighbours, fewer words before first. The pair 0 and 0 is the word alone
    // and would add no context.
    for (size_t i = 0; i <= before.size(); ++i) {
        for (size_t j = 0; j <= after.size(); ++j) {
            if (i == 0 && j == 0)
                continue;
            const std::string phrase = join(i, j);
            // A neighbour may be joined by a hyphen to something outside the phrase, so the ends
            // are also cut at hyphens. Only hyphens in the neighbours are counted, which keeps the
            // cuts from reaching the word itself.
            const size_t h = hyphens(before, before.size() - i, before.size());
            const size_t k = hyphens(after, 0, j);
            for (size_t l = 0; l <= h; ++l) {
                size_t from = 0;
                for (size_t n = 0; n < l; ++n)
                    from = phrase.find('-', from) + 1;
                for (size_t m = 0; m <= k; ++m) {
                    size_t to = phrase.size();
                    for (size_t n = 0; n < m; ++n)
                        to = phrase.rfind('-', to - 1);
                    if (to <= from)
                        continue;
                    std::string candidate = phrase.substr(from, to - from);
                    int32_t result = kWordMisspelt;
                    // Without a range or a list, these many trials count nothing for completion
                    // and build no suggestions.
                    Lookup(candidate, nullptr, result, nullptr, language);
                    if (result == kWordCorrect)
                        return kWordCorrect;
                    if (english && candidate.find('\'') != std::string::npos) {
                        // A phrase is listed without its possessive, so "attorney general's" is
                        // tried again as "attorney general".
                        NormalizeWord(candidate, m_language, true);
                        Lookup(candidate, nullptr, result, nullptr, language);
                        if (result == kWordCorrect)
                            return kWordCorrect;
                    }
                }
            }
        }
    }
    const std::string lower = m_tables->Lower(self);
    if (english && (lower == "s" || lower == "es")) {
        const int32_t start = range.Start.Offset;
        const int32_t length = range.End.Offset - range.Start.Offset;
        // Starts at the opening parenthesis and walks back over the word before it. In "cat(s)"
        // start is 4 and the walk goes from 3 to 0, so the stem is "cat" and "cats" is looked up.
        int32_t stemStart = start - 1;
        while (stemStart > 0 && isWordChar(static_cast<uint8_t>(text[stemStart - 1])))
            --stemStart;
        if (IsParenthesizedSuffix(text, start, length, self, m_language) && stemStart < start - 1) {
            const std::string stem = takeWord(stemStart, start - 1);
            int32_t result = kWordMisspelt;
            Lookup(stem + self, nullptr, result, nullptr, language);
            if (result == kWordCorrect)
                return kWordCorrect;
            if (list) {
                // Tries the other ending in the same case. For "box(s)", where "boxs" fails and
                // "boxes" is found, the suggestion is just "es", because only the text between the
                // parentheses is being replaced.
                std::string other = lower == "s" ? (self == "S" ? "ES" : "es") : (self == "ES" ? "S" : "s");
                Lookup(stem + other, nullptr, result, nullptr, language);
                if (result == kWordCorrect) {
                    list->clear();
                    list->push_back(other);
                }
            }
        }
    }
    return kWordMisspelt;
}
