/*
 * Carries out and reverts formatting changes to paragraphs, text and document settings as steps of
 * an undoable operation. Character formatting lives as attribute items inside a paragraph's
 * stream: Redo walks that stream, writes a new one with the change in it and keeps the displaced
 * items in Removed and the values that resume after the change in EndFormat. Undo walks the
 * changed stream and merges those two back in, so it depends on what the last Redo stored.
 * Paragraph formats, language and hyphenation need no such record: their Undo exchanges stored and
 * current values, and a second call brings the change back. Afterwards the steps reflow or drop
 * the affected lines and renumber lists where that matters.
 */
#include "editing/FormatSteps.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "editing/ListNumbers.h"
#include "editing/UndoServices.h"
#include "foundation/drawing/FontManager.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Stands in for a line number in ReflowParagraph when there is no particular line to start from.
constexpr int32_t kWholeParagraph = INT32_MIN;
constexpr int32_t kSymbolCharset = 2;

void WriteLe32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

int32_t ReadInt(const TMemory& m, int32_t at) { return static_cast<int32_t>(ReadLe32(m.Data() + at)); }

// Lays out one stream item: the kind in byte 1, the value little-endian in bytes 3 to 6 and a
// closing 1 in byte 7. A value of 258 (0x102) gives bytes 3 to 6 as 2, 1, 0, 0.
void AppendItem(TMemory& out, uint8_t kind, int32_t value) {
    uint8_t item[kItemSize] = {0, kind, 0, 0, 0, 0, 0, 1};
    WriteLe32(item + 3, static_cast<uint32_t>(value));
    out.Append(item, kItemSize);
}

// An attribute item a format change removed: its slot and value and its
// place among the attribute items before the same character.
struct TRestoredItem {
    uint8_t Slot;
    int32_t Value;
    // Counts the attribute items that stay as well as the removed ones, so that Undo can
    // interleave the two groups in their old order.
    uint8_t Place;
};

// An undefined list slot counts as not listed, just like an explicit "no list".
bool IsListed(const TPar& par) {
    return par.Format[kParList] != kNoAutoList && par.Format[kParList] != kUndefinedAttr;
}

void DropLines(TPar& par) { par.RebuildLines(false, 0); }

// Needs the paragraph's present lines to find the starting one, so it must run before they are
// dropped. If no line holds the character, the whole paragraph is reflowed.
void ReflowFromChar(TDoc& doc, int32_t p, int32_t charOffset) {
    const int32_t line = doc.Par(p).LineOfChar(charOffset, 0, false);
    doc.ReflowParagraph(p, line < 0 ? kWholeParagraph : line);
}

// Font registry lookups; without a font manager every entry is its own face
// in the ANSI set.
const TRegFont* RegEntry(int32_t entry) {
    // Null means there is no font manager or the index is outside the registry, for example -1.
    // The entry stays owned by the registry.
    if (!FontManagerExists())
        return nullptr;
    const auto& registry = FontManager().Registry();
    if (entry < 0 || static_cast<size_t>(entry) >= registry.size())
        return nullptr;
    return registry[static_cast<size_t>(entry)].get();
}

// Entries of one face in different character sets give the same result here, which is what lets
// ApplyToPiece see that a font already has the requested face.
int32_t FaceOf(int32_t entry) {
    const TRegFont* e = RegEntry(entry);
    return e ? e->FaceId : entry;
}

int32_t CharsetOf(int32_t entry) {
    const TRegFont* e = RegEntry(entry);
    return e ? e->Charset : 0;
}

// The new font's face in a character set; the new font itself when the
// registry cannot make that entry.
int32_t NewFaceInCharset(int32_t newFont, int32_t charset) {
    if (!FontManagerExists() || !RegEntry(newFont))
        return newFont;
    // A face and a character set together select an entry. A negative index means there is none,
    // and the caller's font is then used unchanged.
    const int32_t index = FontManager().FontIndexWithCharset(FaceOf(newFont), charset);
    return index < 0 ? newFont : index;
}

