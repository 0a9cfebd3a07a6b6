/*
 * Checks the RTF writer at two levels and compares the bytes it produces. The encoder tests call
 * single write functions on a TRtfWriterState over an empty document and compare the whole output.
 * The document tests build a TDoc from a script, sometimes edit its item stream directly, write it
 * out and search the result for fragments, since the header surrounds the text. Whether the target
 * is a file or memory is part of the request and changes the output, as does the shared option
 * SuperCmpctSave. A last test turns a bitmap into a Windows metafile and reads it back.
 */
#include "files/RtfWriter.h"

#include "../support/SharedServicesFixture.h"
#include "document/DocScript.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "foundation/base/Memory.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/settings/OptionsHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the encoders on a state of an empty document and returns the bytes.
class RtfEncoderTest : public SharedServicesTest {
protected:
    // Every call builds its own document, request and state, so nothing written by one case can
    // influence the next. The state is declared last and is therefore destroyed before the
    // request, the string and the document it works with.
    template <typename F>
    std::string Encode(F&& body, bool compact = false) {
        TDoc doc(THeadless::Yes);
        TRtfWriteRequest request;
        request.Doc = &doc;
        // The position in this list is the number written to the RTF: automatic is 0 and red is 1,
        // which is why the cases below expect \highlight0 and \cf1.
        request.Colors = {kColorAuto, RgbColor(255, 0, 0)};
        std::string out;
        request.Sink = [&](const uint8_t* b, size_t n) { out.append(reinterpret_cast<const char*>(b), n); };
        TRtfWriterState state(request);
        state.Compact = compact;
        body(state);
        // Output still held by the state reaches the sink here, so the string is complete only
        // after this call.
        state.Flush();
        return out;
    }
};

class RtfWriterTest : public SharedServicesTest {
protected:
    static std::string Write(TDoc& doc, bool fileTarget = false) { return WriteRtfToString(doc, fileTarget); }
    // The default is a memory target; tests that depend on file behaviour have to pass true.
    static std::string FromScript(const std::string& script, bool fileTarget = false) {
        TDoc doc(THeadless::Yes);
        BuildDocumentFromScript(script, doc);
        return Write(doc, fileTarget);
    }
    // Appends an item to the first paragraph's stream before its end character.
    static void InsertItem(TDoc& doc, int32_t par, int32_t streamOffset, uint8_t kind, uint32_t value) {
        // The record goes in at streamOffset of paragraph par: offset 0 puts it before everything
        // already there, EndItemOffset puts it last. The stream is edited behind the paragraph's
        // back, so StreamChanged has to follow every insertion.
        TMemory& stream = doc.Par(par).Stream;
        InsertObjectRecord(stream, streamOffset, kind, value);
        doc.Par(par).StreamChanged();
    }
    // The end character is the last item and takes kItemSize bytes. The offset moves with every
    // insertion, so it must be asked for again each time and not kept.
    static int32_t EndItemOffset(TDoc& doc, int32_t par) { return doc.Par(par).Stream.Size() - kItemSize; }
};

} // namespace

TEST_F(RtfEncoderTest, CharacterAttributes) {
    struct Case { int Slot; int32_t Value; const char* Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kCharBold, 1, "\\b", "bold on without a number"},
             {kCharBold, 0, "\\b0", "bold off with 0"},
             {kCharSmallCaps, 0x101, "\\scaps", "only the low byte counts"},
             {kCharScript, 1, "\\super", "superscript"},
             {kCharScript, 2, "\\sub", "subscript"},
             {kCharScript, 0, "\\nosupersub", "normal position"},
             {kCharSpacing, 20, "\\expnd4\\expndtw20", "20 twips: expnd in quarter points"},
             {kCharSpacing, -7, "\\expnd-1\\expndtw-7", "truncated towards zero"},
             {kCharVerticalOffset, -3, "\\dn6", "lowered 3 points"},
             {kCharVerticalOffset, 2, "\\up4", "raised 2 points"},
             {kCharUnderline, 43, "\\ululdbwave", "double wave"},
             {kCharUnderline, 55, "\\ulthldash", "any other kind"},
             {kCharColor, RgbColor(255, 0, 0), "\\cf1", "index in the colour table"},
             {kCharHighlight, kColorAuto, "\\highlight0", "automatic is the empty entry"},
             {kCharStyle, 3, "", "character style slot writes nothing"},
             {kCharBold, kUndefinedAttr, "", "undefined writes nothing"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Encode([&](TRtfWriterState& s) { s.WriteCharAttr(c.Slot, c.Value); }), c.Expected);
    }
}

