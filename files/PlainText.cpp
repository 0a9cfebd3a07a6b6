/*
 * Turns plain text into the paragraphs of a document and writes paragraphs back as plain text. The
 * reader settles the encoding from the first buffer, then moves through the chunks and adds each
 * character to both the record stream and the plain text of the current paragraph; a line end
 * starts the next one. The encoding found is kept with the document's file state, and
 * WritePlainText uses it to write the same form and byte order mark again. It passes that form to
 * WriteParagraphText through g_form, which is set for the length of one call.
 */
#include "files/PlainText.h"

#include "document/Document.h"
#include "files/DocumentFiles.h"
#include "files/FileServices.h"
#include "files/OpenDriver.h"
#include "files/OutputWriter.h"
#include "files/ReaderServices.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bytes of the file that stand for special characters of the text.
uint8_t SpecialCodeOfByte(uint32_t b) {
    // 150, 151 and 160 are the dashes and the no-break space of the Windows-1252 code page. The
    // line ends 13 and 10 are missing because StepBytes takes them first. 0 means that the byte
    // has no special code.
    switch (b) {
    case 9: return kCodeTab;
    case 11: return kCodeLineBreak;
    case 12: return kCodePageBreak;
    case 15: return kCodeColumnBreak;
    case 16: return kCodeNonBreakingHyphen;
    case 31: return kCodeOptionalHyphen;
    case 150: return kCodeEnDash;
    case 151: return kCodeEmDash;
    case 160: return kCodeNoBreakSpace;
    default: return 0;
    }
}

// The same characters as Unicode code points.
uint8_t SpecialCodeOfChar(uint32_t cp) {
    // In Unicode, 150 and 151 are control characters and not dashes, so the byte table is asked
    // only for values below 32.
    switch (cp) {
    case 0x2013: return kCodeEnDash;
    case 0x2014: return kCodeEmDash;
    case 0xA0: return kCodeNoBreakSpace;
    default: return cp < 32 ? SpecialCodeOfByte(cp) : 0;
    }
}

