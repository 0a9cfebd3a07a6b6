#include "foundation/ui/ControlText.h"

#include "foundation/text/CodePages.h"
#include "platform/Controls.h"

std::string ControlTextIn(const platform::TControl& control, uint32_t codePage) {
    std::string text;
    WideToAnsi(control.WideText(), codePage, text);
    return text;
}

void SetControlTextIn(platform::TControl& control, std::string_view text, uint32_t codePage) {
    control.SetWideText(AnsiToWide(text, codePage));
}
