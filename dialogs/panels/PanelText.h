#pragma once

#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"

#include <cstdint>
#include <string>

// Text helpers shared by the control board's panels.

// An 8-bit text of the user's code page as 16-bit text.
std::u16string PanelWide(const std::string& text);
// Folded for comparing names ignoring case under the user's locale.
std::u16string FoldPanelName(const std::string& text);
// The width of a caption in the panels' face (Arial, 8 points).
int32_t PanelTextWidth(const std::string& text);
// The panels' face: Arial, 8 points, regular or bold.
platform::TFontRef PanelFont(bool bold);
// A one-pixel frame just inside the rectangle.
void FramePanelRect(platform::TDeviceContext& dc, const platform::TRect& rect, platform::TColorRef color);
