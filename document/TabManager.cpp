/*
 * Packs tab stops into 32-bit words, keeps tables of them, and works out the stops that apply to a
 * paragraph. The manager stores each distinct table under an index that stays valid for its
 * lifetime, because tables are only appended. A paragraph format carries that index, and the build
 * merges the table's stops with generated default stops into one shared result, which the next
 * rebuild overwrites.
 */
#include "document/TabManager.h"

#include <algorithm>

// Not a constant, because BuildEffectiveTabs raises it for the duration of a build.
int32_t MaxTabStops = 50;

namespace {

std::unique_ptr<TTabManager> g_tabManager;

// Packing keeps the low 24 bits, so this becomes 0xFFFFFF, the largest position a word can hold.
constexpr int32_t kNoStopPosition = 0x7FFFFFFF;

} // namespace

// For example, position 720 (0x2D0), type right (2) and leader dots (1) give 0x120002D0.
uint32_t PackTabStop(int32_t position, uint8_t type, uint8_t leader) {
    if (position <= kMinTabPosition)
        position = kMinTabPosition;
    return (static_cast<uint32_t>(position) & 0xFFFFFF) | (uint32_t{type & 0xFu} << 24) |
           (uint32_t{leader & 0xFu} << 28);
}

TTabStop UnpackTabStop(uint32_t word) {
    return {TabStopPosition(word), TabStopType(word), static_cast<uint8_t>((word >> 28) & 0xF)};
}

int32_t TTabTable::IndexOf(int32_t position) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (TabStopPosition(m_stops[i]) == position)
            return i;
    return -1;
}

void TTabTable::Add(uint32_t word) {
    if (Count() >= MaxTabStops)
        return;
    // Raising the position before the duplicate search lets two words that differ only below 15
    // count as the same stop.
    if (TabStopPosition(word) < kMinTabPosition) {
        TTabStop stop = UnpackTabStop(word);
        word = PackTabStop(kMinTabPosition, stop.Type, stop.Leader);
    }
    if (std::find(m_stops.begin(), m_stops.end(), word) != m_stops.end())
        return;
    m_stops.push_back(word);
}

void TTabTable::Remove(int32_t position) {
    // IndexOf searches from the end, so of several stops at one position only the last is removed.
    int32_t index = IndexOf(position);
    if (index >= 0)
        m_stops.erase(m_stops.begin() + index);
}

void TTabTable::Sort() {
    std::stable_sort(m_stops.begin(), m_stops.end(), [](uint32_t a, uint32_t b) {
        return TabStopPosition(a) < TabStopPosition(b);
    });
}

// Relies on ascending order: the first match is the nearest stop only in a sorted table.
uint32_t TTabTable::NextTabStop(int32_t x, bool inclusive) const {
    for (uint32_t word : m_stops) {
        if (TabStopType(word) == kTabBar)
            continue;
        int32_t position = TabStopPosition(word);
        if (position > x || (inclusive && position == x))
            return word;
    }
    return PackTabStop(kNoStopPosition, kTabLeft, kLeaderNone);
}

int32_t TTabManager::Intern(const TTabTable& table) {
    if (table.Count() == 0)
        return -1;
    // The comparison is by order as well as content, so the same stops sorted differently take a
    // second index.
    for (size_t i = 0; i < m_tables.size(); ++i)
        if (m_tables[i]->Stops() == table.Stops())
            return static_cast<int32_t>(i);
    // Each table has its own allocation, so pointers handed out by Table survive growth of the
    // vector.
    auto copy = std::make_unique<TTabTable>();
    copy->Assign(table);
    m_tables.push_back(std::move(copy));
    return static_cast<int32_t>(m_tables.size() - 1);
}

const TTabTable* TTabManager::Table(int32_t index) const {
    if (index < 0 || index >= TableCount())
        return nullptr;
    return m_tables[index].get();
}

void TTabManager::BuildEffectiveTabs(const TParFormat& format, int32_t defaultTabWidth) {
    const int32_t d = defaultTabWidth > 0 ? defaultTabWidth : kFallbackTabWidth;
    const int32_t tableIndex = format[kParTabTable];
    if (m_lastTableIndex != kNothingBuilt && m_lastTableIndex == tableIndex &&
        m_lastDefaultWidth == d)
        return;
    m_effective.Clear();
    m_lastTableIndex = tableIndex;
    m_lastDefaultWidth = d;

    // In 64 bits: a right indent read from a file may be anything.
    const int64_t limit = int64_t{kLargestPageWidth} - format[kParRightIndent];
    // Add refuses words at the limit, and a small default width needs more than 50 stops. The
    // destructor restores the limit on every way out, exceptions included.
    struct TLimitLift {
        int32_t Saved = MaxTabStops;
        TLimitLift() { MaxTabStops = 0x7FFFFFFF; }
        ~TLimitLift() { MaxTabStops = Saved; }
    } lift;

    int64_t c = 0;
    int64_t highestExplicit = -1;
    if (const TTabTable* table = Table(tableIndex)) {
        for (uint32_t word : table->Stops()) {
            if (TabStopType(word) == kTabBar)
                continue;
            c = TabStopPosition(word);
            // The first stop is taken even beyond the limit.
            if (c >= limit && m_effective.Count() > 0)
                break;
            m_effective.Add(word);
            highestExplicit = std::max<int64_t>(highestExplicit, c);
        }
    }
    for (;;) {
        // The next multiple of d strictly beyond c: with d = 720, c = 1000 gives 1440 and c = 1440
        // gives 2160.
        int64_t next = d * ((c + d) / d);
        // A default stop exactly at the limit is kept. The count test forces at least one stop
        // even when a large right indent makes the limit negative.
        if (m_effective.Count() > 0 && next > limit)
            break;
        // A packed position holds 24 bits; beyond that no stop can be placed.
        if (next > 0xFFFFFF) {
            if (m_effective.Count() == 0)
                m_effective.Add(PackTabStop(0xFFFFFF, kTabLeft, kLeaderNone));
            break;
        }
        c = next;
        uint32_t word = PackTabStop(static_cast<int32_t>(next), kTabLeft, kLeaderNone);
        // Default stops only ascend, so past the explicit ones none can be a
        // duplicate: skipping Add's search keeps a small default width linear.
        if (next > highestExplicit)
            m_effective.m_stops.push_back(word);
        else
            m_effective.Add(word);
    }
}

TTabManager* TabManager() { return g_tabManager.get(); }
void CreateTabManager() { g_tabManager = std::make_unique<TTabManager>(); }
void FreeTabManager() { g_tabManager.reset(); }
