#pragma once

// The program's clipboard manager: the Rezudi Dude's bank and the clipboard
// history live here.
class TClipboardManager {
public:
    // Before the program ends: saves a modified Rezudi Dude and warns about
    // decrypted text left on the clipboard. False keeps the program running.
    bool CanQuit();
};

TClipboardManager& ClipboardManager();