// The length of the UTF-8 sequence at p with its code point; 0 when the
// bytes are no valid sequence (overlong forms and surrogates included), -1
// when it may be cut by the end of the bytes.
int32_t DecodeUtf8(const uint8_t* p, int32_t avail, uint32_t& cp) {
    // Reads the first byte unchecked, so avail must be at least 1.
    const uint8_t b = p[0];
    int32_t length = 0;
    uint32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    // C0 and C1 could only begin overlong forms, and bytes from F5 on would lead past 0x10FFFF, so
    // none of them starts a sequence.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    for (int32_t i = 1; i < length; ++i) {
        if (i >= avail)
            return -1;
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: E2 82 AC gives 2, then 130, then 8364, which is U+20AC.
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // The minimum catches overlong forms that the first byte lets through: E0 9F BF gives 0x7FF,
    // which is below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Reads one text into the document of its context. The starting format is worked out once and then
// given to each paragraph, so the whole text looks alike.
class TPlainTextReader {
public:
    explicit TPlainTextReader(TDocReadContext& c) : m_c(c), m_doc(*c.Doc) {}

    void Read() {
        // Must come before StartParagraph, which applies what is prepared here to the paragraph
        // that the context already holds.
        PrepareStartingFormat();
        StartParagraph(*m_c.CurrentPar);
        int32_t bom = 0;
        // Tells the sniffing that a sequence cut off at the end of the buffer may go on in the
        // file and is no sign of another encoding.
        const bool more = m_c.BufferFileOffset + m_c.BufferLength < m_c.FileSize;
        m_encoding = SniffTextEncoding(m_c.Buffer + m_c.Position, m_c.UnreadBytes(), more, bom);
        // The byte order mark is skipped here, or it would be read as the first character of the
        // text.
        m_c.Position += bom;
        // Only a text read from a file sets the encoding in which the document's file is written
        // back.
        if (m_c.Options->Source == kSourceFile)
            DocumentFile(m_doc).TextEncoding = m_encoding;
        ReadNextChunk(m_c);
        // Every step has to move Position on, or this loop would not end.
        while (m_c.Position < m_c.BufferLength) {
            if (m_encoding == kTextUtf16Le || m_encoding == kTextUtf16Be)
                StepUtf16();
            else
                StepBytes();
            ReadNextChunk(m_c);
        }
    }

private:
    void PrepareStartingFormat() {
        // Without a template, paragraphs get the default format and no character records.
        m_parFormat = DefaultParFormat();
        TDoc* tmpl = m_c.TemplateDoc;
        if (!tmpl)
            return;
        TCharFormat format{};
        tmpl->CharFormatInParagraph(0, 0, format);
        // The font slot is used as an index into the registry, so a negative or too large value
        // must be kept out.
        if (FontManagerExists() && format[kCharFont] >= 0 &&
            format[kCharFont] < static_cast<int32_t>(FontManager().Registry().size())) {
            const int32_t face = FontManager().Registry()[static_cast<size_t>(format[kCharFont])]->FaceId;
            // Looks for the same face with the user's character set. When there is none, the
            // template's own font stays.
            const int32_t index = FontManager().FontIndexWithCharset(face, UserCharset);
            if (index >= 0)
                format[kCharFont] = index;
        }
        // The template's language is not carried over without a document
        // language of its own.
        for (int slot = 0; slot < kCharSlotCount; ++slot) {
            if (slot == kCharLanguage)
                continue;
            // Only slots that differ from the document's defaults become records, so a template in
            // default format adds nothing to the streams.
            if (format[slot] != m_doc.DefaultCharFormat[slot] && format[slot] != kUndefinedAttr)
                m_items.emplace_back(static_cast<uint8_t>(slot), static_cast<uint32_t>(format[slot]));
        }
        m_parFormat = tmpl->Par(0).Format;
    }

    // The records go into the stream only, not into the plain text, because they stand for no
    // character.
    void StartParagraph(TPar& par) {
        par.Format = m_parFormat;
        for (const auto& [kind, value] : m_items)
            AppendObjectRecord(par.Stream, kind, value);
    }

    TPar& Current() { return *m_c.CurrentPar; }

    // One record in the stream matches one byte in the plain text, so a character that needs a
    // record still takes one place there.
    void AppendCode(uint8_t kind, uint32_t value, uint8_t text) {
        TMemory& plainText = Current().MutablePlainText();
        AppendObjectRecord(Current().Stream, kind, value);
        plainText.AppendByte(text);
    }

    // For ordinary characters, which look the same in the stream and in the plain text. Bytes
    // below 32 must not come here, as the stream would take them for codes.
    void AppendRun(const uint8_t* bytes, int32_t n) {
        TMemory& plainText = Current().MutablePlainText();
        Current().Stream.Append(bytes, n);
        plainText.Append(bytes, n);
    }

    // Closes the paragraph with its mark, charges it while it is still the current one and then
    // adds a new one at the end of the main story. A text "a" with one line end therefore gives
    // two paragraphs, the second empty.
    void EndParagraph() {
        AppendCode(kItemSpecialChar, kCodeParEnd, kCodeParEnd);
        ChargeReadParagraph(m_c, Current());
        TPar& next = m_doc.InsertParagraph(m_doc.StoryCounts[kStoryMain], kStoryMain);
        StartParagraph(next);
        m_c.CurrentPar = &next;
    }

    // The special codes are asked first, because some of them are control characters that the next
    // test would drop.
    void AppendCodePoint(uint32_t cp) {
        if (const uint8_t code = SpecialCodeOfChar(cp)) {
            AppendCode(kItemSpecialChar, code, code);
            return;
        }
        if (cp < 32)
            return;
        if (cp < 0x80) {
            const auto b = static_cast<uint8_t>(cp);
            AppendRun(&b, 1);
            return;
        }
        // Stored as a surrogate pair that takes two places in the text: U+1F600 leaves 0xF600 and
        // gives D83D and DE00.
        if (cp >= 0x10000) {
            const uint32_t v = cp - 0x10000;
            AppendCode(kItemWideChar, 0xD800 + (v >> 10), kCodeWideChar);
            AppendCode(kItemWideChar, 0xDC00 + (v & 0x3FF), kCodeWideChar);
            return;
        }
        // Characters from 0x80 up come here too, so an accented letter from UTF-8 text is a wide
        // character and not a code page byte.
        AppendCode(kItemWideChar, cp, kCodeWideChar);
    }

    // Handles one line end, one special character or one run of plain bytes. The order matters:
    // line ends before control characters, and UTF-8 sequences before the code page meaning of the
    // same bytes.
    void StepBytes() {
        const uint8_t* at = m_c.Buffer + m_c.Position;
        const int32_t avail = m_c.UnreadBytes();
        const uint8_t b = at[0];
        if (b == 13 || b == 10) {
            EndParagraph();
            m_c.Position += avail > 1 && (at[1] == 13 || at[1] == 10) ? 2 : 1;
            ReportLoadingProgress(m_c);
            return;
        }
        if (b >= 0x80 && m_encoding != kTextCodePage) {
            uint32_t cp = 0;
            // Only the first buffer was looked at for the encoding, so a later sequence can still
            // be invalid. Its first byte then falls through and is read as a code page character:
            // 150 becomes an en dash.
            const int32_t n = DecodeUtf8(at, avail, cp);
            if (n > 0) {
                AppendCodePoint(cp);
                m_c.Position += n;
                return;
            }
        }
        if (const uint8_t code = SpecialCodeOfByte(b)) {
            AppendCode(kItemSpecialChar, code, code);
            ++m_c.Position;
            return;
        }
        // Control characters without a special code are left out of the document.
        if (b < 32) {
            ++m_c.Position;
            return;
        }
        // At least one byte is taken, so that the step always moves on.
        int32_t n = std::max(1, CountPlainChars(at, avail));
        // UTF-8 text hands its multi-byte sequences to the decoder.
        if (m_encoding != kTextCodePage) {
            int32_t ascii = 0;
            while (ascii < n && at[ascii] < 0x80)
                ++ascii;
            // The count is 0 only when the byte at hand could not be decoded above; it is then
            // taken by itself.
            n = std::max(1, ascii);
        }
        AppendRun(at, n);
        m_c.Position += n;
    }

    // The caller makes sure that two bytes are there at the offset. The bytes 41 00 give 0x41 in
    // little-endian text and 0x4100 in big-endian text.
    uint32_t UnitAt(int32_t offset) const {
        const uint8_t* p = m_c.Buffer + m_c.Position + offset;
        return m_encoding == kTextUtf16Le ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
    }

    void StepUtf16() {
        const int32_t avail = m_c.UnreadBytes();
        if (avail < 2) {
            // An odd last byte is no character.
            m_c.Position = m_c.BufferLength;
            return;
        }
        const uint32_t unit = UnitAt(0);
        if (unit == 13 || unit == 10) {
            EndParagraph();
            const bool pair = avail >= 4 && (UnitAt(2) == 13 || UnitAt(2) == 10);
            m_c.Position += pair ? 4 : 2;
            ReportLoadingProgress(m_c);
            return;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && avail >= 4) {
            const uint32_t low = UnitAt(2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. AppendCodePoint splits it
                // again, so UTF-8 and UTF-16 text are stored in the same way.
                AppendCodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                m_c.Position += 4;
                return;
            }
        }
        // A high surrogate without its low half ends up here as well. Only its own two bytes are
        // skipped, so the unit after it is read normally.
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A lone surrogate stands for nothing.
            m_c.Position += 2;
            return;
        }
        AppendCodePoint(unit);
        m_c.Position += 2;
    }

    TDocReadContext& m_c;
    TDoc& m_doc;
    TParFormat m_parFormat{};
    // Pairs of character slot and value, the records that begin each paragraph.
    std::vector<std::pair<uint8_t, uint32_t>> m_items;
    TTextEncoding m_encoding = kTextCodePage;
};

