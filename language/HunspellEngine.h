#pragma once

#include <memory>
#include <string>
#include <vector>

class TSpellchecker;
struct Hunhandle;

// The system's hunspell library behind one dictionary. Words pass as 16-bit
// text and go to the library in the dictionary's encoding.
class THunspellEngine {
public:
    // The dictionary at dicPath with the affix file beside it (".aff"); null
    // when either cannot be read.
    static std::unique_ptr<THunspellEngine> Open(const std::string& dicPath);
    ~THunspellEngine();
    THunspellEngine(const THunspellEngine&) = delete;
    THunspellEngine& operator=(const THunspellEngine&) = delete;

    bool Spell(const std::u16string& word) const;
    std::vector<std::u16string> Suggest(const std::u16string& word) const;
    // The form of a typed word that word completion counts.
    std::string CountedForm(const std::u16string& word, const TSpellchecker& checker) const;

private:
    explicit THunspellEngine(Hunhandle* handle);
    std::string Encode(const std::u16string& word) const;
    std::u16string Decode(const char* text) const;

    Hunhandle* m_handle;
    bool m_utf8;
    std::string m_encoding;
};
