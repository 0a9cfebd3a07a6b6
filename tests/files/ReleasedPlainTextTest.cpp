// Paragraphs that give up their plain text answer every reader as before:
// the text, search, the word count, saving, drawing, editing and undo; and
// the paragraphs near the view and the caret keep theirs.

#include "FilesTestSupport.h"

#include "document/Page.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/FindReplace.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/PatternMatcher.h"
#include "editing/SearchPattern.h"
#include "editing/Statistics.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <functional>

namespace {

// The outer RTF group is left open on purpose: Open appends the body and then the closing brace.
// Font 2 has the symbol character set (\fcharset2), which Body needs for its symbol run.
const char* const kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}"
                          "{\\f2\\ftech\\fcharset2 Symbol;}}\\paperw12240\\paperh15840\\margl1440\\margr1440\n";

// Ends in a space, so that text can follow directly. It has both "dolor" and "dolore", which makes
// the whole-word setting in FindAll matter.
const char* const kWords = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt "
                           "ut labore et dolore magna aliqua ut enim ad minim veniam quis nostrud exercitation ";

// Plain paragraphs, then one of each kind whose plain text holds more than
// its run bytes: tabs and breaks, a symbol font, a footnote, table cells.
std::string Body(int plainParagraphs) {
    const std::string words = kWords;
    std::string body;
    // The lengths vary, so that paragraphs take different numbers of lines. The text is 171
    // characters long and substr stops at its end: paragraph 0 takes 60 characters, paragraph 1
    // takes 113, paragraph 2 takes 166, and paragraph 3 asks for 219 and gets 171. The number in
    // front keeps every paragraph distinct, so a text that came back to the wrong paragraph would
    // show.
    for (int i = 0; i < plainParagraphs; ++i)
        body += "\\pard\\sa120 " + std::to_string(i) + " " + words.substr(0, 60 + (i * 53) % 160) + "\\par\n";
    body += "\\pard\\tx2000 a\\tab b\\line c {\\b bold} {\\f2 abc} dolor\\par\n";
    body += "\\pard dolor note{\\super\\chftn}{\\footnote\\pard\\plain {\\super\\chftn} the note's dolor}\\par\n";
    body += "\\trowd\\cellx3000\\cellx9000\\pard\\intbl dolor\\cell\\pard\\intbl " + words + "\\cell\\row\n";
    body += "\\pard last dolor\\par";
    return body;
}

// Every paragraph of the document gives its text up.
int32_t ReleaseAll(TDoc& doc) {
    int32_t released = 0;
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        released += doc.Par(p).ReleasePlainText() ? 1 : 0;
    // Counts the paragraphs that reported a release, which lets a caller assert that the number
    // equals ParCount and that no paragraph kept its text unnoticed.
    return released;
}

// Reading through PlainText makes a released text again, so calling this also ends the released
// state of the whole document. A test that wants released paragraphs afterwards has to release
// them once more. The bytes are copied with their length, so the result outlives later edits and a
// zero byte does not cut it short.
std::vector<std::string> Texts(const TDoc& doc) {
    std::vector<std::string> texts;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        const TMemory& text = doc.Par(p).PlainText();
        texts.emplace_back(reinterpret_cast<const char*>(text.Data()), static_cast<size_t>(text.Size()));
    }
    return texts;
}

// The streams are what the plain texts are made from. Comparing them as well shows that an edit
// wrote the same content and not merely the same readable characters.
std::vector<std::string> Streams(const TDoc& doc) {
    std::vector<std::string> streams;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        const TMemory& stream = doc.Par(p).Stream;
        streams.emplace_back(reinterpret_cast<const char*>(stream.Data()), static_cast<size_t>(stream.Size()));
    }
    return streams;
}

// Needs a paginated document, since at() throws for a page that does not exist. The pixels are
// returned as text so that drawing fits the same string-returning reader table as searching and
// saving.
std::string PagePixels(TDoc& doc, int32_t index) {
    TPage& page = *doc.Pages.at(static_cast<size_t>(index));
    const int32_t width = doc.TwipsToZoomedX(page.PageWidth);
    const int32_t height = doc.TwipsToZoomedY(page.PageHeight);
    platform::TImage image(width, height, platform::TImageFormat::Argb32);
    // Opaque white first, so that pixels the page leaves untouched are equal in both pictures.
    image.Fill(0xFFFFFFFF);
    auto dc = platform::CreateMemoryDC(&image);
    doc.UpdateRegion = platform::TRegion(platform::TRect{0, 0, width, height});
    page.Paint(*dc, 0, kAllParagraphs, 0);
    std::string pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels += std::to_string(image.Pixel(x, y)) + ",";
    return pixels;
}

