#pragma once

#include <functional>
#include <string>
#include <vector>

class TDoc;

// What the style dialogs ask of the document registry, which the shell
// installs at start-up. Until then there are no templates and no other
// documents to import styles from.
struct TStyleShellServices {
    // Full paths: the template files, then the open documents not among them.
    std::function<void(std::vector<std::string>& list)> ListTemplatesAndDocuments;
    std::function<bool(const std::string& path)> IsInTemplatesFolder;
    // With a trailing "/".
    std::function<std::string()> TemplatesFolder;
    // A template by its name relative to the templates folder, or an open
    // document by its full name; null when it cannot be read. The caller
    // frees the result unless IsOpenDocument says it is registered.
    std::function<TDoc*(const std::string& name)> GetTemplateDocument;
    std::function<bool(const TDoc* doc)> IsOpenDocument;
};

TStyleShellServices& StyleShellServices();
void ResetStyleShellServices();

// Frees a source document unless it is an open document.
void ReleaseSourceDocument(TDoc* doc);
