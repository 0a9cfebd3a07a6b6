#pragma once

#include "editing/SearchPattern.h"

#include <cstdint>
#include <string>

// The four buttons under each box of the find and replace window, in order.
enum class TSearchFormatPart : uint8_t { Font, Language, Paragraph, Style };
constexpr int kSearchFormatPartCount = 4;

// The command a button stands for: its picture and, in the replace panel, an
// id one higher.
int32_t SearchFormatCommand(TSearchFormatPart part, bool replace);

// What the button's hint says of the format it edits.
std::string SearchFormatHint(TSearchFormatPart part, bool replace, const TFindFormat& format);
