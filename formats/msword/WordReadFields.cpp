// Fields and the special characters of the text.

#include "formats/msword/WordReadState.h"

#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "files/ReaderServices.h"
#include "formats/msword/WordReadPictures.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <memory>
#include <string>

// --- Fields and special characters -------------------------------------------------------------

bool TWordReader::EnclosingInInstruction() const {
    // The innermost field's own level is left out: at depth 1 nothing is looked at, and at depth 2
    // only level 0. The bound is written k + 1 < d because d is unsigned and may be 0.
    const size_t d = std::min(m_depth, kFieldDepths);
    for (size_t k = 0; k + 1 < d; ++k)
        if (m_inInstruction[k])
            return true;
    return false;
}

// The field table holds positions counted from the start of the story, so the story's base is
// taken off first. The second byte of the matching element is the type; 255 means that the table
// has no entry there.
int32_t TWordReader::FieldType(int32_t cp) const {
    const int32_t at = cp - m_story->Base;
    for (size_t i = m_fields.Count(); i-- > 0;)
        if (m_fields.Cp(i) == at)
            return m_fields.Element(i).U8(1);
    return 255;
}

// Pushes a placeholder that FieldSeparator or FieldEnd may replace with a real field, so begins
// and ends stay paired on the stack. The instruction is gathered from the bytes after the mark up
// to the next field mark (19 begin, 20 separator, 21 end), and skip tells the caller how many were
// used. Deeper than kFieldDepths only the depth is counted and skip stays 0.
void TWordReader::FieldBegin(int32_t cp, const uint8_t* rest, size_t restCount, size_t& skip) {
    m_fieldStack.push_back(kNoObject);
    const size_t d = m_depth;
    skip = 0;
    if (d < kFieldDepths) {
        m_fieldStart[d] = cp;
        m_instruction[d].clear();
        while (skip < restCount && rest[skip] != 19 && rest[skip] != 20 && rest[skip] != 21) {
            // Control bytes are left out of the instruction but still count in skip.
            if (rest[skip] >= 32)
                m_instruction[d].push_back(static_cast<char>(rest[skip]));
            ++skip;
        }
        m_inInstruction[d] = true;
    }
    ++m_depth;
}

// The instruction is complete here, so the field object can be made and what follows becomes its
// result.
void TWordReader::FieldSeparator() {
    if (m_depth == 0)
        return;
    const size_t d = m_depth - 1;
    if (d >= kFieldDepths)
        return;
    m_inInstruction[d] = false;
    // A field inside another's instruction gets no object. Its stack entry stays kNoObject, and
    // FieldEnd then writes no end item for it.
    if (EnclosingInInstruction())
        return;
    if (CreateFieldFromCode(m_instruction[d], FieldType(m_fieldStart[d]), m_c) && !m_fieldStack.empty())
        m_fieldStack.back() = m_c.OpenFields.back();
}

void TWordReader::FieldEnd(int32_t cp) {
    if (m_depth > 0) {
        const size_t d = m_depth - 1;
        if (d < kFieldDepths) {
            // The instruction flag still set means that no separator came: the symbol field has no
            // stored result, so its character is made here from the instruction.
            if (d == 0 && m_inInstruction[0] && FieldType(m_fieldStart[0]) == kFieldTypeSymbol &&
                FontManagerExists()) {
                if (CreateFieldFromCode(m_instruction[0], kFieldTypeSymbol, m_c) && !m_fieldStack.empty()) {
                    m_fieldStack.back() = m_c.OpenFields.back();
                    int32_t code = 0;
                    std::string fontName;
                    ParseSymbolField(m_instruction[0], code, fontName);
                    const int32_t font = FontManager().FontIndex(
                        fontName, LocaleCharset(0, TCharsetFallback::System), TFontManager::TShortening::No);
                    AppendItem(kCharFont, static_cast<uint32_t>(font));
                    // A code such as 8226 needs a wide character item, while 183 goes in as one
                    // byte. Zero or a negative code writes no character.
                    if (code > 255)
                        AppendChar(kItemWideChar, static_cast<uint32_t>(code), kCodeWideChar);
                    else if (code > 0) {
                        const char byte = static_cast<char>(code);
                        AppendBytes(&byte, 1);
                    }
                    // The symbol's font must not run on into the following text. The last written
                    // value is set too, so that it matches the font item just appended.
                    AppendItem(kCharFont, static_cast<uint32_t>(m_curChar[kCharFont]));
                    m_lastWritten[kCharFont] = m_curChar[kCharFont];
                }
            }
            m_inInstruction[d] = false;
        }
        if (!EnclosingInInstruction() && !m_fieldStack.empty()) {
            const TObjectHandle top = m_fieldStack.back();
            if (top != kNoObject)
                if (TField* field = m_doc.Fields.Get(top)) {
                    TPar& par = Current();
                    // Nothing has been written since the field began, so a space gives it a result
                    // that is not empty.
                    if (field->StartPar == par.Index && field->StartOffset == par.CharCount())
                        AppendBytes(" ", 1);
                    // False just for an empty paragraph that is not the document's only one.
                    const bool here = par.CharCount() > 0 || m_doc.ParCount() == 1;
                    AppendEndItem(top, here);
                    ForgetOpenMark(top);
                }
        }
        // Pops the entry pushed by FieldBegin, whether or not it became a field.
        if (!m_fieldStack.empty())
            m_fieldStack.pop_back();
        --m_depth;
    }
    if (m_pendingRef != kNoObject)
        m_pendingEnd = cp + 1;
}

