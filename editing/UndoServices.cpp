#include "editing/UndoServices.h"

#include "document/Document.h"
#include "document/Selection.h"
#include "editing/Marks.h"
#include "editing/TextSteps.h"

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
    s.UpdateDependentFields = [](TDoc&, const TFragment&) {};
    s.MarkRange = [](TDoc& doc, TObjectHandle mark, TFragment& range) {
        return SelectionServices().MarkRange(doc, mark, range);
    };
    s.RegisterMark = [](TDoc&, TObjectHandle) {};
    s.UnregisterMark = [](TDoc&, TObjectHandle) {};
    s.RebuildMarksIndex = [](TDoc&, int32_t) {};
    s.IsInLinkHistory = [](TDoc&, TObjectHandle) { return false; };
    s.DeleteObject = [](TDoc&, uint32_t) {};
    s.RestartBackgroundSpellcheck = [](TDoc& doc) { DocEditingServices().RestartBackgroundSpellcheck(doc); };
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
    TUndoServices& s = Services();
    s.MarkRange = [](TDoc& doc, TObjectHandle mark, TFragment& range) { return MarkRange(doc, mark, range); };
    // The index finds its marks by scanning the text: a mark that enters or
    // leaves it only makes the index stale.
    s.RegisterMark = [](TDoc& doc, TObjectHandle) { MarkMarksIndexDirty(doc); };
    s.UnregisterMark = [](TDoc& doc, TObjectHandle) { MarkMarksIndexDirty(doc); };
    s.RebuildMarksIndex = [](TDoc& doc, int32_t par) { RebuildMarksIndexForParagraph(doc, par); };
    MarkStepServices().RecordStep = [](TDoc& doc, std::span<TMarkItemChange> changes, bool removesMark) {
        auto step = std::make_unique<TMarkItemsOperation>(doc, changes, removesMark);
        step->Redo();
        // The caller reads the slots the removals found.
        for (size_t i = 0; i < changes.size(); ++i)
            changes[i] = step->Changes[i];
        AddSubOperation(doc, std::move(step));
    };
}
