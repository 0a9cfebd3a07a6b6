/*
 * Breaks a string with embedded markup bytes into lines, finds the links in it and tells which
 * link lies under a point, with a hint and a cursor choice for its code. BuildSectPropLines stores
 * one width for each byte, markup included, so an index into a line's widths is also an offset
 * into the text. SectPropLinkAt relies on this to compare a pixel position with the ranges from
 * ScanSectPropLinks, so lines and links must be built from the same text.
 */
#include "dialogs/misc/SectionsPanel.h"

namespace {

constexpr int32_t kBoxWidth = 12;
constexpr int32_t kCheckBoxWidth = 16;
constexpr uint8_t kNoBreakSpace = 160;

// The width of one character, switching the font state on markup bytes;
// `inCode` is true between a code's opening 2 and its closing 3.
int32_t Advance(uint8_t c, TSectPropFontState& state, bool& inCode, const TSectPropMeasure& measure) {
    // Inside a code nothing has a width or switches the font, whatever the byte; the closing byte
    // itself still counts as part of the code.
    if (inCode) {
        if (c == kSpCodeEnd)
            inCode = false;
        return 0;
    }
    switch (c) {
    case kSpLink: state.Link = !state.Link; return 0;
    case kSpCodeStart: inCode = true; return 0;
    case kSpTarget:
    case kSpCodeEnd:
    case kSpLineEnd: return 0;
    case kSpExpanded:
    case kSpCollapsed: return kBoxWidth;
    case kSpUnchecked:
    case kSpChecked: return kCheckBoxWidth;
    case kSpBold: state.Bold = !state.Bold; return 0;
    case kSpGrey: state.Grey = !state.Grey; return 0;
    // A no-break space is measured as a space, but the line breaking does not see it as one, so no
    // line is broken there.
    default: return measure(c == kNoBreakSpace ? uint8_t(' ') : c, state);
    }
}

const char* const kSlotWords[6] = {"header", "header", "footer", "footer", "header", "footer"};

} // namespace

std::vector<TSectPropLine> BuildSectPropLines(const std::string& text, int32_t width, const TSectPropMeasure& measure) {
    std::vector<TSectPropLine> lines;
    TSectPropFontState state;
    bool inCode = false;
    int32_t pos = 0;
    const int32_t size = static_cast<int32_t>(text.size());
    while (pos < size) {
        TSectPropLine line;
        line.Start = pos;
        // Lets a line be drawn by itself, without going through the text before it.
        line.StartState = state;
        int32_t used = 0;
        int32_t breakAt = -1;
        TSectPropFontState breakState;
        bool breakInCode = false;
        while (pos < size) {
            const uint8_t c = uint8_t(text[size_t(pos)]);
            // Works on copies, so a character that does not fit leaves the state untouched and is
            // measured again on the next line.
            TSectPropFontState next = state;
            bool nextInCode = inCode;
            const int32_t w = Advance(c, next, nextInCode, measure);
            // A line takes at least one byte even if that is too wide, or the loop would never
            // advance.
            if (used + w > width && !line.Widths.empty()) {
                // Goes back to just after the last space, restoring the state held there. With
                // characters 10 wide and a width of 50, "ab cdefg" overflows at "e", so the first
                // line keeps "ab " and the second starts at "c". Without a space the break falls
                // before the character that did not fit.
                if (breakAt > line.Start) {
                    line.Widths.resize(size_t(breakAt - line.Start));
                    pos = breakAt;
                    state = breakState;
                    inCode = breakInCode;
                }
                break;
            }
            line.Widths.push_back(w);
            used += w;
            state = next;
            inCode = nextInCode;
            ++pos;
            // The line end stays in its line as a byte of no width. One at the very end of the
            // text adds no empty line after it.
            if (c == kSpLineEnd && !inCode)
                break;
            if (c == ' ' && !inCode) {
                breakAt = pos;
                breakState = state;
                breakInCode = inCode;
            }
        }
        line.Length = static_cast<int32_t>(line.Widths.size());
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<TSectPropHLink> ScanSectPropLinks(const std::string& text) {
    std::vector<TSectPropHLink> links;
    // Links and targets are tracked apart, so one may lie inside the other. The same byte opens
    // and closes a range, and an index is kept because the vector may move as it grows.
    bool open[2] = {false, false};
    size_t openIndex[2] = {0, 0};
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c != kSpLink && c != kSpTarget)
            continue;
        const int kind = c == kSpTarget ? 1 : 0;
        if (!open[kind]) {
            TSectPropHLink link;
            link.Inactive = kind == 1;
            // Positions count from 1. An opening byte at index 4 gives Start 5, and a closing byte
            // at index 15 gives End 16.
            link.Start = int32_t(i) + 1;
            // The code is the number between the 2 after the opening byte and the next 3.
            if (i + 1 < text.size() && uint8_t(text[i + 1]) == kSpCodeStart) {
                const size_t end = text.find(char(kSpCodeEnd), i + 2);
                if (end != std::string::npos) {
                    int32_t code = 0;
                    for (size_t k = i + 2; k < end; ++k)
                        if (text[k] >= '0' && text[k] <= '9')
                            code = code * 10 + (text[k] - '0');
                    link.Code = code;
                }
            }
            links.push_back(link);
            openIndex[kind] = links.size() - 1;
            open[kind] = true;
        } else {
            links[openIndex[kind]].End = int32_t(i) + 1;
            open[kind] = false;
        }
    }
    return links;
}

