#include "document/Page.h"

#include "document/Document.h"

TPage::TPage(TDoc* document, int32_t pageIndex) : Document(document), PageIndex(pageIndex) {}

TPage::~TPage() {
    for (TLine* line : Lines)
        if (line && line->Page == this)
            line->Page = nullptr;
}

TSection* TPage::Section() const {
    if (!Document || Lines.empty() || !Lines.front()->Par)
        return nullptr;
    return &Document->SectionOfParagraph(Lines.front()->Par->Index);
}
