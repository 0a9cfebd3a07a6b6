/*
 * Stores each setting as text under its section path and name. OpenSection chooses the section
 * that later reads and writes use, so it has to be called before them. Tests can fill or inspect
 * Sections directly.
 */
#pragma once

#include "foundation/settings/SettingsStorage.h"

#include <map>
#include <string>

// A settings store in memory, in place of the program's, so that a test sees
// exactly what a manager read and wrote.
class TMemoryStore : public TSettingsStorage {
public:
    std::map<std::string, std::map<std::string, std::string>> Sections;
    bool SectionExists(const std::string& section) override { return Sections.count(RootPath + section) > 0; }
    // Opening does not create the section; SectionExists stays false until the first write.
    // RootPath is joined in here, so changing it later does not move the open section.
    void OpenSection(const std::string& section) override { m_open = RootPath + section; }
    int32_t ReadInteger(const std::string& name, int32_t minimum, int32_t maximum, int32_t defaultValue) override {
        auto value = Find(name);
        if (!value)
            return defaultValue;
        // The text must begin with a number, as std::stol throws otherwise. A value out of range
        // is not clamped: 12 with a maximum of 10 gives the default.
        const long v = std::stol(*value);
        return v < minimum || v > maximum ? defaultValue : static_cast<int32_t>(v);
    }
    std::string ReadString(const std::string& name, const std::string& defaultValue) override {
        auto value = Find(name);
        return value ? *value : defaultValue;
    }
    void WriteInteger(const std::string& name, int32_t value) override { Sections[m_open][name] = std::to_string(value); }
    void WriteString(const std::string& name, const std::string& value) override { Sections[m_open][name] = value; }

private:
    // Returns a pointer into the map, or null when the section or the name is missing.
    const std::string* Find(const std::string& name) const {
        auto s = Sections.find(m_open);
        if (s == Sections.end())
            return nullptr;
        auto v = s->second.find(name);
        return v == s->second.end() ? nullptr : &v->second;
    }
    std::string m_open;
};
