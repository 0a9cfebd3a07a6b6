/*
 * Checks the counts of words, characters, sentences, paragraphs, lines and pages, the message
 * built from them, and the dominant language. Documents come from small scripts, and some tests
 * then replace the paragraph streams to place special items. The later fixture compares counts
 * kept in the paragraphs with a count of the same range from scratch, after edits, undo and redo.
 * Kept has to run before an edit there, because a stale count can only show up if one was stored
 * before.
 */
#include "editing/Statistics.h"

#include "editing/ClipboardServices.h"
#include "editing/FieldUpdates.h"
#include "editing/NoteCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Typing.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/ui/MessageBoxes.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/editing/MarkPictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class StatisticsTest : public EditingTest {
protected:
    // One main-text paragraph: text bytes, with "~" a no-break space item,
    // "^" an em space item and "\t" a tab.
    void BuildParagraph(const std::string& picture) {
        // The script only supplies a document with one paragraph; its "x" is replaced by the
        // stream built below.
        BuildFromScript("par\ntext \"x\"\n");
        TMemory stream;
        for (char c : picture) {
            if (c == '~')
                AppendObjectRecord(stream, kItemSpecialChar, kCodeNoBreakSpace);
            else if (c == '^')
                AppendObjectRecord(stream, kItemSpecialChar, kCodeEmSpace);
            else if (c == '\t')
                AppendObjectRecord(stream, kItemSpecialChar, kCodeTab);
            else
                stream.AppendByte(static_cast<uint8_t>(c));
        }
        AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
        m_doc->Par(0).SetStream(stream.Data(), stream.Size());
        // Lines and pages depend on the layout, which still belongs to the old stream at this
        // point.
        m_doc->RelayoutAll();
        // Leaves no selection, because a selection changes what is counted and reported.
        Caret(0, 0);
    }

    TDocStatistics Count(TStatisticsDetail detail = TStatisticsDetail::Full) {
        // Each count starts with a new record, so figures skipped by a lower detail level stay at
        // their initial value.
        TDocStatistics s;
        CountStatistics(*m_doc, s, detail);
        return s;
    }
};

TEST_F(StatisticsTest, CountsOfOneParagraph) {
    struct Case {
        std::string Picture;
        int32_t Words, Sentences, Without, With;
        const char* Why;
    };
    // "Hello world." has ten letters and a full stop, so 11 without and 12 with the blank. "One.
    // Two. Three." has 4 + 4 + 6 = 14 and two blanks more. A tab parts words but adds to neither
    // character count. An empty paragraph still has one line and one page.
    for (const Case& c : std::vector<Case>{
             {"Hello world.", 2, 1, 11, 12, "two five-letter words and a full stop"},
             {"ab~cd", 2, 1, 4, 5, "a no-break space counts with spaces only"},
             {"ab^cd", 2, 1, 4, 5, "an em space counts with spaces only"},
             {"ab\tcd", 2, 1, 4, 4, "a tab counts in neither"},
             {"One. Two. Three.", 3, 3, 14, 16, "three sentences"},
             {"", 0, 0, 0, 0, "an empty paragraph"}}) {
        SCOPED_TRACE(c.Why);
        BuildParagraph(c.Picture);
        const TDocStatistics s = Count();
        EXPECT_EQ(s.Words, c.Words);
        EXPECT_EQ(s.Sentences, c.Sentences);
        EXPECT_EQ(s.CharsWithoutSpaces, c.Without);
        EXPECT_EQ(s.CharsWithSpaces, c.With);
        EXPECT_EQ(s.Paragraphs, 1);
        EXPECT_EQ(s.Lines, 1);
        EXPECT_EQ(s.Pages, 1);
    }
}

