/*
 * Sends the style-list and update-style commands through ExecuteCommand on documents built from
 * short scripts, then checks the model, the undo list and the messages shown. The fixture swaps
 * the message dialog for a recorder that answers OK, so a test can tell a refused update from one
 * that found nothing to change. The usual path is build, select, snapshot, run, compare, and
 * several tests go on to undo and redo against whole-model snapshots. A second fixture ties a
 * style to a bullet list and checks which list definition takes a paragraph's changed indents.
 */
#include "editing/StyleCommands.h"

#include "document/Styles.h"
#include "editing/FormatCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/ui/MessageBoxes.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class StyleCommandsTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        ClearShownMessages();
        // The handler captures this and fills m_messages, so it must not stay installed once the
        // fixture is gone; TearDown removes it first.
        SetMessageDialog([this](const TShownMessage& m) {
            m_messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
    void TearDown() override {
        SetMessageDialog(nullptr);
        EditingTest::TearDown();
    }

    // Undefined list attributes become kNoAutoList before the document is laid out; a style that
    // already names a list keeps it.
    void Build(const std::string& script) {
        BuildFromScript(script, {.BeforeLayout = [](TDoc& doc) {
                                     // As a style read from a file or made by the style dialog holds it.
                                     TStyleList& styles = *doc.Styles;
                                     for (int32_t i = 0; i < styles.Count(); ++i)
                                         if (styles[i].ParFormat[kParList] == kUndefinedAttr)
                                             styles[i].ParFormat[kParList] = kNoAutoList;
                                 }});
    }

    // Operation 10 as the style dialogs send it: the command takes the info.
    void RunFormatStyleList(std::unique_ptr<TFormatStyleListInfo> info) {
        // Ownership leaves the unique_ptr here, so a caller must read nothing through the info
        // afterwards.
        ExecuteCommand(*m_doc, TFormatStyleListArgs{info.release()});
    }
    // With -1 the style is found from the selected paragraphs; a real index names it directly, as
    // the heading test does.
    void RunUpdateStyle(int32_t style) { ExecuteCommand(*m_doc, TUpdateStyleArgs{style}); }

    bool Committed() const { return m_doc->Flag(kFlagOperationCommitted); }

    std::vector<std::string> m_messages;
};

// --- Replacing the style list --------------------------------------------------------

TEST_F(StyleCommandsTest, StyleListChangeIsNamedByWhatItInstalls) {
    // Name is the NameIndex expected on the undo entry. It is compared only when Recorded is true,
    // so the 0 in the last row is never checked.
    struct Case {
        const char* Why;
        bool NewStyles;
        bool ApplyQuote;
        bool Recorded;
        uint8_t Name;
    };
    for (const Case& c : std::vector<Case>{
             {"a new style list", true, false, true, 8},
             {"only a style to apply", false, true, true, 7},
             {"nothing to do leaves no undo entry", false, false, false, 0},
         }) {
        SCOPED_TRACE(c.Why);
        // Building anew for each row lets the undo count be compared with 1 instead of a running
        // total.
        Build("style Quote italic\npar\ntext \"one\"\n");
        auto info = std::make_unique<TFormatStyleListInfo>();
        if (c.NewStyles) {
            info->NewStyles = new TStyleList(m_doc.get());
            // The new list starts as a copy of the one in force, so bold on Quote is its only
            // difference and the style indexes match in both lists.
            info->NewStyles->Assign(Styles());
            (*info->NewStyles)[StyleIndex("Quote")].CharFormat[kCharBold] = 1;
        }
        if (c.ApplyQuote)
            info->StyleToApply = StyleIndex("Quote");
        RunFormatStyleList(std::move(info));
        EXPECT_EQ(Committed(), c.Recorded);
        // This must be an ASSERT: back() on an empty undo list would be undefined behaviour.
        ASSERT_EQ(UndoCount(), c.Recorded ? 1u : 0u);
        if (c.Recorded) {
            EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, c.Name);
        }
    }
}

