/*
 * Checks the style list: binding built-in names, merging formats along based-on chains, searching,
 * deleting, importing from another list and describing styles in words. Styles refer to each other
 * by position in their list, so many tests compare indexes after styles were added or removed.
 * EffectiveFormats starts from defaults or from undefined slots and lays the chain over them, the
 * style itself last. The list fixtures install global callbacks and take them out again, while the
 * manager tests run on the shared services.
 */
#include "document/Styles.h"

#include "document/Document.h"
#include "document/FormatDescription.h"
#include "document/PaperSizes.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Environment.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <tuple>
#include <vector>

namespace {

// An index of -1 means no base or no next style. An index may also name a style added later, or
// none at all; loops and broken links are built that way. Tests keep the returned reference across
// further adds, so the list must hold each style at a fixed address.
TStyle& AddStyle(TStyleList& list, const std::string& key, int32_t basedOn = -1, int32_t next = -1) {
    auto style = std::make_unique<TStyle>(&list);
    style->KeyName = key;
    style->DisplayName = key;
    style->BasedOn = basedOn;
    style->NextStyle = next;
    return list[list.Add(std::move(style))];
}

// What a list is compared by: names, links, hot key and both formats of each
// style in order.
using TStyleRow = std::tuple<std::string, std::string, int32_t, int32_t, int32_t, int32_t,
                             decltype(TCharFormat::Slot), decltype(TParFormat::Slot)>;

// Leaves out Owner, SourceNumber and SourceStyleId, so two lists can compare equal although these
// differ. The rows are copies and stay as they were when the list changes later.
std::vector<TStyleRow> Snapshot(const TStyleList& list) {
    std::vector<TStyleRow> rows;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TStyle& s = list[i];
        rows.emplace_back(s.KeyName, s.DisplayName, s.BuiltInId, s.BasedOn, s.NextStyle, s.HotKey, s.CharFormat.Slot,
                          s.ParFormat.Slot);
    }
    return rows;
}

std::vector<std::string> KeyNames(const TStyleList& list) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.Count(); ++i)
        names.push_back(list[i].KeyName);
    return names;
}

// A style's kParStyle slot repeats its own index, so whatever adds, moves or removes styles has to
// renumber it.
void ExpectSlot14IsPosition(const TStyleList& list) {
    for (int32_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list[i].ParFormat[kParStyle], i) << "style " << i;
}

// Locale pinned so that case rules are the same everywhere; the effective
// formats start from the engine's defaults.
class StyleListTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SetUserLocaleTagOverride("en-US");
        InitDefaultFormats(1033);
    }
    // Services, list queries and the locale override are global; empty ones are put back so that
    // no callback of one test reaches the next.
    void TearDown() override {
        SetStyleServices({});
        SetAutoListQueries({});
        platform::SetUserLocaleTagOverride("");
    }
    TStyleList m_list;
};

// --- Built-in names and binding ----------------------------------------------

TEST(BuiltInStyleNamesTest, TableRows) {
    struct Case {
        int32_t Id;
        const char* Name;
    };
    // The rows sample the ends of the numbered runs, such as 1 and 9 for headings and 19 to 27
    // closing with "TOC 9". An id outside the table, 92 or -1, gives an empty name, not a failure.
    for (const Case& c : std::vector<Case>{{0, "Normal"},           {1, "Heading 1"},          {9, "Heading 9"},
                                           {10, "Index 1"},         {27, "TOC 9"},             {28, "Normal Indent"},
                                           {46, "TOA Heading"},     {47, "List"},              {48, "List 2"},
                                           {51, "List 5"},          {52, "List Bullet"},       {57, "List Number"},
                                           {61, "List Number 5"},   {62, "Title"},             {65, "Default Paragraph Font"},
                                           {68, "List Continue"},   {72, "List Continue 5"},   {73, "Message Header"},
                                           {84, "Block Text"},      {90, "Plain Text"},        {91, "TOC Title"},
                                           {92, ""},                {-1, ""}}) {
        SCOPED_TRACE(c.Id);
        EXPECT_EQ(BuiltInStyleKeyName(c.Id), c.Name);
        EXPECT_EQ(BuiltInStyleDisplayName(c.Id), c.Name);
    }
}

// Binding goes by the key name alone. "heading 3" gets id 3, the table's spelling for both names,
// and outline level 2, one less than its heading number, in place of the 7 set here. The id 12
// given to "My Style" is reset to -1 because no built-in style has that name, and "Heading 10" is
// past the last heading.
TEST_F(StyleListTest, BindingMatchesKeyNamesIgnoringCase) {
    AddStyle(m_list, "heading 3").ParFormat[kParOutlineLevel] = 7;
    AddStyle(m_list, "My Style").BuiltInId = 12;
    AddStyle(m_list, "TOC TITLE");
    AddStyle(m_list, "Heading 10");
    TImportStylesInfo nothing(m_list);
    ASSERT_TRUE(m_list.Import(nothing, false)); // an empty import binds the list again

    EXPECT_EQ(m_list[0].BuiltInId, 3);
    EXPECT_EQ(m_list[0].KeyName, "Heading 3");
    EXPECT_EQ(m_list[0].DisplayName, "Heading 3");
    EXPECT_EQ(m_list[0].ParFormat[kParOutlineLevel], 2);
    EXPECT_TRUE(m_list[0].IsHeading());
    EXPECT_EQ(m_list[1].BuiltInId, -1);
    EXPECT_EQ(m_list[1].DisplayName, "My Style");
    EXPECT_EQ(m_list[2].BuiltInId, 91);
    EXPECT_EQ(m_list[2].KeyName, "TOC Title");
    EXPECT_FALSE(m_list[2].IsHeading());
    EXPECT_EQ(m_list[3].BuiltInId, -1);
}

// The ids stand on either side of each change tested: 0 and 1, 27 and 28, 44 and 45, 45 and 46, 46
// and 47. A style that is not built in, -1, keeps its case.
TEST_F(StyleListTest, NamesTheRtfWriterLowerCases) {
    TStyle style(&m_list);
    for (auto [id, lower] : std::vector<std::pair<int32_t, bool>>{
             {-1, false}, {0, false}, {1, true}, {27, true}, {28, false}, {44, true}, {45, false}, {46, true},
             {47, false}, {91, false}}) {
        style.BuiltInId = id;
        EXPECT_EQ(style.UsesLowerCaseName(), lower) << id;
    }
}

