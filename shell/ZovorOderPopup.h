#pragma once

#include <cstdint>

class TDoc;

// The word-completion popup of the active document window.
void ShowZovorOderPopup(TDoc& doc);
// Hides the popup and forgets the remembered selection.
void HideZovorOderPopup();
bool IsZovorOderPopupShown();
// After a typed character: the popup with the candidates, or none.
void UpdateZovorOderPopup(TDoc& doc);
// Keys of the document window while the popup is shown; true when the key
// was the popup's.
bool ZovorOderPopupKey(TDoc& doc, uint16_t key);
