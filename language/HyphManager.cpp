/*
 * Opens a module file of compressed hyphenation data and answers where words of a language may
 * break, letting the user's own patterns win over the built-in ones. The manager checks the file's
 * version and directory once, then unpacks a language's block on the first GetLangData call for it
 * and keeps the result. Each language's object reads its user patterns from the settings store,
 * and Save writes them back under the same section name. BuildHyphBlock writes the layout that
 * ParseHyphBlock reads, so the two must change together.
 */
#include "language/HyphManager.h"

#include "foundation/base/ZlibStream.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "language/Collation.h"
#include "language/HyphPatterns.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr uint8_t kNotInstalledMessage = 26;
constexpr uint8_t kUnsupportedMessage = 27;
constexpr int32_t kSavedLanguageCount = 98;
// The shared count is stored as one character from '0' up: '0' + 41 is 'Y', the last one below the
// 'Z' that ParseHyphBlock tests for. A higher limit would make counts look like the first letter
// of a word.
constexpr size_t kMaxSharedPrefix = 41;
// Bounds the memory used by the answers Hyphenate keeps for one language.
constexpr size_t kMaxKeptAnswers = 65536;

// The caller must make sure that four bytes follow at. The casts to uint8_t keep bytes above 127
// from being sign-extended into the higher ones.
uint32_t ReadLE32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

void WriteLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Lines end with CR, LF or CR LF; empty lines hold nothing.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The views point into text, which must outlive them. "ab\r\n\r\ncd" gives "ab" and "cd", so
    // callers may read the first character of a line without a check.
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Runs one step past the end so that a last line without a line break is kept too.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n')
            continue;
        if (i > start)
            lines.push_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

// One bit per letter, rounded up to bytes: 8 letters take one byte, 9 take two. Words of more than
// 32 letters still get four, so no position above 31 can be recorded. Reader and writer both rely
// on it to stay in step in the mask bytes.
size_t MaskBytes(size_t letters) { return letters <= 8 ? 1 : letters <= 16 ? 2 : letters <= 24 ? 3 : 4; }

// Adds the default sublanguage to a primary language number, so 0x07 becomes 0x407.
int32_t LanguageLcid(int32_t language) { return language | 0x400; }

// Replaces the first "%s" only, and returns the text unchanged if there is none. The value is
// inserted as it is, so a percent sign in a file name does no harm.
std::string WithName(const char* text, const std::string& value) {
    std::string result = text;
    const size_t at = result.find("%s");
    if (at != std::string::npos)
        result.replace(at, 2, value);
    return result;
}

std::string FileMessage(const std::string& fileName) { return WithName("Cannot open file \"%s\".", fileName); }

std::string HyphenationRoot() { return std::string(kSettingsRootPath) + "Hyphenation\\"; }

std::unique_ptr<THyphManager> g_manager;

} // namespace

