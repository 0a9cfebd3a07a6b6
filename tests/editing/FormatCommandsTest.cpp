#include "editing/FormatCommands.h"

#include "document/CharFormats.h"
#include "editing/EditingStartup.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/settings/OptionsHolder.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The whole model as text: the normalised streams byte for byte, every
// paragraph format, then the dump with the styles and the sections.
std::string Snapshot(TDoc& doc) {
    std::ostringstream out;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar& par = doc.Par(p);
        par.Normalize();
        out << "stream " << p << ' ' << Bytes(par.Stream) << '\n';
        for (int slot = 0; slot < kParSlotCount; ++slot)
            out << par.Format[slot] << ' ';
        out << '\n';
    }
    out << ModelDump(doc);
    return out.str();
}

class FormatCommandsTest : public EditingTest {
public:
    void SetUp() override {
        EditingTest::SetUp();
        m_savedFmtWithoutSel = Options().FmtWithoutSel;
    }
    void TearDown() override {
        Options().FmtWithoutSel = m_savedFmtWithoutSel;
        EditingTest::TearDown();
    }

    TDoc& Build(const std::string& script) { return BuildFromScript(script); }
    // Formatting at a bare caret reads the typing format there.
    void Caret(int32_t par, int32_t offset) {
        EditingTest::Caret(par, offset);
        m_doc->UpdateSelectionFormats();
    }
    void Bold(const TCharFormat& f) {
        const uint8_t flags = 0;
        ExecuteCommand(*m_doc, TFormatCharactersArgs{nullptr, nullptr, &f, flags});
    }

    bool m_savedFmtWithoutSel = true;
};

// Each request is made through the operation entry; the model after undo
// equals the one before, and after redo the one after the request.
TEST_F(FormatCommandsTest, RequestsUndoAndRedoExactly) {
    struct Case {
        const char* Why;
        std::string Script;
        std::function<void(FormatCommandsTest&)> Request;
    };
    const std::string twoPars = "par\ntext \"Hello world\"\npar\ntext \"Second line\"\n";
    for (const Case& c : std::vector<Case>{
             {"bold on a word", twoPars,
              [](FormatCommandsTest& t) {
                  t.Select(0, 0, 0, 5);
                  t.Bold(Chars({{kCharBold, 1}}));
              }},
             {"bold over a word that has a bold part already", "par\ntext \"He\" bold\ntext \"llo world\"\n",
              [](FormatCommandsTest& t) {
                  t.Select(0, 1, 0, 8);
                  t.Bold(Chars({{kCharBold, 1}}));
              }},
             {"size and italic across two paragraphs", twoPars,
              [](FormatCommandsTest& t) {
                  t.Select(0, 6, 1, 3);
                  t.Bold(Chars({{kCharSize, 30}, {kCharItalic, 1}}));
              }},
             {"size inside a run of another size", "par\ntext \"abcdef\" size=14\ntext \" tail\"\n",
              [](FormatCommandsTest& t) {
                  t.Select(0, 2, 0, 4);
                  t.Bold(Chars({{kCharSize, 20}}));
              }},
             {"underline kind only", twoPars,
              [](FormatCommandsTest& t) {
                  t.Select(0, 0, 0, 11);
                  t.Bold(Chars({{kCharUnderline, kUnderlineDouble}}));
              }},
             {"keep with next", twoPars,
              [](FormatCommandsTest& t) {
                  t.Select(0, 2, 1, 2);
                  const TParFormat f = Pars({{kParKeepWithNext, 1}});
                  ExecuteCommand(*t.m_doc, TFormatParagraphsArgs{nullptr, nullptr, &f});
              }},
             {"alignment only", twoPars,
              [](FormatCommandsTest& t) {
                  t.Caret(1, 2);
                  const TParFormat f = Pars({{kParAlignment, 2}});
                  ExecuteCommand(*t.m_doc, TFormatParagraphsArgs{nullptr, nullptr, &f});
              }},
             {"size stepped over mixed runs", "par\ntext \"ten \" size=10\ntext \"twelve\" size=12\n",
              [](FormatCommandsTest& t) {
                  t.Select(0, 0, 0, 10);
                  const int32_t slot = kCharSize, step = 2;
                  ExecuteCommand(*t.m_doc, TStepCharAttributeArgs{slot, step});
              }},
         }) {
        SCOPED_TRACE(c.Why);
        Build(c.Script);
        const std::string before = Snapshot(*m_doc);
        c.Request(*this);
        ASSERT_EQ(UndoCount(), 1u);
        const std::string after = Snapshot(*m_doc);
        EXPECT_NE(before, after);
        Undo(*m_doc);
        EXPECT_EQ(Snapshot(*m_doc), before);
        Redo(*m_doc);
        EXPECT_EQ(Snapshot(*m_doc), after);
    }
}

