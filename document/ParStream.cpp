/*
 * Splits a paragraph's byte stream into runs and 8-byte items and derives from it the plain text,
 * one byte per character. The comparison and the builder walk the stream with the same walker and
 * the same mapping from kind to byte, so they agree on what counts as a character. A byte 0 is
 * what tells an item from a run, so the code rests on runs not holding one.
 */
#include "document/ParStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

uint32_t ReadLe32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

bool TStreamWalker::Next(TStreamElement& element, int32_t longestRun) {
    if (m_offset >= m_size || m_data == nullptr)
        return false;
    const uint8_t* at = m_data + m_offset;
    element.Offset = m_offset;
    if (*at == 0) {
        // Moving the offset to the end makes each later call return false as well.
        if (m_size - m_offset < kItemSize) {
            m_cutShort = true;
            m_offset = m_size;
            return false;
        }
        element.IsItem = true;
        element.Length = kItemSize;
        element.Kind = at[1];
        element.Value = ReadLe32(at + 3);
        m_offset += kItemSize;
        return true;
    }
    // At least one byte is taken even for a limit of 0 or less, so the walk advances. With 600
    // bytes of run left and a limit of 256, the pieces are 256, 256 and 88.
    const int32_t span = std::min(m_size - m_offset, std::max(1, longestRun));
    const void* zero = std::memchr(at, 0, static_cast<size_t>(span));
    const int32_t end = zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - m_data) : m_offset + span;
    element.IsItem = false;
    element.Length = end - m_offset;
    element.Kind = 0;
    element.Value = 0;
    m_offset = end;
    return true;
}

bool ItemBefore(const TMemory& stream, int32_t offset, TStreamElement& element) {
    if (offset < kItemSize || offset > stream.Size())
        return false;
    const uint8_t* item = stream.Data() + offset - kItemSize;
    // Run bytes are never 1, so at an element boundary a 1 just before the offset closes an item.
    // The caller must start from such a boundary, since an item's value bytes may hold 0 and 1
    // too.
    if (item[0] != 0 || item[7] != 1)
        return false;
    element.Offset = offset - kItemSize;
    element.Length = kItemSize;
    element.IsItem = true;
    element.Kind = item[1];
    element.Value = ReadLe32(item + 3);
    return true;
}

uint8_t PlainTextCode(uint8_t kind, uint32_t value) {
    switch (kind) {
    // Just the low byte counts: a value of 0x0109 gives 9.
    case kItemSpecialChar: return static_cast<uint8_t>(value & 0xFF);
    case kItemWideChar: return kCodeWideChar;
    case kItemSectionBreak: return kCodeSectionBreak;
    case kItemPicture: return kCodePicture;
    case kItemOleObject: return kCodeOleObject;
    default: return 0;
    }
}

bool PlainTextMatches(const TMemory& stream, const TMemory& plainText) {
    const uint8_t* text = plainText.Data();
    const int32_t size = plainText.Size();
    int32_t count = 0;
    TStreamWalker walker(stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem) {
            if (count + element.Length > size ||
                std::memcmp(text + count, stream.Data() + element.Offset, size_t(element.Length)) != 0)
                return false;
            count += element.Length;
        } else if (IsCharacterKind(element.Kind)) {
            if (count >= size || text[count] != PlainTextCode(element.Kind, element.Value))
                return false;
            ++count;
        }
    }
    // A plain text longer than the stream yields fails here, after its beginning has compared
    // equal.
    return count == size;
}

void BuildPlainText(const TMemory& stream, TMemory& plainText) {
    // Counted first, so that the buffer is sized once and no copy is
    // gathered on the side. A plain text that already matches the stream
    // (the readers keep the two in step) is left as it is.
    const uint8_t* old = plainText.Data();
    const int32_t oldSize = plainText.Size();
    int32_t count = 0;
    bool same = true;
    {
        TStreamWalker walker(stream);
        TStreamElement element;
        while (walker.Next(element)) {
            if (!element.IsItem) {
                // Once a difference is found, `same` stops further comparing and the walk goes on
                // for the count alone.
                same = same && count + element.Length <= oldSize &&
                       std::memcmp(old + count, stream.Data() + element.Offset, size_t(element.Length)) == 0;
                count += element.Length;
            } else if (IsCharacterKind(element.Kind)) {
                same = same && count < oldSize && old[count] == PlainTextCode(element.Kind, element.Value);
                ++count;
            }
        }
    }
    if (same && count == oldSize)
        return;
    plainText.SetSize(count);
    // Fetched after the resize; `old` is not used from here on.
    uint8_t* out = plainText.Data();
    TStreamWalker walker(stream);
    TStreamElement element;
    while (walker.Next(element)) {
        if (!element.IsItem) {
            std::memcpy(out, stream.Data() + element.Offset, static_cast<size_t>(element.Length));
            out += element.Length;
        } else if (IsCharacterKind(element.Kind)) {
            *out++ = PlainTextCode(element.Kind, element.Value);
        }
    }
}

bool ContainsBreakChars(const uint8_t* bytes, int32_t length) {
    // A keystroke asks this of the rest of a paragraph that may be pages
    // long: three library scans beat one loop of three comparisons.
    if (length <= 0)
        return false;
    for (const uint8_t code : {kCodePageBreak, kCodeLineBreak, kCodeColumnBreak})
        if (std::memchr(bytes, code, static_cast<size_t>(length)))
            return true;
    return false;
}

bool ContainsTabChar(const uint8_t* bytes, int32_t length) {
    return length > 0 && std::memchr(bytes, kCodeTab, static_cast<size_t>(length)) != nullptr;
}
