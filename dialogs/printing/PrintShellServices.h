#pragma once

#include <functional>
#include <memory>
#include <string>

class TDoc;

// What the print job and the page settings dialog ask of the shell, which
// installs these at start-up. Until then a selection cannot be printed on
// its own, the windows are left as they are and no template is changed.
struct TPrintShellServices {
    // A working document holding the selection of `source`; null when none.
    std::function<std::unique_ptr<TDoc>(TDoc& source)> SelectionDocument;
    // Before the pages are sent: the windows show a snapshot, the main
    // window takes no input.
    std::function<void()> BeginPrinting;
    // After the job: the main window works again and every document window
    // is laid out and painted anew.
    std::function<void(TDoc& printed)> EndPrinting;
    // Asks the question; on Yes runs the change on the default template
    // document and saves it. True when it was saved.
    std::function<bool(const std::string& question, const std::function<void(TDoc&)>& change)>
        ApplyToDefaultTemplate;
};

TPrintShellServices& PrintShellServices();
void ResetPrintShellServices();
