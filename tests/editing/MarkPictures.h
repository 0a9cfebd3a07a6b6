#pragma once

// Paragraph streams drawn as short pictures for the marks tests: "[n" is the
// start item of mark n (one digit), "]n" its end item, "|" the paragraph's
// end mark, "#" (read back only) any other character item; every other
// character is a text byte.

#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/TextPos.h"
#include "foundation/base/Memory.h"

#include <cstdint>
#include <string>

inline TTextPos Pos(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }
inline TFragment Frag(int32_t sp, int32_t so, int32_t ep, int32_t eo) { return TFragment{Pos(sp, so), Pos(ep, eo)}; }

// A picture without "|" gets one at the end.
inline void SetPicture(TPar& par, const std::string& picture) {
    TMemory stream;
    bool ended = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        const char c = picture[i];
        if ((c == '[' || c == ']') && i + 1 < picture.size()) {
            AppendObjectRecord(stream, c == '[' ? kItemRangeStart : kItemRangeEnd,
                               static_cast<uint32_t>(picture[++i] - '0'));
        } else if (c == '|') {
            AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
            ended = true;
        } else {
            stream.AppendByte(static_cast<uint8_t>(c));
        }
    }
    if (!ended)
        AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
    par.SetStream(stream.Data(), stream.Size());
}

// Attribute items are left out.
inline std::string Picture(const TPar& par) {
    std::string out;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (!e.IsItem)
            out.append(reinterpret_cast<const char*>(par.Stream.Data() + e.Offset), static_cast<size_t>(e.Length));
        else if (IsRangeMarkKind(e.Kind))
            out += std::string(1, e.Kind == kItemRangeStart ? '[' : ']') + std::to_string(e.Value);
        else if (e.Kind == kItemSpecialChar && e.Value == kCodeParEnd)
            out += '|';
        else if (IsCharacterKind(e.Kind))
            out += '#';
    }
    return out;
}
