/*
 * Exercises TPar, the paragraph class, mostly through tables of small cases that build an encoded
 * byte stream, hand it to a paragraph and compare what comes back. The stream is the source of
 * truth: plain text, the UTF-16 copy, lookup index, word list and spelling marks are derived from
 * it, and much of the checking is about when those must be rebuilt, kept or dropped. The fixture
 * supplies the document, field records and fonts that streams refer to by number. Normalising
 * comes first wherever a test depends on the content flags, the canonical stream or the lookup
 * index. Later parts cover lines, list numbers, note numbering and word lists.
 */
#include "document/Page.h"
#include "document/Paragraph.h"

#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglishUS = 1033;
constexpr int32_t kFrench = 1036;

// Copies the bytes out, so a result taken before a change, such as the plain text before
// Normalize, can be compared with the state after it. Empty memory gives an empty vector.
TBytes Bytes(const TMemory& memory) {
    return TBytes(memory.Data(), memory.Data() + memory.Size());
}

// Field handles of the fixtures, by kind.
constexpr TObjectHandle kOrdinaryField = 1, kBookmark = 2, kNote = 3, kNoteReference = 4,
                        kNoteMark = 5, kSymbolField = 6, kAutoReference = 7;

// Each test gets a new document with the same seven field records, so the handle constants above
// hold in every stream. Default formats and the font manager are shared state outside the fixture;
// they are set up anew for each test and not carried over from the one before.
class ParagraphTest : public testing::Test {
protected:
    // Font indexes are known only once the font manager exists, so both stay -1 until SetUp looks
    // them up.
    int32_t m_symbolFont = -1;
    int32_t m_greekFont = -1;

    void SetUp() override {
        BuildCharTables(kEnglishUS);
        InitDefaultFormats(kEnglishUS);
        ResetParServices();
        // The fields the fixtures' streams name, in the order of their handles.
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        // Handles are given out from 1 in the order of adding, and the constants at the top rely
        // on it: the first field is kOrdinaryField, the seventh kAutoReference. A field added in
        // between would shift every later handle, and streams would silently name the wrong
        // record.
        AddField(kFieldOrdinary);
        AddField(kFieldBookmark);
        AddField(kFieldNote);
        AddField(kFieldNoteReference);
        AddField(kFieldNoteMark);
        // The kind is ordinary as for the first field; only the type makes its text count as
        // symbols.
        AddField(kFieldOrdinary, kFieldTypeSymbol);
        // Same kind as field 4, but automatic: this one takes part in numbering while the manual
        // reference is left alone.
        AddField(kFieldNoteReference, 0, true);
        // Real registry entries in the sets the text is read in: symbol and Greek.
        CreateFontManager();
        // The character set matters as much as the name: the conversion to UTF-16 and the symbol
        // flag depend on the set of the run's font.
        m_symbolFont = FontManager().FontIndex("Symbol", platform::kCharsetSymbol, TFontManager::TShortening::No);
        m_greekFont = FontManager().FontIndex("Liberation Sans", platform::kCharsetGreek, TFontManager::TShortening::No);
    }
    void TearDown() override {
        // Some tests install callbacks that capture their own local variables by reference. Those
        // variables are gone when TearDown runs, so the callbacks must not stay installed for the
        // next test.
        ResetParServices();
        FreeFontManager();
    }

    // Appends a record and returns nothing; callers know the handle from the position alone.
    void AddField(uint8_t kind, uint8_t type = 0, bool automatic = false) {
        auto field = std::make_unique<TField>();
        field->Kind = kind;
        field->Type = type;
        field->Automatic = automatic ? 1 : 0;
        m_doc->Fields.Add(std::move(field));
    }
    TDoc* Doc() { return m_doc.get(); }

    // Paragraphs made in a test body keep a pointer to this document. They are locals, so they are
    // destroyed before the fixture and its document are.
    std::unique_ptr<TDoc> m_doc;

    // Goes through SetStream, which brings the derived state along. Tests that need a stream and
    // plain text out of step write to par.Stream and MutablePlainText directly instead.
    static void Fill(TPar& par, const TBytes& stream) {
        par.SetStream(stream.data(), static_cast<int32_t>(stream.size()));
    }
};

