/*
 * Checks the commands that insert a symbol, set page numbers, change hyphenation options and run
 * manual hyphenation, on small documents built from scripts. A typical test builds a document,
 * places the caret or selection, takes a snapshot, executes one command, then compares text, font
 * entries and undo names and steps back and forth with Undo and Redo. The base fixture saves the
 * global options, answers message boxes itself and puts everything back afterwards. The
 * hyphenation fixture derives from it and adds callbacks that record each question and answer it
 * from a list, so a run needs its answers queued before it starts.
 */
#include "document/DocFlags.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/EditOperations.h"
#include "editing/FormatSteps.h"
#include "editing/SymbolCommands.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Streams and model are compared apart, so that a failure tells which half of the snapshot
// differs; the label says at which stage it happened.
void ExpectSame(const TModelSnapshot& a, const TModelSnapshot& b, const char* what) {
    EXPECT_EQ(a.Streams, b.Streams) << what;
    EXPECT_EQ(a.Model, b.Model) << what;
}

// The document itself, m_doc, is inherited; the helpers here work on its paragraph 0.
class SymbolCommandsTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // Tests change ReplaceSel in the global options, so a full copy is kept for TearDown to
        // write back.
        m_options = Options();
        // Messages() reads a shared list, and texts left by an earlier test would break the exact
        // comparisons.
        ClearShownMessages();
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultOK); });
    }
    void TearDown() override {
        // The document goes first, so that its destructor still runs with the options, the dialog
        // and the base fixture's set-up in place.
        m_doc.reset();
        SetMessageDialog(nullptr);
        // The callbacks of the derived fixture capture its this pointer and must not stay
        // installed once the fixture is destroyed.
        ResetManualHyphenationServices();
        Options() = m_options;
        EditingTest::TearDown();
    }
    void Build(const std::string& script) { BuildFromScript(script); }
    void Select(int32_t from, int32_t to, int32_t flags = TDoc::kSelReplace) {
        // The argument order is start paragraph, start offset, flags, end offset, end paragraph:
        // the end has its offset first, the reverse of the start.
        m_doc->SetSelection(0, from, flags, to, 0);
        m_doc->Caret = TTextPos{0, to, 0, 0};
    }
    // With inLayoutCodePage at 0 the code is a Unicode value; with 1 it is a byte of the keyboard
    // layout's code page, as 169 is in the first test.
    void Insert(int32_t code, const std::string& font, uint8_t inLayoutCodePage = 0) {
        ExecuteCommand(*m_doc, TInsertSymbolArgs{code, font, inLayoutCodePage});
    }
    // The font entry of the character at the offset of paragraph 0.
    const TRegFont& FontAt(int32_t offset) {
        TCharFormat format;
        // The character's own format, not the one at a field's edge.
        m_doc->PushFlags(kFlagPlainFormats);
        // The format is asked for at the position behind the character, hence the + 1: FontAt(2)
        // asks at 3 and gets the font of the third character.
        m_doc->CharFormatInParagraph(0, offset + 1, format);
        m_doc->PopFlags();
        // The format slot holds the number of a font entry; the manager turns it into the face
        // name and character set the tests compare.
        return FontManager().Entry(format[kCharFont]);
    }
    // Undo and redo give back the streams before and after exactly.
    void ExpectUndoRedoRestore(const TModelSnapshot& before) {
        // To be called right after the command: the present state is taken as the one Redo must
        // reach, and a single Undo must lead back to the state passed in.
        const TModelSnapshot after = SnapshotOf(*m_doc);
        Undo(*m_doc);
        ExpectSame(SnapshotOf(*m_doc), before, "undo");
        Redo(*m_doc);
        ExpectSame(SnapshotOf(*m_doc), after, "redo");
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const TShownMessage& m : ShownMessages())
            out.push_back(m.Text);
        return out;
    }

    TOptions m_options;
};

