#pragma once

#include "document/Paragraph.h"
#include "files/OpenDriver.h"
#include "foundation/base/Memory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TField;

// Whether characters below 32 of a run without a code page are kept as wide
// characters or dropped.
enum class TControlChars { Dropped, Kept };
// Whether byte 0xAD of a code-page run is text or the optional hyphen.
enum class TSoftHyphen { Byte, Optional };

// What the DOC, DOCX and ODT readers write into the paragraph being read:
// the reading's current one, which each reader moves on as it goes.
class TReaderText {
public:
    explicit TReaderText(TDocReadContext& c) : m_c(c) {}

protected:
    TPar& Current() { return *m_c.CurrentPar; }
    void AppendItem(uint8_t kind, uint32_t value) { AppendObjectRecord(Current().Stream, kind, value); }
    void AppendChar(uint8_t kind, uint32_t value, uint8_t text) {
        TMemory& plainText = Current().MutablePlainText();
        AppendItem(kind, value);
        plainText.AppendByte(text);
    }
    void AppendSpecial(uint8_t code) { AppendChar(kItemSpecialChar, code, code); }
    void AppendBytes(const char* bytes, int32_t n) {
        TMemory& plainText = Current().MutablePlainText();
        Current().Stream.Append(bytes, n);
        plainText.Append(bytes, n);
    }
    // The current paragraph is charged to the reading, and a new one at the
    // end of the list becomes the current one.
    void NewParagraphIn(std::vector<std::unique_ptr<TPar>>& pars);
    // The end item of the mark, in the earlier paragraph when one is given,
    // else in the current one.
    void AppendMarkEndIn(TPar* earlier, TObjectHandle mark) {
        AppendObjectRecord((earlier ? *earlier : Current()).Stream, kItemRangeEnd, mark);
    }
    // A mark added to the document as AddReadField adds it.
    TObjectHandle AddField(std::unique_ptr<TField> field);
    // The mark leaves the reading's open marks (ForgetOpenField).
    void ForgetOpenMark(TObjectHandle mark);
    // Text that no code page holds: special characters as their codes, the
    // rest as wide characters.
    void AppendWideRun(std::u16string_view text, TControlChars controls);
    // Text with its bytes in one code page, as many as it has characters:
    // plain bytes as they are, the rest as codes or wide characters (those
    // below 32 dropped).
    void AppendCodePageRun(std::u16string_view text, std::string_view bytes, TSoftHyphen softHyphen);

    TDocReadContext& m_c;
};

// The font when the font registry has that entry, else entry 0.
int32_t RegisteredFont(int32_t font);
// The registry entry of the font's face in the code page's character set:
// the font itself when it is in that set (an unknown font counts as entry
// 0); below 0 when the face has none or there is no font manager.
int32_t FontInCodePage(int32_t font, uint32_t codePage);

// The text in the user's code page; ASCII is the same in every code page and
// is not converted.
std::string NarrowText(std::u16string_view text);

// The paragraphs of a note, header or footer that the reader filled go to
// the end of that story (kStoryFootnotes ...).
void AppendStoryParagraphs(TDocReadContext& context, int story, std::vector<std::unique_ptr<TPar>>& pars);

// The text of a file is split into runs of one code page while it is read,
// and no longer once the reading ends, however it ends.
class TCodePageRunSplitting {
public:
    TCodePageRunSplitting();
    ~TCodePageRunSplitting();
    TCodePageRunSplitting(const TCodePageRunSplitting&) = delete;
    TCodePageRunSplitting& operator=(const TCodePageRunSplitting&) = delete;
};
