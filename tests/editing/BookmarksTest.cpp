/*
 * Loads scripted documents with bookmarks and checks naming, adding, ordering, navigating and
 * deleting. Bookmarks are field marks found through a name index, so a test loads a document, sets
 * a selection or caret, calls the function and then reads the index or the mark's range. Lookups
 * by name ignore case. The order of the index is a setting that outlasts a single document, which
 * is why the fixture puts it back after each test.
 */
#include "editing/Bookmarks.h"

#include "document/DocScript.h"
#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "editing/Marks.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TFragment Frag(int32_t sp, int32_t so, int32_t ep, int32_t eo) {
    return TFragment{TTextPos{sp, so, 0, 0}, TTextPos{ep, eo, 0, 0}};
}

// Holds one document per test. Load replaces it, and the helpers below work on whichever document
// was loaded last, so Load has to come first.
class BookmarksTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        InstallEditing();
    }
    void TearDown() override {
        // The document goes before the paragraph services are reset. The bookmark order is then
        // returned to ByName with an empty list, as no document is left to update; otherwise
        // ByPosition would carry over into the next test.
        m_doc.reset();
        ResetParServices();
        SetBookmarkOrder(TBookmarkOrder::ByName, {});
        SharedServicesTest::TearDown();
    }

    void Load(const std::string& script) {
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        BuildDocumentFromScript(script, *m_doc);
        // The script adds marks to the document, so the index is marked stale and the next lookup
        // by name sees them.
        MarkMarksIndexDirty(*m_doc);
    }

    // Writes the fragments straight into the selection and puts the caret at the end of the last
    // one. The list must not be empty, because back() needs an element.
    void Select(std::vector<TFragment> fragments) {
        m_doc->Selection.SetCount(static_cast<int32_t>(fragments.size()));
        for (size_t i = 0; i < fragments.size(); ++i)
            m_doc->Selection.SetItem(static_cast<int32_t>(i), fragments[i]);
        m_doc->Caret = fragments.back().End;
    }

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        // Walks the index in its present order, so the result shows the chosen bookmark order as
        // well as the names.
        for (const auto& entry : BookmarkNameIndex(*m_doc))
            names.push_back(entry.first);
        return names;
    }

    // Gives the range as "par:offset-par:offset", for example "0:17-0:22", or "none" when the name
    // has no mark range.
    std::string Range(const std::string& name) {
        TFragment r;
        if (!MarkRange(*m_doc, FindBookmarkByName(*m_doc, name), r))
            return "none";
        return std::to_string(r.Start.Par) + ":" + std::to_string(r.Start.Offset) + "-" +
               std::to_string(r.End.Par) + ":" + std::to_string(r.End.Offset);
    }

    std::unique_ptr<TDoc> m_doc;
};

// In paragraph 0 Zeta covers offsets 6 to 10 and Alpha 17 to 22. Order by position is therefore
// the reverse of order by name, so the two cannot be confused in a test.
const char* const kTwoBookmarks = "par\n"
                                  "text \"Alpha \"\n"
                                  "bookmark Zeta\n"
                                  "text \"beta\"\n"
                                  "endbookmark Zeta\n"
                                  "text \" gamma \"\n"
                                  "bookmark Alpha\n"
                                  "text \"delta\"\n"
                                  "endbookmark Alpha\n"
                                  "par\n"
                                  "text \"Second paragraph\"\n";

TEST_F(BookmarksTest, NamingRules) {
    Load(kTwoBookmarks);
    struct Case { std::string Name; TBookmarkNameError Want; };
    // The limits are tested on both sides: 40 characters pass and 41 do not. A digit is refused
    // only in first place, so "_1st" passes. Of the single bytes above ASCII, the accented letter
    // is accepted and the curly quotes are not.
    for (const Case& c : std::vector<Case>{
             {"Chapter_1", TBookmarkNameError::None},
             {"", TBookmarkNameError::Empty},
             {std::string(40, 'a'), TBookmarkNameError::None},
             {std::string(41, 'a'), TBookmarkNameError::TooLong},
             {"two words", TBookmarkNameError::BadCharacter},
             {"dash-ed", TBookmarkNameError::BadCharacter},
             {"it's", TBookmarkNameError::BadCharacter},
             {"\x93quoted\x94", TBookmarkNameError::BadCharacter},
             {"caf\xE9", TBookmarkNameError::None},
             {"1st", TBookmarkNameError::LeadingDigit},
             {"_1st", TBookmarkNameError::None},
             {"_picturebullets", TBookmarkNameError::Reserved},
             {"zeta", TBookmarkNameError::Exists},
         }) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CheckBookmarkName(*m_doc, c.Name), c.Want);
    }
    // Names that are planned but not yet in the document count as taken too, again without regard
    // to case.
    const std::vector<std::string> pending{"Later"};
    EXPECT_EQ(CheckBookmarkName(*m_doc, "LATER", &pending), TBookmarkNameError::Exists);
}

