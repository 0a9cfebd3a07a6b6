/*
 * Applies named paragraph styles to small scripted documents and reads single format slots back,
 * to pin down which direct formatting gives way and which stays. Build puts the caret in paragraph
 * 0, so ApplyHeading works there unless a test sets a wider selection first. Commands go through
 * ExecuteCommand, the path that also records undo, while FormatFont is used to prepare direct
 * formatting on given fragments. The rule that emerges: formatting uniform over the paragraph
 * yields to the style, formatting that varies within it stays unless the style sets that slot, and
 * links and note references keep part of their own look.
 */
#include "editing/FormatCommands.h"

#include "document/CharFormats.h"
#include "document/Fields.h"
#include "document/Styles.h"
#include "editing/EditingStartup.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Heading() looks the index up by name on each call, so the tests do not depend on where the
// script's own styles land in the table. ApplyHeading passes full = 1, which also applies the
// style's formats; WithoutFormatsOnlyTheStyleIndexChanges shows what 0 does.
class ApplyStyleTest : public EditingTest {
public:
    void SetUp() override {
        EditingTest::SetUp();
    }

    // Every script defines "Heading 1" without bold.
    void Build(const std::string& script) {
        // The style line goes before the test's script, so the script's paragraphs come after its
        // definition. The caret at offset 1 selects nothing, so the paragraph around it is the
        // target.
        BuildFromScript("style \"Heading 1\" size=16\n" + script,
                        {.Caret = TCaretAt{0, 1}});
    }
    int32_t Heading() const { return m_doc->Styles->IndexOfName("Heading 1"); }
    void ApplyHeading() {
        const int32_t index = Heading();
        const uint8_t full = 1;
        ExecuteCommand(*m_doc, TApplyStyleArgs{index, full});
    }
};

TEST_F(ApplyStyleTest, DirectFormattingOfAWholeParagraphGivesWay) {
    struct Case {
        const char* Script;
        int32_t Char;
        int32_t Bold;
        const char* Why;
    };
    // The second and third rows read one paragraph at two places: "One " takes offsets 0 to 3 and
    // "bold" 4 to 7, so offset 5 is inside the bold word and offset 1 outside it.
    for (const Case& c : std::vector<Case>{
             {"par\ntext \"All bold text\" bold\n", 4, 0, "bold over the whole paragraph goes"},
             {"par\ntext \"One \"\ntext \"bold\" bold\ntext \" word\"\n", 5, 1, "a bold word stays"},
             {"par\ntext \"One \"\ntext \"bold\" bold\ntext \" word\"\n", 1, 0, "and the rest stays plain"},
             {"par\ntext \"Big\" size=30\ntext \" small\" size=8\n", 0, 0, "no bold anywhere"},
         }) {
        SCOPED_TRACE(c.Why);
        Build(c.Script);
        ApplyHeading();
        // Style index and character changes must form one undo entry, or a single undo would leave
        // the paragraph half restored.
        ASSERT_EQ(UndoList(*m_doc).size(), 1u);
        EXPECT_EQ(m_doc->Par(0).Format[kParStyle], Heading());
        EXPECT_EQ(CharSlot(0, c.Char, kCharBold), c.Bold);
    }
}

TEST_F(ApplyStyleTest, SizesThatVaryStayWhereTheStyleSetsNone) {
    Build("style Plain italic=1\npar\ntext \"Big\" size=30\ntext \" small\" size=8\n");
    const int32_t index = m_doc->Styles->IndexOfName("Plain");
    const uint8_t full = 1;
    ExecuteCommand(*m_doc, TApplyStyleArgs{index, full});
    // The slot holds twice the size written in the script: size=30 reads back as 60 and size=8 as
    // 16. "Big" covers offsets 0 to 2, so offset 5 lies in " small".
    EXPECT_EQ(CharSlot(0, 1, kCharSize), 60);
    EXPECT_EQ(CharSlot(0, 5, kCharSize), 16);
    EXPECT_EQ(CharSlot(0, 5, kCharItalic), 1);
    // Heading 1 defines the size: it wins everywhere.
    ApplyHeading();
    // The heading's size=16 is stored as 32 and replaces both 60 and 16, although the sizes
    // varied.
    EXPECT_EQ(CharSlot(0, 1, kCharSize), 32);
    EXPECT_EQ(CharSlot(0, 5, kCharSize), 32);
}

