/*
 * Keeps the program's spell checkers in one list, built from the package files in the spellcheck
 * folder, and finds the checker for a language. The first GetSpellcheckManager call creates the
 * manager and runs DiscoverPackages, which lets ProvisionPackages write packages first; the
 * checkers are loaded later, when FindSpellchecker needs them. A package that fails there is
 * renamed and leaves the list, while a language without its own checker is noted for
 * OfferSpellcheckerDownload. Loaded lexicons sit in a map owned by the manager and must outlive
 * the checkers. After a change to them LexiconsChanged drops cached results. CheckWordAtCaret
 * judges one word and leaves its findings in m_caret.
 */
#include "language/SpellcheckManager.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Words.h"
#include "files/FormatCodes.h"
#include "foundation/settings/IniFile.h"
#include "foundation/system/Files.h"
#include "foundation/system/Resources.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/Collation.h"
#include "language/LexiconFiles.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

std::unique_ptr<TSpellcheckManager> g_manager;
TSpellcheckShellServices g_shell;

constexpr uint8_t kOptionalNoSpellchecker = 49;

struct TDownloadLanguage {
    int32_t Language;
    const char* Code;
};
// The ids are primary languages, such as 9, which stands for every region of English. Norwegian is
// the exception, with two full ids, 1044 and 2068, and LanguageDownloadIndex compares the two
// kinds differently.
const TDownloadLanguage kDownloadLanguages[] = {
    {2, "bg"},  {5, "cz"},  {6, "da"},  {19, "du"}, {9, "en"},         {37, "et"},         {12, "fr"},
    {7, "de_new"}, {8, "gr"}, {14, "hu"}, {60, "ir"}, {16, "it"},      {38, "lv"},         {39, "lt"},
    {1044, "no_bokmal"}, {2068, "no_nynorsk"}, {21, "pl"}, {22, "pt"}, {25, "ru"}, {26, "sr"}, {27, "sk"},
    {36, "sl"}, {10, "es"}, {29, "se"}, {31, "tr"}, {34, "ua"}};

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::string ReplaceExtension(const std::string& path, const char* extension) {
    return std::filesystem::path(path).replace_extension(extension).string();
}

// Writes a package that lists its fixed lexicons, numbered from 1, and no editable ones. Two names
// give Count=2 with Lexicon1 and Lexicon2.
void WritePackage(const std::string& path, int32_t language, bool hunspell, const std::vector<std::string>& fixed) {
    std::string text = "[General]\r\nLanguage=" + std::to_string(language) + "\r\n";
    if (hunspell)
        text += "Engine=hunspell\r\n";
    text += "ZovorOderCollectsWords=1\r\n[Fixed Lexicons]\r\nCount=" + std::to_string(fixed.size()) + "\r\n";
    for (size_t i = 0; i < fixed.size(); ++i)
        text += "Lexicon" + std::to_string(i + 1) + "=" + fixed[i] + "\r\n";
    text += "[Editable Lexicons]\r\nCount=0\r\n";
    platform::WriteFileAtomically(path, text);
}

} // namespace

TSpellcheckShellServices& SpellcheckShellServices() { return g_shell; }

void ResetSpellcheckShellServices() { g_shell.OfferMissingSpellchecker = [] {}; }

TSpellcheckManager::TSpellcheckManager() = default;

TSpellcheckManager::~TSpellcheckManager() {
    // A checker hands its lexicons back as it goes, so the checkers go while
    // the lexicon map still stands.
    m_checkers.clear();
}

void TSpellcheckManager::FreeCheckers() {
    m_compounds.clear();
    // The checkers go before the lexicon map is cleared, as in the destructor, and one at a time
    // from the back.
    while (!m_checkers.empty())
        m_checkers.pop_back();
    m_lexicons.clear();
}

// An index past the end is ignored. Checkers behind the removed one move down by one, so indexes
// held elsewhere must be read again.
void TSpellcheckManager::RemoveChecker(size_t index) {
    if (index >= m_checkers.size())
        return;
    m_checkers.erase(m_checkers.begin() + static_cast<std::ptrdiff_t>(index));
    LexiconsChanged();
}

