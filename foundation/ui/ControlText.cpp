/*
 * Carries text between controls, which hold 16-bit text, and 8-bit strings in a code page named by
 * the caller. Text bound for UTF-8 is widened from its code page first, since the UTF-8 encoder
 * takes 16-bit text.
 */
#include "foundation/ui/ControlText.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "platform/Controls.h"
#include "platform/Toolbar.h"

std::string ControlTextIn(const platform::TControl& control, uint32_t codePage) {
    std::string text;
    WideToAnsi(control.WideText(), codePage, text);
    return text;
}

void SetControlTextIn(platform::TControl& control, std::string_view text, uint32_t codePage) {
    control.SetWideText(AnsiToWide(text, codePage));
}

std::string ControlTextUtf8(const platform::TControl& control) { return WideToUtf8(control.WideText()); }

std::string CodePageTextUtf8(std::string_view text, uint32_t codePage) { return WideToUtf8(AnsiToWide(text, codePage)); }

void SetControlHintIn(platform::TControl& control, std::string_view hint, uint32_t codePage) {
    platform::SetControlHint(control, CodePageTextUtf8(hint, codePage));
}
