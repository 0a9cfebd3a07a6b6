// Keys of every routed control: building a key code from keystrokes, the
// second stroke of a two-stroke combination, Alt+numeric-pad codes, and
// running whatever owns the code.
#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "commands/Toolbars.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "editing/OperationEntry.h"
#include "files/Encryption.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/UserActivity.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/KeyRouting.h"
#include "foundation/ui/KeyboardLayouts.h"
#include "platform/Keyboard.h"

#include <charconv>

using platform::TKeyMessage;

namespace {

// Key-down, system key-down and system character messages are reduced to a shift byte and a
// virtual key and meet in ProcessKey, which keeps an unfinished combination in PendingKey and
// hands the code to DispatchKey to find an owner. The system messages depend on their order:
// WMSysKeyDown clears kHotKeyRan, a dispatch sets it, and WMSysChar then ignores the character of
// the same keystroke. Alt code entry lasts over several messages, from the first digit or X until
// Alt is released. Application-wide keys bypass this path: they are registered by id, and
// HandleGlobalHotKey receives the id instead of a key.
bool IsModifierKey(uint16_t key) {
    return key == platform::kVkShiftKey || key == platform::kVkControlKey || key == platform::kVkAltKey;
}

bool IsNumpadDigit(uint16_t key) { return key >= platform::kVkNumpad0 && key <= platform::kVkNumpad0 + 9; }

// The keys the numeric pad sends with Num Lock off.
bool IsNumpadCursorKey(uint16_t key) {
    // The range runs through Page Up, Page Down, End, Home and the four arrows, which are the
    // digits 1 to 4 and 6 to 9 of the pad; Clear is its 5 and Insert its 0.
    return (key >= platform::kVkPrior && key <= platform::kVkDown) || key == platform::kVkClear ||
           key == platform::kVkInsert;
}

// Succeeds only when the whole field is a decimal number that fits: "183" passes, while "", "18x"
// and an overflowing number fail. After a failure the value must not be used, since "18x" still
// writes 18 to it.
bool ParseNumber(const std::string& field, int32_t& value) {
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, value);
    return !field.empty() && ec == std::errc() && ptr == end;
}

// The virtual key that types a character of 128 and above in the current
// keyboard layout; 0 when no key does.
uint16_t VirtualKeyOfCharacter(char16_t c) {
    if (!LayoutManagerExists())
        return 0;
    TLayoutManager& layouts = LayoutManager();
    // Refresh comes before the index is read, and the index is still checked, because it can be
    // negative or beyond the list.
    layouts.Refresh();
    const int32_t index = layouts.ActiveIndex();
    if (index < 0 || size_t(index) >= layouts.Layouts().size())
        return 0;
    const TLayout& layout = *layouts.Layouts()[size_t(index)];
    std::string bytes;
    WideToAnsi(std::u16string(1, c), layout.CodePage(), bytes);
    // The key table is indexed by a single byte of the layout's code page, so a character that
    // converts to no byte or to several has no key here.
    if (bytes.size() != 1)
        return 0;
    const int16_t key = layout.KeyTable[uint8_t(bytes[0])];
    return key == kNoKey ? 0 : platform::VirtualKeyOfLayoutKey(uint8_t(key));
}

} // namespace

// The toolbars see the key before anything else can consume it, even one typed with AltGr. Esc in
// full screen leaves that mode without reaching the tables, so a hot key on Esc does not run
// there. A Result of 1 marks the key as used.
void THotKeyManager::CNKeyDown(TKeyMessage& message) {
    GetEncryptionManager().AddEntropy(uint8_t(message.Key));
    ToolbarManager().KeyDown(message);
    if (message.Key == platform::kVkEscape && CommandShellServices().FullScreen()) {
        CommandManager().ExecuteCommand(kCmdFullScreen);
        message.Result = 1;
        return;
    }
    if (message.AltGr) {
        message.Result = 0;
        return;
    }
    message.Result = ProcessKey(message.Shift, message.Key);
}

void THotKeyManager::CNKeyUp(TKeyMessage& message) { ToolbarManager().KeyUp(message); }

int32_t THotKeyManager::ProcessKey(uint8_t shift, uint16_t key) {
    // Pressing a modifier must return before PendingKey is touched; otherwise the Ctrl or Shift
    // pressed between two strokes would count as the second one.
    if (IsModifierKey(key))
        return 0;
    // Characters typed with AltGr on international layouts are never hot keys.
    if (platform::CurrentInputState().AltGr)
        return 0;
    // The 5 of the numeric pad arrives as Clear with Num Lock off and is turned into the digit
    // key, so both states give one code. It stays Clear when Alt is the whole shift state.
    if (key == platform::kVkClear && shift != platform::kShiftByteAlt)
        key = platform::kVkNumpad5;
    // The second stroke goes into bits 16 to 23 and its shift state is dropped, so holding Ctrl or
    // not makes no difference. If 0x4B02 is a pending prefix, the key 0x43 makes it 0x434B02.
    if (IsPrefixKey(PendingKey))
        PendingKey = (PendingKey & 0xFFFFu) | uint32_t(uint8_t(key)) << 16;
    else
        PendingKey = MakeKeyCode(shift, uint8_t(key));
    const bool handled = DispatchKey(PendingKey);
    // A prefix stays pending for the next key, even if a command ran for it; any other code is
    // finished, whether it had an owner or not.
    if (!IsPrefixKey(PendingKey))
        PendingKey = 0;
    return handled ? 1 : 0;
}