TSpellcheckManager& GetSpellcheckManager() {
    if (!g_manager) {
        g_manager = std::make_unique<TSpellcheckManager>();
        g_manager->DiscoverPackages();
    }
    return *g_manager;
}

// Lets a caller ask without creating the manager, which GetSpellcheckManager would do along with
// searching the folder.
bool SpellcheckManagerExists() { return g_manager != nullptr; }

// The checkers are freed while g_manager is still set. reset clears the pointer before it destroys
// the object, so code that asked for the manager during that destruction would create a new one.
void FreeSpellcheckModule() {
    if (g_manager)
        g_manager->FreeCheckers();
    g_manager.reset();
}

// Gathers the languages that existing packages serve, then adds packages for two kinds of English
// and for the system's Hunspell dictionaries where none exists yet.
void TSpellcheckManager::ProvisionPackages() {
    const std::string folder = SpellcheckFolder();
    std::vector<int32_t> served;
    std::vector<std::string> existing;
    ListFilesRecursive(folder, "*.qsc", existing, TEmptyFolders::Skip);
    for (const std::string& path : existing) {
        TIniFile ini(path, false);
        ini.OpenSection("General");
        served.push_back(ini.ReadInteger("Language", INT32_MIN, INT32_MAX, 0));
    }
    const auto provide = [&](int32_t language, bool hunspell, const std::vector<std::string>& fixed) {
        const std::string path = folder + LcidToLanguageTag(language) + ".qsc";
        // The "._sc" name is the one DisablePackage gives a package that failed. Without this test
        // the next start would write the same package again.
        if (Exists(path) || Exists(ReplaceExtension(path, "._sc")))
            return;
        WritePackage(path, language, hunspell, fixed);
        served.push_back(language);
    };
    for (int32_t language : {1033, 2057})
        if (std::find(served.begin(), served.end(), language) == served.end())
            provide(language, false, DefaultFixedLexicons(language));

    // With an error code the iterator does not throw on a folder that cannot be opened; the loop
    // then simply has no entries.
    std::error_code ec;
    std::vector<std::string> dictionaries;
    for (const auto& entry : std::filesystem::directory_iterator(kSystemHunspellFolder, ec))
        if (entry.path().extension() == ".dic")
            dictionaries.push_back(entry.path().stem().string());
    // Directory order is not defined. Sorting settles which name comes first when two dictionaries
    // stand for the same language, as the second is then skipped.
    std::sort(dictionaries.begin(), dictionaries.end());
    for (const std::string& name : dictionaries) {
        // A Hunspell dictionary is a pair of files, so a .dic without its .aff is passed over.
        if (!Exists(std::string(kSystemHunspellFolder) + name + ".aff"))
            continue;
        std::string tag = name;
        std::replace(tag.begin(), tag.end(), '_', '-');
        const int32_t language = LanguageTagToLcid(tag);
        // Only a dictionary of a known region: an unknown one would stand
        // for the language's main region.
        if (language == 0 || PrimaryLanguage(language) == kPrimaryEnglish ||
            strcasecmp(LcidToLanguageTag(language).c_str(), tag.c_str()) != 0)
            continue;
        if (std::find(served.begin(), served.end(), language) != served.end())
            continue;
        provide(language, true, {name + ".dic"});
    }
}

void TSpellcheckManager::DiscoverPackages() {
    // A failure to write packages is swallowed so that those already in the folder are still
    // found. In the loop below a package that throws is likewise left out by itself.
    try {
        ProvisionPackages();
    } catch (...) {
    }
    std::vector<std::string> files;
    ListFilesRecursive(SpellcheckFolder(), "*.qsc", files, TEmptyFolders::Skip);
    // The order matters later: FindSpellchecker looks for an exact match from the back, so of two
    // packages for one language the last path wins.
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
        try {
            TIniFile ini(path, false);
            ini.OpenSection("General");
            if (ini.ReadInteger("Language", INT32_MIN, INT32_MAX, 0) != 0)
                m_checkers.push_back(std::make_unique<TSpellchecker>(path));
        } catch (...) {
        }
    }
}