TEST_F(ApplyStyleTest, UndoAndRedoTakeTheWholeStyleBackAndForth) {
    Build("par left=720\ntext \"All bold text\" bold\npar\ntext \"Second\"\n");
    // The selection reaches from the first paragraph into the second, so one command has to style
    // both; the check on Par(1) below relies on it.
    m_doc->SetSelection(0, 2, TDoc::kSelNoUIRefresh | TDoc::kSelReplace, 3, 1);
    const std::string before = ModelDump(*m_doc);
    ApplyHeading();
    const std::string after = ModelDump(*m_doc);
    // Without this check a command that did nothing would still pass the undo and redo
    // comparisons.
    EXPECT_NE(before, after);
    EXPECT_EQ(m_doc->Par(1).Format[kParStyle], Heading());
    Undo(*m_doc);
    EXPECT_EQ(ModelDump(*m_doc), before);
    Redo(*m_doc);
    EXPECT_EQ(ModelDump(*m_doc), after);
}

TEST_F(ApplyStyleTest, WithoutFormatsOnlyTheStyleIndexChanges) {
    Build("par\ntext \"All bold text\" bold\n");
    const int32_t index = Heading();
    const uint8_t full = 0;
    ExecuteCommand(*m_doc, TApplyStyleArgs{index, full});
    EXPECT_EQ(m_doc->Par(0).Format[kParStyle], index);
    EXPECT_EQ(CharSlot(0, 2, kCharBold), 1);
    // 20 is the size the text had before; the heading's size would read as 32.
    EXPECT_EQ(CharSlot(0, 2, kCharSize), 20);
}

TEST_F(ApplyStyleTest, HyperlinkKeepsItsColourAndUnderline) {
    Build("par\ntext \"See \"\nfield \"HYPERLINK \\\"http://example.org\\\"\" \"here\"\ntext \" now\"\n");
    // The link's own look, given directly.
    const TCharFormat look = Chars({{kCharColor, 0x0000FF}, {kCharUnderline, kUnderlineSingle}});
    // The field marks take up no offsets: "See " is 0 to 3, "here" 4 to 7 and " now" 8 to 11, so
    // the link is 4 to 8 and the whole paragraph 0 to 12.
    const TFragment link{{0, 4, 0, 0}, {0, 8, 0, 0}};
    FormatFont(*m_doc, nullptr, &link, look, 0);
    // Underlined throughout, so the underline does not vary in the paragraph.
    const TFragment all{{0, 0, 0, 0}, {0, 12, 0, 0}};
    FormatFont(*m_doc, nullptr, &all, Chars({{kCharUnderline, kUnderlineSingle}}), 0);
    // Formatting the whole paragraph set only the underline, so the link's colour must still be
    // there. If it were already lost, the colour check after ApplyHeading would prove nothing.
    ASSERT_EQ(CharSlot(0, 5, kCharColor), 0x0000FF);

    ApplyHeading();
    EXPECT_EQ(CharSlot(0, 5, kCharColor), 0x0000FF);
    EXPECT_EQ(CharSlot(0, 5, kCharUnderline), kUnderlineSingle);
    EXPECT_EQ(CharSlot(0, 5, kCharSize), 32) << "the style's size reaches the link";
    EXPECT_EQ(CharSlot(0, 1, kCharUnderline), kUnderlineNone) << "outside the link the underline goes";
}