// A line is font, TAB, character, TAB, key code, such as "Symbol", 183 and 19202. The walk goes
// from the end, so the later of two lines with one key wins, and erasing a line leaves the indexes
// still to be visited unchanged.
bool THotKeyManager::DispatchSymbol(TDoc& doc, uint32_t key) {
    for (int i = int(SymbolHotKeys.size()) - 1; i >= 0; --i) {
        const std::string& line = SymbolHotKeys[size_t(i)];
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        int32_t character = 0, code = 0;
        const bool wellFormed = tab2 != std::string::npos && line.find('\t', tab2 + 1) == std::string::npos &&
                                tab1 > 0 && ParseNumber(line.substr(tab1 + 1, tab2 - tab1 - 1), character) &&
                                character >= 32 && character <= 0xFFFF &&
                                ParseNumber(line.substr(tab2 + 1), code);
        if (!wellFormed) {
            // A malformed line is dropped from the list and from the settings at once, so it is
            // not parsed again on the next key.
            SymbolHotKeys.erase(SymbolHotKeys.begin() + i);
            std::string stored;
            for (size_t k = 0; k < SymbolHotKeys.size(); ++k)
                stored += (k ? "||" : "") + SymbolHotKeys[k];
            Options().Loose.SymbolHotKeys = stored;
            continue;
        }
        if (uint32_t(code) != key)
            continue;
        State |= kHotKeyRan;
        const std::string font = line.substr(0, tab1);
        ExecuteCommand(doc, TInsertSymbolArgs{character, font, 2});
        return true;
    }
    return false;
}

// Owners are tried in a fixed order: commands, then styles, symbols, value kinds and Format
// Palette items of the active document. An earlier owner hides a later one with the same key.
// Without a live document only commands can run.
bool THotKeyManager::DispatchKey(uint32_t key) {
    State |= kDispatching;
    // The destructor clears the flag on each way out, including the early returns and an exception
    // from a command.
    struct TClear {
        uint8_t& State;
        ~TClear() { State &= uint8_t(~kDispatching); }
    } clear{State};

    TCommandManager& commands = CommandManager();
    const int32_t command = FindCommandByKey(key);
    if (command >= 0) {
        State |= kHotKeyRan;
        commands.ExecuteCommand(command);
        return true;
    }
    TDoc* doc = commands.ActiveDoc();
    if (!doc || !CommandShellServices().IsDocWindowAlive(*doc))
        return false;
    bool handled = false;
    if (doc->Styles && doc->Styles->HotKeyUsed(int32_t(key))) {
        State |= kHotKeyRan;
        const int32_t index = doc->Styles->IndexOfHotKey(int32_t(key));
        ExecuteCommand(*doc, TApplyStyleArgs{index, 1});
        handled = true;
    } else if (DispatchSymbol(*doc, key)) {
        handled = true;
    } else {
        int kind = 0;
        TVarCommand_Param param;
        if (FindComplexCommandByKey(key, kind, param) >= 0) {
            State |= kHotKeyRan;
            handled = true;
            TOptions& options = Options();
            switch (kind) {
            case kValueFont: commands.ExecuteCommandWithParam(kCmdFontValue, param); break;
            case kValueFontSize: commands.ExecuteCommandWithParam(kCmdFontSizeValue, param); break;
            default: {
                // The colour is stored in the options first, as the commands below get no
                // parameter. If the mouse tool is not yet in this mode, the key switches to it; if
                // it is, the colour goes to the selection, and with no selection just the stored
                // colour changes.
                const bool font = kind == kValueFontColor;
                (font ? options.Internal.FontCol : options.Internal.HiliteCol) = param.number;
                ToolbarManager().RepaintToolbars();
                const int32_t mode = font ? kMouseToolFontColor : kMouseToolHighlight;
                if (TypingServices().MouseToolMode() != mode)
                    commands.ExecuteCommand(font ? kCmdFontColorMode : kCmdHighlightMode);
                else if (doc->HasSelection())
                    commands.ExecuteCommand(font ? kCmdApplyFontColor : kCmdApplyHighlight);
                break;
            }
            }
        } else {
            const int32_t item = CommandDialogServices().FormatPaletteItemOfKey(key);
            if (item >= 0) {
                State |= kHotKeyRan;
                CommandDialogServices().ApplyFormatPaletteItem(item);
                handled = true;
            } else {
                // An unassigned second stroke is swallowed.
                handled = (key & kKeySecondStrokeMask) != 0;
            }
        }
    }
    NoteUserActivity();
    return handled;
}

