/*
 * Checks which character format a document reports at a position, merges over a range and chooses
 * for newly typed text. Paragraphs are written as streams in which an attribute item applies to
 * the text after it, and start and end marks enclose fields and bookmarks. Reading a format means
 * replaying the stream up to an offset, then correcting for a field that ends there. Typing builds
 * on that and leaves three results in the document: the format to insert with and those on either
 * side. The fixture prepares default formats, replaceable service hooks and fonts before it
 * creates the document.
 */
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Fields.h"

#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglishUS = 1033;
// A second language, so a change of language along a paragraph or from the input hook can be told
// from the default.
constexpr int32_t kFrench = 1036;
constexpr TColor kGreen = RgbColor(0, 128, 0);
constexpr TColor kBlue = RgbColor(0, 0, 255);
constexpr TColor kRed = RgbColor(255, 0, 0);
constexpr TColor kYellow = RgbColor(255, 255, 0);

// A mark carries the handle of its table entry, and a start and an end belong together when their
// handles agree.
TBytes Start(TObjectHandle mark) { return Item(kItemRangeStart, mark); }
TBytes End(TObjectHandle mark) { return Item(kItemRangeEnd, mark); }
// The slot number has to fit in one byte. The cast of the value keeps the bits of a negative
// number, so it survives the trip through the unsigned item.
TBytes Attr(int slot, int32_t value) { return Item(static_cast<uint8_t>(slot), static_cast<uint32_t>(value)); }

// A headless document whose paragraphs are given as streams, with the field
// hooks of the paragraphs pointed at its own table.
class CharFormatsTest : public testing::Test {
protected:
    // These indexes stay -1 until SetUp has a font manager to ask.
    int32_t m_symbolFont = -1;
    int32_t m_face = -1;
    // The same face as m_face under another index, which lets a test tell comparing faces from
    // comparing indexes.
    int32_t m_faceInGreek = -1;
    int32_t m_otherFace = -1;

    // Runs before each test. The hooks live outside the document, so they are reset here as well
    // as in TearDown to keep one test's replacements out of the next.
    void SetUp() override {
        InitDefaultFormats(kEnglishUS);
        ResetParServices();
        ResetTypingServices();
        // A real registry entry in the symbol set.
        CreateFontManager();
        m_symbolFont = FontManager().FontIndex("Symbol", platform::kCharsetSymbol, TFontManager::TShortening::No);
        // One face in two character sets and another face.
        m_face = FontManager().FontIndex("Liberation Mono", platform::kCharsetAnsi, TFontManager::TShortening::No);
        m_faceInGreek = FontManager().FontIndex("Liberation Mono", platform::kCharsetGreek, TFontManager::TShortening::No);
        m_otherFace = FontManager().FontIndex("Liberation Sans", platform::kCharsetAnsi, TFontManager::TShortening::No);
        // Created after the default formats and fonts, so it starts with both in place.
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        // One entry for each behaviour at a field's edge: hyperlink, note reference and symbol
        // hide their look from the text after them, while a bookmark does not.
        m_link = AddField(kFieldOrdinary, kFieldTypeHyperlink);
        m_bookmark = AddField(kFieldBookmark, 0);
        m_reference = AddField(kFieldNoteReference, 0);
        m_symbol = AddField(kFieldOrdinary, kFieldTypeSymbol);
        m_page = AddField(kFieldOrdinary, kFieldTypePage);
    }
    // The document is destroyed first, so it never outlives the hooks and the font manager it was
    // created with.
    void TearDown() override {
        m_doc.reset();
        ResetParServices();
        ResetTypingServices();
        FreeFontManager();
    }

    // The table owns the field. The returned handle is what the marks in a stream refer to.
    TObjectHandle AddField(uint8_t kind, uint8_t type) {
        auto field = std::make_unique<TField>();
        field->Kind = kind;
        field->Type = type;
        return m_doc->Fields.Add(std::move(field));
    }

