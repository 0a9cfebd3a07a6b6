#pragma once

#include "document/TextPos.h"
#include "editing/Operations.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <memory>
#include <vector>

class TDoc;

// What a page-settings step exchanges.
enum TPageParamsMode : uint8_t {
    kPageLeftMargin = 0,
    kPageRightMargin = 1,
    kPageTopMargin = 2,
    kPageBottomMargin = 3,
    kPageHeaderDistance = 4,
    kPageFooterDistance = 5,
    kPageTurn = 6,  // nothing given: the page turns to the other orientation
    kPageWhole = 7, // every setting
};

// The settings fields of a page record: everything but the pixel caches
// and the text width, which follow from the rest.
bool PageSettingsEqual(const TPageParams& a, const TPageParams& b);

// The page settings of the sections of a range, one record per section in
// section order. Each swap exchanges them with the sections' own.
class TChangePageParamsOperation : public TSubOperation {
public:
    explicit TChangePageParamsOperation(TDoc& doc) : TSubOperation(doc) {}
    void Undo() override;

    std::vector<TPageParams> Params;
    TFragment Range{};
    uint8_t Mode = kPageWhole;
};

// What the tab command asks: the default interval the document is to have
// (callers that change only the tab table pass the current one) and the tab
// table of the tab store for the paragraphs (0x80000000 leaves their tabs).
// The fragments are the command's own business.
struct TTabChange {
    int32_t DefaultTab = 720;
    int32_t TabTable = kUndefinedAttr;
    const TCompoundFragment* Fragments = nullptr;
};

// The default tab interval, and a tab table for the paragraphs of some
// fragments. The first run formats the paragraphs inside an operation of its
// own; later runs replay that operation, whose steps are swaps.
class TFormatTabsOperation : public TSubOperation {
public:
    // Keeps its own copy of the change's fragments (a caret at 0, 0 when none).
    TFormatTabsOperation(TDoc& doc, const TTabChange& change);
    void Undo() override;

    std::unique_ptr<TOperation> Inner;
    uint8_t Applied = 0;
    int32_t DefaultTab = 720;
    int32_t TabTable = kUndefinedAttr;
    TCompoundFragment Fragments;
};

// Makes the shared tab store build the next paragraph's stops afresh.
void ForgetLastTabTable();