TEST_F(FormatCommandsTest, BoldOnAWordAndUndo) {
    Build("par\ntext \"Hello world\"\n");
    Select(0, 0, 0, 5);
    Bold(Chars({{kCharBold, 1}}));
    for (int32_t i = 0; i < 11; ++i)
        EXPECT_EQ(CharSlot(0, i, kCharBold), i < 5 ? 1 : 0) << i;
    Undo(*m_doc);
    for (int32_t i = 0; i < 11; ++i)
        EXPECT_EQ(CharSlot(0, i, kCharBold), 0) << i;
}

TEST_F(FormatCommandsTest, ChangingNothingLeavesNoUndoEntry) {
    struct Case {
        const char* Why;
        std::function<void(FormatCommandsTest&)> Request;
    };
    for (const Case& c : std::vector<Case>{
             {"bold on bold text",
              [](FormatCommandsTest& t) {
                  t.Select(0, 0, 0, 4);
                  t.Bold(Chars({{kCharBold, 1}}));
              }},
             {"an all-undefined character format",
              [](FormatCommandsTest& t) {
                  t.Select(0, 0, 0, 4);
                  t.Bold(Chars({}));
              }},
             {"a highlight that means leave it",
              [](FormatCommandsTest& t) {
                  t.Select(0, 0, 0, 4);
                  t.Bold(Chars({{kCharHighlight, static_cast<int32_t>(0xFE000000u)}}));
              }},
             {"the alignment the paragraph has",
              [](FormatCommandsTest& t) {
                  const TParFormat f = Pars({{kParAlignment, 0}});
                  ExecuteCommand(*t.m_doc, TFormatParagraphsArgs{nullptr, nullptr, &f});
              }},
             {"step 2000 past the largest standard size",
              [](FormatCommandsTest& t) {
                  t.Select(0, 0, 0, 4);
                  const int32_t slot = kCharSize, step = 2000;
                  ExecuteCommand(*t.m_doc, TStepCharAttributeArgs{slot, step});
              }},
             {"list level up outside a list",
              [](FormatCommandsTest& t) {
                  const uint8_t kind = 6;
                  const int32_t amount = 0;
                  ExecuteCommand(*t.m_doc, TStepParAttributeArgs{nullptr, nullptr, kind, amount});
              }},
         }) {
        SCOPED_TRACE(c.Why);
        // 1000 half-points is above every standard size.
        Build("par\ntext \"Bold\" bold size=500\ntext \" rest\"\n");
        const std::string before = Snapshot(*m_doc);
        c.Request(*this);
        EXPECT_EQ(UndoCount(), 0u);
        EXPECT_FALSE(m_doc->Flag(kFlagOperationCommitted));
        EXPECT_EQ(Snapshot(*m_doc), before);
    }
}

TEST_F(FormatCommandsTest, IndentsKeepTheLeftmostEdge) {
    struct Case {
        TParFormat Request;
        int32_t First, Left;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {Pars({{kParLeftIndent, 0}}), -360, 360, "left 0: the hanging first line starts at 0"},
             {Pars({{kParFirstIndent, 0}}), 0, 360, "first-line 0: the leftmost edge stays"},
             {Pars({{kParFirstIndent, 200}, {kParLeftIndent, 100}}), 200, 100, "both given: taken as they are"},
             {Pars({{kParFirstIndent, -720}}), -720, 1080, "a deeper hang moves the left indent"},
         }) {
        SCOPED_TRACE(c.Why);
        Build("par first=-360 left=720\ntext \"Text\"\n");
        ExecuteCommand(*m_doc, TFormatParagraphsArgs{nullptr, nullptr, &c.Request});
        EXPECT_EQ(m_doc->Par(0).Format[kParFirstIndent], c.First);
        EXPECT_EQ(m_doc->Par(0).Format[kParLeftIndent], c.Left);
    }
}

