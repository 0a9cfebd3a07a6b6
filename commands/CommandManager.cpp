/*
 * Runs user commands by number and makes the texts shown for them. An id that passes the enabled
 * check is mapped to its id block and handed to that block's handler, while a value command goes
 * straight to the value handler with its parameter. Both paths hide the typing popups first and
 * finish by noting user activity and closing the drop-down panels. Hints and captions come from
 * two resource tables loaded on first use, apart from a few texts composed at run time. The
 * category table, read once, serves the hints, the command lists and the placeholder test.
 */
#include "commands/CommandManager.h"

#include "commands/CommandIds.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "commands/Toolbars.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Selection.h"
#include "editing/EditingTime.h"
#include "files/FileServices.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/UserActivity.h"
#include "foundation/ui/Menus.h"

#include <algorithm>
#include <cstdio>

namespace {

// A block's handler until the start-up installs the real one: nothing runs,
// and the manager answers no for the block's ids.
class TUnbuiltHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager&, int32_t) override {}
    bool Built() const override { return false; }
};

// Indexed by the browse object kept in the settings (NavObjType), so the order must match its
// values: 4 gives "page".
const char* const kBrowseObjectNames[] = {
    "find", "graphic", "heading", "section", "page", "field", "hyperlink", "bookmark",
    "footnote", "endnote", "repetition", "overlong sentence"};

const char* const kValueHintFormats[kValueKindCount] = {"Font (%s)", "Font size (%s pt)", "Font color (%s)",
                                                        "Highlight color (%s)"};

// The id whose hot keys a hint shows: the value commands show the keys of
// the commands that open their boxes.
int32_t HotKeyCommandOf(int32_t id) {
    switch (id) {
    case kCmdZoomValue: return kCmdZoomList;
    case kCmdStyleValue: return kCmdStyleList;
    case kCmdFontValue: return kCmdFontList;
    case kCmdFontSizeValue: return kCmdFontSizeList;
    default: return id;
    }
}

