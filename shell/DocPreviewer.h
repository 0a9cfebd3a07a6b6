#pragma once

#include "foundation/pictures/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>

class TDoc;

// Opens a document file into a private document and paints its first page
// into a bitmap: the clip library's preview pane and the clip popup's
// preview show clips with it.
class TDocPreviewer {
public:
    TDocPreviewer();
    ~TDocPreviewer();
    TDocPreviewer(const TDocPreviewer&) = delete;
    TDocPreviewer& operator=(const TDocPreviewer&) = delete;

    // Quietly: no question about a file another program holds. A document
    // being read meanwhile keeps its read buffer.
    bool Open(const std::string& fileName, int32_t format);
    // The first page at zoom 100, on the view's background: the page's size
    // plus 20 pixels each way, at least the screen's size.
    void PaintToBitmap(TBitmap& bitmap);
    void Close();

    TDoc* Doc() const { return m_doc.get(); }
    bool Loaded() const { return m_loaded; }
    // The page's rectangle in the painted bitmap.
    int32_t PageLeft = 0, PageTop = 0, PageWidth = 0, PageHeight = 0;

private:
    std::unique_ptr<TDoc> m_doc;
    bool m_loaded = false;
};

// The clip library's crop of a painted page: the rows and columns that hold
// only the page colour are trimmed from each side, keeping a 5-pixel margin
// and at least 10 pixels. The content's horizontal place is reported: 0 left,
// 1 centred (within 3 pixels of the page's centre), 2 right (a smaller
// right margin than left).
TBitmap CropToContent(const TBitmap& page, uint32_t pageColor, int32_t& placement);