TEST_F(FormatCommandsTest, ExclusiveAttributesLetTheHigherSlotWin) {
    struct Case {
        TCharFormat Request;
        int LostSlot, WonSlot;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {Chars({{kCharStrikeout, 1}, {kCharDoubleStrikeout, 1}}), kCharStrikeout, kCharDoubleStrikeout,
              "strike with double strike"},
             {Chars({{kCharSmallCaps, 1}, {kCharAllCaps, 1}}), kCharSmallCaps, kCharAllCaps,
              "small caps with all caps"},
             {Chars({{kCharShadow, 1}, {kCharEngrave, 1}}), kCharShadow, kCharEngrave, "shadow with engrave"},
         }) {
        SCOPED_TRACE(c.Why);
        Build("par\ntext \"Hello world\"\n");
        Select(0, 0, 0, 5);
        Bold(c.Request);
        EXPECT_EQ(CharSlot(0, 2, c.WonSlot), 1);
        EXPECT_EQ(CharSlot(0, 2, c.LostSlot), 0);
    }
}

TEST_F(FormatCommandsTest, SetAttributeTurnsItsPartnerOff) {
    Build("par\ntext \"Hello\"\n");
    Select(0, 0, 0, 5);
    Bold(Chars({{kCharDoubleStrikeout, 1}}));
    Bold(Chars({{kCharStrikeout, 1}}));
    EXPECT_EQ(CharSlot(0, 1, kCharStrikeout), 1);
    EXPECT_EQ(CharSlot(0, 1, kCharDoubleStrikeout), 0);
}

TEST_F(FormatCommandsTest, StepFontSizeFollowsEachRun) {
    struct Case {
        int32_t Step;
        int32_t Ten, Twelve; // half-points after the step
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {2, 22, 26, "one point up: 11 and 13 pt"},
             {-1, 19, 23, "half a point down"},
             {2000, 22, 28, "the next standard size of each run"},
             {-2000, 18, 22, "the standard size below each run"},
             {2150, 30, 36, "150 percent"},
         }) {
        SCOPED_TRACE(c.Why);
        Build("par\ntext \"ten \" size=10\ntext \"twelve\" size=12\n");
        const int32_t markSize = CharSlot(0, 10, kCharSize);
        Select(0, 0, 0, 10);
        const int32_t slot = kCharSize;
        ExecuteCommand(*m_doc, TStepCharAttributeArgs{slot, c.Step});
        EXPECT_EQ(CharSlot(0, 1, kCharSize), c.Ten);
        EXPECT_EQ(CharSlot(0, 6, kCharSize), c.Twelve);
        EXPECT_EQ(CharSlot(0, 10, kCharSize), markSize) << "the paragraph mark keeps its size";
    }
}

TEST_F(FormatCommandsTest, StepFontSizeClampsAtTheSmallest) {
    Build("par\ntext \"tiny\" size=1\n");
    Select(0, 0, 0, 4);
    const int32_t slot = kCharSize, step = -5;
    ExecuteCommand(*m_doc, TStepCharAttributeArgs{slot, step});
    EXPECT_EQ(CharSlot(0, 1, kCharSize), 2);
    EXPECT_EQ(UndoCount(), 0u) << "already at the minimum";
}

TEST_F(FormatCommandsTest, BareCaretFormatsTheWordOrThePendingFormat) {
    struct Case {
        int32_t Caret;
        bool FmtWithoutSel;
        bool WordBold;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {2, true, true, "inside a word: the whole word"},
             {0, true, false, "at the word's first character: only the pending format"},
             {5, true, false, "at the word's end"},
             {2, false, false, "FmtWithoutSel off"},
         }) {
        SCOPED_TRACE(c.Why);
        Options().FmtWithoutSel = c.FmtWithoutSel;
        Build("par\ntext \"Hello world\"\n");
        Caret(0, c.Caret);
        Bold(Chars({{kCharBold, 1}}));
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(CharSlot(0, i, kCharBold), c.WordBold ? 1 : 0) << i;
        EXPECT_EQ(CharSlot(0, 6, kCharBold), 0);
        EXPECT_EQ(UndoCount(), c.WordBold ? 1u : 0u);
        if (!c.WordBold) {
            EXPECT_EQ(m_doc->CurCharFormat[kCharBold], 1) << "typing goes on in bold";
        }
    }
}

TEST_F(FormatCommandsTest, BareCaretInAnEmptyParagraphFormatsItsMark) {
    Build("par\ntext \"Hello\"\npar\n");
    Caret(1, 0);
    Bold(Chars({{kCharBold, 1}}));
    EXPECT_EQ(CharSlot(1, 0, kCharBold), 1);
    EXPECT_EQ(UndoCount(), 1u);
}