// Typing goes through the command and not straight into the paragraph, so that UndoAll and RedoAll
// have something to work on. The arguments hold the address of the local memory, which lives until
// the command has returned.
void TypeText(TDoc& doc, const std::string& text) {
    TMemory memory;
    memory.SetData(text.data(), static_cast<int32_t>(text.size()));
    ExecuteCommand(doc, TInputTextArgs{&memory, 0});
}

class ReleasedPlainTextTest : public ProgramFilesTest {
protected:
    void TearDown() override {
        // FindAll changes these options; they are put back to their defaults so that whole-word
        // matching does not carry over into another test.
        FindOptions = {};
        ProgramFilesTest::TearDown();
    }

    TDoc& Open(const std::string& body, bool readingOnly = false) {
        // Each document is held by its own pointer, so a reference returned earlier stays valid
        // when the vector grows. The undo test depends on this, with two documents open at once.
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        const std::string rtf = kHead + body + "}";
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        o.ReadingOnly = readingOnly;
        // An expectation, because an assertion returns without a value and this function has to
        // return a reference. The buffer points into the local string, which exists until the
        // function ends.
        EXPECT_TRUE(OpenDocument(doc, o));
        doc.RebuildSectionRanges();
        doc.Paginate(0, INT32_MAX, 0);
        return doc;
    }

    int32_t FindAll(TDoc& doc, const std::string& word) {
        FindOptions = {};
        FindOptions.WholeWords = true;
        // Widens byte by byte, which is right for ASCII words such as those searched for here.
        EXPECT_TRUE(CompileFindPattern(std::u16string(word.begin(), word.end())));
        TSearchState state;
        const TFragment main = doc.MainTextRange();
        state.Scope.Mode = 1;
        state.Scope.Fragments.SetSingle(main.Start.Par, main.Start.Offset, main.End.Par, main.End.Offset);
        std::string message;
        return FindAndSelectAll(doc, state, message);
    }
};

TEST_F(ReleasedPlainTextTest, AnOpenedDocumentHoldsEveryTextAsItsStreamMakesIt) {
    // The reader gives each finished paragraph's text up and the opening
    // makes them all again: none may be missing or differ from its stream.
    TDoc& doc = Open(Body(40));
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        SCOPED_TRACE(p);
        const TPar& par = doc.Par(p);
        // Asked before the text is read, since reading would make a released text again and hide
        // the answer.
        EXPECT_FALSE(par.PlainTextReleased());
        EXPECT_TRUE(PlainTextMatches(par.Stream, par.PlainText()));
    }
}

TEST_F(ReleasedPlainTextTest, AConversionKeepsTheTextsItsReaderBuilt) {
    // Only a document window gains from texts made again side by side; a
    // reader of the file alone (a conversion) would pay for them twice.
    uint64_t made[2] = {};
    for (const bool readingOnly : {false, true}) {
        SCOPED_TRACE(readingOnly ? "reading only" : "document window");
        const uint64_t before = PlainTextsMadeSoFar();
        TDoc& doc = Open(Body(40), readingOnly);
        // The counter keeps running from one document to the next, so the difference belongs to
        // this opening. It is taken before the loop below, whose reads could add to it. The flag
        // serves as index: 0 for the document window, 1 for reading only.
        made[readingOnly] = PlainTextsMadeSoFar() - before;
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            EXPECT_TRUE(PlainTextMatches(doc.Par(p).Stream, doc.Par(p).PlainText())) << p;
    }
    // The few the reader makes from a stream itself (cells, notes) either way.
    EXPECT_LT(made[true], 10u);
    // Body(40) has 40 plain paragraphs, and a window makes the text of each a second time. If the
    // reading-only opening made 3, the window has to make at least 43.
    EXPECT_GE(made[false], made[true] + 40);
}

TEST_F(ReleasedPlainTextTest, EveryReaderAnswersAsBefore) {
    struct Reader { const char* Name; std::function<std::string(TDoc&)> Read; };
    for (const Reader& r : std::vector<Reader>{
             {"the texts and their lengths",
              [](TDoc& doc) {
                  std::string all;
                  for (int32_t p = 0; p < doc.ParCount(); ++p) {
                      // The count first: it is known without the text.
                      all += std::to_string(doc.Par(p).CharCount()) + ":";
                      const TMemory& text = doc.Par(p).PlainText();
                      all.append(reinterpret_cast<const char*>(text.Data()), static_cast<size_t>(text.Size()));
                      all += "|";
                  }
                  return all;
              }},
             {"search", [this](TDoc& doc) { return std::to_string(FindAll(doc, "dolor")); }},
             {"the word count",
              [](TDoc& doc) {
                  const TStatisticsCounts counts = CountStatistics(doc, doc.MainTextRange());
                  return std::to_string(counts.Words) + "/" + std::to_string(counts.CharsWithoutSpaces);
              }},
             {"saving as RTF",
              [this](TDoc& doc) { return WriteToFile(doc, "a.rtf", 0, nullptr, kFormatRtf); }},
             {"saving as text",
              [this](TDoc& doc) { return WriteToFile(doc, "a.txt"); }},
             {"drawing the first and the last page",
              [](TDoc& doc) {
                  return PagePixels(doc, 0) + PagePixels(doc, doc.PageCount() - 1);
              }},
         }) {
        SCOPED_TRACE(r.Name);
        TDoc& doc = Open(Body(40));
        const std::string before = r.Read(doc);
        const std::vector<std::string> texts = Texts(doc);
        // Asserted, because a paragraph that kept its text would let the comparison below pass
        // without testing a release.
        ASSERT_EQ(ReleaseAll(doc), doc.ParCount());
        // The reader comes first after the release and so meets the released paragraphs itself.
        // Were Texts called before it, every text would already be back.
        EXPECT_EQ(r.Read(doc), before);
        EXPECT_EQ(Texts(doc), texts);
    }
}

