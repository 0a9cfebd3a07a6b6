#pragma once

#include "foundation/base/Memory.h"
#include "foundation/system/Resources.h"
#include "foundation/text/Formats.h"
#include "platform/Forms.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TDoc;
class TSpellchecker;
class TStrLstEditForm;
class TSection;
class TMenu;
class TMenuItem;
class TCommandManager;

// The value of a value command as the hot keys and the format palette give
// it: a font name (kind 0), or a size in half-points or a colour (kinds 1 to 3).
struct TVarCommand_Param {
    TVarCommand_Param(std::string value = std::string(), int32_t count = 0) : text(std::move(value)), number(count) {}

    std::string text;
    int32_t number;
    // The fields of the value commands whose value is a record; each says
    // which command reads it.
    std::string folder; // 200600: the favourites subfolder (text: the document's file name)
    uint8_t mode = 0;   // 206100: the zoom mode (number: percent); 206200: non-zero zooms in (number: step)
    // 206200: the window point under the pointer, relative to the view, and
    // the page under it (-1 for none).
    int32_t x = 0;
    int32_t y = 0;
    int32_t page = -1;
    // 204000: the source and target keyboard layouts.
    int32_t fromLayout = 0;
    int32_t toLayout = 0;
};

// Value kinds of the value-command hot keys.
enum TValueKind : uint8_t { kValueFont = 0, kValueFontSize = 1, kValueFontColor = 2, kValueHighlight = 3 };
constexpr int kValueKindCount = 4;

// The colour that means automatic (font colour) or none (highlight).
constexpr int32_t kAutoColor = int32_t(0xFF000000u);

// What the Format Brush holds and brushes on: undefined slots and an empty
// style name are left as they are.
struct TFormatBrushStore {
    TCharFormat Chars;
    TParFormat Pars;
    std::string StyleName;
};

// State bits of the command manager that other subsystems test and set. The
// manager starts with bits 0, 5, 6 and 7 set.
enum TCommandStateBit : uint32_t {
    kCmdStatePasteStale = 1u << 0,        // ask the clipboard again whether it can paste
    kCmdStateSelectPasted = 1u << 1,      // paste selects the pasted text
    kCmdStateBrowsing = 1u << 2,          // a browse step runs: failures stay quiet
    kCmdStatePlainClip = 1u << 3,         // the clip copied is text or a picture: no RTF
    kCmdStateSpellFromMenu = 1u << 4,     // a spell check started from a misspelling's menu
    kCmdStateFavoritesChanged = 1u << 5,  // rebuild the favourites menu
    kCmdStateRecentChanged = 1u << 6,     // rebuild the recent-documents menu
    kCmdStateWindowsChanged = 1u << 7,    // rebuild the window list
    kCmdStateFromPopup = 1u << 8,         // the running command came from a context menu
    kCmdStateApplyListAnyway = 1u << 9,   // a list command applies even over the same list
    kCmdStateHideCustomizeItem = 1u << 10, // the toolbar menu shows no "Customize..." item
    kCmdStateBrushAtOnce = 1u << 11,      // the Format Brush applies on entering its mode
    kCmdStateExporting = 1u << 14,        // the settings are exported for a portable copy
    kCmdStateOneListPar = 1u << 15,       // the List dialog opened for one list paragraph
    kCmdStateCopyHtml = 1u << 16,         // Copy as HTML runs
    kCmdStateStopRequested = 1u << 18,    // Esc asked long operations to stop
};
constexpr uint32_t kCmdStateInitial = kCmdStatePasteStale | kCmdStateFavoritesChanged |
                                      kCmdStateRecentChanged | kCmdStateWindowsChanged;

// The id blocks; the block decides which handler runs a command.
enum class TCommandBlock : uint8_t {
    File,           // 100-2999
    Editing,        // 3000-5999
    View,           // 6000-8999
    Paragraph,      // 9000-11999
    Character,      // 12000-14999
    PictureSection, // 15000-17999
    Window,         // 90000-92999
    Help,           // 100000-102999
    Value,          // 200000 and above, run with a value
};
constexpr int kCommandBlockCount = 9;

