/*
 * Checks what keys do in a document window: typing with its undo and counters, characters entered
 * by number or through an input method, and the Caps Lock warning. Entry by number is tested in
 * two ways: with the insert-symbol command replaced by a recorder, so that codes and fonts can be
 * compared, and through the program's own operation, so that the resulting text and its undo can
 * be. The fixtures override the state of the keyboard's locks, so results do not depend on the
 * machine, and remove the override in TearDown before the window fixture is taken down.
 */
#include "DocWindowTestSupport.h"

#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "platform/DocViewWindow.h"
#include "platform/Keyboard.h"
#include "support/SoundFixtures.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::kShiftByteAlt;

TEST_F(DocWindowTest, TypedLettersAndSpacesAreOperationsThatUndoWordByWord) {
    ASSERT_TRUE(Registry().NewDocument("", kFormatRtf, false));
    TDoc& doc = *Registry().ActiveDocument();
    ASSERT_FALSE(doc.Modified);
    Type(doc, "Hello");
    EXPECT_EQ(Text(doc, 0), "Hello");
    EXPECT_TRUE(doc.Modified);
    // A reference to the list itself, so the later size check sees the operations added after this
    // line.
    const auto& undo = UndoList(doc);
    ASSERT_EQ(undo.size(), 5u);
    for (const auto& op : undo) {
        EXPECT_EQ(op->WordChar, 1);
        EXPECT_EQ(op->SpaceChar, 0);
        EXPECT_EQ(op->IsDeletion, 0);
    }
    Type(doc, " world");
    // Five letters, then a space and five more make 11 operations; index 5 is the space.
    ASSERT_EQ(undo.size(), 11u);
    EXPECT_EQ(undo[5]->SpaceChar, 1);
    EXPECT_EQ(undo[5]->WordChar, 0);

    // Grouped: the last word goes with the space before it, then the first.
    Options().GroupUndo = true;
    // A single call takes back six operations here, the space and the five letters of "world".
    Undo(doc);
    EXPECT_EQ(Text(doc, 0), "Hello");
    Undo(doc);
    EXPECT_EQ(Text(doc, 0), "");
    EXPECT_FALSE(CanUndo(doc));
}

// The writing time and speed of the status bar grow with typing.
TEST_F(DocWindowTest, TypingCountsEditingTimeAndTypedCharacters) {
    TDoc& doc = Open("");
    ASSERT_EQ(doc.TypedChars, 0);
    Type(doc, "abc d");
    // The space counts as a typed character too.
    EXPECT_EQ(doc.TypedChars, 5);
    EXPECT_GE(doc.EditingTime, 1000.0) << "the first count after a pause is a second";
}

TEST_F(DocWindowTest, ShiftTypesCapitalsAndCtrlLettersTypeNothing) {
    TDoc& doc = Open("");
    Type(doc, "aB");
    Press(doc, 'Q', platform::kShiftByteCtrl);
    EXPECT_EQ(Text(doc, 0), "aB");
}

// Alt with the numeric pad's digits, or X and hexadecimal digits, typed in
// the window; the character goes to the insert-symbol operation, which a
// recording routine stands in for here.
class NumericEntryTest : public DocWindowTest {
protected:
    // What the recorder keeps of one insertion. InLayoutCodePage is set when Code is a position in
    // the ANSI code page; otherwise Code is Unicode.
    struct TInserted {
        int32_t Code;
        std::string Font;
        uint8_t InLayoutCodePage;
    };
    void SetUp() override {
        DocWindowTest::SetUp();
        platform::TInputState state;
        // With Num Lock on the pad's keys stand for digits.
        state.NumLock = true;
        platform::SetInputStateOverride(state);
        // A virtual call works here because SetUp runs on the finished object; from a constructor
        // the subclass's override would not be reached.
        if (RecordsInsertions())
            SetCommandRoutine<kOpInsertSymbol>([this](TCommandContext&, const TInsertSymbolArgs& a) {
                Inserted.push_back({a.Code, a.Font, a.InLayoutCodePage});
            });
    }
    virtual bool RecordsInsertions() const { return true; }
    void TearDown() override {
        platform::SetInputStateOverride(std::nullopt);
        DocWindowTest::TearDown();
    }
    // "0169" on the pad; "X3A9" as X, then pad digits and letter keys.
    void AltCode(TDoc& doc, const std::string& keys) {
        void* widget = Widget(doc);
        // Alt goes down first and stays held in the modifiers of each key; its release at the end
        // completes the number.
        platform::SendKeyToWidget(widget, platform::kVkAltKey, kShiftByteAlt);
        for (char c : keys) {
            // Digits become keys of the numeric pad. Letters are sent as their own codes, which
            // match virtual keys only for capitals, so the strings must use upper case.
            const uint16_t key = c >= '0' && c <= '9' ? uint16_t(platform::kVkNumpad0 + (c - '0')) : uint16_t(c);
            platform::SendKeyToWidget(widget, key, kShiftByteAlt);
            platform::SendKeyToWidget(widget, key, kShiftByteAlt, true);
        }
        platform::SendKeyToWidget(widget, platform::kVkAltKey, 0, true);
    }
    std::vector<TInserted> Inserted;
};