    // Replaces the main text by these paragraphs.
    void SetParagraphs(std::initializer_list<TBytes> streams) { ::SetParagraphs(*m_doc, streams); }

    // Offsets count characters only. Marks and attribute items take no room, so several of them
    // can sit at one offset.
    TCharFormat At(int32_t par, int32_t offset) {
        TCharFormat format;
        m_doc->CharFormatInParagraph(par, offset, format);
        return format;
    }

    // Places the caret as the selection code does: the current format becomes
    // the format at the caret.
    void PlaceCaret(int32_t par, int32_t offset) {
        // A selection whose two ends coincide, so typing is treated as insertion at the caret and
        // not as replacing text.
        m_doc->Selection.SetSingle(par, offset, par, offset);
        m_doc->Caret = TTextPos{par, offset, 0, 0};
        m_doc->CharFormatAt(m_doc->Caret, m_doc->CurCharFormat);
    }

    static TCharFormat Plain() { return DefaultCharFormat(); }
    // Starts from the defaults and overrides the listed slots, so no slot is left undefined unless
    // a caller asks for it.
    static TCharFormat With(std::initializer_list<std::pair<int, int32_t>> slots) {
        TCharFormat format = DefaultCharFormat();
        for (const auto& [slot, value] : slots)
            format[slot] = value;
        return format;
    }

    std::unique_ptr<TDoc> m_doc;
    TObjectHandle m_link = 0, m_bookmark = 0, m_reference = 0, m_symbol = 0, m_page = 0;
};

// "a" green, a hyperlink "link" blue and underlined, then " b" in the default.
TBytes LinkParagraph(TObjectHandle link) {
    // By offset, "a" is 0 to 1, the link 1 to 5 and " b" 5 to 7. The link's attributes stand
    // inside its marks and are undone only after the end mark, so at offset 5 the stream alone
    // still says blue and underlined.
    return Join({Attr(kCharColor, kGreen), Text("a"), Start(link), Attr(kCharUnderline, kUnderlineSingle),
                 Attr(kCharColor, kBlue), Text("link"), End(link), Attr(kCharUnderline, kUnderlineNone),
                 Attr(kCharColor, kColorAuto), Text(" b"), ParEnd()});
}

// An offset lies between two characters and takes the format of the one on its left. Offset 2 is
// still plain although bold begins there, because it follows the 'b'; offset 3 follows the 'c' and
// is bold. Offset 0 has nothing on its left and uses the first character, and an offset past the
// end uses the last.
TEST_F(CharFormatsTest, FormatAtAnOffsetIsThatOfTheCharacterBeforeIt) {
    SetParagraphs({Join({Text("ab"), Attr(kCharBold, 1), Attr(kCharLanguage, kFrench), Text("cd"),
                         Attr(kCharItalic, 1), Text("e"), ParEnd()})});
    struct Case { int32_t Offset; bool Bold, Italic; int32_t Language; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, false, false, kEnglishUS, "offset 0: the first character"},
             {1, false, false, kEnglishUS, "offset 1: character 0"},
             {2, false, false, kEnglishUS, "just before the bold run: still the plain 'b'"},
             {3, true, false, kFrench, "after the first bold character"},
             {5, true, true, kFrench, "after the italic 'e'"},
             {6, true, true, kFrench, "the end mark keeps the last format"},
             {40, true, true, kFrench, "past the paragraph: its last character"}}) {
        SCOPED_TRACE(c.Why);
        const TCharFormat format = At(0, c.Offset);
        EXPECT_EQ(format[kCharBold], c.Bold ? 1 : 0);
        EXPECT_EQ(m_doc->IsItalicAt(0, c.Offset), c.Italic);
        EXPECT_EQ(m_doc->LanguageAt(0, c.Offset), c.Language);
    }
    // Asking by text position has to agree with asking by paragraph and offset.
    TCharFormat viaPos;
    m_doc->CharFormatAt(TTextPos{0, 3, 0, 0}, viaPos);
    EXPECT_TRUE(CharAttrsEqual(viaPos, At(0, 3)));
}

