#pragma once

#include <cstdint>

struct TMisspelling {
    int32_t Start = 0;
    int32_t Length = 0;
    int32_t Kind = 0;
};
constexpr int32_t kGrammarMarkKind = 0x800000;

// A paragraph's spelling marks, in the order they were found, packed so that a
// document whose every word is marked still holds little: each mark is kept
// relative to where the one before it ended. A word of up to 15 characters at
// most 7 characters past the mark before, of kind 0, takes one byte; any other
// mark takes a header byte and its numbers in 7-bit groups. Reading is
// therefore forward only, through a reader.
class TSpellingMarks {
public:
    TSpellingMarks() = default;
    ~TSpellingMarks();
    TSpellingMarks(const TSpellingMarks&) = delete;
    TSpellingMarks& operator=(const TSpellingMarks&) = delete;

    int32_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    // Appends the mark unless one with the same start and length is kept
    // (whatever its kind); false then. Unchanged when memory runs out.
    bool Add(const TMisspelling& mark);
    // Forgets every mark and gives the block back.
    void Clear();
    // Gives the room beyond the packed bytes back, once a paragraph is checked.
    void ShrinkToFit();
    int32_t ByteSize() const { return m_size; }
    int32_t ByteCapacity() const { return m_capacity; }

    class TReader {
    public:
        // The next mark; false past the last.
        bool Next(TMisspelling& mark);
        // Whether each mark starts at or after the one before (by start, then
        // length), so that a caller looking for a range may stop at the first
        // mark that starts behind it.
        bool InStartOrder() const { return m_inStartOrder; }

    private:
        friend class TSpellingMarks;
        TReader(const uint8_t* at, const uint8_t* end, bool inStartOrder)
            : m_at(at), m_end(end), m_inStartOrder(inStartOrder) {}
        const uint8_t* m_at;
        const uint8_t* m_end;
        int64_t m_lastEnd = 0;
        bool m_inStartOrder;
    };
    TReader Read() const;
    // The mark at the index, read from the first one: for a single look, not
    // for a walk over all of them. An empty mark past the last.
    TMisspelling At(int32_t index) const;

private:
    // Every checked paragraph has a set: its own fields are kept few.
    uint8_t* m_bytes = nullptr;
    int32_t m_size = 0;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    // The last mark appended: where the next one is counted from, and the key
    // a new mark must pass for the marks to stay in start order.
    int32_t m_lastStart = 0;
    int32_t m_lastLength = 0;
    // While set, a mark past the last one cannot be a repeat, so only marks
    // out of that order make Add search all of them.
    bool m_inStartOrder = true;
};