// Names match in full and without regard to case, accented letters included: the bytes EA and CA
// are taken as one letter. "Titre 22" does not fall back to "Titre 2", and an English name gives
// an empty result. In "d\xE9" "faut" the literal is split because the letters f and a are hex
// digits and would otherwise be read as part of the escape.
TEST_F(StyleListTest, FrenchNamesGiveDisplayNames) {
    struct Case {
        const char* French;
        const char* Display;
    };
    for (const Case& c : std::vector<Case>{{"titre 2", "Heading 2"},
                                           {"TITRE 2", "Heading 2"},
                                           {"En-t\xEAte", "Header"},
                                           {"EN-T\xCATE", "Header"},
                                           {"Liste \xE0 puces 3", "List Bullet 3"},
                                           {"police par d\xE9" "faut", "Default Paragraph Font"},
                                           {"Normal centr\xE9", "Block Text"},
                                           {"titre tm", "TOC Title"},
                                           {"tm 9", "TOC 9"},
                                           {"Titre", "Title"},
                                           {"Titre 22", ""},
                                           {"Heading 2", ""},
                                           {"", ""}}) {
        SCOPED_TRACE(c.French);
        EXPECT_EQ(FrenchStyleNameToDisplayName(c.French), c.Display);
    }
}

// --- Effective formats -------------------------------------------------------

TEST_F(StyleListTest, EffectiveFormatsOverTheDocumentDefaults) {
    // The child's result is the defaults, then Normal's font and size, then its own bold. Some
    // slots do not follow the defaults: language and group are left undefined, widow control is 0,
    // kParStyle is the child's own index 1, and a style with no outline level or list of its own
    // gets body text and level 0.
    TStyle& normal = AddStyle(m_list, "Normal", -1, 0);
    normal.CharFormat[kCharFont] = 3;
    normal.CharFormat[kCharSize] = 20;
    TStyle& child = AddStyle(m_list, "Child", 0, 0);
    child.CharFormat[kCharBold] = 1;

    TCharFormat c;
    TParFormat p;
    child.EffectiveFormats(&c, &p, 0);
    TCharFormat expectedChar = DefaultCharFormat();
    expectedChar[kCharFont] = 3;
    expectedChar[kCharSize] = 20;
    expectedChar[kCharBold] = 1;
    expectedChar[kCharLanguage] = kUndefinedAttr;
    EXPECT_EQ(c.Slot, expectedChar.Slot);
    TParFormat expectedPar = DefaultParFormat();
    expectedPar[kParWidowControl] = 0;
    expectedPar[kParGroup] = kUndefinedAttr;
    expectedPar[kParStyle] = 1;
    expectedPar[kParOutlineLevel] = kBodyTextLevel;
    expectedPar[kParListLevel] = 0;
    EXPECT_EQ(p.Slot, expectedPar.Slot);

    // A null pointer leaves that format out. With kEffectiveKeepLanguage the language slot keeps
    // the default's value instead of being opened.
    child.EffectiveFormats(&c, nullptr, kEffectiveKeepLanguage);
    EXPECT_EQ(c[kCharLanguage], DefaultCharFormat()[kCharLanguage]);

    // From undefined: only what the chain sets, the list level left open.
    child.EffectiveFormats(&c, &p, kEffectiveFromUndefined);
    TCharFormat onlyChain;
    ResetCharFormat(onlyChain);
    onlyChain[kCharFont] = 3;
    onlyChain[kCharSize] = 20;
    onlyChain[kCharBold] = 1;
    EXPECT_EQ(c.Slot, onlyChain.Slot);
    EXPECT_EQ(p[kParOutlineLevel], kUndefinedAttr);
    EXPECT_EQ(p[kParListLevel], kUndefinedAttr);
    EXPECT_EQ(p[kParLineSpacing], kUndefinedAttr);
    // Two slots are filled even when starting from undefined: the style's own index and, since it
    // has no list, kNoAutoList.
    EXPECT_EQ(p[kParStyle], 1);
    EXPECT_EQ(p[kParList], kNoAutoList);
}

// These slots are not inherited: the child of a style with outline level 2 and list 5 is body text
// without a list, while the base itself shows all three values.
TEST_F(StyleListTest, OutlineLevelAndListAreTheStylesOwn) {
    TStyle& base = AddStyle(m_list, "Base");
    base.ParFormat[kParOutlineLevel] = 2;
    base.ParFormat[kParList] = 5;
    base.ParFormat[kParListLevel] = 3;
    TStyle& child = AddStyle(m_list, "Child", 0);
    TParFormat p;
    child.EffectiveFormats(nullptr, &p, 0);
    EXPECT_EQ(p[kParOutlineLevel], kBodyTextLevel);
    EXPECT_EQ(p[kParList], kNoAutoList);
    EXPECT_EQ(p[kParListLevel], 0) << "a style without a list is at level 0";
    base.EffectiveFormats(nullptr, &p, 0);
    EXPECT_EQ(p[kParOutlineLevel], 2);
    EXPECT_EQ(p[kParList], 5);
    EXPECT_EQ(p[kParListLevel], 3);
}