// When a field ends at the position, its look should not spread to what comes next. The lookup
// walks back to the text before the field, or uses the text after it if nothing suitable stands
// before. Expected is that result, and Plain is the uncorrected format of the character on the
// left.
TEST_F(CharFormatsTest, PositionsAtAMarkEndTakeTheLookOfTheTextOutside) {
    const TObjectHandle link = m_link, bookmark = m_bookmark, reference = m_reference, symbol = m_symbol;
    struct Case {
        std::vector<TBytes> Paragraphs;
        int32_t Par, Offset;
        int Slot;
        int32_t Expected, Plain;
        const char* Why;
    };
    // In the nested case, offset 3 follows x, y and the link's L. The red y lies inside the
    // bookmark that ends at the same place, so the walk goes on to the green x. In the last case
    // the bookmark opened a paragraph earlier, so no start can be reached and the red s after the
    // link decides.
    for (const Case& c : std::vector<Case>{
             {{LinkParagraph(link)}, 0, 5, kCharUnderline, kUnderlineNone, kUnderlineSingle,
              "after a hyperlink: no underline"},
             {{LinkParagraph(link)}, 0, 5, kCharColor, kGreen, kBlue,
              "after a hyperlink: the colour of the text before it"},
             {{LinkParagraph(link)}, 0, 3, kCharColor, kBlue, kBlue, "inside the link nothing changes"},
             {{Join({Start(link), Attr(kCharColor, kBlue), Text("ab"), End(link), Attr(kCharColor, kRed),
                     Text("c"), ParEnd()})},
              0, 0, kCharColor, kRed, kBlue, "offset 0 of a link that opens the paragraph: the text after it"},
             {{Join({Start(link), Attr(kCharColor, kBlue), Text("ab"), End(link), Attr(kCharColor, kRed),
                     Text("c"), ParEnd()})},
              0, 2, kCharColor, kRed, kBlue, "nothing before the link: the text after it"},
             {{Join({Text("x"), Start(reference), Attr(kCharScript, 1), Text("1"), End(reference),
                     Attr(kCharScript, 0), Text("y"), ParEnd()})},
              0, 2, kCharScript, 0, 1, "after a note reference: not superscript"},
             {{Join({Text("x"), Start(symbol), Attr(kCharFont, m_symbolFont), Text("\xB7"), End(symbol),
                     Attr(kCharFont, DefaultCharFormat()[kCharFont]), Text("y"), ParEnd()})},
              0, 2, kCharFont, DefaultCharFormat()[kCharFont], m_symbolFont, "after a symbol: not the symbol font"},
             {{Join({Text("x"), Start(bookmark), Attr(kCharColor, kBlue), Text("b"), End(bookmark),
                     Attr(kCharColor, kColorAuto), Text("y"), ParEnd()})},
              0, 2, kCharColor, kBlue, kBlue, "a bookmark's end changes nothing"},
             {{Join({Attr(kCharColor, kGreen), Text("x"), Start(bookmark), Attr(kCharColor, kRed), Text("y"),
                     Start(link), Attr(kCharColor, kBlue), Text("L"), End(link), End(bookmark),
                     Attr(kCharColor, kColorAuto), Text("z"), ParEnd()})},
              0, 3, kCharColor, kGreen, kBlue, "text inside the enclosing bookmark is no outside text"},
             {{Join({Text("p"), Start(bookmark), Text("q"), ParEnd()}),
               Join({Attr(kCharColor, kGreen), Text("r"), Start(link), Attr(kCharColor, kBlue), Text("L"),
                     End(link), End(bookmark), Attr(kCharColor, kRed), Text("s"), ParEnd()})},
              1, 2, kCharColor, kRed, kBlue,
              "a mark from an earlier paragraph stops the walk back: the text after the link"}}) {
        SCOPED_TRACE(c.Why);
        // Clears the streams of the case before. Paragraph 0 remains and takes the first stream,
        // and further ones are inserted behind it. The paragraphs come from a vector, which can't
        // be turned into the initializer list that the helper expects.
        SetParagraphs({});
        TDoc& doc = *m_doc;
        for (size_t i = 0; i < c.Paragraphs.size(); ++i) {
            TPar& par = i == 0 ? doc.Par(0) : doc.InsertParagraph(static_cast<int32_t>(i), kStoryMain);
            par.SetStream(c.Paragraphs[i].data(), static_cast<int32_t>(c.Paragraphs[i].size()));
        }
        EXPECT_EQ(At(c.Par, c.Offset)[c.Slot], c.Expected);
        // The flag switches the edge correction off. It is cleared again because the cases share
        // one document.
        doc.SetFlag(kFlagPlainFormats, true);
        EXPECT_EQ(At(c.Par, c.Offset)[c.Slot], c.Plain) << "kFlagPlainFormats: the plain format";
        doc.SetFlag(kFlagPlainFormats, false);
    }
}