TEST_F(StyleCommandsTest, StyleToApplyReachesTheSelectionAndUndoes) {
    Build("style Quote italic\npar\ntext \"one\"\npar\ntext \"two\"\n");
    // The flag is raised beforehand so that the check after the command can tell restored from
    // merely cleared.
    m_doc->SetFlag(kFlagStyleProgress, true);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // Covers "two" in paragraph 1 only; paragraph 0 must therefore stay Normal.
    Select(1, 0, 1, 3);
    auto info = std::make_unique<TFormatStyleListInfo>();
    info->StyleToApply = StyleIndex("Quote");
    RunFormatStyleList(std::move(info));
    EXPECT_EQ(m_doc->Par(0).Format[kParStyle], StyleIndex("Normal"));
    EXPECT_EQ(m_doc->Par(1).Format[kParStyle], StyleIndex("Quote"));
    EXPECT_EQ(FormatAt(1, 1)[kCharItalic], 1);
    EXPECT_TRUE(m_doc->Flag(kFlagStyleProgress)) << "cleared only while the style is applied";
    Undo(*m_doc);
    EXPECT_TRUE(SnapshotOf(*m_doc) == before);
}

TEST_F(StyleCommandsTest, ListDefinitionsChangeOnlyWhereTheyDiffer) {
    Build("par list=bullet\ntext \"a\"\npar list=number\ntext \"b\"\n");
    const TAutoListHandle bullets = m_doc->Par(0).Format[kParList];
    const TAutoListHandle numbers = m_doc->Par(1).Format[kParList];
    // The handles are pinned because info->Lists carries no handles: position 0 stands for list 1
    // and position 1 for list 2.
    ASSERT_EQ(bullets, 1);
    ASSERT_EQ(numbers, 2);
    const TModelSnapshot before = SnapshotOf(*m_doc);

    auto info = std::make_unique<TFormatStyleListInfo>();
    // The order of this loop decides which list each copy is compared with.
    for (TAutoListHandle h : {bullets, numbers}) {
        auto copy = std::make_unique<TAutoList>();
        copy->AssignLevels(*m_doc->Lists.Get(h));
        info->Lists.push_back(std::move(copy));
    }
    // The only difference from the document: list 2 would start at 5, while the copy of list 1
    // stays equal and must produce no step.
    info->Lists[1]->Levels[0].StartNumber = 5;
    RunFormatStyleList(std::move(info));
    ASSERT_TRUE(Committed());
    const TOperation& op = *UndoList(*m_doc).back();
    ASSERT_EQ(op.Steps.size(), 1u) << "the equal bullet list records nothing";
    const auto* step = dynamic_cast<const TFormatAutoListOperation*>(op.Steps[0].get());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->List, numbers);
    EXPECT_EQ(m_doc->Lists.Get(numbers)->Levels[0].StartNumber, 5);
    const TModelSnapshot after = SnapshotOf(*m_doc);
    Undo(*m_doc);
    EXPECT_TRUE(SnapshotOf(*m_doc) == before);
    Redo(*m_doc);
    EXPECT_TRUE(SnapshotOf(*m_doc) == after);
}

// --- Updating a style ------------------------------------------------------------------

TEST_F(StyleCommandsTest, UpdateFromTwoStylesShowsTheMessageAndRecordsNothing) {
    Build("style Quote italic\npar\ntext \"one\"\npar style=Quote\ntext \"two\"\n");
    // Runs from inside the Normal paragraph into the Quote paragraph, so two styles are selected
    // and -1 cannot settle on one.
    Select(0, 1, 1, 2);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    RunUpdateStyle(-1);
    // Comparing the whole vector also proves that the message appears exactly once.
    EXPECT_EQ(m_messages, (std::vector<std::string>{"The \"update style\" operation can only be applied to a "
                                                    "selection of paragraphs of the same style."}));
    EXPECT_FALSE(Committed());
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_TRUE(SnapshotOf(*m_doc) == before);
}

TEST_F(StyleCommandsTest, UpdateFromTextFormattedLikeTheStyleRecordsNothing) {
    // In the second row the size 13 reaches Quote through Base. An inherited value must not count
    // as a difference between the text and its style.
    struct Case {
        const char* Why;
        std::string Script;
    };
    for (const Case& c : std::vector<Case>{
             {"a style of its own", "style Quote italic size=13\npar style=Quote\ntext \"two\"\n"},
             {"a style on a base", "style Base size=13\nstyle Quote base=Base italic\npar style=Quote\ntext \"two\"\n"},
         }) {
        SCOPED_TRACE(c.Why);
        Build(c.Script);
        Select(0, 0, 0, 3);
        RunUpdateStyle(-1);
        // No message is what separates this outcome from the refusal for mixed styles, which also
        // records nothing.
        EXPECT_TRUE(m_messages.empty());
        EXPECT_FALSE(Committed());
        EXPECT_EQ(UndoCount(), 0u);
    }
}

