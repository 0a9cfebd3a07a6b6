/*
 * Runs the undoable text steps directly, without the command layer, and checks that they switch a
 * document between two exact states. Small factories create a step with its positions filled in
 * but nothing applied; the first Redo then makes the change, and Undo and Redo alternate after it.
 * The comparison rests on snapshots taken after normalising the paragraphs, so that two streams
 * differing only in the arrangement of their items need not count as different. The undo services
 * are shared state and are reset before and after every test.
 */
#include "document/DocScript.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "editing/Operations.h"
#include "editing/TextSteps.h"
#include "editing/UndoServices.h"

#include "tests/support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every paragraph as bytes: its normalised stream, its plain text and its
// format, with the story counts; two equal snapshots mean equal documents.
struct TSnapshot {
    std::vector<std::string> Streams;
    std::vector<std::string> Plain;
    std::vector<std::array<int32_t, kParSlotCount>> Formats;
    std::array<int32_t, kStoryCount> Stories{};
    bool operator==(const TSnapshot&) const = default;
};

// The test library finds this overload through the namespace of the type and uses it in failure
// messages. Bytes outside printable ASCII appear as numbers, 13 as <13> for example.
void PrintTo(const TSnapshot& s, std::ostream* out) {
    for (size_t i = 0; i < s.Streams.size(); ++i) {
        *out << "\n  par " << i << " format[list]=" << s.Formats[i][kParList] << " stream=";
        // Read as unsigned char, since a plain char may be negative from 128 up and would print as
        // a negative number.
        for (unsigned char c : s.Streams[i])
            *out << (c >= 32 && c < 127 ? std::string(1, char(c)) : "<" + std::to_string(c) + ">");
    }
}

TSnapshot Snapshot(TDoc& doc) {
    TSnapshot s;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar& par = doc.Par(p);
        // Normalising changes the paragraph itself, so taking a snapshot is not a mere reading:
        // the step under test then works on the normalised streams.
        par.Normalize();
        // The size is given explicitly because a stream can contain zero bytes, at which a string
        // built from the pointer alone would stop.
        s.Streams.emplace_back(reinterpret_cast<const char*>(par.Stream.Data()), par.Stream.Size());
        s.Plain.emplace_back(reinterpret_cast<const char*>(par.PlainText().Data()), par.CharCount());
        s.Formats.push_back(par.Format.Slot);
    }
    s.Stories = doc.StoryCounts;
    return s;
}

// The paragraphs' texts without their end characters.
std::vector<std::string> Texts(TDoc& doc) {
    std::vector<std::string> texts;
    // Takes off one closing code, a paragraph end or a section break, so an empty paragraph gives
    // "". The loop's reference to the member keeps the temporary snapshot alive until the loop is
    // done.
    for (const std::string& t : Snapshot(doc).Plain)
        texts.push_back(!t.empty() && (t.back() == kCodeParEnd || t.back() == kCodeSectionBreak) ? t.substr(0, t.size() - 1) : t);
    return texts;
}

// A paragraph end as inserted content needs it: the item record of the special character first,
// then the content byte for the end itself.
std::string ParEnd() {
    TMemory m;
    AppendObjectRecord(m, kItemSpecialChar, kCodeParEnd);
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size()) + char(kContentParEnd);
}

