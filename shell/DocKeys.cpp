// The keyboard side of the document window: the order in which a key is
// offered, typing as a text-input operation, the lock and keystroke sounds,
// characters from the input method and characters entered by their code.
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "document/CharFormats.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/EditingTime.h"
#include "editing/ListCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "files/Encryption.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/ui/KeyRouting.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "shell/BackgroundSpelling.h"
#include "shell/ClipPopup.h"
#include "shell/DocForm.h"
#include "shell/ZovorOderPopup.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>

using platform::TKeyMessage;
using platform::TKeyNotification;

namespace {

constexpr int32_t kEventCapsLock = 12420;
constexpr int32_t kEventNumLock = 12430;
constexpr int32_t kEventLockWarning = 12470;
constexpr uint8_t kSoundCardMessage = 46;
constexpr int32_t kEndOfLineDistance = 200;
constexpr uint16_t kCmdEscapeMouseMode = kCmdMouseModeBase;

constexpr TCharSet kAutoCorrectExtra{39};
constexpr TCharSet kPlainInsertChars{
    32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,
    53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  91,  92,  93,  94,  95,  96,  123, 124, 125,
    126, 127, 132, 145, 146, 147, 148, 171, 187};

// What the OEM code page shows for the control codes 1 to 31.
constexpr char16_t kOemGraphics[31] = {
    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022', u'\u25D8',
    u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C', u'\u25BA',
    u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8', u'\u2191',
    u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

// Modifiers are kept out of KeyRepeatCount, so holding Shift while typing does not look like a
// held character key.
bool IsModifier(uint16_t key) {
    return key == platform::kVkShiftKey || key == platform::kVkControlKey || key == platform::kVkAltKey;
}

// The range test works because Windows numbers Page Up, Page Down, End, Home and the four arrows
// consecutively, from 33 to 40. Insert and Delete, 45 and 46, fall outside it.
bool IsNavigationKey(uint16_t key) { return key >= platform::kVkPrior && key <= platform::kVkDown; }

// The event is enabled and the scheme or the user gives it a sound.
bool HasEventSound(int32_t event) {
    // A true result also proves that the sound manager exists, which is why LockWarning and
    // EndOfLineWarning use the pointer afterwards without testing it.
    TSoundManager* sounds = SoundManager();
    if (!sounds || sounds->Settings.IsDisabled(event))
        return false;
    return !sounds->Settings.OverrideFor(event).empty() || sounds->HasSchemeSound(event);
}

bool KeystrokeSoundsEnabled() {
    TSoundManager* sounds = SoundManager();
    return sounds && sounds->KeystrokeSoundsEnabled();
}

// The keystroke event of a typed key's virtual key.
int32_t KeystrokeEvent(uint32_t key) {
    // The digit and letter events must have consecutive ids. Both letter cases share one event: 67
    // and 99 each give kEventKeyA + 2. Lower-case codes can arrive because CNChar passes the
    // character itself when no key-down came before it.
    if (key == 32)
        return kEventSpace;
    if (key >= 48 && key <= 57)
        return kEventKey0 + int32_t(key - 48);
    if (key >= 65 && key <= 90)
        return kEventKeyA + int32_t(key - 65);
    if (key >= 97 && key <= 122)
        return kEventKeyA + int32_t(key - 97);
    return kEventKeystroke;
}

// The OEM code page of the user's locale: 437 in the United States, 850
// for the other Western locales.
uint32_t OemCodePage() { return UserDefaultLangId() == 0x0409 ? 437 : 850; }

// Gives an empty name when there is no font manager or the slot holds no valid registry index.
// InsertCharacterByCode takes an empty name to mean that no font was found.
std::string FontNameOf(const TCharFormat& format) {
    const int32_t index = format.Slot[kCharFont];
    if (FontManagerExists() && index >= 0 && index < int32_t(FontManager().Registry().size()))
        return FontManager().Entry(index).FaceName;
    return {};
}

} // namespace

bool IsWordSeparator(uint8_t c) { return WordDelimiterChars[c] != 0; }
bool IsQuoteCharacter(uint8_t c) { return QuoteChars.Contains(c); }
// Code 39, the apostrophe, triggers auto-correction even if the delimiter table does not count it
// as a separator.
bool IsAutoCorrectTrigger(uint8_t c) { return IsWordSeparator(c) || kAutoCorrectExtra.Contains(c); }
bool IsPlainInsertCharacter(uint8_t c) { return kPlainInsertChars.Contains(c); }

// Asking for the arrows, Tab and all other keys makes Windows deliver them here as key presses
// instead of using them for dialog navigation.
uint32_t TDocForm::DialogCode() {
    return platform::kDlgcWantArrows | platform::kDlgcWantTab | platform::kDlgcWantAllKeys |
           platform::kDlgcWantChars;
}

// A menu shortcut is left its key only for Alt combinations that the
// hot-key manager neither owns nor needs for a character code.
bool TDocForm::WantsShortcutKey(const TKeyMessage& message) {
    // True means that the document window keeps the key. Only Alt combinations arrive as
    // SysKeyDown, so everything else is kept without asking the hot-key manager.
    if (message.Kind != TKeyNotification::SysKeyDown)
        return true;
    const THotKeyManager& keys = HotKeyManager();
    if (keys.AltCodeEntry)
        return true;
    const uint16_t key = message.Key;
    // With Num Lock on, the keypad digits may begin a character code, and X is the prefix that
    // InsertCharacterByCode reads as hexadecimal.
    if (platform::CurrentInputState().NumLock && ((key >= platform::kVkNumpad0 && key <= platform::kVkNumpad0 + 9) || key == 'X'))
        return true;
    return keys.FindCommandByKey(MakeKeyCode(message.Shift, uint8_t(key))) >= 0;
}

// A key-down goes to CNKeyDown first, and WMKeyDown sees it only if that declined. Result 1 tells
// the caller that the key or character was consumed. Each handler may run a command that closes
// the document, so nothing here may touch the document after a call.
void TDocForm::KeyMessage(TKeyMessage& message, const platform::TKeyEventInfo& info) {
    switch (message.Kind) {
    case TKeyNotification::KeyDown:
        if (CNKeyDown(message, info.AutoRepeat))
            message.Result = 1;
        else
            WMKeyDown(message);
        break;
    case TKeyNotification::KeyUp:
        WMKeyUp(message);
        break;
    case TKeyNotification::Char:
        message.Result = CNChar(char16_t(message.Key)) ? 1 : 0;
        break;
    case TKeyNotification::SysKeyDown:
        if (!IsModifier(message.Key))
            ++KeyRepeatCount;
        NotifyKey(*this, message);
        break;
    case TKeyNotification::SysKeyUp:
        KeyRepeatCount = 0;
        NotifyKey(*this, message);
        break;
    case TKeyNotification::SysChar:
        NotifyKey(*this, message);
        break;
    }
    // The window may be gone now (a command closed it).
}

// Offers the key in a fixed order: the two popups, list levels at a paragraph start, the hot-key
// manager, the lock keys, then caret movement. The first stage that consumes it returns true and
// hides it from the later ones, so moving a stage changes which one wins. False passes the key on
// to WMKeyDown.
bool TDocForm::CNKeyDown(TKeyMessage& message, bool autoRepeat) {
    const uint16_t key = message.Key;
    if (!IsModifier(key))
        ++KeyRepeatCount;
    GetEncryptionManager().AddEntropy(uint8_t(key));
    static uint32_t lastTick = 0;
    const uint32_t tick = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    // The time between key presses feeds the encryption manager as its two low bytes: a gap of 300
    // ms adds 44 and then 1. Two presses within the same millisecond add no timing, since the gap
    // would be a constant zero.
    if (tick != lastTick) {
        GetEncryptionManager().AddEntropy(uint8_t(tick - lastTick));
        GetEncryptionManager().AddEntropy(uint8_t((tick - lastTick) >> 8));
        lastTick = tick;
    }
    // CNChar reads this to learn which key produced the character, and resets it to zero when it
    // is done.
    LastKeyDown = key;
    if (!IsAlive())
        return false;
    TDoc& doc = *Doc;
    doc.ResetFindStart();

    // The clip quick-insert popup and the word-completion popup take Enter,
    // Esc and the list keys while they are shown.
    if (IsZovorOderPopupShown()) {
        if (ZovorOderPopupKey(doc, key))
            return true;
        // Codes 16 to 18 are Shift, Control and Alt. They leave the popup open, so that a capital
        // letter can still be typed into it; any other key that types nothing closes it.
        if (key < 16 || key > 18) {
            if (!platform::KeyTypesCharacter(key, message.Shift))
                HideZovorOderPopup();
        }
    }
    if (IsClipPopupShown()) {
        if (ClipPopupKey(doc, key))
            return true;
        // Any other key but typing and the shift keys leaves the typed name
        // behind: the popup would no longer match it.
        if (key < 16 || key > 18) {
            if (!platform::KeyTypesCharacter(key, message.Shift))
                HideClipPopup();
        }
    }
    TOptions& options = Options();
    // With this option on, Backspace and Tab at the very start of a paragraph change the list
    // level. A selection or any other caret position leaves both keys their usual work.
    if ((key == platform::kVkBack || key == platform::kVkTab) && options.TabLstLvl && !doc.HasSelection() &&
        doc.Caret.Offset == 0) {
        TCommandManager& commands = CommandManager();
        if (key == platform::kVkBack && commands.IsCommandEnabled(kCmdPromoteListItem)) {
            commands.ExecuteCommand(kCmdPromoteListItem);
            return true;
        }
        // Tab is taken even when only promoting is possible, so at a level that cannot be demoted
        // further it is still consumed here and does not reach the later stages.
        if (key == platform::kVkTab &&
            (commands.IsCommandEnabled(kCmdPromoteListItem) || commands.IsCommandEnabled(kCmdDemoteListItem))) {
            commands.ExecuteCommand(kCmdDemoteListItem);
            return true;
        }
    }
    // Backspace at a list item's start that could not promote it takes the
    // paragraph out of its list instead of joining it with the one before.
    const int32_t caretList = doc.Par(doc.Caret.Par).Format[kParList];
    if (key == platform::kVkBack && !doc.HasSelection() && doc.Caret.Offset == 0 && caretList != kNoAutoList &&
        caretList != kUndefinedAttr) {
        if (ListFormatEditable(doc))
            ExecuteCommand(doc, TRemoveListFromSelectionArgs{});
        // The key is consumed even when the list format may not be edited. Backspace then does
        // nothing, rather than falling through and joining the paragraphs.
        return true;
    }

    // The window has no dialog keys, and Enter and Delete are the hot-key
    // manager's here like any other key.
    HotKeyServices().CNKeyDown(message);
    if (message.Result != 0)
        return true;
    // The hot-key manager may have run a command that closed the document, so doc must not be used
    // before this test.
    if (!IsAlive())
        return false;

    // A held lock key repeats, and only its first press counts. The flags set here arm LockWarning
    // for the next typed character, and CNChar clears them both. Returning false lets the key
    // continue to WMKeyDown.
    if ((key == platform::kVkCapital || key == platform::kVkNumLock) && !autoRepeat) {
        if (KeystrokeSoundsEnabled())
            PlayEvent(key == platform::kVkCapital ? kEventCapsLock : kEventNumLock);
        // Where the desktop does not tell the light, a warning could be wrong.
        if (key == platform::kVkNumLock)
            Set(NumLockPressed, true);
        else if (platform::CurrentInputState().CapsLock != platform::TLockState::Unknown)
            Set(CapsLockPressed, true);
        return false;
    }
    if (IsNavigationKey(key)) {
        const bool consumed = MoveCaretByKey(key, message.Shift);
        // The caret is shown again whether or not the movement consumed the key. MarkCaretPending
        // is called only if no caret update is waiting already.
        if (IsAlive() && (Has(CaretPending) || MarkCaretPending()))
            ShowCaret();
        return consumed;
    }
    return false;
}

void TDocForm::WMKeyDown(TKeyMessage& message) {
    const uint16_t key = message.Key;
    if (key < 32 && !IsModifier(key))
        ++KeyRepeatCount;
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    // Each press of Escape leaves one state only, tested in this order: a mouse drag, the mouse
    // tool, full screen, print preview. In full-screen preview the first press therefore ends full
    // screen and the second ends the preview.
    if (key == platform::kVkEscape) {
        TCommandManager& commands = CommandManager();
        if (doc.IsMouseTracking()) {
            Set(TextDrag | DragCopy | OleDragOver | MouseSelecting | ResizingPicture | Panning, false);
            CancelRulerDrags();
        }
        else if (TypingServices().MouseToolMode() != 0)
            commands.ExecuteCommand(kCmdEscapeMouseMode);
        else if (CommandShellServices().FullScreen())
            commands.ExecuteCommand(kCmdFullScreen);
        else if (doc.PrintPreview)
            commands.ExecuteCommand(kCmdPreview);
        // The commands above can close the document, so it is tested again before the caret is
        // touched.
        if (IsAlive() && MarkCaretPending())
            ShowCaret();
    }
}

void TDocForm::WMKeyUp(TKeyMessage& message) {
    KeyRepeatCount = 0;
    NotifyKey(*this, message);
    // A typed word is judged once the caret has left it.
    if (IsAlive() && CaretLeftPendingWord(*Doc))
        CheckPendingWord(*Doc, true);
    // While a character code is being entered with Alt, the hot-key manager needs the release as a
    // system key-up, although it arrived here as an ordinary one.
    if (HotKeyManager().AltCodeEntry)
        HotKeyServices().WMSysKeyUp(message);
}

// Returns true if the warning was played, and CNChar then skips the end-of-line warning. Caps Lock
// warns at any character, Num Lock only at a digit. As CNChar disarms both after one character,
// pressing Num Lock and typing "a7" gives no warning, while typing "7" at once does.
bool TDocForm::LockWarning(char16_t character, bool& soundsDisabled) {
    const bool digit = character >= u'0' && character <= u'9';
    if (!Has(CapsLockPressed) && !(Has(NumLockPressed) && digit))
        return false;
    if (!HasEventSound(kEventLockWarning))
        return false;
    TSoundManager* sounds = SoundManager();
    // The guard is lifted only while the warning starts and is set again at once, so that the
    // keystroke sound that follows does not cut the warning short.
    sounds->DontInterrupt = false;
    PlayEvent(kEventLockWarning);
    sounds->DontInterrupt = true;
    if (!sounds->StreamingAvailable()) {
        // One sound at a time: the warning is heard whole.
        sounds->DisableSounds();
        // Tells CNChar that it must call EnableSounds again once the character has been handled.
        // Every DisableSounds here needs that counterpart.
        soundsDisabled = true;
    }
    return true;
}

void TDocForm::EndOfLineWarning(bool& soundsDisabled) {
    TDoc& doc = *Doc;
    if (doc.HasSelection() || !HasEventSound(kEventEndOfLineWarning))
        return;
    const int32_t alignment = doc.Par(doc.Caret.Par).Format[kParAlignment];
    if (alignment != 0 && alignment != 3)
        return;
    TPar& par = doc.Par(doc.Caret.Par);
    // The caret's line number is checked against the paragraph's present lines before it is used
    // as an index.
    if (doc.Caret.Line < 0 || doc.Caret.Line >= par.LineCount())
        return;
    TLine& line = *par.Lines[size_t(doc.Caret.Line)];
    // Positions is indexed from the start of the line: offset 57 in a line whose first character
    // is 50 reads entry 7.
    const int32_t n = doc.Caret.Offset - line.FirstChar;
    if (n < 0 || n >= int32_t(line.Positions.size()))
        return;
    // The limit is 200 * 8 = 1600 units of line width. With 9000 available, a caret at 7500 leaves
    // 1500 and sounds the warning; at 7000 it leaves 2000 and stays silent.
    if (line.AvailWidth - line.Positions[size_t(n)] > kEndOfLineDistance * 8)
        return;
    PlayEvent(kEventEndOfLineWarning);
    TSoundManager* sounds = SoundManager();
    if (!sounds->StreamingAvailable()) {
        sounds->DisableSounds();
        soundsDisabled = true;
    }
}

void TDocForm::PlayKeystroke(uint32_t key, bool& soundsDisabled) {
    (void)soundsDisabled;
    if (!KeystrokeSoundsEnabled())
        return;
    TSoundManager* sounds = SoundManager();
    int32_t event = KeystrokeEvent(key);
    // A key without a sound of its own falls back to the general keystroke event.
    if (!HasEventSound(event))
        event = kEventKeystroke;
    // When a key is held down, its event is marked before PlayEvent so that the repeats do not
    // restart the sound. PreviousTypedKey must therefore be updated only after this test.
    if (KeyRepeatCount > 1 && key == PreviousTypedKey)
        sounds->NoRestartEvent = event;
    PlayEvent(event);
    PreviousTypedKey = key;
    if (!sounds->SlowAsync)
        return;
    // The counter equals 5 just once, so the question comes at the fifth slow keystroke and is not
    // repeated at the sixth.
    if (++SoundFailureCount != 5)
        return;
    const uint16_t answer = ShowOptionalMessage(
        "It seems that your sound card driver does not allow playing sounds in the so called asynchronous mode. "
        "Since you have sounds enabled for keystrokes in Quillane, typed characters might appear on the screen with "
        "a delay.\r\rYou will have to disable part or all of the Quillane background sounds.\r\rClick \"Yes\" to "
        "disable some of the keystroke sounds of Quillane.\r\rClick \"Yes to All\" to disable all of the Quillane "
        "background sounds.\r\rClick \"No\" if you do not want to disable any sounds in Quillane.\r\rNote that you "
        "can always re-enable any sound in Quillane through the \"Tools | Sounds...\" menu command of Quillane.",
        kMsgConfirm, kSoundCardMessage);
    std::vector<int32_t>& disabled = sounds->Settings.DisabledEvents;
    // An event that is already disabled is not added again, so the settings list stays free of
    // duplicates.
    auto disable = [&disabled](int32_t id) {
        if (std::find(disabled.begin(), disabled.end(), id) == disabled.end())
            disabled.push_back(id);
    };
    if (answer == kResultYes) {
        disable(kEventKeystroke);
        disable(kEventDelete);
    } else if (answer == kResultYesToAll) {
        for (const TEventName& name : EventNames())
            disable(name.Id);
    }
}

// Types one character: warnings first, then the insertion as an undoable operation, then the
// keystroke sound, auto-correction, the spelling check of the previous word, and the popups. Each
// later step that uses the document tests IsAlive or the committed flag, because the commands may
// close the document or change nothing.
bool TDocForm::CNChar(char16_t character) {
    THotKeyManager& keys = HotKeyManager();
    struct TClearMark {
        THotKeyManager& Keys;
        TDocForm& Form;
        // Runs on every way out, early returns and exceptions included, so that the next character
        // does not inherit this one's key or Alt-digit mark.
        ~TClearMark() {
            Form.LastKeyDown = 0;
            Keys.AltNumpadDigit = false;
        }
    } clear{keys, *this};
    // Control characters such as those of Enter and Tab are not typed here, nor is a character
    // that belongs to the entry of a code with Alt and the keypad.
    if (!IsAlive() || character < 32 || keys.AltNumpadDigit)
        return false;
    // No usable key is known if the input method sent the character, or if a second character
    // follows one key-down. The character's own code then stands in for it.
    if (LastKeyDown < 32)
        LastKeyDown = character;
    if (LastKeyDown > 255)
        return true;
    TDoc& doc = *Doc;
    // The completion popup is brought up to date at the end.
    const TZovorOderTyping typing;

    bool soundsDisabled = false;
    if (!LockWarning(character, soundsDisabled))
        EndOfLineWarning(soundsDisabled);
    Set(CapsLockPressed | NumLockPressed, false);

    // The character goes in as a byte of code page 1252 where it has one,
    // else as UTF-16.
    TMemory text;
    uint16_t flags = 0;
    std::string bytes;
    WideToAnsi(std::u16string_view(&character, 1), 1252, bytes);
    // The conversion is checked in both directions, so a substitute does not pass for the
    // original. A Cyrillic letter that became "?" would come back as "?" and differ, and goes in
    // as UTF-16 instead; U+00E9 survives as byte 233.
    const bool byte = bytes.size() == 1 && AnsiToWide(bytes, 1252) == std::u16string(1, character);
    uint8_t code = byte ? uint8_t(bytes[0]) : 0;
    if (byte) {
        text.AppendByte(code);
    } else {
        text.AppendWord(character);
        flags |= kInsertUtf16;
    }
    const bool plain = byte && IsPlainInsertCharacter(code);
    if (plain)
        doc.PushFlags(kFlagPlainInsert);
    try {
        ExecuteCommand(doc, TInputTextArgs{&text, flags});
    } catch (...) {
        // The pushed flag and the disabled sounds are undone before the exception goes on,
        // otherwise both would outlast this character.
        if (plain && IsAlive())
            doc.PopFlags();
        if (soundsDisabled && SoundManager())
            SoundManager()->EnableSounds();
        throw;
    }
    if (!IsAlive())
        return true;
    // Read now because the auto-correct command below sets the same flag for its own outcome.
    const bool committed = doc.Flag(kFlagOperationCommitted);
    if (committed) {
        // Typing groups on undo word by word: letters and spaces are marked.
        const auto& undo = UndoList(doc);
        if (!undo.empty()) {
            TOperation& last = *undo.back();
            if (LastKeyDown == platform::kVkSpace)
                last.SpaceChar = 1;
            else
                last.WordChar = 1;
            last.IsDeletion = 0;
        }
    }
    AddEditingTime(doc);
    ++doc.TypedChars;
    PlayKeystroke(LastKeyDown, soundsDisabled);
    if (soundsDisabled && SoundManager())
        SoundManager()->EnableSounds();
    // Popped before auto-correction, so that the correction does not run under the plain-insert
    // flag.
    if (plain)
        doc.PopFlags();
    if (committed && Options().AsYouType && byte && IsAutoCorrectTrigger(code)) {
        // The position is copied because the command may move doc.Caret while it still reads the
        // place where the character was typed.
        const TTextPos at = doc.Caret;
        ExecuteCommand(doc, TAutoCorrectTypedCharArgs{code, &at});
        if (IsAlive() && doc.Flag(kFlagOperationCommitted)) {
            if (TSoundManager* sounds = SoundManager()) {
                sounds->NoRestartEvent = kEventAutocorrect;
                PlayEvent(kEventAutocorrect);
                sounds->DontInterrupt = true;
            }
        }
    }
    if (IsAlive() && committed) {
        // The word typed before is judged once another one waits, also when
        // no key-up follows (typed by the input method).
        TSpellProgress& progress = doc.SpellProgress;
        // RememberWordBeingTyped overwrites the document's single pending word, so the old one is
        // saved first.
        const bool had = progress.PendingWordSet;
        const TFragment before = progress.PendingWord;
        RememberWordBeingTyped(doc, true);
        // Words are compared by their start alone, so a word that merely grows by a letter still
        // counts as the same one.
        const bool sameWord = progress.PendingWordSet && progress.PendingWord.Start.Par == before.Start.Par &&
                              progress.PendingWord.Start.Offset == before.Start.Offset;
        if (had && !sameWord) {
            const bool waiting = progress.PendingWordSet;
            const TFragment next = progress.PendingWord;
            // CheckPendingWord works on the pending slot. If a word at offset 0 waited and the new
            // one starts at 4, the old word is put back, checked, and then replaced by the new
            // one, which goes on waiting.
            SetPendingWord(doc, before);
            CheckPendingWord(doc, true);
            if (waiting)
                SetPendingWord(doc, next);
        }
    }
    if (IsAlive() && Options().ClipLib.ReplaceAsYouType)
        ShowClipPopup(nullptr);
    if (IsAlive() && (Has(CaretPending) || MarkCaretPending()))
        ShowCaret();
    if (IsAlive() && !IsClipPopupShown())
        UpdateZovorOderPopup(doc);
    return true;
}

void TDocForm::ImeChars(const std::u16string& text) {
    // Each 16-bit character goes in by its code, as Unicode.
    for (char16_t c : text) {
        if (!IsAlive())
            return;
        // The two zeros select Unicode in InsertCharacterByCode: 233 is sent as "00233". Without
        // them it would be read as an OEM code and give another character.
        InsertCharacterByCode("00" + std::to_string(unsigned(c)));
    }
}

void TDocForm::InputMethodCommit(const std::u16string& text) { ImeChars(text); }

// Prefixes choose how the number is read. "130" is an OEM code, "0130" a code page 1252 code,
// "00130" Unicode, and a leading X makes the digits hexadecimal, as in "X20AC" for 8364. Input
// that is empty, malformed or out of range is dropped without a message; only a missing font is
// reported.
void TDocForm::InsertCharacterByCode(const std::string& typed) {
    if (!IsAlive() || typed.empty())
        return;
    std::string text = typed;
    const bool hex = text[0] == 'X' || text[0] == 'x';
    if (hex)
        text.erase(0, 1);
    enum class TMode { Oem, Ansi, Unicode } mode = TMode::Oem;
    if (!text.empty() && text[0] == '0') {
        text.erase(0, 1);
        mode = TMode::Ansi;
        if (!text.empty() && text[0] == '0') {
            text.erase(0, 1);
            mode = TMode::Unicode;
        }
    }
    if (text.empty())
        return;
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, hex ? 16 : 10);
    // The whole text must be digits: "12a" stops before its end, and a number too large for 32
    // bits gives an error.
    if (error != std::errc() || ptr != end)
        return;
    // Only Unicode has codes this high, so "8364" works without the two zeros.
    if (value >= 256 && value <= 0xFFFD)
        mode = TMode::Unicode;
    // Codes 1 to 31 have pictures only in the OEM set; in the other modes they would be control
    // characters.
    if (value < 32 && (mode != TMode::Oem || value == 0))
        return;
    if ((mode != TMode::Unicode && value >= 256) || value >= 0xFFFE)
        return;
    // Half a surrogate pair is no character: inserted alone it would leave
    // text that no file format can hold.
    if (value >= 0xD800 && value <= 0xDFFF)
        return;

