#pragma once

#include <cstdint>

class TDoc;

// The word-completion popup of the active document window.
void ShowZovorOderPopup(TDoc& doc);
// Hides the popup and forgets the remembered selection.
void HideZovorOderPopup();
bool IsZovorOderPopupShown();
// While a character is typed the popup stays: the caret's move must not
// hide it, since it is brought up to date right after.
class TZovorOderTyping {
public:
    TZovorOderTyping();
    ~TZovorOderTyping();
    TZovorOderTyping(const TZovorOderTyping&) = delete;
    TZovorOderTyping& operator=(const TZovorOderTyping&) = delete;
};
// What moving the caret or running a command does to the popup.
void HideZovorOderPopupUnlessTyping();
// After a typed character: the popup with the candidates, or none.
void UpdateZovorOderPopup(TDoc& doc);
// Keys of the document window while the popup is shown; true when the key
// was the popup's.
bool ZovorOderPopupKey(TDoc& doc, uint16_t key);
