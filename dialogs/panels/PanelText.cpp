#include "dialogs/panels/PanelText.h"

#include "foundation/text/CodePages.h"
#include "platform/FontEngine.h"
#include "platform/Environment.h"
#include "platform/Locale.h"

std::u16string PanelWide(const std::string& text) { return AnsiToWide(text, UserCodePage); }

std::u16string FoldPanelName(const std::string& text) {
    return platform::LowerCase(PanelWide(text), platform::UserLocaleTag());
}

int32_t PanelTextWidth(const std::string& text) {
    platform::TFontRequest request;
    request.Height = -11; // 8 points at 96 pixels per inch
    request.FaceName = "Arial";
    platform::TFontRef font = platform::MakeFont(request);
    return font ? font->TextWidth(PanelWide(text)) : int32_t(text.size()) * 6;
}