// Slots 6, 7 and 11 to 14 draw outside the character cell.
bool DrawsOutsideCell(const TCharFormat& f) {
    // Only undefined slots are passed over, so a change that switches one of these effects off
    // counts too.
    for (int slot : {kCharUnderline, kCharUnderlineColor, kCharShadow, kCharOutline, kCharEmboss, kCharEngrave})
        if (f[slot] != kUndefinedAttr)
            return true;
    return false;
}

// Visits a stream character by character: each zero-width item, then each
// character with its index. Runs are split only where the caller asks.
template <class OnItem, class OnChar>
void WalkStream(const TMemory& stream, OnItem onItem, OnChar onChar) {
    // The index passed with a zero-width item is that of the character it stands before, or the
    // character count if it comes last. An item with width counts as one character whatever its
    // byte length, while a text run has one byte per character. Both passes over a paragraph rely
    // on this numbering, because adding or removing attribute items does not shift it.
    TStreamWalker walker(stream);
    TStreamElement e;
    int32_t index = 0;
    while (walker.Next(e)) {
        if (e.IsItem && IsZeroWidthKind(e.Kind)) {
            onItem(e, index);
            continue;
        }
        if (e.IsItem) {
            onChar(e.Offset, e.Length, index, 1);
            ++index;
            continue;
        }
        onChar(e.Offset, e.Length, index, e.Length);
        index += e.Length;
    }
}

} // namespace

int32_t FontFaceOf(int32_t entry) { return FaceOf(entry); }

// --- TFormatParsOperation -----------------------------------------------------

void TFormatParsOperation::AddRecord(int32_t par, const int32_t* pairs, int32_t pairCount) {
    // A record is the paragraph index, the number of pairs, then slot and value for each pair, all
    // as 32-bit values. Two pairs therefore take 8 + 2 * 8 = 24 bytes.
    Changes.AppendDWord(static_cast<uint32_t>(par));
    Changes.AppendDWord(static_cast<uint32_t>(pairCount));
    for (int32_t i = 0; i < 2 * pairCount; ++i)
        Changes.AppendDWord(static_cast<uint32_t>(pairs[i]));
}

// Each stored value trades places with the paragraph's own, so the record always holds the side
// that is not in force and the next call reverses this one. That works as long as a slot occurs
// once per paragraph in Changes.
void TFormatParsOperation::Undo() {
    if (Changes.Size() < 8)
        return;
    Doc.MarkParagraphDirty(ReadInt(Changes, 0));
    bool rebuild = false;
    bool renumber = false;
    int32_t records = 0;
    std::vector<int32_t> pars;
    for (int32_t at = 0; at + 8 <= Changes.Size();) {
        const int32_t p = ReadInt(Changes, at);
        const int32_t n = ReadInt(Changes, at + 4);
        at += 8;
        ++records;
        pars.push_back(p);
        TPar& par = Doc.Par(p);
        for (int32_t i = 0; i < n && at + 8 <= Changes.Size(); ++i, at += 8) {
            const int32_t slot = ReadInt(Changes, at);
            // An unknown slot is skipped without losing the position, since the loop header still
            // advances past the pair.
            if (slot < 0 || slot >= kParSlotCount)
                continue;
            const int32_t value = ReadInt(Changes, at + 4);
            WriteLe32(Changes.Data() + at + 4, static_cast<uint32_t>(par.Format[slot]));
            par.Format[slot] = value;
            if ((slot >= kParKeepWithNext && slot <= kParWidowControl) ||
                (slot >= kParSpaceBefore && slot <= kParNoSpaceSameStyle))
                rebuild = true;
            if (slot == kParFirstIndent || slot == kParLeftIndent || slot == kParTabTable || slot == kParList ||
                slot == kParListLevel)
                renumber = true;
        }
    }
    // A single paragraph is reflowed at once. With several records, or when a keep or spacing slot
    // changed, the lines are dropped instead.
    if (records == 1 && !rebuild) {
        Doc.ReflowParagraph(pars.front(), kWholeParagraph);
    } else {
        for (int32_t p : pars)
            DropLines(Doc.Par(p));
    }
    // Indents, tabs, list and level feed into list numbering, and this waits until all records are
    // exchanged so that numbering sees the final formats.
    if (renumber)
        RenumberLists(Doc);
    Doc.SetFlag(kFlagHeadingsStale, true);
}