// The low ten bits of a language id are the primary language and the rest the region: 2057 is 2 *
// 1024 + 9. Any region will do for most languages, but Norwegian needs the exact id and the
// Serbian group is split by region.
bool TSpellcheckManager::ServesLanguage(const TSpellchecker& checker, int32_t language) const {
    const int32_t id = checker.LanguageId();
    const int32_t primary = PrimaryLanguage(language);
    if (PrimaryLanguage(id) != primary)
        return false;
    if (primary == kPrimaryNorwegian)
        return id == language;
    if (primary != kPrimarySerbian)
        return true;
    // Each of the two checkers serves its own set of regions. Id 4122 is 4 * 1024 + 26, so its
    // region is 4 and the checker with id 1050 serves it.
    const int32_t sub = language >> 10;
    if (id == 1050)
        return sub == 1 || sub == 2 || sub == 4 || sub == 5 || sub == 6;
    if (id == 3098)
        return sub == 3 || sub == 7 || sub == 8;
    return false;
}

// Reads package information but loads no checker, shows no error and disables nothing, so asking
// leaves the list as it is.
bool TSpellcheckManager::HasSpellchecker(int32_t language) {
    for (size_t i = m_checkers.size(); i-- > 0;) {
        TSpellchecker& checker = *m_checkers[i];
        if (!checker.IsReady())
            checker.ReadPackageInfo();
        if (checker.IsReady() && ServesLanguage(checker, language))
            return true;
    }
    return false;
}

// Takes the package out of use: the new extension hides it from the "*.qsc" search at the next
// start. File errors are ignored, as the checker leaves the list in any case. References to it are
// dead afterwards, and higher indexes move down.
void TSpellcheckManager::DisablePackage(size_t index) {
    const std::string path = m_checkers[index]->PackagePath();
    ShowError("Error initializing the \"" + path + "\" spellchecker.");
    const std::string disabled = ReplaceExtension(path, "._sc");
    std::error_code ec;
    std::filesystem::remove(disabled, ec);
    std::filesystem::rename(path, disabled, ec);
    m_checkers.erase(m_checkers.begin() + static_cast<std::ptrdiff_t>(index));
}

void TSpellcheckManager::RecordLacking(int32_t language) {
    const int32_t index = LanguageDownloadIndex(language);
    if (index < 0)
        return;
    // Each language is noted once, so the shell is called once for it however many words ask.
    if (std::find(m_lacking.begin(), m_lacking.end(), language) != m_lacking.end())
        return;
    m_lacking.push_back(language);
    // The language is in the list before this call, so an offer started from here already finds
    // it. The function may still be empty if ResetSpellcheckShellServices has not run.
    if (g_shell.OfferMissingSpellchecker)
        g_shell.OfferMissingSpellchecker();
}

// Tries the exact language, then a related region, then any region of the same primary language.
// With load set, a package that cannot be read or loaded is disabled on the way; without it the
// checker may come back not loaded.
TSpellchecker* TSpellcheckManager::FindSpellchecker(int32_t language, bool load) {
    const auto ready = [&](size_t i) -> TSpellchecker* {
        TSpellchecker* checker = m_checkers[i].get();
        if (!load)
            return checker;
        if (!checker->IsLoaded())
            checker->Load();
        if (!checker->IsLoaded()) {
            DisablePackage(i);
            return nullptr;
        }
        return checker;
    };
    int32_t asked = language;
    for (;;) {
        // Going from the back, an erase by DisablePackage does not shift the checkers still to be
        // visited.
        for (size_t i = m_checkers.size(); i-- > 0;) {
            TSpellchecker& checker = *m_checkers[i];
            if (!checker.IsReady())
                checker.ReadPackageInfo();
            if (!checker.IsReady()) {
                if (load)
                    DisablePackage(i);
                continue;
            }
            if (checker.LanguageId() == asked)
                return ready(i);
        }
        const int32_t primary = PrimaryLanguage(asked);
        const int32_t sub = asked >> 10;
        // The region to try next: English 3081 has region 3 and goes on to 2057, region 13 to
        // 1033, Serbian region 4 to 1050 and region 7 to 3098. These targets have no next region
        // themselves, so the loop ends after two rounds at most.
        int32_t next = 0;
        if (primary == kPrimaryEnglish && sub != 1 && sub != 2)
            next = sub == 13 ? 1033 : 2057;
        else if (primary == kPrimarySerbian && sub != 1 && sub != 3)
            next = (sub >= 2 && sub <= 6) ? 1050 : 3098;
        if (next == 0 || next == asked)
            break;
        asked = next;
    }
    bool served = false;
    TSpellchecker* found = nullptr;
    const int32_t primary = PrimaryLanguage(language);
    // Norwegian and Serbian get no checker of another region, because ServesLanguage keeps their
    // variants apart.
    if (primary != kPrimaryNorwegian && primary != kPrimarySerbian) {
        for (size_t i = 0; i < m_checkers.size(); ++i) {
            if (m_checkers[i]->IsReady() && PrimaryLanguage(m_checkers[i]->LanguageId()) == primary) {
                found = ready(i);
                // An English checker of another region is used but does not count as serving the
                // language. With 1033 alone installed, a request for 2057 returns it and still
                // records 2057 as lacking.
                served = primary != kPrimaryEnglish;
                break;
            }
        }
    }
    if (!served)
        RecordLacking(asked);
    return found;
}