// Layout: a length and the pattern lines, a length and the word lines, four bytes that are
// skipped, then the break masks in the order of the words. On false the block may be partly
// filled.
bool ParseHyphBlock(std::string_view bytes, THyphBlock& block) {
    block = {};
    size_t at = 0;
    auto text = [&](std::string_view& out) {
        if (bytes.size() - at < 4)
            return false;
        const uint32_t length = ReadLE32(bytes, at);
        at += 4;
        // Compares with what is left instead of adding to at, so a huge length cannot wrap around.
        if (length > bytes.size() - at)
            return false;
        out = bytes.substr(at, length);
        at += length;
        return true;
    };
    std::string_view patterns, words;
    if (!text(patterns) || !text(words) || bytes.size() - at < 4)
        return false;
    at += 4;
    for (std::string_view line : SplitLines(patterns))
        block.Patterns.emplace_back(line);
    std::string previous;
    for (std::string_view line : SplitLines(words)) {
        std::string word;
        // A first byte below 'Z' counts the characters taken over from the previous word: after
        // "hyphen", the line "6ate" gives "hyphenate". A count longer than the previous word means
        // a damaged block.
        if (static_cast<uint8_t>(line[0]) < 'Z') {
            const int shared = static_cast<uint8_t>(line[0]) - '0';
            if (shared < 0 || static_cast<size_t>(shared) > previous.size())
                return false;
            word = previous.substr(0, static_cast<size_t>(shared));
            word.append(line.substr(1));
        } else {
            word = std::string(line);
        }
        if (word.empty())
            return false;
        const size_t n = MaskBytes(word.size());
        if (bytes.size() - at < n)
            return false;
        uint32_t mask = 0;
        for (size_t k = 0; k < n; ++k)
            mask |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + k])) << (8 * k);
        // The masks have no index, so each word must consume exactly its own bytes or all later
        // words get wrong breaks.
        at += n;
        previous = word;
        block.Words.emplace_back(std::move(word), mask);
    }
    // Hyphenate and Source search this list in plain byte order. It can be sorted only now,
    // because prefixes and masks depend on the stored order.
    std::stable_sort(block.Words.begin(), block.Words.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

// Each entry is three 32-bit numbers: language, offset and size. On false, entries may hold those
// read before the bad one.
bool ParseHyphDirectory(std::string_view directory, uint64_t fileSize, std::vector<THyphDirEntry>& entries) {
    entries.clear();
    const uint64_t d = directory.size();
    // The size test comes before the subtraction, which would otherwise wrap. The 8 bytes are the
    // version at the start and the directory length at the end.
    if (d % 12 != 0 || fileSize < 8 || d > fileSize - 8)
        return false;
    const uint64_t blocksEnd = fileSize - 4 - d;
    for (size_t at = 0; at < directory.size(); at += 12) {
        THyphDirEntry e;
        e.Language = static_cast<int32_t>(ReadLE32(directory, at));
        e.Offset = static_cast<int32_t>(ReadLE32(directory, at + 4));
        e.Size = static_cast<int32_t>(ReadLE32(directory, at + 8));
        // A block must lie between the version and the directory. With 1000 bytes and a directory
        // of 24, blocks end at 972 at the latest. Entries without a positive size are kept
        // unchecked, as GetLangData reads no block for them.
        if (e.Size > 0 && (e.Offset < 4 || static_cast<uint64_t>(e.Offset) + static_cast<uint64_t>(e.Size) > blocksEnd))
            return false;
        entries.push_back(e);
    }
    return true;
}

bool InflateHyphBlock(std::string_view compressed, THyphBlock& block) {
    std::vector<uint8_t> out;
    if (!ZlibDecompress(reinterpret_cast<const uint8_t*>(compressed.data()), compressed.size(), out, kMaxHyphBlockSize))
        return false;
    return ParseHyphBlock(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()), block);
}

std::string BuildHyphBlock(const std::vector<std::string>& patterns,
                           std::vector<std::pair<std::string, uint32_t>> words) {
    // Sorting puts words with common beginnings next to each other, which makes the prefixes long.
    // Pairs sort by word, then mask, so of duplicates the one with the lowest mask stays.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                words.end());
    std::string patternText;
    for (const std::string& p : patterns)
        patternText += p + "\r\n";
    std::string wordText;
    std::string masks;
    const std::string* previous = nullptr;
    for (const auto& [word, mask] : words) {
        // An empty word would be written as a bare "0", for which ParseHyphBlock rejects the whole
        // block.
        if (word.empty())
            continue;
        size_t shared = 0;
        if (previous) {
            while (shared < kMaxSharedPrefix && shared < word.size() && shared < previous->size() &&
                   word[shared] == (*previous)[shared])
                ++shared;
        }
        // A word that shares nothing needs the count only when its first
        // character would read as one.
        if (shared > 0 || static_cast<uint8_t>(word[0]) < 'Z')
            wordText += static_cast<char>('0' + shared);
        wordText.append(word, shared);
        wordText += "\r\n";
        for (size_t k = 0; k < MaskBytes(word.size()); ++k)
            masks += static_cast<char>((mask >> (8 * k)) & 0xFF);
        // Points into words, which must not change during the loop.
        previous = &word;
    }
    std::string block;
    WriteLE32(block, static_cast<uint32_t>(patternText.size()));
    block += patternText;
    WriteLE32(block, static_cast<uint32_t>(wordText.size()));
    block += wordText;
    WriteLE32(block, 0);
    block += masks;
    return block;
}

