#pragma once

#include "foundation/base/Memory.h"

#include <compare>
#include <cstdint>

// A place in a document: a paragraph of the one paragraph list that holds all
// four stories, and the number of characters before the place in it.
// Page and Line are caches of the layout and the view; they are copied with
// the position but never take part in comparing positions.
struct TTextPos {
    int32_t Par = 0;
    int32_t Offset = 0;
    int32_t Page = 0;
    int32_t Line = 0;

    friend bool operator==(const TTextPos& a, const TTextPos& b) {
        return a.Par == b.Par && a.Offset == b.Offset;
    }
    friend std::weak_ordering operator<=>(const TTextPos& a, const TTextPos& b) {
        if (a.Par != b.Par) return a.Par <=> b.Par;
        return a.Offset <=> b.Offset;
    }
};

// A range of text; End is exclusive. An empty fragment is a caret.
struct TFragment {
    TTextPos Start;
    TTextPos End;
};

// A run of Length characters from Pos within Pos's paragraph.
struct TTextSpan {
    TTextPos Pos;
    int32_t Length = 0;
};

// Page and Line of the outputs are left as they are.
void MakeTextPos(int32_t par, int32_t offset, TTextPos& pos);
void MakeFragment(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset,
                  TFragment& fragment);

// -1, 0 or 1 as a lies before, at or after b.
int CompareTextPos(const TTextPos& a, const TTextPos& b);
bool IsFragmentEmpty(const TFragment& fragment);
bool FragmentsEqual(const TFragment& a, const TFragment& b);
// Start <= pos < End: a fragment's end, and anything against a caret, is outside.
bool IsPosInFragment(const TTextPos& pos, const TFragment& fragment);
void FragmentFromPosAndLength(const TTextSpan& span, TFragment& fragment);

// The overlap of a and b: the later start (a's on a tie) and the earlier end
// (b's on a tie), each copied whole. True when it is not empty; the output,
// when given, is written either way.
bool IntersectFragments(TFragment* intersection, const TFragment& a, const TFragment& b);

// What lies in exactly one of a and b, as 0, 1 (p) or 2 (p then q) fragments:
// the part of the view to repaint when the selection changes from a to b.
int FragmentDifference(TFragment& p, TFragment& q, TFragment a, TFragment b);

// The selection: one or more fragments, packed 32 bytes each (eight 32-bit
// little-endian fields: Start's then End's Par, Offset, Page, Line).
//
// Invariants kept by its users and by Normalize: at least one fragment; the
// fragments ascend by start and neither overlap nor touch; an empty fragment
// occurs only alone, and then it is the caret.
//
// Fragments are read and written by value (the packed bytes need not be
// aligned for a fragment); Clear, Delete and Insert work in whole fragments.
class TCompoundFragment : public TMemory {
public:
    static constexpr int32_t kFragmentSize = 32;

    // One caret at paragraph 0, offset 0.
    TCompoundFragment();

    // True when the selection is a rectangular block, one fragment per paragraph.
    bool ColumnBlock = false;

    int32_t Count() const { return Size() / kFragmentSize; }
    // New fragments are not cleared.
    void SetCount(int32_t count);
    TFragment Item(int32_t index) const;
    void SetItem(int32_t index, const TFragment& fragment);
    // Always those of the current content.
    TFragment First() const { return Item(0); }
    TFragment Last() const { return Item(Count() - 1); }

    bool IsCaretOnly() const;
    // Back to the caret at paragraph 0, offset 0; no column block.
    void Clear();
    // From the start of the first fragment to the end of the last.
    TFragment GetSpan() const;
    // One fragment with these bounds; its Page and Line keep those of the first
    // fragment. No column block.
    void SetSingle(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset);
    // Copies the fragments and the column-block flag (false from a plain
    // buffer of fragments). A source whose bytes are not one or more whole fragments is refused
    // (std::invalid_argument) and this selection is left unchanged.
    void Assign(const TMemory& source) override;
    bool Equals(const TCompoundFragment& other) const;
    void Delete(int32_t index);
    // Inserts a copy before `index` (Count() appends).
    void Insert(int32_t index, const TFragment& fragment);

    // Merges fragments that overlap or touch, then drops empty fragments while
    // more than one remains.
    void Normalize();
    // After oldCount characters at pos were replaced by newCount characters of
    // the same paragraph: bounds inside the old run stay inside the new one,
    // bounds behind it shift.
    void AdjustForCharReplace(const TTextPos& pos, int32_t oldCount, int32_t newCount);
    // After the text of oldRange was replaced by text that now fills newRange:
    // a caret at the insertion point grows over the inserted text.
    void AdjustForRangeReplace(const TFragment& oldRange, const TFragment& newRange);
};

// Any fragment of the selection holds pos.
bool IsPosInCompoundFragment(const TTextPos& pos, const TCompoundFragment& selection);