// To be called after any change to lexicons or checkers. The caches are emptied before the
// background check restarts, or it would take up old verdicts again.
void TSpellcheckManager::LexiconsChanged() {
    ++m_generation;
    m_compounds.clear();
    for (const auto& checker : m_checkers)
        checker->ClearWordCaches();
    if (TDoc* doc = DocShellServices().ActiveDocument ? DocShellServices().ActiveDocument() : nullptr)
        if (DocEditingServices().RestartBackgroundSpellcheck)
            DocEditingServices().RestartBackgroundSpellcheck(*doc);
}

void TSpellcheckManager::ReloadAll() {
    for (const auto& checker : m_checkers)
        checker->Reload();
    LexiconsChanged();
    RepaintActiveDocument();
}

void RepaintActiveDocument() {
    if (TDoc* doc = DocShellServices().ActiveDocument ? DocShellServices().ActiveDocument() : nullptr)
        if (doc->Window())
            doc->Window()->Invalidate(nullptr);
}

bool TSpellcheckManager::GoToNextSpellingProblem() {
    // Spelling runs over a document come with the background check.
    return false;
}

TSpellcheckLexicon* TSpellcheckManager::FindLoadedLexicon(const std::string& path) {
    const auto it = m_lexicons.find(path);
    return it == m_lexicons.end() ? nullptr : it->second.get();
}

// The map takes ownership under the lexicon's file name. An entry of the same name is replaced and
// freed, so look with FindLoadedLexicon first if others may hold it.
TSpellcheckLexicon* TSpellcheckManager::AddLoadedLexicon(std::unique_ptr<TSpellcheckLexicon> lexicon) {
    TSpellcheckLexicon* raw = lexicon.get();
    m_lexicons[raw->FileName] = std::move(lexicon);
    return raw;
}

void TSpellcheckManager::FreeLoadedLexicon(TSpellcheckLexicon* lexicon) {
    for (auto it = m_lexicons.begin(); it != m_lexicons.end(); ++it)
        if (it->second.get() == lexicon) {
            m_lexicons.erase(it);
            return;
        }
}

// Keeps a plain pointer to the document, so EndPendingWordCheck must come before the document goes
// away.
void TSpellcheckManager::BeginPendingWordCheck(TDoc& doc, const TFragment& range) {
    m_pendingDoc = &doc;
    m_pendingRange = range;
}

void TSpellcheckManager::EndPendingWordCheck() { m_pendingDoc = nullptr; }

bool TSpellcheckManager::IsPendingWordCheck(const TFragment& range) const {
    // Nothing typed into an encrypted document is ever collected.
    // The word checked lies within the range of the typed word's check,
    // which may start a character earlier.
    const auto before = [](const TTextPos& a, const TTextPos& b) {
        // Equal positions pass, so a word that fills the whole range counts: a pending range of 10
        // to 16 takes in both 10 to 16 and 11 to 16.
        return a.Par < b.Par || (a.Par == b.Par && a.Offset <= b.Offset);
    };
    return m_pendingDoc && m_pendingDoc->DocFormat != kFormatEncrypted && before(m_pendingRange.Start, range.Start) &&
           before(range.End, m_pendingRange.End);
}

