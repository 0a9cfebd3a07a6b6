/*
 * Compares and combines text ranges, and keeps a selection as a list of such ranges in a flat byte
 * buffer. A fragment runs from its start up to but not including its end. TCompoundFragment
 * unpacks a fragment from the buffer on reading and packs it again on writing, so changing a
 * returned Item has no effect until SetItem stores it. After an edit to the text, the two Adjust
 * methods move every bound and then call Normalize, which joins neighbours and drops empty
 * fragments. First and Last need at least one fragment in the list.
 */
#include "document/TextPos.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int32_t kFragmentSize = TCompoundFragment::kFragmentSize;
using TFragmentBytes = uint8_t[kFragmentSize];

// Stores the lowest byte first whatever the machine's byte order: 300 (0x12C) becomes 2C 01 00 00.
void PutField(uint8_t* to, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    to[0] = static_cast<uint8_t>(bits);
    to[1] = static_cast<uint8_t>(bits >> 8);
    to[2] = static_cast<uint8_t>(bits >> 16);
    to[3] = static_cast<uint8_t>(bits >> 24);
}

int32_t GetField(const uint8_t* from) {
    // Each byte is widened to unsigned before shifting; a top byte of 0x80 or more would otherwise
    // shift into the sign of an int.
    const uint32_t bits = uint32_t{from[0]} | uint32_t{from[1]} << 8 | uint32_t{from[2]} << 16 |
                          uint32_t{from[3]} << 24;
    return static_cast<int32_t>(bits);
}

// A position takes 16 bytes, so a fragment's start lies at byte 0 and its end at byte 16.
void PutPos(uint8_t* to, const TTextPos& pos) {
    PutField(to, pos.Par);
    PutField(to + 4, pos.Offset);
    PutField(to + 8, pos.Page);
    PutField(to + 12, pos.Line);
}

TTextPos GetPos(const uint8_t* from) {
    return TTextPos{GetField(from), GetField(from + 4), GetField(from + 8), GetField(from + 12)};
}

void CheckIndex(int32_t index, int32_t count) {
    if (index < 0 || index >= count) throw std::out_of_range("TCompoundFragment: no such fragment");
}

}  // namespace

// Page and Line keep whatever they held; callers that need them reset must do so themselves.
void MakeTextPos(int32_t par, int32_t offset, TTextPos& pos) {
    pos.Par = par;
    pos.Offset = offset;
}

void MakeFragment(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset,
                  TFragment& fragment) {
    MakeTextPos(startPar, startOffset, fragment.Start);
    MakeTextPos(endPar, endOffset, fragment.End);
}

int CompareTextPos(const TTextPos& a, const TTextPos& b) {
    if (a < b) return -1;
    return a == b ? 0 : 1;
}

bool IsFragmentEmpty(const TFragment& fragment) { return fragment.Start == fragment.End; }

bool FragmentsEqual(const TFragment& a, const TFragment& b) {
    return a.Start == b.Start && a.End == b.End;
}

// The end is excluded, so an empty fragment contains no position.
bool IsPosInFragment(const TTextPos& pos, const TFragment& fragment) {
    return fragment.Start <= pos && pos < fragment.End;
}

// The length is added to the offset alone, so the result stays within the paragraph of the start.
void FragmentFromPosAndLength(const TTextSpan& span, TFragment& fragment) {
    fragment.Start = span.Pos;
    fragment.End = span.Pos;
    fragment.End.Offset += span.Length;
}

// The output is written even when there is no overlap, and its start may then lie past its end.
// Ranges that only touch do not intersect: offsets 2-5 and 5-9 give 5-5 and false.
bool IntersectFragments(TFragment* intersection, const TFragment& a, const TFragment& b) {
    const TTextPos start = b.Start > a.Start ? b.Start : a.Start;
    const TTextPos end = a.End < b.End ? a.End : b.End;
    if (intersection != nullptr) {
        intersection->Start = start;
        intersection->End = end;
    }
    return start < end;
}