// A negative first-line indent is a hang, and the left indent has to grow by it. From first -360
// and left 1080, a new first of -720 gives 1080 - 360 + 720 = 1440, and a first of 360 gives 1080
// - 360 = 720. A new left of 2000 under an inherited hang of 360 becomes 2360. An old first line
// that is positive or undefined takes nothing off. Sums past 32 bits stop at INT32_MAX.
TEST_F(StyleListTest, IndentsMergeAsAPair) {
    struct Case {
        int32_t ParentFirst, ParentLeft, ChildFirst, ChildLeft;
        int32_t First, Left;
        const char* Why;
    };
    const int32_t u = kUndefinedAttr;
    for (const Case& c : std::vector<Case>{
             {-360, 1080, -720, u, -720, 1440, "a deeper hang keeps the text where it was"},
             {-360, 1080, 360, u, 360, 720, "a positive first line gives back the old hang"},
             {360, 1080, -720, u, -720, 1800, "the old first line was not hanging"},
             {-360, 1080, u, 2000, -360, 2360, "a new left indent keeps the inherited hang"},
             {360, 1080, u, 2000, 360, 2000, "a new left indent under an indented first line"},
             {-360, 1080, 100, 200, 100, 200, "both set replace both"},
             {-360, 1080, u, u, -360, 1080, "neither set keeps both"},
             {u, u, -720, u, -720, u, "an open pair takes the style's as it is"},
             {u, 500, -720, u, -720, 1220, "an open first line never counts as a hang"},
             {-2147483000, 2147483000, u, 2147483000, -2147483000, INT32_MAX, "damaged sums stay within 32 bits"},
         }) {
        SCOPED_TRACE(c.Why);
        TStyleList list;
        TStyle& parent = AddStyle(list, "Parent");
        parent.ParFormat[kParFirstIndent] = c.ParentFirst;
        parent.ParFormat[kParLeftIndent] = c.ParentLeft;
        TStyle& child = AddStyle(list, "Child", 0);
        child.ParFormat[kParFirstIndent] = c.ChildFirst;
        child.ParFormat[kParLeftIndent] = c.ChildLeft;
        TParFormat p;
        child.EffectiveFormats(nullptr, &p, kEffectiveFromUndefined);
        EXPECT_EQ(p[kParFirstIndent], c.First);
        EXPECT_EQ(p[kParLeftIndent], c.Left);
    }
}

TEST_F(StyleListTest, ListIndentsFromTheStylesLevel) {
    // List 1 is single-level, list 2 an outline list; levels give first-line
    // indent -10 * (level + 1) and left indent 100 * (level + 1).
    SetAutoListQueries({[](TAutoListHandle list) { return list == 1 ? 1 : 2; },
                        [](TAutoListHandle, int32_t level, int32_t& first, int32_t& left) {
                            first = -10 * (level + 1);
                            left = 100 * (level + 1);
                            return true;
                        }});
    // The style has indents of its own, 5 and 6, which the list's replace only when the flag is
    // given and there is a list. Level 3 of the outline list gives -10 * 4 = -40 and 100 * 4 =
    // 400. A single-level list is asked for level 0 whatever the style's level, hence -10 and 100.
    TStyle& style = AddStyle(m_list, "Listed");
    style.ParFormat[kParFirstIndent] = 5;
    style.ParFormat[kParLeftIndent] = 6;
    style.ParFormat[kParListLevel] = 3;
    struct Case {
        TAutoListHandle List;
        uint32_t Flags;
        int32_t First, Left;
    };
    for (const Case& c : std::vector<Case>{{2, kEffectiveListIndents, -40, 400},
                                           {1, kEffectiveListIndents, -10, 100},
                                           {2, 0, 5, 6},
                                           {kNoAutoList, kEffectiveListIndents, 5, 6}}) {
        SCOPED_TRACE(c.List);
        style.ParFormat[kParList] = c.List;
        TParFormat p;
        style.EffectiveFormats(nullptr, &p, c.Flags);
        EXPECT_EQ(p[kParFirstIndent], c.First);
        EXPECT_EQ(p[kParLeftIndent], c.Left);
    }
}

// Regression: a document's styles started from the engine's defaults, not
// from the default font and size its file gave.
class DocumentStylesTest : public SharedServicesTest {};

// Defaults are taken slot by slot: the document's value if it is set, else the engine's. The
// document gives size 30, which the description shows as 15 because sizes are stored in half
// points. A list without a document uses the engine's defaults alone.
TEST_F(DocumentStylesTest, DocumentDefaultsComeFromTheDocument) {
    TDoc document;
    document.DefaultCharFormat[kCharSize] = 30;
    document.DefaultCharFormat[kCharBold] = kUndefinedAttr;
    TStyleList list(&document);
    TStyle& plain = AddStyle(list, "Plain");
    TCharFormat c;
    TParFormat p;
    plain.EffectiveFormats(&c, &p, 0);
    EXPECT_EQ(c[kCharSize], 30);
    EXPECT_EQ(c[kCharBold], DefaultCharFormat()[kCharBold]) << "an open slot of the document's takes the engine's";
    EXPECT_EQ(p[kParSpaceAfter], DefaultParFormat()[kParSpaceAfter]);
    EXPECT_NE(plain.Description(TWithBase::Yes).find("15"), std::string::npos)
        << "the description names the document's size: " << plain.Description(TWithBase::Yes);

    TStyleList withoutDocument;
    AddStyle(withoutDocument, "No document").EffectiveFormats(&c, &p, 0);
    EXPECT_EQ(c[kCharSize], DefaultCharFormat()[kCharSize]);
}

// A damaged document may hold a based-on chain that returns to itself; every
// walk along it must end.
// The whole list at once gives what each style gives alone, for plain
// chains, a loop with a style leading into it, a style based on itself and a
// link past the end of the list, under every flag.
TEST_F(StyleListTest, AllEffectiveFormatsEqualEachStylesOwn) {
    // Entry i is the base of style i. Styles 3, 4 and 5 form a loop (3 to 4 to 5 to 3), 6 leads
    // into it, 7 is its own base and 8 points to 99, past the end. The different remainders below
    // set each slot on some styles and leave it open on others, so inherited and own values mix
    // along a chain.
    const std::vector<int32_t> bases{-1, 0, 1, 4, 5, 3, 3, 7, 99, 2};
    for (size_t i = 0; i < bases.size(); ++i) {
        TStyle& style = AddStyle(m_list, "S" + std::to_string(i), bases[i]);
        style.CharFormat[kCharSize] = i % 3 == 0 ? static_cast<int32_t>(20 + i) : kUndefinedAttr;
        style.CharFormat[kCharBold] = i % 2 ? 1 : kUndefinedAttr;
        style.ParFormat[kParLeftIndent] = i % 4 == 1 ? static_cast<int32_t>(100 * i) : kUndefinedAttr;
        style.ParFormat[kParSpaceBefore] = i % 5 == 2 ? static_cast<int32_t>(10 * i) : kUndefinedAttr;
    }
    for (const uint32_t flags : {0u, kEffectiveFromUndefined, kEffectiveKeepLanguage | kEffectiveListIndents}) {
        SCOPED_TRACE(flags);
        std::vector<TCharFormat> chars;
        std::vector<TParFormat> pars;
        m_list.AllEffectiveFormats(&chars, &pars, flags);
        ASSERT_EQ(chars.size(), bases.size());
        ASSERT_EQ(pars.size(), bases.size());
        for (int32_t i = 0; i < m_list.Count(); ++i) {
            SCOPED_TRACE(i);
            TCharFormat c;
            TParFormat p;
            m_list[i].EffectiveFormats(&c, &p, flags);
            EXPECT_EQ(c.Slot, chars[static_cast<size_t>(i)].Slot);
            EXPECT_EQ(p.Slot, pars[static_cast<size_t>(i)].Slot);
        }
    }
    std::vector<int32_t> ancestors;
    m_list.GetAncestors(6, ancestors);
    EXPECT_EQ(ancestors, (std::vector<int32_t>{3, 4, 5})) << "into the loop, once round it";
}

