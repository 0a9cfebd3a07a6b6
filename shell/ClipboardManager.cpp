#include "shell/ClipboardManager.h"

// FIXME: nothing is held yet (no Rezudi Dude, no decrypted clipboard data),
// so nothing stops the program from ending.
bool TClipboardManager::CanQuit() { return true; }

TClipboardManager& ClipboardManager() {
    static TClipboardManager manager;
    return manager;
}
