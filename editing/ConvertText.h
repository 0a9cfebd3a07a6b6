#pragma once

#include "document/TextPos.h"

#include <cstdint>
#include <functional>

class TDoc;
struct TConvertTextChoice;

// What operation 24 does to the characters of its ranges.
enum TConvertKind : uint8_t {
    kConvertKeyboardLayout = 0, // the characters the same keys give in another layout
    kConvertUpperCase = 1,
    kConvertLowerCase = 2,
    kConvertInvertCase = 3,
    kConvertSentenceCase = 4,
    kConvertHeadingCase = 5,
    kConvertCharset = 6, // the fonts move to another character set; characters stay
};

// Flag of operation 24: the selection is given back afterwards.
constexpr uint16_t kConvertRestoreSelection = 0x0002;

// Operation 24: rewrites the characters of the range (or of every range of
// the fragments) in place, keeping their formats, marks and paragraph formats.
void ConvertText(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                 const TConvertTextChoice* choice, uint16_t flags, uint8_t kind);

// The layout chooser belongs to the language tools, which are built later.
// Until they install theirs, the chooser takes the proposed pair as it is.
struct TConvertTextServices {
    // (source, target) as indexes of the layout manager's list, preselected;
    // true with the chosen pair, false when the user cancels.
    std::function<bool(int32_t& source, int32_t& target)> ChooseKeyLayouts;
};
TConvertTextServices& ConvertTextServices();
void ResetConvertTextServices();

// Installs the routine of operation 24.
void InstallConvertText();