void SetContent(TInsDelOperation& step, const std::string& bytes) {
    step.Content.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The caller must pass as breaks the number of ParEnd() pieces in the content; it is not counted
// here. The false in the constructor call makes the step an insertion, the true in Deletion a
// removal.
std::unique_ptr<TInsDelOperation> Insertion(TDoc& doc, int32_t par, int32_t offset, const std::string& content,
                                            int32_t breaks) {
    auto step = std::make_unique<TInsDelOperation>(doc, false);
    step->StartParagraph = par;
    step->StartOffset = offset;
    step->ParagraphBreaks = breaks;
    SetContent(*step, content);
    return step;
}

// The end is exclusive, and the number of breaks follows from the paragraphs: from {0, 2} to {2,
// 1} two are removed, and "ab" and "lm" join into one paragraph.
std::unique_ptr<TInsDelOperation> Deletion(TDoc& doc, TTextPos start, TTextPos end) {
    auto step = std::make_unique<TInsDelOperation>(doc, true);
    step->StartParagraph = start.Par;
    step->StartOffset = start.Offset;
    step->EndParagraph = end.Par;
    step->EndOffset = end.Offset;
    step->ParagraphBreaks = end.Par - start.Par;
    return step;
}

// The target is counted in the text before the move: taking "ab" from the front of "abcdef" to
// offset 5 gives "cdeabf", with the text set down before the f.
std::unique_ptr<TMoveTextOperation> Move(TDoc& doc, TTextPos from, TTextPos to, TTextPos target) {
    auto step = std::make_unique<TMoveTextOperation>(doc);
    step->SourceStart = from;
    step->SourceEnd = to;
    step->Target = target;
    return step;
}

class TextStepsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // Clears what an earlier test may have left in the shared undo services.
        ResetUndoServices();
    }
    void TearDown() override {
        ResetUndoServices();
        SharedServicesTest::TearDown();
    }
    std::unique_ptr<TDoc> Build(const std::string& script) {
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        BuildDocumentFromScript(script, *doc);
        doc->RebuildSectionRanges();
        return doc;
    }
};

// The texts are 6, 4 and 3 characters long, so {0, 6} is the first paragraph's end, and paragraph
// 3 means the place behind the last one.
constexpr const char* kThreePars = "par\ntext \"abcdef\"\npar\ntext \"ghij\"\npar\ntext \"klm\"\n";

