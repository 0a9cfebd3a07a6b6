#pragma once

#include "foundation/drawing/Colors.h"
#include "platform/DeviceContext.h"

#include <cstdint>

// Small drawing helpers shared by the line and page painters, the rulers and
// the dialogs. Coordinates are device pixels. The pixel helpers take the
// ranges "from ... to" with both ends included.

// ---- Geometry and input ----

// The region without the rectangle.
platform::TRegion ExcludeRectFromRegion(const platform::TRect& rect, const platform::TRegion& region);

// Intersects in place. Horizontal first: when nothing is left across, the
// result is false and top and bottom are not touched; otherwise the vertical
// sides are intersected too and the result tells whether anything is left.
bool ClipRectTo(platform::TRect& rect, const platform::TRect& clip);

bool PointsEqual(const platform::TPoint& a, const platform::TPoint& b);

// A rectangle in work-area coordinates (the coordinates of a window's stored
// normal position) moved into screen coordinates.
void WorkspaceToScreenRect(const platform::TRect& rect, platform::TRect& result);

// The mouse position in screen coordinates.
void GetCursorPosition(platform::TPoint& point);

// ---- Colours ----

// The colour laid over a background so that it stays visible there: on a
// dark background a dark colour turns light. The smart text colours of the
// document engine use it.
TColor BlendColorOnBackground(TColor color, TColor background);

// ---- Lines ----

// A pixel at every second x from xFrom while x <= xTo.
void DrawAlternatePixels(platform::TDeviceContext& dc, int32_t xFrom, int32_t xTo, TColor color, int32_t y);
// A pixel at every third x.
void DrawEveryThirdPixel(platform::TDeviceContext& dc, int32_t xFrom, int32_t xTo, TColor color, int32_t y);
// Groups of five pixels in the colours 2, 1, 2, 1, 1 while the group's first
// x is at most xTo (the last group may run up to 4 pixels past xTo).
void DrawDottedHLine(platform::TDeviceContext& dc, int32_t xFrom, int32_t xTo, TColor color1, TColor color2,
                     int32_t y);
// Two pixels, at y and y + 2, every five pixels while y <= yTo.
void DrawDotPairVLine(platform::TDeviceContext& dc, int32_t x, int32_t yFrom, TColor color, int32_t yTo);
// The five-pixel pattern of DrawDottedHLine downwards.
void DrawDottedVLine(platform::TDeviceContext& dc, int32_t x, int32_t yFrom, TColor color1, TColor color2,
                     int32_t yTo);

// A zigzag under text: points every half period, low (base + amplitude) where
// x + phase is a multiple of the period and high elsewhere, drawn as one
// polyline of the given pen width and clipped to the band the wave can reach.
// A period below 2 has no zigzag and draws nothing.
void DrawWavyLine(platform::TDeviceContext& dc, int32_t xFrom, int32_t xTo, TColor color, int32_t penWidth,
                  int32_t amplitude, int32_t period, int32_t phase, int32_t baseY);

// The outline of the rectangle (right and bottom outside it) in 4-pixel
// dashes and 4-pixel gaps, clockwise from the top-left corner, the pattern
// running on round the corners.
void DrawDashedFrame(platform::TDeviceContext& dc, int32_t left, int32_t top, const TSolidBrush& brush,
                     int32_t bottom, int32_t right);

// A groove: the button-shadow colour at y and the button-highlight colour at
// y + 1, from xFrom up to but not including xTo.
void DrawEtchedHLine(platform::TDeviceContext& dc, int32_t xFrom, int32_t xTo, int32_t y);

// Left and top edges in colour 1, right and bottom edges in colour 2; the
// top-right corner pixel belongs to colour 2 and the bottom-left one to colour 1.
void Draw3DFrame(platform::TDeviceContext& dc, const platform::TRect& rect, TColor color1, TColor color2);

// A sample of a character underline kind across the rectangle in the brush
// colour of the device context, as the font dialogs and toolbars show them.
// Kind 0 writes "(None)" and kind 2 "Words only" in the selected font and text
// colour, centred vertically, and horizontally when `centre` is set.
void DrawUnderlineSample(platform::TDeviceContext& dc, const platform::TRect& rect, int32_t underline,
                         bool centre);
