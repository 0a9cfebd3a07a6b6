#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TDoc;

// What the commands ask of the main window, the document registry, the
// document windows, the clipboard manager and the Rezudi Dude. The shell
// installs its own functions; until then the defaults answer as a program
// without a main window: the registry's active document is the only open
// one, nothing is full screen, the clipboard cannot paste and the Rezudi
// Dude does not exist.
struct TCommandShellServices {
    std::function<int32_t()> OpenDocumentCount;
    std::function<bool()> SomeDocumentNeedsSaving;
    // No modal dialog is open.
    std::function<bool()> MainWindowEnabled;
    std::function<bool()> FullScreen;
    // The document window's pending Click & Type undo is dropped.
    std::function<void(TDoc& doc)> ClearClickAndType;
    // The window can take keys: not closing, busy or being destroyed.
    std::function<bool(TDoc& doc)> IsDocWindowAlive;
    // An Alt+numeric-pad code ("0233", "X1A9") typed into the document window.
    std::function<void(TDoc& doc, const std::string& codeText)> InsertCharacterByCode;

    // The clipboard manager: whether it can paste, and whether that answer is
    // current (else the user interface asks again later).
    std::function<bool(bool& current)> CanPaste;
    // A dropped or internal data object is being pasted.
    std::function<bool()> PastingDataObject;

    std::function<bool(const TDoc& doc)> IsRezudiDudeDocument;
    std::function<bool()> RezudiDudeEmpty;
    std::function<bool()> RezudiDudeVisible;
    std::function<bool()> RezudiDudeCollects;

    std::function<bool()> DocumentProjectOpen;
    // The hyperlinks under the pointer when the context menu opened.
    std::function<int32_t(TDoc& doc)> ContextHyperlinkCount;
    // Back and Forward of the document's navigation history.
    std::function<bool(TDoc& doc, bool forward)> CanNavigate;
    // The document bar window's state: some window not minimized (90060),
    // some minimized by Minimize All (90080); the window's show state
    // 0 normal, 1 minimized, 2 maximized.
    std::function<bool(bool minimizedByCommand)> SomeWindowMinimized;
    std::function<bool()> SomeWindowNotMinimized;
    std::function<int32_t(TDoc& doc)> WindowShowState;

    // The panels of the control board: the chosen clip of the clip library
    // and how many clips its folder lists; the highlighted list, style and
    // section (-1 for none, and when the panel does not exist).
    std::function<bool()> ClipChosen;
    std::function<int32_t()> ClipCount;
    std::function<bool()> ListPanelExists;
    std::function<int32_t()> HighlightedList;
    std::function<bool()> StyleHighlighted;
    std::function<int32_t()> HighlightedSection;
    // The document map: shown and listing headings.
    std::function<bool()> DocumentMapListsHeadings;
    // The download library is there (update check).
    std::function<bool()> InternetAvailable;
};

TCommandShellServices& CommandShellServices();
void ResetCommandShellServices();
