/*
 * Checks how candidate base forms are derived from a word, how word groups link related forms, and
 * how two words are judged to be forms of the same one. Derived runs AddInflectionBaseForms and
 * returns the forms in the order they were added, which the tests compare as whole lists or by
 * membership. The groups and the pair cache are looked up by language and reached from both the
 * tests and the code under test, so the fixture empties them before and after each test.
 */
#include "SpellFolder.h"

#include "language/Inflection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglishUS = 1033;
constexpr int32_t kFrench = 1036;

// Passes 7 in as the object and checks that each form carries it back. The forms are neither
// sorted nor made unique, because some callers compare order and repeats. A wrong object is
// reported but the list is still returned.
std::vector<std::string> Derived(const std::string& word, int32_t language = kEnglishUS,
                                 TPrefixStage prefixes = TPrefixStage::Use) {
    std::vector<TInflectedForm> list;
    AddInflectionBaseForms(word, language, 7, list, prefixes);
    std::vector<std::string> forms;
    for (const TInflectedForm& f : list) {
        EXPECT_EQ(f.Object, 7) << f.Form;
        forms.push_back(f.Form);
    }
    return forms;
}

bool Has(const std::vector<std::string>& list, const std::string& form) {
    return std::find(list.begin(), list.end(), form) != list.end();
}

// Each test starts with empty groups for the languages it uses.
class InflectionTest : public SpellFolderTest {
protected:
    // Assigning {} drops the user groups, the built-in groups and the pair cache in one go. With
    // no built-in groups nothing is filtered as known, which is why "wolves" can yield "wolf" in
    // the first test but not once a group holding both is added.
    void SetUp() override {
        SpellFolderTest::SetUp();
        InflectionData(kEnglishUS) = {};
        InflectionData(kFrench) = {};
    }
    void TearDown() override {
        InflectionData(kEnglishUS) = {};
        InflectionData(kFrench) = {};
        SpellFolderTest::TearDown();
    }
};

TEST_F(InflectionTest, RulesDeriveTheFormsAWordMayComeFrom) {
    // Present and Absent name just the forms that matter to a case. Further derived forms are
    // accepted, provided they are long enough.
    struct Case {
        const char* Word;
        std::vector<std::string> Present, Absent;
        const char* Why;
    };
    // The rules chain: "wolves" without es gives "wolv", and turning its v into f gives "wolf".
    // "unhappiness" loses un, then ness leaves "happi", and i to y gives "happy".
    for (const Case& c : std::vector<Case>{
             {"wolves", {"wolves", "wolv", "wolve", "wolvy", "wolf", "wolfe"}, {}, "suffix es, then v becomes f"},
             {"cities", {"cities", "citi", "citie", "city"}, {}, "suffix es, then i becomes y"},
             {"running", {"runn", "runne", "runny"}, {"run"}, "doubled consonant; run is shorter than 4"},
             {"panicking", {"panick", "panic", "panicke", "panicky"}, {}, "ck loses its k"},
             {"abolition", {"aboli", "abolish"}, {}, "tion after i gives sh"},
             {"unhappiness", {"happiness", "happy"}, {}, "the prefix un comes off, then ness and i to y"},
             {"claustrophobia", {"claustrophobe"}, {}, "replacement ending"},
             {"policemen", {"policeman"}, {}, "men becomes man"},
             {"photography", {"fotografy"}, {}, "every ph becomes f"},
             {"Closed", {"closed", "close"}, {"Closed"}, "the word comes lower case; ed after e keeps the e"}}) {
        SCOPED_TRACE(c.Why);
        const std::vector<std::string> forms = Derived(c.Word);
        // Without this check an empty list would satisfy the Absent and length checks without
        // testing them.
        ASSERT_FALSE(forms.empty());
        for (const std::string& f : c.Present)
            EXPECT_TRUE(Has(forms, f)) << f;
        for (const std::string& f : c.Absent)
            EXPECT_FALSE(Has(forms, f)) << f;
        for (const std::string& f : forms)
            EXPECT_GE(f.size(), 4u) << f << " passed the length filter";
    }
}

