#include "dialogs/styles/StyleShellServices.h"

#include "document/Document.h"

namespace {

TStyleShellServices Defaults() {
    TStyleShellServices s;
    s.ListTemplatesAndDocuments = [](std::vector<std::string>&) {};
    s.IsInTemplatesFolder = [](const std::string&) { return false; };
    s.TemplatesFolder = [] { return std::string(); };
    s.GetTemplateDocument = [](const std::string&) -> TDoc* { return nullptr; };
    s.IsOpenDocument = [](const TDoc*) { return false; };
    return s;
}

TStyleShellServices g_services = Defaults();

} // namespace

TStyleShellServices& StyleShellServices() { return g_services; }

void ResetStyleShellServices() { g_services = Defaults(); }

void ReleaseSourceDocument(TDoc* doc) {
    if (doc && !g_services.IsOpenDocument(doc))
        delete doc;
}