// Finds what belongs to exactly one of the two ranges and returns the number of pieces, 0 to 2.
// One piece is in p, and q then holds nothing meaningful; with 0 neither output does. Both ranges
// must have their start no later than their end. They are passed by value, so p and q may be the
// caller's own a and b.
int FragmentDifference(TFragment& p, TFragment& q, TFragment a, TFragment b) {
    const bool aEmpty = IsFragmentEmpty(a);
    const bool bEmpty = IsFragmentEmpty(b);
    if (aEmpty) {
        if (bEmpty) return 0;
        p = b;
        return 1;
    }
    if (bEmpty) {
        p = a;
        return 1;
    }
    // From here p is the range that starts first, which leaves fewer cases below.
    if (a.Start < b.Start) {
        p = a;
        q = b;
    } else {
        p = b;
        q = a;
    }
    if (p.End < q.Start) return 2;
    // With a common start only the tail of the longer range remains: 2-9 and 2-5 give 5-9.
    if (p.Start == q.Start) {
        if (p.End == q.End) return 0;
        if (p.End > q.End) {
            p.Start = q.End;
        } else {
            q.Start = p.End;
            p = q;
        }
        return 1;
    }
    // With a common end only the head of the earlier range remains: 2-9 and 5-9 give 2-5.
    if (p.End == q.End) {
        p.End = q.Start;
        return 1;
    }
    // The old end is saved because p is cut first. Overlapping 2-6 and 4-9 give 2-4 and 6-9;
    // nested 2-9 and 4-6 also give 2-4 and 6-9.
    const TTextPos oldEnd = p.End;
    p.End = q.Start;
    if (oldEnd > q.End) {
        // q lies inside p: what remains of p on either side of it.
        q.Start = q.End;
        q.End = oldEnd;
    } else {
        q.Start = oldEnd;
    }
    return 2;
}

TCompoundFragment::TCompoundFragment() {
    SetCount(1);
    SetItem(0, TFragment{});
}

void TCompoundFragment::SetCount(int32_t count) {
    if (count < 0) throw std::out_of_range("TCompoundFragment: negative count");
    // Multiplied in 64 bits, since a large count times the fragment size can exceed 32.
    SetSize64(int64_t{count} * kFragmentSize);
}

TFragment TCompoundFragment::Item(int32_t index) const {
    CheckIndex(index, Count());
    const uint8_t* bytes = Data() + index * kFragmentSize;
    return TFragment{GetPos(bytes), GetPos(bytes + 16)};
}

void TCompoundFragment::SetItem(int32_t index, const TFragment& fragment) {
    CheckIndex(index, Count());
    uint8_t* bytes = Data() + index * kFragmentSize;
    PutPos(bytes, fragment.Start);
    PutPos(bytes + 16, fragment.End);
}

bool TCompoundFragment::IsCaretOnly() const { return Count() == 1 && IsFragmentEmpty(First()); }

void TCompoundFragment::Clear() {
    SetCount(1);
    SetItem(0, TFragment{});
    ColumnBlock = false;
}

// Covers the gaps between fragments too, and is the true extent only while the list is in
// ascending order.
TFragment TCompoundFragment::GetSpan() const { return TFragment{First().Start, Last().End}; }

void TCompoundFragment::SetSingle(int32_t startPar, int32_t startOffset, int32_t endPar,
                                  int32_t endOffset) {
    // Starting from the first fragment carries its Page and Line over, as MakeFragment sets only
    // paragraph and offset.
    TFragment fragment = Count() > 0 ? First() : TFragment{};
    MakeFragment(startPar, startOffset, endPar, endOffset, fragment);
    SetCount(1);
    SetItem(0, fragment);
    ColumnBlock = false;
}

// The size is checked before anything is copied, so a rejected source leaves the selection as it
// was.
void TCompoundFragment::Assign(const TMemory& source) {
    if (&source == this) return;
    // Fewer than one whole fragment would leave First and Last pointing at nothing.
    if (source.Size() == 0 || source.Size() % kFragmentSize != 0)
        throw std::invalid_argument("TCompoundFragment: source is not a list of fragments");
    TMemory::Assign(source);
    // A source that is plain memory has no column flag, so the result is then an ordinary
    // selection.
    const auto* other = dynamic_cast<const TCompoundFragment*>(&source);
    ColumnBlock = other != nullptr && other->ColumnBlock;
}

// ColumnBlock is not compared: a column selection equals an ordinary one with the same fragments.
bool TCompoundFragment::Equals(const TCompoundFragment& other) const {
    const int32_t count = Count();
    if (other.Count() != count) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!FragmentsEqual(Item(i), other.Item(i))) return false;
    return true;
}

void TCompoundFragment::Delete(int32_t index) {
    CheckIndex(index, Count());
    TMemory::Delete(index * kFragmentSize, kFragmentSize);
}

void TCompoundFragment::Insert(int32_t index, const TFragment& fragment) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > Count()) throw std::out_of_range("TCompoundFragment: no such fragment");
    TFragmentBytes bytes;
    PutPos(bytes, fragment.Start);
    PutPos(bytes + 16, fragment.End);
    TMemory::Insert(bytes, index * kFragmentSize, kFragmentSize);
}

