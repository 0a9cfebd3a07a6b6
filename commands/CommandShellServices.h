#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;
class TFileList;
class TMenu;

// The marks under the pointer when a document's context menu opened.
struct TContextMarks {
    struct TFieldMark {
        int32_t Kind = 0;
        std::string Name; // the kind's name, or the instruction's first word
        std::string Detail; // the style or bookmark a reference names; empty for none
    };
    std::vector<TFieldMark> Fields;
    int32_t Hyperlinks = 0;
    // Notes whose text is under the pointer, and note references.
    int32_t Footnotes = 0;
    int32_t Endnotes = 0;
    int32_t FootnoteReferences = 0;
    int32_t EndnoteReferences = 0;
};
struct TTabChange;

// A change run on the default template document.
using TTemplateChange = std::function<void(TDoc& doc)>;

// The lists of recent names that the File menu's cleaners work on.
enum class TRecentList : uint8_t { Documents, InsertedFiles, InsertedPictures, OpenFolders };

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

    // The current document project: whether there is one, its file (empty
    // without one), written (true without one, or when the user ignored a
    // failed write), and the project commands 1311 to 1315.
    std::function<bool()> DocumentProjectOpen;
    std::function<std::string()> DocumentProjectFile;
    std::function<bool()> SaveDocumentProject;
    std::function<void(int32_t id)> RunDocumentProjectCommand;
    // The hyperlinks under the pointer when the context menu opened.
    std::function<int32_t(TDoc& doc)> ContextHyperlinkCount;
    // Whether the document's window finds its caret on a misspelt word.
    std::function<bool(TDoc& doc)> CaretOnMisspeltWord;
    // Back and Forward of the document's hyperlink history.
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
    // The bookmark panel's commands 4530, 4532, 4533 and 4536 on its
    // highlighted bookmark.
    std::function<void(int32_t id)> RunBookmarkPanelCommand;
    // The document map: shown and listing headings; its commands 6550,
    // 6551, 6570 to 6585 on its selected headings, and whether one can run.
    std::function<bool()> DocumentMapListsHeadings;
    std::function<void(int32_t id)> RunDocumentMapCommand;
    std::function<bool(int32_t id)> DocumentMapCommandEnabled;
    // The download library is there (update check).
    std::function<bool()> InternetAvailable;
    // The update check dialog (101210) and the dialog that installs a copy
    // of the program (660).
    std::function<void()> RunUpdateCheck;
    std::function<void()> ShowInstallDialog;

    // The main window: its refresh, now or at the next upkeep; its insert
    // and overwrite mode; closing it ends the program.
    std::function<void()> InvalidateUI;
    std::function<void()> UpdateUI;
    std::function<void()> ToggleOverwriteMode;
    std::function<void()> UpdateDocumentCaptions;
    std::function<void()> CloseMainWindow;
    // Whether the last close of the main window went ahead.
    std::function<bool()> MainWindowCloseAccepted;
    std::function<void()> EmptyRezudiDude;
    // The Rezudi Dude takes each range of the document's selection, and
    // switches collecting what is copied on or off.
    std::function<void(TDoc& doc)> AppendToRezudiDude;
    std::function<void()> ToggleRezudiDudeCollects;

    // The document registry.
    std::function<std::vector<TDoc*>()> Documents;
    std::function<bool()> CanOpenMore;
    std::function<bool(const std::string& templateFile, int32_t format, bool explicitTemplate)> NewDocument;
    // Flags as the registry's OpenDocument takes them.
    std::function<bool(const std::string& path, int32_t format, uint32_t flags)> OpenDocument;
    // The template chooser: a name relative to the templates folder.
    std::function<bool(std::string& relativeName, const std::string& title)> ChooseTemplateFile;
    std::function<std::string()> TemplatesFolder;
    std::function<void()> ForgetDialogFolder;
    // The main window's Open Document dialog: the chosen files and the
    // 1-based filter index; false when cancelled.
    std::function<bool(std::vector<std::string>& files, int32_t& filterIndex)> ChooseDocumentsToOpen;
    // The window's close query, which offers to save; false keeps it open.
    std::function<bool(TDoc& doc)> CloseQuery;
    std::function<void(TDoc& doc)> CloseDocument;
    std::function<TFileList*(TRecentList list)> RecentList;
    // The writing data kept per file name.
    std::function<void(const std::string& path)> ForgetWritingData;
    std::function<void()> ClearWritingData;

    // What the value commands ask of the registry and the windows.
    // The Go To window, opened on the entry of a target kind (255 keeps the
    // kind it shows).
    std::function<void(uint8_t kind)> ShowGoTo;
    // The Open Picture dialog: opens at the folder when one is given; the
    // chosen files in the dialog's order and its 1-based filter index.
    std::function<bool(const std::string& folder, std::vector<std::string>& files, int32_t& filterIndex)>
        ChoosePictureFiles;
    // The documents viewed side by side and whether their zoom is kept in
    // step; false when nothing is viewed side by side.
    std::function<bool(TDoc*& first, TDoc*& second, bool& synchronousZoom)> SideBySide;
    // Switches the registry's side-by-side bit off (false) and on again, so
    // that a zoom passed to the other document does not come back.
    std::function<void(bool on)> SetSideBySideBit;
    // The tab-stop dialog on the document's default tab width and the caret
    // paragraph's tab table with one stop preselected (0x80000000 for none);
    // true on OK with the change it made.
    std::function<bool(TDoc& doc, int32_t preselect, TTabChange& change)> EditTabStops;
    // The main window's style box shows the document's styles again.
    std::function<void()> RefreshStyleBox;

    // What the menus' upkeep asks of the main window and the document window.
    // The main menu; null without a main window.
    std::function<TMenu*()> MainMenu;
    // The main menu built again from the user's menu data or the built-in one.
    std::function<void()> RebuildMainMenu;
    // The width in pixels of a caption in the main window's menu font.
    std::function<int(const std::string& text)> MenuTextWidth;
    std::function<std::string(TDoc& doc)> WindowCaption;
    // What lies under the pointer where the document's context menu opened:
    // the field kinds and names, notes and note references.
    std::function<void(TDoc& doc, TContextMarks& marks)> ContextMarks;
    // The handles of those fields, in the same order.
    std::function<std::vector<uint32_t>(TDoc& doc)> ContextFields;
    // The hyperlinks, note references and note texts found there.
    std::function<std::vector<uint32_t>(TDoc& doc)> ContextHyperlinks;
    std::function<std::vector<uint32_t>(TDoc& doc)> ContextNoteReferences;
    std::function<std::vector<uint32_t>(TDoc& doc)> ContextNotes;
    std::function<std::vector<uint32_t>(TDoc& doc)> ContextContents; // tables of contents
    // The clip library's current clip file; empty when none is chosen.
    std::function<std::string()> CurrentClipFile;
    // Inserts the current clip at the document's selection.
    std::function<void(TDoc& doc)> InsertClip;
    // Delete (5205), edit (5210), rename (5212) or copy (5213) the current clip.
    std::function<void(int32_t id)> RunClipCommand;

    // The find and replace window: shown on its Find (0) or Replace (1)
    // page, and its commands by kind (0 find next, 1 replace, 2 the last
    // command again, 3 replace all).
    std::function<void(uint8_t page)> ShowFindReplace;
    std::function<void(int32_t kind)> RunFindCommand;
    // A browse step by found text: the window's search once more in that
    // direction, or the window shown when it holds none.
    std::function<void(bool backward)> BrowseFind;
    // The browse-object picker next to the active document window's
    // browse-object button, or hidden.
    std::function<void(bool shown)> ShowBrowseObjectPicker;
    // The clipboard manager's history: its captions (UTF-8), newest first;
    // one of them pasted by its index; all of it emptied.
    std::function<std::vector<std::string>()> ClipboardHistoryCaptions;
    std::function<void(int32_t index)> PasteClipboardHistoryItem;
    std::function<void()> ClearClipboardHistory;

    // What the view, window and help commands ask of the main window and
    // the registry.
    std::function<void()> ToggleFullScreen;
    // Asks with the message whether the change goes into the default
    // format's template; on Yes runs it there and saves the template.
    std::function<bool(const std::string& message, const TTemplateChange& change)> ApplyToDefaultTemplate;
    // These stay empty, and their commands greyed, until the main window
    // can arrange its document windows: cascade (0), tile horizontally (1)
    // or vertically (2); a window's show state (0 normal, 1 minimized,
    // 2 maximized); two documents side by side, or none (nulls).
    std::function<void(uint8_t arrangement)> ArrangeWindows;
    std::function<void(TDoc& doc, int32_t state)> SetWindowShowState;
    std::function<void(TDoc* first, TDoc* second)> SetSideBySide;

    // Several documents at once, by their index in the registry: saved into
    // a ZIP archive, or mailed as they are or in one archive. The Save As
    // Zip dialog starts at the proposed name; true with the chosen path.
    std::function<bool(const std::vector<int32_t>& indices, const std::string& archive)> SaveDocumentsAsZip;
    std::function<void(const std::vector<int32_t>& indices, bool zipped)> SendByEmail;
    std::function<bool(std::string& path)> ChooseZipFile;
    // Favourites: the document (or the open project) added after the user
    // chose a subfolder; the Organize Favorites dialog.
    std::function<void(TDoc& doc)> AddToFavorites;
    std::function<void()> ShowOrganizeFavorites;
};

TCommandShellServices& CommandShellServices();
void ResetCommandShellServices();
