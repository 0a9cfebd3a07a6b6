/*
 * Wraps one hunspell dictionary for checking words, suggesting replacements and choosing the form
 * under which a typed word is counted. Open creates the library handle, and the engine owns it
 * until destruction. Words are converted to the dictionary's encoding on the way in and
 * suggestions back on the way out, with an empty string standing for a failed conversion.
 */
#include "language/HunspellEngine.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "language/Collation.h"
#include "language/Spellchecker.h"

#include <hunspell/hunspell.h>
#include <unicode/ucnv.h>

#include <filesystem>

std::unique_ptr<THunspellEngine> THunspellEngine::Open(const std::string& dicPath) {
    // For "en.dic" this is "en.aff" in the same folder. The error code overloads below make a
    // failed file query count as a missing file instead of throwing.
    const std::string affPath = std::filesystem::path(dicPath).replace_extension(".aff").string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dicPath, ec) || !std::filesystem::is_regular_file(affPath, ec))
        return nullptr;
    Hunhandle* handle = Hunspell_create(affPath.c_str(), dicPath.c_str());
    if (!handle)
        return nullptr;
    return std::unique_ptr<THunspellEngine>(new THunspellEngine(handle));
}

THunspellEngine::THunspellEngine(Hunhandle* handle) : m_handle(handle) {
    const char* encoding = Hunspell_get_dic_encoding(handle);
    // A dictionary that names no encoding is read as Latin-1.
    m_encoding = encoding ? encoding : "ISO8859-1";
    m_utf8 = m_encoding == "UTF-8" || m_encoding == "utf-8";
}

THunspellEngine::~THunspellEngine() { Hunspell_destroy(m_handle); }

std::string THunspellEngine::Encode(const std::u16string& word) const {
    if (m_utf8)
        return WideToUtf8(word);
    UErrorCode status = U_ZERO_ERROR;
    // Four bytes per 16-bit unit plus four, so a five-letter word gets 24. An overflow is an error
    // status and gives an empty result.
    std::string out(word.size() * 4 + 4, '\0');
    const int32_t n = ucnv_convert(m_encoding.c_str(), "UTF-16LE", out.data(), static_cast<int32_t>(out.size()),
                                   reinterpret_cast<const char*>(word.data()), static_cast<int32_t>(word.size() * 2),
                                   &status);
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
    return out;
}

std::u16string THunspellEngine::Decode(const char* text) const {
    if (m_utf8)
        return Utf8ToWide(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::string in(text);
    std::u16string out(in.size() + 2, u'\0');
    const int32_t n = ucnv_convert("UTF-16LE", m_encoding.c_str(), reinterpret_cast<char*>(out.data()),
                                   static_cast<int32_t>(out.size() * 2), in.data(), static_cast<int32_t>(in.size()),
                                   &status);
    // The converter counts bytes, and a unit has two.
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) / 2 : 0);
    return out;
}

// A word that cannot be converted counts as misspelt, without asking the library.
bool THunspellEngine::Spell(const std::u16string& word) const {
    const std::string text = Encode(word);
    return !text.empty() && Hunspell_spell(m_handle, text.c_str()) != 0;
}

std::vector<std::u16string> THunspellEngine::Suggest(const std::u16string& word) const {
    std::vector<std::u16string> result;
    const std::string text = Encode(word);
    if (text.empty())
        return result;
    char** list = nullptr;
    const int count = Hunspell_suggest(m_handle, &list, text.c_str());
    for (int i = 0; i < count; ++i)
        result.push_back(Decode(list[i]));
    // The library allocated the list, so it must free it; Decode has copied the strings by then.
    Hunspell_free_list(m_handle, &list, count);
    return result;
}

std::string THunspellEngine::CountedForm(const std::u16string& word, const TSpellchecker& checker) const {
    std::string typed = checker.FromWideText(word);
    std::string form = typed;
    // "etc." is tried as "etc", and the typed form returns when the dictionary refuses that. At
    // least two characters are left.
    while (form.size() > 2 && (form.back() == '-' || form.back() == '.'))
        form.pop_back();
    if (form != typed && !Spell(checker.ToWideText(form)))
        form = typed;
    const TLangTables& tables = checker.Tables();
    const TWordCase wc = ClassifyWord(form, tables);
    if (wc.AllLower() || wc.Mixed)
        return form;
    // Capitals may come from a sentence start or from emphasis, so the lower-case form is
    // preferred: "House" counts as "house". If "paris" is refused, "PARIS" is tried as "Paris",
    // and a word refused both ways keeps its form.
    const std::string lower = tables.Lower(form);
    if (Spell(checker.ToWideText(lower)))
        return lower;
    if (form.size() == 1)
        return form;
    std::string initial = lower;
    initial[0] = static_cast<char>(tables.ToUpper(static_cast<uint8_t>(initial[0])));
    return Spell(checker.ToWideText(initial)) ? initial : form;
}
