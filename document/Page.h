#pragma once

#include "document/Line.h"
#include "foundation/Memory.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <vector>

class TDoc;
class TSection;

// One laid-out page in print layout, or one stretch between page breaks in
// draft view. The page lists its lines; their paragraphs own them.
class TPage {
public:
    TPage(TDoc* document, int32_t pageIndex);
    // Clears the page of every line it lists.
    ~TPage();
    TPage(const TPage&) = delete;
    TPage& operator=(const TPage&) = delete;

    int32_t Column = -1;           // a column page while pagination fills columns
    TDoc* Document = nullptr;
    std::vector<TLine*> Lines;     // in page-slot order
    std::vector<TLine*> MainLines;
    std::vector<TLine*> FootnoteLines;
    std::vector<TLine*> EndnoteLines;
    int32_t PageIndex = 0;
    platform::TRect ViewRect{};    // zoomed pixels in the document view
    int32_t PageWidth = 0;         // twips
    int32_t PageHeight = 0;
    int32_t LeftMargin = 0;
    int32_t BodyHeight = 0;        // unzoomed pixels
    int32_t VisibleHeight = 0;
    int32_t FootnoteAreaHeight = 0;
    int32_t EndnoteAreaHeight = 0;
    int32_t HeaderExtra = 0;
    int32_t FooterExtra = 0;
    TObjectHandle Header = kNoObject; // header and footer fields of the section chain
    TObjectHandle Footer = kNoObject;
    TMemory FootnoteQueue;         // 32-byte fragments of note paragraphs to place
    TMemory EndnoteQueue;
    int32_t WhiteSpaceOffset = 0;

    TSection* Section() const;
};
