/*
 * Checks how the layout manager lists the desktop's keyboard layouts, maps characters to keys and
 * turns a character into the one the same key types on another layout. Use pins the desktop to
 * named layouts and refreshes the manager; Layout then picks one of them by its language id. The
 * override outlives the fixture, so TearDown removes it after each test. Characters are single
 * bytes here, and their meaning depends on the code page of their layout.
 */
#include "foundation/ui/KeyboardLayouts.h"

#include "foundation/text/CodePages.h"
#include "platform/KeyboardLayouts.h"

#include <gtest/gtest.h>

// The desktop is pinned to a set of layouts; the manager is made fresh.
class LayoutManagerTest : public testing::Test {
protected:
    // The override has to be set before Refresh, which builds the list from it. Refresh replaces
    // that list, so layouts must be fetched again after each Use.
    void Use(const char* layouts) {
        platform::SetDesktopLayoutsOverride(std::string(layouts), std::string());
        m_manager.Refresh();
    }
    void TearDown() override { platform::SetDesktopLayoutsOverride(std::nullopt); }

    // IndexOfLanguage falls back to the active layout, so a language left out of Use yields that
    // layout here and not a failure.
    const TLayout& Layout(int32_t langId) { return *m_manager.Layouts().at(m_manager.IndexOfLanguage(langId)); }

    TLayoutManager m_manager;
};

TEST_F(LayoutManagerTest, RefreshListsTheDesktopLayouts) {
    Use("us,ru,il");
    const auto& layouts = m_manager.Layouts();
    ASSERT_EQ(layouts.size(), 3u);
    EXPECT_EQ(layouts[0]->Handle, 0x04090409u);
    // The handle repeats the language id in both halves: 0x04190419 belongs to language 0x0419.
    EXPECT_EQ(layouts[1]->Handle, 0x04190419u);
    EXPECT_EQ(layouts[1]->Language(), 0x0419);
    EXPECT_EQ(layouts[1]->Charset, kRussianCharset);
    EXPECT_EQ(layouts[2]->Charset, kHebrewCharset);
    EXPECT_EQ(layouts[0]->Name, LocaleLanguageName(0x0409));
    EXPECT_FALSE(layouts[0]->Name.empty());
    EXPECT_EQ(m_manager.ActiveIndex(), 0) << "the desktop's first layout is the current one";
    EXPECT_EQ(m_manager.ActiveLayout(), 0x04090409u);

    EXPECT_EQ(m_manager.IndexOfLanguage(0x040D), 2);
    EXPECT_EQ(m_manager.IndexOfLanguage(0x0407), 0) << "no German layout: the active one";

    Use("de");
    ASSERT_EQ(m_manager.Layouts().size(), 1u) << "a refresh replaces the list";
    EXPECT_EQ(m_manager.Layouts()[0]->Language(), 0x0407);
}

TEST_F(LayoutManagerTest, KeyTable) {
    Use("us,de");
    const TLayout& us = Layout(0x0409);
    // The table is indexed by the character's byte and gives the key that types it, with
    // kShiftedKey added when Shift is needed.
    int16_t a = us.KeyTable['a'];
    ASSERT_NE(a, kNoKey);
    EXPECT_EQ(us.KeyTable['A'], a | kShiftedKey) << "the same key with Shift";
    EXPECT_EQ(us.KeyTable[0], kNoKey);
    EXPECT_EQ(us.KeyTable[0xE9], kNoKey) << "no key types e acute on the us layout";
    EXPECT_NE(Layout(0x0407).KeyTable[0xE4], kNoKey) << "German a umlaut has its key";
    EXPECT_EQ(Layout(0x0407).KeyTable['y'], us.KeyTable['z']);
}

TEST_F(LayoutManagerTest, ConvertChar) {
    Use("us,ru,de,fr,cz,gr,il,tr,in");
    struct Case { int32_t From; char C; int32_t To; char Expected; const char* Why; };
    // Byte 0xE9 appears on both sides: as a result it is Russian short i, as us input it is e
    // acute, which has no us key and is returned unchanged. If the key exists but its character on
    // the target layout cannot be given, the result is a blank.
    for (const Case& c : std::vector<Case>{
             {0x0409, 'q', 0x0419, '\xE9', "Russian short i in code page 1251"},
             {0x0409, '[', 0x0419, '\xF5', "a punctuation key types a letter"},
             {0x0409, 'Q', 0x0419, '\xC9', "Shift carries over"},
             {0x0419, '\xF4', 0x0409, 'a', "back from Russian"},
             {0x0419, 'Q', 0x0409, 'Q', "no Russian key types Latin Q: unchanged"},
             {0x0409, '\xE9', 0x0419, '\xE9', "no us key types e acute: unchanged"},
             {0x0409, 'y', 0x0407, 'z', "German swaps y and z"},
             {0x0409, '@', 0x0407, '"', "Shift+2"},
             {0x0409, '`', 0x0407, ' ', "a dead key types nothing: blank"},
             {0x0409, 'q', 0x040C, 'a', "French AZERTY"},
             {0x0409, '2', 0x0405, '\xEC', "Czech e caron in code page 1250"},
             {0x0409, 'a', 0x0408, '\xE1', "Greek alpha in code page 1253"},
             {0x0409, 't', 0x040D, '\xE0', "Hebrew alef in code page 1255"},
             {0x0409, 'i', 0x041F, '\xFD', "Turkish dotless i in code page 1254"},
             {0x0409, 'k', 0x0439, ' ', "Devanagari is in no 8-bit code page: blank"},
             {0x0409, '\t', 0x0419, ' ', "a control character becomes a blank"},
             {0x0409, '\r', 0x0409, ' ', "even in the same layout"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(TLayoutManager::ConvertChar(c.C, Layout(c.From), Layout(c.To)), c.Expected);
    }
}
