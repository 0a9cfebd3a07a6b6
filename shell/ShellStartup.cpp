#include "shell/ShellStartup.h"

#include "document/Document.h"
#include "files/FileServices.h"
#include "foundation/base/Seams.h"
#include "shell/DocDispatcher.h"

#include <memory>

namespace {

std::unique_ptr<TDocDispatcher>& Registry() {
    static std::unique_ptr<TDocDispatcher> registry;
    return registry;
}

} // namespace

void InstallShell() {
    FreeShell();
    Registry() = std::make_unique<TDocDispatcher>();

    TDocShellServices& shell = DocShellServices();
    shell.IsDocumentOpen = [](const std::string& path, const TDoc* except) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->IsDocumentOpen(path, except);
    };
    shell.IsInTemplatesFolder = [](const std::string& path) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->IsInTemplatesFolder(path);
    };
    shell.ActiveDocument = [] { return GetActiveDocument(); };
    shell.ForgetDocument = [](TDoc& doc) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->ForgetDocument(doc);
    };
    shell.ShuttingDown = [] {
        TDocDispatcher* registry = GetDocDispatcher();
        return !registry || registry->Terminating;
    };
    shell.BeginSensitiveOperation = [](TDoc& doc) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->EnterSensitiveOperation(doc);
    };
    shell.EndSensitiveOperation = [](TDoc&) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->LeaveSensitiveOperation();
    };

    RecordSeams({"TDocShellServices.IsDocumentOpen", "TDocShellServices.IsInTemplatesFolder",
                 "TDocShellServices.ActiveDocument", "TDocShellServices.ForgetDocument",
                 "TDocShellServices.ShuttingDown", "TDocShellServices.BeginSensitiveOperation",
                 "TDocShellServices.EndSensitiveOperation"});
}

void FreeShell() {
    Registry().reset();
    ResetDocShellServices();
}