    TDoc& doc = *Doc;
    // Must come before CurCharFormat is read below, since the font is chosen from that format.
    doc.PrepareTypingFormat(doc.Caret, TDoc::TTypingStart::Continue);
    int32_t character = int32_t(value);
    bool typingFont = mode == TMode::Ansi;
    if (mode == TMode::Oem) {
        if (value < 32) {
            // The table starts at code 1, so code 7 reads entry 6, the bullet U+2022. Zero was
            // refused above.
            character = kOemGraphics[value - 1];
        } else {
            const char byte = char(uint8_t(value));
            const std::u16string wide = platform::CodePageToUtf16(OemCodePage(), std::string_view(&byte, 1));
            character = wide.size() == 1 ? wide[0] : int32_t(value);
        }
        // The soft hyphen is the document's optional hyphen.
        if (character == 0x00AD)
            character = 16;
        // The no-break space and the optional hyphen keep the font being typed with, and no font
        // is searched for them.
        typingFont = character == 0x00A0 || character == 16;
    }
    std::string font;
    if (typingFont)
        font = FontNameOf(doc.CurCharFormat);
    else
        FindFontForChar(doc, char16_t(character), doc.CurCharFormat, font);
    if (font.empty()) {
        std::string message = "Sorry but no font on your system has a character with code %s.";
        message.replace(message.find("%s"), 2, text);
        ShowInfo(message);
        return;
    }
    doc.SetFlag(kFlagCharByCode, true);
    try {
        ExecuteCommand(doc, TInsertSymbolArgs{character, font, uint8_t(mode == TMode::Ansi ? 1 : 0)});
    } catch (...) {
        // The flag covers this one command and is cleared on both ways out, provided the document
        // still exists.
        if (IsAlive())
            doc.SetFlag(kFlagCharByCode, false);
        throw;
    }
    if (IsAlive())
        doc.SetFlag(kFlagCharByCode, false);
}