// --- The word at the caret --------------------------------------------------------

void TSpellcheckManager::CheckWordAtCaret() {
    TDoc* doc = DocShellServices().ActiveDocument ? DocShellServices().ActiveDocument() : nullptr;
    if (doc)
        CheckWordAtCaret(*doc);
}

void TSpellcheckManager::CheckWordAtCaret(TDoc& doc) {
    // Cleared first, so that each early return leaves a result that holds only what was found up
    // to there.
    m_caret = TCaretCheck{};
    TTextSpan span;
    doc.WordAt(doc.Caret, span);
    if (span.Length == 0 && doc.Caret.Offset > 0) {
        const TPar& par = doc.Par(doc.Caret.Par);
        int32_t offset = doc.Caret.Offset;
        // The caret may stand behind the punctuation or spaces that follow a word. After "word. "
        // it is at 6; the loop goes back to 4, right behind the word, and looks there.
        while (offset > 0 && WordDelimiterChars[par.PlainText().Data()[offset - 1]])
            --offset;
        if (offset != doc.Caret.Offset) {
            TTextPos pos = doc.Caret;
            pos.Offset = offset;
            doc.WordAt(pos, span);
        }
    }
    if (span.Length == 0)
        return;
    m_caret.Word = span;
    // Web and file addresses are no words to check.
    if ((SpellOptions() & kSpellIgnoreAddresses) && IsInLink(doc.Par(span.Pos.Par), span.Pos.Offset)) {
        m_caret.IsAddress = true;
        return;
    }
    TFragment range;
    MakeFragment(span.Pos.Par, span.Pos.Offset, span.Pos.Par, span.Pos.Offset + span.Length, range);
    m_caret.Language = doc.LanguageAt(span.Pos.Par, span.Pos.Offset + 1);
    GetSpellcheckText(doc, range, m_caret.Language, m_caret.Text);
    TSpellchecker* checker = nullptr;
    // Asked first so that a language with no checker at all is not recorded as lacking just
    // because the caret stands in it.
    if (HasSpellchecker(m_caret.Language))
        checker = FindSpellchecker(m_caret.Language, true);
    m_caret.NoChecker = checker == nullptr;
    m_caret.Checker = checker;
    if (!checker)
        return;
    // The context check runs only if the word alone fails, and both must call it misspelt.
    m_caret.Misspelt =
        checker->CheckWord(m_caret.Text, &range, true, &m_caret.Suggestions, m_caret.Language) == kWordMisspelt &&
        checker->CheckWordInContext(doc, range, m_caret.Language, &m_caret.Suggestions, m_caret.Text) == kWordMisspelt;
    if (m_caret.Misspelt || !(SpellOptions() & kSpellReportDoubled))
        return;
    const TPar& par = doc.Par(span.Pos.Par);
    int32_t offset = span.Pos.Offset;
    while (offset > 0 && par.PlainText().Data()[offset - 1] == ' ')
        --offset;
    if (offset == span.Pos.Offset || offset == 0)
        return;
    TTextPos pos = span.Pos;
    // The last character of the word before the spaces; in "the the" the second word is at 4, the
    // spaces end at 3 and this is 2.
    pos.Offset = offset - 1;
    TTextSpan previous;
    doc.WordAt(pos, previous);
    std::string phrase, word, previousText;
    if (!IsDoubledWord(doc, previous, span, phrase, word, previousText))
        return;
    int32_t result = kWordMisspelt;
    checker->Lookup(phrase, nullptr, result, nullptr, m_caret.Language);
    TFragment phraseRange;
    MakeFragment(previous.Pos.Par, previous.Pos.Offset, span.Pos.Par, span.Pos.Offset + span.Length, phraseRange);
    if (result == kWordMisspelt &&
        checker->CheckWordInContext(doc, phraseRange, m_caret.Language, nullptr, phrase) == kWordMisspelt) {
        // A doubled word counts as misspelt too, with the whole pair kept as the phrase.
        m_caret.Misspelt = m_caret.Doubled = true;
        m_caret.DoubledPhrase = phrase;
    }
}

