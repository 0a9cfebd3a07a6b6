#pragma once

#include "foundation/text/Formats.h"

#include <cstdint>
#include <functional>
#include <string>

// Readable text of what a character and a paragraph format set: "bold;
// italic; font color: red". Undefined slots are left out, so the own formats
// of a style or a search pattern name only what they set.

// Whether an undefined font and size are described from the default
// character format instead of being left out.
enum class TFontAndSize { IfDefined, Always };

// The items in slot order, characters first, joined by the separator ("; "
// for styles, ", " for the find window). Lengths are in the user's
// measurement unit.
std::string DescribeFormat(const TCharFormat& charFormat, const TParFormat& parFormat,
                           const std::string& separator, TFontAndSize fontAndSize);

// The row of an underline code in the table of described underline kinds; -1
// for a code that is not in it.
int UnderlineKindIndex(int32_t code);

// What the descriptions and the styles ask of a document's automatic lists.
// The lists module installs these; until it exists no handle names a list.
struct TAutoListQueries {
    // 0 single-level bulleted, 1 single-level numbered, 2 outline; -1 when the
    // handle names no list.
    std::function<int32_t(TAutoListHandle list)> Kind;
    // Slots 0 and 1 of the level's paragraph format; false when unknown.
    std::function<bool(TAutoListHandle list, int32_t level, int32_t& firstIndent, int32_t& leftIndent)>
        LevelIndents;
};
// Empty members fall back to the defaults above.
void SetAutoListQueries(TAutoListQueries queries);
int32_t AutoListKind(TAutoListHandle list);
bool AutoListLevelIndents(TAutoListHandle list, int32_t level, int32_t& firstIndent, int32_t& leftIndent);