// A is based on C, C on B and B on A. From A the walk collects C and B and stops when it meets A
// again; the formats are then applied from the far end: B, C, A. So bold is A's 1 over B's 0,
// italic comes from B and size 30 from C. A style based on itself has neither ancestors nor
// children.
TEST_F(StyleListTest, CircularBasedOnChainsEnd) {
    TStyle& a = AddStyle(m_list, "A", 2);
    a.CharFormat[kCharBold] = 1;
    TStyle& b = AddStyle(m_list, "B", 0);
    b.CharFormat[kCharBold] = 0;
    b.CharFormat[kCharItalic] = 1;
    TStyle& c = AddStyle(m_list, "C", 1);
    c.CharFormat[kCharSize] = 30;
    TStyle& self = AddStyle(m_list, "Self", 3);
    self.CharFormat[kCharSize] = 40;

    TCharFormat f;
    a.EffectiveFormats(&f, nullptr, kEffectiveFromUndefined);
    EXPECT_EQ(f[kCharBold], 1) << "the style itself is applied last";
    EXPECT_EQ(f[kCharItalic], 1);
    EXPECT_EQ(f[kCharSize], 30);
    self.EffectiveFormats(&f, nullptr, kEffectiveFromUndefined);
    EXPECT_EQ(f[kCharSize], 40);

    std::vector<int32_t> ancestors;
    m_list.GetAncestors(0, ancestors);
    EXPECT_EQ(ancestors, (std::vector<int32_t>{2, 1}));
    ancestors.clear();
    m_list.GetAncestors(3, ancestors);
    EXPECT_TRUE(ancestors.empty());

    std::vector<int32_t> children;
    m_list.GetChildren(0, children, TStyleList::TRecursive::Yes);
    EXPECT_EQ(children, (std::vector<int32_t>{1, 2}));
    children.clear();
    m_list.GetChildren(3, children, TStyleList::TRecursive::Yes);
    EXPECT_TRUE(children.empty());

    EXPECT_FALSE(self.Description(TWithBase::Yes).empty());
}

// Index 40 does not exist, so the chain ends at once: the style counts as having no base and keeps
// its own format.
TEST_F(StyleListTest, BasedOnOutsideTheListEndsTheChain) {
    TStyle& style = AddStyle(m_list, "Lost", 40);
    style.CharFormat[kCharBold] = 1;
    TCharFormat f;
    style.EffectiveFormats(&f, nullptr, kEffectiveFromUndefined);
    EXPECT_EQ(f[kCharBold], 1);
    std::vector<int32_t> ancestors;
    m_list.GetAncestors(0, ancestors);
    EXPECT_TRUE(ancestors.empty());
    EXPECT_EQ(style.BaseStyle(), nullptr);
}

// --- Searches and family -------------------------------------------------------

TEST_F(StyleListTest, SearchesFindTheLastMatch) {
    // Two key names differ only in case and share a hot key, and two styles share built-in id 5;
    // the higher index wins each time. Key name and display name are searched separately: "Shown"
    // is not found as a key name, nor "Other" as a display name.
    AddStyle(m_list, "Quote").HotKey = 0x4B02;
    AddStyle(m_list, "quote").HotKey = 0x4B02;
    AddStyle(m_list, "Other").BuiltInId = 5;
    m_list[2].DisplayName = "Shown";
    AddStyle(m_list, "Fourth").BuiltInId = 5;

    EXPECT_EQ(m_list.IndexOfKeyName("QUOTE"), 1);
    EXPECT_EQ(m_list.IndexOfKeyName("Shown"), -1);
    EXPECT_EQ(m_list.IndexOfName("shown"), 2);
    EXPECT_EQ(m_list.IndexOfName("Other"), -1);
    EXPECT_EQ(m_list.IndexOfHotKey(0x4B02), 1);
    EXPECT_EQ(m_list.IndexOfBuiltIn(5), 3);
    EXPECT_EQ(m_list.IndexOfBuiltIn(6), -1);
    EXPECT_TRUE(m_list.HotKeyUsed(0x4B02));
    EXPECT_FALSE(m_list.HotKeyUsed(0x4C02));
    EXPECT_FALSE(m_list.HotKeyUsed(0)) << "no hot key is never in use, though styles have 0";
    // Hot key 0 is treated differently by the two calls: the search returns the last style that
    // holds 0, while HotKeyUsed says no.
    EXPECT_EQ(m_list.IndexOfHotKey(0), 3);

    // The old entry shows that GetNames replaces the vector's content. Index goes with the display
    // name, so a caller can sort the names and still find the style.
    std::vector<TStyleName> names{{"stale", 9}};
    m_list.GetNames(names);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2].Name, "Shown");
    EXPECT_EQ(names[2].Index, 2);
}

TEST_F(StyleListTest, ChildrenInListOrderWithDescendantsAfterEach) {
    AddStyle(m_list, "Root");        // 0
    AddStyle(m_list, "A", 0);        // 1
    AddStyle(m_list, "B", 0);        // 2
    AddStyle(m_list, "A1", 1);       // 3
    AddStyle(m_list, "B1", 2);       // 4
    AddStyle(m_list, "A1x", 3);      // 5
    // GetChildren appends, so the 99 stays and a caller has to clear the vector between calls. The
    // recursive walk goes depth first: A (1) is followed by A1 (3) and A1x (5) before B (2) comes.
    // Ancestors run from the nearest base outwards.
    std::vector<int32_t> children{99};
    m_list.GetChildren(0, children, TStyleList::TRecursive::No);
    EXPECT_EQ(children, (std::vector<int32_t>{99, 1, 2}));
    children.clear();
    m_list.GetChildren(0, children, TStyleList::TRecursive::Yes);
    EXPECT_EQ(children, (std::vector<int32_t>{1, 3, 5, 2, 4}));
    std::vector<int32_t> ancestors;
    m_list.GetAncestors(5, ancestors);
    EXPECT_EQ(ancestors, (std::vector<int32_t>{3, 1, 0}));
}

