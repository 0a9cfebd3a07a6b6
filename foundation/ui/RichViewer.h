#pragma once

#include "foundation/drawing/Colors.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A small read-only view of one paragraph of marked-up 8-bit text, wrapped
// to the view's width and drawn line by line through the service bitmap.
//
// A mark is "^" and one letter; both are consumed and never shown:
//   ^d  default attributes (styles off, automatic colour)
//   ^b ^i ^u ^s  toggle bold, italic, underline, strikeout
//   ^A ^R ^B ^G ^F  automatic, red, blue, green, fuchsia text
//   ^p  ends the line
// Any other letter, or none at the end of the text, is consumed without
// effect, so a "^" itself cannot be shown. Letters are case-sensitive.

struct TSharedFont;

// How every viewer looks; an owner sets it right before it gives its viewer
// a text, and the viewer keeps the look that was in force then.
struct TRichViewerLook {
    int32_t HeaderHeight = 0; // the strip the owner paints above the text; 0 = none
    int32_t Margin = 0;       // above the header and left and right of the text
    TColor BackColor = RgbColor(255, 255, 255);
    int32_t FontSize = 8;     // points
};
TRichViewerLook& RichViewerLook();

// The colour indexes of the marks; the index of a colour mark's letter in
// "dbiusARBGFp" is its colour.
constexpr uint8_t kMarkupAutoColor = 5;
constexpr uint8_t kMarkupRed = 6;
constexpr uint8_t kMarkupBlue = 7;
constexpr uint8_t kMarkupGreen = 8;
constexpr uint8_t kMarkupFuchsia = 9;

struct TMarkupState {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikeout = false;
    uint8_t Color = kMarkupAutoColor;
    bool operator==(const TMarkupState&) const = default;
};

// The text colour of a colour index: the system window-text colour for the
// automatic one.
TColor MarkupTextColor(uint8_t color);

// The font of a state: "Arial" with the state's styles at the size in points
// for the screen's pixels per inch, selected into the service context, where
// the viewers measure and draw. Needs the shared services.
TSharedFont& SelectMarkupFont(const TMarkupState& state, int32_t fontSize);

class TRichViewer;

// One laid-out line. It keeps the state at its start, so that each line can
// be drawn on its own.
struct TMessageLine {
    TRichViewer* Viewer = nullptr;
    TMarkupState State;
    int32_t Start = 0;  // offset in the text
    int32_t Length = 0; // characters covered, marks included
};

// Paints the header strip: the canvas is a bitmap of the viewer's width and
// the header's height, already filled with the background colour.
using THeaderPainter = std::function<void(platform::TDeviceContext& canvas, const platform::TRect& rect)>;

class TRichViewer {
public:
    TRichViewer();
    ~TRichViewer();
    TRichViewer(const TRichViewer&) = delete;
    TRichViewer& operator=(const TRichViewer&) = delete;

    // Lays the text out again when the size or the position changed.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    // Takes the current look, lays the text out and asks for a repaint.
    void SetText(const std::string& text);
    void SetHeaderPainter(THeaderPainter painter) { m_headerPainter = std::move(painter); }
    // The host's repaint; the viewer asks for one whenever its text changes.
    void SetRepaintRequest(std::function<void()> repaint) { m_repaint = std::move(repaint); }

    // Paints the whole viewer (width x height at the context's origin); every
    // pixel of it is covered and nothing outside it is touched. Nothing is
    // painted until a text is set.
    void Paint(platform::TDeviceContext& dc);

    const std::string& Text() const { return m_text; }
    bool HasText() const { return m_textSet; }
    int32_t LineHeight() const { return m_lineHeight; }
    const std::vector<std::unique_ptr<TMessageLine>>& Lines() const { return m_lines; }
    const TRichViewerLook& Look() const { return m_look; }
    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

private:
    void LayOut();
    void PaintLine(const TMessageLine& line, platform::TDeviceContext& canvas);

    std::string m_text;
    bool m_textSet = false;
    THeaderPainter m_headerPainter;
    std::function<void()> m_repaint;
    int32_t m_lineHeight = 0;
    std::vector<std::unique_ptr<TMessageLine>> m_lines;
    TRichViewerLook m_look;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// Has the message window show the explanation of its optional messages in
// this viewer (header 0, margin 4, the tooltip background, 8 points). The
// start-up of the shared services is the place to call it; an explanation
// asked for while the services are not running falls back to plain text.
void InstallRichViewerInMessageWindow();