// Each record is a length byte, the name, then 88 four-byte id slots, low byte first. A row named
// "File" thus takes 1 + 4 + 352 = 357 bytes, however few ids it holds. Without the resource the
// result is empty.
std::vector<TCommandCategory> LoadCategories() {
    std::vector<TCommandCategory> rows;
    const TResourceBlock block = LoadResourceData("COMMANDCATEGORIES", "COMMANDCATEGORIES");
    constexpr uint32_t kSlots = 88;
    uint32_t at = 0;
    while (block.Data && at < block.Size) {
        const uint32_t length = block.Data[at];
        // A record that would run past the end of the block stops the reading, and the rows before
        // it are kept.
        if (at + 1 + length + 4 * kSlots > block.Size)
            break;
        TCommandCategory row;
        row.Name.assign(reinterpret_cast<const char*>(block.Data + at + 1), length);
        at += 1 + length;
        for (uint32_t k = 0; k < kSlots; ++k, at += 4) {
            const int32_t id = int32_t(uint32_t(block.Data[at]) | uint32_t(block.Data[at + 1]) << 8 |
                                       uint32_t(block.Data[at + 2]) << 16 | uint32_t(block.Data[at + 3]) << 24);
            // The first zero slot ends the row's ids. The unread slots still have to be stepped
            // over, or the next name would be read from the middle of this row: at slot 3, three
            // slots are behind and 85 are skipped.
            if (id == 0) {
                at += 4 * (kSlots - k);
                break;
            }
            row.Ids.push_back(id);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}


} // namespace

// --- Id space ------------------------------------------------------------------

std::optional<TCommandBlock> CommandBlockOf(int32_t id) {
    // Both ends of a range belong to it. Value ids have no range here, so 200600 gives no block
    // and ExecuteCommand runs no handler for it.
    struct TRange { int32_t From, To; TCommandBlock Block; };
    static constexpr TRange kBlocks[] = {
        {100, 2999, TCommandBlock::File},           {3000, 5999, TCommandBlock::Editing},
        {6000, 8999, TCommandBlock::View},          {9000, 11999, TCommandBlock::Paragraph},
        {12000, 14999, TCommandBlock::Character},   {15000, 17999, TCommandBlock::PictureSection},
        {90000, 92999, TCommandBlock::Window},      {100000, 102999, TCommandBlock::Help},
    };
    for (const TRange& r : kBlocks)
        if (id >= r.From && id <= r.To)
            return r.Block;
    return std::nullopt;
}

const std::vector<TCommandCategory>& CommandCategories() {
    // Loaded at the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<TCommandCategory> rows = LoadCategories();
    return rows;
}

// Rows must stay in ascending order of release, because ShowNewCommands walks them backwards to
// list the newest first. The release 10605001 reads as 1.6.5.1.
const std::vector<TNewCommand>& NewCommandsTable() {
    static const std::vector<TNewCommand> table = {
        {8100, 10605001}, {8101, 10605001}, {233, 10605001}, {660, 10605008}, {3745, 10606000}, {647, 10606001}};
    return table;
}

bool IsPlaceholderCommand(int32_t id) {
    if (id == kCmdInstallTo || id == kCmdSideBySide)
        return true;
    // The special commands are found by position, as the last category row; a row added after it
    // in the resource would change what counts as a placeholder. The empty test must come before
    // back(), which needs at least one row.
    const std::vector<TCommandCategory>& rows = CommandCategories();
    if (rows.empty())
        return false;
    const std::vector<int32_t>& special = rows.back().Ids;
    return std::find(special.begin(), special.end(), id) != special.end();
}

bool IsListEntryTag(int32_t id) {
    return id == kCmdFavoritesList || id == kCmdFavoritesListEntry || id == kCmdRecentList ||
           id == kCmdRecentListEntry || id == kCmdWindowList || id == kCmdWindowListEntry;
}

// The kinds do not follow the ids evenly (12163 gives 4, 12164 gives 7), so they cannot be
// computed by an offset.
int32_t UnderlineKindOfCommand(int32_t id) {
    switch (id) {
    case 12160: return 1;
    case 12161: return 2;
    case 12162: return 3;
    case 12163: return 4;
    case 12164: return 7;
    case 12165: return 9;
    case 12166: return 11;
    case 12167: return 39;
    default: return 43;
    }
}

// When the id is no zoom command, the result is false, percent is 0 and kind keeps the caller's
// value. Percent is non-zero only for 6174.
bool ZoomOfCommand(int32_t id, uint8_t& kind, int32_t& percent) {
    percent = 0;
    switch (id) {
    case 6170: kind = kZoomPageWidth; return true;
    case 6171: kind = kZoomTextWidth; return true;
    case 6172: kind = kZoomWholePage; return true;
    case 6173: kind = kZoomTwoPages; return true;
    case 6174: kind = kZoomPercent; percent = 100; return true;
    default: return false;
    }
}

void RemoveSurplusSeparators(TMenuItem& item) {
    // Only generated list entries count as absent when hidden. Another kind of item, even a hidden
    // one, still keeps the separator beside it.
    auto hiddenEntry = [](const TMenuItem& child) { return !child.Visible && IsListEntryTag(child.Tag); };
    // Going from the last child to the first keeps the indexes still to be visited valid after a
    // deletion. Of two adjacent separators the later one goes: in item, separator, separator,
    // item, index 2 is deleted and index 1 stays.
    for (int i = item.Count() - 1; i >= 0; --i) {
        if (i >= item.Count() || !item.Item(i).IsSeparator())
            continue;
        // Stays true when nothing at all comes before, so a separator at index 0 is always
        // removed; the test after it does the same for the last child.
        bool onlyHiddenBefore = true;
        for (int k = 0; k < i && onlyHiddenBefore; ++k)
            onlyHiddenBefore = hiddenEntry(item.Item(k));
        bool onlyHiddenAfter = true;
        for (int k = i + 1; k < item.Count() && onlyHiddenAfter; ++k)
            onlyHiddenAfter = hiddenEntry(item.Item(k));
        // Another separator with nothing but list entries between.
        bool doubled = false;
        for (int k = i - 1; k >= 0; --k) {
            const TMenuItem& child = item.Item(k);
            if (child.IsSeparator()) {
                doubled = true;
                break;
            }
            if (!IsListEntryTag(child.Tag))
                break;
        }
        if (onlyHiddenBefore || onlyHiddenAfter || doubled)
            item.Delete(i);
    }
}

std::vector<void*> FindThesaurusWindows() { return {}; }

const TSection* SectionOfEditedPage(TDoc& doc) {
    // EditedPage may be out of range, and a page may have no section; both cases fall through to
    // the caret's paragraph.
    if (doc.EditedPage >= 0 && doc.EditedPage < doc.PageCount())
        if (const TSection* section = doc.Pages[size_t(doc.EditedPage)]->Section())
            return section;
    if (doc.SectionCount() == 0 || doc.ParCount() == 0)
        return nullptr;
    // The clamp keeps a caret index outside the paragraphs usable. It needs at least one
    // paragraph, which the test above ensures, since otherwise the upper bound would be -1.
    return &doc.SectionOfParagraph(std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1));
}