TEST_F(FormatCommandsTest, StepParagraphAttributes) {
    struct Case {
        std::string Par;
        uint8_t Kind;
        int32_t Amount;
        int Slot;
        int32_t Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"par first=-360 left=720", 0, -1440, kParLeftIndent, 360, "a hanging line never starts before the margin"},
             {"par first=-360 left=720", 0, -1440, kParFirstIndent, -360, "the hang is kept"},
             {"par left=720", 0, -1440, kParLeftIndent, 0, "no hang: the margin"},
             {"par left=720", 0, 100000, kParLeftIndent, 8640, "at most the text width"},
             {"par first=360 left=720", 1, 720, kParLeftIndent, 1440, "the text moves"},
             {"par first=360 left=720", 1, 720, kParFirstIndent, -360, "the first line stays"},
             {"par", 3, 0, kParSpaceBefore, 60, "more space before"},
             {"par", 2, 0, kParSpaceBefore, 0, "less space before stops at 0"},
             {"par", 5, 0, kParSpaceAfter, 60, "more space after"},
         }) {
        SCOPED_TRACE(c.Why);
        Build(c.Par + "\ntext \"Text\"\n");
        ExecuteCommand(*m_doc, TStepParAttributeArgs{nullptr, nullptr, c.Kind, c.Amount});
        EXPECT_EQ(m_doc->Par(0).Format[c.Slot], c.Expected);
    }
}

TEST_F(FormatCommandsTest, ListLevelSteps) {
    Build("par list=number level=0\ntext \"One\"\npar list=number level=1\ntext \"Two\"\n");
    const std::string before = Snapshot(*m_doc);
    const uint8_t up = 6, down = 7;
    const int32_t amount = 0;
    Caret(0, 1);
    ExecuteCommand(*m_doc, TStepParAttributeArgs{nullptr, nullptr, up, amount});
    EXPECT_EQ(UndoCount(), 0u) << "level up at level 0 does nothing";
    EXPECT_EQ(Snapshot(*m_doc), before);

    Caret(1, 1);
    ExecuteCommand(*m_doc, TStepParAttributeArgs{nullptr, nullptr, up, amount});
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(m_doc->Par(1).Format[kParListLevel], 0);
    EXPECT_EQ(m_doc->Par(1).Format[kParLeftIndent], m_doc->Par(0).Format[kParLeftIndent])
        << "the indents of the other paragraph at that level";
    EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 60);

    Caret(0, 1);
    ExecuteCommand(*m_doc, TStepParAttributeArgs{nullptr, nullptr, down, amount});
    EXPECT_EQ(m_doc->Par(0).Format[kParListLevel], 1);
}

TEST_F(FormatCommandsTest, FormatBrushAppliesBothFormats) {
    Build("par\ntext \"Hello world\"\n");
    Select(0, 0, 0, 5);
    const TCharFormat chars = Chars({{kCharItalic, 1}});
    const TParFormat pars = Pars({{kParAlignment, 1}});
    const std::string none;
    ExecuteCommand(*m_doc, TFormatBrushArgs{&chars, &pars, none});
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(CharSlot(0, 1, kCharItalic), 1);
    EXPECT_EQ(CharSlot(0, 7, kCharItalic), 0);
    EXPECT_EQ(m_doc->Par(0).Format[kParAlignment], 1);
    EXPECT_EQ(UndoList(*m_doc).back()->Steps.size(), 2u);
}

TEST_F(FormatCommandsTest, ResetToStyleFormatDropsDirectFormatting) {
    Build("style Quote italic=1 left=360\npar style=Quote\ntext \"Plain\"\ntext \"bold\" bold\npar style=Quote left=1440\n"
          "text \"Second\"\n");
    Select(0, 0, 1, 3);
    const uint8_t characters = 1;
    ExecuteCommand(*m_doc, TResetToStyleFormatArgs{nullptr, nullptr, characters});
    EXPECT_EQ(CharSlot(0, 6, kCharBold), 0);
    EXPECT_EQ(CharSlot(0, 6, kCharItalic), 1);
    const uint8_t paragraphs = 0;
    ExecuteCommand(*m_doc, TResetToStyleFormatArgs{nullptr, nullptr, paragraphs});
    EXPECT_EQ(m_doc->Par(1).Format[kParLeftIndent], 360);
    EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 5);
}

} // namespace