// Styles 1 and 3 both have list 4 at level 1 and the first is returned, unlike the name searches,
// which take the last.
TEST_F(StyleListTest, IndexOfListLevelTakesTheFirst) {
    for (auto [list, level] : std::vector<std::pair<int32_t, int32_t>>{{4, 0}, {4, 1}, {5, 1}, {4, 1}}) {
        TStyle& s = AddStyle(m_list, "S" + std::to_string(m_list.Count()));
        s.ParFormat[kParList] = list;
        s.ParFormat[kParListLevel] = level;
    }
    EXPECT_EQ(m_list.IndexOfListLevel(4, 1), 1);
    EXPECT_EQ(m_list.IndexOfListLevel(5, 1), 2);
    EXPECT_EQ(m_list.IndexOfListLevel(5, 0), -1);
}

// Assign first drops what the target held, here "Old". The copies belong to the new list, and the
// fields a reader fills in go back to -1 and an empty string, while names, links, hot key and
// formats are carried over.
TEST_F(StyleListTest, AssignCopiesStylesButNotTheReadersFields) {
    TStyle& s = AddStyle(m_list, "Key");
    s.DisplayName = "Shown";
    s.BuiltInId = 4;
    s.HotKey = 77;
    s.SourceNumber = 12;
    s.SourceStyleId = "id";
    s.CharFormat[kCharBold] = 1;
    AddStyle(m_list, "Second", 0, 0);
    TStyleList copy;
    AddStyle(copy, "Old");
    copy.Assign(m_list);
    EXPECT_EQ(Snapshot(copy), Snapshot(m_list));
    EXPECT_EQ(copy[0].SourceNumber, -1);
    EXPECT_EQ(copy[0].SourceStyleId, "");
    EXPECT_EQ(copy[0].Owner, &copy);
    ExpectSlot14IsPosition(copy);
}

// --- Deleting ------------------------------------------------------------------

TEST_F(StyleListTest, DeletingMovesReferencesDown) {
    // Deleting index 1 turns Child's base of 1 into Doomed's own base, 0. Late's links of 2 and 3
    // point past the removed place and drop by one, to 1 and 2. Indexes below the removed one stay
    // as they are.
    AddStyle(m_list, "Normal", -1, 0); // 0
    AddStyle(m_list, "Doomed", 0, 3);  // 1
    AddStyle(m_list, "Child", 1, 1);   // 2: based on and followed by the doomed style
    AddStyle(m_list, "Late", 2, 3);    // 3
    m_list.Delete(1);
    EXPECT_EQ(KeyNames(m_list), (std::vector<std::string>{"Normal", "Child", "Late"}));
    EXPECT_EQ(m_list[1].BasedOn, 0) << "the child takes the doomed style's base";
    EXPECT_EQ(m_list[1].NextStyle, 0) << "a next style that is gone becomes Normal";
    EXPECT_EQ(m_list[2].BasedOn, 1);
    EXPECT_EQ(m_list[2].NextStyle, 2);
    ExpectSlot14IsPosition(m_list);
}

// With Normal itself gone there is no Normal to take over as next style, so A and B each name
// themselves. A inherits Normal's base of -1, and B's base drops from 1 to 0 as A moves down.
TEST_F(StyleListTest, DeletingNormalMakesItsFollowersFollowThemselves) {
    AddStyle(m_list, "Normal", -1, 0);
    AddStyle(m_list, "A", 0, 0);
    AddStyle(m_list, "B", 1, 0);
    m_list.Delete(0);
    EXPECT_EQ(m_list[0].BasedOn, -1);
    EXPECT_EQ(m_list[0].NextStyle, 0);
    EXPECT_EQ(m_list[1].BasedOn, 0);
    EXPECT_EQ(m_list[1].NextStyle, 1);
    ExpectSlot14IsPosition(m_list);
}

// In the first case Doomed is based on Later at 3. Child is handed that 3, which must then drop to
// 2, since Later moves down as well. In the second case Doomed's base is Doomed itself, so Child
// gets -1 and not an index that now names another style.
TEST_F(StyleListTest, DeletingKeepsEveryReferenceValid) {
    struct Case {
        int32_t DoomedBase;
        int32_t ChildBase;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{3, 2, "a base after the doomed style moves down for its children too"},
                                           {1, -1, "a style based on itself hands its children no base"}}) {
        SCOPED_TRACE(c.Why);
        TStyleList list;
        AddStyle(list, "Normal", -1, 0);
        AddStyle(list, "Doomed", c.DoomedBase, 0);
        AddStyle(list, "Child", 1, 0);
        AddStyle(list, "Later", -1, 0);
        list.Delete(1);
        EXPECT_EQ(list[1].BasedOn, c.ChildBase);
        for (int32_t i = 0; i < list.Count(); ++i)
            EXPECT_TRUE(list[i].BasedOn == -1 || list.ValidIndex(list[i].BasedOn));
    }
    // Index 0 is out of range here because m_list is empty.
    EXPECT_THROW(m_list.Delete(0), std::out_of_range);
}

// --- Importing -----------------------------------------------------------------

// Questions are answered by a script, one answer per question in order.
class StyleImportTest : public StyleListTest {
protected:
    void SetUp() override {
        StyleListTest::SetUp();
        ClearShownMessages();
        MessageDlgInfo() = TMessageDlgInfo{};
        // Each question is recorded in m_asked and answered from the front of m_answers. When the
        // queue is empty the answer is Cancel, so a question a test did not expect makes Import
        // fail instead of passing unseen.
        SetMessageDialog([this](const TShownMessage& m) {
            m_asked.push_back(m);
            if (m_answers.empty())
                return TMessageAnswer(kResultCancel);
            uint16_t answer = m_answers.front();
            m_answers.pop_front();
            return TMessageAnswer(answer);
        });
    }
    void TearDown() override {
        // The installed callback holds this fixture's address, so it is taken out while the
        // fixture still exists.
        SetMessageDialog(nullptr);
        StyleListTest::TearDown();
    }

