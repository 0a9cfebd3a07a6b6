// The hot-key tables: the default keys, the user's overrides, the value
// commands' and the symbols' keys.
#include "commands/HotKeys.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/KeyRouting.h"
#include "platform/Keys.h"

#include <algorithm>
#include <charconv>

namespace {

// Holds who owns which key in three stores: default keys read from a resource, overrides packed in
// a byte block, and text lines for value kinds and symbols. An override replaces the whole default
// key list of its command, so lookups ask the overrides first and fall back to the defaults. A key
// code has the shift byte lowest, then the virtual key, then the second stroke, and its top byte
// is zero. Methods that change overrides, value keys or symbol keys also write that store back to
// the options, so memory and settings stay equal.
constexpr uint32_t kNotANumber = 0x80000000u;

// Reads the lowest byte first and one byte at a time, so the offset needs no alignment: 02 4B 00
// 00 gives 0x4B02. The caller must make sure that four bytes are there.
uint32_t DWordAt(const uint8_t* data, size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}

// Signed decimal; text that is not a number reads as 0x80000000.
int32_t NumberOf(const std::string& field) {
    int32_t value = 0;
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (ec != std::errc() || ptr != end || field.empty())
        return int32_t(kNotANumber);
    return value;
}

// Empty fields are kept and an empty line gives one empty field, so the result is never empty.
// Callers check the field count before they index.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Lines of a stored list: lines joined by CR LF, each CR LF stored as "||".
std::vector<std::string> LinesOf(const std::string& stored) {
    std::vector<std::string> lines;
    const std::string text = UnescapeLineBreaks(stored);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        // Stepping past the end finishes the loop, so a closing line break adds no empty line,
        // while a blank line in the middle is kept.
        start = end + 2;
    }
    return lines;
}

std::string StoredTextOf(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return EscapeLineBreaks(text);
}

} // namespace

// --- Overrides -------------------------------------------------------------------

void THotKeyOverrides::Clear() {
    m_block.Clear();
    m_block.AppendDWord(0);
}

// Accepts the data whole or not at all: the block is filled after the last check, and a failure
// leaves no overrides. A record is command, key count and keys, 4 bytes each. One command with one
// key takes 12 bytes, 16 with the terminator.
bool THotKeyOverrides::Load(const uint8_t* data, size_t size) {
    Clear();
    if (size == 0)
        return true;
    // Records, each whole, then the terminator as the last 4 bytes.
    std::vector<int32_t> commands;
    size_t at = 0;
    while (true) {
        if (size - at < 4)
            return false;
        if (size - at == 4)
            break;
        if (size - at < 8)
            return false;
        const int32_t command = int32_t(DWordAt(data, at));
        const uint32_t count = DWordAt(data, at + 4);
        // Dividing the space left, rather than multiplying the count, keeps a huge count from
        // overflowing. In the 16-byte case (16 - 0 - 8) / 4 allows 2, and a false count of 2 then
        // fails because no terminator is left.
        if (count > (size - at - 8) / 4)
            return false;
        for (uint32_t k = 0; k < count; ++k)
            if (DWordAt(data, at + 8 + 4 * size_t(k)) >> 24)
                return false;
        // Find and Remove stop at the first record of a command, so a second one would be
        // unreachable.
        if (std::find(commands.begin(), commands.end(), command) != commands.end())
            return false;
        commands.push_back(command);
        at += 8 + 4 * size_t(count);
    }
    if (DWordAt(data, at) != 0)
        return false;
    m_block.SetData(data, int32_t(size));
    return true;
}

// True with an empty list means that the command was left without keys, which differs from false,
// where the defaults apply. On false the list is not changed.
bool THotKeyOverrides::Find(int32_t command, std::vector<uint32_t>& keys) const {
    const uint8_t* data = m_block.Data();
    const size_t size = size_t(m_block.Size());
    for (size_t at = 0; at + 8 <= size - 4;) {
        const uint32_t count = DWordAt(data, at + 4);
        if (int32_t(DWordAt(data, at)) == command) {
            keys.clear();
            for (uint32_t k = 0; k < count; ++k)
                keys.push_back(DWordAt(data, at + 8 + 4 * size_t(k)));
            return true;
        }
        at += 8 + 4 * size_t(count);
    }
    return false;
}

