#include "editing/Statistics.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"

#include <algorithm>

namespace {

bool IsWordCharAt(const TDoc& doc, const TTextPos& pos) {
    const TPar& par = doc.Par(pos.Par);
    if (pos.Offset < 0 || pos.Offset >= par.CharCount())
        return false;
    return !par.IsWordDelimiter(par.PlainText.Data()[pos.Offset], pos.Offset);
}

// Printed characters: text, dashes and hyphens, not blanks, breaks or marks.
bool IsPrintedChar(uint8_t c) {
    return c > 32 || c == kCodeNonBreakingHyphen || c == kCodeEmDash || c == kCodeEnDash;
}

} // namespace

TStatisticsCounts CountStatistics(TDoc& doc, const TFragment& range) {
    TStatisticsCounts counts;
    if (!(range.Start < range.End))
        return counts;
    for (int32_t p = range.Start.Par; p <= range.End.Par && p < doc.ParCount(); ++p) {
        const TPar& par = doc.Par(p);
        const int32_t from = p == range.Start.Par ? range.Start.Offset : 0;
        const int32_t to = p == range.End.Par ? std::min(range.End.Offset, par.CharCount()) : par.CharCount();
        for (int32_t i = from; i < to; ++i)
            counts.CharsWithoutSpaces += IsPrintedChar(par.PlainText.Data()[i]) ? 1 : 0;
    }
    TTextPos pos = range.Start;
    if (IsWordCharAt(doc, pos))
        ++counts.Words;
    while (true) {
        TTextPos next;
        doc.NextWordStart(pos, next);
        if (!(pos < next) || !(next < range.End))
            break;
        if (IsWordCharAt(doc, next))
            ++counts.Words;
        pos = next;
    }
    return counts;
}
