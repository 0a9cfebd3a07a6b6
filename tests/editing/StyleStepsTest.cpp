/*
 * Drives the undoable steps for style lists, list definitions and single list levels directly,
 * without going through a command or the document's undo list. A step is built with the value to
 * install; Redo puts it in force and keeps the replaced one, and Undo swaps them back, so the
 * tests look at both the document and what the step holds. Style-list tests compare paragraph
 * styles, character formats and snapshots, while the list tests also read a paragraph's label to
 * see that it follows the definition. List queries are installed outside the fixture and have to
 * be cleared again.
 */
#include "editing/StyleSteps.h"

#include "document/FormatDescription.h"
#include "document/ParStream.h"
#include "document/Styles.h"
#include "editing/FormatCommands.h"
#include "editing/StyleCommands.h"
#include "editing/UndoServices.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Names the style of each main-story paragraph. An index outside the list becomes "?" and its
// number, so a paragraph left with a stale index shows up in the failed comparison instead of
// reading past the list.
std::vector<std::string> ParagraphStyles(const TDoc& doc) {
    std::vector<std::string> names;
    for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p) {
        const int32_t s = doc.Par(p).Format[kParStyle];
        names.push_back(doc.Styles->ValidIndex(s) ? (*doc.Styles)[s].DisplayName : "?" + std::to_string(s));
    }
    return names;
}

class StyleStepsTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
    }
    void TearDown() override {
        // The installed queries capture this. Clearing them here covers a test that ends before
        // its own reset.
        SetAutoListQueries({});
        EditingTest::TearDown();
    }

public:
    // The helpers are public because the lambdas in the case tables reach them through a
    // StyleStepsTest reference, which protected access from a derived test class does not permit.
    void Build(const std::string& script) { BuildFromScript(script); }

    // A copy of the document's style list, for the info to install.
    TStyleList* CopyOfStyles() {
        // The caller owns the result and hands it to an info's NewStyles.
        auto* copy = new TStyleList(m_doc.get());
        copy->Assign(Styles());
        return copy;
    }

    // The text of the paragraph's list label; "-" for none.
    std::u16string LabelText(int32_t par) {
        TPar& p = m_doc->Par(par);
        if (!p.ListMarker)
            return u"-";
        // The wide text has to be built before the loop reads characters from it.
        p.ListMarker->BuildWideText();
        std::u16string text;
        for (int32_t i = 0; i < p.ListMarker->CharCount(); ++i)
            text += p.ListMarker->WideChar(i);
        return text;
    }
    // The format of the label's first character.
    TCharFormat LabelFormat(int32_t par) {
        // Starts from the defaults and overlays the attributes that lead the label's stream. The
        // walk stops at the first element that is not an attribute, so later formatting in the
        // label has no influence.
        TCharFormat format = DefaultCharFormat();
        const TPar* label = m_doc->Par(par).ListMarker.get();
        if (!label)
            return format;
        TStreamWalker walker(label->Stream);
        TStreamElement e;
        while (walker.Next(e) && e.IsItem && IsAttributeKind(e.Kind))
            format[e.Kind] = static_cast<int32_t>(e.Value);
        return format;
    }
};

// --- The style list ---------------------------------------------------------------

// Normal, Base (size 11), Quote (italic, on Base), Extra (on Quote); one
// paragraph of each, and a Quote paragraph with one bold word.
constexpr const char* kStyledScript = "style Base size=11\n"
                                      "style Quote base=Base italic\n"
                                      "style Extra base=Quote\n"
                                      "par style=Base\ntext \"one\"\n"
                                      "par style=Quote\ntext \"two\"\n"
                                      "par style=Extra\ntext \"three\"\n"
                                      "par style=Quote\ntext \"a \"\ntext \"bold\" bold\ntext \" word\"\n"
                                      "par\ntext \"four\"\n";