// True if the two words are the same text in one paragraph with nothing but spaces, at least one,
// between them. The strings are complete only when it returns true.
bool IsDoubledWord(TDoc& doc, const TTextSpan& previous, const TTextSpan& word, std::string& phrase,
                   std::string& wordText, std::string& previousText) {
    if (previous.Length != word.Length || previous.Length == 0 || previous.Pos.Par != word.Pos.Par)
        return false;
    const TPar& par = doc.Par(word.Pos.Par);
    const char* text = reinterpret_cast<const char*>(par.PlainText().Data());
    const int32_t gapStart = previous.Pos.Offset + previous.Length;
    if (gapStart >= word.Pos.Offset || word.Pos.Offset + word.Length > par.CharCount())
        return false;
    for (int32_t i = gapStart; i < word.Pos.Offset; ++i)
        if (text[i] != ' ')
            return false;
    previousText.assign(text + previous.Pos.Offset, static_cast<size_t>(previous.Length));
    wordText.assign(text + word.Pos.Offset, static_cast<size_t>(word.Length));
    const int32_t language = doc.LanguageAt(word.Pos.Par, word.Pos.Offset + 1);
    if (!LangTables(language).SameText(previousText, wordText))
        return false;
    // Repeated numbers such as "20 20" are not doubled words.
    if (previousText.find_first_not_of("0123456789") == std::string::npos)
        return false;
    // The spaces are part of the phrase: words of 3 letters at 0 and 5 give 8 characters.
    phrase.assign(text + previous.Pos.Offset, static_cast<size_t>(word.Pos.Offset + word.Length - previous.Pos.Offset));
    return true;
}

// --- The missing-checker offer -------------------------------------------------------

int32_t LanguageDownloadIndex(int32_t language) {
    // German 3079 has primary language 7 and finds the entry with id 7, while Norwegian must match
    // its full id. The result is -1 if there is no entry.
    for (int32_t i = static_cast<int32_t>(std::size(kDownloadLanguages)); i-- > 0;) {
        const int32_t id = kDownloadLanguages[i].Language;
        if (PrimaryLanguage(language) == kPrimaryNorwegian ? id == language : id == PrimaryLanguage(language))
            return i;
    }
    return -1;
}

std::string SpellcheckPackageName(int32_t language) {
    const int32_t index = LanguageDownloadIndex(language);
    if (index < 0)
        return {};
    const TResourceBlock block = LoadResourceData("SPELLCHECKPACKAGES", "TXT");
    const std::string_view text(reinterpret_cast<const char*>(block.Data), block.Size);
    // The tab belongs to the key, or the search for 2 would also match the line of 21.
    const std::string key = std::to_string(kDownloadLanguages[index].Language) + "\t";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.substr(0, key.size()) == key)
            return std::string(line.substr(key.size()));
        at = end + 2;
    }
    return {};
}

bool OfferSpellcheckerDownload() {
    static bool running = false;
    // The message box may let other code run, so a second call during an offer returns at once.
    // The manager is not created just for this.
    if (running || !SpellcheckManagerExists())
        return false;
    running = true;
    TSpellcheckManager& manager = GetSpellcheckManager();
    // The list is read again on each turn, since languages may be added while a message is open.
    // Each is counted before its message, so none is offered twice.
    while (manager.OfferedCount() < manager.LanguagesLacking().size()) {
        const int32_t language = manager.LanguagesLacking()[manager.OfferedCount()];
        manager.CountOffered();
        const std::string package = SpellcheckPackageName(language);
        if (package.empty())
            continue;
        ShowOptionalMessage("No spellchecker is installed for language " + LocaleLanguageName(language) +
                                ".\r\rInstall the Debian package \"" + package + "\" to add one.",
                            kMsgInformation, kOptionalNoSpellchecker);
    }
    running = false;
    return false;
}
