#pragma once

// The text of a document's main story and of a plain-text export, in one
// normal form, so that ours and an outside program's can be compared.

#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <string_view>

namespace corpus_text {

inline std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        uint32_t c = b;
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (extra)
            c = b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        i += 1 + extra;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

inline std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The label of a list paragraph, by its index.
using TLabelOf = std::function<std::u16string(int32_t par)>;

// The main text as lines of Unicode, each byte run in the code page of its
// font. A list paragraph starts with a bullet label, as an outside program's
// text shows its number or bullet, so that Normalize drops one label on both
// sides and never the first word of the text; or with the label labelOf
// gives it.
inline std::u16string BodyText(const TDoc& doc, const TLabelOf& labelOf = {}) {
    std::u16string text;
    const int32_t last = doc.StoryCounts[kStoryMain];
    for (int32_t i = 0; i < last && i < doc.ParCount(); ++i) {
        const TPar& par = doc.Par(i);
        const int32_t list = par.Format[kParList];
        if (list != 0 && list != kUndefinedAttr)
            text += labelOf ? labelOf(i) : u"\u2022\t";
        int32_t font = doc.DefaultCharFormat[kCharFont];
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (!e.IsItem) {
                const std::string_view run(reinterpret_cast<const char*>(par.Stream.Data()) + e.Offset,
                                           static_cast<size_t>(e.Length));
                text += AnsiToWide(run, FontManager().CodePageOf(font));
                continue;
            }
            switch (e.Kind) {
            case kCharFont: font = static_cast<int32_t>(e.Value); break;
            case kItemRangeStart:
                // A note reference shows its number once pagination gave it one.
                if (const TField* field = doc.Fields.Get(e.Value); field && field->Kind == kFieldNoteReference)
                    text += Utf8ToUtf16(field->NumberText);
                break;
            case kItemWideChar: text += static_cast<char16_t>(e.Value); break;
            case kItemSectionBreak: text += u'\n'; break;
            case kItemSpecialChar:
                switch (e.Value) {
                case kCodeParEnd: case kCodeLineBreak: case kCodePageBreak: case kCodeColumnBreak:
                    text += u'\n';
                    break;
                case kCodeTab: text += u'\t'; break;
                case kCodeNoBreakSpace: text += u'\u00A0'; break;
                case kCodeNonBreakingHyphen: text += u'\u2011'; break;
                case kCodeEmDash: text += u'\u2014'; break;
                case kCodeEnDash: text += u'\u2013'; break;
                case kCodeEnSpace: case kCodeEmSpace: case kCodeQuarterEmSpace: text += u' '; break;
                default: break; // optional hyphens and note marks show nothing
                }
                break;
            default: break;
            }
        }
        text += u'\n';
    }
    return text;
}

// What becomes of the list labels at line starts: dropped, or kept for
// comparison with every bullet shown as one and the same "\u2022" (the
// programs draw different bullet characters; ours writes "*").
enum class TListLabels { Drop, Compare };

// Both sides alike: list labels at line starts dropped or unified, soft
// hyphens dropped, every run of white space (line ends and the Unicode
// spaces included) one blank, no blanks at either end.
inline std::string Normalize(const std::u16string& text, TListLabels labels = TListLabels::Drop) {
    std::string utf8 = Utf16ToUtf8(text);
    if (utf8.rfind("\xEF\xBB\xBF", 0) == 0)
        utf8.erase(0, 3);
    static const std::regex label(
        R"((^|\n)[ \t]*(\xE2\x80\xA2|\xC2\xB7|\xEF\x82\xB7|\xE2\x97\xA6|\xE2\x96\xAA|\xE2\x80\x93|-|\*|o|\(?[0-9]+[.)]|\(?[a-zA-Z][.)]|[ivxlcIVXLC]+[.)])(\t| ))");
    static const std::regex bullet(
        R"((^|\n)[ \t]*(\xE2\x80\xA2|\xC2\xB7|\xEF\x82\xB7|\xE2\x97\xA6|\xE2\x96\xAA|\xE2\x80\x93|-|\*|o)(\t| ))");
    utf8 = labels == TListLabels::Drop ? std::regex_replace(utf8, label, "$1")
                                       : std::regex_replace(utf8, bullet, "$1\xE2\x80\xA2 ");
    std::string out;
    bool blank = false;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const auto next = [&](size_t k) { return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0; };
        // The soft hyphen shows nothing, whether kept as a character or not.
        if (c == 0xC2 && next(1) == 0xAD) {
            ++i;
            continue;
        }
        const bool nbsp = c == 0xC2 && next(1) == 0xA0;
        // U+2000 to U+200A: the en, em and narrower spaces.
        const bool unicodeSpace = c == 0xE2 && next(1) == 0x80 && next(2) >= 0x80 && next(2) <= 0x8A;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || nbsp || unicodeSpace) {
            blank = true;
            i += nbsp ? 1 : unicodeSpace ? 2 : 0;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += static_cast<char>(c);
    }
    return out;
}

inline std::string FirstDifference(const std::string& ours, const std::string& theirs) {
    size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
        ++i;
    if (i == ours.size() && i == theirs.size())
        return {};
    const size_t from = i > 30 ? i - 30 : 0;
    return "at " + std::to_string(i) + ": ours \"" + ours.substr(from, 70) + "\" LibreOffice \"" +
           theirs.substr(from, 70) + "\"";
}

} // namespace corpus_text