TEST_F(StatisticsTest, ReducedDetailLeavesTheirCountsAtZero) {
    BuildFromScript("par\ntext \"One two. Three.\"\npar\ntext \"Four\"\n");
    const TDocStatistics counts = Count(TStatisticsDetail::CountsOnly);
    EXPECT_EQ(counts.Words, 4);
    // "One two. Three." gives 13 characters without blanks and "Four" gives 4.
    EXPECT_EQ(counts.CharsWithoutSpaces, 17);
    EXPECT_EQ(counts.Paragraphs, 0);
    EXPECT_EQ(counts.Lines, 0);
    EXPECT_EQ(counts.Sentences, 0);
    // Pages are still counted at this level; Quiet below leaves them out as well.
    EXPECT_EQ(counts.Pages, 1);

    const TDocStatistics quiet = Count(TStatisticsDetail::Quiet);
    EXPECT_EQ(quiet.Words, 4);
    EXPECT_EQ(quiet.Pages, 0);

    const TDocStatistics full = Count();
    EXPECT_EQ(full.Paragraphs, 2);
    // "Four" has no full stop, so the end of its paragraph closes the third sentence.
    EXPECT_EQ(full.Sentences, 3);
}

TEST_F(StatisticsTest, SelectionsCountWhatTheyTouch) {
    BuildFromScript("par\ntext \"alpha beta gamma delta\"\npar\ntext \"epsilon\"\n");
    struct Case {
        std::vector<TFragment> Fragments;
        int32_t Words, Lines, Paragraphs;
        const char* Why;
    };
    // The words of the first paragraph start at offsets 0, 6, 11 and 17. The range 2 to 10 covers
    // "pha beta" and counts both words. The range from 6 to offset 3 of the next paragraph covers
    // beta, gamma, delta and "eps", so 4 words on 2 lines.
    for (const Case& c : std::vector<Case>{
             {{Frag(0, 0, 0, 5), Frag(0, 11, 0, 16)}, 2, 1, 1, "two fragments on one line count it once"},
             {{Frag(0, 2, 0, 10)}, 2, 1, 1, "a word cut by the selection start counts"},
             {{Frag(0, 6, 1, 3)}, 4, 2, 2, "across a paragraph end"},
             {{Frag(0, 5, 0, 6)}, 0, 1, 1, "a blank alone holds no word"}}) {
        SCOPED_TRACE(c.Why);
        TCompoundFragment fragments;
        fragments.SetCount(static_cast<int32_t>(c.Fragments.size()));
        for (size_t i = 0; i < c.Fragments.size(); ++i)
            fragments.SetItem(static_cast<int32_t>(i), c.Fragments[i]);
        TDocStatistics s;
        CountFragmentStatistics(*m_doc, fragments, s, TStatisticsDetail::Full);
        EXPECT_EQ(s.Words, c.Words);
        EXPECT_EQ(s.Lines, c.Lines);
        EXPECT_EQ(s.Paragraphs, c.Paragraphs);
    }
}

TEST_F(StatisticsTest, RangeCountOfTheFindWindowIsQuiet) {
    BuildFromScript("par\ntext \"one two  three\"\n");
    // Offsets 4 to 14 hold "two  three": two words and eight letters, with the double blank making
    // no extra word.
    const TStatisticsCounts counts = CountStatistics(*m_doc, Frag(0, 4, 0, 14));
    EXPECT_EQ(counts.Words, 2);
    EXPECT_EQ(counts.CharsWithoutSpaces, 8);
    EXPECT_EQ(ShellCalls("StartProgress 1"), 0) << "a quiet count shows no progress";
}

