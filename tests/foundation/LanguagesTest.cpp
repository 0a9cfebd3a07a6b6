/*
 * Checks TLangManager on three fronts: the sorted list of language names, the short history of
 * recently used languages, and the lookup of per-language flag records. The fixture gives a test a
 * fresh in-memory store and manager and sets the user locale to German. Load fills the names and
 * the history, and Save writes the history back as lettered entries plus a count. The locale
 * override and the spell checker source are set through free functions and outlive a manager, so
 * TearDown resets both.
 */
#include "foundation/text/Languages.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace {

// A settings store in memory that remembers which section each value is in.
class TMemoryStore : public TSettingsStorage {
public:
    std::map<std::string, std::map<std::string, int32_t>> Values;

    // Reads and writes go to whichever section was opened last, so a caller has to open its
    // section before the first value.
    void OpenSection(const std::string& section) override { m_section = section; }
    int32_t ReadInteger(const std::string& name, int32_t minimum, int32_t maximum, int32_t defaultValue) override {
        auto& section = Values[m_section];
        auto it = section.find(name);
        // A stored value is pulled into the limits, so 50 read with a maximum of 8 comes back as
        // 8; the default for an absent name is returned without clamping.
        return it == section.end() ? defaultValue : std::clamp(it->second, minimum, maximum);
    }
    void WriteInteger(const std::string& name, int32_t value) override { Values[m_section][name] = value; }

private:
    std::string m_section;
};

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, which bytes above 127 become where
    // char is signed; hence the detour through unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class LangManagerTest : public testing::Test {
protected:
    void SetUp() override { platform::SetUserLocaleTagOverride("de-DE"); }
    void TearDown() override {
        platform::SetUserLocaleTagOverride("");
        SetSpellCheckerLanguagesSource({});
    }
    TMemoryStore m_store;
    TLangManager m_manager;
};

} // namespace