// --- The manager ---------------------------------------------------------------

TCommandManager::TCommandManager() {
    // Every slot gets a handler at once, because Handler() dereferences the slot without a null
    // test.
    for (auto& handler : m_handlers)
        handler = std::make_unique<TUnbuiltHandler>();
    ResetCharFormat(FormatBrush.Chars);
    ResetParFormat(FormatBrush.Pars);
}

void TCommandManager::RepaintToolbars() { ToolbarManager().RepaintToolbars(); }

// To be called after the brush's formats change. The toolbars are repainted only when a name was
// really dropped.
void TCommandManager::UpdateBrushStyleName() {
    if (FormatBrush.StyleName.empty())
        return;
    if (IsCharFormatUndefined(FormatBrush.Chars) && IsParFormatUndefined(FormatBrush.Pars))
        return;
    FormatBrush.StyleName.clear();
    RepaintToolbars();
}

TCommandManager::~TCommandManager() = default;

void TCommandManager::SetHandler(TCommandBlock block, std::unique_ptr<TCommandHandler> handler) {
    // The manager owns the handler it is given. A null one puts the do-nothing handler back, so no
    // slot ever becomes empty.
    m_handlers[size_t(block)] = handler ? std::move(handler) : std::make_unique<TUnbuiltHandler>();
}

TDoc* TCommandManager::ActiveDoc() const {
    // A command document set by a caller wins over the active one for every command, hint and
    // check that asks here, until it is reset to null.
    if (CommandDocument)
        return CommandDocument;
    const TDocShellServices& shell = DocShellServices();
    return shell.ActiveDocument ? shell.ActiveDocument() : nullptr;
}

void TCommandManager::ExecuteCommand(int32_t id) {
    // The popups go before the enabled check, so even a disabled command hides them. The service
    // is optional and is tested before the call.
    if (SelectionServices().HideTypingPopups)
        SelectionServices().HideTypingPopups();
    if (IsCommandEnabled(id)) {
        const std::optional<TCommandBlock> block = CommandBlockOf(id);
        TDoc* doc = ActiveDoc();
        // Editing, paragraph, character and picture/section commands count as editing. A view
        // command such as 8101 adds editing time but leaves the click-and-type state alone.
        const bool editing = (id >= 3000 && id <= 5999) || (id >= 9000 && id <= 17999);
        // This has to precede the handler, which then works on a document whose click-and-type
        // state is already cleared.
        if (editing && doc)
            CommandShellServices().ClearClickAndType(*doc);
        if (block && doc)
            AddEditingTime(*doc);
        if (block)
            Handler(*block).Execute(*this, id);
    }
    NoteUserActivity();
    ToolbarManager().CloseDropDownPanels();
}

