#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSpellcheckLexicon;
class TSpellchecker;

// The whole file; false when it cannot be read.
bool ReadLexiconFile(const std::string& path, std::string& bytes);

// The spell-checker folder (the program's data folder of kind 5).
std::string SpellcheckFolder();

// Where a lexicon named by a package lies: only the file-name part counts.
// It is looked for in the spell-checker folder; a fixed lexicon missing there
// in the lexicons that come with the program, then in the system's hunspell
// dictionaries. The spell-checker folder's name when none has it.
std::string ResolveLexiconPath(const std::string& storedName, bool fixed);

// The folders of the lexicons that come with the program.
std::vector<std::string> BuiltInLexiconFolders();
constexpr const char* kSystemHunspellFolder = "/usr/share/hunspell/";

// The lexicons that replace a built-in-engine package's fixed list for a
// language id, when all of them exist; empty for other languages.
std::vector<std::string> DefaultFixedLexicons(int32_t language);

// Reads a lexicon file for the checker: a compressed lexicon, the external
// engine's placeholder or a word list. Null on any failure.
std::unique_ptr<TSpellcheckLexicon> LoadLexiconFile(const std::string& path, const TSpellchecker& checker,
                                                    bool editable);
