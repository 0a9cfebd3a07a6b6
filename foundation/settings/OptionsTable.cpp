/*
 * Moves option records between memory and the settings store, guided by tables of rows. A section
 * is opened first, then its rows are handled one by one in table order: a load reads by the row's
 * type, decodes or assigns the value and runs the row's hook, and a save takes the reverse path.
 * Conditions and hooks see the record as filled so far, so the order of rows is part of a table's
 * meaning. The row's rules must be applied alike in both directions, or a value would not survive
 * a save and a load.
 */
#include "foundation/settings/OptionsTable.h"

#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/OptionsIo.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>

namespace {

template <typename R>
using TRow = TStoredKey<R>;

// Load and save both build the key here, so a row with kScreenSuffix finds its value again only
// while MonitorSuffix gives the same text.
std::string KeyName(const char* key, uint8_t rules) {
    return rules & kScreenSuffix ? key + MonitorSuffix() : std::string(key);
}

// Stores a value read into the row's field, at the field's width.
template <typename R, typename V>
void Assign(R& record, const TRow<R>& row, V value) {
    std::visit(
        [&](auto field) {
            // The lambda is compiled for each kind of field a row can have, so the choice must be
            // made at compile time: calling a monostate would not compile. A row without a field
            // stores nothing.
            if constexpr (!std::is_same_v<decltype(field), std::monostate>) {
                auto& target = field(record);
                using T = std::remove_reference_t<decltype(target)>;
                // Numbers are converted to the field's own type: 300 put into an 8-bit unsigned
                // field leaves 44. A value that is neither a number for a number field nor of
                // exactly the field's type is dropped without notice.
                if constexpr (std::is_arithmetic_v<T> && std::is_arithmetic_v<V>)
                    target = static_cast<T>(value);
                else if constexpr (std::is_same_v<T, V>)
                    target = std::move(value);
            }
        },
        row.Target);
}

// The row's field as the store keeps it (V is bool, int32_t or a string).
template <typename V, typename R>
V FieldValue(const R& record, const TRow<R>& row) {
    // Stays false, 0 or empty when the row has no field or the field's type does not fit V.
    V value{};
    // The projection only reads here.
    R& source = const_cast<R&>(record);
    std::visit(
        [&](auto field) {
            if constexpr (!std::is_same_v<decltype(field), std::monostate>) {
                const auto& kept = field(source);
                using T = std::remove_cvref_t<decltype(kept)>;
                if constexpr (std::is_arithmetic_v<T> && std::is_arithmetic_v<V>)
                    value = static_cast<V>(kept);
                else if constexpr (std::is_same_v<T, V>)
                    value = kept;
            }
        },
        row.Target);
    return value;
}

template <typename V, typename R>
V WrittenValue(const R& record, const TRow<R>& row, V defaultValue) {
    // Comes before the encoder and the field, because a row that was not read holds nothing worth
    // saving. The condition is asked on the record as it is now, not as it was at load.
    if ((row.Rules & kDefaultWhenUnread) && row.ReadWhen && !row.ReadWhen(record))
        return defaultValue;
    // The encoder must return the type the row is stored as; std::get throws on any other.
    if (row.Encode)
        return std::get<V>(row.Encode(record));
    return FieldValue<V>(record, row);
}

template <typename R, typename V>
void Keep(R& record, const TRow<R>& row, V value) {
    // A decoder takes the place of the plain assignment, so it must store the value itself.
    if (row.Decode)
        row.Decode(record, TStoredValue(std::move(value)));
    else
        Assign(record, row, std::move(value));
}

// The histories keep at most this many texts, lettered "A" to "^"; more would
// run into lower-case letters, which name the same values as the capitals in
// a store that ignores case.
std::string HistoryKey(const char* prefix, size_t index) {
    // Index 0 gives "A", 25 gives "Z" and 29 gives "^", the last of 30 keys.
    return prefix + std::string(1, static_cast<char>('A' + index));
}

template <typename R>
void ReadHistory(TSettingsStorage& s, R& record, const TRow<R>& row) {
    // The clamp to the row's bounds limits the letters used below, so the row's maximum must not
    // exceed what HistoryKey can name. A missing item reads as an empty text and still takes its
    // place.
    int32_t count = s.ReadInteger(row.Key, row.Min(), row.Max(), row.Default());
    std::vector<std::u16string> history;
    // Read from the last to the first, each put on top, so "A" ends first.
    for (int32_t n = count - 1; n >= 0; --n)
        history.insert(history.begin(), HexToWide(s.ReadString(HistoryKey(row.ItemPrefix, n), "")));
    Assign(record, row, std::move(history));
}

template <typename R>
void WriteHistory(TSettingsStorage& s, const R& record, const TRow<R>& row) {
    const std::vector<std::u16string>& history = std::get<typename TRow<R>::template Field<std::vector<std::u16string>>>(
        row.Target)(const_cast<R&>(record));
    // Texts beyond the row's maximum are left out from the end, so those at the front, lettered
    // from "A", are kept.
    size_t count = std::min(history.size(), size_t(row.Max()));
    s.WriteInteger(row.Key, static_cast<int32_t>(count));
    for (size_t n = 0; n < count; ++n)
        s.WriteString(HistoryKey(row.ItemPrefix, n), WideToHex(history[n]));
}

template <typename R>
const std::vector<uint8_t>& BlockOf(const R& record, const TRow<R>& row) {
    // Returns a reference into the record, so the block is not copied. std::get throws if the
    // row's field is not a byte vector.
    return std::get<typename TRow<R>::template Field<std::vector<uint8_t>>>(row.Target)(const_cast<R&>(record));
}

template <typename R>
void LoadRow(TSettingsStorage& s, R& record, const TRow<R>& row, const std::string& section) {
    if (row.Rules & kWrittenOnly)
        return;
    const std::string key = KeyName(row.Key, row.Rules);
    // The default passes through Keep, so a decoder sees it like a stored value. The return also
    // skips the row's AfterLoad hook.
    if (row.ReadWhen && !row.ReadWhen(record)) {
        if (row.Type == TKeyType::Text)
            Keep(record, row, row.TextDefault());
        else
            Keep(record, row, row.Default());
        return;
    }
    switch (row.Type) {
    case TKeyType::Bool:
        Keep(record, row, s.ReadBool(key, row.Default() != 0));
        break;
    case TKeyType::Int:
        // A marker such as -1 with bounds from 0 would be clamped to 0 by the plain read.
        Keep(record, row,
             row.Rules & kUnsetMarker ? ReadIntegerOrUnset(s, key, row.Min(), row.Max(), row.Default())
                                      : s.ReadInteger(key, row.Min(), row.Max(), row.Default()));
        break;
    case TKeyType::Text: {
        std::string text = row.Rules & kFileName ? ReadFileName(s, key, row.TextDefault())
                                                 : s.ReadString(key, row.TextDefault());
        // Line breaks are restored before any decoder runs; SaveRow encodes first and escapes
        // afterwards.
        Keep(record, row, row.Rules & kLineBreaks ? UnescapeLineBreaks(text) : text);
        break;
    }
    case TKeyType::FormatName:
        Keep(record, row, ReadSavableFormat(s, key));
        break;
    case TKeyType::LongText:
        Keep(record, row, row.Rules & kBelowSection ? ReadLongStringBelow(s, section, key, row.TextDefault())
                                                    : s.ReadLongString(key, row.TextDefault()));
        break;
    case TKeyType::Block:
        // Blocks go straight to the field, without a decoder.
        Assign(record, row, row.Rules & kBelowSection ? ReadBinaryBelow(s, section, key) : s.ReadBinary(key));
        break;
    case TKeyType::History:
        ReadHistory(s, record, row);
        break;
    case TKeyType::Custom:
        // The hook does all its own reading and may leave another section open for the rows after
        // it.
        row.Hooks->Load(s, row, record);
        break;
    }
    // Runs once the field is set, so it can correct the value or adjust other fields.
    if (row.AfterLoad)
        row.AfterLoad(record);
}

template <typename R>
void SaveRow(TSettingsStorage& s, const R& record, const TRow<R>& row, const std::string& section) {
    // The stored value is left as it was, not removed.
    if (row.WriteWhen && !row.WriteWhen(record))
        return;
    const std::string key = KeyName(row.Key, row.Rules);
    switch (row.Type) {
    case TKeyType::Bool:
        s.WriteBool(key, WrittenValue<bool>(record, row, row.Default() != 0));
        break;
    case TKeyType::Int:
        s.WriteInteger(key, WrittenValue<int32_t>(record, row, row.Default()));
        break;
    case TKeyType::Text: {
        std::string text = WrittenValue<std::string>(record, row, row.TextDefault());
        if (row.Rules & kLineBreaks)
            text = EscapeLineBreaks(text);
        if (row.Rules & kFileName)
            WriteFileName(s, key, text);
        else
            s.WriteString(key, text);
        break;
    }
    case TKeyType::FormatName:
        WriteFormatName(s, key, FieldValue<int32_t>(record, row));
        break;
    case TKeyType::LongText:
        if (row.Rules & kBelowSection)
            WriteLongStringBelow(s, section, key, FieldValue<std::string>(record, row));
        else
            s.WriteLongString(key, FieldValue<std::string>(record, row));
        break;
    case TKeyType::Block: {
        const std::vector<uint8_t>& block = BlockOf(record, row);
        if (row.Rules & kBelowSection)
            WriteBinaryBelow(s, section, key, block);
        else
            s.WriteBinary(key, block.data(), block.size());
        break;
    }
    case TKeyType::History:
        WriteHistory(s, record, row);
        break;
    case TKeyType::Custom:
        row.Hooks->Save(s, row, record);
        break;
    }
}

} // namespace