TEST_F(NumericEntryTest, TheLeadingZerosChooseTheCodePage) {
    TDoc& doc = Open("cell");
    // The OEM code page follows the user's language, so the expected character for "169" differs
    // between machines.
    const bool us = UserDefaultLangId() == 0x0409;
    struct Case {
        const char* Keys;
        std::optional<int32_t> Code;
        uint8_t InLayoutCodePage;
        const char* Why;
    };
    // Numbers are decimal unless X comes first: 937 is 0x3A9, so "00937" and "X3A9" both give
    // omega. 300 is 0x12C, too large for a code page, and 55357 is 0xD83D, a high surrogate.
    for (const Case& c : std::vector<Case>{
             {"0169", 169, 1, "one zero: the ANSI code page, in the typing font"},
             {"169", us ? 0x2310 : 0x00AE, 0, "no zero: the OEM code page (437 in the United States, else 850)"},
             {"00937", 0x03A9, 0, "two zeros: Unicode"},
             {"X3A9", 0x03A9, 0, "X: hexadecimal Unicode"},
             {"1", 0x263A, 0, "OEM 1 to 31 are the OEM code page's graphics"},
             {"01", std::nullopt, 0, "ANSI control codes are refused"},
             {"300", 0x012C, 0, "256 and above are Unicode whatever the zeros"},
             {"65535", std::nullopt, 0, "0xFFFE and above are no characters"},
             {"0065535", std::nullopt, 0, "not with zeros either"},
             {"0055357", std::nullopt, 0, "nor half of a surrogate pair"},
         }) {
        SCOPED_TRACE(c.Why);
        Inserted.clear();
        AltCode(doc, c.Keys);
        // A refused code must not reach the command at all, not even with an empty or substitute
        // character.
        if (!c.Code) {
            EXPECT_TRUE(Inserted.empty());
            continue;
        }
        ASSERT_EQ(Inserted.size(), 1u);
        EXPECT_EQ(Inserted[0].Code, *c.Code);
        EXPECT_EQ(Inserted[0].InLayoutCodePage, c.InLayoutCodePage);
        EXPECT_FALSE(Inserted[0].Font.empty());
        // Only a character of the ANSI code page is sure to be in the typing font; for the others
        // the font may be one that has the character.
        if (c.InLayoutCodePage) {
            EXPECT_EQ(Inserted[0].Font, kTestFontName);
        }
    }
    EXPECT_EQ(Text(doc, 0), "cell") << "the digits typed nothing themselves";
}

TEST_F(NumericEntryTest, TheInputMethodsCharactersGoInByTheirCodes) {
    TDoc& doc = Open("");
    // The first text is still being composed, so it shows as preedit and inserts nothing. The
    // second call ends the composition and commits two characters, each with an insertion of its
    // own.
    platform::SendInputMethodText(Widget(doc), u"\u4E2D", u"");
    EXPECT_EQ(Form(doc).Native().PreeditText(), u"\u4E2D");
    EXPECT_TRUE(Inserted.empty());
    platform::SendInputMethodText(Widget(doc), u"", u"\u4E2D\u6587");
    EXPECT_TRUE(Form(doc).Native().PreeditText().empty());
    ASSERT_EQ(Inserted.size(), 2u);
    EXPECT_EQ(Inserted[0].Code, 0x4E2D);
    EXPECT_EQ(Inserted[1].Code, 0x6587);
    for (const TInserted& i : Inserted) {
        EXPECT_FALSE(i.Font.empty());
        EXPECT_NE(i.Font, kTestFontName) << "the test font has no CJK characters";
    }
    // A character beyond the 16-bit range comes as a surrogate pair, whose
    // halves are no characters of their own.
    Inserted.clear();
    // This single character arrives as two surrogates, and both are refused, as they are when
    // typed by number.
    platform::SendInputMethodText(Widget(doc), u"", u"😀");
    EXPECT_TRUE(Inserted.empty());
}