TEST_F(StatisticsTest, MessageTextAndCaption) {
    BuildFromScript("par\ntext \"Hello world.\"\n");
    std::string text;
    std::string caption;
    BuildStatisticsMessage(*m_doc, Count(), text, caption);
    const std::string body = "Pages: 1\rWords: 2\rSentences: 1\rChar. (without spaces): 11\rChar. (with spaces): 12\r"
                             "Paragraphs: 1\rLines: 1\rFootnotes: 0\rEndnotes: 0\rPictures: 0\r\r"
                             "           Global Statistics:\r\rFile size: (unsaved document)\rFormat: Rich Text Format"
                             "\r\rCreated: ";
    // Compares only the beginning, since the creation time behind it differs from run to run.
    EXPECT_EQ(text.substr(0, body.size()), body);
    EXPECT_EQ(caption, "Document Statistics");

    m_doc->SetViewMode(kViewDraft);
    BuildStatisticsMessage(*m_doc, Count(), text, caption);
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(text.rfind("Words: 2\r", 0), 0u) << "draft view shows no page count";

    // The draft view is still on, so the selection message has no page line either.
    Select(0, 0, 0, 5);
    BuildStatisticsMessage(*m_doc, Count(), text, caption);
    EXPECT_EQ(text.rfind("Selected fragments: 1\rWords: 1\r", 0), 0u);
    EXPECT_EQ(caption, "Selection Statistics");

    Caret(0, 0);
    // Set by hand to stand for header editing, and put back right after the message is built. The
    // caret is placed first so that no selection remains.
    m_doc->EditedHeaderFooter = 1;
    BuildStatisticsMessage(*m_doc, Count(), text, caption);
    m_doc->EditedHeaderFooter = kNoObject;
    EXPECT_EQ(caption, "Header/Footer Statistics");
}

TEST_F(StatisticsTest, ShowStatisticsPlaysItsSoundAndShowsNoIcon) {
    BuildFromScript("par\ntext \"Hello world.\"\n");
    // Shown messages and played events are kept outside the fixture, so earlier ones are cleared
    // before the call.
    ClearShownMessages();
    ClearPlayedEvents();
    ShowStatistics(*m_doc);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].Caption, "Document Statistics");
    EXPECT_EQ(ShownMessages()[0].Buttons, kButtonsOK);
    EXPECT_EQ(MessageDlgRequest(ShownMessages()[0]).Icon, platform::TMessageIcon::None);
    ASSERT_FALSE(PlayedEvents().empty());
    EXPECT_EQ(PlayedEvents().front(), 2160);
}

TEST_F(StatisticsTest, DominantLanguage) {
    struct Case {
        std::vector<int32_t> Languages; // of each paragraph, first to last
        int32_t Dominant;
        const char* Why;
    };
    // In a tie the language whose last paragraph comes first wins. In the third row both have two
    // paragraphs; 1031 ends at index 2 and 1033 at index 3, so 1031 wins although 1033 begins the
    // document.
    for (const Case& c : std::vector<Case>{{{1033, 1031, 1031}, 1031, "most paragraphs"},
                                           {{1031, 1033}, 1031, "a tie goes to the one that ends first"},
                                           {{1033, 1031, 1031, 1033}, 1031, "the tie by last paragraphs"}}) {
        SCOPED_TRACE(c.Why);
        std::string script;
        for (size_t i = 0; i < c.Languages.size(); ++i)
            script += "par\ntext \"w\"\n";
        // The streams are replaced before the layout, so it already sees the final text and no
        // second layout is needed.
        BuildFromScript(script, {.Caret = TCaretAt{0, 0}, .BeforeLayout = [&](TDoc& doc) {
                                     for (size_t i = 0; i < c.Languages.size(); ++i) {
                                         TMemory stream;
                                         // The language item has to stand before the letter,
                                         // because it applies to the text that follows it.
                                         AppendObjectRecord(stream, kCharLanguage,
                                                            static_cast<uint32_t>(c.Languages[i]));
                                         stream.AppendByte('w');
                                         AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
                                         doc.Par(static_cast<int32_t>(i)).SetStream(stream.Data(), stream.Size());
                                     }
                                 }});
        EXPECT_EQ(DominantLanguage(*m_doc), c.Dominant);
    }
}

} // namespace

