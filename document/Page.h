#pragma once

#include "document/Line.h"
#include "foundation/base/Memory.h"
#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;
class TPar;
class TSection;

// A position given as "every paragraph" to TPage::Paint.
constexpr int32_t kAllParagraphs = INT32_MIN;
// The top DrawHeaderFooter gives when it drew nothing.
constexpr int32_t kNothingDrawn = INT32_MIN;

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
    // Out of the page list, waiting for pagination to take it back or drop
    // it: its lines read as on no page, though it still lists them.
    bool SetAside = false;
    // Whether anything changed the page's lines since it was finished (a
    // line left it or was freed, one it lists was placed or measured again)
    // or it holds lines of columns: pagination then checks each line before
    // it takes the page back, rather than only that its lines follow each
    // other as the paragraphs hold them.
    bool LinesTouched = false;

    TSection* Section() const;

    // Lays the header or footer range out for this page and appends its
    // lines (the range being edited in place stays on the page so).
    void LayoutHeaderFooter(TObjectHandle field);
    // Lays the range out with this page's field values and draws it with the
    // page's top-left corner at (x, y). Top and bottom are those of the lines'
    // rectangles; top is kNothingDrawn when there is nothing.
    void DrawHeaderFooter(platform::TDeviceContext& dc, int32_t x, int32_t y, TObjectHandle field,
                          int32_t& top, int32_t& bottom);
    // The label of a header area, ending just above y, or of a footer area,
    // starting at y; x is the left text edge. Not drawn when it does not fit
    // the text width or the page rectangle.
    void DrawAreaLabel(platform::TDeviceContext& dc, const platform::TRect& pageRect, int32_t x, int32_t y,
                       TObjectHandle field);
    // The label text: "Header", "Odd Page Footer", "Section 2 Header" ...
    // and whether "Same as Previous" goes with it.
    std::string AreaLabel(TObjectHandle field, bool& sameAsPrevious);
    // Draws the page with its top-left corner at (x, y) in device pixels,
    // from the line before the paragraph's first line on the page, or every
    // line with kAllParagraphs.
    void Paint(platform::TDeviceContext& dc, int32_t x, int32_t fromParagraph, int32_t y);

    // The section that decides the page's settings: that of its first
    // main-text or note line, for an empty page the one of the page before.
    TSection& SettingsSection() const;
    // The page settings of that section's sequence.
    const TPageParams& Params() const;
    // Gives every listed line its index as page slot.
    void RenumberSlots();
    // Makes the page as new for another place in the document, keeping the
    // room its lists have; it must list no line that lies on it.
    void Reuse(int32_t pageIndex);
};

// What pagination keeps of the page it starts, as the header and footer
// routines read and write it.
struct TPageHeaderFooterState {
    TDoc* Document = nullptr;
    // Read: the page being started (its index in the page list), the next
    // main-text paragraph to place and the page settings of the current
    // section sequence (null: those of the next paragraph's sequence).
    int32_t PageIndex = 0;
    int32_t NextPar = 0;
    const TPageParams* PageParams = nullptr;
    // Written: how far header and footer reach into the body (unzoomed
    // pixels) and the header and footer fields that apply (none: 0).
    int32_t HeaderExtra = 0;
    int32_t FooterExtra = 0;
    TObjectHandle Header = kNoObject;
    TObjectHandle Footer = kNoObject;
};

// Brings the fields up to date for one page's number and section without an
// undo step, a refresh request or a moved caret.
void UpdateFieldsForPage(TDoc& doc, int32_t pageIndex, TSection* section);

// Whether a section slot of a header holds the range; an unknown range
// counts as a header.
bool IsHeaderField(TDoc& doc, TObjectHandle handle);

// Chooses the header and footer slots of a new page and measures them.
void StartPageHeaderFooter(TPageHeaderFooterState& state);
// How far the header (or footer) of the slot reaches past the top (bottom)
// margin; records the field that applies in the state.
int32_t MeasureHeaderFooter(TPageHeaderFooterState& state, int slot);

// What page drawing and the page view ask of the editing library. Every
// member has a default that does the least: nothing, or "nothing changed".
struct TPageServices {
    // Brings the document's fields up to date for the page values the
    // document holds; returns whether a field result changed.
    std::function<bool(TDoc& doc)> UpdateFields;
    std::function<void(TDoc& doc)> RebuildMarksIndex;
    // On entering print preview: the fields that follow pagination show
    // what will print.
    std::function<void(TDoc& doc)> RefreshPreviewFields;
};
TPageServices& PageServices();
void ResetPageServices();