// Returns the first record that lists the key. Set puts records at the front, so the command
// changed last wins if two list it.
int32_t THotKeyOverrides::CommandOfKey(uint32_t key) const {
    const uint8_t* data = m_block.Data();
    const size_t size = size_t(m_block.Size());
    // The last 4 bytes are the terminator, never a record.
    for (size_t at = 0; at + 8 <= size - 4;) {
        const uint32_t count = DWordAt(data, at + 4);
        for (uint32_t k = 0; k < count; ++k)
            if (DWordAt(data, at + 8 + 4 * size_t(k)) == key)
                return int32_t(DWordAt(data, at));
        at += 8 + 4 * size_t(count);
    }
    return -1;
}

void THotKeyOverrides::Remove(int32_t command) {
    const uint8_t* data = m_block.Data();
    const size_t size = size_t(m_block.Size());
    for (size_t at = 0; at + 8 <= size - 4;) {
        const uint32_t count = DWordAt(data, at + 4);
        if (int32_t(DWordAt(data, at)) == command) {
            // A record takes 8 bytes plus 4 for each key, so 20 for three keys. The scan ends
            // here, because the data pointer and size were taken before the deletion.
            m_block.Delete(int32_t(at), int32_t(8 + 4 * count));
            return;
        }
        at += 8 + 4 * size_t(count);
    }
}

// The old record goes first, which keeps one record per command. An empty key list still writes an
// 8-byte record, and that is what keeps the defaults from coming back.
void THotKeyOverrides::Set(int32_t command, const std::vector<uint32_t>& keys) {
    Remove(command);
    TMemory record;
    record.AppendDWord(uint32_t(command));
    record.AppendDWord(uint32_t(keys.size()));
    for (uint32_t key : keys)
        record.AppendDWord(key);
    // Inserting at offset 0 keeps the terminator last.
    m_block.Insert(record.Data(), 0, record.Size());
}

// --- The manager -------------------------------------------------------------------

THotKeyManager::THotKeyManager() {
    const TResourceBlock table = LoadResourceData("HOTKEYTABLE", "HOTKEYTABLE");
    // The resource holds all keys first and then all command ids in the same order. With 24 bytes
    // the count is 3: keys at 0, 4 and 8, commands at 12, 16 and 20. Without the resource both
    // lists stay empty.
    const size_t count = table.Data ? table.Size / 8 : 0;
    for (size_t i = 0; i < count; ++i) {
        m_defaultKeys.push_back(DWordAt(table.Data, 4 * i));
        m_defaultCommands.push_back(int32_t(DWordAt(table.Data, 4 * (count + i))));
    }
}

THotKeyManager::~THotKeyManager() = default;

void THotKeyManager::LoadFromSettings(const TLooseSettings& settings) {
    // Overrides that fail the check are treated as none, and the defaults apply.
    m_overrides.Load(settings.HotKeyOverridesEx.data(), settings.HotKeyOverridesEx.size());
    for (int kind = 0; kind < kValueKindCount; ++kind)
        ComplexHotKeys[size_t(kind)] = LinesOf(settings.ComplexCmdHotKeys[size_t(kind)]);
    SymbolHotKeys = LinesOf(settings.SymbolHotKeys);
    FavSymbols = LinesOf(settings.FavSymbols);
}

void THotKeyManager::StoreOverrides() {
    const TMemory& block = m_overrides.Block();
    Options().Loose.HotKeyOverridesEx.assign(block.Data(), block.Data() + block.Size());
}

void THotKeyManager::StoreComplexHotKeys() {
    for (int kind = 0; kind < kValueKindCount; ++kind)
        Options().Loose.ComplexCmdHotKeys[size_t(kind)] = StoredTextOf(ComplexHotKeys[size_t(kind)]);
}

// The binary search needs the table's command ids in ascending order. Positions in both lists
// correspond, so the offset of a command is the offset of its key.
std::vector<uint32_t> THotKeyManager::GetDefaultKeys(int32_t command) const {
    std::vector<uint32_t> keys;
    auto range = std::equal_range(m_defaultCommands.begin(), m_defaultCommands.end(), command);
    for (auto it = range.first; it != range.second; ++it)
        keys.push_back(m_defaultKeys[size_t(it - m_defaultCommands.begin())]);
    return keys;
}

