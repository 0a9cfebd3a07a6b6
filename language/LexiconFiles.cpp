/*
 * Finds lexicon files and loads them for a spell checker. A stored name is first resolved to a
 * path in one of the known folders, then the file is read whole and its content decides how it is
 * treated. The compressed header is tested first, then the external engine's case, and what
 * remains is parsed as a word list.
 */
#include "language/LexiconFiles.h"

#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "language/Collation.h"
#include "language/Spellchecker.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool IsFile(const std::string& path) {
    // The error_code overload reports a failed lookup as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

bool ReadLexiconFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    // An empty file sets the fail bit on buffer, not on in, so it still counts as read and gives
    // empty bytes.
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    bytes = buffer.str();
    return true;
}

std::string SpellcheckFolder() { return GetDataFolder(5); }

std::vector<std::string> BuiltInLexiconFolders() {
    std::vector<std::string> folders;
    for (const std::string& folder : ProgramDataFolders())
        folders.push_back(folder + "lexicons/");
    return folders;
}

std::string ResolveLexiconPath(const std::string& storedName, bool fixed) {
    // A stored path is never followed: only its name is looked up in our folders.
    std::string name = storedName;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::string own = SpellcheckFolder() + name;
    // A lexicon that is not fixed gets our folder's path whether or not the file exists. Names
    // such as ".." name no file, so the other folders are not searched for them.
    if (!fixed || IsFile(own) || name.empty() || name == "." || name == "..")
        return own;
    for (const std::string& folder : BuiltInLexiconFolders())
        if (IsFile(folder + name))
            return folder + name;
    if (IsFile(kSystemHunspellFolder + name))
        return kSystemHunspellFolder + name;
    return own;
}

std::vector<std::string> DefaultFixedLexicons(int32_t language) {
    switch (language) {
    case 1033:
        return {"english.zlx", "us.zlx"};
    case 2057:
        return {"english.zlx", "uk.zlx"};
    case 1036:
        // The literal is split because the hex escape would otherwise take the following "a" as
        // another digit.
        return {"fran\xE7" "ais.zlx"};
    default:
        return {};
    }
}

std::unique_ptr<TSpellcheckLexicon> LoadLexiconFile(const std::string& path, const TSpellchecker& checker,
                                                    bool editable) {
    std::string bytes;
    if (!ReadLexiconFile(path, bytes))
        return nullptr;
    auto lexicon = std::make_unique<TSpellcheckLexicon>();
    lexicon->FileName = path;
    if (IsCompressedLexiconHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        lexicon->Kind = kLexiconCompressed;
        if (!ReadCompressedLexicon(bytes, lexicon->Compressed, nullptr))
            return nullptr;
        // The language comes from the file's own header here, not from the checker.
        lexicon->Lcid = static_cast<int32_t>(lexicon->Compressed.Lcid);
        lexicon->Tables = &LangTables(lexicon->Lcid);
        lexicon->BuildAlphabet();
        return lexicon;
    }
    // The file must be readable, but its bytes are not parsed: the placeholder only records the
    // path and the checker's language.
    if (!editable && checker.UsesExternalEngine()) {
        lexicon->Kind = kLexiconCompressed;
        lexicon->Placeholder = true;
        lexicon->Lcid = checker.LanguageId();
        lexicon->Tables = &checker.Tables();
        return lexicon;
    }
    lexicon->Kind = kLexiconWordList;
    lexicon->Lcid = checker.LanguageId();
    // Points into the checker, which must therefore outlive the lexicon's use of the tables.
    lexicon->Tables = &checker.Tables();
    bool removed = false;
    lexicon->Words = ParseWordList(bytes, removed);
    // Marks the list as changed when parsing reported removals, since memory then differs from the
    // file.
    lexicon->Modified = removed;
    const TLangTables& tables = checker.Tables();
    // Stable, so words the language ranks as equal keep their order from the file.
    std::stable_sort(lexicon->Words.begin(), lexicon->Words.end(),
                     [&](const std::string& a, const std::string& b) { return tables.Compare(a, b) < 0; });
    return lexicon;
}
