#pragma once

// What pagination reads, fetched ahead of its turn: lines, paragraphs and
// pages lie apart in memory, and placing or taking back a thousand pages
// would otherwise wait for each in turn. Only Pagination.cpp includes this.

#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/Paragraph.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The compiler counts a prefetch as a statement without effect and drops a
// function made of nothing else together with its calls: the empty assembly
// statement that takes the address keeps it.
inline void Prefetch(const void* address) {
    __builtin_prefetch(address);
    asm volatile("" : : "r"(address));
}

// Every cache line of the object, its last byte's included.
inline void PrefetchObject(const void* object, size_t size) {
    const char* bytes = static_cast<const char*>(object);
    for (size_t k = 0; k < size; k += 64)
        Prefetch(bytes + k);
    Prefetch(bytes + size - 1);
}

// Placing reads each line, and lines lie apart in memory: they are fetched
// ahead of their turn, so that placing does not wait for each in turn.
// Only the members placing reads, which the record keeps at its start: up to
// its break bits, within two cache lines wherever the allocator puts it.
inline void PrefetchLine(const TLine* line) { PrefetchObject(line, 72); }

// A line placed from a page set aside is taken off that page's lists when
// it goes on its new page: its entries there are fetched ahead.
inline void PrefetchListing(const TLine& line) {
    const TPage* listing = line.Page.Listing();
    if (!listing || !listing->SetAside)
        return;
    const size_t slot = static_cast<size_t>(line.PageSlot);
    if (slot < listing->Lines.size())
        Prefetch(listing->Lines.data() + slot);
    if (slot < listing->MainLines.size())
        Prefetch(listing->MainLines.data() + slot);
}

// While paragraph p is placed: the first lines of the paragraph after the
// next, the line list of one further on and a paragraph object further
// still, each far enough ahead for the fetch before it to have arrived.
inline void PrefetchParagraphsAfter(const TDoc& doc, int32_t p, int32_t lastMain) {
    constexpr size_t kLinesAhead = 48; // about a page
    constexpr size_t kListAhead = 5;
    constexpr size_t kParagraphAhead = 8;
    const auto& pars = doc.Paragraphs;
    const size_t at = static_cast<size_t>(p);
    const size_t end = static_cast<size_t>(lastMain) + 1;
    // Placing reads the paragraph's format slots all over the object.
    if (at + kParagraphAhead < end)
        PrefetchObject(pars[at + kParagraphAhead].get(), sizeof(TPar));
    if (at + kListAhead < end) {
        const TLineList& lines = pars[at + kListAhead]->Lines;
        Prefetch(lines.data());
        if (lines.size() > 1)
            Prefetch(lines.data() + lines.size() - 1);
    }
    if (at + 2 < end) {
        const TLineList& lines = pars[at + 2]->Lines;
        for (size_t i = 0; i < lines.size() && i < kLinesAhead; ++i)
            PrefetchLine(lines[i].get());
    }
}

// Taking a thousand pages back compares each one's list with its
// paragraphs' lists, all apart in memory: they are fetched ahead of their
// turn. A paragraph's list is found through the paragraph, so the paragraph
// is fetched first and its list a few paragraphs later.
inline void PrefetchListsAhead(const TDoc& doc, int32_t q, int32_t lastMain) {
    constexpr int32_t kParagraphAhead = 8;
    constexpr int32_t kListAhead = 3;
    if (q + kParagraphAhead <= lastMain)
        Prefetch(&doc.Paragraphs[static_cast<size_t>(q + kParagraphAhead)]->Lines);
    if (q + kListAhead <= lastMain)
        Prefetch(doc.Paragraphs[static_cast<size_t>(q + kListAhead)]->Lines.data());
}

inline void PrefetchTakeBack(const TDoc& doc, const std::vector<std::unique_ptr<TPage>>& pages, size_t i, int32_t q,
                             int32_t lastMain) {
    if (i + 2 < pages.size())
        Prefetch(pages[i + 2].get());
    if (i + 1 < pages.size()) {
        const TPage& next = *pages[i + 1];
        Prefetch(next.MainLines.data());
        Prefetch(next.Lines.data());
    }
    PrefetchListsAhead(doc, q, lastMain);
}