std::vector<uint32_t> THotKeyManager::GetCommandKeys(int32_t command) const {
    std::vector<uint32_t> keys;
    if (m_overrides.Find(command, keys))
        return keys;
    return GetDefaultKeys(command);
}

// Code 0 stands for no key. Suppose a key belongs to command 10 by default: once it is added to
// command 20, the record of 20 answers first; if it was merely removed from 10, the default is
// found but the check at the end gives -1.
int32_t THotKeyManager::FindCommandByKey(uint32_t key) const {
    if (key == 0)
        return -1;
    const int32_t overridden = m_overrides.CommandOfKey(key);
    if (overridden >= 0)
        return overridden;
    auto it = std::find(m_defaultKeys.begin(), m_defaultKeys.end(), key);
    if (it == m_defaultKeys.end())
        return -1;
    const int32_t command = m_defaultCommands[size_t(it - m_defaultKeys.begin())];
    // A command whose record no longer lists the key has given it up.
    const std::vector<uint32_t> current = GetCommandKeys(command);
    return std::find(current.begin(), current.end(), key) != current.end() ? command : -1;
}

// The first three entries of the default table are the prefixes, so their place in the resource
// matters. Overrides do not change which keys are prefixes.
bool THotKeyManager::IsPrefixKey(uint32_t key) const {
    if (key == 0)
        return false;
    for (size_t i = 0; i < 3 && i < m_defaultKeys.size(); ++i)
        if (m_defaultKeys[i] == key)
            return true;
    return false;
}

std::string THotKeyManager::KeyCodeToText(uint32_t key) const { return DefaultKeyCodeText(key); }

// The first key is the one shown, so the order of a command's keys matters. A command without keys
// keeps its caption without a TAB.
std::string THotKeyManager::CaptionWithHotKey(int32_t command, const std::string& caption) const {
    const std::vector<uint32_t> keys = GetCommandKeys(command);
    return keys.empty() ? caption : caption + "\t" + KeyCodeToText(keys.front());
}

// Searches from the end, so the newest line for a value wins. Fonts compare as exact text, the
// other kinds as numbers. The line number, -1 when nothing matches, is what DeleteComplexHotKey
// takes.
uint32_t THotKeyManager::FindComplexHotKey(int kind, const TVarCommand_Param& param, int& line) const {
    line = -1;
    if (kind < 0 || kind >= kValueKindCount)
        return 0;
    const std::vector<std::string>& lines = ComplexHotKeys[size_t(kind)];
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        const std::vector<std::string> fields = SplitTabs(lines[size_t(i)]);
        if (fields.size() < 2)
            continue;
        const bool match = kind == kValueFont ? fields[0] == param.text : NumberOf(fields[0]) == param.number;
        if (match) {
            line = i;
            return uint32_t(NumberOf(fields[1]));
        }
    }
    return 0;
}

// Kinds are searched in ascending order, so a lower kind wins a shared key. The result is a line
// within that kind; on -1 the kind and parameter are left as they were.
int THotKeyManager::FindComplexCommandByKey(uint32_t key, int& kind, TVarCommand_Param& param) const {
    for (int k = 0; k < kValueKindCount; ++k) {
        const std::vector<std::string>& lines = ComplexHotKeys[size_t(k)];
        for (int i = int(lines.size()) - 1; i >= 0; --i) {
            const std::vector<std::string> fields = SplitTabs(lines[size_t(i)]);
            if (fields.size() < 2 || uint32_t(NumberOf(fields[1])) != key)
                continue;
            kind = k;
            param = TVarCommand_Param();
            if (k == kValueFont)
                param.text = fields[0];
            else
                param.number = NumberOf(fields[0]);
            return i;
        }
    }
    return -1;
}

// Font and character together identify a symbol, so one character can have a different key in each
// font.
uint32_t THotKeyManager::FindSymbolHotKey(int32_t character, const std::string& font, int& line) const {
    for (int i = int(SymbolHotKeys.size()) - 1; i >= 0; --i) {
        const std::vector<std::string> fields = SplitTabs(SymbolHotKeys[size_t(i)]);
        if (fields.size() >= 3 && fields[0] == font && NumberOf(fields[1]) == character) {
            line = i;
            return uint32_t(NumberOf(fields[2]));
        }
    }
    line = -1;
    return 0;
}