// --- Writing -------------------------------------------------------------------

enum class TOutForm { CodePage, Utf16Le, Utf16Be, Utf8 };

// Meant for the three Unicode forms only: any form other than Utf8 and Utf16Be, CodePage included,
// would go out as little-endian UTF-16.
void WriteUnits(const std::u16string& text, TOutForm form, TDocWriteContext& c) {
    if (form == TOutForm::Utf8) {
        std::string bytes;
        for (size_t i = 0; i < text.size(); ++i) {
            uint32_t cp = text[i];
            // A surrogate pair becomes one code point before it is encoded, and the increment
            // skips its second half.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
            if (cp < 0x80) {
                bytes += static_cast<char>(cp);
            } else if (cp < 0x800) {
                // Six bits go into each trailing byte: U+00E9 becomes C3 A9.
                bytes += static_cast<char>(0xC0 | cp >> 6);
                bytes += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                bytes += static_cast<char>(0xE0 | cp >> 12);
                bytes += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                bytes += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                bytes += static_cast<char>(0xF0 | cp >> 18);
                bytes += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
                bytes += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                bytes += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        WriteOutString(bytes, c);
        return;
    }
    // The paragraph's units go out in one piece: a write per unit would
    // cost more than making them.
    const int high = form == TOutForm::Utf16Be ? 0 : 1;
    std::string bytes(2 * text.size(), '\0');
    // The variable high is the place of the upper byte within its unit: "A" goes out as 41 00 in
    // little-endian and as 00 41 in big-endian form.
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i + static_cast<size_t>(high)] = static_cast<char>(text[i] >> 8);
        bytes[2 * i + static_cast<size_t>(1 - high)] = static_cast<char>(text[i] & 0xFF);
    }
    WriteOutString(bytes, c);
}