void TCommandManager::ExecuteCommandWithParam(int32_t id, const TVarCommand_Param& param) {
    if (SelectionServices().HideTypingPopups)
        SelectionServices().HideTypingPopups();
    // Ids outside the value range are ignored, though the popups, the activity time and the panels
    // are still dealt with. The enabled check is reached only for ids in the range.
    if (id >= kCmdValueFirst && id <= kCmdValueLast && IsCommandEnabled(id)) {
        // The ranges are those of value commands that count as editing: pasting in a format
        // (203500) and setting a font (212100) do, zooming (206100) does not.
        const bool editing = (id >= 203000 && id <= 205999) || (id >= 209000 && id <= 217999);
        if (TDoc* doc = ActiveDoc()) {
            AddEditingTime(*doc);
            if (editing)
                CommandShellServices().ClearClickAndType(*doc);
        }
        // CommandBlockOf knows no value ids, so the block is named here directly.
        Handler(TCommandBlock::Value).ExecuteWithParam(*this, id, param);
    }
    NoteUserActivity();
    ToolbarManager().CloseDropDownPanels();
}

bool TCommandManager::HandleClipboardMessage(platform::TClipboardRequest request) {
    // The requests take the ordinary command path, so a disabled command does nothing, yet the
    // message still counts as handled.
    switch (request) {
    case platform::TClipboardRequest::Cut: ExecuteCommand(kCmdCut); break;
    case platform::TClipboardRequest::Copy: ExecuteCommand(kCmdCopy); break;
    case platform::TClipboardRequest::Paste: ExecuteCommand(kCmdPaste); break;
    case platform::TClipboardRequest::Clear: ExecuteCommand(kCmdDelete); break;
    }
    return true;
}

// --- Texts -----------------------------------------------------------------------

void TCommandManager::LoadCommandTexts() {
    if (m_textsLoaded)
        return;
    // Set before the loading, so a resource that cannot be loaded is not asked for again at each
    // hint.
    m_textsLoaded = true;
    m_hintTable = LoadResourceData("COMMANDHINTS", "COMMANDHINTS");
    m_captionTable = LoadResourceData("MENUCOMMANDS", "COMMANDHINTS");
}

std::optional<std::string> TCommandManager::RuntimeText(int32_t id) const {
    if (id == kCmdInstallTo)
        return std::string(IsPortable() ? "Install to PC" : "Install to removable drive");
    if (id == kCmdPreviousBrowseObject || id == kCmdNextBrowseObject) {
        const uint8_t object = Options().Internal.NavObjType;
        // An object beyond the table gives an empty text, not "no text": the lookup then stops
        // here and the resource tables are not consulted. With object 4, command 4226 reads "Next
        // page".
        if (object >= std::size(kBrowseObjectNames))
            return std::string();
        return std::string(id == kCmdPreviousBrowseObject ? "Previous " : "Next ") + kBrowseObjectNames[object];
    }
    return std::nullopt;
}

std::string TCommandManager::LookUpHint(int32_t id) {
    LoadCommandTexts();
    if (std::optional<std::string> text = RuntimeText(id))
        return *text;
    return LookupIdText(m_hintTable, id);
}

std::string TCommandManager::GetCommandHint(int32_t id, uint8_t flags) {
    // The format palette's brush hint depends on the mouse mode and the selection, and it ignores
    // the flags: it gets neither a hot key nor a category.
    if (id == kCmdPaletteFormatBrush) {
        if (TypingServices().MouseToolMode() == kMouseToolFormatBrush)
            return "Switch off Format Brush";
        const TDoc* doc = ActiveDoc();
        if (doc && doc->HasSelection())
            return "Apply highlighted format to document selection";
        return "Switch on Format Brush and load highlighted format";
    }
    std::string text = LookUpHint(id);
    if (!text.empty()) {
        if (id == kCmdSwitchToolbars) {
            const bool suffix = (flags & kHintWithHotKey) && ToolbarManager().Settings.DblCtrl;
            // The text holds a place for the suffix, so it is filled even when there is none;
            // otherwise the place mark itself would show.
            text = FillMessage(text.c_str(), {suffix ? " (press Ctrl twice)" : ""});
        } else if (flags & kHintWithHotKey) {
            // Only the first of several hot keys is shown.
            const std::vector<uint32_t> keys = HotKeyManager().GetCommandKeys(HotKeyCommandOf(id));
            if (!keys.empty())
                text += " (" + HotKeyManager().KeyCodeToText(keys.front()) + ")";
        }
        if (flags & kHintWithCategory) {
            // An id may stand in several categories; the first row that holds it names the
            // category.
            for (const TCommandCategory& row : CommandCategories())
                if (std::find(row.Ids.begin(), row.Ids.end(), id) != row.Ids.end()) {
                    text += " (Category: " + row.Name + ")";
                    break;
                }
        }
    }
    // Comes after the suffixes, so "Unknown command" never carries a hot key or a category.
    if (text.empty() && !(flags & kHintUnknownEmpty))
        text = "Unknown command";
    return text;
}