namespace {

// A clipboard that offers one plain text, for the paste rows.
class TPlainClipboard final : public TClipboardService {
public:
    explicit TPlainClipboard(std::string text) : m_text(std::move(text)) {}
    bool Open(int32_t) override { return m_open = true; }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    bool HasFormat(int32_t format) const override { return format == kClipFormatText; }
    TClipContentKind ContentKind() const override { return kClipTextOnly; }
    int32_t Locale() const override { return 0x0409; }
    bool PastingHistoryItem() const override { return false; }
    int32_t HistoryItemFormat() const override { return 0; }
    // Ignores the requested format and always delivers the stored text, reporting kClipFormatText
    // as the format read. The bytes go in unconverted, so line ends are left for the paste code to
    // split.
    bool PasteInto(int32_t, bool, TMemory& memory, int32_t& paragraphs, int32_t& formatRead) override {
        paragraphs = 0;
        memory.SetData(m_text.data(), static_cast<int32_t>(m_text.size()));
        formatRead = kClipFormatText;
        return true;
    }

private:
    std::string m_text;
    bool m_open = false;
};

// The kept counts against a count of the same range from scratch.
class ParagraphCountsTest : public StatisticsTest {
protected:
    void TearDown() override {
        // The clipboard and the option are global and may have been changed by a table row, so
        // both are put back before the base fixture goes down.
        SetClipboardService(nullptr);
        Options().TreatURLsAsWords = m_urlsAsWords;
        StatisticsTest::TearDown();
    }

    // Ends the range at the last endnote paragraph, so footnotes and endnotes count with the body.
    // Without endnotes, or with an index out of range, it is the last paragraph of the document.
    int32_t LastCounted() {
        const int32_t end = m_doc->StoryLastParagraph(kStoryEndnotes);
        return end < 0 || end >= m_doc->ParCount() ? m_doc->ParCount() - 1 : end;
    }
    // Sums whole paragraphs and stores the count of each one in its TextCounts, where a later call
    // can find it.
    TTextCounts Kept() { return CountWholeParagraphs(*m_doc, 0, LastCounted()); }
    TTextCounts FromScratch() {
        const int32_t last = LastCounted();
        TCompoundFragment body;
        // Covers the same paragraphs as Kept, up to and including the last end mark, but as a
        // fragment, so the kept counts do not take part.
        body.SetSingle(0, 0, last, m_doc->Par(last).CharCount());
        TDocStatistics s;
        CountFragmentStatistics(*m_doc, body, s, TStatisticsDetail::Quiet);
        return {s.Words, s.CharsWithoutSpaces, s.CharsWithSpaces};
    }
    void ExpectKeptIsFresh(const char* when) {
        SCOPED_TRACE(when);
        const TTextCounts kept = Kept();
        const TTextCounts fresh = FromScratch();
        EXPECT_EQ(kept.Words, fresh.Words);
        EXPECT_EQ(kept.CharsWithoutSpaces, fresh.CharsWithoutSpaces);
        EXPECT_EQ(kept.CharsWithSpaces, fresh.CharsWithSpaces);
    }

public:
    // Public for the cases of the table.
    void Delete(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset) {
        // The command receives a pointer to this local range, so the range must outlive the call.
        const TFragment range = Frag(startPar, startOffset, endPar, endOffset);
        ExecuteCommand(*m_doc, TDeleteTextArgs{nullptr, &range, 0});
    }
    void UpdateWordCountFields() {
        TFieldTypeSet types;
        types.set(kFieldTypeNumWords);
        const TFragment all = m_doc->MainTextRange();
        ExecuteCommand(*m_doc, TUpdateFieldsArgs{&all, KindsOfFieldTypes(types)});
    }

