#include "shell/PrintShellLink.h"

#include "dialogs/printing/PrintShellServices.h"
#include "document/Document.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/RezudiDude.h"

namespace {

template <class TVisit>
void ForEachDocForm(TVisit visit) {
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry)
        return;
    for (const auto& doc : registry->Documents())
        if (auto* form = dynamic_cast<TDocForm*>(doc->Window()))
            visit(*form);
}

} // namespace

void InstallPrintShellServices() {
    TPrintShellServices& services = PrintShellServices();
    services.SelectionDocument = [](TDoc& source) -> std::unique_ptr<TDoc> {
        TRezudiDude bank(&source);
        bank.AppendSelection(source);
        if (!bank.HasContent())
            return nullptr;
        return std::move(bank.Doc);
    };
    services.BeginPrinting = [] { ForEachDocForm([](TDocForm& form) { form.TakePrintSnapshot(); }); };
    services.EndPrinting = [](TDoc&) {
        ForEachDocForm([](TDocForm& form) { form.DropPrintSnapshot(); });
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->RelayoutAll();
        if (TMainForm* form = GetMainForm())
            form->InvalidateUI();
    };
    services.ApplyToDefaultTemplate = [](const std::string& question, const std::function<void(TDoc&)>& change) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->ApplyToDefaultTemplate(question, change);
    };
}