// --- TFormatFontOperation -----------------------------------------------------

bool TFormatFontOperation::Piece(int32_t par, int32_t& from, int32_t& to) const {
    // Gives the part of one paragraph that the range covers. For a range from paragraph 2, offset
    // 5 to paragraph 4, offset 3, paragraph 2 yields 5 to its end, paragraph 3 all of it and
    // paragraph 4 the characters 0 to 2. The bounds are written even when the result is false.
    const int32_t count = Doc.Par(par).CharCount();
    from = par == StartParagraph ? StartOffset : 0;
    to = par == EndParagraph ? std::min(EndOffset, count) : count;
    from = std::max(from, 0);
    // An empty piece changes nothing: its start and end items cancel out.
    return from < count && from < to;
}

void TFormatFontOperation::Prepare() {
    // Asked before this step marks its own paragraph.
    m_earlierReflow = Doc.PendingPostActions().ReflowFrom != TPostActions::kNone;
    Doc.MarkParagraphDirty(StartParagraph);
    const bool several = EndParagraph > StartParagraph;
    for (int32_t p = StartParagraph; p <= EndParagraph; ++p) {
        TPar& par = Doc.Par(p);
        par.Normalize();
        // With one paragraph the lines are kept, because Finish looks up the line of StartOffset
        // in them.
        if (several)
            DropLines(par);
    }
}

// Must follow the rewriting of the streams, since reflow and list numbering read the new formats.
void TFormatFontOperation::Finish() {
    if (StartParagraph == EndParagraph) {
        ReflowFromChar(Doc, StartParagraph, StartOffset);
        // The full refresh is requested only if no reflow was pending before this step, which is
        // why Prepare noted that first.
        if (!m_earlierReflow && DrawsOutsideCell(NewFormat)) {
            Doc.LatestPostActions().FullRefresh = true;
            Doc.MergePostActions();
        }
    }
    // A range over several paragraphs always runs through the end of its first one, so only a
    // range within one paragraph needs its end offset checked.
    const bool reachesEnd = EndParagraph > StartParagraph || EndOffset >= Doc.Par(EndParagraph).CharCount();
    if (reachesEnd) {
        bool listed = false;
        for (int32_t p = StartParagraph; p <= EndParagraph && !listed; ++p)
            listed = IsListed(Doc.Par(p));
        // List labels take the format of the paragraph mark.
        if (listed)
            RenumberLists(Doc);
    }
    Doc.SetFlag(kFlagHeadingsStale, true);
}

// The symbol flag is copied when the step is created, so a later Redo follows the same font rule
// even if the document's flag has changed since.
TFormatFontOperation::TFormatFontOperation(TDoc& doc)
    : TSubOperation(doc), KeepsCharset(doc.Flag(kFlagInsertingSymbol) ? 1 : 0) {
    ResetCharFormat(NewFormat);
    ResetCharFormat(EndFormat);
}

void TFormatFontOperation::Redo() {
    Prepare();
    // ApplyToPiece appends to Removed, so records of an earlier run would otherwise be restored
    // twice.
    Removed.Clear();
    for (int32_t p = StartParagraph; p <= EndParagraph; ++p) {
        int32_t from = 0, to = 0;
        if (Piece(p, from, to))
            ApplyToPiece(p, from, to);
    }
    Finish();
}

