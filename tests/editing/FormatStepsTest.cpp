#include "editing/FormatSteps.h"

#include "document/CharFormats.h"
#include "document/ParStream.h"
#include "editing/EditingStartup.h"
#include "editing/FormatCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/drawing/FontManager.h"
#include "platform/FontEngine.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

void InsertItem(TPar& par, int32_t charIndex, uint8_t kind, int32_t value) {
    TMemory item;
    AppendObjectRecord(item, kind, static_cast<uint32_t>(value));
    par.Stream.Insert(item.Data(), par.StreamOffsetOfChar(charIndex), item.Size());
    par.StreamChanged();
}

class FormatStepsTest : public EditingTest {
public:
    void SetUp() override {
        EditingTest::SetUp();
    }
    void Build(const std::string& script) { BuildFromScript(script); }
    int FullRepaints() {
        const auto& calls = Window().Calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), std::string("Invalidate all")));
    }
};

TEST_F(FormatStepsTest, OnlyAttributesDrawnOutsideTheCellRepaintEverything) {
    struct Case {
        int Slot;
        int32_t Value;
        bool Full;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {kCharUnderline, kUnderlineWave, true, "underline kind"},
             {kCharUnderlineColor, 0x00FF00, true, "underline colour"},
             {kCharEmboss, 1, true, "emboss"},
             {kCharSize, 30, false, "size"},
             {kCharBold, 1, false, "bold"},
         }) {
        SCOPED_TRACE(c.Why);
        Build("par\ntext \"Hello world\"\npar\ntext \"Second\"\n");
        m_doc->SetSelection(0, 0, TDoc::kSelNoUIRefresh | TDoc::kSelReplace, 5, 0);
        Window().Calls.clear();
        TCharFormat f;
        ResetCharFormat(f);
        f[c.Slot] = c.Value;
        const uint8_t flags = 0;
        ExecuteCommand(*m_doc, TFormatCharactersArgs{nullptr, nullptr, &f, flags});
        ASSERT_EQ(UndoList(*m_doc).size(), 1u);
        EXPECT_EQ(FullRepaints() > 0, c.Full);
    }
}

TEST_F(FormatStepsTest, StructuralSlotsRebuildLinesOthersReflow) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> Pairs;
        bool Rebuilds;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {{{kParKeepWithNext, 1}}, true, "keep with next"},
             {{{kParSpaceBefore, 240}}, true, "space before"},
             {{{kParAlignment, 1}}, false, "alignment only"},
             {{{kParLeftIndent, 720}}, false, "an indent"},
         }) {
        SCOPED_TRACE(c.Why);
        Build("par\ntext \"Hello world\"\npar\ntext \"Second\"\n");
        ASSERT_GT(m_doc->Par(0).LineCount(), 0);
        TFormatParsOperation step(*m_doc);
        std::vector<int32_t> flat;
        for (auto [slot, value] : c.Pairs)
            flat.insert(flat.end(), {slot, value});
        step.AddRecord(0, flat.data(), static_cast<int32_t>(c.Pairs.size()));
        step.Redo();
        EXPECT_EQ(m_doc->Par(0).LineCount() == 0, c.Rebuilds);
        EXPECT_EQ(m_doc->Par(0).Format[c.Pairs.front().first], c.Pairs.front().second);
        EXPECT_TRUE(m_doc->Flag(kFlagHeadingsStale));
        step.Undo();
        EXPECT_EQ(m_doc->Par(0).Format[c.Pairs.front().first], DefaultParFormat()[c.Pairs.front().first]);
    }
}

TEST_F(FormatStepsTest, FontChangeKeepsEachRunsCharacterSet) {
    Build("par\ntext \"abcxyz tail\"\n");
    TFontManager& fonts = FontManager();
    const int32_t arialAnsi = fonts.FontIndex("Arial", platform::kCharsetAnsi, TFontManager::TShortening::No);
    const int32_t arialGreek = fonts.FontIndex("Arial", platform::kCharsetGreek, TFontManager::TShortening::No);
    const int32_t courier = fonts.FontIndex("Courier New", platform::kCharsetAnsi, TFontManager::TShortening::No);
    TPar& par = m_doc->Par(0);
    // A Latin run, a Greek run from character 3, then Latin again from 6.
    InsertItem(par, 6, kCharFont, arialAnsi);
    InsertItem(par, 3, kCharFont, arialGreek);
    InsertItem(par, 0, kCharFont, arialAnsi);
    const std::vector<std::string> before = NormalizedStreams(*m_doc);

    TFormatFontOperation step(*m_doc);
    step.StartParagraph = step.EndParagraph = 0;
    step.StartOffset = 1;
    step.EndOffset = 8;
    step.NewFormat[kCharFont] = courier;
    step.Redo();
    auto faceOf = [&](int32_t entry) { return fonts.Entry(entry).FaceId; };
    auto charsetOf = [&](int32_t entry) { return fonts.Entry(entry).Charset; };
    EXPECT_EQ(CharSlot(0, 0, kCharFont), arialAnsi) << "before the range";
    for (int32_t i : {1, 2, 6, 7}) {
        EXPECT_EQ(faceOf(CharSlot(0, i, kCharFont)), faceOf(courier)) << i;
        EXPECT_EQ(charsetOf(CharSlot(0, i, kCharFont)), platform::kCharsetAnsi) << i;
    }
    for (int32_t i : {3, 4, 5}) {
        EXPECT_EQ(faceOf(CharSlot(0, i, kCharFont)), faceOf(courier)) << i;
        EXPECT_EQ(charsetOf(CharSlot(0, i, kCharFont)), platform::kCharsetGreek) << i;
    }
    EXPECT_EQ(CharSlot(0, 8, kCharFont), arialAnsi) << "after the range";
    const std::vector<std::string> after = NormalizedStreams(*m_doc);

    step.Undo();
    EXPECT_EQ(NormalizedStreams(*m_doc), before);
    step.Redo();
    EXPECT_EQ(NormalizedStreams(*m_doc), after);
}