TEST_F(ApplyStyleTest, NoteReferenceStaysSuperscript) {
    // The reference is the paragraph's only text, so its script does not
    // vary and only the note state keeps it.
    Build("par\ntext \"N\"\npar\ntext \"After\"\n");
    auto field = std::make_unique<TField>();
    field->Kind = kFieldNoteReference;
    const TObjectHandle note = m_doc->Fields.Add(std::move(field));
    // The field table takes ownership of the field and gives back a handle; the marks tie that
    // handle to the range 0:0 to 0:1, the single letter "N".
    InsertFieldMarks(*m_doc, note, 0, 0, 0, 1);
    const TFragment reference{{0, 0, 0, 0}, {0, 1, 0, 0}};
    FormatFont(*m_doc, nullptr, &reference, Chars({{kCharScript, 1}, {kCharBold, 1}}), 0);
    const TFragment after{{1, 0, 0, 0}, {1, 5, 0, 0}};
    // The second paragraph is the counterpart: superscript throughout as well, but with no note
    // field, so it has to lose what the reference keeps.
    FormatFont(*m_doc, nullptr, &after, Chars({{kCharScript, 1}}), 0);
    ASSERT_EQ(CharSlot(0, 0, kCharScript), 1);

    m_doc->SetSelection(0, 0, TDoc::kSelNoUIRefresh | TDoc::kSelReplace, 2, 1);
    ApplyHeading();
    EXPECT_EQ(CharSlot(0, 0, kCharScript), 1);
    EXPECT_EQ(CharSlot(0, 0, kCharBold), 0) << "the reference takes the style's other slots";
    EXPECT_EQ(CharSlot(1, 1, kCharScript), 0) << "superscript outside a reference goes";
}

TEST_F(ApplyStyleTest, FormatBrushWithAStyleNameAppliesTheStyle) {
    Build("par\ntext \"All bold text\" bold\n");
    TCharFormat chars;
    ResetCharFormat(chars);
    // Italic acts as a tracer. Heading 1 does not set it, so italic in the result could only come
    // from the brush's own character format.
    chars[kCharItalic] = 1;
    TParFormat pars;
    ResetParFormat(pars);
    const std::string name = "Heading 1";
    ExecuteCommand(*m_doc, TFormatBrushArgs{&chars, &pars, name});
    EXPECT_EQ(m_doc->Par(0).Format[kParStyle], Heading());
    EXPECT_EQ(CharSlot(0, 2, kCharBold), 0);
    EXPECT_EQ(CharSlot(0, 2, kCharItalic), 0) << "the copied character format is not applied";
}

TEST_F(ApplyStyleTest, ListLevelUpInAStyledListTakesTheLevelsStyle) {
    Build("style L0 left=360\nstyle L1 left=720\npar style=L0\ntext \"One\"\npar style=L1\ntext \"Two\"\n");
    const int32_t l0 = m_doc->Styles->IndexOfName("L0");
    const int32_t l1 = m_doc->Styles->IndexOfName("L1");
    // Both styles name one list at their own level.
    TAutoList* list = nullptr;
    auto made = std::make_unique<TAutoList>();
    list = made.get();
    const TAutoListHandle handle = m_doc->Lists.Add(std::move(made));
    ASSERT_NE(list, nullptr);
    // The level also serves as paragraph number: paragraph 0 gets level 0 and paragraph 1 level 1.
    // Style and paragraph both get the list handle, so they agree before the step.
    for (auto [index, level] : {std::pair{l0, 0}, std::pair{l1, 1}}) {
        (*m_doc->Styles)[index].ParFormat[kParList] = handle;
        (*m_doc->Styles)[index].ParFormat[kParListLevel] = level;
        m_doc->Par(level).Format[kParList] = handle;
        m_doc->Par(level).Format[kParListLevel] = level;
    }
    m_doc->SetCaretAt(1, 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    const uint8_t up = 6;
    const int32_t amount = 0;
    ExecuteCommand(*m_doc, TStepParAttributeArgs{nullptr, nullptr, up, amount});
    // Going from level 1 to 0 looks for the style that names the same list at level 0. That is L0,
    // and its indent of 360 replaces the 720 of L1.
    EXPECT_EQ(m_doc->Par(1).Format[kParStyle], l0);
    EXPECT_EQ(m_doc->Par(1).Format[kParListLevel], 0);
    EXPECT_EQ(m_doc->Par(1).Format[kParLeftIndent], 360);
}

} // namespace
