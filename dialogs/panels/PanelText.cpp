/*
 * Converts, folds and measures panel texts and draws frames.
 */
#include "dialogs/panels/PanelText.h"

#include "foundation/text/CodePages.h"
#include "platform/Environment.h"
#include "platform/FontEngine.h"
#include "platform/Locale.h"

std::u16string PanelWide(const std::string& text) { return AnsiToWide(text, UserCodePage); }

std::u16string FoldPanelName(const std::string& text) {
    return platform::LowerCase(PanelWide(text), platform::UserLocaleTag());
}

platform::TFontRef PanelFont(bool bold) {
    platform::TFontRequest request;
    // 8 × 96 / 72 is 10.67, rounded to 11; by the Windows convention a negative height excludes
    // internal leading.
    request.Height = -11; // 8 points at 96 pixels per inch
    request.FaceName = "Arial";
    request.Weight = bold ? 700 : 400;
    return platform::MakeFont(request);
}

int32_t PanelTextWidth(const std::string& text) {
    platform::TFontRef font = PanelFont(false);
    // Without a font the width is estimated at 6 pixels a byte, so 10 bytes give 60.
    return font ? font->TextWidth(PanelWide(text)) : int32_t(text.size()) * 6;
}

void FramePanelRect(platform::TDeviceContext& dc, const platform::TRect& r, platform::TColorRef color) {
    dc.FillRect({r.Left, r.Top, r.Right, r.Top + 1}, color);
    // Right and bottom are exclusive: a bottom of 5 puts this line at 4.
    dc.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, color);
    dc.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, color);
    dc.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, color);
}
