#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class TControl;
}

// A control holds exact text; the program's 8-bit text (a document's, a
// language's lists) is in a code page of its own. A dialog crosses between
// the two only here, naming the code page, so that the 8-bit text is never
// read as UTF-8 or in the controls' code page by mistake. Code page 0 is the
// program's code page.
std::string ControlTextIn(const platform::TControl& control, uint32_t codePage);
void SetControlTextIn(platform::TControl& control, std::string_view text, uint32_t codePage);
// Tool tips and message boxes take UTF-8: a control's text and 8-bit text
// of a code page go there through these.
std::string ControlTextUtf8(const platform::TControl& control);
std::string CodePageTextUtf8(std::string_view text, uint32_t codePage);
void SetControlHintIn(platform::TControl& control, std::string_view hint, uint32_t codePage);