// The same keys through the program's own insert-symbol operation.
class SymbolEntryTest : public NumericEntryTest {
protected:
    // SetUp then leaves the program's own routine for the command in place.
    bool RecordsInsertions() const override { return false; }
};

TEST_F(SymbolEntryTest, TheCharacterTypedByItsCodeIsInsertedAndUndoneAsOne) {
    TDoc& doc = Open("cell");
    // Puts the caret behind "cell", so the inserted characters follow the text.
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    AltCode(doc, "0169");
    EXPECT_EQ(Text(doc, 0), "cell\xA9") << "the copyright sign of code page 1252";
    AltCode(doc, "X3A9");
    ASSERT_EQ(doc.Par(0).CharCount(), 7);
    TCharFormat format;
    doc.CharFormatInParagraph(0, 6, format);
    EXPECT_EQ(FontManager().Entry(format[kCharFont]).Charset, kGreekCharset) << "omega in a Greek font";
    platform::SendInputMethodText(Widget(doc), u"", u"\u4E2D");
    // The wide text is rebuilt after the insertion, before a character is read from it.
    doc.Par(0).BuildWideText();
    ASSERT_EQ(doc.Par(0).CharCount(), 8);
    EXPECT_EQ(doc.Par(0).WideChar(6), u'\u4E2D');
    // One undo for each of the three characters entered.
    Undo(doc);
    Undo(doc);
    Undo(doc);
    EXPECT_EQ(Text(doc, 0), "cell");
}

TEST_F(SymbolEntryTest, TheKeyAfterACodeIsTypedAsItself) {
    TDoc& doc = Open("cell");
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    AltCode(doc, "0169");
    Type(doc, "x");
    EXPECT_EQ(Text(doc, 0), "cell\xA9x") << "no character follows the code's release to be dropped";
}

// The Caps Lock warning needs a sound for its event and a desktop that tells
// the light's state.
class LockWarningTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        CreateSoundManager();
        const std::string wave = Folder + "warn.wav";
        const std::vector<uint8_t> bytes = MakeWave({});
        std::ofstream(wave, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The warning's event gets a sound of its own here; 12470 is the number that Warnings
        // counts below.
        SoundManager()->Settings.Overrides.push_back({wave, 12470});
        // Starts the record empty, so only events played by the test's own keys are counted.
        ClearPlayedEvents();
    }
    void TearDown() override {
        platform::SetInputStateOverride(std::nullopt);
        FreeSoundManager();
        DocWindowTest::TearDown();
    }
    static int Warnings() {
        int n = 0;
        for (int32_t e : PlayedEvents())
            n += e == 12470;
        return n;
    }
};

TEST_F(LockWarningTest, TheCharacterAfterCapsLockWarnsOnce) {
    platform::TInputState state;
    state.CapsLock = platform::TLockState::On;
    platform::SetInputStateOverride(state);
    TDoc& doc = Open("");
    // The override already reports the lock as on, and the key press does not change it. The press
    // prepares the warning, "a" sets it off and "b" no longer does.
    Press(doc, platform::kVkCapital);
    Type(doc, "ab");
    EXPECT_EQ(Warnings(), 1);
    // The warning does not hold back the characters: both are in the text.
    EXPECT_EQ(Text(doc, 0), "ab");
}

TEST_F(LockWarningTest, AnUnknownLockStateGivesNoWarning) {
    platform::TInputState state;
    // Not the same as off: the desktop cannot tell the state, so the press alone must not lead to
    // a warning.
    state.CapsLock = platform::TLockState::Unknown;
    platform::SetInputStateOverride(state);
    TDoc& doc = Open("");
    Press(doc, platform::kVkCapital);
    Type(doc, "a");
    EXPECT_EQ(Warnings(), 0);
}

} // namespace