// The block of a command run without a value; none for the ids that reach
// no handler (0-99, 18000-89999, 93000-99999, 103000 and above).
std::optional<TCommandBlock> CommandBlockOf(int32_t id);

// The handler of one block. The commands' start-up installs every block's
// handler; until then a block's handler is the unbuilt one, whose commands
// do nothing and are never enabled.
class TCommandHandler {
public:
    virtual ~TCommandHandler() = default;
    virtual void Execute(TCommandManager& manager, int32_t id) = 0;
    virtual void ExecuteWithParam(TCommandManager&, int32_t, const TVarCommand_Param&) {}
    // False only for the stand-in a manager holds before the start-up.
    virtual bool Built() const { return true; }
    // Whether the id is one of the block's commands built so far; the others
    // stay disabled until their handlers exist.
    virtual bool Handles(int32_t) const { return true; }
};

// Flags of GetCommandHint.
enum THintFlags : uint8_t {
    kHintPlain = 0,
    kHintWithHotKey = 1,
    kHintWithCategory = 2,
    kHintUnknownEmpty = 4, // an id without a text gives "" rather than "Unknown command"
};

enum class TAmpersands : bool { Remove, Keep };

// Check state of a command.
enum TCheckState : int { kChecked = 0, kUnchecked = 1, kMixed = 2 };

// One row of the command categories of the customise dialogs.
struct TCommandCategory {
    std::string Name;
    std::vector<int32_t> Ids; // slot order
};
// "File", "Edit", "View", "Insert", "Format", "Tools", "Window and Help",
// "Special Menu Commands", from the built-in table.
const std::vector<TCommandCategory>& CommandCategories();

// A command with the release (a.b.c.d as a·10,000,000 + b·100,000 + c·1,000
// + d) that brought it.
struct TNewCommand {
    int32_t Id;
    int32_t Release;
};
const std::vector<TNewCommand>& NewCommandsTable();

// The one object every user action goes through: whether a command may run,
// whether it is checked, its hint and caption, and running it.
class TCommandManager {
public:
    TCommandManager();
    ~TCommandManager();
    TCommandManager(const TCommandManager&) = delete;
    TCommandManager& operator=(const TCommandManager&) = delete;

    // The command document when set, else the registry's active document;
    // null when none is open.
    TDoc* ActiveDoc() const;

    // The one door of every command without a value. A disabled command is
    // ignored; either way the last-action time is renewed and the toolbars'
    // drop-down panels close. A handler's exception passes to the caller.
    void ExecuteCommand(int32_t id);
    // Value commands (200000 and above).
    void ExecuteCommandWithParam(int32_t id, const TVarCommand_Param& param);

    bool IsCommandEnabled(int32_t id);
    // The paste commands' state: the clipboard manager is asked again only
    // after it marked its answer stale (state bit 0).
    bool CanPasteNow();
    TCheckState GetCommandState(int32_t id);
    bool IsCommandChecked(int32_t id) { return GetCommandState(id) == kChecked; }

    std::string GetCommandHint(int32_t id, uint8_t flags = kHintPlain);
    std::string GetMenuCaption(int32_t id, TAmpersands ampersands = TAmpersands::Remove);
    std::string GetValueCommandHint(int kind, const TVarCommand_Param& param);

    // Appends, for each row of the set (bit i = row i) in row order and each id
    // in slot order, the id's hint with the id; ids already listed are skipped.
    void ListCommands(std::vector<std::pair<std::string, int32_t>>& list, uint32_t rows);

    // Once after start-up: the commands newer than the last run's release,
    // newest first, shown in the New Commands dialog.
    void ShowNewCommands();

    // Cut, copy, paste and clear sent to a command window become the commands
    // 3420, 3340, 3360 and 3200; true (the message's result 1) always.
    bool HandleClipboardMessage(platform::TClipboardRequest request);