TEST_F(StyleStepsTest, StyleListReplacementUndoesAndRedoesInOneStep) {
    // Make fills the info while the document still has its old list. Check runs after the first
    // Redo and again after the second, so it must hold for both.
    struct Case {
        const char* Why;
        std::function<void(StyleStepsTest&, TFormatStyleListInfo&)> Make;
        std::vector<std::string> StylesAfter;
        std::function<void(StyleStepsTest&)> Check;
    };
    const std::vector<Case> cases{
        {"a deleted style's paragraphs take its base; later styles move down",
         [](StyleStepsTest& t, TFormatStyleListInfo& info) {
             info.NewStyles = t.CopyOfStyles();
             // StyleIndex looks in the document's list, not in this copy. Both agree here because
             // nothing has been removed from the copy yet.
             info.NewStyles->Delete(t.StyleIndex("Quote"));
             // Deleted styles are given by their index in the old list. There Base is 1, Quote 2
             // and Extra 3; afterwards Extra is 2, so its paragraph needs a new index although its
             // style was not touched.
             info.DeletedStyles = {t.StyleIndex("Quote")};
         },
         {"Base", "Base", "Extra", "Base", "Normal"},
         [](StyleStepsTest& t) {
             EXPECT_EQ(t.FormatAt(1, 1)[kCharItalic], 0) << "Quote's italic covered the whole paragraph";
             // Offset 4 falls inside "bold", which follows the two characters of "a ".
             EXPECT_EQ(t.FormatAt(3, 4)[kCharBold], 1) << "a bold word is not the style's";
             EXPECT_EQ(t.FormatAt(1, 1)[kCharSize], 22);
         }},
        {"a modified style and its descendants are re-styled with the differences",
         [](StyleStepsTest& t, TFormatStyleListInfo& info) {
             info.NewStyles = t.CopyOfStyles();
             (*info.NewStyles)[t.StyleIndex("Base")].CharFormat[kCharSize] = 28;
             const int32_t base = t.StyleIndex("Base");
             info.ModifiedStyles = {base};
             // Extra is two levels below Base, so the search has to be recursive for its paragraph
             // to be re-styled as well.
             t.Styles().GetChildren(base, info.ModifiedStyles, TStyleList::TRecursive::Yes);
         },
         {"Base", "Quote", "Extra", "Quote", "Normal"},
         [](StyleStepsTest& t) {
             for (int32_t p = 0; p < 4; ++p)
                 EXPECT_EQ(t.FormatAt(p, 1)[kCharSize], 28) << "paragraph " << p;
             EXPECT_EQ(t.FormatAt(1, 1)[kCharItalic], 1) << "the unchanged italic of Quote stays";
             EXPECT_EQ(t.FormatAt(3, 4)[kCharBold], 1);
             EXPECT_NE(t.FormatAt(4, 1)[kCharSize], 28) << "Normal is not based on Base";
         }},
        {"keeping direct formatting gives the paragraphs only the new index",
         [](StyleStepsTest& t, TFormatStyleListInfo& info) {
             info.NewStyles = t.CopyOfStyles();
             info.NewStyles->Delete(t.StyleIndex("Quote"));
             info.DeletedStyles = {t.StyleIndex("Quote")};
             // The same deletion as in the first row, but now the italic that came from Quote
             // stays on the text.
             info.KeepDirectFormatting = 1;
         },
         {"Base", "Base", "Extra", "Base", "Normal"},
         [](StyleStepsTest& t) { EXPECT_EQ(t.FormatAt(1, 1)[kCharItalic], 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        Build(kStyledScript);
        const TModelSnapshot before = SnapshotOf(*m_doc);
        auto info = std::make_unique<TFormatStyleListInfo>();
        c.Make(*this, *info);
        TFormatStyleListOperation step(*m_doc, std::move(info));
        step.Redo();
        EXPECT_EQ(ParagraphStyles(*m_doc), c.StylesAfter);
        c.Check(*this);
        const TModelSnapshot after = SnapshotOf(*m_doc);
        step.Undo();
        const TModelSnapshot undone = SnapshotOf(*m_doc);
        // Undo is compared by model and streams, while the redo check further down compares the
        // whole snapshot.
        EXPECT_EQ(undone.Model, before.Model) << "undo";
        EXPECT_EQ(undone.Streams, before.Streams) << "undo";
        step.Redo();
        EXPECT_TRUE(SnapshotOf(*m_doc) == after) << "redo replays the inner operation";
        c.Check(*this);
    }
}

TEST_F(StyleStepsTest, ModifiedListStyleGivesItsParagraphsTheListIndentsAgain) {
    // Left is the paragraph's left indent expected after Redo. The paragraph starts at 2000 and
    // its list level says 720.
    struct Case {
        const char* Why;
        bool KeepIndents; // kFlagKeepListIndentsOnRestyle
        int32_t Left;
    };
    for (const Case& c : std::vector<Case>{
             {"the list's indents come back although the style's did not change", false, 720},
             {"with kFlagKeepListIndentsOnRestyle the paragraph keeps its own", true, 2000},
         }) {
        SCOPED_TRACE(c.Why);
        // Each row gets a freshly built document, so the level, the style and the flag are all set
        // again below.
        Build("style Items\npar style=Items list=bullet\ntext \"item\"\n");
        const TAutoListHandle list = m_doc->Par(0).Format[kParList];
        TParFormat& level = m_doc->Lists.Get(list)->Levels[0].LevelParFormat;
        level[kParFirstIndent] = -360;
        level[kParLeftIndent] = 720;
        TStyle& items = Styles()[StyleIndex("Items")];
        items.ParFormat[kParList] = list;
        items.ParFormat[kParListLevel] = 0;
        m_doc->Par(0).Format[kParFirstIndent] = -360;
        m_doc->Par(0).Format[kParLeftIndent] = 2000;
        // Has to be set before Redo, where the indents are either taken from the list again or
        // left alone.
        m_doc->SetFlag(kFlagKeepListIndentsOnRestyle, c.KeepIndents);
        // What the lists module answers once it is there: this document's levels.
        SetAutoListQueries({[this](TAutoListHandle h) {
                                // An unknown handle answers -1, so the query never dereferences a
                                // missing list.
                                const TAutoList* l = m_doc->Lists.Get(h);
                                return l ? l->Kind() : -1;
                            },
                            [this](TAutoListHandle h, int32_t n, int32_t& first, int32_t& left) {
                                const TAutoList* l = m_doc->Lists.Get(h);
                                const TListLevel* used = l ? l->UsedLevel(n) : nullptr;
                                // Without a usable level the query returns false and leaves first
                                // and left unwritten.
                                if (!used)
                                    return false;
                                first = used->LevelParFormat[kParFirstIndent];
                                left = used->LevelParFormat[kParLeftIndent];
                                return true;
                            }});

        auto info = std::make_unique<TFormatStyleListInfo>();
        info->NewStyles = CopyOfStyles();
        (*info->NewStyles)[StyleIndex("Items")].CharFormat[kCharSize] = 30;
        // Only the character size of Items changes. The indents are thus not among the style's
        // differences, and a left indent of 720 can come only from the list.
        info->ModifiedStyles = {StyleIndex("Items")};
        TFormatStyleListOperation step(*m_doc, std::move(info));
        step.Redo();
        EXPECT_EQ(FormatAt(0, 1)[kCharSize], 30);
        EXPECT_EQ(m_doc->Par(0).Format[kParLeftIndent], c.Left);
        step.Undo();
        // Both rows must end at 2000: the first has to restore the replaced indent, the second
        // never changed it.
        EXPECT_EQ(m_doc->Par(0).Format[kParLeftIndent], 2000);
        // Cleared within the loop so that the next row is built without queries, just like the
        // first.
        SetAutoListQueries({});
    }
}

TEST_F(StyleStepsTest, DeletedStylesMapThroughTheListAsItEnds) {
    // Child is based on Parent, which comes after it with another deleted
    // style between them: Parent ends at index 1, not where it stood while
    // the earlier deletions were counted.
    Build("style Child\nstyle Gone\nstyle Parent size=14\n"
          "par style=Child\ntext \"c\"\npar style=Gone\ntext \"g\"\npar style=Parent\ntext \"p\"\n");
    // Child precedes its base in the list, so the link is set by hand, and before the copy is made
    // so that both lists contain it.
    Styles()[StyleIndex("Child")].BasedOn = StyleIndex("Parent");
    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = CopyOfStyles();
    // The higher index goes first. Gone is 2 and Child is 1, both looked up in the document's
    // list; deleting Child first would shift the copy, and index 2 would then remove Parent.
    info->NewStyles->Delete(StyleIndex("Gone"));
    info->NewStyles->Delete(StyleIndex("Child"));
    info->DeletedStyles = {StyleIndex("Child"), StyleIndex("Gone")};
    TFormatStyleListOperation step(*m_doc, std::move(info));
    step.Redo();
    EXPECT_EQ(ParagraphStyles(*m_doc), (std::vector<std::string>{"Parent", "Normal", "Parent"}))
        << "Gone has no ancestor and falls back to the first style";
    // Child's paragraph now takes Parent's size 14, held as 28.
    EXPECT_EQ(FormatAt(0, 1)[kCharSize], 28);
}

TEST_F(StyleStepsTest, DeletedStyleTakesTheNewStyleOfItsName) {
    Build("style Old size=9\nstyle Other\npar style=Old\ntext \"x\"\n");
    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = CopyOfStyles();
    // A reference into the copied list, so the duplicate below has to be made before Delete
    // removes this style.
    TStyle& replacement = (*info->NewStyles)[StyleIndex("Old")];
    replacement.CharFormat[kCharSize] = 40;
    // The deleted style leaves; a new one of the same name comes last.
    auto fresh = TStyle::CreateCopy(info->NewStyles, replacement);
    info->NewStyles->Delete(StyleIndex("Old"));
    info->NewStyles->Add(std::move(fresh));
    // Names the old Old at index 1, not the new one, which ends up at index 2.
    info->DeletedStyles = {StyleIndex("Old")};
    TFormatStyleListOperation step(*m_doc, std::move(info));
    step.Redo();
    EXPECT_EQ(ParagraphStyles(*m_doc), (std::vector<std::string>{"Old"}));
    EXPECT_EQ(m_doc->Par(0).Format[kParStyle], 2) << "Other moved down to 1; the new Old is last";
    // Old and new style share a name, so the size 40 is the proof that the paragraph follows the
    // new one.
    EXPECT_EQ(FormatAt(0, 1)[kCharSize], 40);
}

TEST_F(StyleStepsTest, StyleListSwapTellsTheMainWindow) {
    Build(kStyledScript);
    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = CopyOfStyles();
    TFormatStyleListOperation step(*m_doc, std::move(info));
    // Kept only to compare identity: after Redo the step holds this list, and after Undo the
    // document has the very same object back.
    const TStyleList* replaced = m_doc->Styles.get();
    // Drops what the build recorded, so that the count at the end covers Redo and Undo alone.
    DocShellServices().Calls.clear();
    step.Redo();
    EXPECT_NE(m_doc->Styles.get(), replaced);
    EXPECT_EQ(step.Info->NewStyles, replaced) << "the step keeps the list that is not in force";
    EXPECT_TRUE(step.Inner->IsEmpty()) << "nothing deleted or modified: no paragraph changes";
    step.Undo();
    EXPECT_EQ(m_doc->Styles.get(), replaced);
    const auto& calls = DocShellServices().Calls;
    // One call for each direction.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "InvalidateUI"), 2);
}

// --- Lists ------------------------------------------------------------------------

TEST_F(StyleStepsTest, ListDefinitionSwapsKindAndLevels) {
    Build("par list=number\ntext \"a\"\npar\ntext \"b\"\n");
    const TAutoListHandle handle = m_doc->Par(0).Format[kParList];
    TAutoList* list = m_doc->Lists.Get(handle);
    ASSERT_NE(list, nullptr);
    const uint8_t kindBefore = list->SingleLevel;
    const int32_t indentBefore = list->Levels[2].LevelParFormat[kParLeftIndent];

    auto other = std::make_unique<TAutoList>();
    other->AssignLevels(*list);
    // Flipped relative to the current value, so the kind differs whichever way the script created
    // the list.
    other->SingleLevel = kindBefore ? 0 : 1;
    other->Levels[2].LevelParFormat[kParLeftIndent] = 4321;
    other->Levels[8].StartNumber = 7;
    other->Levels[0].StartNumber = 4;
    // The step takes over the new definition and swaps contents, not objects: the list pointer
    // fetched above stays valid and shows the new values after Redo.
    TFormatAutoListOperation step(*m_doc, handle, std::move(other));
    // Lowered first, so finding it raised after Redo proves that the step did it.
    m_doc->SetFlag(kFlagHeadingsStale, false);
    step.Redo();
    EXPECT_NE(list->SingleLevel, kindBefore);
    EXPECT_EQ(list->Levels[2].LevelParFormat[kParLeftIndent], 4321);
    EXPECT_EQ(list->Levels[8].StartNumber, 7);
    // The step now holds the former definition, which Undo needs.
    EXPECT_EQ(step.Other->Levels[2].LevelParFormat[kParLeftIndent], indentBefore);
    EXPECT_TRUE(m_doc->Flag(kFlagHeadingsStale));
    EXPECT_EQ(LabelText(0), u"4.\t") << "the labels follow the new definition";
    step.Undo();
    EXPECT_EQ(list->SingleLevel, kindBefore);
    EXPECT_EQ(list->Levels[2].LevelParFormat[kParLeftIndent], indentBefore);
    EXPECT_EQ(list->Levels[8].StartNumber, 1);
    // The built list starts at 1, so the label falls back from "4." to "1.".
    EXPECT_EQ(LabelText(0), u"1.\t");
}

TEST_F(StyleStepsTest, ListLevelSwapsOnlyThatLevelsNumberFormat) {
    Build("par list=number\ntext \"a\"\n");
    const TAutoListHandle handle = m_doc->Par(0).Format[kParList];
    TAutoList* list = m_doc->Lists.Get(handle);
    ASSERT_NE(list, nullptr);
    const TCharFormat before3 = list->Levels[3].MarkerFormat;
    const TCharFormat before4 = list->Levels[4].MarkerFormat;
    // Differs from level 3's format only in size; comparing level 4's whole slot array below shows
    // that the neighbour is untouched.
    TCharFormat number = before3;
    number[kCharSize] = 30;
    TFormatListLevelOperation step(*m_doc, handle, 3, number);
    step.Redo();
    EXPECT_EQ(list->Levels[3].MarkerFormat[kCharSize], 30);
    EXPECT_EQ(list->Levels[4].MarkerFormat.Slot, before4.Slot);
    step.Undo();
    EXPECT_EQ(list->Levels[3].MarkerFormat.Slot, before3.Slot);
    // After Undo the step holds the new format again, ready for another Redo.
    EXPECT_EQ(step.NumberFormat[kCharSize], 30);

    // The label of a paragraph at the changed level takes the size.
    const int32_t ownSize = LabelFormat(0)[kCharSize];
    // If the label already had size 30, the check after Redo would prove nothing.
    ASSERT_NE(ownSize, 30);
    const TCharFormat before0 = list->Levels[0].MarkerFormat;
    TCharFormat large = before0;
    large[kCharSize] = 30;
    // The paragraph's label uses level 0, which the step for level 3 could not show, so a second
    // step changes that level.
    TFormatListLevelOperation level0(*m_doc, handle, 0, large);
    level0.Redo();
    EXPECT_EQ(LabelFormat(0)[kCharSize], 30);
    level0.Undo();
    EXPECT_EQ(LabelFormat(0)[kCharSize], ownSize);
}

} // namespace