TEST_F(InflectionTest, ShortWordsAndOtherLanguagesDeriveLittle) {
    EXPECT_TRUE(Derived("cat").empty()) << "three letters derive nothing and are filtered themselves";
    // The exact list is compared, so the repeated "chats" is part of the expectation. "chat" has
    // four letters and just passes the length filter.
    EXPECT_EQ(Derived("chats", kFrench), (std::vector<std::string>{"chats", "chats", "chat"}))
        << "French only drops the plural s";
    EXPECT_EQ(Derived("amis", kFrench), (std::vector<std::string>{"amis", "amis"}))
        << "ami is shorter than 4 and filtered like every other form";
    EXPECT_EQ(Derived("Hauser", 1031), std::vector<std::string>{"hauser"}) << "no rules for German";
}

TEST_F(InflectionTest, PrefixStageCanBeSkippedAndKnownFormsAreFiltered) {
    EXPECT_TRUE(Has(Derived("unhappiness"), "happiness"));
    // The line above shows that "happiness" is derived with prefixes in use, so its absence here
    // comes from skipping that stage.
    EXPECT_FALSE(Has(Derived("unhappiness", kEnglishUS, TPrefixStage::Skip), "happiness"));
    // Both members of the group are filtered, even the word that was asked about. "wolfe" is in no
    // group and stays.
    InflectionData(kEnglishUS).BuiltInGroups.AddGroup("wolf, wolves", kEnglishUS);
    const std::vector<std::string> forms = Derived("wolves");
    EXPECT_FALSE(Has(forms, "wolf")) << "the built-in groups know it";
    EXPECT_FALSE(Has(forms, "wolves"));
    EXPECT_TRUE(Has(forms, "wolfe"));
}

TEST_F(InflectionTest, RelatedFormsFollowTheUsersGroups) {
    TInflectionData& data = InflectionData(kEnglishUS);
    data.UserGroups.AddGroup("go, went", kEnglishUS);
    data.UserGroups.AddGroup("went, gone", kEnglishUS); // went stays indexed to its first group
    data.BuiltInGroups.AddGroup("mouse, mice", kEnglishUS);
    std::vector<std::string> related;
    // "gone" is found in the second group and brings "went"; "went" is indexed to the first group
    // and brings "go".
    CollectRelatedForms("gone", related, kEnglishUS);
    EXPECT_EQ(related, (std::vector<std::string>{"went", "go", "gone"}))
        << "went came from a user group and was followed to go; the word itself comes last";

    // Emptied so that the second comparison sees no forms from the first query.
    related.clear();
    CollectRelatedForms("Mice", related, kEnglishUS);
    // The group holds "mice", so the lookup ignores case, yet the word itself comes back with the
    // capital it was asked with.
    EXPECT_EQ(related, (std::vector<std::string>{"mouse", "Mice"})) << "built-in groups are not followed further";
}

TEST_F(InflectionTest, SameWordAnswersAndRemembersThePair) {
    English({"city", "wolf", "close", "table", "Bill", "bill"});
    struct Case { const char* A; const char* B; bool Same; };
    for (const Case& c : std::vector<Case>{{"city", "cities", true},
                                          {"wolves", "wolf", true},
                                          {"closing", "close", true},
                                          {"table", "cities", false},
                                          {"wolf", "wolf", true}}) {
        SCOPED_TRACE(std::string(c.A) + "/" + c.B);
        EXPECT_EQ(AreInflectedForms(c.A, c.B, kEnglishUS), c.Same);
        // The key joins the words in the order they were passed, as in "city/cities". at() throws
        // when the pair was not recorded, so a missing entry fails the test as well as a wrong
        // one.
        EXPECT_EQ(InflectionData(kEnglishUS).PairCache.at(std::string(c.A) + "/" + c.B), c.Same);
    }
    // A cached answer wins over the rules.
    InflectionData(kEnglishUS).PairCache["table/tables"] = false;
    // The arguments must stand in the same order as in the planted key "table/tables", or the
    // cached entry would not be the one found.
    EXPECT_FALSE(AreInflectedForms("table", "tables", kEnglishUS));
}

TEST_F(InflectionTest, CaseClasses) {
    struct Case { const char* Word; int32_t Class; };
    // By these cases, 0 means no capitals, 1 a capital in first place only, 3 all capitals and 2
    // any other mixture. "42" has no letters and counts as 0.
    for (const Case& c : std::vector<Case>{{"house", 0}, {"House", 1}, {"HOUSE", 3}, {"McDonald", 2}, {"hOuse", 2}, {"42", 0}}) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(WordCaseClass(c.Word, kEnglishUS), c.Class);
    }
}

} // namespace
