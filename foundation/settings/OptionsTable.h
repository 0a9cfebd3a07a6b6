#pragma once

// The stored keys of the options record, one row per key: its name, the field
// that keeps it, its type, default and bounds, and its special rule if any.
// The load and the save of a section both walk the same rows, in the order in
// which the save writes them. Only the options modules include this header.

#include "foundation/settings/SettingsStorage.h"

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// An integer of a row: a constant, or computed when the key is read (from the
// screen, the locale, today's date).
struct TIntValue {
    constexpr TIntValue(int32_t value) : Value(value) {}
    constexpr TIntValue(int32_t (*source)()) : Source(source) {}
    int32_t operator()() const { return Source ? Source() : Value; }

    int32_t Value = 0;
    int32_t (*Source)() = nullptr;
};

// A text default of a row: a constant, or computed when the key is read.
struct TTextValue {
    constexpr TTextValue(const char* value = "") : Value(value) {}
    constexpr TTextValue(std::string (*source)()) : Source(source) {}
    std::string operator()() const { return Source ? Source() : std::string(Value); }

    const char* Value = "";
    std::string (*Source)() = nullptr;
};

enum class TKeyType : uint8_t {
    Bool,
    Int,
    Text,
    FormatName, // a document format code stored by its name
    LongText,
    Block,
    History,    // a count, then the texts lettered "A", "B", ... after a prefix
    Custom,     // read and written by the row's own hooks
};

// Special rules of a row, combined as bits.
enum TKeyRule : uint8_t {
    kFileName = 1,         // decoded and encoded as a stored file name
    kLineBreaks = 2,       // line breaks stored as "||"
    kUnsetMarker = 4,      // the default marks "not set" and survives every store
    kWrittenOnly = 8,      // written but never read
    kBelowSection = 16,    // a long value or block that lies below its section
    kScreenSuffix = 32,    // the key is followed by the screen's size
    kDefaultWhenUnread = 64, // written as its default while ReadWhen fails
};

// A value in the form the store keeps it, for the hooks that convert it.
using TStoredValue = std::variant<bool, int32_t, std::string>;

template <typename R>
struct TStoredKey;

// What a Custom row does; the row is given for its key and bounds.
template <typename R>
struct TKeyHooks {
    void (*Load)(TSettingsStorage& store, const TStoredKey<R>& row, R& record);
    void (*Save)(TSettingsStorage& store, const TStoredKey<R>& row, const R& record);
};

template <typename R>
struct TStoredKey {
    template <typename T>
    using Field = T& (*)(R&);
    using TField = std::variant<std::monostate, Field<bool>, Field<uint8_t>, Field<int8_t>, Field<uint16_t>,
                                Field<int32_t>, Field<std::string>, Field<std::vector<uint8_t>>,
                                Field<std::vector<std::u16string>>>;

    const char* Key;
    TKeyType Type;
    TField Target{};
    TIntValue Default = 0; // an integer's default, a bool's as 0 or 1
    TIntValue Min = 0;
    TIntValue Max = 0;
    TTextValue TextDefault{};
    uint8_t Rules = 0;
    const char* ItemPrefix = nullptr; // History: the prefix of the lettered texts

    // Not read while this fails: the field takes the default instead.
    bool (*ReadWhen)(const R&) = nullptr;
    // Not written while this fails.
    bool (*WriteWhen)(const R&) = nullptr;
    // Runs after the key is read: fix-ups of the value and effects on others.
    void (*AfterLoad)(R&) = nullptr;
    // For a key whose stored form is not the field itself: Decode keeps what
    // was read, Encode gives what is written.
    void (*Decode)(R&, const TStoredValue&) = nullptr;
    TStoredValue (*Encode)(const R&) = nullptr;
    const TKeyHooks<R>* Hooks = nullptr;

