#include "editing/UndoServices.h"

#include "document/Document.h"
#include "document/Selection.h"
#include "editing/Marks.h"
#include "editing/TextSteps.h"
#include "foundation/Seams.h"

#include <memory>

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

void InstallUndoMarkServices() {
    // Every change of mark items becomes an undoable step of the open operation.
    MarkStepServices().RecordStep = [](TDoc& doc, std::span<TMarkItemChange> changes, bool removesMark) {
        auto step = std::make_unique<TMarkItemsOperation>(doc, changes, removesMark);
        step->Redo();
        // The caller reads the slots the removals found.
        for (size_t i = 0; i < changes.size(); ++i)
            changes[i] = step->Changes[i];
        AddSubOperation(doc, std::move(step));
    };
    RecordSeams({"TMarkStepServices.RecordStep"});
}