// Rewrites one paragraph so that the characters from `from` up to but not including `to` carry
// NewFormat. Start items go in before `from`, items of the same slots inside are taken out and
// recorded, and end items before `to` resume the old values. In "abcdef" at size 20, setting size
// 24 on 2 to 4 gives "ab", size 24, "cd", size 20, "ef". Had a size 30 item stood before "d", it
// would be recorded at index 3 and the end item would say 30.
void TFormatFontOperation::ApplyToPiece(int32_t p, int32_t from, int32_t to) {
    TPar& par = Doc.Par(p);
    const int32_t count = par.CharCount();
    const int32_t newFont = NewFormat[kCharFont];
    const bool setsFont = newFont != kUndefinedAttr;
    const int32_t newFace = setsFont ? FaceOf(newFont) : 0;
    const bool insertingSymbol = KeepsCharset != 0;

    // Tracks the formats of the old stream, including items that are being removed, since the end
    // items need the values that would have applied without the change. It starts from the
    // document default for each paragraph.
    TCharFormat current = Doc.DefaultCharFormat;
    TMemory out;
    // Groups by character offset, in stream order.
    std::map<int32_t, std::vector<TRestoredItem>> removed;
    std::vector<int32_t> order;
    // The attribute items met so far at the character they stand before.
    int32_t itemsAt = -1;
    uint8_t ordinal = 0;

    auto record = [&](int32_t index, uint8_t slot, int32_t value, uint8_t place) {
        auto [it, fresh] = removed.try_emplace(index);
        if (fresh)
            order.push_back(index);
        it->second.push_back({slot, value, place});
    };
    auto startItems = [&] {
        for (int slot = 0; slot < kCharSlotCount; ++slot) {
            if (NewFormat[slot] == kUndefinedAttr)
                continue;
            int32_t value = NewFormat[slot];
            if (slot == kCharFont) {
                const int32_t charset = CharsetOf(current[kCharFont]);
                // The new font is taken in the character set in force at the start of the piece,
                // so that text stays readable in its own set. Over symbol text, or while a symbol
                // is being inserted, the requested entry is used as it is.
                if (charset != kSymbolCharset && !insertingSymbol)
                    value = NewFaceInCharset(newFont, charset);
            }
            AppendItem(out, static_cast<uint8_t>(slot), value);
        }
    };
    auto endItems = [&] {
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (NewFormat[slot] != kUndefinedAttr) {
                // EndFormat is shared by all pieces and overwritten by each. That is enough,
                // because only the last paragraph can have text after its piece, and it is
                // processed last.
                EndFormat[slot] = current[slot];
                AppendItem(out, static_cast<uint8_t>(slot), current[slot]);
            }
    };

    bool endSeen = false;
    WalkStream(
        par.Stream,
        [&](const TStreamElement& e, int32_t index) {
            if (!IsAttributeKind(e.Kind)) {
                out.Append(par.Stream.Data() + e.Offset, e.Length);
                return;
            }
            const int32_t value = static_cast<int32_t>(e.Value);
            const bool inside = index >= from && index < to;
            if (index != itemsAt) {
                itemsAt = index;
                ordinal = 0;
            }
            const uint8_t place = ordinal++;
            if (inside && NewFormat[e.Kind] != kUndefinedAttr) {
                record(index, e.Kind, value, place);
                // Font items inside the piece are recorded but not dropped: a switch of character
                // set in mid-text survives with the new face. An item already of that face keeps
                // its entry.
                if (e.Kind == kCharFont) {
                    int32_t kept = value;
                    if (FaceOf(value) != newFace)
                        kept = NewFaceInCharset(newFont, CharsetOf(value));
                    AppendItem(out, e.Kind, kept);
                }
            } else {
                out.Append(par.Stream.Data() + e.Offset, e.Length);
            }
            current[e.Kind] = value;
        },
        [&](int32_t offset, int32_t length, int32_t index, int32_t chars) {
            auto beforeChar = [&](int32_t at) {
                if (at == from)
                    startItems();
                if (at == to && to < count) {
                    endItems();
                    endSeen = true;
                }
            };
            if (chars == 1) {
                beforeChar(index);
                out.Append(par.Stream.Data() + offset, length);
                return;
            }
            // A run is split where the piece starts and ends.
            int32_t done = 0;
            while (done < chars) {
                beforeChar(index + done);
                int32_t next = chars;
                // Cuts at the nearest bound ahead. A run of 10 characters at index 0 with a piece
                // from 3 to 7 is copied as 3, 4 and 3 characters, with items written in between.
                for (int32_t bound : {from, to})
                    if (bound > index + done && bound < index + chars)
                        next = std::min(next, bound - index);
                out.Append(par.Stream.Data() + offset + done, next - done);
                done = next;
            }
        });
    // When the piece runs to the end of the paragraph no character stands at `to`, so no end items
    // are written, yet EndFormat still gets the closing values.
    if (!endSeen)
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (NewFormat[slot] != kUndefinedAttr)
                EndFormat[slot] = current[slot];

    if (!order.empty()) {
        TMemory rec;
        for (int32_t index : order) {
            const auto& items = removed[index];
            // Each character group is its index, an item count and six bytes per item. One removed
            // item makes 4 + 1 + 6 = 11 bytes, after a header of paragraph and length that lets
            // Undo skip the record without parsing it.
            rec.AppendDWord(static_cast<uint32_t>(index));
            rec.AppendByte(static_cast<uint8_t>(items.size()));
            for (const TRestoredItem& item : items) {
                rec.AppendByte(item.Slot);
                rec.AppendDWord(static_cast<uint32_t>(item.Value));
                rec.AppendByte(item.Place);
            }
        }
        Removed.AppendDWord(static_cast<uint32_t>(p));
        Removed.AppendDWord(static_cast<uint32_t>(rec.Size()));
        Removed.AppendMemory(rec);
    }
    // The walk reads par.Stream to its end, so the new stream may replace it only now.
    par.SetStream(out.Data(), out.Size());
}

