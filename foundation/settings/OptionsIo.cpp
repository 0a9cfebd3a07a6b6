/*
 * Supplies the defaults that depend on the user and the machine, and the conversions between
 * stored and in-memory forms of settings. File names, hex texts, integers with an "unset" marker
 * and document formats each get a reader and a writer that undo one another for valid values. The
 * helpers ending in "Below" extend the store's shared RootPath for a single call and put it back
 * afterwards. Format names go through a replaceable set of functions, which starts out with a
 * built-in list.
 */
#include "foundation/settings/OptionsIo.h"

#include "foundation/base/DateTime.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/system/Files.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LocaleDates.h"
#include "platform/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Takes both letter cases and returns -1 for anything else, which HexToBytes uses as its stop
// sign.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Runs one store call with RootPath extended by a section and a backslash.
template <typename F>
auto BelowSection(TSettingsStorage& store, const std::string& section, F&& call) {
    // The destructor restores the path even when the call throws. The old path is copied before
    // the line below extends it.
    struct TRestore {
        TSettingsStorage& Store;
        std::string Saved;
        ~TRestore() { Store.RootPath = Saved; }
    } restore{store, store.RootPath};
    // RootPath has to end in a backslash already: "Root\" with section "Internal\Menus" becomes
    // "Root\Internal\Menus\". The call must not go through GetSettingsStorage, which resets
    // RootPath.
    store.RootPath += section + "\\";
    // The result is complete before the path is restored; the same line also serves calls that
    // return nothing.
    return call();
}

} // namespace

std::string OptionsDocumentFolder() { return GetDataFolder(4); }

std::string OptionsUserName() {
    // getpwuid returns memory that a later call may overwrite, so the name is copied into the
    // result at once. A missing entry or empty name falls back to the environment.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name && *entry->pw_name)
        return entry->pw_name;
    return platform::GetEnvironmentVariable("USER");
}

std::string DefaultBackupFolder() { return OptionsDocumentFolder() + "Backup"; }

// As the default of "LastChkForUpd", this makes a new store count from today.
int32_t OptionsTodayDayNumber() { return ApproxDayNumber(Now()); }

// FIXME: ask the locale services once they report the measurement system.
// Only the United States, Liberia and Myanmar measure in inches.
bool OptionsLocaleIsMetric() {
    std::string tag = platform::UserLocaleTag();
    // Takes the part after the last separator: "en-US" gives "US" and "zh-Hans-CN" gives "CN". A
    // tag without a separator has no region and counts as metric.
    size_t dash = tag.find_last_of("-_");
    std::string region = dash == std::string::npos ? std::string() : tag.substr(dash + 1);
    return region != "US" && region != "LR" && region != "MM";
}

uint16_t OptionsDefaultStatusBarPanels() { return DefaultStatusBarPanels(); }

std::string ReadFileName(TSettingsStorage& store, const std::string& name,
                         const std::string& defaultName) {
    // The default is encoded because the decoder is applied to whatever comes back, stored or not.
    return DecodeStoredFileName(store.ReadString(name, EncodeStoredFileName(defaultName)));
}

void WriteFileName(TSettingsStorage& store, const std::string& name, const std::string& fileName) {
    store.WriteString(name, EncodeStoredFileName(fileName));
}

int32_t ReadIntegerOrUnset(TSettingsStorage& store, const std::string& name, int32_t minimum,
                           int32_t maximum, int32_t unset) {
    // Read unclamped below, so that a value under the marker is clamped to
    // the bounds rather than taken for the marker.
    int32_t value = store.ReadInteger(name, kMinInt, std::max(maximum, unset), unset);
    // With unset kMinInt and minimum 0, a missing key stays kMinInt while a stored -5 becomes 0.
    return value == unset ? unset : std::clamp(value, minimum, maximum);
}

std::string BytesToHex(const uint8_t* data, size_t length) {
    static const char* kHex = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // High half first, so 31 gives "1f".
        text += kHex[data[i] >> 4];
        text += kHex[data[i] & 15];
    }
    return text;
}

std::vector<uint8_t> HexToBytes(const std::string& text) {
    // The length is fixed by the text: a bad pair ends decoding but leaves the rest zero, and an
    // odd last digit is dropped. "12zz34" gives 18, 0, 0.
    std::vector<uint8_t> bytes(text.size() / 2, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return bytes;
}

std::string ReadLongStringBelow(TSettingsStorage& store, const std::string& section,
                                const std::string& name, const std::string& defaultValue) {
    return BelowSection(store, section, [&] { return store.ReadLongString(name, defaultValue); });
}

void WriteLongStringBelow(TSettingsStorage& store, const std::string& section,
                          const std::string& name, const std::string& text) {
    BelowSection(store, section, [&] { store.WriteLongString(name, text); });
}

std::vector<uint8_t> ReadBinaryBelow(TSettingsStorage& store, const std::string& section,
                                     const std::string& name) {
    return BelowSection(store, section, [&] { return store.ReadBinary(name); });
}

void WriteBinaryBelow(TSettingsStorage& store, const std::string& section,
                      const std::string& name, const std::vector<uint8_t>& data) {
    BelowSection(store, section, [&] { store.WriteBinary(name, data.data(), data.size()); });
}

namespace {

// The position is the format number, so the order must agree with the numbers tested in
// IsSavableFormat and the length with kFormatCount.
const char* const kFormatNames[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
constexpr int32_t kFormatCount = 7;

TFormatNameServices DefaultFormatNameServices() {
    TFormatNameServices s;
    s.FormatIndexByName = [](const std::string& name) {
        for (int32_t format = 0; format < kFormatCount; ++format)
            if (name == kFormatNames[format])
                return format;
        // Becomes a negative number, which ReadSavableFormat rejects.
        return static_cast<int32_t>(0x80000000u);
    };
    s.IsSavableFormat = [](int32_t format) { return format != 3 && format != 5; };
    return s;
}

} // namespace

// Returns a changeable reference, so assigning to it replaces the functions for all later reads.
TFormatNameServices& FormatNameServices() {
    static TFormatNameServices services = DefaultFormatNameServices();
    return services;
}

int32_t ReadSavableFormat(TSettingsStorage& store, const std::string& name) {
    const TFormatNameServices& s = FormatNameServices();
    const int32_t format = s.FormatIndexByName(store.ReadString(name, ""));
    // The range is tested first, so IsSavableFormat only receives listed numbers. A missing,
    // unknown or unsavable name gives 0, "RTF"; "ODT" is 3 and also ends there.
    return format >= 0 && format < kFormatCount && s.IsSavableFormat(format) ? format : 0;
}

void WriteFormatName(TSettingsStorage& store, const std::string& name, int32_t format) {
    // A number outside the list is written as an empty text.
    store.WriteString(name, format >= 0 && format < kFormatCount ? kFormatNames[format] : "");
}