// By offset, ab is plain, cd bold, ef in the Greek entry and gh in another face. A merge keeps a
// slot while the characters in the range agree on it and marks it undefined at the first
// difference.
TEST_F(CharFormatsTest, MergedCharFormatMakesDifferingSlotsUndefined) {
    SetParagraphs({Join({Text("ab"), Attr(kCharBold, 1), Text("cd"), Attr(kCharBold, 0), Attr(kCharFont, m_faceInGreek),
                         Text("ef"), Attr(kCharFont, m_otherFace), Text("gh"), ParEnd()}),
                   Join({Attr(kCharItalic, 1), Text("ij"), ParEnd()})});
    struct Case {
        TFragment Range;
        bool BoldMixed, ItalicMixed, FontMixed;
        const char* Why;
    };
    // Range 3 to 5 covers d and e, which differ in both weight and font. Running from h into the
    // second paragraph mixes the font too, since each paragraph starts again from the default
    // format and carries nothing over from the one before.
    for (const Case& c : std::vector<Case>{
             {{{0, 0}, {0, 2}}, false, false, false, "plain text only"},
             {{{0, 1}, {0, 3}}, true, false, false, "plain and bold"},
             {{{0, 2}, {0, 4}}, false, false, false, "bold only: the item before the first character is its format"},
             {{{0, 4}, {0, 6}}, false, false, false, "one font entry"},
             {{{0, 3}, {0, 5}}, true, false, true, "the default face and another"},
             {{{0, 4}, {0, 8}}, false, false, true, "another face"},
             {{{0, 7}, {1, 0}}, false, false, false, "a last paragraph at offset 0 adds nothing"},
             {{{0, 7}, {1, 1}}, false, true, true, "the next paragraph's start format counts"}}) {
        SCOPED_TRACE(c.Why);
        TCharFormat merged;
        m_doc->MergeRangeCharFormat(c.Range, merged, TDoc::TMergeStart::Fresh);
        EXPECT_EQ(merged[kCharBold] == kUndefinedAttr, c.BoldMixed);
        EXPECT_EQ(merged[kCharItalic] == kUndefinedAttr, c.ItalicMixed);
        EXPECT_EQ(merged[kCharFont] == kUndefinedAttr, c.FontMixed);
        // No stream sets a size, so the default must come through each merge untouched.
        EXPECT_EQ(merged[kCharSize], 24) << "an equal slot stays defined";
    }

    // The two runs have different font indexes but one face, and that doesn't count as a
    // difference. The index met first is the one kept.
    SetParagraphs({Join({Attr(kCharFont, m_face), Text("ab"), Attr(kCharFont, m_faceInGreek), Text("cd"), ParEnd()})});
    TCharFormat merged;
    m_doc->MergeRangeCharFormat({{0, 0}, {0, 4}}, merged, TDoc::TMergeStart::Fresh);
    EXPECT_EQ(merged[kCharFont], m_face) << "one face in two character sets stays defined";

    TCharFormat bold = With({{kCharBold, 1}, {kCharFont, m_face}});
    // Continue treats the format passed in as already merged: its bold meets plain text and
    // becomes undefined, while its font equals that of the range and stays. This is how several
    // ranges can be merged in turn.
    m_doc->MergeRangeCharFormat({{0, 0}, {0, 2}}, bold, TDoc::TMergeStart::Continue);
    EXPECT_EQ(bold[kCharBold], kUndefinedAttr) << "continuing merges into the given format";
    EXPECT_EQ(bold[kCharFont], m_face);
}

