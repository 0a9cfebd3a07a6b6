#pragma once

#include "editing/ClipboardServices.h"

#include <memory>
#include <string>

// The clipboard as text: what the desktop's clipboard holds as text pastes
// as UTF-16, and copied text goes to it as UTF-8, so that text moves between
// documents and to and from other programs. Formatted and picture data are
// not kept.
std::unique_ptr<TClipboardService> MakeTextClipboardService();

// Text with its line ends as other programs on this desktop write them: LF
// alone for CR and for CR LF.
std::u16string ToDesktopLines(const std::u16string& text);

// Leaves UTF-8 text on the installed clipboard (the links' copy address).
void PutTextOnTextClipboard(const std::string& utf8);
