/*
 * Connects the command, editing, file, dialog and message box code to the shell by filling their
 * service tables with small functions that reach the main window, the document registry and the
 * panels. InstallShell first clears any earlier set-up through FreeShell, creates the registry,
 * and then fills the tables, partly itself and partly through the installers above it. The
 * installed functions look up the window or registry on each call instead of keeping a pointer, so
 * they can be installed before the main window exists. Where that object is missing they mostly do
 * nothing or return a neutral answer such as false, null, zero or -1. The names passed to
 * RecordSeams are plain strings that repeat the filled entries, so a renamed entry must be changed
 * there by hand as well.
 */
#include "dialogs/panels/ListPanel.h"
#include "dialogs/panels/StylePanel.h"
#include "shell/ShellStartup.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "commands/TextClipboard.h"
#include "commands/ToolbarShellServices.h"
#include "commands/Toolbars.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/PostActions.h"
#include "document/Selection.h"
#include "editing/NoteCommands.h"
#include "editing/PatternMatcher.h"
#include "editing/PictureCommands.h"
#include "editing/ShellHooks.h"
#include "editing/UndoServices.h"
#include "files/EncryptedDocument.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "foundation/base/Seams.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/OptionsIo.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/Resources.h"
#include "foundation/system/WebLinks.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/OverusedWordsForm.h"
#include "language/SpellcheckManager.h"
#include "platform/Screen.h"
#include "platform/WorkArea.h"
#include "shell/BackgroundSpelling.h"
#include "shell/BookmarkPanel.h"
#include "shell/ClipHistory.h"
#include "shell/ClipLibrary.h"
#include "shell/ClipPopup.h"
#include "shell/ClipboardManager.h"
#include "shell/ControlBoard.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/DocMap.h"
#include "shell/DocProject.h"
#include "shell/DocSending.h"
#include "shell/FindReplaceForm.h"
#include "shell/GoToForm.h"
#include "shell/MainForm.h"
#include "shell/PrintShellLink.h"
#include "shell/StyleShellLink.h"
#include "shell/UpdateCheck.h"
#include "shell/WindowArrangement.h"

#include <memory>