int32_t SectPropLinkAt(const std::vector<TSectPropLine>& lines, const std::vector<TSectPropHLink>& links,
                       int32_t topLine, int32_t lineHeight, int32_t x, int32_t y) {
    if (lineHeight <= 0 || y < 4)
        return -1;
    const int32_t index = (y - 4) / lineHeight + topLine;
    if (index < 0 || index >= int32_t(lines.size()))
        return -1;
    const TSectPropLine& line = lines[size_t(index)];
    int32_t left = 5;
    int32_t character = -1;
    for (int32_t k = 0; k < line.Length; ++k) {
        const int32_t w = line.Widths[size_t(k)];
        if (w > 0 && x >= left && x < left + w) {
            character = line.Start + k;
            break;
        }
        left += w;
    }
    if (character < 0)
        return -1;
    const int32_t position = character + 1; // 1-based like the links
    // Searched from the end, so where ranges overlap the one opened last wins.
    for (int32_t i = int32_t(links.size()) - 1; i >= 0; --i)
        if (position > links[size_t(i)].Start && position <= links[size_t(i)].End)
            return i;
    return -1;
}

std::string SectPropLinkHint(int32_t code) {
    if (code == 6 || code == 7)
        return "Click to change break type";
    if (code == 8)
        return "Click to change column settings of highlighted section";
    if (code == 9)
        return "Click to change paper format of highlighted section";
    if (code == 10)
        return "Click to change page margins of highlighted section";
    if (code == 13)
        return "Click to change page numbering options of highlighted section";
    if (code >= 14 && code <= 37) {
        // Six slots of four actions each: code 23 is 9 past the first, so slot 2 and action 1,
        // "Click to view footer".
        const std::string word = kSlotWords[(code - 14) / 4];
        static const char* const kActions[4] = {"Click to create %s for highlighted section", "Click to view %s",
                                                "Click to create own %s for highlighted section", "Click to delete %s"};
        std::string hint = kActions[(code - 14) % 4];
        // Every action text must contain "%s", as replace throws when find comes back
        // empty-handed.
        hint.replace(hint.find("%s"), 2, word);
        return hint;
    }
    if (code == 40 || code == 41)
        return "Click to change the footnote/endnote options";
    // Section links start at 42, which stands for Section 1.
    if (code >= 42)
        return "Click to highlight Section " + std::to_string(code - 41);
    return {};
}

bool SectPropLinkShowsFinger(int32_t code) {
    // Excludes exactly the codes for which SectPropLinkHint returns no text, so the two lists have
    // to change together.
    return !(code <= 5 || code == 11 || code == 12 || code == 38 || code == 39);
}
