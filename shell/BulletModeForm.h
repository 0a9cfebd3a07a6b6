#pragma once

#include "shell/WindowArrangement.h"

class TDocForm;

// The list tools shown beside the caret while list markers are selected.
// Their commands act on the marked paragraphs; the window keeps the mode:
// closing it, a key other than Ctrl, or losing the focus to anything but the
// document ends the selection of markers.
class TBulletModeForm : public TFloatingToolbar {
public:
    TBulletModeForm();
    // Left of the caret's line, at its top; above the line when there is no
    // room on the left. With `keepLeft` the window moves no further right and
    // keeps its top.
    void PlaceAtCaret(bool keepLeft);
    void ButtonClick(int32_t command) override;
    bool InButtonClick = false;

protected:
    void Activate(bool active) override;
};

TBulletModeForm* BulletModeForm();
// Made on first use; shown and placed when hidden or when `reshow`; its
// buttons refreshed.
void ShowBulletModeForm(bool reshow);
// Hides the window without touching the mode (the mode is ending already).
void HideBulletModeForm();
// The main window's refresh: the buttons follow the active document while
// it is in bullet selection; without such a document the window hides and
// every document leaves the mode.
void RefreshBulletModeForm();
void FreeBulletModeForm();