TEST_F(RtfEncoderTest, StringsAndDestinations) {
    struct Case { std::string Text; bool Compact; std::string Expected; const char* Why; };
    // Compact output saves the hex escape only for high bytes. A raw carriage return would be read
    // as a line break of the file and not as text, so it stays escaped in both modes.
    for (const Case& c : std::vector<Case>{
             {"a{b}\\c", false, "a\\{b\\}\\\\c", "braces and backslash escaped"},
             {"caf\xE9", false, "caf\\'e9", "high byte as hex escape"},
             {"caf\xE9", true, "caf\xE9", "compact: high byte raw"},
             {"a\rb", true, "a\\'0db", "control byte always escaped, even compact"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Encode([&](TRtfWriterState& s) { s.WriteRtfString(c.Text); }, c.Compact), c.Expected);
    }
    // Destination texts: a name must never close its group early.
    EXPECT_EQ(Encode([](TRtfWriterState& s) { s.WriteIgnorableTextDestination(kRtfBkmkstart, "x}{\\par"); }),
              "{\\*\\bkmkstart x\\}\\{\\\\par}");
    // An empty text writes no group at all, not an empty one.
    EXPECT_EQ(Encode([](TRtfWriterState& s) { s.WriteIgnorableTextDestination(kRtfObjclass, ""); }), "");
    EXPECT_EQ(Encode([](TRtfWriterState& s) { s.WriteTextDestination(kRtfTitle, std::u16string_view(u"Plain")); }),
              "{\\title Plain}");
    EXPECT_EQ(Encode([](TRtfWriterState& s) { s.WriteTextDestination(kRtfTitle, std::u16string_view(u"caf\u00e9")); }),
              "{\\upr{\\title caf\\'e9}{\\*\\ud{\\title caf\\u233?}}}");
    // The two halves encode the same character differently: the euro sign is 0x80 in the Windows
    // code page but U+20AC, which is 8364, in Unicode. Braces have to be escaped in both halves.
    EXPECT_EQ(Encode([](TRtfWriterState& s) { s.WriteTextDestination(kRtfTitle, std::u16string_view(u"{\u20ac}")); }),
              "{\\upr{\\title \\{\\'80\\}}{\\*\\ud{\\title \\{\\u8364?\\}}}}");
    EXPECT_EQ(HexEscapeText(0xAB), "\\'ab");
}

TEST_F(RtfEncoderTest, ParagraphFormatChanges) {
    // All formats start as copies of the writer's defaults, so two of them differ only in the
    // entries set here.
    TParFormat normal = RtfWriterParDefaults();
    TParFormat keep = normal;
    keep[kParKeepWithNext] = 1;
    keep[kParLeftIndent] = 360;
    TParFormat indentOnly = normal;
    indentOnly[kParLeftIndent] = 360;
    TParFormat autoSpace = indentOnly;
    autoSpace[kParSpaceBefore] = kAutoParSpace;
    struct Case { TParFormat Format, Previous; std::string Expected; const char* Why; };
    // Each row goes from Previous to Format. Dropping keep-with-next is done with \pard, which
    // resets all the other properties too, so the unchanged indent of 360 has to be written again
    // after it. Automatic spacing writes a plain \sb280 along with \sbauto1, and leaving it has to
    // clear both.
    for (const Case& c : std::vector<Case>{
             {normal, normal, "", "equal formats write nothing"},
             {keep, normal, "\\li360\\keepn", "additions are written as changes"},
             {indentOnly, keep, "\\pard\\li360", "keep-with-next off needs pard"},
             {autoSpace, indentOnly, "\\sb280\\sbauto1", "automatic space before"},
             {indentOnly, autoSpace, "\\sb0\\sbauto0", "leaving automatic space"},
             {normal, autoSpace, "\\pard", "back to the defaults: pard is shorter"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Encode([&](TRtfWriterState& s) { s.WriteParFormatChange(c.Format, c.Previous); }), c.Expected);
    }
}

TEST_F(RtfWriterTest, HeaderOfEmptyDocument) {
    const std::string rtf = FromScript("par\n");
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" test.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deflang", 0), 0u);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f"), std::string::npos);
    EXPECT_NE(rtf.find("{\\colortbl;}"), std::string::npos) << "only the automatic colour";
    EXPECT_NE(rtf.find("{\\stylesheet{\\snext0"), std::string::npos) << "style 0 without \\s";
    EXPECT_NE(rtf.find(" Normal;}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\*\\cs1\\additive Default Paragraph Font;}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\*\\cs2\\additive\\sbasedon1"), std::string::npos);
    EXPECT_NE(rtf.find("Footnote Reference;}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\*\\cs3\\additive\\sbasedon1"), std::string::npos);
    EXPECT_NE(rtf.find("Endnote Reference;}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\*\\generator Quillane Word Processor 1.6.6.4;}"), std::string::npos);
    EXPECT_NE(rtf.find("\\htmautsp\\useltbaln"), std::string::npos);
    EXPECT_NE(rtf.find("\\paperw12240\\paperh15840"), std::string::npos) << "first section always";
    EXPECT_NE(rtf.find("\\sectfullsaved"), std::string::npos);
    EXPECT_NE(rtf.find("\\fet0"), std::string::npos);
    EXPECT_EQ(rtf.back(), '}');
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        // Skips the character after a backslash, so that escaped braces in the text do not count
        // as groups.
        if (rtf[i] == '\\') { ++i; continue; }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        // Checked at every step because the final sum alone would accept "}{", which also ends at
        // 0.
        ASSERT_GE(depth, 0) << "at " << i;
    }
    EXPECT_EQ(depth, 0) << "balanced groups";
}