TEST_F(CharFormatsTest, MergedParFormatMakesDifferingSlotsUndefined) {
    SetParagraphs({Join({Text("a"), ParEnd()}), Join({Text("b"), ParEnd()}), Join({Text("c"), ParEnd()})});
    // Only the middle paragraph differs, so a range that touches it mixes the alignment and
    // nothing else.
    m_doc->Par(1).Format[kParAlignment] = 2;
    TParFormat merged;
    m_doc->MergeRangeParFormat({{0, 0}, {1, 1}}, merged, TDoc::TMergeStart::Fresh);
    EXPECT_EQ(merged[kParAlignment], kUndefinedAttr);
    EXPECT_EQ(merged[kParLineSpacing], 240);
    // The same variable is reused on purpose. Its alignment is undefined from the merge above, and
    // Fresh must discard that and not merge into it.
    m_doc->MergeRangeParFormat({{2, 0}, {2, 1}}, merged, TDoc::TMergeStart::Fresh);
    EXPECT_EQ(merged[kParAlignment], 0) << "fresh starts from the range's own paragraph";
    TParFormat kept = DefaultParFormat();
    kept[kParLeftIndent] = 720;
    // The indent of 720 meets a paragraph with the default indent and becomes undefined. The
    // alignment is 0 on both sides and stays.
    m_doc->MergeRangeParFormat({{2, 0}, {2, 1}}, kept, TDoc::TMergeStart::Continue);
    EXPECT_EQ(kept[kParLeftIndent], kUndefinedAttr);
    EXPECT_EQ(kept[kParAlignment], 0);
}