    // The row with a rule added; the builders below give the common forms.
    TStoredKey With(uint8_t rules) const {
        TStoredKey row = *this;
        row.Rules |= rules;
        return row;
    }
    TStoredKey Reading(bool (*when)(const R&)) const {
        TStoredKey row = *this;
        row.ReadWhen = when;
        return row;
    }
    TStoredKey Writing(bool (*when)(const R&)) const {
        TStoredKey row = *this;
        row.WriteWhen = when;
        return row;
    }
    TStoredKey Then(void (*afterLoad)(R&)) const {
        TStoredKey row = *this;
        row.AfterLoad = afterLoad;
        return row;
    }
    TStoredKey Coded(void (*decode)(R&, const TStoredValue&), TStoredValue (*encode)(const R&)) const {
        TStoredKey row = *this;
        row.Decode = decode;
        row.Encode = encode;
        return row;
    }
    TStoredKey WrittenAs(TStoredValue (*encode)(const R&)) const {
        TStoredKey row = *this;
        row.Encode = encode;
        return row;
    }
};

// Row builders for the records of type R. A field is given as a lambda that
// projects the record onto it, written with FIELD below.
template <typename R>
struct TKeys {
    using Row = TStoredKey<R>;

    template <typename F>
    static typename Row::TField Project(F field) {
        using T = std::remove_reference_t<std::invoke_result_t<F, R&>>;
        T& (*projection)(R&) = field;
        return projection;
    }

    template <typename F>
    static Row Bool(const char* key, F field, bool defaultValue) {
        return {key, TKeyType::Bool, Project(field), int32_t(defaultValue)};
    }
    template <typename F>
    static Row Int(const char* key, F field, TIntValue defaultValue, TIntValue minimum, TIntValue maximum) {
        return {key, TKeyType::Int, Project(field), defaultValue, minimum, maximum};
    }
    template <typename F>
    static Row Text(const char* key, F field, TTextValue defaultValue = {}) {
        return {key, TKeyType::Text, Project(field), 0, 0, 0, defaultValue};
    }
    template <typename F>
    static Row FileName(const char* key, F field, TTextValue defaultValue = {}) {
        return Text(key, field, defaultValue).With(kFileName);
    }
    template <typename F>
    static Row FormatName(const char* key, F field) {
        return {key, TKeyType::FormatName, Project(field)};
    }
    template <typename F>
    static Row LongText(const char* key, F field, TTextValue defaultValue = {}) {
        return {key, TKeyType::LongText, Project(field), 0, 0, 0, defaultValue};
    }
    template <typename F>
    static Row Block(const char* key, F field) {
        return {key, TKeyType::Block, Project(field)};
    }
    template <typename F>
    static Row History(const char* countKey, const char* itemPrefix, int32_t maximum, F field) {
        Row row{countKey, TKeyType::History, Project(field), 0, 0, maximum};
        row.ItemPrefix = itemPrefix;
        return row;
    }
    // A key kept in no field of its own: its hooks convert what is stored.
    static Row BoolCoded(const char* key, bool defaultValue, void (*decode)(R&, const TStoredValue&),
                         TStoredValue (*encode)(const R&)) {
        return Row{key, TKeyType::Bool, {}, int32_t(defaultValue)}.Coded(decode, encode);
    }
    static Row TextCoded(const char* key, TTextValue defaultValue, void (*decode)(R&, const TStoredValue&),
                         TStoredValue (*encode)(const R&)) {
        return Row{key, TKeyType::Text, {}, 0, 0, 0, defaultValue}.Coded(decode, encode);
    }
    static Row Custom(const char* key, const TKeyHooks<R>& hooks, TIntValue defaultValue, TIntValue minimum,
                      TIntValue maximum) {
        Row row{key, TKeyType::Custom, {}, defaultValue, minimum, maximum};
        row.Hooks = &hooks;
        return row;
    }
};

// Projects the record onto one of its fields, for the row builders.
#define FIELD(path) [](auto& record) -> auto& { return record.path; }

// Reads or writes every row of a table in the current section; `section`
// names it for the rows that lie below it.
template <typename R>
void LoadKeys(TSettingsStorage& store, R& record, std::span<const TStoredKey<R>> rows,
              const std::string& section);
template <typename R>
void SaveKeys(TSettingsStorage& store, const R& record, std::span<const TStoredKey<R>> rows,
              const std::string& section);

struct TOptions;

// A section of the options record: its name (none for the long values
// directly below the root), its rows, and what is computed once it is read.
struct TOptionsSection {
    const char* Name;
    std::span<const TStoredKey<TOptions>> Rows;
    void (*AfterLoad)(TOptions&) = nullptr;
};