TEST_F(StyleCommandsTest, UpdateTakesTheSelectionsFormatsIntoTheStyleAndItsDescendants) {
    Build("style Body size=11\nstyle Child base=Body\n"
          "par style=Body\ntext \"first\" bold\n"
          "par style=Body\ntext \"second\"\n"
          "par style=Child\ntext \"third\"\n"
          "par\ntext \"fourth\"\n");
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // Selects "first", whose bold is direct formatting on top of Body; that bold is the only thing
    // the update has to take over.
    Select(0, 0, 0, 5);
    RunUpdateStyle(-1);
    ASSERT_TRUE(Committed());
    EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 28);
    EXPECT_EQ(Styles()[StyleIndex("Body")].CharFormat[kCharBold], 1);
    // The script's size 11 is held as 22.
    EXPECT_EQ(Styles()[StyleIndex("Body")].CharFormat[kCharSize], 22) << "the style's own size stays";
    // Child's own attribute stays undefined. Its paragraph still turns bold below, because the
    // value comes from Body.
    EXPECT_EQ(Styles()[StyleIndex("Child")].CharFormat[kCharBold], kUndefinedAttr);
    // Paragraph 1 lies outside the selection and paragraph 2 uses Child, so both change only
    // through the style.
    for (int32_t p : {0, 1, 2})
        EXPECT_EQ(FormatAt(p, 1)[kCharBold], 1) << "paragraph " << p;
    EXPECT_NE(FormatAt(3, 1)[kCharBold], 1) << "Normal is not based on Body";
    const TModelSnapshot after = SnapshotOf(*m_doc);
    Undo(*m_doc);
    EXPECT_TRUE(SnapshotOf(*m_doc) == before);
    Redo(*m_doc);
    EXPECT_TRUE(SnapshotOf(*m_doc) == after);
}

TEST_F(StyleCommandsTest, StyleListChangeCanUpdateAStyleFromTheSelectionAfterwards) {
    Build("style Quote\npar style=Quote\ntext \"one\" italic\npar style=Quote\ntext \"two\"\n");
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Select(0, 0, 0, 3);
    auto info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = new TStyleList(m_doc.get());
    // The installed list is an exact copy, so the italic that ends up in Quote can only come from
    // the selected text.
    info->NewStyles->Assign(Styles());
    info->StyleToApply = StyleIndex("Quote");
    info->UpdateAfter = 1;
    RunFormatStyleList(std::move(info));
    ASSERT_TRUE(Committed());
    ASSERT_EQ(UndoCount(), 1u) << "the update is part of the one style-list change";
    EXPECT_EQ(Styles()[StyleIndex("Quote")].CharFormat[kCharItalic], 1);
    EXPECT_EQ(FormatAt(1, 1)[kCharItalic], 1) << "the other Quote paragraph follows the style";
    Undo(*m_doc);
    EXPECT_TRUE(SnapshotOf(*m_doc) == before);
    // Undo has to bring back "not set", which differs from an italic explicitly set to 0.
    EXPECT_EQ(Styles()[StyleIndex("Quote")].CharFormat[kCharItalic], kUndefinedAttr);
}

