#pragma once

#include "document/TextPos.h"
#include "editing/Operations.h"

#include <cstdint>
#include <utility>
#include <vector>

class TDoc;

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
