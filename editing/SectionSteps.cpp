#include "editing/SectionSteps.h"

#include "document/Document.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "editing/UndoServices.h"

#include <algorithm>

TFormatPageNumberOperation::TFormatPageNumberOperation(TDoc& doc, std::pair<int32_t, int32_t> numbering,
                                                       const TFragment& range)
    : TSubOperation(doc), Range(range) {
    Numbering.assign(doc.SectionsInRange(range).size(), numbering);
}

void TFormatPageNumberOperation::Undo() {
    const std::vector<TSection*> sections = Doc.SectionsInRange(Range);
    const size_t count = std::min(sections.size(), Numbering.size());
    if (count == 0)
        return;
    // Page numbers count on from the first section changed.
    Doc.MarkParagraphDirty(sections.front()->FirstPar);
    for (size_t i = 0; i < count; ++i) {
        TSection& s = *sections[i];
        const std::pair<int32_t, int32_t> live{s.PageNumberFormat, s.PageNumberStart};
        s.PageNumberFormat = static_cast<uint8_t>(Numbering[i].first);
        s.PageNumberStart = Numbering[i].second;
        Numbering[i] = live;
    }
    UndoServices().InvalidateUI();
}