// What a special code of the 8-bit text becomes; empty for nothing.
std::string CodeText(uint8_t code, bool analysis) {
    // For analysis, the codes 2 to 16 give exactly one character each, so words stay apart and no
    // control character gets into the text.
    switch (code) {
    case 2: case 3: case 4: case 5: case 6: case 7: return analysis ? " " : "\r\n";
    case 8: return analysis ? " " : "\x0C";
    case 9: return analysis ? " " : "\t";
    case 10: case 11: case 12: case 19: case 20: case 21: return " ";
    case 13: return "-";
    // 0x97 and 0x96 are the bytes 151 and 150, which SpecialCodeOfByte reads as em dash and en
    // dash.
    case 14: return analysis ? "-" : "\x97";
    case 15: return analysis ? "-" : "\x96";
    case 16: return analysis ? "-" : "";
    case 18: return "?";
    default: return "";
    }
}

// CodePage whenever no WritePlainText is running, so a direct call of WriteParagraphText does not
// depend on the file saved before.
TOutForm g_form = TOutForm::CodePage;

// The list number or bullet a paragraph shows and one blank after it; false
// when it shows none. The number text already ends in the blank that stands
// for its tab or space, and one is enough.
bool ListMarkerText(TDoc& doc, TPar& par, std::u16string& text) {
    // Most paragraphs have no marker: that is asked first, the list table
    // only of those that do.
    if (!par.ListMarker || par.ListMarker->CharCount() == 0)
        return false;
    const auto info = doc.Lists.LevelInfo(par.Format[kParList], par.Format[kParListLevel]);
    if (!info)
        return false;
    // A bullet is written as an asterisk, whatever character it shows in the document.
    text = info->Numbered ? par.ListNumberText() : u"*";
    if (!text.empty() && text.back() == u' ')
        text.pop_back();
    // A number text of a single blank is empty by now and counts as no marker.
    if (text.empty())
        return false;
    text += u' ';
    return true;
}

} // namespace

// A byte order mark settles the matter at once. Without one, the bytes count as UTF-8 only if they
// form valid sequences and at least one is longer than a byte.
TTextEncoding SniffTextEncoding(const uint8_t* bytes, int32_t count, bool moreFollows, int32_t& bomLength) {
    bomLength = 0;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bomLength = 3;
        return kTextUtf8Bom;
    }
    if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bomLength = 2;
        return kTextUtf16Le;
    }
    if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        bomLength = 2;
        return kTextUtf16Be;
    }
    bool nonAscii = false;
    for (int32_t i = 0; i < count;) {
        uint32_t cp = 0;
        const int32_t n = DecodeUtf8(bytes + i, count - i, cp);
        // The sequence cut off by the end of the buffer is left out of the judgement. At the real
        // end of the text it is an error, and the next test answers with the code page.
        if (n == -1 && moreFollows)
            break;
        if (n <= 0)
            return kTextCodePage;
        nonAscii |= n > 1;
        i += n;
    }
    // Pure ASCII reads the same in both encodings and is reported as code page text.
    return nonAscii ? kTextUtf8 : kTextCodePage;
}

