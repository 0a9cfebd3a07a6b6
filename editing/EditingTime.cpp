/*
 * Keeps the time spent on a document and writes it out on a save. AddEditingTime sums milliseconds
 * into the document from tick differences; RecordEditingStats turns the sum into seconds and packs
 * it with two other numbers into the entry whose file name matches.
 */
#include "editing/EditingTime.h"

#include "document/Document.h"
#include "foundation/base/DateTime.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsBlocks.h"
#include "foundation/system/UserActivity.h"
#include "foundation/text/LocaleDates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kLongestCountedPause = 30000;
constexpr double kPauseCredit = 1000;

// The low byte goes first, so 258 is stored as 2, 1, 0, 0.
void PutWord(TWritingDataEntry& entry, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        entry.Record[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

void AddEditingTime(TDoc& doc) {
    // The tick count is taken as 32 bits, so the difference wraps as it does.
    const auto now = static_cast<uint32_t>(TickCount());
    // A count that wrapped from 0xFFFFFF00 to 0x00000100 still gives 512.
    const uint32_t elapsed = now - doc.PreviousTick;
    // A previous tick of zero is taken as none, so the first call adds one second.
    if (doc.PreviousTick != 0 && elapsed <= kLongestCountedPause)
        doc.EditingTime += elapsed;
    else
        doc.EditingTime += kPauseCredit;
    doc.PreviousTick = now;
}

void RecordEditingStats(TDoc& doc) {
    // A document without a file name has no name to be listed under.
    if (doc.FileName.empty())
        return;
    std::vector<TWritingDataEntry>& list = OptionsHolder().WritingData;
    auto it = std::find_if(list.begin(), list.end(), [&doc](const TWritingDataEntry& e) { return e.FileName == doc.FileName; });
    if (it == list.end()) {
        // The settings keep the list sorted by name.
        it = std::lower_bound(list.begin(), list.end(), doc.FileName,
                              [](const TWritingDataEntry& e, const std::string& name) { return e.FileName < name; });
        it = list.insert(it, TWritingDataEntry{doc.FileName, {}});
    }
    // The default rounding mode rounds halves to even.
    const double seconds = std::nearbyint(doc.EditingTime / 1000.0);
    const double limit = std::numeric_limits<int32_t>::max();
    PutWord(*it, 0, static_cast<int32_t>(std::clamp(seconds, 0.0, limit)));
    PutWord(*it, 4, doc.TypedChars);
    PutWord(*it, 8, ApproxDayNumber(Now()));
}