namespace {

// The name and password of the document whose Save As dialog is open.
struct TRememberedSaveAs {
    // Compared exactly with the file name asked for in SaveAsPassword. It is emptied when the
    // remembering call gets a null document.
    std::string Name;
    // Kept in step with Name: a document without a password clears it, and an empty value makes
    // SaveAsPassword return false.
    TSecretText Password;
};
// A function-local static, built on first use, gives the function that remembers and the one that
// reads the same record. There is one record for the whole program, so remembering a second
// document overwrites the first.
TRememberedSaveAs& RememberedSaveAs() {
    static TRememberedSaveAs remembered;
    return remembered;
}

// Sole owner of the dispatcher that InstallShell creates. The pointer is null before the first
// InstallShell and again after FreeShell. Returning a reference lets both functions replace or
// reset the stored pointer itself.
std::unique_ptr<TDocDispatcher>& Registry() {
    static std::unique_ptr<TDocDispatcher> registry;
    return registry;
}

// Shared fallback for forms and message boxes that need a rectangle to place themselves on, so it
// has to give a usable area even before there is a main window.
platform::TScreenRect MainWindowScreen() {
    if (TMainForm* form = GetMainForm())
        return form->Frame().ScreenRect();
    // On a screen of 1920 by 1080 this gives {0, 0, 1920, 1080}; with the origin at zero, width
    // and height serve as the right and bottom edges.
    return platform::TScreenRect{0, 0, platform::ScreenWidth(), platform::ScreenHeight()};
}

// What the file and editing commands ask of the main window and the registry.
void InstallFileCommandServices() {
    // Must stay a reference to the shared table. A copy would be filled here and thrown away when
    // the function returns.
    TCommandShellServices& c = CommandShellServices();
    // Captures nothing and asks for the form at call time. A pointer fetched while installing
    // would still be null if the window were created later, and would dangle once the window was
    // gone.
    c.InvalidateUI = [] {
        if (TMainForm* form = GetMainForm())
            form->InvalidateUI();
    };
    c.UpdateUI = [] {
        if (TMainForm* form = GetMainForm())
            form->UpdateUI();
    };
    // InsertMode holds 1 while typing overwrites, which is how EditingShellHooks().OverwriteMode
    // reads it. Any nonzero value becomes 0 and 0 becomes 1, so two calls from 0 lead back to 0.
    c.ToggleOverwriteMode = [] {
        if (TMainForm* form = GetMainForm())
            form->InsertMode = form->InsertMode ? 0 : 1;
    };
    c.UpdateDocumentCaptions = [] { UpdateDocumentCaptions(); };
    c.CloseMainWindow = [] {
        if (TMainForm* form = GetMainForm())
            form->Close();
    };
    // Without a main window the answer is false, the same as for a close that has not been
    // accepted.
    c.MainWindowCloseAccepted = [] { return GetMainForm() && GetMainForm()->CloseAccepted; };
    // Returns a separate list of plain pointers, so a caller can close documents while walking it
    // without disturbing the registry's own container. The registry keeps ownership: a pointer
    // must not be used after its document is closed, nor deleted by the caller.
    c.Documents = [] {
        std::vector<TDoc*> list;
        if (TDocDispatcher* registry = GetDocDispatcher())
            for (const auto& doc : registry->Documents())
                list.push_back(doc.get());
        return list;
    };
    c.CanOpenMore = [] { return GetDocDispatcher() && GetDocDispatcher()->CanOpenMore(); };
    // The && both guards the call and supplies the result: with no registry the command sees
    // false, just as when the registry itself refuses.
    c.NewDocument = [](const std::string& templateFile, int32_t format, bool explicitTemplate) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->NewDocument(templateFile, format, explicitTemplate);
    };
    c.OpenDocument = [](const std::string& path, int32_t format, uint32_t flags) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->OpenDocument(path, format, flags);
    };
    c.ChooseTemplateFile = [](std::string& name, const std::string& title) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->ChooseTemplateFile(name, title);
    };
    c.TemplatesFolder = [] { return TDocDispatcher::GetTemplatesFolder(); };
    // False means cancelled or no main window, and in both cases files and filterIndex keep the
    // values the caller passed in.
    c.ChooseDocumentsToOpen = [](std::vector<std::string>& files, int32_t& filterIndex) {
        TMainForm* form = GetMainForm();
        if (!form)
            return false;
        // The dialog object lives in the main form and is used again, so the name from the
        // previous run has to go. Otherwise it could be taken up by the fallback on FileName
        // further down.
        form->OpenDocDlg.FileName.clear();
        if (!form->OpenDocDlg.Execute())
            return false;
        // The list of names is preferred, with the single name as a fallback. If Files is empty
        // and FileName is report.rtf, the caller gets a list holding just report.rtf.
        files = form->OpenDocDlg.Files;
        if (files.empty() && !form->OpenDocDlg.FileName.empty())
            files.push_back(form->OpenDocDlg.FileName);
        filterIndex = form->OpenDocDlg.FilterIndex;
        return true;
    };
    // A document without a form has no window in which to ask the user, so its closing is allowed
    // straight away.
    c.CloseQuery = [](TDoc& doc) {
        TDocForm* form = TDocForm::Of(doc);
        return !form || form->FormCloseQuery();
    };
    c.CloseDocument = [](TDoc& doc) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->CloseDocument(doc, true);
    };
    c.DocumentProjectOpen = [] { return CurrentDocProject() != nullptr; };
    c.DocumentProjectFile = [] { return CurrentDocProject() ? CurrentDocProject()->FileName : std::string(); };
    // Having no project open counts as success. A caller therefore sees false only when a project
    // exists and its SaveToFile failed, and can use that to stop what it was doing.
    c.SaveDocumentProject = [] { return !CurrentDocProject() || CurrentDocProject()->SaveToFile(); };
    c.RunDocumentProjectCommand = RunDocProjectCommand;
    RecordSeams({"TCommandShellServices.DocumentProjectOpen", "TCommandShellServices.DocumentProjectFile",
                 "TCommandShellServices.SaveDocumentProject", "TCommandShellServices.RunDocumentProjectCommand"});
    // Hands out the address of the registry's own list, not a copy, so changes made through the
    // pointer reach the registry. The pointer is good only as long as the registry lives, so it
    // should be fetched again for each use.
    c.RecentList = [](TRecentList which) -> TFileList* {
        TDocDispatcher* registry = GetDocDispatcher();
        if (!registry)
            return nullptr;
        switch (which) {
        case TRecentList::Documents: return &registry->RecentDocs();
        case TRecentList::InsertedFiles: return &registry->InsertDocFiles();
        case TRecentList::InsertedPictures: return &registry->PictureFiles();
        case TRecentList::OpenFolders: return &registry->OpenFolders();
        }
        // Reached only for a value outside the four cases. Leaving out a default case lets
        // compilers warn when TRecentList gains an enumerator that is not handled above.
        return nullptr;
    };
    // A picture inserted from a file joins the Insert Picture menu's recent items.
    PictureCommandHooks().AddRecentPicture = [](const std::string& fileName) {
        // The registry test has to come first and the name test second, in one condition. A
        // picture without a file name is skipped, so no blank entry gets into the recent list.
        // DocsToKeep is passed along as the limit for the list.
        if (TDocDispatcher* registry = GetDocDispatcher(); registry && !fileName.empty())
            registry->PictureFiles().Add(fileName, Options().General.DocsToKeep);
    };
    c.ForgetWritingData = [](const std::string& path) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->ForgetWritingData(path);
    };
    // Works on the options holder and not on the registry, unlike ForgetWritingData for a single
    // path, so it takes effect even when there is no registry.
    c.ClearWritingData = [] { OptionsHolder().WritingData.clear(); };
    // The menu belongs to the main form. The explicit return type is needed because the two arms,
    // a menu address and nullptr, are meant to be handed back as one plain pointer that callers
    // must check.
    c.MainMenu = []() -> TMenu* {
        TMainForm* form = GetMainForm();
        return form ? &form->MainMenu() : nullptr;
    };
    c.RebuildMainMenu = [] {
        if (TMainForm* form = GetMainForm())
            form->BuildMenus();
    };
    // Without a window there is no font to measure with, so 7 pixels are assumed for each byte: a
    // text of 10 bytes comes to 70.
    c.MenuTextWidth = [](const std::string& text) {
        TMainForm* form = GetMainForm();
        return form ? form->Frame().StatusTextWidth(text) : static_cast<int>(text.size()) * 7;
    };
    c.WindowCaption = [](TDoc& doc) { return DocumentCaption(doc); };
    // Long searches let the window breathe (Esc among others) and show progress.
    SearchHooks().KeepResponsive = [] { platform::ProcessPendingEvents(); };
    SearchHooks().UpdateProgress = [](int32_t value) {
        if (TMainForm* form = GetMainForm())
            form->UpdateProgress(value);
    };
    // Creation comes before use because the next line follows the pointer without a test. The same
    // order holds for the Go To form and for the other find commands that create their form on
    // demand.
    c.ShowFindReplace = [](uint8_t page) {
        CreateFindReplaceForm();
        FindReplaceForm()->ShowFindReplace(page);
    };
    c.ShowGoTo = [](uint8_t kind) {
        CreateGoToForm();
        GoToForm()->ShowGoTo(kind);
    };
    // Windows that were never created are left uncreated, and existing ones are hidden, not
    // destroyed, so they can be shown again.
    DocShellServices().CloseGoToWindows = [] {
        if (TGoToForm* goTo = GoToForm())
            goTo->Hide();
        if (TOverusedWordsForm* overused = OverusedWordsForm())
            overused->Hide();
    };
    // The frequency count stops on Esc like the other long operations
    // (state bit 17 marks a long operation).
    static constexpr uint32_t kLongOperation = 1u << 17;
    // Has to be paired with EndStoppable, which takes back both the long-operation state and the
    // Esc hot key. EscRegistered is reset before RegisterEscapeHotKey runs, so that call starts
    // from a cleared flag.
    OverusedWordsServices().BeginStoppable = [] {
        CommandManager().SetState(kLongOperation, true);
        HotKeyManager().EscRegistered = false;
        HotKeyManager().RegisterEscapeHotKey();
    };
    // Returns whether a stop was requested while the operation ran. The flag is read before it is
    // cleared. Clearing it matters because a request left standing would make the next long
    // operation look stopped from the start.
    OverusedWordsServices().EndStoppable = [] {
        CommandManager().SetState(kLongOperation, false);
        HotKeyManager().UnregisterEscapeHotKey();
        const bool stopped = CommandManager().HasState(kCmdStateStopRequested);
        CommandManager().SetState(kCmdStateStopRequested, false);
        return stopped;
    };
    OverusedWordsServices().BrowseStepRunning = [] { return CommandManager().HasState(kCmdStateBrowsing); };
    // Making a new bookmark needs only an active document, so it works without the panel. Other
    // ids are passed to the panel and are dropped when it does not exist.
    c.RunBookmarkPanelCommand = [](int32_t id) {
        if (id == kCmdNewBookmark) {
            if (TDoc* doc = GetActiveDocument())
                NewBookmark(*doc);
        } else if (TBookmarkPanel* panel = BookmarkPanel()) {
            panel->RunCommand(id);
        }
    };
    // True only if the map exists, the board is switched on, its tab 0 is chosen and there is at
    // least one row. The null test stands first so that Rows() is not reached without a map.
    c.DocumentMapListsHeadings = [] {
        TDocMap* map = DocMap();
        return map && Options().ControlBoard && Options().ControlBoardTab == 0 && !map->Rows().empty();
    };
    c.RunDocumentMapCommand = [](int32_t id) {
        if (TDocMap* map = DocMap())
            map->RunCommand(id);
    };
    c.DocumentMapCommandEnabled = [](int32_t id) { return DocMap() && DocMap()->CommandEnabled(id); };
    // Here -1 stands for a missing board, since 0 could be taken for the first section.
    c.HighlightedSection = [] { return ControlBoard() ? ControlBoard()->HighlightedSection() : -1; };
    SpellcheckShellServices().CheckPendingWord = [](TDoc& doc) { CheckPendingWord(doc, true); };
    RecordSeams({"TSpellcheckShellServices.CheckPendingWord"});
    RecordSeams({"TOverusedWordsServices.BeginStoppable", "TOverusedWordsServices.EndStoppable",
                 "TOverusedWordsServices.BrowseStepRunning"});
    RecordSeams({"TCommandShellServices.ShowGoTo", "TDocShellServices.CloseGoToWindows",
                 "TCommandShellServices.RunBookmarkPanelCommand", "TCommandShellServices.DocumentMapListsHeadings",
                 "TCommandShellServices.RunDocumentMapCommand", "TCommandShellServices.DocumentMapCommandEnabled",
                 "TCommandShellServices.HighlightedSection"});
    // The board's list page answers for the list commands.
    c.ListPanelExists = [] { return ListManager() != nullptr; };
    // The cast gives both arms the type int32_t, whatever type the list manager uses for its
    // index. A missing panel is reported as -1.
    c.HighlightedList = [] { return ListManager() ? int32_t(ListManager()->HighlightedList()) : -1; };
    // The panel must exist and report an index of 0 or more; a negative index counts as nothing
    // highlighted.
    c.StyleHighlighted = [] { return StylePanel() && StylePanel()->HighlightedStyle() >= 0; };
    RecordSeams({"TCommandShellServices.ListPanelExists", "TCommandShellServices.HighlightedList",
                 "TCommandShellServices.StyleHighlighted"});
    c.RunFindCommand = [](int32_t kind) {
        CreateFindReplaceForm();
        FindReplaceForm()->RunFindCommand(kind);
    };
    // A selection made by hand is no find result, even where it covers the
    // range the last search found.
    SelectionServices().ClearFindMarks = [](TDoc& doc) {
        // Looks for the form without creating it, in contrast to the find commands, because this
        // runs for ordinary selections and a form that was never made holds no find result to
        // forget.
        if (FindReplaceForm())
            FindReplaceForm()->ForgetFindResult(doc);
    };
    RecordSeams({"TSelectionServices.ClearFindMarks"});
    c.BrowseFind = [](bool backward) {
        CreateFindReplaceForm();
        FindReplaceForm()->BrowseStep(backward);
    };
    c.ShowBrowseObjectPicker = ShowBrowseObjectPicker;
    // Captions follow the order of History(), so the position of a caption in this list is also
    // the position of its item there. The strings are copies and stay valid if the history changes
    // later, though the positions may then no longer match.
    c.ClipboardHistoryCaptions = [] {
        std::vector<std::string> captions;
        for (const auto& item : ClipboardManager().History())
            captions.push_back(item->Caption);
        return captions;
    };
    // The clipboard manager is given the item's index and a function to run the paste. That
    // function executes the ordinary Paste command, so a history item is inserted by the same
    // route as any other paste.
    c.PasteClipboardHistoryItem = [](int32_t index) {
        ClipboardManager().PasteHistoryItem(index, [] { CommandManager().ExecuteCommand(kCmdPaste); });
    };
    c.ClearClipboardHistory = [] { ClipboardManager().ClearHistory(); };
    RecordSeams({"TCommandShellServices.BrowseFind", "TCommandShellServices.ShowBrowseObjectPicker",
                 "TCommandShellServices.ClipboardHistoryCaptions", "TCommandShellServices.PasteClipboardHistoryItem",
                 "TCommandShellServices.ClearClipboardHistory"});
    // Chooses the starting place in three steps: a folder given by the caller wins, otherwise a
    // file name left in the dialog is kept, and only when there is neither does it start in the
    // user's Pictures folder.
    c.ChoosePictureFiles = [](const std::string& folder, std::vector<std::string>& files, int32_t& filterIndex) {
        TMainForm* form = GetMainForm();
        if (!form)
            return false;
        // A reference to the dialog owned by the main form, so its file name, folder and filter
        // carry over from one call to the next. A copy would lose them.
        TOpenPictureDialog& dialog = form->OpenPicDlg;
        if (!folder.empty()) {
            // The old file name is cleared along with setting the folder, because a remembered
            // path could otherwise draw the dialog away from the folder asked for.
            dialog.InitialDir = folder;
            dialog.FileName.clear();
        } else if (dialog.FileName.empty()) {
            dialog.InitialDir = GetSpecialFolderPath(TSpecialFolder::Pictures);
        }
        // Cancelling leaves both output arguments as they were, but the dialog keeps the starting
        // folder set above.
        if (!dialog.Execute())
            return false;
        files = dialog.Files;
        if (files.empty() && !dialog.FileName.empty())
            files.push_back(dialog.FileName);
        filterIndex = dialog.FilterIndex;
        return true;
    };
    // The marks under the pointer, as the last hit test of the document's
    // window found them.
    c.ContextMarks = [](TDoc& doc, TContextMarks& marks) {
        // Entries are appended to marks and the note counters are counted up from what they hold,
        // so the caller should pass a fresh object. A document without a window leaves it
        // unchanged.
        const TDocForm* form = TDocForm::Of(doc);
        if (!form)
            return;
        const THitLists& lists = form->HitLists();
        for (const TObjectHandle handle : lists.Fields) {
            // The hit lists store handles, not pointers. A field deleted since the last hit test
            // is looked up as null here and skipped, so it is not followed after it is gone.
            const TField* field = doc.Fields.Get(handle);
            if (!field)
                continue;
            TContextMarks::TFieldMark mark;
            mark.Kind = field->Type;
            mark.Name = field->DisplayName();
            // REF, STYLEREF, PAGEREF and NOTEREF name what they refer to.
            if (field->Type == 3 || field->Type == 10 || field->Type == 37 || field->Type == 72) {
                // The first argument is used as the target only if it is not a switch. A first
                // argument of Budget becomes the Detail, while one of \h starts with a backslash
                // and leaves Detail empty.
                const std::vector<std::string> arguments = SplitFieldArguments(field->Instruction);
                if (!arguments.empty() && arguments[0].front() != '\\')
                    mark.Detail = arguments[0];
            }
            marks.Fields.push_back(std::move(mark));
        }
        marks.Hyperlinks = static_cast<int32_t>(lists.Hyperlinks.size());
        // Footnotes and endnotes share one hit list, and the Endnote flag picks the counter to
        // raise. Three live notes of which one is an endnote add 2 to Footnotes and 1 to Endnotes.
        for (const TObjectHandle handle : lists.NoteTexts)
            if (const TField* note = doc.Fields.Get(handle))
                ++(note->Endnote ? marks.Endnotes : marks.Footnotes);
        for (const TObjectHandle handle : lists.NoteRefs)
            if (const TField* reference = doc.Fields.Get(handle))
                ++(reference->Endnote ? marks.EndnoteReferences : marks.FootnoteReferences);
    };
    // Walks the same list with the same test for deleted fields as ContextMarks. As long as no new
    // hit test comes between the two calls and no field is deleted, entry 2 here is the handle of
    // entry 2 in marks.Fields.
    c.ContextFields = [](TDoc& doc) {
        std::vector<uint32_t> fields;
        if (const TDocForm* form = TDocForm::Of(doc))
            for (const TObjectHandle handle : form->HitLists().Fields)
                if (doc.Fields.Get(handle))
                    fields.push_back(handle);
        return fields;
    };
    // The other hit lists of the same test, each mark still in the document.
    const auto live = [](TDoc& doc, std::vector<TObjectHandle> THitLists::*list) {
        // The pointer to member says which hit list to walk, so one function serves hyperlinks,
        // notes, note references and contents. Passing &THitLists::NoteRefs, for example, makes
        // the loop read NoteRefs. With no window the result is empty.
        std::vector<uint32_t> marks;
        if (const TDocForm* form = TDocForm::Of(doc))
            for (const TObjectHandle handle : form->HitLists().*list)
                if (doc.Fields.Get(handle))
                    marks.push_back(handle);
        return marks;
    };
    // The helper is captured by value because this function is stored in the table and outlives
    // the installer. A reference to the local helper would dangle as soon as the installer
    // returned.
    c.ContextHyperlinks = [live](TDoc& doc) { return live(doc, &THitLists::Hyperlinks); };
    // Counts the filtered list, so a hyperlink removed since the hit test is not included: five
    // hits with one of them deleted give 4.
    c.ContextHyperlinkCount = [live](TDoc& doc) { return int32_t(live(doc, &THitLists::Hyperlinks).size()); };
    // The view stays where it is while the window looks at the caret's word.
    c.CaretOnMisspeltWord = [](TDoc& doc) {
        TDocForm* form = TDocForm::Of(doc);
        if (!form)
            return false;
        // Push and pop must stay paired. The answer is kept in a local variable so that the flags
        // are restored before returning, and an early return between the two lines would leave the
        // view held.
        doc.PushFlags(kFlagKeepView);
        const bool misspelt = form->IsCaretOnMisspeltWord();
        doc.PopFlags();
        return misspelt;
    };
    c.ContextNoteReferences = [live](TDoc& doc) { return live(doc, &THitLists::NoteRefs); };
    c.ContextNotes = [live](TDoc& doc) { return live(doc, &THitLists::NoteTexts); };
    c.ContextContents = [live](TDoc& doc) { return live(doc, &THitLists::Contents); };
    RecordSeams({"TCommandShellServices.ContextContents", "TCommandShellServices.ContextHyperlinks", "TCommandShellServices.ContextHyperlinkCount", "TCommandShellServices.CaretOnMisspeltWord",
                 "TCommandShellServices.ContextNoteReferences", "TCommandShellServices.ContextNotes"});
    RecordSeams({"TLinkServices.PutTextOnClipboard", "TCommandShellServices.InvalidateUI", "TCommandShellServices.ContextMarks",
                 "TCommandShellServices.ContextFields",
                 "TCommandShellServices.UpdateUI", "TCommandShellServices.ToggleOverwriteMode",
                 "TCommandShellServices.UpdateDocumentCaptions", "TCommandShellServices.CloseMainWindow",
                 "TCommandShellServices.MainWindowCloseAccepted",
                 "TCommandShellServices.Documents", "TCommandShellServices.CanOpenMore",
                 "TCommandShellServices.NewDocument", "TCommandShellServices.OpenDocument",
                 "TCommandShellServices.ChooseTemplateFile", "TCommandShellServices.TemplatesFolder",
                 "TCommandShellServices.ChooseDocumentsToOpen", "TCommandShellServices.CloseQuery",
                 "TCommandShellServices.CloseDocument", "TCommandShellServices.RecentList",
                 "TPictureCommandHooks.AddRecentPicture",
                 "TCommandShellServices.ForgetWritingData", "TCommandShellServices.ClearWritingData",
                 "TCommandShellServices.ChoosePictureFiles", "TCommandShellServices.MainMenu", "TCommandShellServices.RebuildMainMenu",
                 "TCommandShellServices.MenuTextWidth", "TCommandShellServices.WindowCaption",
                 "TCommandShellServices.ShowFindReplace", "TCommandShellServices.RunFindCommand",
                 "TSearchHooks.KeepResponsive", "TSearchHooks.UpdateProgress"});
}