TEST_F(StyleCommandsTest, UpdatedHeadingKeepsItsOutlineLevel) {
    // Level counts from 0 while the heading number counts from 1: heading 1 gives 0 and heading 9
    // gives 8.
    struct Case {
        int32_t Heading;
        int32_t Level;
    };
    for (const Case& c : std::vector<Case>{{1, 0}, {2, 1}, {9, 8}}) {
        SCOPED_TRACE(c.Heading);
        const std::string name = "Heading " + std::to_string(c.Heading);
        Build("style \"" + name + "\" size=16\npar style=\"" + name + "\"\ntext \"Title\" bold\n");
        const int32_t heading = StyleIndex(name);
        // The script sets only the name and size, so the built-in id is written straight into the
        // style before the command runs.
        Styles()[heading].BuiltInId = c.Heading;
        // The paragraph says body text; the heading keeps its own level.
        m_doc->Par(0).Format[kParOutlineLevel] = kBodyTextLevel;
        Select(0, 0, 0, 5);
        RunUpdateStyle(heading);
        ASSERT_TRUE(Committed());
        EXPECT_EQ(Styles()[heading].ParFormat[kParOutlineLevel], c.Level);
        EXPECT_EQ(Styles()[heading].CharFormat[kCharBold], 1);
        // After the update the style's paragraph format must still name the style itself.
        EXPECT_EQ(Styles()[heading].ParFormat[kParStyle], heading);
    }
}

// A list style "Items" whose paragraphs use the bullet list at level 0.
class StyleListIndentsTest : public StyleCommandsTest {
protected:
    // Leaves paragraph 0 with a left indent of 720 + 500 = 1220 against the level's 720, and the
    // same first indent of -360, so the left indent is the only one to carry over. m_list, m_first
    // and m_left are meaningful only after this call.
    void BuildListStyle(bool listAlsoInNormal) {
        std::string script = "style Items\npar style=Items list=bullet\ntext \"item\"\n";
        if (listAlsoInNormal)
            script += "par list=bullet\ntext \"plain\"\n";
        Build(script);
        m_list = m_doc->Par(0).Format[kParList];
        TStyle& items = Styles()[StyleIndex("Items")];
        // The handle exists only once the script is built, so the style is tied to the list here.
        items.ParFormat[kParList] = m_list;
        items.ParFormat[kParListLevel] = 0;
        TParFormat& level = m_doc->Lists.Get(m_list)->Levels[0].LevelParFormat;
        level[kParFirstIndent] = m_first = -360;
        level[kParLeftIndent] = m_left = 720;
        m_doc->Par(0).Format[kParFirstIndent] = m_first;
        m_doc->Par(0).Format[kParLeftIndent] = m_left + 500;
        Select(0, 0, 0, 4);
    }
    // Dereferences the lookup directly, so the handle must belong to an existing list.
    const TParFormat& Level0(TAutoListHandle list) { return m_doc->Lists.Get(list)->Levels[0].LevelParFormat; }

    TAutoListHandle m_list = kNoAutoList;
    int32_t m_first = 0;
    int32_t m_left = 0;
};

// No paragraph outside the style uses the list, so its definition is changed in place, from 720 to
// 1220, and the style keeps the same handle.
TEST_F(StyleListIndentsTest, ListOfTheStyleAloneTakesTheIndentsUndoably) {
    BuildListStyle(false);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    RunUpdateStyle(-1);
    ASSERT_TRUE(Committed());
    EXPECT_EQ(Styles()[StyleIndex("Items")].ParFormat[kParList], m_list);
    EXPECT_EQ(Level0(m_list)[kParLeftIndent], m_left + 500);
    EXPECT_EQ(Level0(m_list)[kParFirstIndent], m_first);
    Undo(*m_doc);
    EXPECT_EQ(Level0(m_list)[kParLeftIndent], m_left);
    EXPECT_TRUE(SnapshotOf(*m_doc) == before);
}

// The Normal paragraph also uses the list, so changing it in place would move that paragraph too.
// The style gets a new handle with 1220, and the old list stays at 720.
TEST_F(StyleListIndentsTest, ListSharedWithOtherParagraphsIsCopiedForTheStyle) {
    BuildListStyle(true);
    RunUpdateStyle(-1);
    ASSERT_TRUE(Committed());
    const TAutoListHandle copy = Styles()[StyleIndex("Items")].ParFormat[kParList];
    EXPECT_NE(copy, m_list);
    // Guards the Level0 call on the next line, which would dereference null.
    ASSERT_NE(m_doc->Lists.Get(copy), nullptr);
    EXPECT_EQ(Level0(copy)[kParLeftIndent], m_left + 500);
    EXPECT_EQ(Level0(m_list)[kParLeftIndent], m_left) << "the plain paragraph's list keeps its indents";
    EXPECT_EQ(m_doc->Par(1).Format[kParList], m_list);
}

} // namespace
