#pragma once

#include <functional>

class TDoc;

// What the Print (280) and Page Settings (260) commands ask of the printing
// dialogs, which install them. Until then both do nothing.
struct TCommandPrintServices {
    std::function<void(TDoc& doc)> PrintDocument;
    std::function<void(TDoc& doc)> PageSettings;
};

TCommandPrintServices& CommandPrintServices();
void ResetCommandPrintServices();