// Collects a character code typed with Alt held and Num Lock on, and passes other keys to
// ProcessKey. Digits 0, 1, 5, 3 give "0153"; X, 2, 0, A, C give "X20AC". Nothing is inserted
// before WMSysKeyUp sees Alt released.
void THotKeyManager::WMSysKeyDown(TKeyMessage& message) {
    GetEncryptionManager().AddEntropy(uint8_t(message.Key));
    State &= uint8_t(~kHotKeyRan);
    const uint8_t shift = message.Shift;
    const uint16_t key = message.Key;
    const bool alt = shift & platform::kShiftByteAlt;
    const bool numLock = platform::CurrentInputState().NumLock;
    AltNumpadDigit = alt && ((!numLock && IsNumpadCursorKey(key)) || (numLock && IsNumpadDigit(key)));
    const bool entryKeys = alt && numLock;
    if (!AltCodeEntry && entryKeys && CommandManager().ActiveDoc() && (IsNumpadDigit(key) || key == 'X')) {
        AltCodeEntry = true;
        if (key == 'X') {
            AltCodeText.assign(1, 'X');
            // X and the hexadecimal letters also produce a system character; the flag makes
            // WMSysChar ignore it.
            State |= kHotKeyRan;
        } else {
            AltCodeText = std::string(1, char('0' + key - platform::kVkNumpad0));
        }
        message.Result = 1;
        return;
    }
    if (AltCodeEntry && entryKeys) {
        if (IsNumpadDigit(key)) {
            AltCodeText += char('0' + key - platform::kVkNumpad0);
            message.Result = 1;
            return;
        }
        // Letters A to F count as digits only after a leading X. In a decimal entry they end it
        // and are looked up as hot keys.
        if (!AltCodeText.empty() && AltCodeText[0] == 'X' && key >= 'A' && key <= 'F') {
            AltCodeText += char(key);
            State |= kHotKeyRan;
            message.Result = 1;
            return;
        }
    }
    // Any key that does not continue the code abandons it, and releasing Alt then inserts nothing.
    AltCodeEntry = false;
    if (IsModifierKey(key) || message.AltGr)
        return;
    message.Result = ProcessKey(shift, key);
}

void THotKeyManager::WMSysKeyUp(TKeyMessage& message) {
    if (message.Key == platform::kVkAltKey) {
        // The desktop sends no character for the code: the next character
        // is a key of its own.
        AltNumpadDigit = false;
        if (AltCodeEntry) {
            // Entry is ended before the insertion, and the release is consumed even when no
            // document is active any more.
            AltCodeEntry = false;
            if (TDoc* doc = CommandManager().ActiveDoc())
                CommandShellServices().InsertCharacterByCode(*doc, AltCodeText);
            message.Result = 1;
        }
        return;
    }
    // While a code is being typed, the releases of its digits are consumed too.
    if (AltCodeEntry)
        message.Result = 1;
}

void THotKeyManager::WMSysChar(TKeyMessage& message) {
    GetEncryptionManager().AddEntropy(uint8_t(message.Key));
    // The key-down already ran something for this keystroke; going on would run it a second time.
    if (State & kHotKeyRan)
        return;
    uint16_t key = message.Key;
    if (key >= 128)
        key = VirtualKeyOfCharacter(char16_t(key));
    if (key == 0)
        return;
    message.Result = ProcessKey(message.Shift, key);
}

// --- Application-wide hot keys --------------------------------------------------------

void THotKeyManager::RegisterGlobalHotKeys(const std::vector<int32_t>& ids) {
    // Starting from an empty registration lets this be called again after keys change, without old
    // keys staying registered.
    UnregisterGlobalHotKeys();
    for (int32_t id : ids) {
        const std::vector<uint32_t> keys = GetCommandKeys(id);
        if (keys.empty())
            continue;
        // Only the first key of a command is registered: its low byte is the shift state and the
        // next byte the virtual key. An id is remembered only on success, so unregistering touches
        // just what was obtained.
        if (platform::RegisterApplicationHotKey(id, uint8_t(keys.front()), uint16_t(uint8_t(keys.front() >> 8))))
            RegisteredIds.push_back(id);
    }
}

void THotKeyManager::UnregisterGlobalHotKeys() {
    for (auto it = RegisteredIds.rbegin(); it != RegisteredIds.rend(); ++it)
        platform::UnregisterApplicationHotKey(*it);
    RegisteredIds.clear();
}

void THotKeyManager::RegisterEscapeHotKey() {
    if (EscRegistered)
        return;
    // A failed registration leaves the flag false, so a later call tries again.
    EscRegistered = platform::RegisterApplicationHotKey(kEscapeHotKeyId, 0, platform::kVkEscape);
}

void THotKeyManager::UnregisterEscapeHotKey() {
    if (!EscRegistered)
        return;
    platform::UnregisterApplicationHotKey(kEscapeHotKeyId);
    EscRegistered = false;
}

void THotKeyManager::HandleGlobalHotKey(int32_t id) {
    // Esc raises a stop request as a state flag and runs no command; other ids are command ids as
    // registered.
    if (id == kEscapeHotKeyId)
        CommandManager().SetState(kCmdStateStopRequested, true);
    else
        CommandManager().ExecuteCommand(id);
}