// Expects fragments in ascending order. Both passes run backwards, so a deletion does not shift
// the indexes still to be visited. Touching fragments merge as well: 0-4, 4-6, 5-9 becomes 0-4,
// 4-9 and then 0-9.
void TCompoundFragment::Normalize() {
    for (int32_t i = Count() - 1; i >= 1; --i) {
        const TFragment current = Item(i);
        TFragment previous = Item(i - 1);
        if (current.Start > previous.End) continue;
        // The merge is the union: a fragment lying inside its predecessor must
        // not cut the predecessor short.
        if (!(current.End < previous.End)) previous.End = current.End;
        SetItem(i - 1, previous);
        Delete(i);
    }
    // One fragment is always left, even an empty one, because it stands for the caret.
    for (int32_t i = Count() - 1; i >= 0 && Count() > 1; --i)
        if (IsFragmentEmpty(Item(i))) Delete(i);
}

// Only bounds in the same paragraph behind pos move. Replacing 5 characters at offset 10 by 2
// takes a bound at 13 to 11 and one at 15 to 12, while one at 10 stays.
void TCompoundFragment::AdjustForCharReplace(const TTextPos& pos, int32_t oldCount,
                                             int32_t newCount) {
    if (oldCount == newCount) return;
    // 64 bits keep the sum of offset and count from overflowing.
    const int64_t runEnd = int64_t{pos.Offset} + oldCount;
    // A bound inside the replaced run stays inside the replacement.
    const int32_t lastInRun = pos.Offset + std::max(0, newCount - 1);
    auto move = [&](TTextPos& bound) {
        if (bound.Par != pos.Par || bound.Offset <= pos.Offset) return;
        if (bound.Offset < runEnd)
            bound.Offset = std::min(bound.Offset, lastInRun);
        else
            bound.Offset += newCount - oldCount;
    };
    for (int32_t i = 0; i < Count(); ++i) {
        TFragment fragment = Item(i);
        move(fragment.Start);
        move(fragment.End);
        SetItem(i, fragment);
    }
    Normalize();
}

// Treats the replacement as a removal followed by an insertion, so newRange must be expressed in
// positions that hold after the removal. A fragment wholly inside the old range first collapses to
// its start and then grows over all of the new text.
void TCompoundFragment::AdjustForRangeReplace(const TFragment& oldRange, const TFragment& newRange) {
    if (FragmentsEqual(oldRange, newRange)) return;
    auto remove = [&](TTextPos& bound) {
        if (oldRange.Start <= bound && bound < oldRange.End) {
            bound = oldRange.Start;
            return;
        }
        if (bound < oldRange.End) return;
        // The offset changes only in the paragraph where the old range ended, so this test must
        // come before Par is changed. Removing 2:5 to 4:3 (paragraph:offset) takes 4:10 to 2:12
        // and 6:1 to 4:1.
        if (bound.Par == oldRange.End.Par) bound.Offset += oldRange.Start.Offset - oldRange.End.Offset;
        bound.Par -= oldRange.End.Par - oldRange.Start.Par;
    };
    // A start at the insertion point stays before the new text and an end there
    // goes behind it, so a caret there grows over what was inserted.
    auto insert = [&](TTextPos& bound, bool isStart) {
        const bool moves = isStart ? bound > newRange.Start : bound >= newRange.Start;
        if (!moves) return;
        // Text behind the insertion point in its paragraph ends up in the last inserted paragraph:
        // inserting 2:5 to 3:4 takes 2:12 to 3:11. Later paragraphs only shift their number.
        if (bound.Par == newRange.Start.Par) {
            bound.Par = newRange.End.Par;
            bound.Offset += newRange.End.Offset - newRange.Start.Offset;
        } else {
            bound.Par += newRange.End.Par - newRange.Start.Par;
        }
    };
    for (int32_t i = 0; i < Count(); ++i) {
        TFragment fragment = Item(i);
        remove(fragment.Start);
        remove(fragment.End);
        insert(fragment.Start, true);
        insert(fragment.End, false);
        SetItem(i, fragment);
    }
    Normalize();
}

// Tests the fragments one by one, so the list need not be sorted; a lone caret contains no
// position.
bool IsPosInCompoundFragment(const TTextPos& pos, const TCompoundFragment& selection) {
    for (int32_t i = selection.Count() - 1; i >= 0; --i)
        if (IsPosInFragment(pos, selection.Item(i))) return true;
    return false;
}
