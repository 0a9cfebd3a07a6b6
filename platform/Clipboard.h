#pragma once

#include <functional>
#include <string>

// The desktop's clipboard. Text goes in and out as UTF-8 ("text/plain;
// charset=utf-8"); without a running application there is no clipboard and
// the calls do nothing.
namespace platform {

bool ClipboardHasText();
std::string ClipboardText();
void SetClipboardText(const std::string& utf8);

// Called on the UI thread whenever the clipboard's content changes, by this
// program or another. One handler; null removes it.
void SetClipboardChangeHandler(std::function<void()> handler);

} // namespace platform