TEST_F(LangManagerTest, NamesOfAllLanguagesSortedByName) {
    m_manager.Load(m_store);
    const auto& names = m_manager.Names();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const auto& a, const auto& b) { return Lower(a.Name) < Lower(b.Name); }));
    auto has = [&](int32_t id) {
        return std::any_of(names.begin(), names.end(), [&](const auto& n) { return n.Id == id; });
    };
    struct Case { int32_t Id; const char* Why; };
    // An id holds the primary language in its low ten bits and the sub-language above them: 0x540A
    // is 21 * 1024 + 10, so sub-language 21 of primary language 10.
    for (const Case& c : std::vector<Case>{
             {0x0409, "English (United States)"},
             {0x0436, "primary language 54"},
             {0x540A, "Spanish sub-language 21"},
             {0x085F, "sub-language 2 without a sub-language 1"},
             {0x4009, "English (India) lies past the gap at English sub-language 14"},
             {0x0461, "Nepali, primary language 97, the last"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_TRUE(has(c.Id));
    }
    EXPECT_EQ(m_manager.LanguageName(0x0407), LocaleLanguageName(0x0407));
}

TEST_F(LangManagerTest, LanguageName) {
    m_manager.Load(m_store);
    struct Case { int32_t Id; std::string Name; };
    for (const Case& c : std::vector<Case>{
             {kNoLanguage, "<none>"},
             {1024, "<none>"},
             {0x0409, LocaleLanguageName(0x0409)},
             {0x7777, "<Another language (ID: 30583)>"},
             {0, "<Another language (ID: 0)>"}}) {
        SCOPED_TRACE(c.Id);
        EXPECT_EQ(m_manager.LanguageName(c.Id), c.Name);
    }
}

TEST_F(LangManagerTest, HistoryKeepsEightMostRecentFirst) {
    // Small numbers will do as ids here, because the history takes them without asking whether
    // they name a language.
    for (int32_t id = 1; id <= 8; ++id)
        m_manager.AddToHistory(id);
    EXPECT_EQ(m_manager.History(), (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    m_manager.AddToHistory(9);
    EXPECT_EQ(m_manager.History(), (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2})) << "the oldest drops out";
    m_manager.AddToHistory(5);
    EXPECT_EQ(m_manager.History(), (std::vector<int32_t>{5, 9, 8, 7, 6, 4, 3, 2})) << "moved, not repeated";
    m_manager.AddToHistory(5);
    EXPECT_EQ(m_manager.History().size(), 8u);
}

TEST_F(LangManagerTest, HistoryWithoutStoredCountStartsFromDefaults) {
    SetSpellCheckerLanguagesSource([] { return std::vector<int32_t>{0x040C, 0x0409, 0x0407}; });
    m_manager.Load(m_store);
    EXPECT_EQ(m_manager.History(), (std::vector<int32_t>{0x040C, 0x0409, 0x0407}))
        << "the first spell checker's language in front; the user's German merged into it";

    TLangManager withoutSpellCheckers;
    SetSpellCheckerLanguagesSource({});
    // With the source emptied before this Load, the de-DE user locale alone supplies the default.
    withoutSpellCheckers.Load(m_store);
    EXPECT_EQ(withoutSpellCheckers.History(), (std::vector<int32_t>{0x0407}));
}

TEST_F(LangManagerTest, HistorySavesAndLoadsBack) {
    // Added oldest first, so 0x0409 ends up in front and is saved under A.
    for (int32_t id : {0x0419, 0x0407, 0x0409})
        m_manager.AddToHistory(id);
    m_manager.Save(m_store);
    const auto& section = m_store.Values["LangHistory"];
    EXPECT_EQ(section, (std::map<std::string, int32_t>{{"A", 0x0409}, {"B", 0x0407}, {"C", 0x0419}, {"Count", 3}}));

    TLangManager loaded;
    loaded.Load(m_store);
    EXPECT_EQ(loaded.History(), m_manager.History());
}

TEST_F(LangManagerTest, StoredHistoryIsReadWithinItsLimits) {
    struct Case { std::map<std::string, int32_t> Stored; std::vector<int32_t> History; const char* Why; };
    // A Count of 0 differs from no Count at all, which brings in the defaults. In the last row the
    // ninth entry, I, is stored but stays unread.
    for (const Case& c : std::vector<Case>{
             {{{"Count", 0}}, {}, "an empty history stays empty: no defaults"},
             {{{"Count", 2}, {"A", 1}, {"B", 1}}, {1}, "a repeated id once"},
             {{{"Count", 3}, {"A", 7}, {"C", 9}}, {7, 9}, "a lost entry is skipped"},
             {{{"Count", 50}, {"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}, {"F", 6}, {"G", 7}, {"H", 8},
               {"I", 9}},
              {1, 2, 3, 4, 5, 6, 7, 8},
              "no more than eight entries are read"}}) {
        SCOPED_TRACE(c.Why);
        TMemoryStore store;
        store.Values["LangHistory"] = c.Stored;
        TLangManager manager;
        manager.Load(store);
        EXPECT_EQ(manager.History(), c.History);
    }
}

TEST(LangManagerStaticTest, FindCountedLanguage) {
    const TLangSpecificFlags records[] = {
        {7, 0, {"", "", ""}}, {12, 3, {"a", "b", "c"}}, {7, 1, {"x", "", ""}}, {10, 1, {"y", "", ""}}};
    struct Case { int32_t Language; int32_t Index; const char* Why; };
    // The primary language is the id's low ten bits: 0x0807 gives 7, whose record at index 0 holds
    // a count of 0, so the search goes on to index 2. 0x0409 gives 9, which no record has.
    for (const Case& c : std::vector<Case>{
             {0x040C, 1, "by the primary language of an id"},
             {0x0807, 2, "a record without flags is passed over"},
             {10, 3, "a bare primary language number"},
             {0x0409, -1, "none"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(TLangManager::FindCountedLanguage(records, c.Language), c.Index);
    }
    EXPECT_EQ(TLangManager::FindCountedLanguage(kAutocorrectLangFlags, 0x040C), 0);
}