    // Destination: Normal, Heading 1, Mine. Source: Normal (size 30), Heading 1
    // (bold), Quote based on Extra and followed by itself, Extra.
    // Lists as a document holds them: bound, since a failed import binds
    // again too (an import of nothing only binds).
    void BuildLists() {
        BuildLists(m_list, m_source);
        TImportStylesInfo nothing(m_source);
        ASSERT_TRUE(m_list.Import(nothing, false));
    }
    // Quote and Extra exist only in the source, Mine only in the destination. Quote refers to a
    // style after it, so an import cannot rely on a base being copied first. The differing sizes
    // of Normal, 20 and 30, show which copy a list ended up with.
    static void BuildLists(TStyleList& destination, TStyleList& source) {
        AddStyle(destination, "Normal", -1, 0).CharFormat[kCharSize] = 20;
        AddStyle(destination, "Heading 1", 0, 0);
        AddStyle(destination, "Mine", 0, 0);
        AddStyle(source, "Normal", -1, 0).CharFormat[kCharSize] = 30;
        AddStyle(source, "Heading 1", 0, 0).CharFormat[kCharBold] = 1;
        AddStyle(source, "Quote", 3, 2).CharFormat[kCharItalic] = 1;
        AddStyle(source, "Extra", 0, 0).CharFormat[kCharScale] = 90;
    }

    TImportStylesInfo Info(std::vector<int32_t> chosen, uint8_t mode) { return Info(m_source, chosen, mode); }
    static TImportStylesInfo Info(const TStyleList& source, std::vector<int32_t> chosen, uint8_t mode) {
        TImportStylesInfo info(source);
        info.Mode = mode;
        info.StylesToImport = std::move(chosen);
        return info;
    }

    TStyleList m_source;
    std::deque<uint16_t> m_answers;
    std::vector<TShownMessage> m_asked;
};

// Only Quote is chosen. It is missing and added at 3; its base Extra is missing too and follows at
// 4. Extra's base, Normal, is found by name in the destination, so the link goes to index 0 there.
// Source indexes 3 and 2 thus become 4 and 3 in the copy of Quote.
TEST_F(StyleImportTest, MissingStylesComeWithWhatTheyReferTo) {
    BuildLists();
    TImportStylesInfo info = Info({2}, TImportStylesInfo::kAddMissing);
    ASSERT_TRUE(m_list.Import(info, true));
    EXPECT_EQ(KeyNames(m_list), (std::vector<std::string>{"Normal", "Heading 1", "Mine", "Quote", "Extra"}));
    EXPECT_EQ(info.StylesAdded, (std::vector<int32_t>{3, 4}));
    EXPECT_TRUE(info.StylesReplaced.empty());
    EXPECT_EQ(m_list[3].BasedOn, 4) << "the copy points at the added base";
    EXPECT_EQ(m_list[3].NextStyle, 3) << "a style followed by itself is added once";
    EXPECT_EQ(m_list[4].BasedOn, 0) << "the base's own base is the destination's Normal";
    EXPECT_EQ(m_list[3].CharFormat[kCharItalic], 1);
    EXPECT_EQ(m_list[0].CharFormat[kCharSize], 20) << "mode 0 never replaces";
    EXPECT_EQ(m_list[0].BuiltInId, 0) << "the list is bound again";
    EXPECT_EQ(m_list[3].Owner, &m_list);
    ExpectSlot14IsPosition(m_list);
    EXPECT_TRUE(m_asked.empty());
}

// Questions come in the order of the chosen indexes, Heading 1 before Normal. Normal is both
// chosen and the base of Heading 1, yet it is asked about once. The name starts at position 14,
// right after "Replace style ". StylesReplaced lists only what was answered with Yes.
TEST_F(StyleImportTest, ReplacingAsksWithCancelLast) {
    BuildLists();
    m_answers = {kResultYes, kResultNo};
    TImportStylesInfo info = Info({1, 0}, TImportStylesInfo::kReplaceExisting);
    ASSERT_TRUE(m_list.Import(info, true));
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[0].Text,
              "Replace style \"Heading 1\" in destination style list with corresponding style from source style list?");
    EXPECT_EQ(m_asked[0].Kind, kMsgConfirm);
    EXPECT_EQ(m_asked[0].ButtonOrder.back(), kBtnCancel);
    EXPECT_EQ(m_asked[0].ButtonOrder.size(), 5u);
    EXPECT_EQ(m_asked[1].Text.find("\"Normal\""), 14u);
    EXPECT_EQ(m_list[1].CharFormat[kCharBold], 1) << "Yes replaced Heading 1";
    EXPECT_EQ(m_list[1].ParFormat[kParStyle], 1);
    EXPECT_EQ(m_list[0].CharFormat[kCharSize], 20) << "No kept Normal";
    EXPECT_EQ(info.StylesReplaced, (std::vector<int32_t>{1}));
    EXPECT_TRUE(info.StylesAdded.empty());
}

TEST_F(StyleImportTest, AnswersToAll) {
    struct Case {
        uint16_t Answer;
        size_t Questions;
        std::vector<int32_t> Replaced;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {kResultNoToAll, 1, {}, "No to All stops asking and replaces nothing more"},
             {kResultYesToAll, 1, {1, 0, 3}, "Yes to All replaces the rest without asking"}}) {
        SCOPED_TRACE(c.Why);
        TStyleList destination, source;
        BuildLists(destination, source);
        // With Extra here too, all three chosen styles exist in the destination and would each
        // raise a question. Just one answer is queued, so a second question would be answered with
        // Cancel and the import would fail.
        AddStyle(destination, "Extra");
        m_asked.clear();
        m_answers = {c.Answer};
        TImportStylesInfo info = Info(source, {1, 0, 3}, TImportStylesInfo::kReplaceExisting);
        ASSERT_TRUE(destination.Import(info, true));
        EXPECT_EQ(m_asked.size(), c.Questions);
        EXPECT_EQ(info.StylesReplaced, c.Replaced);
    }
}

