/*
 * Holds the one table of functions through which commands reach the shell, filled on first use
 * with defaults that need no main window. CommandShellServices hands out a reference to it, so a
 * function installed through that reference is seen by every later caller, until
 * ResetCommandShellServices puts the defaults back. Questions about open documents pass through
 * RegistryActiveDocument to DocShellServices at the moment of the call. Some members, such as
 * ArrangeWindows and ContextFields, get no default and stay empty; test them before calling,
 * because calling an empty std::function throws.
 */
#include "commands/CommandShellServices.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/Hyperlinks.h"

namespace {

TDoc* RegistryActiveDocument() {
    // Looked up again on each call, so an ActiveDocument installed after the defaults were built
    // still counts.
    const TDocShellServices& shell = DocShellServices();
    return shell.ActiveDocument ? shell.ActiveDocument() : nullptr;
}

TCommandShellServices Defaults() {
    TCommandShellServices s;
    s.OpenDocumentCount = [] { return RegistryActiveDocument() ? 1 : 0; };
    s.SomeDocumentNeedsSaving = [] {
        TDoc* doc = RegistryActiveDocument();
        return doc && doc->NeedsSaving();
    };
    s.MainWindowEnabled = [] { return true; };
    s.FullScreen = [] { return false; };
    s.ClearClickAndType = [](TDoc&) {};
    s.IsDocWindowAlive = [](TDoc&) { return true; };
    s.InsertCharacterByCode = [](TDoc&, const std::string&) {};
    s.CanPaste = [](bool& current) {
        // Marks the refusal as current, so the user interface has no reason to ask again later.
        current = true;
        return false;
    };
    s.PastingDataObject = [] { return false; };
    s.IsRezudiDudeDocument = [](const TDoc&) { return false; };
    s.RezudiDudeEmpty = [] { return true; };
    s.RezudiDudeVisible = [] { return false; };
    s.RezudiDudeCollects = [] { return false; };
    s.DocumentProjectOpen = [] { return false; };
    s.DocumentProjectFile = [] { return std::string(); };
    s.SaveDocumentProject = [] { return true; };
    s.ContextHyperlinkCount = [](TDoc&) { return 0; };
    s.CaretOnMisspeltWord = [](TDoc&) { return false; };
    s.ContextHyperlinks = [](TDoc&) { return std::vector<uint32_t>{}; };
    s.ContextNoteReferences = [](TDoc&) { return std::vector<uint32_t>{}; };
    s.ContextNotes = [](TDoc&) { return std::vector<uint32_t>{}; };
    s.ContextContents = [](TDoc&) { return std::vector<uint32_t>{}; };
    s.CanNavigate = [](TDoc& doc, bool forward) { return forward ? CanLinkForward(doc) : CanLinkBack(doc); };
    s.SomeWindowMinimized = [](bool) { return false; };
    s.SomeWindowNotMinimized = [] { return true; };
    // Maximized, which agrees with the two answers above: no window is minimized and some window
    // is not.
    s.WindowShowState = [](TDoc&) { return 2; };
    s.ClipChosen = [] { return false; };
    s.ClipCount = [] { return 0; };
    s.ListPanelExists = [] { return false; };
    s.HighlightedList = [] { return -1; };
    s.StyleHighlighted = [] { return false; };
    s.HighlightedSection = [] { return -1; };
    s.DocumentMapListsHeadings = [] { return false; };
    s.InternetAvailable = [] { return false; };
    s.RunUpdateCheck = [] {};
    s.ShowInstallDialog = [] {};
    s.InvalidateUI = [] {};
    s.UpdateUI = [] {};
    s.ToggleOverwriteMode = [] {};
    s.UpdateDocumentCaptions = [] {};
    s.CloseMainWindow = [] {};
    s.EmptyRezudiDude = [] {};
    s.BrowseFind = [](bool) {};
    s.ShowBrowseObjectPicker = [](bool) {};
    s.ClipboardHistoryCaptions = [] { return std::vector<std::string>{}; };
    s.PasteClipboardHistoryItem = [](int32_t) {};
    s.ClearClipboardHistory = [] {};
    s.AppendToRezudiDude = [](TDoc&) {};
    s.ToggleRezudiDudeCollects = [] {};
    // Agrees with OpenDocumentCount: one entry with an active document, otherwise an empty vector,
    // never one holding null.
    s.Documents = [] {
        TDoc* doc = RegistryActiveDocument();
        return doc ? std::vector<TDoc*>{doc} : std::vector<TDoc*>{};
    };
    s.CanOpenMore = [] { return false; };
    s.NewDocument = [](const std::string&, int32_t, bool) { return false; };
    s.OpenDocument = [](const std::string&, int32_t, uint32_t) { return false; };
    s.ChooseTemplateFile = [](std::string&, const std::string&) { return false; };
    s.TemplatesFolder = [] { return std::string(); };
    s.ForgetDialogFolder = [] {};
    // False reads as a cancelled dialog; the file list and filter index stay as the caller passed
    // them.
    s.ChooseDocumentsToOpen = [](std::vector<std::string>&, int32_t&) { return false; };
    s.CloseQuery = [](TDoc&) { return true; };
    s.CloseDocument = [](TDoc&) {};
    s.RecentList = [](TRecentList) -> TFileList* { return nullptr; };
    s.ForgetWritingData = [](const std::string&) {};
    s.ClearWritingData = [] {};
    s.ShowGoTo = [](uint8_t) {};
    s.RunBookmarkPanelCommand = [](int32_t) {};
    s.RunDocumentMapCommand = [](int32_t) {};
    s.DocumentMapCommandEnabled = [](int32_t) { return false; };
    s.ChoosePictureFiles = [](const std::string&, std::vector<std::string>&, int32_t&) { return false; };
    // None of the three output arguments is written, so the result must be checked before the
    // pointers are used.
    s.SideBySide = [](TDoc*&, TDoc*&, bool&) { return false; };
    s.SetSideBySideBit = [](bool) {};
    s.EditTabStops = [](TDoc&, int32_t, TTabChange&) { return false; };
    s.RefreshStyleBox = [] {};
    s.MainMenu = []() -> TMenu* { return nullptr; };
    // Counts 7 pixels per byte, not per character: "Open" gives 28, and a single two-byte UTF-8
    // letter gives 14.
    s.MenuTextWidth = [](const std::string& text) { return static_cast<int>(text.size()) * 7; };
    s.WindowCaption = [](TDoc& doc) { return doc.FileName; };
    s.ContextMarks = [](TDoc&, TContextMarks&) {};
    s.CurrentClipFile = [] { return std::string(); };
    s.InsertClip = [](TDoc&) {};
    s.RunClipCommand = [](int32_t) {};
    s.ShowFindReplace = [](uint8_t) {};
    s.RunFindCommand = [](int32_t) {};
    s.ToggleFullScreen = [] {};
    // The change is dropped without being run.
    s.ApplyToDefaultTemplate = [](const std::string&, const std::function<void(TDoc&)>&) { return false; };
    return s;
}

} // namespace

TCommandShellServices& CommandShellServices() {
    static TCommandShellServices services = Defaults();
    return services;
}

// Assigns into the existing object, so references taken earlier stay valid but now reach the
// defaults. Members without a default become empty again, even if the shell had installed them.
void ResetCommandShellServices() { CommandShellServices() = Defaults(); }