void TFormatFontOperation::Undo() {
    Prepare();
    // One pass over the records, so that a change over many paragraphs is
    // undone in time proportional to its size.
    const int32_t span = std::max(0, EndParagraph - StartParagraph + 1);
    std::vector<std::vector<std::pair<int32_t, int32_t>>> records(static_cast<size_t>(span));
    for (int32_t at = 0; at + 8 <= Removed.Size();) {
        const int32_t recPar = ReadInt(Removed, at);
        const int32_t length = ReadInt(Removed, at + 4);
        at += 8;
        // Lengths are clamped to the data, so a negative or too large one cannot lead past the end
        // of Removed.
        const int32_t end = std::min(Removed.Size(), at + std::max(length, 0));
        if (recPar >= StartParagraph && recPar <= EndParagraph)
            records[static_cast<size_t>(recPar - StartParagraph)].emplace_back(at, end);
        at = end;
    }
    for (int32_t p = StartParagraph; p <= EndParagraph; ++p) {
        int32_t from = 0, to = 0;
        if (Piece(p, from, to))
            RestorePiece(p, from, to, records[static_cast<size_t>(p - StartParagraph)]);
    }
    Finish();
}

// Merges the recorded items into the changed stream while leaving out those the change put there.
// It relies on the same `from` and `to` as ApplyToPiece used, which Piece delivers because the
// character count is unaffected by attribute items.
void TFormatFontOperation::RestorePiece(int32_t p, int32_t from, int32_t to,
                                        const std::vector<std::pair<int32_t, int32_t>>& records) {
    TPar& par = Doc.Par(p);
    const int32_t count = par.CharCount();

    // The recorded items of this paragraph by character offset.
    std::map<int32_t, std::vector<TRestoredItem>> removed;
    for (auto [at, end] : records) {
        while (at + 5 <= end) {
            const int32_t index = ReadInt(Removed, at);
            const int32_t k = Removed.Data()[at + 4];
            at += 5;
            auto& items = removed[index];
            for (int32_t i = 0; i < k && at + 6 <= end; ++i, at += 6)
                items.push_back({Removed.Data()[at], ReadInt(Removed, at + 1), Removed.Data()[at + 5]});
        }
    }

    // Where items go back: the recorded offsets and the piece end.
    std::vector<int32_t> points;
    // Where an item was taken out, the text on both sides became one run, so it has to be split
    // there again. The map yields ascending offsets and `to` lies beyond them all, which keeps the
    // list sorted for the binary search below.
    for (const auto& entry : removed)
        if (entry.first >= from && entry.first < to)
            points.push_back(entry.first);
    if (to < count)
        points.push_back(to);

    TMemory out;
    // The items recorded at the character being rebuilt go back to their
    // places among the items that stayed, so the stream is the one before.
    int32_t itemsAt = -1;
    int32_t place = 0;
    const std::vector<TRestoredItem>* pending = nullptr;
    size_t nextPending = 0;
    auto enter = [&](int32_t index) {
        if (index == itemsAt)
            return;
        itemsAt = index;
        place = 0;
        nextPending = 0;
        auto it = removed.find(index);
        pending = index >= from && index < to && it != removed.end() ? &it->second : nullptr;
    };
    // Puts recorded items back until the next one belongs after the item about to be copied. With
    // recorded places 0 and 2 and one item that stayed at place 1, the first goes back before that
    // item, `place` then reaches 2, and the other follows when the character itself is met and
    // `all` is true.
    auto putBack = [&](bool all) {
        for (; pending && nextPending < pending->size(); ++nextPending, ++place) {
            const TRestoredItem& item = (*pending)[nextPending];
            if (!all && item.Place > place)
                break;
            AppendItem(out, item.Slot, item.Value);
        }
    };
    auto beforeChar = [&](int32_t at) {
        enter(at);
        putBack(true);
        // Restored items inside the piece may have left other values in force, so the old values
        // are stated again for the text after it. A later item of a slot overrides an earlier one
        // before the same character.
        if (at == to && to < count)
            for (int slot = 0; slot < kCharSlotCount; ++slot)
                if (NewFormat[slot] != kUndefinedAttr)
                    AppendItem(out, static_cast<uint8_t>(slot), EndFormat[slot]);
    };
    WalkStream(
        par.Stream,
        [&](const TStreamElement& e, int32_t index) {
            if (IsAttributeKind(e.Kind)) {
                // Inside the piece every item of a slot the change sets is
                // its own (the start items and the kept fonts' new faces).
                if (index >= from && index < to && NewFormat[e.Kind] != kUndefinedAttr)
                    return;
                enter(index);
                putBack(false);
                // Other zero-width items do not advance the count, matching how ApplyToPiece
                // numbered the places.
                ++place;
            }
            out.Append(par.Stream.Data() + e.Offset, e.Length);
        },
        [&](int32_t offset, int32_t length, int32_t index, int32_t chars) {
            if (chars == 1) {
                beforeChar(index);
                out.Append(par.Stream.Data() + offset, length);
                return;
            }
            int32_t done = 0;
            auto it = std::lower_bound(points.begin(), points.end(), index);
            while (done < chars) {
                beforeChar(index + done);
                while (it != points.end() && *it <= index + done)
                    ++it;
                const int32_t next = (it != points.end() && *it < index + chars) ? *it - index : chars;
                out.Append(par.Stream.Data() + offset + done, next - done);
                done = next;
            }
        });
    par.SetStream(out.Data(), out.Size());
    par.Normalize();
}