int THotKeyManager::FindSymbolByKey(uint32_t key, int32_t& character, std::string& font) const {
    for (int i = int(SymbolHotKeys.size()) - 1; i >= 0; --i) {
        const std::vector<std::string> fields = SplitTabs(SymbolHotKeys[size_t(i)]);
        if (fields.size() >= 3 && uint32_t(NumberOf(fields[2])) == key) {
            font = fields[0];
            character = NumberOf(fields[1]);
            return i;
        }
    }
    return -1;
}

// Lines with too few fields are left out, so a position in the result is not a line number for
// DeleteComplexHotKey.
std::vector<TValueHotKey> THotKeyManager::ValueHotKeys(int kind) const {
    std::vector<TValueHotKey> keys;
    if (kind < 0 || kind >= kValueKindCount)
        return keys;
    for (const std::string& line : ComplexHotKeys[size_t(kind)]) {
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() < 2)
            continue;
        TValueHotKey k;
        if (kind == kValueFont)
            k.Param.text = fields[0];
        else
            k.Param.number = NumberOf(fields[0]);
        k.Key = uint32_t(NumberOf(fields[1]));
        keys.push_back(k);
    }
    return keys;
}

std::vector<TSymbolHotKey> THotKeyManager::SymbolHotKeyLines() const {
    std::vector<TSymbolHotKey> keys;
    for (const std::string& line : SymbolHotKeys) {
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() >= 3)
            keys.push_back({fields[0], NumberOf(fields[1]), uint32_t(NumberOf(fields[2]))});
    }
    return keys;
}

// Appends to the list without clearing it. A key is offered when no command, value, symbol or
// Format Palette item has it.
void THotKeyManager::ListFreeKeys(std::vector<uint32_t>& list, bool twoStroke) const {
    using namespace platform;
    const uint8_t shift = kShiftByteShift, alt = kShiftByteAlt, ctrl = kShiftByteCtrl;
    const uint8_t states[] = {0, ctrl, shift, uint8_t(ctrl | shift), uint8_t(ctrl | alt), uint8_t(shift | alt),
                              uint8_t(ctrl | shift | alt)};
    int kind = 0;
    TVarCommand_Param param;
    int32_t character = 0;
    std::string font;
    auto consider = [&](uint32_t key) {
        if (FindCommandByKey(key) >= 0 || FindComplexCommandByKey(key, kind, param) >= 0 ||
            FindSymbolByKey(key, character, font) >= 0 || CommandDialogServices().FormatPaletteItemOfKey(key) >= 0)
            return;
        list.push_back(key);
    };
    for (uint8_t state : states) {
        // Letters alone, with Shift or with Ctrl+Alt (AltGr) type text.
        if (state != 0 && state != shift && state != (ctrl | alt))
            for (uint8_t c = 'A'; c <= 'Z'; ++c)
                consider(MakeKeyCode(state, c));
        // Digits are offered with Ctrl alone, while F1 to F12 are offered with each of the seven
        // states, including no modifier.
        if (state == ctrl)
            for (uint8_t c = '0'; c <= '9'; ++c)
                consider(MakeKeyCode(state, c));
        for (uint16_t f = kVkF1; f < kVkF1 + 12; ++f)
            consider(MakeKeyCode(state, uint8_t(f)));
    }
    if (!twoStroke)
        return;
    for (size_t p = 0; p < 3 && p < m_defaultKeys.size(); ++p) {
        const uint32_t prefix = m_defaultKeys[p];
        // The code is built as ProcessKey builds it, with no shift state for the second stroke;
        // otherwise an offered key could never match.
        auto second = [&](uint16_t vk) { consider(prefix | uint32_t(uint8_t(vk)) << 16); };
        for (uint16_t c = 'A'; c <= 'Z'; ++c)
            second(c);
        for (uint16_t c = '0'; c <= '9'; ++c)
            second(c);
        for (uint16_t f = kVkF1; f < kVkF1 + 12; ++f)
            second(f);
    }
}

void THotKeyManager::SetCommandKeys(int32_t command, const std::vector<uint32_t>& keys) {
    m_overrides.Set(command, keys);
    StoreOverrides();
}

// Starts from the keys in force, so the first change copies the defaults into the record and they
// are not lost. The new key goes last, and the one shown in menus stays first.
void THotKeyManager::AddCommandKey(int32_t command, uint32_t key) {
    std::vector<uint32_t> keys = GetCommandKeys(command);
    keys.push_back(key);
    SetCommandKeys(command, keys);
}

