#pragma once

#include "document/Paragraph.h"
#include "document/TextPos.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TDoc;

// Break kinds: how the next section starts after the break that ends a section.
enum TBreakKind : int32_t { kBreakContinuous = 0, kBreakNextPage = 1, kBreakEvenPage = 2, kBreakOddPage = 3 };

constexpr int kMaxColumns = 64;

struct TColumnEntry {
    // Only Width and SpaceAfter are settings; the column geometry fills the rest.
    int32_t Left = 0;
    int32_t Width = 0;
    int32_t SpaceAfter = 0;
    int32_t LeftBound = 0;
    int32_t RightBound = 0;
};

// In a record that describes several sections, ColumnCount, EqualWidth and
// LineBetween are kUndefinedAttr where the sections differ.
struct TSectionFormat {
    int32_t BreakKind = kBreakNextPage;
    int32_t ColumnCount = 1;
    int32_t EqualWidth = 1;
    int32_t Spacing = 720;
    std::array<TColumnEntry, kMaxColumns> Columns{};
    int32_t LineBetween = 0;
};

// Count, equal width and spacing, and for unequal columns every width and spacing.
bool ColumnsEqual(const TSectionFormat& a, const TSectionFormat& b);

// Footnote or endnote settings of a section.
struct TNoteSettings {
    int32_t Position = 0; // 0 end of section, 1 bottom of page, 2 beneath text, 3 end of document
    int32_t NumberFormat = 0;
    int32_t StartNumber = 1;
    uint8_t Restart = 0;  // 0 continuous, 1 each section, 2 each page
    bool operator==(const TNoteSettings&) const = default;
};

enum TNotePosition : int32_t { kNotesEndOfSection = 0, kNotesBottomOfPage = 1, kNotesBeneathText = 2, kNotesEndOfDocument = 3 };

// Header and footer slots.
enum THeaderFooterSlot : int {
    kSlotEvenHeader = 0,
    kSlotHeader = 1, // all or odd pages
    kSlotEvenFooter = 2,
    kSlotFooter = 3,
    kSlotFirstHeader = 4,
    kSlotFirstFooter = 5,
};
constexpr int kHeaderFooterSlotCount = 6;
inline bool IsHeaderSlot(int slot) { return slot == kSlotEvenHeader || slot == kSlotHeader || slot == kSlotFirstHeader; }
using THeaderFooterSlots = std::array<TObjectHandle, kHeaderFooterSlotCount>;

class TSection {
public:
    explicit TSection(TDoc* document);

    // Defaults for everything but the header and footer slots.
    void ResetFormat();
    // Copies everything but the header and footer slots.
    void AssignFormat(const TSection& other);
    // The fragment ends after the section's last paragraph, or at the very end of it.
    bool RangeReachesEnd(const TFragment& fragment) const;

    TDoc* Document;
    int32_t Ordinal = 0;
    int32_t FirstPar = 0;
    int32_t LastPar = 0;
    TSectionFormat Format;
    // Only the first section of a continuous sequence's settings are used.
    TPageParams PageParams;
    // Header/footer ranges in story 3; several sections may share one.
    THeaderFooterSlots Slots{};
    uint8_t PageNumberFormat = 0;  // a FormatNumberAs style
    int32_t PageNumberStart = -1;  // -1 continues from the previous section
    TNoteSettings Footnotes{kNotesBottomOfPage, 0, 1, 0};
    TNoteSettings Endnotes{kNotesEndOfDocument, 2, 1, 0};
    // Read from a file that wrote every setting of the section (its own RTF),
    // so that inserting the file may take them over. Not part of the format.
    uint8_t FullySaved = 0;
};

// The "Apply to" choices of the page, section and note dialogs.
enum TApplyTo : uint8_t {
    kApplyWholeDocument = 0,
    kApplyThisPointForward = 1,
    kApplySelectedText = 2,
    kApplyThisSection = 3,
    kApplySelectedSections = 4,
    kApplyNone = 255,
};
std::string ApplyToText(uint8_t choice);

enum TApplyKind : int { kApplyPageSettings = 0, kApplySectionFormat = 1, kApplyNoteSettings = 2 };

// The start paragraph becomes the first of the start's sequence; the end
// paragraph the last of the end's section, extended over continuous breaks
// while the main text goes on. Offsets stay.
void ExpandRangeToSections(TDoc& doc, const TFragment& range, TFragment& result);

// The choices in dialog order; `choice` becomes the first of them when it was
// 255, or 0 while there is a selection or more than one section.
void FillApplyToChoices(TDoc& doc, int dialogKind, std::vector<uint8_t>& choices, uint8_t& choice);

// What ApplySectionFormatting applies; only the member of its kind is read.
struct TSectionSettings {
    TPageParams PageParams;
    TSectionFormat Format;
    TNoteSettings Footnotes;
    TNoteSettings Endnotes;
    // The formats of footnote and endnote references, footnotes first; none
    // keeps the document's.
    std::optional<std::array<TCharFormat, 2>> NoteRefFormats;
};

// Applies page settings, section formatting or note settings to the sections
// the choice names, as one operation; returns whether anything changed.
bool ApplySectionFormatting(TDoc& doc, uint8_t applyTo, const TFragment* explicitRange,
                            const TSectionSettings& settings, int kind);

// Inserts a continuous section break and removes the empty paragraph it
// would leave beside it. Returns the position after the break.
TTextPos InsertSectionBreakAt(TDoc& doc, TTextPos pos);
