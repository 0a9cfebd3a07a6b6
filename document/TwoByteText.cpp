#include "document/TwoByteText.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "foundation/drawing/FontManager.h"
#include "platform/CodePage.h"

#include <string_view>

namespace {

uint32_t TextCodePage(int32_t font) { return FontManagerExists() ? FontManager().CodePageOf(font) : 1252; }

} // namespace

bool IsTrailByteAt(const TDoc& doc, int32_t par, int32_t offset) {
    if (par < 0 || par >= doc.ParCount())
        return false;
    const TPar& p = doc.Par(par);
    if (offset <= 0 || offset >= p.CharCount())
        return false;
    // No page has a trail byte below 0x40 or a lead byte below 0x81: plain
    // Latin text never needs the walk.
    const uint8_t* plain = p.PlainText().Data();
    if (plain[offset] < 0x40 || plain[offset - 1] < 0x81)
        return false;

    int32_t font = doc.DefaultCharFormat[kCharFont];
    int32_t charIndex = 0;
    TStreamWalker walker(p.Stream);
    TStreamElement element;
    while (walker.Next(element) && charIndex <= offset) {
        if (element.IsItem) {
            if (element.Kind == kCharFont)
                font = static_cast<int32_t>(element.Value);
            else if (IsCharacterKind(element.Kind))
                ++charIndex;
            continue;
        }
        if (charIndex + element.Length <= offset) {
            charIndex += element.Length;
            continue;
        }
        const uint32_t page = TextCodePage(font);
        if (!platform::IsDoubleByteCodePage(page))
            return false;
        const std::string_view run(reinterpret_cast<const char*>(p.Stream.Data() + element.Offset),
                                   static_cast<size_t>(element.Length));
        // Pairs are counted from the run's start: a byte can be a lead or a
        // trail depending on what precedes it.
        size_t at = 0;
        while (charIndex + static_cast<int32_t>(at) < offset)
            at += platform::CharByteLength(page, run.substr(at));
        return charIndex + static_cast<int32_t>(at) > offset;
    }
    return false;
}

int32_t SnapToCharBoundary(const TDoc& doc, int32_t par, int32_t offset, TCharSnap direction) {
    if (!IsTrailByteAt(doc, par, offset))
        return offset;
    return direction == TCharSnap::Backward ? offset - 1 : offset + 1;
}