// --- Language and hyphenation -------------------------------------------------

void TChangeDefLangOperation::Undo() { std::swap(Language, Doc.ChosenLanguage); }

std::array<int32_t, 3> HyphenationValues(const TDoc& doc) {
    // Packs two settings into the first value: 1 and 1 become 1 | 256 = 257.
    // TChangeHyphOptionsOperation::Undo unpacks it the same way, so both must change together.
    return {static_cast<int32_t>(doc.AutoHyphenation | (doc.HyphenateCaps << 8)), doc.HyphenationZone,
            doc.ConsecutiveHyphenLimit};
}

void TChangeHyphOptionsOperation::Undo() {
    // Taken before the fields are overwritten, since these values become the ones the next call
    // applies.
    const std::array<int32_t, 3> current = HyphenationValues(Doc);
    Doc.AutoHyphenation = static_cast<uint8_t>(Values[0] & 0xFF);
    Doc.HyphenateCaps = static_cast<uint8_t>((Values[0] >> 8) & 0xFF);
    Doc.HyphenationZone = Values[1];
    Doc.ConsecutiveHyphenLimit = Values[2];
    Values = current;
    // An empty document has no paragraph 0 to mark.
    if (Doc.ParCount() > 0)
        Doc.MarkParagraphDirty(0);
    Doc.DropParagraphLines();
}