// --- One language ---------------------------------------------------------------

TLangHyphData::TLangHyphData(int32_t language, const THyphBlock* builtIn, TSettingsStorage* store)
    : m_language(language), m_tables(&LangTables(LanguageLcid(language))) {
    // Without a built-in block, Hyphenate finds breaks only for the user's own words.
    if (builtIn) {
        m_hasBuiltInData = true;
        m_patterns = builtIn->Patterns;
        m_dictionary = builtIn->Words;
    }
    m_index = std::make_unique<THyphPatternIndex>(m_patterns);
    if (!store)
        return;
    // The store's root path is state shared with its other users, so it is put back right after
    // the read.
    const std::string root = store->RootPath;
    store->RootPath = HyphenationRoot();
    const std::string text = UnescapeLineBreaks(store->ReadLongString(std::to_string(language), ""));
    store->RootPath = root;
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(text))
        lines.emplace_back(line);
    SetUserPatterns(lines);
}

TLangHyphData::~TLangHyphData() = default;

// Keeps UserWords and UserPatterns parallel and in the language's own order, which FindUserWord's
// binary search needs: "ta-ble" is found under "table". If a word comes twice, the pattern given
// first is the one found. Kept answers need no clearing, since Hyphenate looks at user words first
// and never keeps their answers.
void TLangHyphData::SetUserPatterns(const std::vector<std::string>& patterns) {
    const TLangTables& tables = *m_tables;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& p : patterns) {
        std::string word = p;
        word.erase(std::remove(word.begin(), word.end(), '-'), word.end());
        pairs.emplace_back(std::move(word), p);
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&](const auto& a, const auto& b) { return tables.Compare(a.first, b.first) < 0; });
    // The input is already copied into pairs, so a caller may pass UserPatterns itself.
    UserWords.clear();
    UserPatterns.clear();
    for (auto& [word, pattern] : pairs) {
        UserWords.push_back(std::move(word));
        UserPatterns.push_back(std::move(pattern));
    }
}

int32_t TLangHyphData::FindUserWord(std::string_view word) const {
    const TLangTables& tables = *m_tables;
    auto it = std::lower_bound(UserWords.begin(), UserWords.end(), word,
                               [&](const std::string& a, std::string_view b) { return tables.Compare(a, b) < 0; });
    if (it == UserWords.end() || tables.Compare(*it, word) != 0)
        return -1;
    return static_cast<int32_t>(it - UserWords.begin());
}

// The first source that knows the word decides: user patterns, kept answers, dictionary, then the
// pattern index. A user pattern ends the search even if it yields no positions. Although const,
// the method adds to m_answers.
void TLangHyphData::Hyphenate(std::string_view word, std::vector<int32_t>& positions) const {
    positions.clear();
    const TLangTables& tables = *m_tables;
    const std::string w = tables.Lower(word);
    if (!UserWords.empty()) {
        const int32_t user = FindUserWord(w);
        if (user >= 0) {
            positions = HyphenPositions(UserPatterns[static_cast<size_t>(user)]);
            return;
        }
    }
    if (!m_hasBuiltInData)
        return;
    if (auto known = m_answers.find(w); known != m_answers.end()) {
        positions = known->second;
        return;
    }
    auto it = std::lower_bound(m_dictionary.begin(), m_dictionary.end(), w,
                               [](const auto& entry, const std::string& v) { return entry.first < v; });
    if (it != m_dictionary.end() && it->first == w) {
        // Bit i stands for position i, so a mask of 0x24 gives 2 and 5, in ascending order.
        for (int32_t i = 0; i < 32; ++i)
            if (it->second & (uint32_t{1} << i))
                positions.push_back(i);
    } else {
        positions = HyphenPositions(HyphenateByPatterns(word, m_language, tables, *m_index));
    }
    // The kept answers are dropped all at once when full, and are worked out again as words come
    // back.
    if (m_answers.size() >= kMaxKeptAnswers)
        m_answers.clear();
    m_answers.emplace(w, positions);
}