TEST_F(BookmarksTest, DerivedNamesFollowTheSelectedText) {
    Load("par\ntext \"1. Intro\"\n"
         "par\ntext \"Hello world!\"\n"
         "par\ntext \" ,; \"\n"
         "par\nbookmark Bookmark_1\ntext \"Intro\"\nendbookmark Bookmark_1\n");
    struct Case { TFragment Range; std::string Want; const char* Why; };
    // Characters a name cannot hold become underscores: "1. Intro" gives "1__Intro", then one more
    // in front because of the digit. "Hello world!" gives "Hello_world_" and loses the last one. "
    // ,; " leaves nothing, and as Bookmark_1 is taken by the last paragraph, the numbered name is
    // Bookmark_2.
    for (const Case& c : std::vector<Case>{
             {Frag(0, 0, 0, 8), "_1__Intro", "a leading digit gets an underscore"},
             {Frag(1, 0, 1, 12), "Hello_world", "trailing underscores go"},
             {Frag(2, 0, 2, 4), "Bookmark_2", "nothing left: the first free number"},
             {Frag(0, 3, 0, 8), "Intro", "free"},
             {Frag(3, 0, 3, 5), "Intro", "a bookmark's own text is no bookmark name"},
             {Frag(1, 6, 1, 6), "world", "a caret takes the rest of its sentence"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(DeriveBookmarkName(*m_doc, c.Range), c.Want);
    }
    // Only the name matters here, not the place: once "Intro" is in use, the same text yields
    // "Intro_1".
    AddBookmark(*m_doc, "Intro");
    EXPECT_EQ(DeriveBookmarkName(*m_doc, Frag(0, 3, 0, 8)), "Intro_1");
}

TEST_F(BookmarksTest, EachFragmentOfASelectionGetsItsOwnBookmark) {
    Load("par\ntext \"one two three four\"\n"
         "par\nbookmark Intro_2\ntext \"taken\"\nendbookmark Intro_2\n");
    // The first fragment takes the plain name and the next ones count from 2, not 1. Intro_2
    // already exists in paragraph 1, so the second fragment gets Intro_3 and the third Intro_4;
    // the existing bookmark keeps its range.
    Select({Frag(0, 0, 0, 3), Frag(0, 4, 0, 7), Frag(0, 8, 0, 13)});
    // With several bookmarks added, the handle returned is that of the first fragment's.
    const TObjectHandle first = AddBookmark(*m_doc, "Intro");
    EXPECT_EQ(m_doc->Fields.Get(first)->Instruction, "Intro");
    EXPECT_EQ(Range("Intro"), "0:0-0:3");
    EXPECT_EQ(Range("Intro_3"), "0:4-0:7");
    EXPECT_EQ(Range("Intro_4"), "0:8-0:13");
    EXPECT_EQ(Range("Intro_2"), "1:0-1:5");
}

TEST_F(BookmarksTest, ACaretGivesAnEmptyBookmark) {
    Load(kTwoBookmarks);
    Select({Frag(1, 3, 1, 3)});
    AddBookmark(*m_doc, "Here");
    EXPECT_EQ(Range("Here"), "1:3-1:3");
    // Adding a bookmark also makes it the last visited one.
    EXPECT_EQ(LastVisitedBookmark(*m_doc), FindBookmarkByName(*m_doc, "here"));
    // An empty bookmark encloses no position, so even a search at its own offset finds nothing and
    // gives 0.
    EXPECT_EQ(MarkAtPosition(*m_doc, TTextPos{1, 3, 0, 0}, nullptr, {}, kAnyFieldType, kFieldBookmark), 0u);
}

TEST_F(BookmarksTest, TheNameIndexFollowsTheBookmarkOrder) {
    Load(kTwoBookmarks);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Zeta"}));
    TDoc* open[] = {m_doc.get()};
    // Names() has already read the index in name order, so the switch must also reach a document
    // whose index is in use; the list passes that document in.
    SetBookmarkOrder(TBookmarkOrder::ByPosition, open);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zeta", "Alpha"}));
    EXPECT_EQ(Range("alpha"), "0:17-0:22") << "lookups by name still work";
    SetBookmarkOrder(TBookmarkOrder::ByName, open);
    // Asks for document order while the setting is ByName. The Names() check below makes sure that
    // this does not disturb the setting.
    const auto inOrder = BookmarksInDocumentOrder(*m_doc);
    ASSERT_EQ(inOrder.size(), 2u);
    EXPECT_EQ(inOrder[0].first, "Zeta");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Zeta"})) << "the chosen order comes back";
}

TEST_F(BookmarksTest, NextAndPreviousWrapRound) {
    Load(kTwoBookmarks);
    struct Case { int32_t CaretPar, CaretOffset; bool Next; std::string Want; const char* Why; };
    // With Zeta at 6 to 10 and Alpha at 17 to 22, offset 7 is past Zeta's start, so next gives
    // Alpha. Going back compares ends: from 14 Zeta has ended, from 3 nothing has, so the search
    // wraps to Alpha.
    for (const Case& c : std::vector<Case>{
             {0, 0, true, "Zeta", "the first after the caret"},
             {0, 7, true, "Alpha", "starting after the caret, not at it"},
             {1, 0, true, "Zeta", "after the last: wraps to the first"},
             {1, 0, false, "Alpha", "the last that ends before"},
             {0, 14, false, "Zeta", "ended before the caret"},
             {0, 3, false, "Alpha", "before the first: wraps to the last"}}) {
        SCOPED_TRACE(c.Why);
        m_doc->SetCaretAt(c.CaretPar, c.CaretOffset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        if (c.Next)
            NextBookmark(*m_doc);
        else
            PreviousBookmark(*m_doc);
        const TObjectHandle want = FindBookmarkByName(*m_doc, c.Want);
        EXPECT_EQ(LastVisitedBookmark(*m_doc), want);
        TFragment range;
        ASSERT_TRUE(MarkRange(*m_doc, want, range));
        EXPECT_EQ(m_doc->Caret, range.Start);
        EXPECT_FALSE(m_doc->HasSelection());
    }
}

TEST_F(BookmarksTest, GoingToABookmarkSelectsItWhenAsked) {
    Load(kTwoBookmarks);
    GoToBookmark(*m_doc, "ALPHA", true, 7);
    // The caret stays at the start of the selected range, not at its end.
    EXPECT_EQ(m_doc->Caret, (TTextPos{0, 17, 0, 0}));
    EXPECT_TRUE(FragmentsEqual(m_doc->Selection.First(), Frag(0, 17, 0, 22)));

    const TObjectHandle before = LastVisitedBookmark(*m_doc);
    GoToBookmark(*m_doc, "Missing", true);
    EXPECT_EQ(LastVisitedBookmark(*m_doc), before) << "an unknown name does nothing";
    EXPECT_EQ(m_doc->Caret, (TTextPos{0, 17, 0, 0}));
}

TEST_F(BookmarksTest, DeletingABookmarkKeepsItsText) {
    Load(kTwoBookmarks);
    std::string text;
    // The 21 characters take in the whole of Zeta's text, so lost text or shifted offsets would
    // show in the comparison.
    m_doc->FragmentText(Frag(0, 0, 0, 21), text);
    DeleteBookmark(*m_doc, "zeta");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha"}));
    std::string after;
    m_doc->FragmentText(Frag(0, 0, 0, 21), after);
    EXPECT_EQ(after, text);
    // Deleting a name that is already gone must be harmless and leave Alpha in place.
    DeleteBookmark(*m_doc, "zeta");
    EXPECT_FALSE(BookmarkNameExists(*m_doc, "Zeta"));
    EXPECT_TRUE(BookmarkNameExists(*m_doc, "alpha"));
}

} // namespace
