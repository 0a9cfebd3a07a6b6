#pragma once

#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <functional>

class TDoc;
class TLine;
class TPage;

// What the view asks of the shell.
struct TViewServices {
    // The document registry's no-paint flag: while it is set no view paints.
    std::function<bool()> NoPaint;
};

TViewServices& ViewServices();
// Puts every default back.
void ResetViewServices();

// Lays out pages until the document has at least `pageCount` of them or
// pagination is complete.
void PaginateToPageCount(TDoc& doc, int32_t pageCount);
// The zoomed x of the line's character n from the text's left edge, where
// the line painter draws it.
int32_t ZoomedCharX(TLine& line, int32_t n);
// Where a laid-out line's text starts in the view (page, margin, column and
// indent, zoomed), the origin that ZoomedCharX counts from; the caret point
// uses the same. 0 for a line without a page.
int32_t LineOriginX(TDoc& doc, TLine& line);
// The view y of the line's top; 0 for a line without a page.
int32_t LineTopY(TDoc& doc, const TLine& line);

// The one caret of the program, drawn by the view: its shape (solid, or the
// caret bitmap for a slanted caret), where it stands in window pixels and
// whether it is drawn now. It blinks by being drawn again (XOR) every
// BlinkInterval milliseconds while it is shown; the window's timer calls
// Blink, and its paint event calls Draw when IsDrawn.
class TSystemCaret {
public:
    void Create(const TDoc* owner, int32_t width, int32_t height, bool slanted);
    void Destroy();
    void SetPos(platform::TPoint pos) { m_pos = pos; }

    // XOR-draws the shape once; drawing twice restores the pixels.
    void Draw(platform::TDeviceContext& dc) const;
    // Flips the drawn state and draws.
    void Blink(platform::TDeviceContext& dc);
    // The desktop's cursor flash time; 0 means the caret does not blink.
    static int32_t BlinkInterval();

    bool Exists() const { return m_owner != nullptr; }
    const TDoc* Owner() const { return m_owner; }
    platform::TPoint Pos() const { return m_pos; }
    platform::TPoint Size() const { return m_size; }
    bool IsSlanted() const { return m_slanted; }
    bool IsDrawn() const { return m_drawn; }

private:
    const TDoc* m_owner = nullptr;
    platform::TPoint m_pos;
    platform::TPoint m_size;
    bool m_slanted = false;
    bool m_drawn = false;
};

TSystemCaret& SystemCaret();
