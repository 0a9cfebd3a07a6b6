#pragma once

#include "document/TextPos.h"
#include "platform/DeviceContext.h"
#include "shell/ClipLibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TDoc;
namespace platform {
class THintWindow;
class TDeviceContext;
} // namespace platform

// What the text before the caret asks of the clip quick-insert popup: one to
// three asterisks and the beginning of a name. Mode is the number of
// asterisks (1 clips of every folder, 2 folders, 3 clips of the current
// folder); Start the offset of the first asterisk in the text.
struct TClipTyping {
    int32_t Mode = 0;
    std::string Name; // UTF-8
    int32_t Start = 0;
};
// False when no popup is asked for: no asterisk, four or more of them, or
// a name of at most two characters outside mode 3.
bool ParseClipTyping(std::u16string_view before, TClipTyping& typing);

// The popup: a small stay-on-top list under the caret that never takes the
// focus; the document window steers it (arrows, Enter, Esc).
class TReplaceClipFileNameForm {
public:
    TReplaceClipFileNameForm();
    ~TReplaceClipFileNameForm();

    TClipMatches Items;
    int32_t ItemIndex = 0;
    bool Thumbnails = false;
    // From the first asterisk to the caret: what Enter and Esc delete.
    TFragment Range{};
    bool HasRange = false;

    bool ListsFolders() const { return !Items.empty() && !Items.front().first.empty() && Items.front().first.back() == '/'; }
    std::string Label() const;
    int32_t ItemHeight() const { return Thumbnails ? 40 : 16; }
    int32_t VisibleRows() const;
    void SetItems(TClipMatches items);
    void MoveHighlight(int32_t delta);
    void ShowAt(int32_t x, int32_t y, int32_t caretTop);
    void Hide();
    bool Visible() const;
    void Paint(platform::TDeviceContext& dc);
    platform::THintWindow& Window() { return *m_window; }
    // The popup is as wide as the label and the preview button beside it.
    int32_t Width() const;
    int32_t Height() const;
    // The preview button: drawn beside the label while the list holds clips.
    bool PreviewBtnShown() const { return !Items.empty() && !ListsFolders(); }
    platform::TRect PreviewBtnRect() const;
    // Shows the highlighted clip at its own size (a picture fitted).
    void PreviewBtnClick();

private:
    std::unique_ptr<platform::THintWindow> m_window;
};

// With nil, refreshes the popup for the text before the active document's
// caret; with a folder, lists that folder's clips.
void ShowClipPopup(TClipLibFolder* folder);
void HideClipPopup();
bool IsClipPopupShown();
// Null before the first showing.
TReplaceClipFileNameForm* ClipPopup();
void FreeClipPopup();
// Keys of the document window while the popup is shown; true when the key
// was the popup's. Enter opens a folder or inserts the clip in place of the
// typed name, as one undo with the typing; Esc removes the typed name.
bool ClipPopupKey(TDoc& doc, uint16_t key);