TEST_F(ReleasedPlainTextTest, EditsAndUndoAcrossAReleaseMatchAnEditThatKeptTheText) {
    struct Change { const char* Name; std::function<void(TDoc&)> Do; };
    for (const Change& c : std::vector<Change>{
             {"words typed into a released paragraph",
              [](TDoc& doc) {
                  // Paragraph 20 begins with "20 ", so offset 3 is just before "lorem".
                  doc.SetCaretAt(20, 3, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
                  TypeText(doc, "typed words ");
              }},
             {"a paragraph split",
              [](TDoc& doc) {
                  doc.SetCaretAt(21, 10, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
                  TypeText(doc, "\r");
              }},
             {"text deleted across released paragraphs",
              [](TDoc& doc) {
                  // From inside "lorem" of paragraph 20 to inside "lorem" of paragraph 24: the two
                  // ends are joined and paragraphs 21 to 23 disappear whole.
                  doc.SetSelection(20, 5, TDoc::kSelReplace, 24, 7);
                  ExecuteCommand(doc, TDeleteTextArgs{&doc.Selection, nullptr, 0});
              }},
         }) {
        SCOPED_TRACE(c.Name);
        TDoc& kept = Open(Body(40));
        TDoc& released = Open(Body(40));
        // Taken from the untouched copy. Both documents were opened from the same body, so this is
        // also what undo must restore in the released one.
        const std::vector<std::string> original = Texts(kept);
        c.Do(kept);
        ReleaseAll(released);
        c.Do(released);
        EXPECT_EQ(Texts(released), Texts(kept));
        EXPECT_EQ(Streams(released), Streams(kept));
        const std::vector<std::string> after = Texts(kept);

        // Released again between the edit and its undo, and between undo and redo.
        ReleaseAll(released);
        UndoAll(released);
        EXPECT_EQ(Texts(released), original);
        // The comparison just above read every text and so made them all again; without this call,
        // redo would run on paragraphs that have their text.
        ReleaseAll(released);
        RedoAll(released);
        EXPECT_EQ(Texts(released), after);
    }
}

TEST_F(ReleasedPlainTextTest, FarParagraphsReleaseAndThoseNearTheCaretKeepTheirs) {
    TDoc& doc = Open(Body(600));
    doc.SetCaretAt(300, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    doc.SelectionAnchor = doc.Caret;
    const std::vector<std::string> texts = Texts(doc);
    EXPECT_GT(doc.ReleaseFarPlainTextIfDue(), 0);
    // Goes from the first visible page through its first line to that line's paragraph, so the
    // test does not assume which paragraph is on show.
    const int32_t shown = doc.Pages.at(static_cast<size_t>(doc.FirstVisiblePage()))->Lines.front()->Par->Index;
    EXPECT_FALSE(doc.Par(shown).PlainTextReleased()) << "a paragraph of the page shown";
    EXPECT_FALSE(doc.Par(300).PlainTextReleased()) << "the caret's paragraph";
    EXPECT_FALSE(doc.Par(320).PlainTextReleased()) << "a paragraph near it";
    // The distances are chosen well apart, 20 paragraphs from the caret against 150, so the test
    // does not pin down the exact border.
    EXPECT_TRUE(doc.Par(450).PlainTextReleased());
    EXPECT_FALSE(doc.Par(doc.StoryFirstParagraph(kStoryFootnotes)).PlainTextReleased()) << "only the body gives up";
    EXPECT_EQ(doc.ReleaseFarPlainTextIfDue(), 0) << "nothing was made since";
    EXPECT_EQ(Texts(doc), texts);
    EXPECT_EQ(doc.ReleaseFarPlainTextIfDue(), 0) << "what reading made again is not enough for another walk";
    // The bytes stay as they are; telling each paragraph that its stream changed is enough to make
    // another walk due, and the texts must still equal those read at the start.
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        doc.Par(p).StreamChanged();
    EXPECT_GT(doc.ReleaseFarPlainTextIfDue(), 0) << "once the texts were all made again";
    EXPECT_EQ(Texts(doc), texts);
}

} // namespace