// Must follow the same order of sources as Hyphenate. "patterns" means only that neither list
// holds the word, not that a break was found.
std::string TLangHyphData::Source(std::string_view word) const {
    const std::string w = m_tables->Lower(word);
    if (FindUserWord(w) >= 0)
        return "user";
    if (!m_hasBuiltInData)
        return "";
    auto it = std::lower_bound(m_dictionary.begin(), m_dictionary.end(), w,
                               [](const auto& entry, const std::string& v) { return entry.first < v; });
    return it != m_dictionary.end() && it->first == w ? "dictionary" : "patterns";
}

// --- The manager ----------------------------------------------------------------

THyphManager::THyphManager(const std::string& moduleFile, TSettingsStorage* store)
    : m_fileName(moduleFile), m_store(store) {
    // On each early return m_ready is not set, and GetLangData then works with the user's patterns
    // alone.
    if (IsSwitchPresent(TSwitch::ShutDown))
        return;
    std::error_code ec;
    // The overload with an error code reports a failure as false instead of throwing.
    if (!std::filesystem::exists(m_fileName, ec)) {
        if (!(OptionsHolder().Flags & TOptionsHolder::kSaving))
            QueueMessage(OptionalMessage(kNotInstalledMessage).Text, kMsgInformation, kButtonsOK, kNotInstalledMessage);
        return;
    }
    // The manager is first made while line layout runs, where no window may
    // open: its complaints wait for the main window.
    m_file.open(m_fileName, std::ios::binary);
    std::string head(4, '\0');
    if (!m_file || !m_file.read(head.data(), 4)) {
        QueueMessage(FileMessage(m_fileName), kMsgError, kButtonsOK);
        return;
    }
    m_file.seekg(0, std::ios::end);
    m_fileSize = static_cast<uint64_t>(m_file.tellg());
    bool valid = ReadLE32(head, 0) == kHyphModuleVersion && m_fileSize >= 8;
    if (valid) {
        std::string tail(4, '\0');
        // The file is read from its end: the last four bytes give the directory's length, and the
        // directory lies just before them. With 1000 bytes and a length of 24 it starts at 972.
        m_file.seekg(static_cast<std::streamoff>(m_fileSize - 4));
        m_file.read(tail.data(), 4);
        const uint64_t d = ReadLE32(tail, 0);
        // Must be tested before the length is used to allocate the string and to compute the seek
        // position.
        valid = m_file && d <= m_fileSize - 8;
        if (valid) {
            std::string directory(static_cast<size_t>(d), '\0');
            m_file.seekg(static_cast<std::streamoff>(m_fileSize - 4 - d));
            m_file.read(directory.data(), static_cast<std::streamsize>(d));
            valid = m_file && ParseHyphDirectory(directory, m_fileSize, m_directory);
        }
    }
    if (!valid) {
        // ParseHyphDirectory may have stored some entries before it failed.
        m_directory.clear();
        QueueMessage(WithName("The current Quillane hyphenation module (\"%s\") is of a wrong version, or is corrupted. "
                              "Please use the setup of Quillane to re-install the hyphenation module.",
                              m_fileName),
                     kMsgInformation, kButtonsOK);
        return;
    }
    m_ready = true;
}

THyphManager::~THyphManager() = default;

TSettingsStorage& THyphManager::Store() { return m_store ? *m_store : GetSettingsStorage(); }

// Silent without a usable module, where the lack is not that of a single language, and while Save
// loads languages in bulk.
void THyphManager::ReportUnsupported(int32_t language) {
    if (!m_ready || m_suppressMessages)
        return;
    QueueMessage(WithName(OptionalMessage(kUnsupportedMessage).Text, LocaleLanguageName(LanguageLcid(language))),
                 kMsgInformation, kButtonsOK, kUnsupportedMessage);
}