// The byte alone does not prove the right letter, since 0xD9 is omega in code page 1253 but an
// accented U in 1252. So the character set of the font entry is checked along with the text.
TEST_F(SymbolCommandsTest, CharacterGoesInInTheCodePageThatHoldsIt) {
    struct Case {
        int32_t Code;
        uint8_t InLayoutCodePage;
        std::string Text;
        int32_t Charset;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {0x03A9, 0, "ab\xD9", kGreekCharset, "omega: code page 1253, the Greek character set"},
             {0x0416, 0, "ab\xC6", kRussianCharset, "Zhe: code page 1251"},
             {0x00E9, 0, "ab\xE9", kAnsiCharset, "e acute: code page 1252"},
             {169, 1, "ab\xA9", kAnsiCharset, "a byte of the keyboard layout's code page 1252"},
         }) {
        SCOPED_TRACE(c.Why);
        // Every round builds its document anew, which is why the undo list can be expected to hold
        // exactly one operation.
        Build("par\ntext \"ab\"\n");
        m_doc->SetCaretAt(0, 2, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        const TModelSnapshot before = SnapshotOf(*m_doc);
        Insert(c.Code, "Arial", c.InLayoutCodePage);
        EXPECT_EQ(Text(*m_doc, 0), c.Text);
        EXPECT_EQ(FontAt(2).FaceName, "Arial");
        EXPECT_EQ(FontAt(2).Charset, c.Charset);
        EXPECT_EQ(FontAt(1).FaceName, FontAt(0).FaceName) << "the text before keeps its font";
        // The caret moves from 2 to 3, behind the new symbol.
        EXPECT_EQ(m_doc->Caret.Offset, 3);
        ASSERT_EQ(UndoList(*m_doc).size(), 1u);
        EXPECT_EQ(OperationNames[UndoList(*m_doc).back()->NameIndex], "insert symbol");
        ExpectUndoRedoRestore(before);
    }
}

