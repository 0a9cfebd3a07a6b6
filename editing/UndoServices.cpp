#include "editing/UndoServices.h"

#include "document/Document.h"
#include "document/Selection.h"


namespace {

void InstallDefaults(TUndoServices& s) {
    s.IsProgressActive = [] { return false; };
    s.StartProgress = [](int32_t total, const std::string& text) {
        TDocShellServices& shell = DocShellServices();
        shell.SetStatusText(text);
        shell.StartProgress(total);
    };
    s.UpdateProgress = [](int32_t done) { DocShellServices().UpdateProgress(done); };
    s.EndProgress = [](bool) {};
    s.InvalidateUI = [] { DocShellServices().InvalidateUI(); };
    s.UpdateUI = [] { DocShellServices().InvalidateUI(); };
    s.ActivateAtNextUpkeep = [](TDoc&) {};
}

TUndoServices& Services() {
    static TUndoServices services = [] {
        TUndoServices s;
        InstallDefaults(s);
        return s;
    }();
    return services;
}

} // namespace

TUndoServices& UndoServices() { return Services(); }
void ResetUndoServices() { InstallDefaults(Services()); }