// Only the low ten bits count, so 0x407 and 0xC07 share one object. The result is stored even when
// no data was found, so a language is loaded, and its lack reported, at most once. The reference
// stays valid as further languages are added, because the vector holds pointers.
TLangHyphData& THyphManager::GetLangData(int32_t languageId) {
    const int32_t n = languageId & 0x3FF;
    for (auto it = m_languages.rbegin(); it != m_languages.rend(); ++it)
        if ((*it)->Language() == n)
            return **it;
    const THyphDirEntry* entry = nullptr;
    if (m_ready)
        for (const THyphDirEntry& e : m_directory)
            if (e.Language == n) {
                entry = &e;
                break;
            }
    THyphBlock block;
    bool builtIn = false;
    if (entry && entry->Size > 0) {
        std::string compressed(static_cast<size_t>(entry->Size), '\0');
        // An earlier failed read leaves the stream in an error state in which every later read
        // would fail too.
        m_file.clear();
        m_file.seekg(entry->Offset);
        builtIn = m_file.read(compressed.data(), entry->Size) && InflateHyphBlock(compressed, block);
        // A damaged block leaves its language to the user's patterns.
        if (!builtIn && !m_damageReported) {
            m_damageReported = true;
            QueueMessage(FileMessage(m_fileName), kMsgError, kButtonsOK);
        }
    }
    m_languages.push_back(std::make_unique<TLangHyphData>(n, builtIn ? &block : nullptr, &Store()));
    // A damaged block is not an unsupported language and has had its own message above, shown once
    // for all languages.
    if (!builtIn && !(entry && entry->Size > 0))
        ReportUnsupported(n);
    return *m_languages.back();
}

// Normally writes only languages whose user patterns changed. When saving to an ini file or with
// the shutdown switch, it writes every loaded language, including those loaded here for the
// purpose.
void THyphManager::Save(TSettingsStorage& store) {
    const std::string root = store.RootPath;
    const bool everything = (OptionsHolder().Flags & TOptionsHolder::kSavingToIni) || IsSwitchPresent(TSwitch::ShutDown);
    if (everything) {
        // The languages the user's store knows are loaded, so that a whole
        // settings file gets them all.
        TSettingsStorage& source = m_store ? *m_store : GetSettingsStorage();
        const std::string sourceRoot = source.RootPath;
        m_suppressMessages = true;
        for (int32_t n = 0; n < kSavedLanguageCount; ++n) {
            // Set before each test, as SectionExists looks below the current root.
            source.RootPath = HyphenationRoot();
            if (source.SectionExists(std::to_string(n)))
                GetLangData(n);
        }
        m_suppressMessages = false;
        source.RootPath = sourceRoot;
    }
    for (const auto& lang : m_languages) {
        if (!everything && !lang->UserPatternsChanged)
            continue;
        // One pattern per line. The breaks are escaped for the store, and the TLangHyphData
        // constructor reverses this on loading.
        std::string text;
        for (size_t i = 0; i < lang->UserPatterns.size(); ++i) {
            if (i)
                text += "\r\n";
            text += lang->UserPatterns[i];
        }
        store.RootPath = HyphenationRoot();
        store.WriteLongString(std::to_string(lang->Language()), EscapeLineBreaks(text));
    }
    store.RootPath = root;
}

// Falls back to a path in the program folder when the file is not found, so the manager still has
// a name to test and report.
std::string HyphModuleFileName() {
    const std::string found = FindProgramDataFile(kHyphModuleFileName);
    return found.empty() ? ProgramFolder() + kHyphModuleFileName : found;
}

THyphManager& GetHyphManager() {
    if (!g_manager)
        g_manager = std::make_unique<THyphManager>(HyphModuleFileName());
    return *g_manager;
}

// Lets callers ask without creating the manager, which would open the module and could queue
// messages.
bool HyphManagerExists() { return g_manager != nullptr; }

// Nothing is saved here, so changed user patterns need a Save first. References from
// GetHyphManager and GetLangData become invalid, and the next GetHyphManager call reads the module
// again.
void FreeHyphManager() { g_manager.reset(); }