TEST_F(SymbolCommandsTest, CharacterOfNoCodePageGoesInAsAWideCharacterItem) {
    Build("par\ntext \"ab\"\n");
    m_doc->SetCaretAt(0, 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Insert(0x2200, "Arial"); // for all: no ANSI code page has it
    // The a, the symbol, the b and the paragraph end: the item counts as one character, so offsets
    // behind it move by one as with a plain letter.
    EXPECT_EQ(m_doc->Par(0).CharCount(), 4);
    // Builds the UTF-16 form of the paragraph from which the next check reads the symbol.
    m_doc->Par(0).BuildWideText();
    EXPECT_EQ(m_doc->Par(0).WideChar(1), u'\u2200');
    EXPECT_EQ(FontAt(1).FaceName, "Arial");
    // No code page decides the character set here, so the entry has the default one, unlike the
    // Greek and Russian cases above.
    EXPECT_EQ(FontAt(1).Charset, kDefaultCharset);
    ExpectUndoRedoRestore(before);
}

// 0xF0B7 lies in Unicode's private use area, where a code has a meaning only together with its
// font. The field's instruction therefore carries both the code and the font name.
TEST_F(SymbolCommandsTest, PrivateUseCharacterIsWrappedInASymbolField) {
    Build("par\ntext \"ab\"\n");
    m_doc->SetCaretAt(0, 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    // Streams are compared in normal form here, not with the exact snapshots of the other tests.
    const std::vector<std::string> before = NormalizedStreams(*m_doc);
    Insert(0xF0B7, "Symbol");
    const std::vector<std::string> after = NormalizedStreams(*m_doc);
    TObjectHandle mark = kNoObject;
    // Handles are tried from 1 upwards and those that give no field are passed over; kNoObject
    // surviving the loop means that no symbol field was made.
    for (TObjectHandle h = 1; h < m_doc->Fields.End(); ++h)
        if (const TField* f = m_doc->Fields.Get(h); f && f->Type == kFieldTypeSymbol)
            mark = h;
    ASSERT_NE(mark, kNoObject);
    EXPECT_EQ(m_doc->Fields.Get(mark)->Instruction, BuildSymbolField(0xF0B7, "Symbol"));
    TFragment range;
    // The range is half open: from 1 to 2 it covers the one symbol character between a and b.
    ASSERT_TRUE(MarkRange(*m_doc, mark, range));
    EXPECT_EQ(range.Start.Offset, 1);
    EXPECT_EQ(range.End.Offset, 2);
    EXPECT_EQ(FontAt(1).FaceName, "Symbol");
    // The field's items go and come back with the character.
    Undo(*m_doc);
    EXPECT_EQ(NormalizedStreams(*m_doc), before);
    Redo(*m_doc);
    EXPECT_EQ(NormalizedStreams(*m_doc), after);

    // Deleting the field's one character takes the field with it.
    const TFragment character{TTextPos{0, 1, 0, 0}, TTextPos{0, 2, 0, 0}};
    ExecuteCommand(*m_doc, TDeleteTextArgs{nullptr, &character, 0});
    EXPECT_EQ(Text(*m_doc, 0), "ab");
    EXPECT_EQ(NormalizedStreams(*m_doc), before);
    // The old handle no longer has a range in the text, so the field did not stay behind empty.
    EXPECT_FALSE(MarkRange(*m_doc, mark, range));
}

// Working from the last range to the first keeps the earlier offsets valid: replacing "one" by one
// character first would move "two" from offset 4 to 2.
TEST_F(SymbolCommandsTest, EverySelectedRangeIsReplacedLastFirstInOneOperation) {
    Options().ReplaceSel = true;
    Build("par\ntext \"one two three\"\n");
    Select(0, 3);
    Select(4, 7, TDoc::kSelAdd);
    Select(8, 13, TDoc::kSelAdd);
    // Makes sure that the added ranges stayed separate; they are only one space apart.
    ASSERT_EQ(m_doc->Selection.Count(), 3);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Insert(0x03A9, "Arial");
    // The space after each \xD9 also ends the escape; a hex digit placed there would be read as
    // part of it. Three symbols and two spaces put the symbols at 0, 2 and 4.
    EXPECT_EQ(Text(*m_doc, 0), "\xD9 \xD9 \xD9");
    for (int32_t at : {0, 2, 4})
        EXPECT_EQ(FontAt(at).Charset, kGreekCharset) << at;
    ASSERT_EQ(UndoList(*m_doc).size(), 1u);
    EXPECT_EQ(OperationNames[UndoList(*m_doc).back()->NameIndex], "insert symbol");
    ExpectUndoRedoRestore(before);

    // Without "ReplaceSel" the symbol goes in once, after the first range.
    Options().ReplaceSel = false;
    Build("par\ntext \"one two\"\n");
    Select(0, 3);
    Select(4, 7, TDoc::kSelAdd);
    Insert(0x03A9, "Arial");
    // Nothing is deleted: the symbol goes in at offset 3, and the second range has no effect.
    EXPECT_EQ(Text(*m_doc, 0), "one\xD9 two");
}

TEST_F(SymbolCommandsTest, TypingGoesOnInTheFormatBeforeTheSymbol) {
    Build("par\ntext \"ab\"\n");
    m_doc->SetCaretAt(0, 2, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    // Kept as a copy, because FontAt returns a reference into the font manager and the insertion
    // brings in another font.
    const std::string face = FontAt(0).FaceName;
    Insert(0x03A9, "Arial");
    // The arguments carry a pointer to the text, so the buffer is static; an ordinary local would
    // be gone when the lambda returns.
    ExecuteCommand(*m_doc, TInputTextArgs{[] {
                                              static TMemory x;
                                              x.SetData("x", 1);
                                              return &x;
                                          }(),
                                          0});
    EXPECT_EQ(Text(*m_doc, 0), "ab\xD9x");
    // Offset 3 is the typed x, behind a, b and the symbol. It must have the face of the a and not
    // the symbol's Arial.
    EXPECT_EQ(FontAt(3).FaceName, face);
}

// --- Page numbers and hyphenation options -----------------------------------------------

const char* const kTwoSections = "par\ntext \"One\"\nsection break=next\npar\ntext \"Two\"\n";

TEST_F(SymbolCommandsTest, PageNumberingGoesToTheCaretsSectionOnly) {
    Build(kTwoSections);
    m_doc->SetCaretAt(1, 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    auto pairs = [&] {
        // The ranges are rebuilt before each reading, so that the list reflects the command, undo
        // or redo that has just run.
        m_doc->RebuildSectionRanges();
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const TSection* s : m_doc->SectionRanges())
            out.push_back({s->PageNumberFormat, s->PageNumberStart});
        return out;
    };
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    // The parentheses around Pairs{...} are needed: the macro would take the commas inside the
    // braces as separators of its own arguments.
    ASSERT_EQ(pairs(), (Pairs{{0, -1}, {0, -1}}));
    ExecuteCommand(*m_doc, TPageNumbersArgs{2, 5});
    EXPECT_EQ(pairs(), (Pairs{{0, -1}, {2, 5}}));
    EXPECT_EQ(m_doc->Caret.Offset, 1) << "the caret stays";
    ASSERT_EQ(UndoList(*m_doc).size(), 1u);
    EXPECT_EQ(OperationNames[UndoList(*m_doc).back()->NameIndex], "Page Numbers");
    Undo(*m_doc);
    EXPECT_EQ(pairs(), (Pairs{{0, -1}, {0, -1}}));
    Redo(*m_doc);
    EXPECT_EQ(pairs(), (Pairs{{0, -1}, {2, 5}}));

    // A selection over both sections gives both the pair.
    m_doc->SetSelection(0, 0, TDoc::kSelReplace, 2, 1);
    ExecuteCommand(*m_doc, TPageNumbersArgs{1, 3});
    EXPECT_EQ(pairs(), (Pairs{{1, 3}, {1, 3}}));
}

TEST_F(SymbolCommandsTest, HyphenationOptionsChangeAndUndo) {
    Build("par\ntext \"ab\"\n");
    const std::array<int32_t, 3> before = HyphenationValues(*m_doc);
    // The first value carries two settings: 1 | (0 << 8) comes back below as AutoHyphenation 1 and
    // HyphenateCaps 0.
    const std::array<int32_t, 3> wanted{1 | (0 << 8), 720, 3};
    ExecuteCommand(*m_doc, THyphenationArgs{wanted});
    EXPECT_EQ(HyphenationValues(*m_doc), wanted);
    EXPECT_EQ(m_doc->AutoHyphenation, 1);
    EXPECT_EQ(m_doc->HyphenateCaps, 0);
    ASSERT_EQ(UndoList(*m_doc).size(), 1u);
    EXPECT_EQ(OperationNames[UndoList(*m_doc).back()->NameIndex], "Hyphenation");
    Undo(*m_doc);
    EXPECT_EQ(HyphenationValues(*m_doc), before);
    Redo(*m_doc);
    EXPECT_EQ(HyphenationValues(*m_doc), wanted);
}

// --- The manual hyphenation run -----------------------------------------------------------

// Lines of ten test-font characters; a recording dialog stands in for the
// language tools' one and answers from a list.
class ManualHyphenationRunTest : public SymbolCommandsTest {
protected:
    void SetUp() override {
        SymbolCommandsTest::SetUp();
        // The line breaks these tests count on depend on the width of this font; if it fails to
        // load, the fatal assertion keeps the test body from running.
        ASSERT_TRUE(LoadTestFont());
        // Stands in for the dialog: notes the word and its limits, then hands out the next answer.
        // A position breaks the word there, -1 skips the word, and a false result cancels the run.
        ManualHyphenationServices().AskHyphenation = [this](const std::string& word, int32_t,
                                                            const std::vector<int32_t>&, int32_t& chosen,
                                                            int32_t after, int32_t before) {
            Asked.push_back({word, after, before});
            // An exhausted list counts as Cancel, so a test that expects a complete run has to
            // queue enough answers.
            if (Answers.empty())
                return false;
            // The letters that must stay behind the break are taken off the word's length: for
            // "abcdefgh" with after = 2 the choice is 8 - 2 = 6, giving "abcdef~gh".
            chosen = Answers.front() == kLastThatFits ? int32_t(word.size()) - after : Answers.front();
            Answers.erase(Answers.begin());
            return chosen != kCancel;
        };
        // Returns the former state, which lets the run switch checking off and later put back what
        // it found.
        ManualHyphenationServices().SetSpellcheckAsYouType = [this](bool on) {
            const bool was = SpellcheckOn;
            SpellcheckOn = on;
            return was;
        };
    }
    // One paragraph per text.
    void BuildText(const std::vector<std::string>& texts, bool noHyphenation = false) {
        std::string script;
        for (const std::string& text : texts)
            script += "par\ntext \"" + text + "\" font=\"Qul Test Mono\" size=12\n";
        // A width of 2400 less two margins of 600 leaves 1200 for the text, which holds the ten
        // characters. The paragraph flag is set before layout, so that the first line breaking
        // already sees it.
        BuildFromScript(script + "final width=2400 left=600 right=600\n", {.BeforeLayout = [noHyphenation](TDoc& doc) {
                                                                                 if (noHyphenation)
                                                                                     doc.Par(0).Format[kParNoHyphenation] = 1;
                                                                             }});
    }
    std::string Shown(int32_t par = 0) {
        std::string t = Text(*m_doc, par);
        // The control code is shown as ~ to keep the expected strings readable; the test texts
        // must therefore not contain a ~ themselves.
        std::replace(t.begin(), t.end(), char(kCodeOptionalHyphen), '~');
        return t;
    }
    bool Run() { return RunManualHyphenation(*m_doc, {0, 360, 0}); }

    struct TAsked {
        std::string Word;
        int32_t After, Before;
        bool operator==(const TAsked&) const = default;
    };
    // Both special answers lie well below zero, clear of real break positions and of -1, which
    // already means skip.
    static constexpr int32_t kCancel = -100;
    static constexpr int32_t kLastThatFits = -200;
    std::vector<TAsked> Asked;
    std::vector<int32_t> Answers;
    bool SpellcheckOn = true;
};

TEST_F(ManualHyphenationRunTest, ChosenBreakGetsAnOptionalHyphen) {
    BuildText({"xx abcdefgh yy"});
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // The break goes behind "abcd". The two spare -1 answers skip whatever the run may still ask,
    // where an empty list would cancel it.
    Answers = {4, -1, -1};
    EXPECT_TRUE(Run());
    ASSERT_FALSE(Asked.empty());
    // Ten characters, less three for "xx " and one for the hyphen, leave room for six letters, so
    // two of the eight must follow the break.
    EXPECT_EQ(Asked[0], (TAsked{"abcdefgh", 2, 0})) << "six letters and the hyphen fit on the line";
    EXPECT_EQ(Shown(), "xx abcd~efgh yy");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Hyphenation is complete."});
    EXPECT_TRUE(SpellcheckOn) << "spell checking as you type is back on";

    // One undo takes back the hyphen and the options change.
    const std::array<int32_t, 3> options = HyphenationValues(*m_doc);
    Undo(*m_doc);
    ExpectSame(SnapshotOf(*m_doc), before, "");
    EXPECT_FALSE(CanUndo(*m_doc));
    Redo(*m_doc);
    EXPECT_EQ(Shown(), "xx abcd~efgh yy");
    EXPECT_EQ(HyphenationValues(*m_doc), options);
}

TEST_F(ManualHyphenationRunTest, OneUndoTakesBackEveryHyphenOfTheRun) {
    BuildText({"xx abcdefgh", "yy abcdefgh", "zz abcdefgh"});
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Answers = {kLastThatFits, kLastThatFits, kLastThatFits, -1, -1, -1};
    EXPECT_TRUE(Run());
    EXPECT_EQ(Shown(0), "xx abcdef~gh");
    EXPECT_EQ(Shown(1), "yy abcdef~gh");
    EXPECT_EQ(Shown(2), "zz abcdef~gh");
    // The run may leave more than one operation in the list, but all have the same name and the
    // single Undo below must take back all of them.
    for (const auto& op : UndoList(*m_doc))
        EXPECT_EQ(OperationNames[op->NameIndex], "Hyphenation");
    Undo(*m_doc);
    ExpectSame(SnapshotOf(*m_doc), before, "");
    EXPECT_FALSE(CanUndo(*m_doc));
}

TEST_F(ManualHyphenationRunTest, OptionalHyphensOfTheWordMakeWayForTheChoice) {
    struct Case {
        int32_t Answer;
        const char* Result;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {3, "xx abc~defghij", "the old hyphen goes, the new one is put"},
             {-1, "xx abcdefghij", "skipping the word only takes the old one out"},
         }) {
        SCOPED_TRACE(c.Why);
        BuildText({"xx abcdefghij"});
        // An optional hyphen after "abcde", which puts "abcde-" on the first line.
        m_doc->SetCaretAt(0, 8, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        TMemory hyphen;
        // 31 is the code of the optional hyphen, as the ~ in the check below confirms.
        hyphen.AppendByte(31);
        ExecuteCommand(*m_doc, TInputTextArgs{&hyphen, 0});
        ASSERT_EQ(Shown(), "xx abcde~fghij");
        // Typing left the caret inside the word, so it is moved to the front of the paragraph
        // before the run.
        m_doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        // The fixture lives through both cases, and a question left from the first would be read
        // as Asked[0] of the second.
        Asked.clear();
        Answers = {c.Answer, -1, -1};
        EXPECT_TRUE(Run());
        ASSERT_FALSE(Asked.empty());
        EXPECT_EQ(Asked[0].Word, "abcdefghij") << "the word without its hyphens";
        EXPECT_EQ(Shown(), c.Result);
    }
}

TEST_F(ManualHyphenationRunTest, CancelStopsWithoutTheMessageAndKeepsTheChanges) {
    BuildText({"xx abcdefgh", "yy abcdefgh", "zz abcdefgh"});
    Answers = {3, kCancel};
    // False reports the cancelled run. Cancelling ends the questions but takes nothing back, so
    // the hyphen chosen for the first paragraph stays.
    EXPECT_FALSE(Run());
    EXPECT_EQ(Asked.size(), 2u) << "the third paragraph is never reached";
    EXPECT_EQ(Shown(0), "xx abc~defgh");
    EXPECT_EQ(Shown(1), "yy abcdefgh");
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(SpellcheckOn);
}

TEST_F(ManualHyphenationRunTest, ParagraphMarkedDoNotHyphenateIsCountedAndSkipped) {
    BuildText({"xx abcdefgh yy"}, true);
    m_doc->SetSelection(0, 0, TDoc::kSelReplace, 5, 0);
    // A skipped paragraph is not a cancel: the run still counts as complete and tells of the
    // skipping in its closing message.
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Asked.empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("skipped over 1 paragraph(s)"), std::string::npos) << Messages()[0];
    EXPECT_EQ(Shown(), "xx abcdefgh yy");
}

} // namespace