std::string TCommandManager::GetMenuCaption(int32_t id, TAmpersands ampersands) {
    LoadCommandTexts();
    std::string text;
    if (std::optional<std::string> special = RuntimeText(id))
        text = *special;
    else
        text = LookupIdText(m_captionTable, id);
    // A command without a caption of its own shows its hint. The flag keeps "Unknown command" out
    // of the menus, so the caption may end up empty.
    if (text.empty())
        text = GetCommandHint(id, kHintUnknownEmpty);
    if (ampersands == TAmpersands::Keep)
        return text;
    // From the end, so that of a doubled "&" the first one stays.
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] != '&')
            continue;
        text.erase(i, 1);
        // Needed because i is unsigned: stepping down from 0 would wrap round and the loop would
        // read far outside the text.
        if (i == 0)
            break;
        // Skips the character before the removed one, which is how a doubled "&" keeps its first:
        // "A && B" loses index 3, index 2 is passed over, and "A & B" remains. "&File" becomes
        // "File".
        --i;
    }
    return text;
}

std::string TCommandManager::GetValueCommandHint(int kind, const TVarCommand_Param& param) {
    // The kind indexes the format table below, so anything outside 0 to 3 must leave here with an
    // empty text.
    if (kind < 0 || kind >= kValueKindCount)
        return std::string();
    std::string value;
    switch (kind) {
    case kValueFont: value = param.text; break;
    case kValueFontSize: {
        char buffer[24];
        // Sizes come in half-points: 24 shows as "12", 21 as "10.5".
        if (param.number % 2 == 0)
            std::snprintf(buffer, sizeof buffer, "%d", param.number / 2);
        else
            std::snprintf(buffer, sizeof buffer, "%.1f", param.number / 2.0);
        value = buffer;
        break;
    }
    default:
        // The same number means automatic for a font color and no color for a highlight, so it is
        // caught before the color names are asked.
        if (param.number == kAutoColor)
            value = kind == kValueFontColor ? "Auto" : "(None)";
        else
            value = TColorManager::ColorName(param.number);
        break;
    }
    return FillMessage(kValueHintFormats[kind], {value});
}

void TCommandManager::ListCommands(std::vector<std::pair<std::string, int32_t>>& list, uint32_t rows) {
    const std::vector<TCommandCategory>& categories = CommandCategories();
    // The set has 32 bits, and a shift by 32 or more would be undefined, so later rows cannot be
    // chosen.
    for (size_t r = 0; r < categories.size() && r < 32; ++r) {
        if (!(rows & (1u << r)))
            continue;
        for (int32_t id : categories[r].Ids) {
            // The search covers the whole list, including entries the caller put there before the
            // call.
            const bool listed = std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.second == id; });
            if (!listed)
                list.emplace_back(GetCommandHint(id), id);
        }
    }
}

void TCommandManager::ShowNewCommands() {
    const int32_t lastRun = Options().Internal.LastRunVer;
    if (lastRun >= kCurrentRunVersion)
        return;
    const std::vector<TNewCommand>& table = NewCommandsTable();
    // With a last run of 10605005 the list becomes 647, 3745, 660. The ids are appended without
    // clearing, so a second call would list them twice.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->Release > lastRun)
            NewCommands.push_back(it->Id);
    if (!NewCommands.empty())
        ShowNewCommandsDialog(NewCommands);
}
