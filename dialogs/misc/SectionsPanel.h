#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The section panel's property box: a small marked-up hypertext laid out in
// lines, with links that carry action codes.

// Markup bytes of the property text.
enum TSectPropByte : uint8_t {
    kSpLink = 1,        // opens or closes a clickable link
    kSpCodeStart = 2,   // the hidden action code runs from here ...
    kSpCodeEnd = 3,     // ... to here
    kSpTarget = 4,      // opens or closes a double-click target
    kSpExpanded = 5,    // group boxes
    kSpCollapsed = 6,
    kSpUnchecked = 7,   // check boxes
    kSpChecked = 8,
    kSpBold = 9,
    kSpGrey = 11,
    kSpLineEnd = 13,
};

struct TSectPropFontState {
    bool Bold = false;
    bool Link = false;
    bool Grey = false;
    bool operator==(const TSectPropFontState&) const = default;
};

struct TSectPropLine {
    int32_t Start = 0;  // index of its first character
    int32_t Length = 0;
    std::vector<int32_t> Widths; // one per character; 0 for markup
    TSectPropFontState StartState;
};

struct TSectPropHLink {
    bool Inactive = false; // a double-click target (byte 4)
    int32_t Start = 0;     // 1-based position of the opening byte
    int32_t End = 0;       // 1-based position of the closing byte
    int32_t Code = 0;
};

// The pixel width of a text character in the given font state.
using TSectPropMeasure = std::function<int32_t(uint8_t c, const TSectPropFontState& state)>;

// Breaks the text into lines no wider than `width`; a space is the only
// break opportunity and byte 13 ends a line.
std::vector<TSectPropLine> BuildSectPropLines(const std::string& text, int32_t width, const TSectPropMeasure& measure);
// The links of the text, alternately opened and closed by bytes 1 and 4.
std::vector<TSectPropHLink> ScanSectPropLinks(const std::string& text);
// The link under a point of the box: the line from y, the character from x
// (text starting at x = 5, lines at y = 4); -1 for none, else the index of
// the last link in the list whose range holds that character.
int32_t SectPropLinkAt(const std::vector<TSectPropLine>& lines, const std::vector<TSectPropHLink>& links,
                       int32_t topLine, int32_t lineHeight, int32_t x, int32_t y);
// The hint of an active link's code; empty for none.
std::string SectPropLinkHint(int32_t code);
// Whether the pointer shows the finger over an active link of that code.
bool SectPropLinkShowsFinger(int32_t code);
