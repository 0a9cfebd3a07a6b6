#pragma once

#include "foundation/base/Memory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDoc;

// What the editing entry and the typing commands ask of the main window, the
// document registry, the command manager and the toolbar manager. Those are
// built later; until they install theirs, the defaults answer as a program
// without them: insert mode, nothing selected after a paste, and every
// notification does nothing.
struct TEditingShellHooks {
    // The main window's insert/overwrite state ("Ins"/"Ovr" in the status bar).
    std::function<bool()> OverwriteMode;
    // The command manager's mode that selects pasted text.
    std::function<bool()> SelectPastedText;
    // The document window changed size during an operation: both rulers
    // forget their cached drawing state, and the registry re-lays out every
    // document window at the main window's next upkeep.
    std::function<void(TDoc& doc)> WindowResizedDuringOperation;
    // The toolbar manager repaints its toolbar windows.
    std::function<void()> UpdateToolbars;
    // The document registry's drop handling inserts the files at the caret.
    std::function<void(TDoc& doc, const std::vector<std::string>& files)> InsertFilesAtCaret;
    // The document whose styles a file name names (empty: the template of the
    // document's format), opened without a window when it is not open; the
    // pointer closes a document opened for this when released. Null when
    // there is none or it cannot be opened.
    std::function<std::shared_ptr<TDoc>(TDoc& doc, const std::string& fileName)> TemplateDocument;
    // The open document of that file name; null when none is open.
    std::function<TDoc*(const std::string& fileName)> FindOpenDocument;
    // A windowless document read from an RTF text in memory; null when the
    // text cannot be read. The envelope takes its two address styles so.
    std::function<std::unique_ptr<TDoc>(const std::string& rtf)> DocumentFromRtf;
    // The ranges of the document's selection gathered by the clip collector,
    // each a paragraph of its own (after a leading paragraph break with
    // breakFirst), as an insertion stream of whole paragraphs for the
    // document. False when nothing could be gathered.
    std::function<bool(TDoc& doc, bool breakFirst, TMemory& stream, int32_t& breaks)> GatherSelection;
};

TEditingShellHooks& EditingShellHooks();
// Puts every default back.
void ResetEditingShellHooks();
