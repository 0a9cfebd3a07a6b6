#pragma once

#include <array>
#include <cstdint>
#include <functional>

// The system's colour chooser. Colours are RGB values with red in the low
// byte; the custom colours are the chooser's sixteen user slots.
namespace platform {

using TCustomColors = std::array<uint32_t, 16>;

// True on OK, with the chosen colour; the custom colours come back as the
// user left them either way.
bool ChooseColor(uint32_t& color, TCustomColors& custom);

// Takes the chooser's place (tests work it as a person would); an empty
// function restores the real one. Without a display the real one cancels.
using TColorChooser = std::function<bool(uint32_t& color, TCustomColors& custom)>;
void SetColorChooser(TColorChooser chooser);

} // namespace platform