// An import is all or nothing: the style added before the question must be gone again after
// Cancel, Esc or the close box. Each pass installs a dialog of its own in place of the fixture's,
// answering with that pass's value.
TEST_F(StyleImportTest, CancelLeavesTheListAsItWas) {
    BuildLists();
    auto before = Snapshot(m_list);
    for (TMessageAnswer answer : {TMessageAnswer(kResultCancel), TMessageAnswer::Esc(), TMessageAnswer::CloseBox()}) {
        m_answers.clear();
        SetMessageDialog([&](const TShownMessage&) { return answer; });
        // Quote would be added first, then Heading 1 is asked about.
        TImportStylesInfo info = Info({2, 1}, TImportStylesInfo::kReplaceExisting);
        EXPECT_FALSE(m_list.Import(info, true));
        EXPECT_EQ(Snapshot(m_list), before);
    }
}

// Heading 1 is the only style chosen, but its base is followed and replaced as well, after it, so
// Normal's size changes from 20 to 30.
TEST_F(StyleImportTest, WithoutAskingMode1ReplacesEverything) {
    BuildLists();
    TImportStylesInfo info = Info({1}, TImportStylesInfo::kReplaceExisting);
    ASSERT_TRUE(m_list.Import(info, false));
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(info.StylesReplaced, (std::vector<int32_t>{1, 0}))
        << "the referred Normal is replaced too unless only chosen styles are";
    EXPECT_EQ(m_list[0].CharFormat[kCharSize], 30);
}

TEST_F(StyleImportTest, ReplaceOnlyChosenLeavesReferredStyles) {
    BuildLists();
    TImportStylesInfo info = Info({1}, TImportStylesInfo::kReplaceExisting);
    info.ReplaceOnlyChosen = 1;
    ASSERT_TRUE(m_list.Import(info, false));
    EXPECT_EQ(info.StylesReplaced, (std::vector<int32_t>{1}));
    EXPECT_EQ(m_list[0].CharFormat[kCharSize], 20);
}

// Quote's base of 17 lies outside the four source styles, which shows only when the link is
// followed, after Quote itself was accepted. The import returns false and the destination is as
// before. A chosen index of -1 fails in the same way.
TEST_F(StyleImportTest, DamagedSourceIndexFailsWithoutChange) {
    BuildLists();
    m_source[2].BasedOn = 17;
    auto before = Snapshot(m_list);
    TImportStylesInfo info = Info({2}, TImportStylesInfo::kAddMissing);
    EXPECT_FALSE(m_list.Import(info, true));
    EXPECT_EQ(Snapshot(m_list), before);
    TImportStylesInfo outside = Info({-1}, TImportStylesInfo::kAddMissing);
    EXPECT_FALSE(m_list.Import(outside, true));
    EXPECT_EQ(Snapshot(m_list), before);
}

// A list handle belongs to one document. An import within the same document keeps handle 6; into
// another it becomes kNoAutoList unless a service translates it. The service set below adds 10, so
// 6 arrives as 16.
TEST_F(StyleImportTest, ListsStayWithinTheirDocument) {
    alignas(8) static char documents[2][8];
    TDoc* first = reinterpret_cast<TDoc*>(documents[0]);
    TDoc* second = reinterpret_cast<TDoc*>(documents[1]);
    TStyleList source(first);
    AddStyle(source, "Listed").ParFormat[kParList] = 6;
    for (auto [destinationDocument, list] : std::vector<std::pair<TDoc*, int32_t>>{{first, 6}, {second, kNoAutoList}}) {
        TStyleList destination(destinationDocument);
        TImportStylesInfo info(source);
        info.StylesToImport = {0};
        ASSERT_TRUE(destination.Import(info, false));
        EXPECT_EQ(destination[0].ParFormat[kParList], list);
    }
    SetStyleServices({{}, [](const TStyleList&, const TStyleList&, TAutoListHandle list) { return list + 10; }});
    TStyleList destination(second);
    TImportStylesInfo info(source);
    info.StylesToImport = {0};
    ASSERT_TRUE(destination.Import(info, false));
    EXPECT_EQ(destination[0].ParFormat[kParList], 16);
}

// --- Descriptions --------------------------------------------------------------

TEST_F(StyleListTest, DescriptionWithBaseAndHotKey) {
    // The measurement option decides how lengths are written; at 1 an indent of 720 reads 0.5". It
    // is a global option, so it is put back to 0 at the end. A style that sets nothing is
    // described by its base's name, or by nothing without the base. The hot key line comes only
    // with the base, and is dropped when the service has no text for the key.
    Options().General.Measurements = 1;
    SetStyleServices({[](int32_t key) { return key == 0x4B02 ? std::string("Ctrl+K") : std::string(); }, {}});
    TStyle& normal = AddStyle(m_list, "Normal", -1, 0);
    normal.CharFormat[kCharBold] = 0;
    TStyle& quote = AddStyle(m_list, "Quote", 0, 0);
    TStyle& bold = AddStyle(m_list, "Bold", 0, 0);
    bold.CharFormat[kCharBold] = 1;
    bold.ParFormat[kParLeftIndent] = 720;
    bold.HotKey = 0x4B02;

    EXPECT_EQ(quote.Description(TWithBase::Yes), "Normal");
    EXPECT_EQ(quote.Description(TWithBase::No), "");
    EXPECT_EQ(bold.Description(TWithBase::Yes), "Normal + bold; left indent: 0.5\"\r\nHot key: Ctrl+K");
    EXPECT_EQ(bold.Description(TWithBase::No), "bold; left indent: 0.5\"");
    quote.HotKey = 0x4B02;
    EXPECT_EQ(quote.Description(TWithBase::Yes), "Normal\r\nHot key: Ctrl+K");
    quote.HotKey = 0x4C02; // no text for this key
    EXPECT_EQ(quote.Description(TWithBase::Yes), "Normal");
    Options().General.Measurements = 0;
}

// --- The manager ---------------------------------------------------------------

class StyleManagerTest : public SharedServicesTest {
protected:
    void SetUp() override {
        // Pinned before the shared services start, so what they build is built under this locale.
        // The style manager exists only between the base fixture's set-up and tear-down, which
        // both ends check.
        platform::SetUserLocaleTagOverride("en-US");
        SharedServicesTest::SetUp();
        ASSERT_NE(StyleManager(), nullptr);
    }
    void TearDown() override {
        SharedServicesTest::TearDown();
        EXPECT_EQ(StyleManager(), nullptr);
        platform::SetUserLocaleTagOverride("");
    }
};