// What the view and formatting commands ask of the main window and the registry.
void InstallViewCommandServices() {
    // The same shared table that InstallFileCommandServices fills. The two installers set
    // different entries, so neither undoes the other's work.
    TCommandShellServices& c = CommandShellServices();
    c.ToggleFullScreen = [] {
        if (TMainForm* form = GetMainForm())
            form->ToggleFullScreen();
    };
    // The change is handed to the registry as a function because the template it applies to is
    // found there. With no registry the function is not run and the result is false.
    c.ApplyToDefaultTemplate = [](const std::string& message, const std::function<void(TDoc&)>& change) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->ApplyToDefaultTemplate(message, change);
    };
    RecordSeams({"TCommandShellServices.ToggleFullScreen", "TCommandShellServices.ApplyToDefaultTemplate"});
}

} // namespace

namespace {

// The toolbars sit in the main window's strip under the menu bar.
void InstallToolbarShellServices() {
    TToolbarShellServices& t = ToolbarShellServices();
    // Passed as an untyped pointer, so the toolbar code does not depend on the window's widget
    // type. Null tells it there is no strip to sit in yet.
    t.ToolbarArea = []() -> void* { return GetMainForm() ? GetMainForm()->Frame().ToolbarArea() : nullptr; };
    t.SetToolbarAreaHeight = [](int32_t height) {
        if (TMainForm* form = GetMainForm())
            form->Frame().SetToolbarAreaHeight(height);
    };
    // A width of 0 stands for no main window, so callers should not divide by it or lay out
    // against it unchecked.
    t.ClientWidth = [] { return GetMainForm() ? GetMainForm()->Frame().ClientWidth() : 0; };
    // Both conditions are needed: the window is in full screen and bit 0x02 of FS_GUI is clear.
    // With FS_GUI at 0x03 the mask yields 2 and the toolbars stay; with 0x01 it yields 0 and they
    // are hidden.
    t.ToolbarsHiddenByFullScreen = [] {
        constexpr uint8_t kFullScreenToolbars = 0x02;
        TMainForm* form = GetMainForm();
        return form && form->FullScreen && !(Options().FS_GUI & kFullScreenToolbars);
    };
    t.MouseCaptured = [] { return false; };
    // Gives the focus to the window of the active document. Both the document and its form are
    // tested, as a document may be active without having a form.
    t.FocusActiveControl = [] {
        if (TDoc* doc = GetActiveDocument())
            if (TDocForm* form = TDocForm::Of(*doc))
                form->SetFocus();
    };
    // The request is a flag on the main form that stays set until ClearStyleBoxRefresh is called,
    // so several requests made before the next look result in one refresh.
    t.StyleBoxRefreshRequested = [] { return GetMainForm() && GetMainForm()->StyleBoxRefreshNeeded; };
    t.ClearStyleBoxRefresh = [] {
        if (TMainForm* form = GetMainForm())
            form->StyleBoxRefreshNeeded = false;
    };
    t.ShowToolbarMenu = [](int32_t x, int32_t y) {
        if (TMainForm* form = GetMainForm())
            form->GetPopupMenu("TLBAR").Native().Popup(x, y);
    };
    t.SetDropDownOpen = [](bool open) {
        if (TMainForm* form = GetMainForm())
            form->ToolbarDropDownOpen = open;
    };
    // Menu items carry their command id as a tag, which is what the search goes by. An empty
    // caption covers both a missing window and a command that is not in the main menu.
    t.MainMenuCaption = [](int32_t command) {
        TMainForm* form = GetMainForm();
        TMenuItem* item = form ? FindMenuItemByTag(form->MainMenu(), command) : nullptr;
        return item ? item->Caption : std::string();
    };
    t.MenuParent = []() -> void* { return GetMainForm() ? GetMainForm()->Frame().NativeWidget() : nullptr; };
    RecordSeams({"TToolbarShellServices.ToolbarArea", "TToolbarShellServices.SetToolbarAreaHeight",
                 "TToolbarShellServices.ClientWidth", "TToolbarShellServices.ToolbarsHiddenByFullScreen",
                 "TToolbarShellServices.MouseCaptured", "TToolbarShellServices.FocusActiveControl",
                 "TToolbarShellServices.StyleBoxRefreshRequested", "TToolbarShellServices.ClearStyleBoxRefresh",
                 "TToolbarShellServices.ShowToolbarMenu", "TToolbarShellServices.SetDropDownOpen",
                 "TToolbarShellServices.MenuParent", "TToolbarShellServices.MainMenuCaption"});
}

} // namespace