template <typename R>
void LoadKeys(TSettingsStorage& store, R& record, std::span<const TStoredKey<R>> rows, const std::string& section) {
    // Goes strictly in table order, since ReadWhen and AfterLoad may depend on fields from earlier
    // rows.
    for (const TStoredKey<R>& row : rows)
        LoadRow(store, record, row, section);
}

template <typename R>
void SaveKeys(TSettingsStorage& store, const R& record, std::span<const TStoredKey<R>> rows,
              const std::string& section) {
    for (const TStoredKey<R>& row : rows)
        SaveRow(store, record, row, section);
}

// The template bodies are in this source file, so each record type used elsewhere needs its pair
// of instantiations here, or the program will not link.
template void LoadKeys(TSettingsStorage&, TOptions&, std::span<const TStoredKey<TOptions>>, const std::string&);
template void SaveKeys(TSettingsStorage&, const TOptions&, std::span<const TStoredKey<TOptions>>,
                       const std::string&);
template void LoadKeys(TSettingsStorage&, TDateTimeFormatEntry&, std::span<const TStoredKey<TDateTimeFormatEntry>>,
                       const std::string&);
template void SaveKeys(TSettingsStorage&, const TDateTimeFormatEntry&,
                       std::span<const TStoredKey<TDateTimeFormatEntry>>, const std::string&);

void LoadOptionsSection(TSettingsStorage& store, TOptions& options, const TOptionsSection& section) {
    // Building a string from a null pointer is undefined, hence the test. The name also goes to
    // the rows, which need it for values kept below the section.
    const std::string name = section.Name ? section.Name : "";
    if (section.Name)
        store.OpenSection(name);
    LoadKeys(store, options, section.Rows, name);
    // Comes after the last row, so it can work with the whole section. Saving has no such step.
    if (section.AfterLoad)
        section.AfterLoad(options);
}

void SaveOptionsSection(TSettingsStorage& store, const TOptions& options, const TOptionsSection& section) {
    const std::string name = section.Name ? section.Name : "";
    if (section.Name)
        store.OpenSection(name);
    SaveKeys(store, options, section.Rows, name);
}
