#pragma once

#include "document/Line.h"
#include "document/TextPos.h"
#include "editing/ClickAndType.h"
#include "platform/DeviceContext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TDoc;

class TDocObject;
class TLine;
class TField;

// What lies under a point of the document window.
enum THitArea : uint8_t {
    kHitText = 0,
    kHitHeader = 1,
    kHitFooter = 2,
    kHitTopMargin = 3,
    kHitSelectionBar = 4,
    kHitBeyondLineEnd = 5,
    kHitBottomMargin = 6,
    kHitOutside = 7,
};

// Areas that a click treats as a click into the text.
inline bool IsTextArea(uint8_t area) {
    return area == kHitText || area == kHitTopMargin || area == kHitSelectionBar || area == kHitBeyondLineEnd ||
           area == kHitBottomMargin;
}

// A caret offset that names a blank character.
constexpr int32_t kBlankOffset = static_cast<int32_t>(0x80000000);

struct THitInfo {
    uint8_t Area = kHitText;
    TTextPos CaretPos;
    int32_t LineX = 0;
    TTextPos CharPos;
    bool OnSelection = false;
    bool OnWebAddress = false;
    TTextSpan WebAddress;
    bool OnObject = false;
    bool InLineHeight = false;
    bool InLineWidth = false;
    TDocObject* Object = nullptr;
    TTextPos HitCharPos;
    platform::TRect ObjectRect{};
    uint8_t Handle = 0;
    bool OnListMarker = false;
    bool OnNoteBand = false;
    bool OnPageGap = false;
    TLine* NoteBandLine = nullptr;
    TObjectHandle NoteRef = kNoObject;
    TObjectHandle NoteNumber = kNoObject;
    bool ClickAndType = false;
    int32_t ClickAndTypeCursor = 0;
    int32_t ClickAndTypePar = 0;
    int32_t ClickAndTypeCount = 0;
    std::array<TClickAndTypeAction, 8> ClickAndTypeActions{};
    // The taken line, for the handlers (not part of the record's meaning).
    TLine* Line = nullptr;
};

// The marks under the point of the latest hit test.
struct THitLists {
    std::vector<TObjectHandle> Fields;
    std::vector<TObjectHandle> Hyperlinks;
    std::vector<TObjectHandle> Contents;
    std::vector<TObjectHandle> NoteRefs;
    std::vector<TObjectHandle> NoteTexts;
    void Clear() {
        Fields.clear();
        Hyperlinks.clear();
        Contents.clear();
        NoteRefs.clear();
        NoteTexts.clear();
    }
};

// The mouse tool mode (0 the normal pointer).
int32_t MouseMode();

// One list of the marks under a point: with the point inside the selection,
// every mark of that kind in the selection, the one under the point first;
// otherwise the one under the point, if any.
void FillHitList(TDoc& doc, bool inSelection, std::vector<TObjectHandle>& list, TObjectHandle found, int32_t kind,
                 int32_t fieldType);

// The character at the offset of the paragraph; 0 outside the document.
uint8_t CharAt(const TDoc& doc, int32_t par, int32_t offset);
// The x of every character edge of the line, from ZoomedCharX's origin.
void LineEdges(TLine& line, std::vector<int32_t>& edges);
// The object that the character at the offset names; null for none.
TDocObject* ObjectAtChar(TDoc& doc, int32_t par, int32_t offset);


// Which of the eight 12-pixel handle boxes of the rectangle holds the point
// (1 top-left .. 8 bottom-right, 0 none); of overlapping boxes the one whose
// centre is nearest, a later one on a tie.
uint8_t ResizeHandleAt(const platform::TRect& object, platform::TPoint point);
// One auto-scroll step for an overshoot of `overshoot` pixels: 5/9, rounded.
int32_t AutoScrollStep(int32_t overshoot);