TEST_F(FormatStepsTest, TextAfterTheRangeKeepsItsFormatThroughUndo) {
    // The size item at the range end repeats what the new size makes of the
    // text before it, so normalising drops it; undo must still put it back.
    Build("par\ntext \"aaa\" size=14\ntext \"bbb\" size=10\ntext \"ccc\" size=14\n");
    const std::vector<std::string> before = NormalizedStreams(*m_doc);
    TFormatFontOperation step(*m_doc);
    step.StartParagraph = step.EndParagraph = 0;
    step.StartOffset = 3;
    step.EndOffset = 6;
    step.NewFormat[kCharSize] = 28;
    step.Redo();
    EXPECT_EQ(CharSlot(0, 4, kCharSize), 28);
    EXPECT_EQ(CharSlot(0, 7, kCharSize), 28);
    step.Undo();
    EXPECT_EQ(CharSlot(0, 4, kCharSize), 20);
    EXPECT_EQ(CharSlot(0, 7, kCharSize), 28);
    EXPECT_EQ(NormalizedStreams(*m_doc), before);
}

TEST_F(FormatStepsTest, UndoPutsRemovedItemsBackInTheirPlacesAmongTheOthers) {
    // Regression: the restored items stood behind the items of the slots the
    // change left alone, so undo gave the same format in other bytes.
    const int32_t arial = FontManager().FontIndex("Arial", platform::kCharsetAnsi, TFontManager::TShortening::No);
    const int32_t courier =
        FontManager().FontIndex("Courier New", platform::kCharsetAnsi, TFontManager::TShortening::No);
    struct TItem {
        int32_t Char;
        uint8_t Kind;
        int32_t Value;
    };
    struct Case {
        std::vector<TItem> Items; // in stream order
        int32_t From, To;
        std::vector<std::pair<int, int32_t>> Change;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {{{0, kCharSize, 28}, {0, kCharItalic, 1}}, 0, 6, {{kCharSize, 36}}, "the first of two items at the start"},
             {{{2, kCharSize, 28}, {2, kCharItalic, 1}, {2, kCharBold, 1}},
              1,
              5,
              {{kCharSize, 36}, {kCharBold, 0}},
              "the first and the last of three inside the range"},
             {{{2, kCharFont, arial}, {2, kCharItalic, 1}}, 1, 5, {{kCharFont, courier}}, "a font the change gave a new face"},
         }) {
        SCOPED_TRACE(c.Why);
        Build("par\ntext \"abcdef\"\n");
        TPar& par = m_doc->Par(0);
        // Each goes in just before its character, behind those already there.
        for (const TItem& item : c.Items)
            InsertItem(par, item.Char, item.Kind, item.Value);
        const std::vector<std::string> before = NormalizedStreams(*m_doc);
        TMemory listed;
        for (const TItem& item : c.Items)
            AppendObjectRecord(listed, item.Kind, static_cast<uint32_t>(item.Value));
        ASSERT_NE(before[0].find(Bytes(listed)), std::string::npos) << "the fixture's items stand in its order";
        TFormatFontOperation step(*m_doc);
        step.StartParagraph = step.EndParagraph = 0;
        step.StartOffset = c.From;
        step.EndOffset = c.To;
        for (auto [slot, value] : c.Change)
            step.NewFormat[slot] = value;
        step.Redo();
        const std::vector<std::string> after = NormalizedStreams(*m_doc);
        ASSERT_NE(after, before);
        step.Undo();
        EXPECT_EQ(NormalizedStreams(*m_doc), before);
        step.Redo();
        EXPECT_EQ(NormalizedStreams(*m_doc), after);
    }
}

TEST_F(FormatStepsTest, DefaultLanguageAndHyphenationSwap) {
    Build("par\ntext \"Hello\"\n");
    TChangeDefLangOperation lang(*m_doc, 1036);
    lang.Redo();
    EXPECT_EQ(m_doc->ChosenLanguage, 1036);
    lang.Undo();
    EXPECT_EQ(m_doc->ChosenLanguage, 0);

    ASSERT_GT(m_doc->Par(0).LineCount(), 0);
    const std::array<int32_t, 3> old = HyphenationValues(*m_doc);
    TChangeHyphOptionsOperation hyph(*m_doc, {1 | (0 << 8), 180, 2});
    hyph.Redo();
    EXPECT_EQ(m_doc->AutoHyphenation, 1);
    EXPECT_EQ(m_doc->HyphenateCaps, 0);
    EXPECT_EQ(m_doc->HyphenationZone, 180);
    EXPECT_EQ(m_doc->ConsecutiveHyphenLimit, 2);
    EXPECT_EQ(m_doc->Par(0).LineCount(), 0) << "every line is laid out again";
    hyph.Undo();
    EXPECT_EQ(HyphenationValues(*m_doc), old);
}

} // namespace
