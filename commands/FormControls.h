/*
 * Builds a control with the given parent as both its constructor argument and its parent control,
 * then sets its bounds; the button helper goes through the same path, adds a caption and defaults
 * to a height of 25.
 */
#pragma once

#include "platform/Controls.h"

#include <string>

// Placing the controls of the commands' own dialogs.
namespace form_controls {

template <class T> T* Make(platform::TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

inline platform::TButton* MakeButton(platform::TWinControl* parent, const std::string& caption, int left, int top,
                                     int width, int height = 25) {
    auto* button = Make<platform::TButton>(parent, left, top, width, height);
    button->SetCaption(caption);
    return button;
}

} // namespace form_controls
