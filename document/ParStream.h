#pragma once

#include "foundation/base/Memory.h"

#include <cstdint>

// The paragraph content stream: runs of 8-bit characters (never holding the
// bytes 0 or 1) between 8-byte items 0, kind, 0, value (32 bits LE), 1.

constexpr int32_t kItemSize = 8;

// Kinds 0 to 22 change the character slot with that number.
enum TItemKind : uint8_t {
    kLastAttributeKind = 22,
    kItemSpecialChar = 23, // value: a special-character code
    kItemWideChar = 24,    // value: a UTF-16 code unit
    kItemSectionBreak = 25,
    kItemReserved26 = 26,  // never created
    kItemReserved27 = 27,
    kItemPicture = 28,
    kItemOleObject = 29,
    kItemRangeStart = 30,  // value: the field whose range begins here
    kItemRangeEnd = 31,
};

// Special-character codes: payloads of kind 23 and bytes of the plain text.
enum TSpecialCode : uint8_t {
    kCodeParEnd = 2,
    kCodeSectionBreak = 3,
    kCodeCellEnd = 4,
    kCodeRowEnd = 5,
    kCodeColumnBreak = 6,
    kCodeLineBreak = 7,
    kCodePageBreak = 8,
    kCodeTab = 9,
    kCodePicture = 10,
    kCodeOleObject = 11,
    kCodeNoBreakSpace = 12,
    kCodeNonBreakingHyphen = 13,
    kCodeEmDash = 14,
    kCodeEnDash = 15,
    kCodeOptionalHyphen = 16,
    kCodeNoteMark = 17,
    kCodeWideChar = 18,
    kCodeEnSpace = 19,
    kCodeEmSpace = 20,
    kCodeQuarterEmSpace = 21,
};

// Ends each paragraph of a transfer buffer that holds several; it belongs to
// no paragraph.
constexpr uint8_t kTransferSeparator = 29;

inline bool IsAttributeKind(uint8_t kind) { return kind <= kLastAttributeKind; }
inline bool IsRangeMarkKind(uint8_t kind) { return kind == kItemRangeStart || kind == kItemRangeEnd; }
// The items that stand for one character of the plain text.
inline bool IsCharacterKind(uint8_t kind) {
    return (kind >= kItemSpecialChar && kind <= kItemSectionBreak) || kind == kItemPicture ||
           kind == kItemOleObject;
}
// Anything else (the reserved kinds, a kind above 31) is damage from outside:
// every reader treats such an item as zero-width and without text, and
// normalising removes it.
inline bool IsKnownKind(uint8_t kind) {
    return IsAttributeKind(kind) || IsCharacterKind(kind) || IsRangeMarkKind(kind);
}
inline bool IsZeroWidthKind(uint8_t kind) { return !IsCharacterKind(kind); }

// One run or one item.
struct TStreamElement {
    int32_t Offset = 0;
    int32_t Length = 0; // the run's bytes, or kItemSize
    bool IsItem = false;
    uint8_t Kind = 0;   // items only
    uint32_t Value = 0; // items only
};

// Walks a stream forwards and never reads past its end. A stream that ends
// inside an item (fewer than 8 bytes from its 0) ends before that item: the
// cut bytes are no part of the content, and CutShort reports them.
class TStreamWalker {
public:
    TStreamWalker(const uint8_t* data, int32_t size, int32_t from = 0)
        : m_data(data), m_size(size), m_offset(from) {}
    explicit TStreamWalker(const TMemory& stream, int32_t from = 0)
        : TStreamWalker(stream.Data(), stream.Size(), from) {}

    bool Next(TStreamElement& element) { return Next(element, INT32_MAX); }
    // The same, but a run longer than `longestRun` bytes comes as pieces of
    // that length: a walk for a character need not find the end of a run
    // of a whole long paragraph.
    bool Next(TStreamElement& element, int32_t longestRun);
    int32_t Offset() const { return m_offset; }
    bool CutShort() const { return m_cutShort; }

private:
    const uint8_t* m_data;
    int32_t m_size;
    int32_t m_offset;
    bool m_cutShort = false;
};

// The item whose last byte is just before `offset`, found walking backwards:
// false unless the 8 bytes there start with 0 and end with 1.
bool ItemBefore(const TMemory& stream, int32_t offset, TStreamElement& element);

// The plain-text byte of a character item (kinds 23, 24, 25, 28, 29); 0 for
// every other kind.
uint8_t PlainTextCode(uint8_t kind, uint32_t value);

// One byte per character: the run bytes and the plain-text byte of each
// character item.
void BuildPlainText(const TMemory& stream, TMemory& plainText);
// Whether the plain text is byte for byte what BuildPlainText makes of the
// stream; nothing is allocated.
bool PlainTextMatches(const TMemory& stream, const TMemory& plainText);

uint32_t ReadLe32(const uint8_t* bytes);

// Whether a plain-text run holds a page, line or column break; a tab.
bool ContainsBreakChars(const uint8_t* bytes, int32_t length);
bool ContainsTabChar(const uint8_t* bytes, int32_t length);