// The item in the text needs the object's handle, while the picture readers return a pointer. A
// null picture leaves no trace in the text.
void TWordReader::AppendPicture(TDocObject* picture) {
    if (!picture)
        return;
    // The object was just added: the search ends at once.
    for (TObjectHandle h = m_doc.Objects.End() - 1; h >= 1; --h)
        if (m_doc.Objects.Get(h) == picture) {
            AppendChar(kItemPicture, static_cast<uint32_t>(h), kCodePicture);
            return;
        }
}

void TWordReader::HandleSpecial(uint16_t ch, int32_t cp, bool wide) {
    switch (ch) {
    case 1:
        if (m_curX.Ole2 != 1 && m_curX.PicLocation >= 0) {
            const TWordPictureSource source{DataStream(), MainClipper(), m_w97, &m_c};
            AppendPicture(ReadWordInlinePicture(m_doc, source, static_cast<uint32_t>(m_curX.PicLocation), m_curPic.X,
                                                m_curPic.Y));
        }
        return;
    case 8:
        if (m_w97) {
            const TWordPictureSource source{DataStream(), MainClipper(), m_w97, &m_c};
            // Headers and footers have their own anchor table, and anchors count from the start of
            // their story, hence the base taken off cp.
            const bool header = m_story->Story == kStoryHeadersFooters;
            AppendPicture(ReadWordShapePicture(m_doc, source, TableAt(header ? m_fo->FcPlcspaHdr : m_fo->FcPlcspaMom),
                                               TableAt(m_fo->FcDggInfo), cp - m_story->Base));
        }
        return;
    case 2: AppendSpecial(kCodeNoteMark); return;
    // These codes go on to the symbol handling below, as do 42 to 255; the rest are dropped.
    case 9: case 13: case 17: case 18: case 31: case 32: case 40: break;
    default:
        if (ch < 42 || ch > 255)
            return;
        break;
    }
    // Without a symbol property the character counts only as a Word 97 wide special, and 255 from
    // the lookup means that it has no counterpart.
    if (m_curX.Symbol == 0 || m_curX.Symbol == kU) {
        if (m_w97 && wide) {
            const uint8_t code = SpecialCharCode(ch);
            if (code != 255)
                AppendSpecial(code);
        }
        return;
    }
    // The high half is the character and the low half the index into the file's fonts: 0x00B70003
    // is character 0xB7 in font 3. With a zero high half the character from the text is used.
    const int32_t symbol = static_cast<int32_t>(static_cast<uint32_t>(m_curX.Symbol) >> 16);
    const int32_t fontIndex = m_curX.Symbol & 0xFFFF;
    const int32_t c = symbol != 0 ? symbol : ch;
    if (c < 32)
        return;
    std::string fontName;
    // An index outside the file's font table falls back to the current font; the name stays empty
    // if that font is not registered.
    const int32_t font = static_cast<size_t>(fontIndex) < m_fonts.size() ? m_fonts[static_cast<size_t>(fontIndex)]
                                                                         : m_curChar[kCharFont];
    if (FontManagerExists() && font >= 0 && font < static_cast<int32_t>(FontManager().Registry().size()))
        fontName = FontManager().Entry(font).FaceName;
    // The symbol is kept as a symbol field whose result, the character itself, stands between the
    // range start and end items.
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = kFieldTypeSymbol;
    field->Instruction = BuildSymbolField(c, fontName);
    const TObjectHandle handle = AddField(std::move(field));
    AppendItem(kItemRangeStart, handle);
    if (c > 255) {
        AppendChar(kItemWideChar, static_cast<uint32_t>(c), kCodeWideChar);
    } else {
        const char byte = static_cast<char>(c);
        AppendBytes(&byte, 1);
    }
    AppendItem(kItemRangeEnd, handle);
}