// Can be called again on a running set-up. FreeShell has to come first because it destroys the old
// registry and ends by resetting the document shell services, which would undo the assignments
// below if it ran after them.
void InstallShell() {
    FreeShell();
    Registry() = std::make_unique<TDocDispatcher>();
    InstallToolbarShellServices();
    InstallPrintShellServices();
    InstallStyleShellServices();
    InstallUpdateShellServices();
    InstallClipLibraryServices();
    InstallSendingServices();
    InstallWindowServices();

    TDocShellServices& shell = DocShellServices();
    // Inside the main window's frame once there is one; a tool session's
    // documents keep the recording window.
    shell.CreateDocWindow = [](TDoc& doc) -> std::unique_ptr<TDocWindow> {
        // The choice is made once, when the document's window is created. A document made before
        // the main window exists gets the recording window, and nothing here exchanges it
        // afterwards.
        if (TMainForm* form = GetMainForm())
            return std::make_unique<TDocForm>(doc, form->Frame().DocumentArea());
        return std::make_unique<TRecordingDocWindow>();
    };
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
    // The default is reversed here: a missing registry counts as shutting down. That covers the
    // time after FreeShell, when there is no registry left that could keep documents running.
    shell.ShuttingDown = [] {
        TDocDispatcher* registry = GetDocDispatcher();
        return !registry || registry->Terminating;
    };
    shell.BeginSensitiveOperation = [](TDoc& doc) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->EnterSensitiveOperation(doc);
    };
    // The document is ignored because the registry's leave call takes none. Each Begin therefore
    // needs its End, even when the operation fails halfway.
    shell.EndSensitiveOperation = [](TDoc&) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->LeaveSensitiveOperation();
    };

    // The main window's calls do nothing while there is none (before start-up
    // made it, in a tool session).
    shell.InvalidateUI = [] {
        if (TMainForm* form = GetMainForm())
            form->InvalidateUI();
    };
    shell.SetHeaderFooterScrollPending = [] {
        if (TMainForm* form = GetMainForm())
            form->HeaderFooterScrollPending = true;
    };
    shell.PushStatus = [] {
        if (TMainForm* form = GetMainForm())
            form->PushStatus();
    };
    shell.PopStatus = [] {
        if (TMainForm* form = GetMainForm())
            form->PopStatus();
    };
    // Modes must fit in one byte. The cast keeps only the low 8 bits, so 256 would arrive as 0.
    shell.SetStatusMode = [](int32_t mode) {
        if (TMainForm* form = GetMainForm())
            form->SetStatusMode(static_cast<uint8_t>(mode));
    };
    shell.SetStatusText = [](const std::string& text) {
        if (TMainForm* form = GetMainForm())
            form->SetStatusText(text);
    };
    // This caller supplies no text, so the current status text is passed back in and stays in
    // place during the progress. The undo services' version below brings its own text instead.
    shell.StartProgress = [](int32_t total) {
        if (TMainForm* form = GetMainForm())
            form->StartProgress(total, form->GetStatusText());
    };
    shell.UpdateProgress = [](int32_t done) {
        if (TMainForm* form = GetMainForm())
            form->UpdateProgress(done);
    };
    // Long edits, statistics and printing show their progress in the status
    // bar and give it back to the panels when they end.
    TUndoServices& undo = UndoServices();
    undo.IsProgressActive = [] {
        const TMainForm* form = GetMainForm();
        return form && form->ProgressRunning();
    };
    undo.StartProgress = [](int32_t total, const std::string& text) {
        if (TMainForm* form = GetMainForm())
            form->StartProgress(total, text);
    };
    undo.UpdateProgress = [](int32_t done) {
        if (TMainForm* form = GetMainForm())
            form->UpdateProgress(done);
    };
    // Every StartProgress needs this call at its end, because until then IsProgressActive can go
    // on reporting a running progress.
    undo.EndProgress = [](bool filled) {
        if (TMainForm* form = GetMainForm())
            form->EndProgress(filled);
    };
    TFileServices& files = FileServices();
    files.UpdateDocumentCaptions = [] { UpdateDocumentCaptions(); };
    files.UpdateUI = [] {
        if (TMainForm* form = GetMainForm())
            form->UpdateUI();
    };
    files.EndProgress = [](bool completed) {
        if (TMainForm* form = GetMainForm())
            form->EndProgress(completed);
    };
    files.OpenReadOnlyRequested = [] {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->OpenReadOnly;
    };
    files.SilentOpening = [] {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && (registry->Flags & kDispInsertingFile);
    };
    files.AddRecentDocument = [](const std::string& path) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->AddRecentDocument(path);
    };
    files.ShutDownSwitch = [] { return IsSwitchPresent(TSwitch::ShutDown); };
    // Tells the caller who owns the result. If ownedByRegistry comes back true the document must
    // be left alone; if it is false and the pointer is not null, the caller has a loose template
    // to free.
    files.TemplateDocument = [](int32_t format, bool& ownedByRegistry) -> TDoc* {
        // Set before any return, so the flag has a defined value even when the result is null.
        ownedByRegistry = false;
        TDocDispatcher* registry = GetDocDispatcher();
        if (!registry)
            return nullptr;
        TDoc* doc = registry->GetTemplateDocument(GetTemplateNameForFormat(format));
        ownedByRegistry = registry->IsRegistered(doc);
        return doc;
    };
    // Note styles missing from a document come from its format's template.
    SetTemplateStyles([](TDoc& doc, const std::function<void(const TStyleList& styles)>& use) {
        TDocDispatcher* registry = GetDocDispatcher();
        if (!registry)
            return;
        TDoc* source = registry->GetTemplateDocument(GetTemplateNameForFormat(doc.DocFormat));
        // A document can itself be the template of its format. Stopping here keeps it from lending
        // styles to itself, and keeps it out of the owning pointer below, which might otherwise
        // delete the very document being worked on.
        if (!source || source == &doc)
            return;
        // Takes ownership only of a template the registry does not hold, and frees it when this
        // function ends. The styles given to the callback may vanish with it, so the callback must
        // copy what it needs and keep no reference.
        const std::unique_ptr<TDoc> owned(registry->IsRegistered(source) ? nullptr : source);
        if (source->Styles)
            use(*source->Styles);
    });
    RecordSeams({"SetTemplateStyles"});
    // New options reach what was built with the old ones.
    SetOptionsAppliedHandler([] {
        // Windows and panels that may not exist are tested one by one and are not created just to
        // receive new options. The toolbars come last, first updated and then invalidated, so that
        // the repaint shows their new state.
        ClipboardManager().ApplyHistoryOptions();
        if (TMainForm* main = GetMainForm())
            main->UpdateUI();
        UpdateDocumentCaptions();
        RepaintControlBoardPage();
        if (TControlBoard* board = ControlBoard())
            board->RefreshHints();
        if (TFindReplaceForm* find = FindReplaceForm())
            find->TrimHistories();
        ToolbarManager().UpdateToolbars();
        ToolbarManager().InvalidateToolbars();
    });
    RecordSeams({"SetOptionsAppliedHandler"});
    // 350 pixels of the status bar's font, or the plain name without a window.
    files.ShortenPathForDisplay = [](const std::string& path) {
        const TPathDisplay display = Options().General.FullPaths ? TPathDisplay::FullPath : TPathDisplay::FileName;
        TMainForm* form = GetMainForm();
        // Capturing the form's pointer is fine here because the measuring function is used only
        // within this call. Without a window it counts 7 pixels for each byte, so 50 bytes fill
        // the limit of 350 exactly.
        TTextWidth measure = [form](const std::string& text) {
            return form ? form->Frame().StatusTextWidth(text) : static_cast<int>(text.size()) * 7;
        };
        return ShortenPathToWidth(path, measure, 350, display);
    };
    TCommandShellServices& commands = CommandShellServices();
    // A document without a form counts as alive, so commands carry on for documents that never had
    // a real window. False means that there is a form and it is no longer usable.
    commands.IsDocWindowAlive = [](TDoc& doc) {
        TDocForm* form = TDocForm::Of(doc);
        return !form || form->IsAlive();
    };
    commands.InsertCharacterByCode = [](TDoc& doc, const std::string& code) {
        if (TDocForm* form = TDocForm::Of(doc))
            form->InsertCharacterByCode(code);
    };
    // A held key repeats in the active document's window.
    SetHeldKeyRepeatSource([] {
        // The count is read afresh on each request, so it follows the user from one document to
        // another. With no active document or no form it is 0. FreeShell removes this source
        // before it destroys the registry.
        TDoc* doc = GetActiveDocument();
        TDocForm* form = doc ? TDocForm::Of(*doc) : nullptr;
        return form ? form->KeyRepeatCount : 0;
    });
    TEditingShellHooks& editing = EditingShellHooks();
    editing.OverwriteMode = [] {
        TMainForm* form = GetMainForm();
        return form && form->InsertMode == 1;
    };
    // A template opened only to lend its styles is freed with the pointer.
    editing.TemplateDocument = [](TDoc& doc, const std::string& name) -> std::shared_ptr<TDoc> {
        TDocDispatcher* registry = GetDocDispatcher();
        TDoc* found = registry ? registry->GetTemplateDocument(name) : nullptr;
        // Null also covers the case where the name leads back to the asking document, so a caller
        // does not end up copying styles from a document into itself.
        if (!found || found == &doc)
            return nullptr;
        // An empty deleter makes the shared pointer a mere view: the registry still owns the
        // document, and the pointer must not be used after the document closes. An unregistered
        // template gets the usual deleter below and dies with its last pointer.
        if (registry->IsRegistered(found))
            return std::shared_ptr<TDoc>(found, [](TDoc*) {});
        return std::shared_ptr<TDoc>(found);
    };
    editing.FindOpenDocument = [](const std::string& name) -> TDoc* {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry ? registry->FindDocument(name, false) : nullptr;
    };
    RecordSeams({"TEditingShellHooks.TemplateDocument", "TEditingShellHooks.FindOpenDocument"});
    // Every window is laid out again at the main window's next upkeep.
    editing.WindowResizedDuringOperation = [](TDoc& doc) {
        // The window's own rulers are reset at once, while the new layout is only requested, since
        // the operation that resized the window is still running.
        if (TDocForm* form = TDocForm::Of(doc))
            form->ResetRulers();
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->RequestRelayoutAll();
    };
    // A ruler drag counts as the mouse tracking in its document.
    RefreshServices().RulerMarkerDragging = [] {
        TDoc* doc = GetActiveDocument();
        TDocForm* form = doc ? TDocForm::Of(*doc) : nullptr;
        return form && form->DraggedRuler() != nullptr;
    };
    CommandShellServices().FullScreen = [] {
        TMainForm* form = GetMainForm();
        return form && form->FullScreen;
    };
    // Called with a document to remember it and with null to forget. SaveAsPassword below reads
    // the record.
    files.RememberedSaveAsName = [](const TDoc* doc) {
        TRememberedSaveAs& r = RememberedSaveAs();
        r.Name = doc ? doc->FileName : std::string();
        // The password is either replaced or cleared on every call, so the password of an earlier
        // document cannot stay behind next to a new name.
        if (doc && !doc->Password.Empty())
            r.Password.Assign(doc->Password.Reveal());
        else
            r.Password.Clear();
    };
    // Answers only for the document remembered last, and only while it has a password. When the
    // result is false, the caller's text is not touched.
    EncryptedOpenServices().SaveAsPassword = [](const std::string& fileName, TSecretText& scrambled) {
        const TRememberedSaveAs& r = RememberedSaveAs();
        // The names must match character for character. With Plan.doc remembered, a request for
        // plan.doc differs in case and gets false.
        if (r.Name.empty() || r.Name != fileName || r.Password.Empty())
            return false;
        scrambled.Assign(r.Password.Reveal());
        return true;
    };
    files.TemplatesFolder = [] { return TDocDispatcher::GetTemplatesFolder(); };
    files.MainSaveAsDialog = []() -> TExSaveDialog* {
        TMainForm* form = GetMainForm();
        return form ? &form->SaveAsDlg : nullptr;
    };
    CommandShellServices().OpenDocumentCount = [] {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry ? registry->Count() : 0;
    };

    // Switches a single bit: setting uses OR and clearing uses AND with the inverted mask, so
    // other flags such as kDispInsertingFile keep their state. It is an on/off switch, not a
    // counter, so the first call with false ends nested uses too.
    shell.SetNoPaint = [](bool on) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->Flags = on ? registry->Flags | kDispNoPaint : registry->Flags & ~kDispNoPaint;
    };
    // Links to a document: the registry's, exact names.
    TLinkServices links;
    // False means that no open document was activated under that name, or that there is no
    // registry, which lets the caller go on to open the path instead.
    links.ActivateOpenDocument = [](const std::string& fileName) {
        TDocDispatcher* registry = GetDocDispatcher();
        return registry && registry->ActivateDocument(fileName);
    };
    links.OpenPathInProgram = [](const std::string& fileName) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->OpenPath(fileName);
    };
    links.PutTextOnClipboard = PutTextOnTextClipboard;
    // The table is moved in as a whole, so its entries have to be set before this line. Later
    // changes to the local object would not reach the link code.
    SetLinkServices(std::move(links));
    InstallFileCommandServices();
    InstallViewCommandServices();
    // The manager replaces the plain-text clipboard of the commands.
    InstallClipboardManager();
    EditingShellHooks().InsertFilesAtCaret = InsertFilesAtCaret;
    RecordSeams({"TEditingShellHooks.InsertFilesAtCaret"});
    FormServices().MainWindowScreen = MainWindowScreen;
    // Centred on the main window, its bottom on the window's bottom or on the
    // status bar's top; without a main window at the bottom of the screen.
    FormServices().PlaceFormAtBottom = [](platform::TForm& form, bool aboveStatusBar) {
        TMainForm* main = GetMainForm();
        // Without a main window the full screen rectangle is used, and the status bar is left out
        // of the sum because there is none.
        const platform::TScreenRect area = main ? main->Frame().WindowRect() : MainWindowScreen();
        int32_t bottom = area.Bottom;
        if (main && aboveStatusBar)
            bottom -= main->Frame().StatusBarHeight();
        // For an area from 100 to 1100 with its bottom at 800, a form of 400 by 200 and a status
        // bar of 20, left is 100 + 600 / 2 = 400. The bottom is 780, which puts the top at 580. A
        // form wider than the area sticks out on both sides.
        const int32_t left = area.Left + (area.Right - area.Left - form.Width()) / 2;
        form.SetBounds(left, bottom - form.Height(), form.Width(), form.Height());
    };
    FormServices().MainWindowBounds = [] {
        TMainForm* main = GetMainForm();
        // A frame that exists but is hidden is not used as an anchor, so forms are then placed by
        // what MainWindowScreen returns.
        return main && main->Frame().Visible() ? main->Frame().WindowRect() : MainWindowScreen();
    };
    // Below the document area lies only the status bar.
    FormServices().MainWindowClientHeight = []() -> int32_t {
        TMainForm* main = GetMainForm();
        if (!main)
            return MainWindowScreen().Bottom - MainWindowScreen().Top;
        // Adds the bar to the lower edge of the document area: an edge at 700 and a bar of 22 give
        // 722. Anything placed between the two would have to be added here.
        return main->Frame().DocumentAreaRect().Bottom + main->Frame().StatusBarHeight();
    };
    // The source is asked each time a work area is needed, so the answer follows the main window
    // once it exists. Until then the primary work area is used.
    SetWorkAreaSource([]() -> platform::TScreenRect {
        if (TMainForm* form = GetMainForm())
            return form->Frame().WorkArea();
        return platform::PrimaryWorkArea();
    });
    // Fonts or colours changed: every document lays out its text again.
    auto relayoutDocuments = [] {
        // The layout is redone at once for all documents, unlike RequestRelayoutAll above, which
        // leaves the work for later.
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->RelayoutAllDocuments();
    };
    // One function serves both triggers, so a change of colours and a change of fonts lead to the
    // same new layout. It captures nothing, so handing it to two places is harmless.
    SetRelayoutAllDocuments(relayoutDocuments);
    SetFontChangeRelayout(relayoutDocuments);
    FormatNameServices().FormatIndexByName = FormatIndexByName;
    FormatNameServices().IsSavableFormat = IsSaveableFormat;
    MessageBoxServices().MainWindowScreen = MainWindowScreen;
    MessageBoxServices().MessageShown = [] {
        if (TMainForm* form = GetMainForm())
            form->MessageShown();
    };

    DocEditingServices().RestartBackgroundSpellcheck = RestartBackgroundSpellcheck;

    // The calls from here on record names for entries already assigned above. An entry added to
    // one of the tables needs its name added to one of these lists too, as nothing ties the
    // strings to the assignments.
    RecordSeams({"SetRelayoutAllDocuments", "SetFontChangeRelayout", "TDocEditingServices.RestartBackgroundSpellcheck"});
    RecordSeams({"TDocShellServices.SetNoPaint", "TLinkServices.ActivateOpenDocument",
                 "TLinkServices.OpenPathInProgram", "TFormServices.MainWindowScreen"});
    RecordSeams({"TMessageBoxServices.MainWindowScreen", "TMessageBoxServices.MessageShown",
                 "TFormServices.PlaceFormAtBottom", "TFormServices.MainWindowClientHeight", "TFormServices.MainWindowBounds", "SetWorkAreaSource", "TFormatNameServices.FormatIndexByName",
                 "TFormatNameServices.IsSavableFormat"});
    RecordSeams({"TDocShellServices.InvalidateUI", "TDocShellServices.PushStatus", "TDocShellServices.PopStatus",
                 "TDocShellServices.SetStatusMode", "TDocShellServices.SetStatusText",
                 "TDocShellServices.StartProgress", "TDocShellServices.UpdateProgress", "TUndoServices.IsProgressActive",
                 "TUndoServices.StartProgress", "TUndoServices.UpdateProgress", "TUndoServices.EndProgress",
                 "TFileServices.UpdateUI", "TFileServices.UpdateDocumentCaptions",
                 "TFileServices.EndProgress", "TFileServices.ShutDownSwitch", "TFileServices.TemplateDocument",
                 "TFileServices.ShortenPathForDisplay", "TFileServices.OpenReadOnlyRequested",
                 "TFileServices.SilentOpening", "TFileServices.AddRecentDocument",
                 "TCommandShellServices.OpenDocumentCount", "TCommandShellServices.FullScreen",
                 "TFileServices.RememberedSaveAsName", "TEncryptedOpenServices.SaveAsPassword",
                 "TFileServices.TemplatesFolder", "TFileServices.MainSaveAsDialog"});
    RecordSeams({"TDocShellServices.SetHeaderFooterScrollPending"});
    RecordSeams({"TCommandShellServices.IsDocWindowAlive", "TCommandShellServices.InsertCharacterByCode",
                 "SetHeldKeyRepeatSource", "TEditingShellHooks.OverwriteMode", "TRefreshServices.RulerMarkerDragging",
                 "TEditingShellHooks.WindowResizedDuringOperation"});
    RecordSeams({"TDocShellServices.CreateDocWindow", "TDocShellServices.IsDocumentOpen", "TDocShellServices.IsInTemplatesFolder",
                 "TDocShellServices.ActiveDocument", "TDocShellServices.ForgetDocument",
                 "TDocShellServices.ShuttingDown", "TDocShellServices.BeginSensitiveOperation",
                 "TDocShellServices.EndSensitiveOperation"});
}

// Also runs at the start of every InstallShell, including the first, so each step has to cope with
// having nothing to release.
void FreeShell() {
    // Cut off first, because the installed function looks up the active document and its form,
    // which are about to go away.
    SetHeldKeyRepeatSource(nullptr);
    SetCurrentDocProject(nullptr);
    // Destroys the dispatcher, and with it the documents that it alone holds. From here on, the
    // functions that check for a registry take their fallback answers.
    Registry().reset();
    FreeWindowServices();
    ClipboardManager().FreeHeldContent();
    FreeClipPopup();
    FreeClipLibrary();
    InlinePreviewCache().Clear();
    // Stays last because documents and windows being destroyed above may still call the shell
    // services, for example ForgetDocument, on their way out.
    ResetDocShellServices();
}
