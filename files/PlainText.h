#pragma once

#include <cstdint>

struct TDocReadContext;
struct TDocWriteContext;

// The encodings plain text is read in. Text in the system code page is the
// format's own; Linux files are mostly UTF-8, and UTF-16 files say so with
// their byte-order mark.
enum TTextEncoding : uint8_t {
    kTextCodePage = 0,
    kTextUtf8 = 1,
    kTextUtf8Bom = 2,
    kTextUtf16Le = 3, // with its byte-order mark
    kTextUtf16Be = 4,
};

// The encoding the first bytes of a file show; the byte-order mark's length
// comes back in bomLength.
TTextEncoding SniffTextEncoding(const uint8_t* bytes, int32_t count, bool moreFollows, int32_t& bomLength);
// A UTF-16 byte-order mark: zero bytes are text then, not binary.
bool HasUnicodeTextSignature(const uint8_t* bytes, int32_t count);

// Formats 6 and above.
bool ReadPlainText(TDocReadContext& context);
// 0, or 2 when the write failed.
int32_t WritePlainText(bool wide, TDocWriteContext& context);
// One paragraph, or a part of it; droppedMark tells that the range's end
// left out the paragraph mark.
void WriteParagraphText(int32_t par, int32_t from, int32_t to, TDocWriteContext& context, bool wide,
                        bool droppedMark);
