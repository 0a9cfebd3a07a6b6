#pragma once

#include <cstddef>
#include <cstdint>

// The messages the user can silence with "Do not ask again". Each number has
// a default text (with the placeholders its caller fills in) and the button
// set it is shown with. Numbers 11, 17 and 47 are unused: no text, no buttons.
struct TOptionalMessage {
    uint16_t Buttons;
    const char* Text; // 8-bit text; "\r" breaks a line
};

constexpr size_t kOptionalMessageCount = 51;

// The row of that number; a number outside 0 to 50 throws std::out_of_range.
const TOptionalMessage& OptionalMessage(size_t number);
