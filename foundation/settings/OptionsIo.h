#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TSettingsStorage;

// Helpers shared by the load and save routines of the options record.

// The program's document folder, with its trailing "/".
std::string OptionsDocumentFolder();
// Where backups go while the setting "BackupFolder" is empty.
std::string DefaultBackupFolder();
// The user's login name.
std::string OptionsUserName();
// Today's approximate day number (year * 365 + month * 31 + day).
int32_t OptionsTodayDayNumber();
// True when the user's locale measures in metric units.
bool OptionsLocaleIsMetric();
// The status-bar panels shown by default.
uint16_t OptionsDefaultStatusBarPanels();

// Texts marked as file names are kept in their stored form.
std::string ReadFileName(TSettingsStorage& store, const std::string& name,
                         const std::string& defaultName = std::string());
void WriteFileName(TSettingsStorage& store, const std::string& name, const std::string& fileName);

// An integer whose default is a "not set" marker outside its bounds: a stored
// marker reads back as the marker in every back end, any other value is
// clamped to [minimum, maximum].
int32_t ReadIntegerOrUnset(TSettingsStorage& store, const std::string& name, int32_t minimum,
                           int32_t maximum, int32_t unset);

// Lower-case digit pairs, high nibble first.
std::string BytesToHex(const uint8_t* data, size_t length);
// Length div 2 bytes; decoding stops at the first pair that is not two hex
// digits, and the bytes from there on are zero.
std::vector<uint8_t> HexToBytes(const std::string& text);

// Long values and blocks that lie below a section: RootPath is extended by
// the section for the one call and restored afterwards.
std::string ReadLongStringBelow(TSettingsStorage& store, const std::string& section,
                                const std::string& name, const std::string& defaultValue);
void WriteLongStringBelow(TSettingsStorage& store, const std::string& section,
                          const std::string& name, const std::string& text);
std::vector<uint8_t> ReadBinaryBelow(TSettingsStorage& store, const std::string& section,
                                     const std::string& name);
void WriteBinaryBelow(TSettingsStorage& store, const std::string& section,
                      const std::string& name, const std::vector<uint8_t>& data);

// The document registry's reading of a stored format name; until it
// installs its own the same table answers here.
struct TFormatNameServices {
    // The code of an exact upper-case name; 0x80000000 when none has it.
    std::function<int32_t(const std::string& name)> FormatIndexByName;
    std::function<bool(int32_t format)> IsSavableFormat;
};
TFormatNameServices& FormatNameServices();

// A document format kept as its code and stored by its name ("RTF", "DOC",
// "DOCX", "ODT", "COD", "WRI", "TXT"): an unknown name, or a format that is
// read but never saved, reads as 0 (RTF).
int32_t ReadSavableFormat(TSettingsStorage& store, const std::string& name);
void WriteFormatName(TSettingsStorage& store, const std::string& name, int32_t format);