    // --- Menus ---
    // Prepares a menu after it is built: every command item runs its command
    // when clicked and, with "ShowHotKeys", shows its first hot key.
    void AttachMenu(TMenu& menu);
    // The states and run-time captions as the commands stand now; called
    // before a menu opens and at every user-interface update.
    void UpdateMenu(TMenu& menu);
    void MenuItemClick(TMenuItem& item);
    // Each acts only when its state bit says the list changed, on the main
    // menu (CommandShellServices().MainMenu).
    void RebuildFavoritesMenu();
    void RebuildRecentMenu();
    void RebuildWindowMenu();
    // The generated items inserted among the item's children at the position.
    void InsertFavorites(TMenuItem& item, int position);
    void InsertRecentDocuments(TMenuItem& item, int position);

    // Repaints every toolbar (and the format palette's list once it exists).
    void RepaintToolbars();
    // The Zovor Oder options below the word list of its dialog, bound to the
    // settings and to the checker's word collecting; the validation accepts
    // only a valid length.
    void AddZovorOderControls(TStrLstEditForm& dialog, TSpellchecker& checker);
    bool ValidateZovorOderOptions();
    // A style name and attributes of their own cannot both be brushed on: once
    // the brush holds any defined attribute, its style name is dropped.
    void UpdateBrushStyleName();

    void SetHandler(TCommandBlock block, std::unique_ptr<TCommandHandler> handler);
    TCommandHandler& Handler(TCommandBlock block) { return *m_handlers[size_t(block)]; }

    uint32_t State = kCmdStateInitial;
    bool HasState(uint32_t bits) const { return (State & bits) != 0; }
    void SetState(uint32_t bits, bool on) { State = on ? State | bits : State & ~bits; }

    TDoc* CommandDocument = nullptr;
    // A paragraph format (9020) and a character format (12020) were copied.
    bool ParFormatCopied = false;
    bool CharFormatCopied = false;
    // The clipboard manager's last answer whether it can paste.
    bool PasteAnswer = false;
    // The document windows' placements kept over full-screen mode.
    TMemory WindowPlacements;
    std::vector<std::string> FavoriteLinks;
    TFormatBrushStore FormatBrush;
    std::vector<int32_t> NewCommands;

private:
    void LoadCommandTexts();
    // The text of 660, 4225 and 4226, made at run time; none for other ids.
    std::optional<std::string> RuntimeText(int32_t id) const;
    std::string LookUpHint(int32_t id);
    bool IsEnabledInBlock(int32_t id, TDoc* doc);

    bool m_textsLoaded = false;
    TResourceBlock m_hintTable;    // "COMMANDHINTS"
    TResourceBlock m_captionTable; // "MENUCOMMANDS"
    std::array<std::unique_ptr<TCommandHandler>, kCommandBlockCount> m_handlers;
};

// Made by the start-up of the commands library.
TCommandManager& CommandManager();

// The checks of the input prompts for a new bookmark name and a clip's new
// name: false, after telling the user why, when the name cannot be taken.
// A bookmark name's blanks become "_" in the text.
bool ValidateBookmarkName(std::string& text);
bool ValidateClipName(std::string& text);

// Handlers of generated context-menu entries: the tag gives the entry.
// The selection takes the language -Tag (added to the language history).
void SetSelectionLanguage(TMenuItem& item);
// The caret goes to the active document's bookmark of that index in name order.
void GoToBookmarkByIndex(int32_t index);

// The placeholders of items whose caption or children are made at run time:
// the ids of the row "Special Menu Commands", 660 and 90400.
bool IsPlaceholderCommand(int32_t id);
// The tags of the generated entries of the favourites, recent-documents and
// window lists.
bool IsListEntryTag(int32_t id);
// The underline kind (character slot 6) a command sets; 43 for other ids.
int32_t UnderlineKindOfCommand(int32_t id);
// The zoom kind and percentage of the zoom commands 6170-6174.
bool ZoomOfCommand(int32_t id, uint8_t& kind, int32_t& percent);

// The section of the page whose header or footer is edited (else of the
// caret); null without sections.
const TSection* SectionOfEditedPage(TDoc& doc);

// Frees the separators among the item's children that nothing visible stands
// between: at the start, at the end, or after another separator.
void RemoveSurplusSeparators(TMenuItem& item);

// Windows of an outside thesaurus program: there are none on this desktop.
std::vector<void*> FindThesaurusWindows();

// The New Commands dialog with the commands found.
void ShowNewCommandsDialog(const std::vector<int32_t>& ids);
