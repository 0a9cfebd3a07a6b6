#pragma once

#include "foundation/settings/SettingsStorage.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// One section of an INI file read into memory. Names compare without regard
// to case; each name refers to its text by index.
struct TIniFileGroup {
    std::vector<std::pair<std::string, size_t>> Names; // sorted by folded name
    std::vector<std::string> Values;                   // in file order
    const std::string* Find(const std::string& name) const;
};

// The settings store kept in an INI file. Read mode loads the whole file at
// once; write mode collects lines and writes the file whole on Save (or, if
// Save was never called, when the store is destroyed).
class TIniFile : public TSettingsStorage {
public:
    TIniFile(std::string fileName, bool writeMode);
    // Never throws: a write-mode store that was not saved yet saves here and
    // drops any error. Callers that must report a failure call Save.
    ~TIniFile() override;

    bool SectionExists(const std::string& section) override;
    void OpenSection(const std::string& section) override;
    bool ReadBool(const std::string& name, bool defaultValue) override;
    int32_t ReadInteger(const std::string& name, int32_t minimum, int32_t maximum, int32_t defaultValue) override;
    std::string ReadString(const std::string& name, const std::string& defaultValue) override;
    void WriteBool(const std::string& name, bool value) override;
    void WriteInteger(const std::string& name, int32_t value) override;
    void WriteString(const std::string& name, const std::string& value) override;

    // Write mode: writes every line, each ending in CR LF, replacing the file
    // atomically. False with the reason when the file could not be written.
    bool Save(std::string* error = nullptr);

    const std::string FileName;
    const bool WriteMode;

private:
    // Read mode: the groups by folded section name (RootPath included).
    std::map<std::string, std::unique_ptr<TIniFileGroup>> m_sections;
    const TIniFileGroup* m_currentGroup = nullptr;
    // Write mode: the output lines.
    std::vector<std::string> m_lines;
    bool m_saved = false;

    void Load();
};

// The integer syntax of INI values: leading blanks, an optional sign, then
// decimal digits or "$" and hex digits, and nothing after. False when the
// text is no integer or does not fit 32 bits.
bool ParseIniInteger(const std::string& text, int32_t& value);
