/*
 * Connects the style dialogs to the document registry through a table of functions, so that the
 * dialogs need not know the shell. Each function that needs the registry asks for it when called,
 * not when installed, and so copes with a registry that is made later or already gone.
 */
#include "shell/StyleShellLink.h"

#include "dialogs/styles/StyleShellServices.h"
#include "shell/DocDispatcher.h"

void InstallStyleShellServices() {
    TStyleShellServices& s = StyleShellServices();
    // Without a registry the list stays as the caller passed it.
    s.ListTemplatesAndDocuments = [](std::vector<std::string>& list) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->ListTemplatesAndDocuments(list);
    };
    s.IsInTemplatesFolder = [](const std::string& path) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->IsInTemplatesFolder(path);
    };
    s.TemplatesFolder = [] { return TDocDispatcher::GetTemplatesFolder(); };
    s.GetTemplateDocument = [](const std::string& name) -> TDoc* {
        TDocDispatcher* registry = GetDocDispatcher();
        if (!registry)
            return nullptr;
        // A template in a sub-folder is named relative to the templates
        // folder too, which the registry would take for a full path.
        const bool relative = !name.empty() && name[0] != '/' && name.find('/') != std::string::npos;
        // "Letters/Memo.rtf" gets the templates folder put before it, while "Normal.rtf" and
        // "/home/a/My.rtf" go through unchanged.
        return registry->GetTemplateDocument(relative ? TDocDispatcher::GetTemplatesFolder() + name : name);
    };
    s.IsOpenDocument = [](const TDoc* doc) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->IsRegistered(doc);
    };
}
