#pragma once

#include "document/Sections.h"
#include "document/TextPos.h"
#include "editing/Operations.h"

#include <cstdint>
#include <utility>
#include <vector>

class TDoc;

// The section steps. Each holds the state its sections do not have now and
// swaps it with theirs, so one call undoes and the next redoes; only
// TAssignSectOperation copies one way and restores the other.

// The formatting (break kind, columns, line between) of the sections of a
// range, one block per section in section order.
class TFormatSectOperation : public TSubOperation {
public:
    // In `format`, kUndefinedAttr (and 255 for the break kind) keeps a
    // section's own value; EqualWidth -1 keeps equal widths only where a
    // section already has several equal columns.
    TFormatSectOperation(TDoc& doc, const TFragment& range, const TSectionFormat& format);
    void Undo() override;

    std::vector<TSectionFormat> Blocks;
    TFragment Range{};
};

// Everything but the sections' identities exchanged between two sections.
class TExchangeSectFormattingOperation : public TSubOperation {
public:
    TExchangeSectFormattingOperation(TDoc& doc, TSection& a, TSection& b)
        : TSubOperation(doc), SectionA(&a), SectionB(&b) {}
    void Undo() override;

    TSection* SectionA;
    TSection* SectionB;
};

// What a section carries besides its place: all of it is copied and restored together.
struct TSectionState {
    TSectionFormat Format;
    TPageParams PageParams;
    THeaderFooterSlots Slots{};
    uint8_t PageNumberFormat = 0;
    int32_t PageNumberStart = -1;
    TNoteSettings Footnotes;
    TNoteSettings Endnotes;
};
TSectionState SectionStateOf(const TSection& section);
void SetSectionState(TSection& section, const TSectionState& state);

// The source's whole formatting given to the target; undo restores the target's own.
class TAssignSectOperation : public TSubOperation {
public:
    TAssignSectOperation(TDoc& doc, TSection& target, TSection& source)
        : TSubOperation(doc), Target(&target), Source(&source) {}
    void Undo() override;
    void Redo() override;

    TSectionState Saved;
    TSection* Target;
    TSection* Source;

private:
    void MarkFromLowerSection();
};

// A section's six header/footer references.
class TChangeSectHeadersOperation : public TSubOperation {
public:
    TChangeSectHeadersOperation(TDoc& doc, TSection& section, const THeaderFooterSlots& headers)
        : TSubOperation(doc), Section(&section), Headers(headers) {}
    void Undo() override;

    TSection* Section;
    THeaderFooterSlots Headers;
};

// The kind of the section break that ends a paragraph.
class TChangeSectBreakOperation : public TSubOperation {
public:
    TChangeSectBreakOperation(TDoc& doc, uint8_t kind, int32_t paragraph)
        : TSubOperation(doc), Paragraph(paragraph), Kind(kind) {}
    void Undo() override;

    int32_t Paragraph;
    uint8_t Kind;
};

// The page-numbering pairs (number style, first number) of the sections of a
// range, one per section in section order; each swap exchanges them with the
// sections' own.
class TFormatPageNumberOperation : public TSubOperation {
public:
    // One copy of the pair per section of the range.
    TFormatPageNumberOperation(TDoc& doc, std::pair<int32_t, int32_t> numbering, const TFragment& range);
    void Undo() override;

    std::vector<std::pair<int32_t, int32_t>> Numbering;
    TFragment Range{};
};