TEST_F(RtfWriterTest, ParagraphEndsCompactAndNot) {
    // Compact output needs both this option and a file target; the three runs below change one of
    // the two at a time.
    Options().LoadSave.SuperCmpctSave = true;
    const std::string compact = FromScript("par\ntext \"Hello\"\npar\ntext \"World\"\n", true);
    // A backslash followed by a carriage return means the same as \par in RTF and takes two bytes
    // in place of the control word.
    EXPECT_NE(compact.find("Hello\\\rWorld"), std::string::npos);
    EXPECT_EQ(compact.find("Hello\\par"), std::string::npos);
    EXPECT_EQ(compact.find("\n"), std::string::npos) << "no line feeds in compact output";
    Options().LoadSave.SuperCmpctSave = false;
    const std::string plain = FromScript("par\ntext \"Hello\"\npar\ntext \"World\"\n", true);
    EXPECT_NE(plain.find("Hello\\par\r\nWorld"), std::string::npos);
    const std::string memory = FromScript("par\ntext \"Hello\"\npar\ntext \"World\"\n", false);
    EXPECT_NE(memory.find("Hello\\par\r\nWorld"), std::string::npos) << "a memory target is never compact";
    Options().LoadSave.SuperCmpctSave = true;
}

TEST_F(RtfWriterTest, BoldInTheMiddleIsAGroup) {
    const std::string rtf = FromScript("par\ntext \"a \"\ntext \"bold\" bold\ntext \" c\"\n");
    // The closing brace restores the formatting from before the group, so the text after it is
    // plain again without a \b0.
    EXPECT_NE(rtf.find("a {\\b bold} c"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\b0"), std::string::npos);
}

TEST_F(RtfWriterTest, WideCharactersAndSpecialSpaces) {
    TDoc doc(THeadless::Yes);
    BuildDocumentFromScript("par\ntext \"x\"\n", doc);
    const struct { uint8_t Kind; uint32_t Value; const char* Expected; } cases[] = {
        {kItemWideChar, 0xF0B7, "\\u-3913?"},
        {kItemWideChar, 0x0416, "\\u1046?"},
        {kItemSpecialChar, kCodeEnSpace, "\\u8194  "},
        {kItemSpecialChar, kCodeEmSpace, "\\u8195  "},
        {kItemSpecialChar, kCodeQuarterEmSpace, "\\u8197  "},
        {kItemSpecialChar, kCodeNoBreakSpace, "\\~"},
        {kItemSpecialChar, kCodeNonBreakingHyphen, "\\_"},
        {kItemSpecialChar, kCodeOptionalHyphen, "\\-"},
        {kItemSpecialChar, kCodeEmDash, "\\emdash"},
    };
    // Each item is put directly before the end character, after those inserted earlier, so the
    // stream keeps the order of the list and the search below can rely on it.
    for (const auto& c : cases)
        InsertItem(doc, 0, EndItemOffset(doc, 0), c.Kind, c.Value);
    const std::string rtf = Write(doc);
    size_t at = rtf.find("x\\u-3913?");
    ASSERT_NE(at, std::string::npos) << rtf;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        const size_t found = rtf.find(c.Expected, at);
        ASSERT_NE(found, std::string::npos);
        // The next search starts at this match, so the items must appear in the order of the list
        // and not merely somewhere in the output.
        at = found;
    }
}

TEST_F(RtfWriterTest, ColourTableListsUsedColours) {
    TDoc doc(THeadless::Yes);
    BuildDocumentFromScript("par\ntext \"red\"\n", doc);
    // Both items go in at offset 0, so the highlight, inserted second, ends up in front of the
    // text colour.
    InsertItem(doc, 0, 0, kCharColor, static_cast<uint32_t>(RgbColor(255, 0, 0)));
    InsertItem(doc, 0, 0, kCharHighlight, static_cast<uint32_t>(RgbColor(0, 128, 255)));
    const std::string rtf = Write(doc);
    // The lone semicolon is entry 0, the automatic colour. Blue is therefore 1 and red is 2, and
    // the \highlight1 and \cf2 checked below must agree with this order.
    EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green128\\blue255;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\cf2"), std::string::npos);
    EXPECT_NE(rtf.find("\\highlight1"), std::string::npos);
}

TEST_F(RtfWriterTest, TitleWithAccentIsWrittenTwice) {
    TDoc doc(THeadless::Yes);
    BuildDocumentFromScript("par\n", doc);
    doc.Props.Title = "Plain";
    doc.Props.Subject = "caf\xE9";
    const std::string rtf = Write(doc);
    EXPECT_NE(rtf.find("{\\title Plain}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\upr{\\subject caf\\'e9}{\\*\\ud{\\subject caf\\u233?}}}"), std::string::npos);
}

TEST_F(RtfWriterTest, BookmarkAndFieldNamesAreEscaped) {
    // The script quotes its strings, so the quotes inside the field code carry an extra backslash;
    // the field code itself reads HYPERLINK "x{y".
    const std::string rtf = FromScript(
        "par\nbookmark \"a}b\"\ntext \"in\"\nendbookmark \"a}b\"\nfield \"HYPERLINK \\\"x{y\\\"\" \"link\"\n");
    // Unescaped, the brace in the name would close the bookmark group after "a" and leave the rest
    // of the file unbalanced.
    EXPECT_NE(rtf.find("{\\*\\bkmkstart a\\}b}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("in{\\*\\bkmkend a\\}b}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\*\\fldinst{"), std::string::npos);
    EXPECT_NE(rtf.find("x\\{y"), std::string::npos);
    EXPECT_NE(rtf.find("{\\fldrslt{"), std::string::npos);
    EXPECT_NE(rtf.find("link}}}}"), std::string::npos);
}

TEST_F(RtfWriterTest, PartOfOneParagraph) {
    TDoc doc(THeadless::Yes);
    BuildDocumentFromScript("par\ntext \"Hello world\"\n", doc);
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "file" : "memory");
        TRtfWriteRequest request;
        request.Doc = &doc;
        // Paragraph 0 from offset 6 up to but not including 9: the characters "wor" of "Hello
        // world".
        MakeFragment(0, 6, 0, 9, request.Range);
        request.FileTarget = file;
        std::string out;
        request.Sink = [&](const uint8_t* b, size_t n) { out.append(reinterpret_cast<const char*>(b), n); };
        // Has to come after the document and range are set and before WriteRtf, which receives the
        // same request.
        PrepareRtfWriterTables(request);
        ASSERT_EQ(WriteRtf(request), 0);
        EXPECT_EQ(out.find("\\paperw"), std::string::npos) << "no section properties";
        EXPECT_NE(out.find("wor"), std::string::npos);
        EXPECT_EQ(out.find("Hello"), std::string::npos);
        // A paragraph mark at the end may or may not have a line break between it and the closing
        // brace.
        const bool endsWithPar = out.find("\\par}") != std::string::npos || out.find("\\par\r\n}") != std::string::npos;
        // The range stops inside the paragraph. A file still gets a final paragraph mark, while a
        // memory target ends with the bare text.
        EXPECT_EQ(endsWithPar, file);
    }
}

TEST_F(RtfWriterTest, WindowsMetafileOfBitmapPlaysBack) {
    TBitmap bitmap(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Pixels take three bytes each. A row holds 9 bytes of pixels, which is not a multiple
            // of four, so each row is addressed through ScanLine and not by counting on from the
            // one before.
            uint8_t* px = bitmap.ScanLine(y) + x * 3;
            // The factors keep the values within a byte, at most 2 * 80 = 160 and 1 * 200 = 200,
            // and give every pixel a different colour.
            px[0] = static_cast<uint8_t>(x * 80);
            px[1] = static_cast<uint8_t>(y * 200);
            px[2] = 10;
        }
    const std::vector<uint8_t> wmf = BitmapToWindowsMetafile(bitmap);
    const TMetafile metafile = TMetafile::FromBytes(wmf);
    EXPECT_EQ(metafile.Kind(), TMetafileKind::Windows);
    // Kind and size are compared, the pixels are not: the bounds must give back the 3 by 2 pixels
    // of the bitmap.
    EXPECT_EQ(metafile.Bounds().Right - metafile.Bounds().Left, 3);
    EXPECT_EQ(metafile.Bounds().Bottom - metafile.Bounds().Top, 2);
}
