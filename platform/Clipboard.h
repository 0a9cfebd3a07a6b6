#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The desktop's clipboard. Text goes in and out as UTF-8 ("text/plain;
// charset=utf-8"); other data by MIME type. Without a running application
// there is no clipboard and the calls do nothing.
namespace platform {

bool ClipboardHasText();
std::string ClipboardText();
void SetClipboardText(const std::string& utf8);

// Called on the UI thread whenever the clipboard's content changes, by this
// program or another. One handler; null removes it.
void SetClipboardChangeHandler(std::function<void()> handler);
// The handler in place, so that a viewer that takes the place for a while
// can pass each change on and put it back.
const std::function<void()>& ClipboardChangeHandler();

// Data offered by MIME type: the clipboard, or what a drag brings. Formats
// lists the types in the offerer's order; Data reads one (empty when it is
// not offered or cannot be read).
class TMimeSource {
public:
    virtual ~TMimeSource() = default;
    virtual std::vector<std::string> Formats() const = 0;
    virtual std::string Data(const std::string& type) const = 0;
    // The URLs of a text/uri-list, decoded; empty without one.
    virtual std::vector<std::string> Urls() const { return {}; }
};

// One format of the data this program offers.
struct TMimeItem {
    std::string Type;
    std::string Bytes;
};

// A desktop data object (a QMimeData) as a source, for as long as it lives.
std::unique_ptr<TMimeSource> MimeSourceOf(const void* mimeData);

// The clipboard as a source; null without a clipboard.
std::unique_ptr<TMimeSource> ClipboardSource();
// Replaces the clipboard's content with these formats, in this order.
void SetClipboardItems(const std::vector<TMimeItem>& items);
// Whether the clipboard holds what this program put there.
bool ClipboardOwned();
void ClearClipboard();

// Any picture format the desktop reads (PNG, JPEG, BMP, GIF) as PNG bytes;
// empty when the bytes are no picture.
std::string PictureToPng(const std::string& bytes);

} // namespace platform