    // Read when the fixture is constructed, before a test can change the option, and written back
    // in TearDown.
    bool m_urlsAsWords = Options().TreatURLsAsWords;
};

TEST_F(ParagraphCountsTest, EditsKeepTheSumEqualToARecount) {
    const std::string threePars =
        "par\ntext \"alpha beta gamma\"\npar\ntext \"delta epsilon\"\npar\ntext \"zeta eta theta iota\"\n";
    struct Case {
        std::string Script;
        std::function<void(ParagraphCountsTest&)> Edit;
        // A negative number means that no exact count is expected, only one that differs from the
        // count before.
        int32_t WordsAfter;
        const char* Why;
    };
    // The three paragraphs hold 3 + 2 + 4 = 9 words. Deleting from {0, 6} to {2, 5} leaves "alpha
    // " and "eta theta iota", so 4. The paste adds three words, the footnote five. The last row
    // flips a global option that stays flipped until TearDown, so a row added behind it would run
    // with the changed setting.
    for (const Case& c : std::vector<Case>{
             {threePars, [](ParagraphCountsTest& t) { t.Caret(1, 0); t.Type("new "); }, 10, "a word typed in"},
             {threePars, [](ParagraphCountsTest& t) { t.Caret(1, 2); t.Type("\r"); }, 10,
              "Enter splits a word and its paragraph"},
             {threePars, [](ParagraphCountsTest& t) { t.Delete(0, 16, 1, 0); }, 8,
              "two paragraphs joined: gamma and delta make one word"},
             {threePars, [](ParagraphCountsTest& t) { t.Delete(0, 6, 2, 5); }, 4,
              "a deletion across three paragraphs"},
             {threePars,
              [](ParagraphCountsTest& t) {
                  SetClipboardService(std::make_unique<TPlainClipboard>("one two\r\nthree "));
                  t.Caret(2, 0);
                  PasteClipboard(*t.m_doc, TPastePlain::No, 0);
              },
              12, "a paste of two paragraphs"},
             {threePars, [](ParagraphCountsTest& t) { t.Caret(2, 0); ExecuteCommand(*t.m_doc, TMoveParagraphsArgs{-1}); },
              9, "a paragraph moved up"},
             {threePars,
              [](ParagraphCountsTest& t) {
                  t.Caret(1, 5);
                  TInsertNote_Options options;
                  ExecuteCommand(*t.m_doc, TInsertNoteArgs{&options});
                  t.Type("a note of five words");
              },
              14, "a footnote's text counts with the body"},
             {"par\ntext \"a b c \"\nfield \"NUMWORDS\" \"12\"\npar\ntext \"d e\"\n",
              [](ParagraphCountsTest& t) { t.UpdateWordCountFields(); }, 6,
              "a field's new result; 12 became 6, still one word"},
             {"par\ntext \"see www.example.com now\"\n",
              [](ParagraphCountsTest&) { Options().TreatURLsAsWords = !Options().TreatURLsAsWords; }, -1,
              "an option that changes what a word is"}}) {
        SCOPED_TRACE(c.Why);
        BuildFromScript(c.Script);
        // Fills the kept counts before the edit, so that the edit has something to invalidate;
        // without this call every later count would be a first count.
        const TTextCounts before = Kept();
        c.Edit(*this);
        ExpectKeptIsFresh("after the edit");
        if (c.WordsAfter >= 0) {
            EXPECT_EQ(Kept().Words, c.WordsAfter);
        } else {
            EXPECT_NE(Kept().Words, before.Words);
        }
        // Changing an option is not an operation, so that row has nothing to undo.
        if (UndoCount() == 0)
            continue;
        Undo(*m_doc);
        ExpectKeptIsFresh("after undo");
        EXPECT_EQ(Kept().Words, before.Words);
        Redo(*m_doc);
        ExpectKeptIsFresh("after redo");
        if (c.WordsAfter >= 0) {
            EXPECT_EQ(Kept().Words, c.WordsAfter);
        }
    }
}

TEST_F(ParagraphCountsTest, AnEditCountsOnlyTheParagraphItChanged) {
    BuildFromScript("par\ntext \"one two\"\npar\ntext \"three\"\npar\ntext \"four five six\"\n");
    // Stores a count in all three paragraphs, so that a Key of 0 further down can only come from
    // the edit.
    Kept();
    Caret(1, 5);
    Type(" more");
    EXPECT_NE(m_doc->Par(0).TextCounts.Key, 0u);
    EXPECT_EQ(m_doc->Par(1).TextCounts.Key, 0u) << "its content changed";
    EXPECT_NE(m_doc->Par(2).TextCounts.Key, 0u);
    // Recounts the changed paragraph, now "three more", and adds the kept ones: 2 + 2 + 3.
    EXPECT_EQ(Kept().Words, 7);
}

} // namespace