// Only the two UTF-16 marks count, so a UTF-8 mark gives false. Three bytes are enough, as no mark
// is longer.
bool HasUnicodeTextSignature(const uint8_t* bytes, int32_t count) {
    int32_t bom = 0;
    const TTextEncoding e = SniffTextEncoding(bytes, std::min(count, 3), true, bom);
    return e == kTextUtf16Le || e == kTextUtf16Be;
}

bool ReadPlainText(TDocReadContext& context) {
    // Nothing is to be read, and that counts as success.
    if (context.Doc->Flag(kFlagReadNoContent))
        return true;
    try {
        TPlainTextReader(context).Read();
        return true;
    } catch (const EAbort&) {
        // An abort ends the reading without a message.
        return false;
    } catch (const EDocumentTooLarge&) {
        // Passed on for the caller to handle, where the other errors end here as false.
        throw;
    } catch (const std::exception&) {
        // Other sources than a file have no file name to show, so they fail with the result alone.
        // Paragraphs read before the failure are not taken out here.
        if (context.Options->Source == kSourceFile)
            ShowError(FillMessage("Error opening document \"%s\".", {context.Options->FileName}));
        return false;
    }
}

namespace {

// The place of the first byte below 32 (a code of the stream) from `from`
// on, or `to`; a paragraph's text is looked at sixteen bytes at a time.
int32_t NextCode(const uint8_t* text, int32_t from, int32_t to) {
    int32_t k = from;
#if defined(__SSE2__)
    const __m128i highestCode = _mm_set1_epi8(31);
    for (; to - k >= 16; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
        // SSE2 has no unsigned "less than" for bytes, and a signed one would take bytes from 0x80
        // on for codes. A byte equals its minimum with 31 only when it is at most 31. The mask has
        // one bit per byte, so its lowest set bit is the distance to the first code.
        const int codes = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, highestCode), v));
        if (codes != 0)
            return k + std::countr_zero(static_cast<unsigned>(codes));
    }
#endif
    // Does the last bytes, fewer than sixteen, or the whole text where SSE2 is not there.
    while (k < to && text[k] >= 32)
        ++k;
    return k;
}

} // namespace

void WriteParagraphText(int32_t parIndex, int32_t from, int32_t to, TDocWriteContext& c, bool wide,
                        bool droppedMark) {
    TDoc& doc = *c.Doc;
    TPar& par = doc.Par(parIndex);
    const int32_t count = par.CharCount();
    // The end is limited first and then limits the start, so a reversed range becomes an empty
    // one: with 10 characters, 12 to 20 gives 10 to 10.
    to = std::clamp(to, 0, count);
    from = std::clamp(from, 0, to);
    // The form chosen for the file wins; wide matters only when none is set.
    const TOutForm form = wide && g_form == TOutForm::CodePage ? TOutForm::Utf16Le : g_form;
    std::u16string marker;
    // The marker is written only with a whole paragraph going to a file. A paragraph whose mark
    // was dropped ends one short of its count and still has to pass as whole.
    if (from == 0 && (to >= count || droppedMark) && c.SaveOptions.Target == kTargetFile &&
        ListMarkerText(doc, par, marker)) {
        if (form == TOutForm::CodePage) {
            std::string bytes;
            WideToAnsi(marker, 0, bytes);
            WriteOutString(bytes, c);
        } else {
            WriteUnits(marker, form, c);
        }
    }
    if (form != TOutForm::CodePage) {
        std::u16string text;
        doc.RangeText({{parIndex, from, 0, 0}, to - from}, TDoc::TLineMode::Normal, text);
        WriteUnits(text, form, c);
        return;
    }
    const bool analysis = (c.SaveOptions.Flags & kSaveForAnalysis) != 0;
    const uint8_t* text = par.PlainText().Data();
    int32_t i = from;
    // Goes by turns through single codes and runs of text. NextCode starts on a byte that is no
    // code, so each run has at least one byte and the loop moves on.
    while (i < to) {
        if (text[i] < 32) {
            WriteOutString(CodeText(text[i], analysis), c);
            ++i;
            continue;
        }
        const int32_t end = NextCode(text, i, to);
        WriteOutBytes(text + i, end - i, c);
        i = end;
    }
}