void THotKeyManager::RemoveCommandKey(int32_t command, uint32_t key) {
    std::vector<uint32_t> keys = GetCommandKeys(command);
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it != keys.end())
        keys.erase(it);
    // The record is written even when the last key is gone, as deleting it would bring the
    // defaults back.
    SetCommandKeys(command, keys);
}

void THotKeyManager::DeleteOverride(int32_t command) {
    m_overrides.Remove(command);
    StoreOverrides();
}

void THotKeyManager::AddComplexHotKey(int kind, const TVarCommand_Param& param, uint32_t key) {
    if (kind < 0 || kind >= kValueKindCount)
        return;
    const std::string value = kind == kValueFont ? param.text : std::to_string(param.number);
    // The key is stored as a signed decimal, the form NumberOf reads: size 12 with key 0x4B02
    // becomes 12, TAB, 19202.
    ComplexHotKeys[size_t(kind)].push_back(value + "\t" + std::to_string(int32_t(key)));
    StoreComplexHotKeys();
}

// A line out of range is ignored, including the -1 of a failed search. Lines after the deleted one
// move up, so numbers found earlier no longer hold.
void THotKeyManager::DeleteComplexHotKey(int kind, int line) {
    if (kind < 0 || kind >= kValueKindCount || line < 0 || line >= int(ComplexHotKeys[size_t(kind)].size()))
        return;
    ComplexHotKeys[size_t(kind)].erase(ComplexHotKeys[size_t(kind)].begin() + line);
    StoreComplexHotKeys();
}

void THotKeyManager::DeleteSymbolHotKey(int line) {
    if (line < 0 || line >= int(SymbolHotKeys.size()))
        return;
    SymbolHotKeys.erase(SymbolHotKeys.begin() + line);
    StoreSymbolHotKeys();
}

// Keeps one line per symbol by replacing the existing one in place. Key 0 deletes it, and for a
// symbol that has no line the -1 passed on does nothing.
void THotKeyManager::SetSymbolHotKey(int32_t character, const std::string& font, uint32_t key) {
    int line = -1;
    FindSymbolHotKey(character, font, line);
    const std::string text = font + "\t" + std::to_string(character) + "\t" + std::to_string(int32_t(key));
    if (key == 0) {
        DeleteSymbolHotKey(line);
        return;
    }
    if (line >= 0)
        SymbolHotKeys[size_t(line)] = text;
    else
        SymbolHotKeys.push_back(text);
    StoreSymbolHotKeys();
}

// Joins the lines with "||" directly, the same form that DispatchSymbol writes and LinesOf splits
// on loading.
void THotKeyManager::StoreSymbolHotKeys() {
    std::string stored;
    for (size_t k = 0; k < SymbolHotKeys.size(); ++k)
        stored += (k ? "||" : "") + SymbolHotKeys[k];
    Options().Loose.SymbolHotKeys = stored;
}

// Clears overrides and value keys; symbol keys are not touched.
void THotKeyManager::RestoreDefaults() {
    m_overrides.Clear();
    for (auto& lines : ComplexHotKeys)
        lines.clear();
    StoreOverrides();
    StoreComplexHotKeys();
}

// Puts back tables saved earlier and stores them, which undoes what the changes in between wrote
// to the settings. Symbol keys are not part of it.
void THotKeyManager::RestoreTables(const std::vector<uint8_t>& overrides,
                                   const std::array<std::vector<std::string>, kValueKindCount>& valueKeys) {
    m_overrides.Load(overrides.data(), overrides.size());
    ComplexHotKeys = valueKeys;
    StoreOverrides();
    StoreComplexHotKeys();
}

// Translates bit by bit to Alt 1, Ctrl 2 and Shift 4, so Ctrl+Shift gives 6; other bits of the
// shift byte are dropped.
uint32_t ShiftStateToModifiers(uint8_t shift) {
    uint32_t modifiers = 0;
    if (shift & platform::kShiftByteAlt)
        modifiers |= 1;
    if (shift & platform::kShiftByteCtrl)
        modifiers |= 2;
    if (shift & platform::kShiftByteShift)
        modifiers |= 4;
    return modifiers;
}

const std::vector<int32_t>& GlobalHotKeyCommands() {
    static const std::vector<int32_t> ids = {kCmdShowNextMisspelling};
    return ids;
}