TEST_F(TextStepsTest, EveryStepSwapsBetweenTheBeforeAndAfterStates) {
    using TMake = std::function<std::unique_ptr<TSubOperation>(TDoc&)>;
    struct Case {
        const char* Why;
        const char* Script;
        TMake Make;
        std::vector<std::string> After;
    };
    // Some arguments are easily misread. Sorting takes the first and last paragraph, both
    // included. Moving paragraphs takes the first, their count and a target counted before the
    // move, so 0, 2, 3 puts two paragraphs behind the third. The fast replacement overwrites as
    // many characters as it brings: "HI" at offset 1 turns "ghij" into "gHIj".
    const std::vector<Case> cases = {
        {"insert within a paragraph", kThreePars,
         [](TDoc& d) { return Insertion(d, 0, 2, "XY", 0); }, {"abXYcdef", "ghij", "klm"}},
        {"insert at a paragraph start", kThreePars,
         [](TDoc& d) { return Insertion(d, 1, 0, "XY", 0); }, {"abcdef", "XYghij", "klm"}},
        {"insert two paragraph breaks in the middle", kThreePars,
         [](TDoc& d) { return Insertion(d, 0, 3, "1" + ParEnd() + "2" + ParEnd() + "3", 2); },
         {"abc1", "2", "3def", "ghij", "klm"}},
        {"insert paragraphs after the last one", kThreePars,
         [](TDoc& d) { return Insertion(d, 3, 0, "n" + ParEnd() + "o" + ParEnd(), 2); },
         {"abcdef", "ghij", "klm", "n", "o"}},
        {"delete within a paragraph", kThreePars,
         [](TDoc& d) { return Deletion(d, {0, 1}, {0, 4}); }, {"aef", "ghij", "klm"}},
        {"delete bold text at a paragraph start", "par\ntext \"ab\" bold\ntext \"cd\"\n",
         [](TDoc& d) { return Deletion(d, {0, 0}, {0, 1}); }, {"bcd"}},
        {"delete the whole bold run", "par\ntext \"ab\" bold\ntext \"cd\"\n",
         [](TDoc& d) { return Deletion(d, {0, 0}, {0, 2}); }, {"cd"}},
        {"delete a paragraph end", kThreePars,
         [](TDoc& d) { return Deletion(d, {0, 6}, {1, 0}); }, {"abcdefghij", "klm"}},
        {"delete across three paragraphs", kThreePars,
         [](TDoc& d) { return Deletion(d, {0, 2}, {2, 1}); }, {"ablm"}},
        {"delete the last paragraphs", kThreePars,
         [](TDoc& d) { return Deletion(d, {1, 0}, {3, 0}); }, {"abcdef"}},
        {"fast replace", kThreePars,
         [](TDoc& d) { return std::make_unique<TFastReplaceTextOperation>(d, 1, 1, "HI"); },
         {"abcdef", "gHIj", "klm"}},
        {"move text forward in a paragraph", kThreePars,
         [](TDoc& d) { return Move(d, {0, 0}, {0, 2}, {0, 5}); }, {"cdeabf", "ghij", "klm"}},
        {"move text backward to another paragraph", kThreePars,
         [](TDoc& d) { return Move(d, {2, 1}, {2, 3}, {0, 1}); }, {"almbcdef", "ghij", "k"}},
        {"move text forward to another paragraph", kThreePars,
         [](TDoc& d) { return Move(d, {0, 1}, {0, 3}, {2, 0}); }, {"adef", "ghij", "bcklm"}},
        {"sort paragraphs", "par\ntext \"b\"\npar\ntext \"a\"\npar\ntext \"c\"\n",
         [](TDoc& d) { return std::make_unique<TSortParsOperation>(d, 0, 2, false); }, {"a", "b", "c"}},
        {"sort paragraphs descending", "par\ntext \"b\"\npar\ntext \"a\"\npar\ntext \"c\"\n",
         [](TDoc& d) { return std::make_unique<TSortParsOperation>(d, 0, 2, true); }, {"c", "b", "a"}},
        {"move a paragraph to the start", kThreePars,
         [](TDoc& d) { return std::make_unique<TMoveParsOperation>(d, 2, 1, 0); }, {"klm", "abcdef", "ghij"}},
        {"move paragraphs to the end", kThreePars,
         [](TDoc& d) { return std::make_unique<TMoveParsOperation>(d, 0, 2, 3); }, {"klm", "abcdef", "ghij"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        auto doc = Build(c.Script);
        const TSnapshot before = Snapshot(*doc);
        std::unique_ptr<TSubOperation> step = c.Make(*doc);
        // A new step has done nothing yet; its first Redo carries out the change, and Undo is
        // valid only after that.
        step->Redo();
        EXPECT_EQ(Texts(*doc), c.After);
        const TSnapshot after = Snapshot(*doc);
        // The second round shows that a step still holds all it needs after one full swap, and
        // that nothing is lost or doubled on the way.
        for (int round = 0; round < 2; ++round) {
            step->Undo();
            EXPECT_EQ(Snapshot(*doc), before) << "undo " << round;
            step->Redo();
            EXPECT_EQ(Snapshot(*doc), after) << "redo " << round;
        }
    }
}

// Offset 2 is both the end of "ab" and the start of the bookmark, so the offset alone does not say
// on which side of the mark the X belongs.
TEST_F(TextStepsTest, TextTypedWhereAMarkStartsGoesInsideIt) {
    auto doc = Build("par\ntext \"ab\"\nbookmark bm\ntext \"cd\"\nendbookmark bm\n");
    const TSnapshot before = Snapshot(*doc);
    auto step = Insertion(*doc, 0, 2, "X", 0);
    step->Redo();
    // The factory does not set MarkCount, so the 1 comes from the step, which met one mark at the
    // insertion point.
    EXPECT_EQ(step->MarkCount, 1);
    const TPar& par = doc->Par(0);
    const std::string stream(reinterpret_cast<const char*>(par.Stream.Data()), par.Stream.Size());
    // The length 2 is required: the sought bytes begin with a zero, and without it the string
    // would be empty and be found at once.
    const size_t start = stream.find(std::string("\0\x1e", 2));
    ASSERT_NE(start, std::string::npos);
    // The mark's start comes before the X in the stream, which places the X inside the bookmark.
    EXPECT_LT(start, stream.find('X'));
    step->Undo();
    EXPECT_EQ(Snapshot(*doc), before);
}

} // namespace
