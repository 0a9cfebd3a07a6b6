#pragma once

#include "foundation/text/Formats.h"

#include <cstdint>
#include <memory>
#include <vector>

// A tab stop packed into one 32-bit word: position in twips from the
// paragraph's reference edge in bits 0-23 (never below 15), type in bits 24-27,
// leader in bits 28-31. Tables hold and compare these words.
enum TTabType : uint8_t { kTabLeft = 0, kTabCenter = 1, kTabRight = 2, kTabDecimal = 3, kTabBar = 4 };
enum TTabLeader : uint8_t { kLeaderNone = 0, kLeaderDots = 1, kLeaderHyphens = 2, kLeaderUnderline = 3 };

constexpr int32_t kMinTabPosition = 15;

struct TTabStop {
    int32_t Position = 0;
    uint8_t Type = kTabLeft;
    uint8_t Leader = kLeaderNone;
};

uint32_t PackTabStop(int32_t position, uint8_t type, uint8_t leader);
TTabStop UnpackTabStop(uint32_t word);
inline int32_t TabStopPosition(uint32_t word) { return static_cast<int32_t>(word & 0xFFFFFF); }
inline uint8_t TabStopType(uint32_t word) { return (word >> 24) & 0xF; }

// The number of stops one table may hold. The tab dialogs refuse more with
// their own message; only the effective table may exceed it.
extern int32_t MaxTabStops;

// A table of packed stops. Its users keep it in ascending order of position
// and call Sort after changing it.
class TTabTable {
public:
    int32_t Count() const { return static_cast<int32_t>(m_stops.size()); }
    uint32_t Stop(int32_t index) const { return m_stops[index]; }
    const std::vector<uint32_t>& Stops() const { return m_stops; }

    // The last stop at exactly this position; -1 when there is none.
    int32_t IndexOf(int32_t position) const;
    bool Exists(int32_t position) const { return IndexOf(position) >= 0; }
    void Assign(const TTabTable& other) { m_stops = other.m_stops; }
    // Appends unless the table is full or holds the identical word; a position
    // below 15 is raised to 15. Two stops at one position may coexist when
    // their type or leader differ.
    void Add(uint32_t word);
    void Remove(int32_t position);
    void Clear() { m_stops.clear(); }
    // Ascending position; stops at one position keep their order.
    void Sort();
    // The first stop in table order past x (or at x when inclusive) that is not
    // a bar tab; a left stop at 0xFFFFFF when there is none.
    uint32_t NextTabStop(int32_t x, bool inclusive) const;

private:
    friend class TTabManager;
    std::vector<uint32_t> m_stops;
};

// Keeps every distinct table once, so that paragraph formats name tables by
// index, and builds the effective stops of the paragraph being laid out.
class TTabManager {
public:
    static constexpr int32_t kNothingBuilt = INT32_MIN;
    // The widest page the page settings allow, in twips.
    static constexpr int32_t kLargestPageWidth = 31680;
    // Used in place of a default tab width of 0 or less, which would give no
    // default stops at all.
    static constexpr int32_t kFallbackTabWidth = 720;

    TTabManager() = default;
    TTabManager(const TTabManager&) = delete;
    TTabManager& operator=(const TTabManager&) = delete;

    // -1 for a table without stops; else the index of the first interned table
    // with the same words in the same order, adding a copy when there is none.
    // The caller keeps its table.
    int32_t Intern(const TTabTable& table);
    int32_t TableCount() const { return static_cast<int32_t>(m_tables.size()); }
    // Null for -1 or an index that was never handed out.
    const TTabTable* Table(int32_t index) const;

    // The explicit non-bar stops of the paragraph's table up to 31680 - right
    // indent, then default stops at the multiples of the document's default
    // tab width up to that limit; never empty. Rebuilt only when the table
    // index or the default width differ from the last build.
    void BuildEffectiveTabs(const TParFormat& format, int32_t defaultTabWidth);
    const TTabTable& EffectiveTabs() const { return m_effective; }
    // The next build builds, whatever it was asked last: the page width the
    // stops end at may have changed.
    void ForgetLastBuild() { m_lastTableIndex = kNothingBuilt; }

private:
    std::vector<std::unique_ptr<TTabTable>> m_tables;
    TTabTable m_effective;
    int32_t m_lastTableIndex = kNothingBuilt;
    int32_t m_lastDefaultWidth = kNothingBuilt;
};

// The program's one tab manager: the start-up of shared services creates it and
// shutdown frees it; null outside that time.
TTabManager* TabManager();
void CreateTabManager();
void FreeTabManager();