// The plain text is an index of characters: one byte each, whatever the character takes in the
// stream. A 16-bit character or an object occupies a whole item but counts as one, while
// attributes and range marks count as none. Damaged input must shorten the text, not fail.
TEST_F(ParagraphTest, PlainTextHasOneBytePerCharacter) {
    struct Case { TBytes Stream; TBytes Plain; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {ParEnd(), {2}, "an empty paragraph is its end character"},
             {Join({Item(kItemWideChar, 0x3042), Item(kItemWideChar, 0x3044), ParEnd()}), {18, 18, 2},
              "16-bit characters"},
             {Join({Item(kCharBold, 1), Text("ab"), Item(kItemRangeStart, 1), Item(kItemPicture, 5),
                    Item(kItemOleObject, 6), Item(kItemRangeEnd, 1), Item(kItemSectionBreak, 7)}),
              {'a', 'b', 10, 11, 3}, "objects and a section break; attributes and marks give nothing"},
             {Join({Item(kItemSpecialChar, kCodeTab), Item(kItemSpecialChar, kCodeEmDash), ParEnd()}),
              {9, 14, 2}, "special characters give their codes"},
             {Join({Text("a"), Item(kItemReserved26, 0), Item(40, 0), ParEnd(), {0, 23, 0}}),
              {'a', 2}, "damage: reserved and unknown kinds and a cut item give nothing"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        Fill(par, c.Stream);
        EXPECT_EQ(Bytes(par.PlainText()), c.Plain);
        // The count includes the closing character, so an empty paragraph has one character, not
        // zero.
        EXPECT_EQ(par.CharCount(), static_cast<int32_t>(c.Plain.size()));
    }
}

// A plain text that already matches is kept; any other, however close, is
// rebuilt from the stream.
TEST_F(ParagraphTest, StreamChangedRebuildsEveryStalePlainText) {
    // Has a run on both sides of two items, one that gives no character and one that gives a tab,
    // so the comparison has to keep its place across both: 'a', 'b', nothing for bold, 9, 'c', 2.
    const TBytes stream = Join({Text("ab"), Item(kCharBold, 1), Item(kItemSpecialChar, kCodeTab), Text("c"), ParEnd()});
    const TBytes plain = {'a', 'b', 9, 'c', 2};
    struct Case { TBytes Stale; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {plain, "already right"},
             {{'a', 'x', 9, 'c', 2}, "a run byte differs"},
             {{'a', 'b', 12, 'c', 2}, "an item's code differs"},
             {{'a', 'b', 9, 'c'}, "one short"},
             {{'a', 'b', 9, 'c', 2, 2}, "one too many"},
             {{}, "none at all"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        // Writes past SetStream on purpose, so the paragraph holds a new stream beside the stale
        // text set on the next line until StreamChanged is called.
        par.Stream.SetData(stream.data(), static_cast<int32_t>(stream.size()));
        par.MutablePlainText().SetData(c.Stale.data(), static_cast<int32_t>(c.Stale.size()));
        par.StreamChanged();
        EXPECT_EQ(Bytes(par.PlainText()), plain);
    }
}

// Only a text that is byte for byte what the stream makes is given up, so
// that reading it again gives the same bytes; its count stays known.
TEST_F(ParagraphTest, OnlyAPlainTextItsStreamMakesIsReleased) {
    const TBytes stream = Join({Text("ab"), Item(kCharBold, 1), Item(kItemSpecialChar, kCodeTab), Text("c"), ParEnd()});
    const TBytes plain = {'a', 'b', 9, 'c', 2};
    struct Case { TBytes Held; bool Released; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {plain, true, "what the stream makes"},
             {{'a', 'x', 9, 'c', 2}, false, "a run byte differs"},
             {{'a', 'b', 12, 'c', 2}, false, "an item's code differs"},
             {{'a', 'b', 9, 'c'}, false, "one short"},
             {{}, false, "none to give"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        par.Stream.SetData(stream.data(), static_cast<int32_t>(stream.size()));
        par.MutablePlainText().SetData(c.Held.data(), static_cast<int32_t>(c.Held.size()));
        // Giving the text up saves memory only if it can be made again exactly. A text that
        // differs in one byte would come back changed, so it is refused and stays as it is.
        EXPECT_EQ(par.ReleasePlainText(), c.Released);
        EXPECT_EQ(par.PlainTextReleased(), c.Released);
        // Must be asked before PlainText is read below, because reading makes the text again and
        // would hide a count lost with the release.
        EXPECT_EQ(par.CharCount(), static_cast<int32_t>(c.Held.size()));
        // A second release finds nothing to give up and must report false. For the refused cases
        // the call is simply refused again, and the held text must survive that too.
        EXPECT_FALSE(par.ReleasePlainText() && c.Released) << "released twice";
        // Reading is what ends the released state: the text is rebuilt from the stream on demand,
        // and the next check sees the flag gone.
        EXPECT_EQ(Bytes(par.PlainText()), c.Held);
        EXPECT_FALSE(par.PlainTextReleased());
    }
}

// What changes a released paragraph finds its text made from the stream as
// it was, not from the one it is changing.
TEST_F(ParagraphTest, AReleasedParagraphTakesEditsAsOneThatKeptItsText) {
    const TBytes stream = Join({Text("one two"), ParEnd()});
    // Every change runs on two equal paragraphs, one holding its text and one that gave it up.
    // Whatever the kept one ends with is the expected result, so no bytes need to be spelled out
    // here.
    struct Change { const char* Why; std::function<void(TPar&)> Do; };
    for (const Change& c : std::vector<Change>{
             {"plain characters typed in",
              [](TPar& par) {
                  // Stream offset and character index are both 3 because the stream begins with a
                  // plain run, where each character is one byte. With items in front the two would
                  // differ.
                  TMemory typed;
                  typed.SetData("xy", 2);
                  par.InsertStreamBytes(3, 3, typed);
              }},
             {"the stream changed in place", [](TPar& par) {
                  par.Stream.Insert("z", 0, 1);
                  par.StreamChanged();
              }},
             {"the content handed over and put back", [](TPar& par) {
                  TParContent content;
                  par.DetachContent(content);
                  // Detaching leaves the paragraph with its stream, so its text can be released in
                  // between. Restoring then has to replace a text that is not there, without
                  // making it from the stream about to be swapped out.
                  par.ReleasePlainText();
                  par.RestoreContent(content);
              }}}) {
        SCOPED_TRACE(c.Why);
        TPar kept(Doc()), released(Doc());
        for (TPar* par : {&kept, &released}) {
            Fill(*par, stream);
            par->Normalize();
        }
        // Asserted, not just expected: without a successful release both paragraphs would be in
        // the same state and the comparison would prove nothing.
        ASSERT_TRUE(released.ReleasePlainText());
        c.Do(kept);
        c.Do(released);
        EXPECT_EQ(Bytes(released.Stream), Bytes(kept.Stream));
        EXPECT_EQ(released.CharCount(), kept.CharCount());
        EXPECT_EQ(Bytes(released.PlainText()), Bytes(kept.PlainText()));
    }
}

// The canonical form has two sides. An attribute stays only if its value at the next character
// differs from the one at the last character, or from the default before the first. Marks at one
// place get a fixed order: note-related starts first, their ends last, and all of them ahead of
// the attributes. Character items are fences that nothing moves across.
TEST_F(ParagraphTest, NormalizeDropsRedundantAttributesAndOrdersRangeMarks) {
    // Bold 0 is the default value here, which is why bold on followed by bold off leaves nothing
    // at the start of a paragraph.
    const TBytes bold1 = Item(kCharBold, 1), bold0 = Item(kCharBold, 0);
    struct Case { TBytes In, Out; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {Join({bold1, bold0, Text("ab"), Item(kItemSpecialChar, kCodeParEnd)}),
              Join({Text("ab"), ParEnd()}), "bold on and off before any character"},
             {Join({Item(kCharSize, 20), Item(kCharSize, 28), Text("a"), ParEnd()}),
              Join({Item(kCharSize, 28), Text("a"), ParEnd()}), "an overridden size"},
             {Join({Item(kCharSize, 24), Text("a"), ParEnd()}), Join({Text("a"), ParEnd()}),
              "the default value"},
             {Join({bold1, Text("a"), bold1, Text("b"), ParEnd()}), Join({bold1, Text("ab"), ParEnd()}),
              "the value already in force"},
             {Join({Text("a"), bold1, Item(kCharSize, 30), bold0, Text("b"), ParEnd()}),
              Join({Text("a"), Item(kCharSize, 30), Text("b"), ParEnd()}),
              "back to the value at the last character"},
             {Join({bold1, Text("a"), bold0, Text("b"), ParEnd()}), Join({bold1, Text("a"), bold0, Text("b"), ParEnd()}),
              "real changes stay"},
             {Join({Text("a"), ParEnd(), bold1, Item(kItemRangeEnd, kOrdinaryField), Item(kCharItalic, 1)}),
              Join({Text("a"), ParEnd(), Item(kItemRangeEnd, kOrdinaryField)}),
              "attributes after the end character go, a range end stays"},
             {Join({Text("a"), bold1, Item(kItemRangeStart, kOrdinaryField), Text("b"), ParEnd()}),
              Join({Text("a"), Item(kItemRangeStart, kOrdinaryField), bold1, Text("b"), ParEnd()}),
              "range marks before attributes"},
             {Join({Text("a"), Item(kItemRangeEnd, kBookmark), Item(kItemRangeStart, kNote), Text("b"), ParEnd()}),
              Join({Text("a"), Item(kItemRangeStart, kNote), Item(kItemRangeEnd, kBookmark), Text("b"), ParEnd()}),
              "a note opens before a bookmark closes"},
             {Join({Text("a"), Item(kItemRangeEnd, kBookmark), Item(kItemRangeStart, kNoteReference), ParEnd()}),
              Join({Text("a"), Item(kItemRangeEnd, kBookmark), Item(kItemRangeStart, kNoteReference), ParEnd()}),
              "only a note passes a bookmark end"},
             {Join({Text("a"), Item(kItemRangeStart, kOrdinaryField), bold1, Item(kItemRangeStart, kNoteMark), Text("b"), ParEnd()}),
              Join({Text("a"), Item(kItemRangeStart, kNoteMark), Item(kItemRangeStart, kOrdinaryField), bold1, Text("b"), ParEnd()}),
              "note-related ranges open first"},
             {Join({Text("a"), Item(kItemRangeEnd, kNote), Item(kItemRangeEnd, kOrdinaryField), ParEnd()}),
              Join({Text("a"), Item(kItemRangeEnd, kOrdinaryField), Item(kItemRangeEnd, kNote), ParEnd()}),
              "and close last"},
             {Join({Text("a"), Item(kItemSpecialChar, kCodeTab), Item(kItemRangeStart, kOrdinaryField), ParEnd()}),
              Join({Text("a"), Item(kItemSpecialChar, kCodeTab), Item(kItemRangeStart, kOrdinaryField), ParEnd()}),
              "a mark never passes a character item"},
             {Join({Item(kCharSize, 30), bold1}), Item(kCharSize, 30),
              "trailing attributes go only while the stream is longer than 15 bytes"},
             {Join({Text("a"), Item(kItemReserved27, 0), Item(77, 1), ParEnd(), {0, 2, 0}}),
              Join({Text("a"), ParEnd()}), "damaged items are removed"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        Fill(par, c.In);
        // Normalising rearranges and removes only things without a character, so the plain text
        // has to be the same before and after, even for the damaged stream. In the row with two
        // trailing attributes, 16 bytes exceed the limit of 15 and bold goes; the remaining 8 do
        // not, so the size stays.
        const TBytes plainBefore = Bytes(par.PlainText());
        par.Normalize();
        EXPECT_EQ(Bytes(par.Stream), c.Out);
        EXPECT_EQ(Bytes(par.PlainText()), plainBefore);
        EXPECT_TRUE(par.Flags & TPar::kNormalized);
    }
}

TEST_F(ParagraphTest, NormalizeOfTheIssueExampleKeepsTextAndEnd) {
    TPar par(Doc());
    // Spelled out as raw bytes instead of built with Item, so the test also pins the layout on
    // which the helpers and the paragraph must agree. The first 16 of the 26 bytes cancel out, and
    // what is left is the input from 0x61 on.
    Fill(par, {0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x01, 0x61, 0x62, 0x00, 0x17, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01});
    par.Normalize();
    EXPECT_EQ(Bytes(par.Stream), (TBytes{0x61, 0x62, 0x00, 0x17, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Bytes(par.PlainText()), (TBytes{0x61, 0x62, 0x02}));
}

TEST_F(ParagraphTest, NormalizeSetsTheContentFlags) {
    // The flags let later code skip paragraphs without symbols or raised text, so a missing flag
    // loses characters there and a stale one only costs time. Symbols have three independent
    // sources, and each has a row.
    struct Case { TBytes Stream; uint8_t Set; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {Join({Text("a"), ParEnd()}), 0, "plain text"},
             {Join({Item(kItemWideChar, 0x20AC), ParEnd()}), TPar::kHasSymbols, "a 16-bit character"},
             {Join({Item(kCharFont, m_symbolFont), Text("a"), ParEnd()}), TPar::kHasSymbols, "a symbol font"},
             {Join({Item(kItemRangeStart, kSymbolField), Text("a"), Item(kItemRangeEnd, kSymbolField), ParEnd()}),
              TPar::kHasSymbols, "a SYMBOL field"},
             {Join({Item(kCharVerticalOffset, 3), Text("a"), ParEnd()}), TPar::kHasVerticalOffset,
              "a vertical offset"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        Fill(par, c.Stream);
        par.Flags |= TPar::kHasSymbols | TPar::kHasVerticalOffset; // stale values are cleared
        par.Normalize();
        EXPECT_EQ(par.Flags & (TPar::kHasSymbols | TPar::kHasVerticalOffset), c.Set);
    }
}

TEST_F(ParagraphTest, NormalizeRunsOnceUntilTheStreamChanges) {
    TPar par(Doc());
    Fill(par, Join({Item(kCharBold, 0), Text("a"), ParEnd()}));
    par.Normalize();
    // One byte for the letter and 8 for the end item; the redundant bold item made it 17.
    EXPECT_EQ(par.Stream.Size(), 9);
    // Puts an item in behind the paragraph's back. The normalised flag is still set, so the next
    // Normalize returns without looking, which is what keeps repeated calls cheap.
    par.Stream.Insert(Item(kCharBold, 0).data(), 0, kItemSize);
    par.Normalize();
    EXPECT_EQ(par.Stream.Size(), 17) << "still marked normalised";
    // Clears the flag, and the same call that did nothing before now removes the item. Code that
    // edits Stream directly has to make this call.
    par.StreamChanged();
    par.Normalize();
    EXPECT_EQ(par.Stream.Size(), 9);
}

// Dropping the lines clears the normalised flag; the next normalisation
// skips the walk only when its result could not differ: the same bytes and
// default format, and no range marks, whose order hangs on field records.
TEST_F(ParagraphTest, NormalizingAfterDroppedLinesSeesEveryChange) {
    // The default font is global and one case changes it, so the value is kept to put it back
    // after every case.
    const int32_t defaultFont = DefaultCharFormat()[kCharFont];
    // Raises both content flags, the symbol one through the font and the other through the offset.
    // If the walk is skipped, both flags still have to be right.
    const TBytes symbolText = Join({Item(kCharFont, m_symbolFont), Text("a"), Item(kCharVerticalOffset, 3), Text("b"), ParEnd()});
    struct Case {
        TBytes Stream;
        std::function<void(TPar&)> Change;
        TBytes Out;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {symbolText, [](TPar&) {}, symbolText, "nothing changed: same stream"},
             {Join({Text("a"), ParEnd()}),
              [](TPar& par) { par.Stream.Insert(Item(kCharBold, 0).data(), 0, kItemSize); },
              Join({Text("a"), ParEnd()}), "bytes put in without telling the paragraph"},
             {Join({Item(kCharFont, m_greekFont), Text("a"), ParEnd()}),
              [this](TPar&) { SetDefaultFontEntry(m_greekFont); }, Join({Text("a"), ParEnd()}),
              "the default font became the item's font"},
             {Join({Text("a"), Item(kItemRangeEnd, kBookmark), Item(kItemRangeStart, kOrdinaryField), Text("b"), ParEnd()}),
              [this](TPar&) { m_doc->Fields.Get(kOrdinaryField)->Kind = kFieldNote; },
              Join({Text("a"), Item(kItemRangeStart, kOrdinaryField), Item(kItemRangeEnd, kBookmark), Text("b"), ParEnd()}),
              "a field became a note, which opens before a bookmark closes"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        Fill(par, c.Stream);
        par.Normalize();
        const uint8_t flags = par.Flags & (TPar::kHasSymbols | TPar::kHasVerticalOffset);
        // Dropping the lines is the step that clears the normalised flag here while leaving the
        // stream as it was, so the following Normalize has a chance to reuse its earlier result.
        par.RebuildLines(false, 0);
        ASSERT_FALSE(par.Flags & TPar::kNormalized);
        c.Change(par);
        // Set by hand without a UTF-16 copy being built, to see that Normalize clears it even when
        // it can skip the walk.
        par.Flags |= TPar::kWideTextValid;
        par.Normalize();
        EXPECT_EQ(Bytes(par.Stream), c.Out);
        EXPECT_TRUE(par.Flags & TPar::kNormalized);
        EXPECT_FALSE(par.Flags & TPar::kWideTextValid);
        // Where the stream comes out as it went in, the content flags must equal those of the
        // first normalisation.
        if (c.Out == c.Stream) {
            EXPECT_EQ(par.Flags & (TPar::kHasSymbols | TPar::kHasVerticalOffset), flags);
        }
        // The cases share one document and one default format. Without these two resets the font
        // and the note field would leak into the next row.
        SetDefaultFontEntry(defaultFont);
        m_doc->Fields.Get(kOrdinaryField)->Kind = kFieldOrdinary;
    }
}

// A paragraph pages long is looked up through checkpoints: every character's
// stream offset and format come out as a walk from the start gives them,
// while typing shifts the checkpoints and other changes make them again.
TEST_F(ParagraphTest, LookupsInALongParagraphMatchAWalkFromTheStart) {
    // Runs of 7 to 300 characters, bold switched on and off, a tab character,
    // a field mark and a language between them; about 12,000 characters.
    TBytes stream;
    // A fixed seed gives the same stream on each run. The arithmetic is unsigned, so it wraps
    // instead of overflowing, and the remainder of 0 to 293 plus 7 gives run lengths of 7 to 300.
    uint32_t seed = 7;
    for (int32_t run = 0; run < 120; ++run) {
        seed = seed * 1103515245u + 12345u;
        const size_t length = 7 + (seed >> 16) % 294;
        const TBytes text = Text(std::string(length, char('a' + run % 26)));
        stream.insert(stream.end(), text.begin(), text.end());
        // The periods 2, 5, 7, 11 and 13 share no factor, so the kinds of items meet in changing
        // combinations between runs.
        AppendItem(stream, kCharBold, uint32_t(run % 2));
        if (run % 5 == 0)
            AppendItem(stream, kItemSpecialChar, kCodeTab);
        if (run % 7 == 0)
            AppendItem(stream, kCharSize, uint32_t(20 + run));
        if (run % 13 == 0)
            AppendItem(stream, kCharLanguage, run % 2 ? 1036u : 1033u);
        if (run % 11 == 0) {
            AppendItem(stream, kItemRangeStart, kOrdinaryField);
            AppendItem(stream, kItemRangeEnd, kOrdinaryField);
        }
    }
    const TBytes end = ParEnd();
    stream.insert(stream.end(), end.begin(), end.end());

    // What a walk from the start finds for the character.
    const auto walk = [](const TPar& par, int32_t charIndex, TCharFormat& format) {
        // Out of range indexes are pulled to the first or last character, as the lookups under
        // test do: -1 is read as 0, and the character count as the end character.
        int32_t remaining = std::clamp(charIndex, 0, par.CharCount() - 1);
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            // A run uses up its length and a character item uses up one. For character 2 of "ab"
            // and a tab, the run leaves 2 - 2 = 0, and the tab item is then found with nothing
            // remaining.
            if (!e.IsItem) {
                if (remaining < e.Length)
                    return e.Offset + remaining;
                remaining -= e.Length;
            } else if (IsCharacterKind(e.Kind)) {
                if (remaining-- == 0)
                    return e.Offset;
            } else if (IsAttributeKind(e.Kind)) {
                // Attributes met on the way overwrite earlier ones, so the format holds the last
                // value of each kind before the character. Both formats start zeroed, so an
                // attribute the stream does not set must stay zero in the lookup too.
                format[e.Kind] = static_cast<int32_t>(e.Value);
            }
        }
        return par.Stream.Size();
    };
    const auto expectSameAsWalk = [&](const TPar& par) {
        // Checks each of the first 300 and roughly the last 300 characters, where clamping and the
        // first checkpoint matter, and every 37th between them. It also asks one before the start
        // and one past the last character.
        for (int32_t c = -1; c <= par.CharCount(); c += c < 300 || c > par.CharCount() - 300 ? 1 : 37) {
            TCharFormat expected{}, found{};
            const int32_t offset = walk(par, c, expected);
            ASSERT_EQ(par.StreamOffsetOfChar(c), offset) << "character " << c;
            ASSERT_EQ(par.ApplyAttributesBeforeChar(c, found), offset) << "character " << c;
            // Compares the whole attribute array, so an attribute missing from a checkpoint shows
            // up even if it is not the one that changed last.
            ASSERT_EQ(found.Slot, expected.Slot) << "character " << c;
        }
    };

    TPar par(Doc());
    Fill(par, stream);
    par.Normalize();
    ASSERT_GT(par.CharCount(), 10000);
    expectSameAsWalk(par);
    struct Case { int32_t Char; std::string Typed; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {5000, "x", "in the middle"},
             {256, "yz", "at a checkpoint's character"},
             {1, "q", "behind the first character"},
             {0, "p", "in front of the first character"},
             {-2, "w", "before the paragraph end"},
             {6000, std::string(1500, 'k'), "more than a checkpoint gap at once"}}) {
        SCOPED_TRACE(c.Why);
        // Negative values count from the end: -2 gives CharCount() - 1, the index of the end
        // character, so the typed text goes in just before it.
        const int32_t at = c.Char < 0 ? par.CharCount() + c.Char + 1 : c.Char;
        TMemory bytes;
        bytes.SetData(c.Typed.data(), static_cast<int32_t>(c.Typed.size()));
        // The paragraph is carried from case to case, so the shifts add up and a small error in
        // moving the checkpoints would grow instead of being cleared by a fresh fill.
        par.InsertStreamBytes(par.StreamOffsetOfChar(at), at, bytes);
        ASSERT_TRUE(par.Flags & TPar::kNormalized);
        expectSameAsWalk(par);
    }
    {
        SCOPED_TRACE("an item put in makes the stream normalised again");
        const TBytes italic = Join({Item(kCharItalic, 1), Text("i")});
        TMemory bytes;
        bytes.SetData(italic.data(), static_cast<int32_t>(italic.size()));
        par.InsertStreamBytes(par.StreamOffsetOfChar(700), 700, bytes);
        // The bytes hold an attribute the stream does not have in force, so the stream needs
        // normalising, and the checkpoints are made again instead of shifted.
        par.Normalize();
        expectSameAsWalk(par);
    }
    {
        SCOPED_TRACE("a stream changed in place without a word");
        const TBytes items = Join({Item(kCharUnderline, 1), Text("u")});
        par.Stream.Insert(items.data(), par.StreamOffsetOfChar(900), static_cast<int32_t>(items.size()));
        // The plain text is brought up to date by hand while StreamChanged is not called and the
        // normalised flag stays set. The lookup therefore has to notice by itself that its
        // checkpoints no longer fit the stream.
        BuildPlainText(par.Stream, par.MutablePlainText());
        expectSameAsWalk(par);
    }
}

// Field shading and the formats at marks skip their walk of a long paragraph
// that holds no marks; any mark, and every short paragraph, is walked.
TEST_F(ParagraphTest, OnlyALongParagraphWithoutMarksIsKnownToHaveNone) {
    // Long enough for the paragraph to be indexed; the five letters of the last case are not.
    const std::string words(5000, 'w');
    struct Case { TBytes Stream; bool MayHaveMarks; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {Join({Text(words), ParEnd()}), false, "a long paragraph of text"},
             {Join({Text(words), Item(kItemRangeEnd, kBookmark), ParEnd()}), true, "a bookmark's end"},
             {Join({Item(kItemRangeStart, kOrdinaryField), Text(words), ParEnd()}), true, "a field's start"},
             {Join({Text("short"), ParEnd()}), true, "a short paragraph is not indexed"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        Fill(par, c.Stream);
        par.Normalize();
        // The answer may err only towards true. A needless walk finds nothing, but a wrong false
        // would leave out the shading or format of a real mark.
        EXPECT_EQ(par.MayHaveRangeMarks(), c.MayHaveMarks);
    }
}

// A keystroke's reflow asks whether the paragraph holds break characters or
// note marks: a long paragraph answers from its index, which must follow
// every change of its plain text, typed or not.
TEST_F(ParagraphTest, BreaksAndNoteMarksOfALongParagraphFollowItsText) {
    const std::string words(5000, 'w');
    const TBytes plain = Join({Text(words), Text(words), ParEnd()});
    // From is the character the question starts at. The 5000 letters take characters 0 to 4999 and
    // the break is character 5000, so asking from 5001 must not find it.
    struct Case { TBytes Stream; int32_t From; bool Breaks, Notes; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {plain, 0, false, false, "text alone"},
             {Join({Text(words), Item(kItemSpecialChar, kCodeLineBreak), Text(words), ParEnd()}), 0, true, false,
              "a line break"},
             {Join({Text(words), Item(kItemSpecialChar, kCodeLineBreak), Text(words), ParEnd()}), 5001, false, false,
              "a line break before the place asked about"},
             {Join({Text(words), Item(kItemSpecialChar, kCodePageBreak), ParEnd()}), 4000, true, false, "a page break"},
             {Join({Item(kItemSpecialChar, kCodeColumnBreak), Text(words), ParEnd()}), 0, true, false,
              "a column break"},
             {Join({Text(words), Item(kItemRangeStart, kNoteMark), Item(kItemSpecialChar, kCodeNoteMark),
                    Item(kItemRangeEnd, kNoteMark), ParEnd()}),
              0, false, true, "a note mark"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        Fill(par, c.Stream);
        par.Normalize();
        EXPECT_EQ(par.HasBreakCharsFrom(c.From), c.Breaks);
        EXPECT_EQ(par.HasNoteMark(), c.Notes);
    }

    TPar par(Doc());
    Fill(par, plain);
    par.Normalize();
    ASSERT_FALSE(par.HasBreakCharsFrom(0));
    // Takes a character index and looks up the stream offset each time, since earlier insertions
    // move it.
    const auto put = [&par](int32_t at, const TBytes& bytes) {
        TMemory memory;
        memory.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
        par.InsertStreamBytes(par.StreamOffsetOfChar(at), at, memory);
    };
    put(3000, Text("typed"));
    EXPECT_FALSE(par.HasBreakCharsFrom(0)) << "typed letters";
    // The break code arrives as a bare byte in a run and not as an item. It is therefore inserted
    // on the path for typed text, which keeps the stream normalised, and that path must still
    // notice that the byte is a break.
    put(3000, TBytes{'a', kCodeLineBreak, 'b'});
    ASSERT_TRUE(par.Flags & TPar::kNormalized) << "went in as plain text";
    EXPECT_TRUE(par.HasBreakCharsFrom(0)) << "a break code among plain bytes";
    // Starts again from text without breaks; otherwise the break typed above would make the next
    // check pass by itself.
    Fill(par, plain);
    par.Normalize();
    put(6000, Join({Item(kItemSpecialChar, kCodePageBreak), Text("x")}));
    par.Normalize();
    EXPECT_TRUE(par.HasBreakCharsFrom(100)) << "a break item put in";
    // Character 6000 is the break item itself, because it went in at that index and the letter x
    // follows it. Deleting kItemSize bytes from its offset removes exactly that item and leaves
    // the x.
    const int32_t item = par.StreamOffsetOfChar(6000);
    par.Stream.Delete(item, kItemSize);
    par.StreamChanged();
    par.Normalize();
    EXPECT_FALSE(par.HasBreakCharsFrom(0)) << "the item taken out again";
    put(10, Join({Item(kItemRangeStart, kNoteMark), Item(kItemSpecialChar, kCodeNoteMark),
                  Item(kItemRangeEnd, kNoteMark)}));
    par.Normalize();
    EXPECT_TRUE(par.HasNoteMark()) << "a note mark put in";
}

// Characters put into a normalised stream keep it as normalising it again
// would leave it, with the plain text the stream gives; bytes with an item
// among them are normalised again.
TEST_F(ParagraphTest, InsertedStreamBytesLeaveWhatNormalizingWould) {
    const TBytes bold1 = Item(kCharBold, 1), bold0 = Item(kCharBold, 0);
    // Normalising puts the range start ahead of bold, so the items between 'b' and 'c' are the
    // mark and then bold. The offset of character 2 lies behind both, and text inserted there is
    // bold and inside the field.
    const TBytes stream = Join({Text("ab"), bold1, Item(kItemRangeStart, kOrdinaryField), Text("cd"),
                                Item(kItemRangeEnd, kOrdinaryField), bold0, Text("e"), ParEnd()});
    struct Case { int32_t Char; TBytes Bytes; bool StaysNormalized; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, Text("xy"), true, "at the start"},
             {2, Text("x"), true, "between a run and the items before the next character"},
             {3, Text("x"), true, "inside a run in a field"},
             {5, Text("x"), true, "before the end character"},
             {2, Join({Text("x"), bold0, Text("y")}), false, "an item among the bytes"},
             {2, Join({bold1, Text("x")}), true, "an item the stream already has in force is left out"},
             {2, Join({bold0, Text("x"), bold1}), false, "an item of another format"},
             {0, Join({bold1, Text("x")}), false, "an item not in force before the first character"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        Fill(par, stream);
        par.Normalize();
        TMemory bytes;
        bytes.SetData(c.Bytes.data(), static_cast<int32_t>(c.Bytes.size()));
        // An item equal to the format in force at that place adds nothing and is left out, so bold
        // 1 before the bold 'c' keeps the flag. The same item at character 0, where bold is off,
        // is a real change and clears it.
        par.InsertStreamBytes(par.StreamOffsetOfChar(c.Char), c.Char, bytes);
        EXPECT_EQ((par.Flags & TPar::kNormalized) != 0, c.StaysNormalized);
        // The reference is a second paragraph that gets the resulting stream as new and normalises
        // it from scratch. Where the first one kept its flag, its own Normalize does nothing, so
        // equality shows that the quick insertion already left the final form.
        TPar again(Doc());
        Fill(again, Bytes(par.Stream));
        again.Normalize();
        par.Normalize();
        EXPECT_EQ(Bytes(par.Stream), Bytes(again.Stream));
        EXPECT_EQ(Bytes(par.PlainText()), Bytes(again.PlainText()));
    }
}

TEST_F(ParagraphTest, WideTextConvertsRunsInTheirFontsCodePage) {
    TPar par(Doc());
    // The byte E1 appears twice under different fonts: in the Greek set it becomes U+03B1, in the
    // symbol set it keeps its value. Items are not converted: a 16-bit character gives its own
    // value and an object gives the code it has in the plain text.
    Fill(par, Join({Text("\xE9"), Item(kCharFont, m_greekFont), Text("\xE1"),
                    Item(kCharFont, m_symbolFont), Text("\xE1"), Item(kItemWideChar, 0x3042),
                    Item(kItemRangeStart, kOrdinaryField), Item(kItemPicture, 1), Item(kItemOleObject, 2),
                    Item(kItemSpecialChar, kCodeTab), Item(kItemSectionBreak, 3)}));
    par.BuildWideText();
    ASSERT_NE(par.WideText(), nullptr);
    // The size is in bytes, two for each character, which lets the plain text and the wide text
    // share one character index. The range start adds nothing to either.
    ASSERT_EQ(par.WideText()->Size(), 2 * par.CharCount());
    const std::u16string expected = {0x00E9, 0x03B1, 0x00E1, 0x3042, 10, 11, 9, 3};
    for (int32_t i = 0; i < par.CharCount(); ++i)
        EXPECT_EQ(par.WideChar(i), expected[static_cast<size_t>(i)]) << "character " << i;
    EXPECT_TRUE(par.Flags & TPar::kWideTextValid);
    // Building the wide text finds symbols as well, so the flag is set here without Normalize
    // having run.
    EXPECT_TRUE(par.Flags & TPar::kHasSymbols);
}

TEST_F(ParagraphTest, StreamOffsetOfCharSkipsZeroWidthItems) {
    TPar par(Doc());
    // offsets: bold 0, "ab" 8, range 10, tab 18, italic 26, "c" 34, end 35
    Fill(par, Join({Item(kCharBold, 1), Text("ab"), Item(kItemRangeStart, 1), Item(kItemSpecialChar, kCodeTab),
                    Item(kCharItalic, 1), Text("c"), ParEnd()}));
    struct Case { int32_t Index, Offset; };
    // The offset is that of the character itself, behind the items in front of it: character 2 is
    // the tab at 18, past the range mark at 10. Indexes below zero give the first character and
    // indexes past the end give the end item at 35.
    for (const Case& c : std::vector<Case>{{-5, 8}, {0, 8}, {1, 9}, {2, 18}, {3, 34}, {4, 35}, {99, 35}}) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(par.StreamOffsetOfChar(c.Index), c.Offset);
    }
    // A paragraph that was never filled has no character to clamp to, and any index gives offset
    // 0.
    TPar empty(Doc());
    EXPECT_EQ(empty.StreamOffsetOfChar(3), 0);
}

TEST_F(ParagraphTest, LineOfCharFindsTheLineAndKeepsTheCaretOnWrappedLines) {
    TPar par(Doc());
    // Without lines there is no line to fall back on, so the answer is -1 and callers have to
    // expect it.
    EXPECT_EQ(par.LineOfChar(0, -1, false), -1);
    EXPECT_EQ(par.LineCount(), 0);
    // The second line ends with a line break.
    Fill(par, Join({Text("aaaaaaaaaaaaaa"), Item(kItemSpecialChar, kCodeLineBreak), Text("bbbbbb"), ParEnd()}));
    for (auto [first, count] : std::vector<std::pair<int32_t, int32_t>>{{0, 10}, {10, 5}, {15, 7}}) {
        auto line = std::make_unique<TLine>(&par);
        line->FirstChar = first;
        line->CharCount = count;
        par.Lines.push_back(std::move(line));
    }
    struct Case { int32_t Index, Hint; bool PreferPrevious; int32_t Line; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, -1, false, 0, "first"},
             {9, -1, false, 0, "inside"},
             {10, -1, false, 1, "no hint"},
             {10, 0, false, 0, "a wrapped line keeps the caret"},
             {10, 1, false, 1, "the hint is not before the line"},
             {15, 0, false, 2, "the line before ends with a break"},
             {15, 0, true, 1, "prefer-previous goes back one line"},
             {16, 0, true, 2, "not the first character"},
             {500, -1, false, 2, "past the end"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(par.LineOfChar(c.Index, c.Hint, c.PreferPrevious), c.Line);
    }
    // Needs two things together: the flag for valid lines and a page on the last line. Each step
    // adds one of them, and only both give true.
    EXPECT_FALSE(par.IsPaginated());
    par.Flags |= TPar::kLinesValid;
    EXPECT_FALSE(par.IsPaginated());
    TPage page(nullptr, 0);
    par.Lines.back()->SetPage(&page);
    EXPECT_TRUE(par.IsPaginated());
    // The page was declared after the paragraph and is therefore destroyed first. Unhooking it
    // here keeps the line from holding a pointer to a page that is gone.
    par.Lines.back()->SetPage(nullptr);
}

TEST_F(ParagraphTest, LeadingFormatAndEndingSection) {
    TPar par(Doc());
    Fill(par, Join({Item(kCharBold, 1), Item(kCharSize, 30), Item(kItemRangeStart, 1), Item(kCharItalic, 1),
                    Text("a"), Item(kItemSectionBreak, 42), Item(kItemRangeEnd, 1), Item(kItemRangeEnd, 2)}));
    // Collects attributes only up to the first thing that is not one. The italic item behind the
    // range mark still applies to the letter, but it is not part of the leading format.
    TCharFormat format = par.LeadingCharFormat();
    EXPECT_EQ(format[kCharBold], 1);
    EXPECT_EQ(format[kCharSize], 30);
    EXPECT_EQ(format[kCharItalic], 0) << "behind the range mark";
    // Range ends may follow the section break and are passed over in the search from the end. A
    // character behind the break means that the paragraph does not end the section.
    EXPECT_EQ(par.EndingSection(), std::optional<TObjectHandle>(42));

    struct Case { TBytes Stream; const char* Why; };
    for (const Case& c : std::vector<Case>{{Join({Text("a"), ParEnd()}), "a paragraph end"},
                                           {Join({Item(kItemSectionBreak, 4), Text("a")}), "text behind"},
                                           {{1, 1, 1}, "too short"},
                                           {{}, "empty"}}) {
        SCOPED_TRACE(c.Why);
        // Made without a document, since finding the section needs the stream alone. Streams
        // shorter than one item must give no section instead of being read out of bounds.
        TPar other(nullptr);
        Fill(other, c.Stream);
        EXPECT_FALSE(other.EndingSection().has_value());
    }
}

TEST_F(ParagraphTest, DetachAndRestoreSwapTheWholeContent) {
    TPar par(Doc());
    Fill(par, Join({Text("old"), ParEnd()}));
    par.BuildWideText();
    par.Lines.push_back(std::make_unique<TLine>(&par));
    par.Flags |= TPar::kLinesValid;
    TParContent saved;
    // The lines move out and take their valid flag with them, while the stream stays readable in
    // both places.
    par.DetachContent(saved);
    EXPECT_EQ(par.LineCount(), 0);
    EXPECT_FALSE(par.Flags & TPar::kLinesValid);
    EXPECT_EQ(saved.Lines.size(), 1u);
    EXPECT_EQ(Bytes(saved.Stream), Bytes(par.Stream));

    // Gives the paragraph other content with its own wide text, so that restoring has something
    // stale to get rid of.
    Fill(par, Join({Text("newer"), ParEnd()}));
    par.BuildWideText();
    par.RestoreContent(saved);
    EXPECT_EQ(Bytes(par.PlainText()), (TBytes{'o', 'l', 'd', 2}));
    EXPECT_EQ(par.LineCount(), 1);
    EXPECT_TRUE(par.Flags & TPar::kLinesValid);
    // Restoring hands the saved content back instead of copying it, so the saved object is empty
    // afterwards and cannot be restored a second time.
    EXPECT_EQ(saved.Stream.Size(), 0);
    // Regression: the restored flags claimed a valid UTF-16 copy that was made
    // from the other content.
    EXPECT_FALSE(par.Flags & TPar::kWideTextValid);
    par.BuildWideText();
    // Four characters, "old" and the end, at two bytes each. The copy of "newer" would have been
    // 12 bytes.
    EXPECT_EQ(par.WideText()->Size(), 8);
    EXPECT_EQ(par.WideChar(0), u'o');
}

TEST_F(ParagraphTest, CheckedRangesWidenOnlyWhenTheyTouch) {
    struct Case { std::pair<int32_t, int32_t> First, Second, Result; };
    // One range is kept, not a list. After (10, 20), the range (5, 10) shares the border 10 and
    // the result is (5, 20). With (5, 9) there is a gap, and joining the two would claim unchecked
    // text as checked, so the newer range is dropped.
    for (const Case& c : std::vector<Case>{{{10, 20}, {5, 10}, {5, 20}},
                                           {{10, 20}, {5, 9}, {10, 20}},
                                           {{10, 20}, {30, 40}, {10, 20}},
                                           {{10, 20}, {5, 30}, {5, 30}},
                                           {{10, 20}, {20, 25}, {10, 25}}}) {
        TPar par(Doc());
        par.AddCheckedRange(c.First.first, c.First.second);
        par.AddCheckedRange(c.Second.first, c.Second.second);
        EXPECT_EQ(par.CheckedRange(), c.Result)
            << "(" << c.Second.first << ", " << c.Second.second << ") after (10, 20)";
    }
}

TEST_F(ParagraphTest, ChangedTextForgetsItsSpellingMarks) {
    // Spelling results are tied to the active checker, so one must be reported or no text would
    // count as checked.
    ParServices().ActiveSpellChecker = [] { return 5; };
    ParServices().SpellCheckerCount = [] { return 1; };
    // Typing and replacing the stream take different paths through the paragraph, and both have to
    // drop the marks.
    for (bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "bytes inserted in a normalised stream" : "the stream replaced");
        TPar par(Doc());
        Fill(par, Join({Text("teh cat"), ParEnd()}));
        par.Normalize();
        par.AddCheckedRange(0, 8);
        par.AddMisspelling(0, 3, 255);
        par.SetScanVerdict(0, {4, 0});
        if (insert) {
            TMemory bytes;
            bytes.SetData("x", 1);
            par.InsertStreamBytes(par.StreamOffsetOfChar(1), 1, bytes);
        } else {
            Fill(par, Join({Text("the cat"), ParEnd()}));
        }
        EXPECT_EQ(par.MisspellingCount(), 0) << "a stale mark would underline the wrong text";
        EXPECT_FALSE(par.HasMisspellings());
        EXPECT_FALSE(par.IsSpellChecked(0, 1));
        // The scan's counts are kept apart from the marks and are not tied to character positions,
        // so an edit leaves them in place.
        EXPECT_EQ(par.ScanVerdict(0).Errors, 4) << "the language scan keeps its counts";
    }
}

TEST_F(ParagraphTest, SpellStateBelongsToOneChecker) {
    int32_t active = 5;
    // Captures the local by reference so that the test can switch checkers halfway by assigning to
    // it.
    ParServices().ActiveSpellChecker = [&] { return active; };
    ParServices().SpellCheckerCount = [] { return 3; };
    TPar par(Doc());
    par.AddCheckedRange(0, 40);
    par.AddMisspelling(3, 4, 1);
    // Start and length identify a mark; the kind does not. The first one is kept with kind 1, and
    // the later one with kind 2 is ignored.
    par.AddMisspelling(3, 4, 2);
    par.AddMisspelling(3, 5, kGrammarMarkKind);
    EXPECT_EQ(par.MisspellingCount(), 2) << "same start and length once";
    EXPECT_EQ(par.Misspelling(0).Kind, 1);
    EXPECT_EQ(par.Misspelling(1).Length, 5);
    EXPECT_TRUE(par.HasMisspellings());
    EXPECT_TRUE(par.HasGrammarMarks());
    par.SetScanVerdict(2, {0, 7});
    // Three checkers are installed, so the valid places are 0 to 2. A verdict for place 3 is
    // ignored, and reading it back gives a zeroed one.
    par.SetScanVerdict(3, {1, 9});
    EXPECT_EQ(par.ScanVerdict(2).Fingerprint, 7);
    EXPECT_EQ(par.ScanVerdict(3).Fingerprint, 0) << "one verdict per installed checker";
    // The second argument is an end, not a length: (10, 40) lies within the checked range (0, 40),
    // and 41 is one past it.
    EXPECT_TRUE(par.IsSpellChecked(10, 40));
    EXPECT_FALSE(par.IsSpellChecked(10, 41));

    active = 6;
    EXPECT_FALSE(par.IsSpellChecked(10, 20)) << "another checker is active";
    // The change of checker alone already hides the old results. The reset removes them and makes
    // the state belong to the checker active now.
    par.ResetSpellState();
    EXPECT_EQ(par.SpellCheckerId(), 6);
    EXPECT_EQ(par.MisspellingCount(), 0);
    EXPECT_FALSE(par.HasMisspellings());
    EXPECT_FALSE(par.HasGrammarMarks());
    EXPECT_EQ(par.CheckedRange(), std::make_pair(0, 0));
    EXPECT_EQ(par.ScanVerdict(2).Fingerprint, 0);
    par.AddMisspelling(3, 4, 1);
    EXPECT_EQ(par.MisspellingCount(), 1) << "the old marks no longer count as duplicates";
}

// Marks usually come in text order; one that comes back out of that order
// (a range checked again) is still known, before and after it.
TEST_F(ParagraphTest, ARepeatedMarkIsKeptOnceInAnyOrder) {
    TPar par(Doc());
    par.AddCheckedRange(0, 100);
    struct Case {
        int32_t Start, Length;
        int32_t Count;
        const char* Why;
    };
    // The rows run on one paragraph and build on each other. While starts only rise, a new mark
    // can be told from the others by looking at the end. The mark at 5 breaks that order, and from
    // then on duplicates must be found among all earlier marks.
    for (const Case& c : std::vector<Case>{{10, 4, 1, "the first"},
                                           {20, 3, 2, "past the last"},
                                           {20, 3, 2, "the last again"},
                                           {20, 5, 3, "same start, longer"},
                                           {10, 4, 3, "an earlier one again"},
                                           {5, 2, 4, "before the first"},
                                           {30, 1, 5, "past the last after one out of order"},
                                           {5, 2, 5, "the one out of order again"},
                                           {20, 3, 5, "an earlier one once the order is broken"}}) {
        SCOPED_TRACE(c.Why);
        par.AddMisspelling(c.Start, c.Length, 1);
        EXPECT_EQ(par.MisspellingCount(), c.Count);
    }
    EXPECT_EQ(par.Misspelling(3).Start, 5) << "kept in the order they came";
    EXPECT_EQ(par.Misspelling(4).Start, 30);
}

// Every word of a paragraph longer than 64K characters marked, as the
// background check of a text in another language leaves it: the marks read
// back whole after the paragraph is checked, take more after that, and go
// with an edit of the text.
TEST_F(ParagraphTest, ALongParagraphsMarksReadBackAndGoWithAnEdit) {
    TPar par(Doc());
    std::string text;
    // Each third word takes 4 characters and the others 5, so 5334 * 4 + 10666 * 5 gives 74,666
    // characters, past the 65,536 that two bytes can count.
    for (int32_t word = 0; word < 16000; ++word)
        text += word % 3 ? "abcd " : "ab, ";
    Fill(par, Join({Text(text), ParEnd()}));
    par.Normalize();
    ASSERT_GT(par.CharCount(), 65536);
    std::vector<TMisspelling> added;
    // Steps from word to word: the body leaves i at the end of a word and the loop step moves it
    // over commas and blanks. The text ends in a separator, so the end of a word is always found,
    // and the step yields npos after the last one.
    for (size_t i = 0; i != std::string::npos; i = text.find_first_not_of(", ", i)) {
        const size_t end = text.find_first_of(", ", i);
        added.push_back({static_cast<int32_t>(i), static_cast<int32_t>(end - i), 0});
        par.AddMisspelling(added.back().Start, added.back().Length, 0);
        i = end;
    }
    par.AddCheckedRange(0, par.CharCount() + 1);
    // Starts before the last words already marked and has a length that does not fit in 16 bits,
    // so it tests out of order starts and large values in one mark. It is added after the range
    // was checked, when the marks may already be stored for good.
    par.AddMisspelling(65530, 200000, kGrammarMarkKind);
    added.push_back({65530, 200000, kGrammarMarkKind});
    ASSERT_EQ(par.MisspellingCount(), static_cast<int32_t>(added.size()));
    TSpellingMarks::TReader marks = par.Misspellings();
    EXPECT_FALSE(marks.InStartOrder());
    size_t read = 0;
    for (TMisspelling m; marks.Next(m); ++read) {
        ASSERT_LT(read, added.size());
        ASSERT_EQ(m.Start, added[read].Start) << "mark " << read;
        ASSERT_EQ(m.Length, added[read].Length) << "mark " << read;
        ASSERT_EQ(m.Kind, added[read].Kind) << "mark " << read;
    }
    EXPECT_EQ(read, added.size());
    EXPECT_TRUE(par.HasGrammarMarks());

    TMemory typed;
    typed.SetData("x", 1);
    par.InsertStreamBytes(par.StreamOffsetOfChar(66000), 66000, typed);
    EXPECT_EQ(par.MisspellingCount(), 0) << "the marks past the edit would stand one character off";
    // The argument is only a place to write to; the reader reports at once that there is nothing
    // to read.
    EXPECT_FALSE(par.Misspellings().Next(added[0]));
    EXPECT_FALSE(par.IsSpellChecked(0, 1));
    // A large start as the first mark after clearing. Anything left over from the earlier marks'
    // positions would show up as a wrong start here.
    par.AddMisspelling(66001, 4, 0);
    EXPECT_EQ(par.Misspelling(0).Start, 66001) << "counted from the paragraph's start again";
}

TEST_F(ParagraphTest, WordDelimitersFollowTheLanguageAtThePosition) {
    ParServices().IsElisionLanguage = [](int32_t language) { return language == kFrench; };
    TPar par(Doc());
    // Characters 0 to 2 are in the default language, US English, and 3 to 5 in French. The same
    // apostrophe is therefore asked about at positions 1 and 4, and only the language item between
    // them can make the answers differ.
    Fill(par, Join({Text("l'a"), Item(kCharLanguage, kFrench), Text("l'a"), ParEnd()}));
    EXPECT_TRUE(par.IsWordDelimiter(' ', 0));
    EXPECT_FALSE(par.IsWordDelimiter('x', 4));
    EXPECT_FALSE(par.IsWordDelimiter('\'', 1)) << "English does not elide";
    EXPECT_TRUE(par.IsWordDelimiter('\'', 4)) << "French does";
}

TEST_F(ParagraphTest, ListNumberTextDropsTheFollowCharacter) {
    // Level 2 follows its number with a tab, level 0 with nothing, so the text
    // shows which level the paragraph was asked about.
    auto outline = std::make_unique<TAutoList>();
    outline->Levels[2].Follow = kFollowTab;
    outline->Levels[0].Follow = kFollowNothing;
    // The document takes over the list, but the object stays where it is, so this reference can go
    // on changing the levels after the pointer is moved.
    TAutoList& list = *outline;
    const TAutoListHandle kList = m_doc->Lists.Add(std::move(outline));
    TPar par(Doc());
    Fill(par, Join({Text("text"), ParEnd()}));
    EXPECT_FALSE(par.IsNumbered());
    EXPECT_EQ(par.ListNumberText(), u"");
    par.Format[kParList] = kList;
    par.Format[kParListLevel] = 2;
    // The marker is a small paragraph of its own holding the number and the character that follows
    // it. It is filled by hand here, so the text does not change when the list's settings do.
    par.ListMarker = std::make_unique<TPar>(nullptr);
    Fill(*par.ListMarker, Join({Item(kItemWideChar, '1'), Item(kItemWideChar, '.'),
                                Item(kItemWideChar, '\t'), ParEnd()}));
    EXPECT_TRUE(par.IsNumbered());
    // The tab that level 2 puts behind the number is dropped, as is the end character, and one
    // blank is added to set the number off from the text: "1.", tab, end gives "1. ".
    EXPECT_EQ(par.ListNumberText(), u"1. ");

    // The paragraph still says level 2, but a single-level list looks at level 0, where nothing
    // follows the number. The tab then counts as part of the number and stays.
    list.SingleLevel = 1;
    EXPECT_EQ(par.ListNumberText(), u"1.\t") << "a single-level list has level 0 only";

    list.Levels[0].Follow = kFollowSpace;
    TPar empty(Doc());
    Fill(empty, ParEnd());
    empty.Format = par.Format;
    empty.ListMarker = std::make_unique<TPar>(nullptr);
    Fill(*empty.ListMarker, Join({Item(kItemWideChar, 'a'), Item(kItemWideChar, ' '), ParEnd()}));
    EXPECT_EQ(empty.ListNumberText(), u"a") << "no blank for an empty paragraph";

    // A bullet is not a number, so the marker's text is ignored even though it is still there.
    list.Levels[0].NumberFormat = kFormatBullet;
    EXPECT_FALSE(par.IsNumbered());
    EXPECT_EQ(par.ListNumberText(), u"") << "a bullet";
}

TEST_F(ParagraphTest, SymbolCharPositions) {
    TPar par(Doc());
    // The characters are a, b, c, d, e, the 16-bit one, f and g, numbered from 0. Positions 2 and
    // 3 are symbols by font, 5 by being 16-bit and 6 by its field; e at 4 and g at 7 lie behind
    // the end of a symbol stretch.
    Fill(par, Join({Text("ab"), Item(kCharFont, m_symbolFont), Text("cd"), Item(kCharFont, 0), Text("e"),
                    Item(kItemWideChar, 0x263A), Item(kItemRangeStart, kSymbolField), Text("f"),
                    Item(kItemRangeEnd, kSymbolField), Text("g"), ParEnd()}));
    // The flag is used as a shortcut and only normalising or building the wide text sets it, so
    // the list is empty until then even though the stream has symbols.
    EXPECT_TRUE(par.SymbolCharPositions().empty()) << "before normalising the flag is clear";
    par.Normalize();
    EXPECT_EQ(par.SymbolCharPositions(), (std::vector<int32_t>{2, 3, 5, 6}));
}

TEST_F(ParagraphTest, NoteReferencesAreRenumberedFromTheLineOn) {
    // Uses a paragraph that belongs to the document and not a local one.
    TPar& par = m_doc->Par(0);
    TField& automatic = *m_doc->Fields.Get(kAutoReference);
    // offsets: ref 0, "a" 8, range 9, auto ref 17, "b" 25, auto ref 26, end 34
    Fill(par, Join({Item(kItemRangeStart, kAutoReference), Text("a"), Item(kItemRangeStart, kNoteReference),
                    Item(kItemRangeStart, kAutoReference), Text("b"), Item(kItemRangeStart, kAutoReference),
                    ParEnd()}));
    int32_t footnote = 1, endnote = 1;
    // The three automatic marks name the same field, so they take 1, 2 and 3 in turn and the field
    // keeps the last. The counters are passed by reference and hold the next free number, ready
    // for the following paragraph.
    EXPECT_TRUE(par.RenumberNoteReferences(0, footnote, endnote));
    EXPECT_EQ(footnote, 4) << "each automatic reference takes the next footnote number";
    EXPECT_EQ(endnote, 1);
    EXPECT_EQ(automatic.NumberText, "3");
    auto line = [&par](int32_t first, int32_t offset) {
        auto l = std::make_unique<TLine>(&par);
        l->FirstChar = first;
        l->StreamOffset = offset;
        return l;
    };
    par.Lines.push_back(line(0, 0));
    par.Lines.push_back(line(1, 25));
    EXPECT_TRUE(par.RenumberNoteReferences(1, footnote, endnote));
    EXPECT_EQ(footnote, 6) << "the marks just before the line count with it; manual references are left";
    EXPECT_EQ(m_doc->Fields.Get(kNoteReference)->NumberText, "");
    EXPECT_EQ(automatic.NumberText, "5");
    Fill(par, Join({Text("a"), ParEnd()}));
    // Without any reference the result is false, and the caller can tell that nothing was
    // renumbered.
    EXPECT_FALSE(par.RenumberNoteReferences(0, footnote, endnote));
}

TEST_F(ParagraphTest, NoteMarksTakeTheReferenceText) {
    m_doc->Fields.Get(kNoteReference)->NumberText = "2";
    m_doc->Fields.Get(kAutoReference)->NumberText = "7";
    TPar par(Doc());
    // The ordinary field behind the note mark shows that only the note mark's record takes the
    // text.
    Fill(par, Join({Item(kItemRangeStart, kNoteMark), Item(kItemSpecialChar, kCodeNoteMark),
                    Item(kItemRangeEnd, kNoteMark), Item(kItemRangeStart, kOrdinaryField), ParEnd()}));
    EXPECT_TRUE(par.HasNoteMark());
    EXPECT_FALSE(par.SyncNoteMarkText(kNoteReference)) << "not automatically numbered";
    EXPECT_EQ(m_doc->Fields.Get(kNoteMark)->NumberText, "");
    // True means that the text changed. The same call repeated returns false, so callers can use
    // the result to decide whether anything needs to be laid out again.
    EXPECT_TRUE(par.SyncNoteMarkText(kAutoReference));
    EXPECT_EQ(m_doc->Fields.Get(kNoteMark)->NumberText, "7");
    EXPECT_FALSE(par.SyncNoteMarkText(kAutoReference)) << "already in step";
}

TEST_F(ParagraphTest, BreakAndTabCharacters) {
    // The helpers look at plain text bytes, so the tab is 9 and the break 7 with no items around
    // them. A tab must not count as a break.
    const TBytes text = {'a', 9, 'b'}, broken = {'a', 7}, plain = {'a', 'b'};
    EXPECT_TRUE(ContainsTabChar(text.data(), 3));
    EXPECT_FALSE(ContainsTabChar(plain.data(), 2));
    EXPECT_TRUE(ContainsBreakChars(broken.data(), 2));
    EXPECT_FALSE(ContainsBreakChars(text.data(), 3));
    // Length 0 has to be tested before the pointer is used.
    EXPECT_FALSE(ContainsTabChar(nullptr, 0));
}

// The words of a built list in order, with "+" marking phrases.
std::vector<std::string> Words(const TWordList& list) {
    std::vector<std::string> words;
    for (int32_t i = 0; i < list.Count(); ++i)
        words.push_back((list.Entry(i).IsPhrase ? "+" : "") + list.Text(i));
    return words;
}

TEST_F(ParagraphTest, WordListHoldsWordsAndPhrasesSorted) {
    // Entries come in order of their text, single words and phrases mixed, and the plus sign is
    // added by the test after sorting, so it has no influence on the order. A phrase runs over
    // neighbouring words; "known fact" is missing because it would begin right behind the hyphen.
    struct Case { std::string Text; std::vector<std::string> Words; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"big red dog", {"big", "+big red", "+big red dog", "dog", "red", "+red dog"}, "phrases"},
             {"pay 3.50 now", {"3.50", "+3.50 now", "now", "pay", "+pay 3.50", "+pay 3.50 now"},
              "a point between digits stays in the number"},
             {"well-known fact", {"fact", "known", "well", "+well-known", "+well-known fact"},
              "no phrase starts or ends at a hyphen"},
             {"say \"hi\" now", {"hi", "now", "say"}, "a quote stops joining"},
             {"'tis x'", {"tis", "+tis x", "x"}, "apostrophes at the ends go"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(Doc());
        Fill(par, Join({Text(c.Text), ParEnd()}));
        par.BuildWordList();
        ASSERT_NE(par.WordList(), nullptr);
        EXPECT_EQ(Words(*par.WordList()), c.Words);
        EXPECT_TRUE(par.Flags & TPar::kWordListValid);
    }
}

TEST_F(ParagraphTest, WordListEntriesRecordPlacesAndKinds) {
    // Paragraph 7 of a document: "see a.com 2nd. " then "x" in a language not
    // to be proofed, then "y", an em dash and "z". The link's two words keep
    // their places without text.
    SetParagraphs(*m_doc, {ParEnd(), ParEnd(), ParEnd(), ParEnd(), ParEnd(), ParEnd(), ParEnd(), ParEnd()});
    // Position 7 in the document matches the Index set next, which is what the entries have to
    // record.
    TPar& par = m_doc->Par(7);
    par.Index = 7;
    Fill(par, Join({Text("see a.com 2nd. "), Item(kCharLanguage, kLangNoProof), Text("x"),
                    Item(kCharLanguage, kEnglishUS), Text(" y"), Item(kItemSpecialChar, kCodeEmDash),
                    Text("z"), ParEnd()}));
    // Deciding that "2nd" is an ordinal is left to this service. It answers true for that word
    // alone, and the entry is then marked as a number.
    ParServices().SplitOrdinal = [](int32_t, const std::string& word) { return word == "2nd"; };
    par.BuildWordList();
    const TWordList& list = *par.WordList();
    std::vector<std::string> words = Words(list);
    // The two empty texts are the parts of the link: they keep their entries but have nothing to
    // look up, and they sort first. The x is missing because its language is not proofed, and the
    // em dash joins y and z written as a hyphen.
    EXPECT_EQ(words, (std::vector<std::string>{"", "", "+ 2nd", "+.", "+. 2nd", "2nd", "see", "+see ",
                                        "+see .", "+see . 2nd", "y", "+y-z", "z"}));
    for (int32_t i = 0; i < list.Count(); ++i) {
        TWordEntry entry = list.Entry(i);
        EXPECT_EQ(entry.ParIndex, 7);
        if (list.Text(i) == "2nd") {
            // "see " takes characters 0 to 3 and "a.com " 4 to 9, so the word starts at 10. End is
            // one past its last letter, 13.
            EXPECT_EQ(entry.Start, 10);
            EXPECT_EQ(entry.End, 13);
            EXPECT_TRUE(entry.IsNumber);
        }
    }
    EXPECT_EQ(list.Sorted().size(), words.size());
    EXPECT_EQ(list.Sorted()[10], "y");
    EXPECT_EQ(list.Records().Size(), list.Count() * kWordEntrySize);

    // The text is unchanged, so the words need no rebuilding, but paragraphs inserted or removed
    // earlier in the document change the index, and the entries must follow.
    par.Index = 9;
    par.BuildWordList();
    EXPECT_EQ(par.WordList()->Entry(0).ParIndex, 9) << "the index is refreshed even when valid";
}

TEST_F(ParagraphTest, LargeParagraphsNormaliseInOnePass) {
    TBytes stream;
    for (int i = 0; i < 20000; ++i) {
        // Bold changes before every four letters, so nearly every item is needed. Removing items
        // one at a time from the middle of such a stream would move its tail again and again.
        const TBytes bold = Item(kCharBold, static_cast<uint32_t>(i & 1));
        stream.insert(stream.end(), bold.begin(), bold.end());
        stream.insert(stream.end(), {'a', 'b', 'c', 'd'});
    }
    const TBytes end = ParEnd();
    stream.insert(stream.end(), end.begin(), end.end());
    TPar par(Doc());
    Fill(par, stream);
    par.Normalize();
    EXPECT_EQ(par.CharCount(), 80001);
    // The 80,000 letters and the 8 bytes of the end item, plus 19,999 items of 8 bytes: the first
    // bold 0 equals the default, and all the others are real changes.
    EXPECT_EQ(par.Stream.Size(), 80000 + 8 + 19999 * 8) << "only the first bold 0 is redundant";
    // Letters take characters 0 to 79,999, so character 80,000 is the end item, the last 8 bytes
    // of the stream.
    EXPECT_EQ(par.StreamOffsetOfChar(80000), par.Stream.Size() - 8);
}

} // namespace