TEST_F(StyleManagerTest, DefaultList) {
    struct Case {
        int32_t Index;
        const char* Name;
        int32_t BuiltInId, BasedOn, Next;
    };
    // The default list has a fixed order: Normal, nine headings, Header, Footer, the table of
    // contents title with its nine levels, and the two note styles. Position and built-in id are
    // separate numbers: Header is at 10 with id 31. The table of contents styles stand alone,
    // without base or next style, and Header, Footer and the note styles are followed by
    // themselves.
    const TStyleList& list = StyleManager()->DefaultStyles();
    ASSERT_EQ(list.Count(), 24);
    for (const Case& c : std::vector<Case>{{0, "Normal", 0, -1, 0},          {1, "Heading 1", 1, 0, 0},
                                           {9, "Heading 9", 9, 0, 0},        {10, "Header", 31, 0, 10},
                                           {11, "Footer", 32, 0, 11},        {12, "TOC Title", 91, -1, -1},
                                           {13, "TOC 1", 19, -1, -1},        {21, "TOC 9", 27, -1, -1},
                                           {22, "Footnote Text", 29, 0, 22}, {23, "Endnote Text", 43, 0, 23}}) {
        SCOPED_TRACE(c.Name);
        const TStyle& s = list[c.Index];
        EXPECT_EQ(s.KeyName, c.Name);
        EXPECT_EQ(s.DisplayName, c.Name);
        EXPECT_EQ(s.BuiltInId, c.BuiltInId);
        EXPECT_EQ(s.BasedOn, c.BasedOn);
        EXPECT_EQ(s.NextStyle, c.Next);
    }
    ExpectSlot14IsPosition(list);

    EXPECT_EQ(list[0].CharFormat[kCharFont], FontManager().TimesNewRomanEntry());
    EXPECT_EQ(list[0].CharFormat[kCharSize], 20);
    // Heading 4 has levels counted from 0, hence 3 and 3, but belongs to no list.
    EXPECT_EQ(list[4].ParFormat[kParOutlineLevel], 3);
    EXPECT_EQ(list[4].ParFormat[kParListLevel], 3);
    EXPECT_EQ(list[4].ParFormat[kParList], kNoAutoList);
    EXPECT_EQ(list[12].Description(TWithBase::No),
              "font size: 12 pt; bold; centered alignment; keep with next paragraph; spacing before: 6 pt");
    // Indents grow with the level: TOC 1 starts at 0 and TOC 3, two levels on, is at 480.
    EXPECT_EQ(list[13].ParFormat[kParLeftIndent], 0);
    EXPECT_EQ(list[15].ParFormat[kParLeftIndent], 480);
    EXPECT_EQ(list[22].CharFormat[kCharSize], 20);
    EXPECT_EQ(list[10].Description(TWithBase::No), "");
}

// A style without a base has no name to start from, so font and size are always given, from the
// defaults where the style leaves them open: "TOC Title" sets no font itself. Size 20 reads as 10
// pt, and the outline level of Heading 1, stored as 0, is shown as 1.
TEST_F(StyleManagerTest, NormalWithoutBaseDescribesFontAndSize) {
    std::string font = FontManager().GetName(*FontManager().Registry()[static_cast<size_t>(
        DefaultCharFormat()[kCharFont])]);
    const TStyleList& list = StyleManager()->DefaultStyles();
    EXPECT_EQ(list[0].Description(TWithBase::Yes), "font: " + font + "; font size: 10 pt");
    EXPECT_EQ(list[12].Description(TWithBase::Yes),
              "font: " + font +
                  "; font size: 12 pt; bold; centered alignment; keep with next paragraph; spacing before: 6 pt");
    EXPECT_EQ(list[1].Description(TWithBase::Yes), "Normal + outline level: 1");
}

// Header sets nothing of its own, so font and size come through from Normal and the rest from the
// defaults.
TEST_F(StyleManagerTest, EffectiveFormatsOfAStyleBasedOnNormal) {
    TStyleList& list = StyleManager()->DefaultStyles();
    TCharFormat c;
    TParFormat p;
    list[10].EffectiveFormats(&c, &p, 0); // Header
    EXPECT_EQ(c[kCharFont], FontManager().TimesNewRomanEntry());
    EXPECT_EQ(c[kCharSize], 20);
    EXPECT_EQ(c[kCharBold], 0);
    EXPECT_EQ(p[kParOutlineLevel], kBodyTextLevel);
    EXPECT_EQ(p[kParListLevel], 0);
}

// Normal is looked for without regard to case, at any position. The list that has "normal" at 1
// gets no second one and keeps size 44, but it is bound again, which corrects the spelling. An
// empty list gets one Normal that is followed by itself.
TEST_F(StyleManagerTest, EnsureNormalStyleAddsOnlyWhenMissing) {
    TStyleList empty;
    StyleManager()->EnsureNormalStyle(empty);
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty[0].KeyName, "Normal");
    EXPECT_EQ(empty[0].BuiltInId, 0);
    EXPECT_EQ(empty[0].NextStyle, 0);
    EXPECT_EQ(empty[0].CharFormat[kCharSize], 20);

    TStyleList hasNormal;
    AddStyle(hasNormal, "Body");
    AddStyle(hasNormal, "normal").CharFormat[kCharSize] = 44;
    StyleManager()->EnsureNormalStyle(hasNormal);
    ASSERT_EQ(hasNormal.Count(), 2);
    EXPECT_EQ(hasNormal[1].CharFormat[kCharSize], 44);
    EXPECT_EQ(hasNormal[1].KeyName, "Normal") << "bound again";
}

TEST_F(StyleManagerTest, SuspendedBindingLeavesNames) {
    TStyleList list;
    AddStyle(list, "heading 2");
    // While SuspendBinding is set, binding leaves the list untouched; nothing is caught up when it
    // is cleared, so the test binds again. The flag lies in the shared manager and is back at 0
    // before the test ends.
    StyleManager()->SuspendBinding = 1;
    StyleManager()->BindBuiltInStyles(list);
    EXPECT_EQ(list[0].BuiltInId, -1);
    EXPECT_EQ(list[0].KeyName, "heading 2");
    StyleManager()->SuspendBinding = 0;
    StyleManager()->BindBuiltInStyles(list);
    EXPECT_EQ(list[0].BuiltInId, 2);
    EXPECT_EQ(list[0].ParFormat[kParOutlineLevel], 1);
}

} // namespace
