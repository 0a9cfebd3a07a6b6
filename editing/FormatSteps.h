#pragma once

#include "editing/Operations.h"
#include "foundation/base/Memory.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class TDoc;

// The face a font registry entry belongs to: entries of one face in other
// character sets share it. Without a font manager each entry is its own face.
int32_t FontFaceOf(int32_t entry);

// Paragraph-format slots exchanged per paragraph. Changes holds one record
// per changed paragraph: paragraph index (32-bit), pair count n (32-bit),
// then n pairs of (slot 0 to 19, value) (32-bit each), little-endian; a pair
// holds the value that the paragraph does not have at present.
class TFormatParsOperation : public TSubOperation {
public:
    explicit TFormatParsOperation(TDoc& doc) : TSubOperation(doc) {}
    void Undo() override;

    // Appends one paragraph's record; the pairs are (slot, value).
    void AddRecord(int32_t par, const int32_t* pairs, int32_t pairCount);
    bool IsEmpty() const { return Changes.Size() == 0; }

    TMemory Changes;
};

// A character format applied to a range: Redo rewrites the attribute items
// of the slots NewFormat sets, Undo puts the removed ones back.
//
// Removed holds, per paragraph touched, the paragraph index (32-bit) and the
// byte length of the rest of the record (32-bit), then groups of character
// offset (32-bit), item count k (8-bit) and k triples of (slot 8-bit, value
// 32-bit, place 8-bit): the items Redo removed or changed, at the character
// they stood before, each with its place among the attribute items there.
class TFormatFontOperation : public TSubOperation {
public:
    explicit TFormatFontOperation(TDoc& doc);
    void Undo() override;
    void Redo() override;

    TMemory Removed;
    int32_t StartParagraph = 0;
    int32_t StartOffset = 0;
    int32_t EndParagraph = 0;
    int32_t EndOffset = 0;
    TCharFormat NewFormat{};
    // The format of the character just behind the range before the change,
    // worked out by Redo.
    TCharFormat EndFormat{};
    // The new font keeps its own character set: noted when the step is made
    // (a symbol is being inserted), so that a redo applies the same font.
    uint8_t KeepsCharset = 0;

private:
    void Prepare();
    void Finish();
    // The piece of a paragraph the range covers: [from, to).
    bool Piece(int32_t par, int32_t& from, int32_t& to) const;
    void ApplyToPiece(int32_t par, int32_t from, int32_t to);
    // records: where the paragraph's records of Removed lie, as (start, end)
    // byte offsets of their groups.
    void RestorePiece(int32_t par, int32_t from, int32_t to,
                      const std::vector<std::pair<int32_t, int32_t>>& records);

    bool m_earlierReflow = false;
};

// The language chosen for the document's new text (TDoc::ChosenLanguage, 0
// for none) exchanged with Language.
class TChangeDefLangOperation : public TSubOperation {
public:
    TChangeDefLangOperation(TDoc& doc, int32_t language) : TSubOperation(doc), Language(language) {}
    void Undo() override;

    int32_t Language = 0;
};

// The document's hyphenation settings exchanged with Values: 0 holds the
// automatic-hyphenation switch in its first byte and the capitals switch in
// its second, 1 the hyphenation zone in twips, 2 the limit of consecutive
// hyphenated lines.
class TChangeHyphOptionsOperation : public TSubOperation {
public:
    TChangeHyphOptionsOperation(TDoc& doc, const std::array<int32_t, 3>& values) : TSubOperation(doc), Values(values) {}
    void Undo() override;

    std::array<int32_t, 3> Values{};
};

// The document's hyphenation settings in the layout of Values above.
std::array<int32_t, 3> HyphenationValues(const TDoc& doc);