// Answers whether applying a format would alter at least one character of the range. Attribute
// items exactly at the start belong to the first character: range 2 to 4 holds only c and d, both
// bold, so applying bold changes nothing.
TEST_F(CharFormatsTest, RangeChangesCharFormatOnlyForADifferentCharacter) {
    SetParagraphs({Join({Text("ab"), Attr(kCharBold, 1), Text("cd"), Attr(kCharBold, 0), Text("e"), ParEnd()}),
                   Join({Attr(kCharBold, 1), Text("f"), ParEnd()})});
    struct Case { int32_t P0, O0, P1, O1; TCharFormat Format; bool Changes; const char* Why; };
    // The last two cases differ by one offset. Ending at offset 0 of the second paragraph covers
    // just the plain e; ending at offset 1 adds the bold f.
    for (const Case& c : std::vector<Case>{
             {0, 0, 0, 2, Plain(), false, "plain over plain"},
             {0, 1, 0, 3, Plain(), true, "a bold item inside"},
             {0, 2, 0, 4, With({{kCharBold, 1}}), false, "bold over bold"},
             {0, 0, 0, 2, With({{kCharBold, 1}}), true, "the start format of a range at offset 0"},
             {0, 4, 1, 0, Plain(), false, "a next paragraph at offset 0 holds nothing of the range"},
             {0, 4, 1, 1, Plain(), true, "the next paragraph starts bold"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(m_doc->RangeChangesCharFormat(c.P0, c.O0, c.P1, c.O1, c.Format), c.Changes);
    }
}

// Offset 5 is the hard spot, because three formats meet there: green before the link, blue inside
// it and automatic after it. The three results must come from different places.
TEST_F(CharFormatsTest, TypingAfterAHyperlinkGetsTheTextBeforeIt) {
    SetParagraphs({LinkParagraph(m_link)});
    PlaceCaret(0, 5);
    m_doc->PrepareTypingFormat(m_doc->Caret, TDoc::TTypingStart::Continue);
    EXPECT_EQ(m_doc->InsertionFormat[kCharUnderline], kUnderlineNone);
    EXPECT_EQ(m_doc->InsertionFormat[kCharColor], kGreen);
    EXPECT_EQ(m_doc->TypingBeforeFormat[kCharColor], kBlue) << "the link's own last character";
    EXPECT_EQ(m_doc->TypingAfterFormat[kCharColor], kColorAuto) << "the blank after the link";

    // Fresh works from the text at the position alone, so the format after is not looked up
    // separately and equals the one before, blue.
    m_doc->PrepareTypingFormat(m_doc->Caret, TDoc::TTypingStart::Fresh);
    EXPECT_EQ(m_doc->InsertionFormat[kCharColor], kGreen) << "fresh: with the field-edge rule";
    EXPECT_EQ(m_doc->TypingBeforeFormat[kCharColor], kBlue);
    EXPECT_EQ(m_doc->TypingAfterFormat[kCharColor], kBlue) << "fresh: before and after are the same";

    // Between "a" and the start of the link. New text belongs to the green "a", so the insertion
    // format needs no correction here.
    PlaceCaret(0, 1);
    m_doc->PrepareTypingFormat(m_doc->Caret, TDoc::TTypingStart::Continue);
    EXPECT_EQ(m_doc->TypingAfterFormat[kCharColor], kBlue) << "a mark opens after the caret: its first character";
    EXPECT_EQ(m_doc->TypingBeforeFormat[kCharColor], kGreen);
    EXPECT_EQ(m_doc->InsertionFormat[kCharColor], kGreen);
}

// Highlighting is carried into typed text only with highlighted text on both sides. "word" ends at
// offset 4 and "end" at 9: at both the character on the left is yellow, but a plain blank or
// nothing at all follows, so the insertion format goes back to automatic.
TEST_F(CharFormatsTest, HighlightContinuesOnlyIntoHighlightedText) {
    SetParagraphs({Join({Attr(kCharHighlight, kYellow), Text("word"), Attr(kCharHighlight, kColorAuto), Text(" x"),
                         Attr(kCharHighlight, kYellow), Text("end"), ParEnd()})});
    struct Case { int32_t Offset; TColor Highlight; const char* Why; };
    for (const Case& c : std::vector<Case>{{2, kYellow, "inside the word"},
                                           {4, kColorAuto, "at the end of the word"},
                                           {9, kColorAuto, "at the end of the paragraph"},
                                           {7, kYellow, "inside the last word"}}) {
        SCOPED_TRACE(c.Why);
        PlaceCaret(0, c.Offset);
        m_doc->PrepareTypingFormat(m_doc->Caret, TDoc::TTypingStart::Continue);
        EXPECT_EQ(m_doc->InsertionFormat[kCharHighlight], c.Highlight);
    }

    // An active tool overrides the rule above. The check is made at offset 4, where typing alone
    // would give no highlight, so the red can only come from the tool.
    TypingServices().MouseToolMode = [] { return static_cast<int32_t>(kMouseToolHighlight); };
    TypingServices().ToolColor = [] { return kRed; };
    PlaceCaret(0, 4);
    m_doc->PrepareTypingFormat(m_doc->Caret, TDoc::TTypingStart::Continue);
    EXPECT_EQ(m_doc->InsertionFormat[kCharHighlight], kRed) << "the Highlight tool highlights anywhere";
    // The same tool colour now goes to the text colour, and the highlight follows the ordinary
    // rule again.
    TypingServices().MouseToolMode = [] { return static_cast<int32_t>(kMouseToolFontColor); };
    m_doc->PrepareTypingFormat(m_doc->Caret, TDoc::TTypingStart::Continue);
    EXPECT_EQ(m_doc->InsertionFormat[kCharColor], kRed);
    EXPECT_EQ(m_doc->InsertionFormat[kCharHighlight], kColorAuto);
}

TEST_F(CharFormatsTest, TypingAtTheCaretUsesTheCurrentFormatAndTheInputLanguage) {
    SetParagraphs({Join({Text("ab"), Attr(kCharBold, 1), Text("cd"), ParEnd()})});
    int languageCalls = 0;
    // The hook may replace both language and font through its references. The counter shows that
    // one preparation calls it just once.
    TypingServices().ApplyInputLanguage = [&](TDoc&, int32_t, int32_t& language, int32_t& font) {
        ++languageCalls;
        language = kFrench;
        font = 3;
    };
    // Offset 3 follows the bold, non-italic c, so an italic result can only come from the current
    // format changed below.
    PlaceCaret(0, 3);
    m_doc->CurCharFormat[kCharItalic] = 1; // as a toggled button leaves it
    m_doc->PrepareTypingFormat(m_doc->Caret, TDoc::TTypingStart::Continue);
    EXPECT_EQ(m_doc->InsertionFormat[kCharItalic], 1);
    EXPECT_EQ(m_doc->InsertionFormat[kCharLanguage], kFrench);
    EXPECT_EQ(m_doc->InsertionFormat[kCharFont], 3);
    EXPECT_EQ(m_doc->TypingBeforeFormat[kCharItalic], 1) << "before: the current format";
    EXPECT_EQ(m_doc->TypingAfterFormat[kCharItalic], 0) << "after: the format at the caret";
    EXPECT_EQ(languageCalls, 1);

    // With the flag set, the current format is considered out of date and the text before the
    // caret is read instead. The c there is not italic, so the toggled value disappears.
    m_doc->SetFlag(kFlagPendingFormatChanged, true);
    m_doc->PrepareTypingFormat(m_doc->Caret, TDoc::TTypingStart::Continue);
    EXPECT_EQ(m_doc->TypingBeforeFormat[kCharItalic], 0) << "a stale current format is not used";
    m_doc->SetFlag(kFlagPendingFormatChanged, false);

    // Away from the caret neither the current format nor the input language applies, although both
    // would give different values: italic and French.
    m_doc->PrepareTypingFormat(TTextPos{0, 1, 0, 0}, TDoc::TTypingStart::Continue);
    EXPECT_EQ(m_doc->InsertionFormat[kCharLanguage], kEnglishUS) << "not the caret: the format there";
    EXPECT_EQ(m_doc->InsertionFormat[kCharItalic], 0);

    // Paragraph 1 doesn't exist. The position is taken back to the end of paragraph 0, whose last
    // character is the bold d.
    m_doc->PrepareTypingFormat(TTextPos{1, 0, 0, 0}, TDoc::TTypingStart::Fresh);
    EXPECT_EQ(m_doc->InsertionFormat[kCharBold], 1) << "past the last paragraph: the end of the last";

    TypingServices().MouseToolMode = [] { return static_cast<int32_t>(kMouseToolFormatBrush); };
    // Resetting leaves the slots undefined, so the brush carries only the two set afterwards. Size
    // 40 replaces the size at offset 1, and the missing bold slot leaves the text's 0 in place.
    TypingServices().FormatBrush = [] {
        TCharFormat brush;
        ResetCharFormat(brush);
        brush[kCharSize] = 40;
        // English is set so that the French expected below must come from the input hook, which
        // runs after the brush and also applies away from the caret.
        brush[kCharLanguage] = kEnglishUS;
        return brush;
    };
    m_doc->PrepareTypingFormat(TTextPos{0, 1, 0, 0}, TDoc::TTypingStart::Continue);
    EXPECT_EQ(m_doc->InsertionFormat[kCharSize], 40);
    EXPECT_EQ(m_doc->InsertionFormat[kCharBold], 0) << "slots the brush leaves undefined stay";
    EXPECT_EQ(m_doc->InsertionFormat[kCharLanguage], kFrench) << "the brushed format gets the input language";
}

// Replacing text inserts with the format at the selection's start, which is that of the character
// on its left. For 3 to 4 that is the bold c; for 2 to 4 it is the plain b, even though the
// replaced text is bold.
TEST_F(CharFormatsTest, TypingOverASelection) {
    SetParagraphs({Join({Text("ab"), Attr(kCharBold, 1), Text("cd"), Attr(kCharBold, 0), Text("e"), ParEnd()}),
                   Join({Attr(kCharItalic, 1), Text("f"), ParEnd()})});
    struct Case { TFragment Range; int32_t InsertBold, BeforeBold, AfterBold, AfterItalic; const char* Why; };
    // Line end and paragraph mark matter in the last case: offset 5 is before the end mark and 6
    // after it, so the character that follows the selection is the italic f of the next paragraph.
    for (const Case& c : std::vector<Case>{
             {{{0, 3}, {0, 4}}, 1, 1, 0, 0, "inside the bold run: the format before it"},
             {{{0, 2}, {0, 4}}, 0, 0, 0, 0, "the insertion format is that at the start"},
             {{{0, 0}, {0, 3}}, 0, 0, 1, 0, "from offset 0: the default before"},
             {{{0, 4}, {0, 6}}, 1, 1, 0, 1, "over the end mark: after is the next paragraph's start"}}) {
        SCOPED_TRACE(c.Why);
        m_doc->Selection.SetSingle(c.Range.Start.Par, c.Range.Start.Offset, c.Range.End.Par, c.Range.End.Offset);
        m_doc->Caret = c.Range.End;
        // Stands for a selection with mixed formats, where the current format is undefined. The
        // results must still be defined, so they are read from the text, and the highlight falls
        // back to automatic.
        ResetCharFormat(m_doc->CurCharFormat);
        m_doc->PrepareTypingFormat(m_doc->Caret, TDoc::TTypingStart::Continue);
        EXPECT_EQ(m_doc->InsertionFormat[kCharBold], c.InsertBold);
        EXPECT_EQ(m_doc->TypingBeforeFormat[kCharBold], c.BeforeBold);
        EXPECT_EQ(m_doc->TypingAfterFormat[kCharBold], c.AfterBold);
        EXPECT_EQ(m_doc->TypingAfterFormat[kCharItalic], c.AfterItalic);
        EXPECT_EQ(m_doc->InsertionFormat[kCharHighlight], kColorAuto) << "a mixed highlight becomes automatic";
    }
}

// Unlike a format read at an offset, the start format here is that of the character to the right.
// Range 1 to 3 starts with the bold b, not with the plain a before it, and ends before the plain
// d. Range 0 to 2 gives the opposite: plain a first, bold c after.
TEST_F(CharFormatsTest, RangeEdgeFormatsAreTheFirstCharacterAndTheOneAfter) {
    SetParagraphs({Join({Text("a"), Attr(kCharBold, 1), Text("bc"), Attr(kCharBold, 0), Text("d"), ParEnd()})});
    m_doc->StoreRangeEdgeFormats({{0, 1}, {0, 3}});
    EXPECT_EQ(m_doc->RangeStartFormat[kCharBold], 1);
    EXPECT_EQ(m_doc->RangeEndFormat[kCharBold], 0);
    m_doc->StoreRangeEdgeFormats({{0, 0}, {0, 2}});
    EXPECT_EQ(m_doc->RangeStartFormat[kCharBold], 0);
    EXPECT_EQ(m_doc->RangeEndFormat[kCharBold], 1);
}

} // namespace