int32_t WritePlainText(bool wide, TDocWriteContext& c) {
    try {
        TDoc& doc = *c.Doc;
        c.ProgressCount = 0;
        TFragment range = c.SaveOptions.Range;
        // The range is a copy, so the limits set here do not change the save options. The end is
        // never put before the start.
        range.Start.Par = std::clamp(range.Start.Par, 0, doc.ParCount() - 1);
        range.End.Par = std::clamp(range.End.Par, range.Start.Par, doc.ParCount() - 1);
        const bool toFile = c.SaveOptions.Target == kTargetFile;
        bool dropped = false;
        const int32_t lastCount = doc.Par(range.End.Par).CharCount();
        // Only a real paragraph mark is left out: a last paragraph that has
        // none ends with text, which must be written.
        if (toFile && lastCount > 0 && range.End.Offset >= lastCount &&
            doc.Par(range.End.Par).PlainText().Data()[lastCount - 1] == kCodeParEnd) {
            // The file does not end with a line break: "abc" with its mark counts 4, and the end
            // moves to 3. The flag lets the list marker of this paragraph still be written.
            range.End.Offset = lastCount - 1;
            dropped = true;
        }
        // A file read as Unicode text is written back as it was read.
        const uint8_t encoding =
            toFile && HasDocumentFileState(doc) ? DocumentFile(doc).TextEncoding : uint8_t{kTextCodePage};
        g_form = TOutForm::CodePage;
        // A wide save keeps g_form at CodePage, so WriteParagraphText picks little-endian UTF-16
        // and no mark is written here.
        if (!wide && encoding != kTextCodePage) {
            static const uint8_t kUtf8Bom[] = {0xEF, 0xBB, 0xBF};
            static const uint8_t kLeBom[] = {0xFF, 0xFE};
            static const uint8_t kBeBom[] = {0xFE, 0xFF};
            switch (encoding) {
            // This text was read without a byte order mark and gets none; the other three forms
            // get theirs back before the first paragraph.
            case kTextUtf8: g_form = TOutForm::Utf8; break;
            case kTextUtf8Bom: g_form = TOutForm::Utf8; WriteOutBytes(kUtf8Bom, 3, c); break;
            case kTextUtf16Le: g_form = TOutForm::Utf16Le; WriteOutBytes(kLeBom, 2, c); break;
            case kTextUtf16Be: g_form = TOutForm::Utf16Be; WriteOutBytes(kBeBom, 2, c); break;
            default: break;
            }
        }
        if (range.Start.Par == range.End.Par) {
            WriteParagraphText(range.Start.Par, range.Start.Offset, range.End.Offset, c, wide, dropped);
        } else {
            for (int32_t p = range.Start.Par; p <= range.End.Par; ++p) {
                // The start offset applies to the first paragraph only and the end offset to the
                // last; those between are written whole.
                const int32_t from = p == range.Start.Par ? range.Start.Offset : 0;
                const int32_t to = p == range.End.Par ? range.End.Offset : doc.Par(p).CharCount();
                WriteParagraphText(p, from, to, c, wide, p == range.End.Par && dropped);
                if (p != range.End.Par) {
                    ++c.ProgressCount;
                    ReportSaveProgress(c);
                }
            }
        }
        g_form = TOutForm::CodePage;
        // Flushed inside the try block, so an exception from the last write also counts as a
        // failed save.
        if (toFile)
            FlushOutputBuffer(c);
        return kSaveDone;
    } catch (...) {
        // The form is put back on this way out too, or a later direct call of WriteParagraphText
        // would use the form of the failed file.
        g_form = TOutForm::CodePage;
        return kSaveFailed;
    }
}
