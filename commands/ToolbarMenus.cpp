// The menus of the toolbars' drop-down arrows, built afresh each time one opens.
#include "commands/Toolbars.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/ToolbarShellServices.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "editing/ClipboardServices.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Typing.h"
#include "foundation/base/DateTime.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/settings/FileList.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "foundation/text/Formats.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/Languages.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/KeyboardLayouts.h"
#include "foundation/ui/Menus.h"
#include "language/DateTimeFormats.h"
#include "platform/Toolbar.h"

#include <algorithm>

namespace {

// Opening a drop-down starts in OpenDropDown or OpenCommandDropDown, which work out a screen
// position and hand it to OpenDropDownAt. That either opens a colour palette, whose pick returns
// through ColorPicked, or chooses one of five popup menus, has DropDownMenuPopup fill it, and then
// builds and shows its view. Items with special behaviour are paired with a function in
// m_menuActions; a clicked item without one runs its tag as a command. That list is shared by the
// five menus and holds the actions of the latest filling only. DroppedId remembers which button's
// id is being served, so it must be right before ColorPicked runs.
constexpr int32_t kSoundToolbarDropDown = 400;
constexpr int32_t kPasteFormatCommand = 203500;
constexpr int32_t kCmdClearClipboardHistory = 355;
constexpr int32_t kConvertLayoutsCommand = 204000;
constexpr int32_t kUnderlineStyleCommand = 212400;
// Zero is below what the click handler and UpdateStates act on, so an item with this tag runs no
// command by itself and does something only if an action is registered for it.
constexpr int32_t kEmptyItemTag = 0;

// The general menu's resource by dropped id, with how it is finished.
struct TMenuByDrop {
    int32_t Id;
    const char* Resource;
    bool DefaultIsDropped; // the item of the dropped id is the default
};
// The ids must stay distinct: the loop that reads this table does not stop at a match, so a second
// row for an id would load a second resource into the same menu.
constexpr TMenuByDrop kResourceMenus[] = {
    {100, "NEW", false},      {120, "OPEN", false},       {200, "SAVEDOCAS", false},
    {300, "EMAIL", true},     {1260, "FAVORITES", false}, {3485, "REZUDIDUDECOLLECTSDATA", false},
    {3580, "SYMBOL", false},  {3600, "INSPIC", false},    {4020, "CASE", true},
    {15670, "INSSECTBREAK", false}, {15810, "FMTPALEDIT", false},
};

// The placeholders of lists that the menu upkeep fills.
constexpr int32_t kRecentDocumentsPlaceholder = 1300, kFavoritesPlaceholder = 1250;

struct TColumnPreset {
    const char* Caption;
    int32_t Columns;
    bool Equal;
    bool NewColumn; // starts a new menu column
};
// The order is that of the menu, read down and then across: 1, 3, 5 and Left form the first menu
// column, and NewColumn on "2 columns" starts the second with 2, 4, 6 and Right.
constexpr TColumnPreset kColumnPresets[] = {
    {"1 column", 1, true, false}, {"3 columns", 3, true, false}, {"5 columns", 5, true, false},
    {"Left", 2, false, false},    {"2 columns", 2, true, true},  {"4 columns", 4, true, false},
    {"6 columns", 6, true, false}, {"Right", 2, false, false},
};

// The parent owns the new item through a unique_ptr, so the returned reference stays good while
// siblings are added. The action list depends on this, since it stores item addresses.
TMenuItem& AddItem(TMenuItem& parent, const std::string& caption, int32_t tag) {
    return parent.Add(std::make_unique<TMenuItem>(caption, tag));
}

void RemovePlaceholders(TMenuItem& item) {
    // Runs backwards because deleting an item shifts the later ones down; going forwards would
    // skip the item after each deletion.
    for (int i = item.Count() - 1; i >= 0; --i) {
        const int32_t tag = item.Item(i).Tag;
        if (tag == kRecentDocumentsPlaceholder || tag == kFavoritesPlaceholder)
            item.Delete(i);
        else
            RemovePlaceholders(item.Item(i));
    }
}

// Brings the enabled and checked marks in line with the command manager, through all submenu
// levels. Items whose tags are not plain commands keep the marks they have, but their children are
// still visited.
void UpdateStates(TMenuItem& item) {
    for (int i = 0; i < item.Count(); ++i) {
        TMenuItem& child = item.Item(i);
        // Tags of zero or less are not commands: language entries, for instance, carry negative
        // tags and must not be looked up.
        if (child.Tag > 0 && !child.IsSeparator() && !IsPlaceholderCommand(child.Tag) && !IsListEntryTag(child.Tag)) {
            child.Enabled = CommandManager().IsCommandEnabled(child.Tag);
            child.Checked = CommandManager().IsCommandChecked(child.Tag);
        }
        UpdateStates(child);
    }
}

// Column breaks for a tall menu: equal columns that fit the room beside the button.
void BreakIntoColumns(TMenuItem& root, int32_t itemHeight, const platform::TScreenRect& button,
                      const platform::TScreenRect& workArea) {
    const int32_t count = root.Count();
    if (count == 0)
        return;
    // The menu can open below the button or above it, so the larger of the two gaps counts.
    const int32_t space = std::max(workArea.Bottom - button.Bottom, button.Top - workArea.Top);
    // Both max calls guard the arithmetic: the divisor is at least 1, and at least one row is
    // assumed even when the room is smaller than an item.
    const int32_t rows = std::max(1, (space - platform::ScaleByDpi(6)) / std::max(1, platform::ScaleByDpi(itemHeight)));
    // Both divisions round up, which evens out the columns. With 11 items and 5 rows, columns is
    // 15 / 5 = 3 and perColumn is 13 / 3 = 4, so breaks fall at 4 and 8 and the columns hold 4, 4
    // and 3 rather than 5, 5 and 1.
    const int32_t columns = (count + rows - 1) / rows;
    const int32_t perColumn = (count + columns - 1) / columns;
    for (int32_t i = perColumn; i < count; i += perColumn)
        root.Item(i).BreakColumn = true;
}

bool HasRecentInsertedFiles() {
    TCommandShellServices& shell = CommandShellServices();
    // The hook may be unset and may return null; both count as having no recent files.
    TFileList* list = shell.RecentList ? shell.RecentList(TRecentList::InsertedFiles) : nullptr;
    return list && !list->Items.empty();
}

// A column preset applied to the sections the selection's default choice names.
void ApplyColumnPreset(TDoc& doc, int32_t columns, bool equal) {
    TSectionSettings settings;
    // Starts from the format the document reports and then overrides the column settings alone, so
    // the other section settings are passed on as they were read.
    doc.GetSectionFormat(settings.Format);
    settings.Format.ColumnCount = columns;
    settings.Format.EqualWidth = equal ? 1 : 0;
    settings.Format.Spacing = 720;
    // Clears the individual column entries, so that widths read from the current format do not go
    // along with the new column count.
    for (TColumnEntry& c : settings.Format.Columns)
        c = TColumnEntry{};
    std::vector<uint8_t> choices;
    // 255 is only the starting value; FillApplyToChoices is given the variable to set the default
    // choice, which is then what the formatting is applied to.
    uint8_t choice = 255;
    FillApplyToChoices(doc, kApplySectionFormat, choices, choice);
    ApplySectionFormatting(doc, choice, nullptr, settings, kApplySectionFormat);
}

} // namespace

// The column breaks a menu of n items of a height gets in a given room.
std::vector<int32_t> MenuColumnStarts(int32_t count, int32_t itemHeight, int32_t space) {
    TMenu menu;
    for (int32_t i = 0; i < count; ++i)
        AddItem(menu.Items(), "x", i + 1);
    BreakIntoColumns(menu.Items(), itemHeight, {0, 0, 10, 0}, {0, 0, 10, space});
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < count; ++i)
        if (menu.Items().Item(i).BreakColumn)
            starts.push_back(i);
    return starts;
}

// Creates the menu on first use and returns the same object afterwards. Later openings only
// replace its items, so the view built over it need not be recreated.
TMenu& TToolbarManager::Menu(TDropDownMenu which) {
    std::unique_ptr<TMenu>& menu = m_menus[size_t(which)];
    if (!menu)
        menu = std::make_unique<TMenu>(TMenu::TKind::Popup);
    return *menu;
}

TMenuView& TToolbarManager::MenuView(TDropDownMenu which) {
    std::unique_ptr<TMenuView>& view = m_menuViews[size_t(which)];
    if (!view) {
        // The parent is looked up once, when the view is first made; without the hook the view is
        // created with a null parent.
        void* parent = ToolbarShellServices().MenuParent ? ToolbarShellServices().MenuParent() : nullptr;
        view = std::make_unique<TMenuView>(Menu(which), parent);
        view->OnClick = [this](TMenuItem& item) {
            // Registered actions take precedence over tags. This matters because many tags here
            // are not commands: clipboard history items use their index, and the column presets
            // all share one tag.
            for (const auto& [entry, action] : m_menuActions)
                if (entry == &item) {
                    // Runs a copy, because the action may lead to another drop-down being opened,
                    // which clears m_menuActions and would destroy the function while it is still
                    // running. For the same reason the loop is left straight afterwards.
                    std::function<void()> run = action;
                    run();
                    return;
                }
            if (item.Tag > 0)
                CommandManager().ExecuteCommand(item.Tag);
        };
    }
    return *view;
}

void TToolbarManager::CreateDropDownMenus() {
    // Counts on the enumerators having the values 0 to 4, which also index m_menus and
    // m_menuViews. Making a view creates its menu as well.
    for (int i = 0; i < 5; ++i)
        MenuView(TDropDownMenu(i));
}

// Refills the chosen menu from the current state of the program; it does not show it. The caller
// must build the view afterwards, as OpenDropDownAt does.
void TToolbarManager::DropDownMenuPopup(TDropDownMenu which, int32_t droppedId) {
    DroppedId = droppedId;
    TMenu& general = Menu(TDropDownMenu::General);
    general.Items().Clear();
    // Actions are matched by item address, so old ones must go before new items are made: a new
    // item could be allocated at a freed item's address and would otherwise inherit its action.
    m_menuActions.clear();
    TCommandManager& commands = CommandManager();
    TMenu& menu = Menu(which);
    if (which != TDropDownMenu::General)
        menu.Items().Clear();
    auto act = [this](const TMenuItem& item, std::function<void()> action) {
        m_menuActions.emplace_back(&item, std::move(action));
    };

    switch (which) {
    case TDropDownMenu::FormatPalette: {
        // Each item of the format palette, to apply or load into the brush.
        TCommandDialogServices& dialogs = CommandDialogServices();
        const int32_t count = dialogs.FormatPaletteCount();
        // Starts at 1, so palette entry 0 is not offered. A count of 0 or 1 adds nothing and the
        // menu ends up with the "(Empty)" item.
        for (int32_t index = 1; index < count; ++index) {
            TMenuItem& item = AddItem(menu.Items(), dialogs.FormatPaletteItemName(index), kEmptyItemTag);
            act(item, [index] { CommandDialogServices().ApplyFormatPaletteItem(index); });
        }
        break;
    }
    case TDropDownMenu::Underline: {
        int32_t current = kUndefinedAttr;
        TTypingServices& typing = TypingServices();
        // While the format brush is the mouse tool, the tick shows the brush's underline instead
        // of the one at the document's current position. With neither a brush nor a document,
        // current stays kUndefinedAttr.
        if (typing.MouseToolMode && typing.MouseToolMode() == kMouseToolFormatBrush && typing.FormatBrush)
            current = typing.FormatBrush()[kCharUnderline];
        else if (TDoc* doc = commands.ActiveDoc())
            current = doc->CurCharFormat[kCharUnderline];
        menu.OwnerDraw = true;
        for (const TUnderlineKind& u : ToolbarUnderlineKinds()) {
            TMenuItem& item = AddItem(menu.Items(), u.Name, kUnderlineStyleCommand);
            item.Checked = u.Code == current;
            const int32_t code = u.Code;
            item.OnMeasureItem = [](TMenuItem& self, platform::TMenuSurface& surface, int32_t& width, int32_t& height) {
                width = 100;
                // Leaves 6 units around the text but never goes below 20: a text height of 10
                // gives 20, one of 18 gives 24.
                height = std::max(surface.TextHeight(self.ShownText(), false) + 6, 20);
            };
            item.OnDrawItem = [code](TMenuItem& self, platform::TMenuSurface& surface, const platform::TRect& rect,
                                     uint32_t state) {
                // The kind itself, drawn as a sample; the current one framed.
                const platform::TMenuColors colors = platform::MenuColors();
                const bool selected = state & platform::kOdsSelected;
                platform::TDeviceContext& dc = surface.DC();
                dc.FillRect(rect, selected ? colors.Highlight : colors.Menu);
                dc.SetTextColor(selected ? colors.HighlightText : colors.MenuText);
                const platform::TColorRef ink = selected ? colors.HighlightText : colors.MenuText;
                dc.SetPen(platform::TPen{platform::TPenStyle::Solid, 1, ink});
                dc.SetBrush(platform::TBrush{platform::TBrushStyle::Solid, ink});
                const platform::TRect inner{rect.Left + 6, rect.Top + 6, rect.Right - 6, rect.Bottom - 6};
                DrawUnderlineSample(dc, inner, code, true);
                if (self.Checked) {
                    const platform::TRect frame{rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2};
                    // On the highlighted item the frame is made of four filled edges, one unit
                    // thick, in the highlight text colour; elsewhere a focus rectangle does.
                    if (selected) {
                        const platform::TColorRef ink = colors.HighlightText;
                        dc.FillRect({frame.Left, frame.Top, frame.Right, frame.Top + 1}, ink);
                        dc.FillRect({frame.Left, frame.Bottom - 1, frame.Right, frame.Bottom}, ink);
                        dc.FillRect({frame.Left, frame.Top, frame.Left + 1, frame.Bottom}, ink);
                        dc.FillRect({frame.Right - 1, frame.Top, frame.Right, frame.Bottom}, ink);
                    } else {
                        dc.DrawFocusRect(frame);
                    }
                }
            };
            act(item, [code] { CommandManager().ExecuteCommandWithParam(kUnderlineStyleCommand, {std::string(), code}); });
        }
        break;
    }
    case TDropDownMenu::Language: {
        TLangManager& langs = GetLangManager();
        // With no language history the resource is not loaded either, so the menu shows just
        // "(Empty)".
        if (langs.History().empty())
            break;
        LoadSubmenuFromResource(menu.Items(), "LNGHIST");
        int index = 0;
        for (int32_t lang : langs.History()) {
            // The growing index puts the languages ahead of the resource's own items, in history
            // order. The tag is the negated primary language: 1033 is 0x409, and its low ten bits
            // give 9, so the tag is -9. Being negative, it is left alone by UpdateStates.
            TMenuItem& item = menu.Items().Insert(index++, std::make_unique<TMenuItem>(langs.LanguageName(lang), -(lang & 0x3FF)));
            const int32_t dropped = droppedId;
            act(item, [lang, dropped] {
                TDoc* doc = CommandManager().ActiveDoc();
                if (!doc)
                    return;
                // The same menu serves two buttons: 12445 sets the document's default language,
                // the other formats the selected characters.
                if (dropped == 12445) {
                    ExecuteCommand(*doc, TCommandArgs(TSetDefaultLanguageArgs{lang}));
                } else {
                    TCharFormat format;
                    // Every slot is first marked undefined so that the language is the only
                    // attribute given a value; a slot left at some other value would be applied to
                    // the selection as well.
                    for (int32_t& slot : format.Slot)
                        slot = kUndefinedAttr;
                    format[kCharLanguage] = lang;
                    TCompoundFragment selection;
                    selection.Assign(doc->Selection);
                    ExecuteCommand(*doc, TCommandArgs(TFormatCharactersArgs{&selection, nullptr, &format, 0}));
                }
                GetLangManager().AddToHistory(lang);
            });
        }
        UpdateStates(menu.Items());
        break;
    }
    case TDropDownMenu::Columns:
        for (const TColumnPreset& preset : kColumnPresets) {
            // All presets carry the same tag, so only the action registered for the item's address
            // tells one from another.
            TMenuItem& item = AddItem(menu.Items(), preset.Caption, 15600);
            item.BreakColumn = preset.NewColumn;
            const int32_t columns = preset.Columns;
            const bool equal = preset.Equal;
            act(item, [columns, equal] {
                TDoc* doc = CommandManager().ActiveDoc();
                if (!doc)
                    return;
                // The view is switched to print layout before the columns are applied.
                doc->SetViewMode(kViewPrintLayout);
                ApplyColumnPreset(*doc, columns, equal);
            });
        }
        break;
    case TDropDownMenu::General:
        MenuServices().SetMenuImages(general, true);
        for (const TMenuByDrop& m : kResourceMenus) {
            if (m.Id != droppedId)
                continue;
            LoadMenuFromResource(general, m.Resource, true);
            // Placeholders go first, since removing them can leave separators side by side or at
            // an end, which the next call then tidies up.
            RemovePlaceholders(general.Items());
            RemoveSurplusSeparators(general.Items());
            if (TMenuItem* item = FindMenuItemByTag(general, droppedId); item && m.DefaultIsDropped)
                item->Default = true;
            // For the new-document button the default item follows the user's default document
            // format: its tag is 1000 plus the option's value, so a value of 2 marks the item
            // tagged 1002. If no item has that tag, none is marked.
            if (droppedId == 100)
                if (TMenuItem* item = FindMenuItemByTag(general, 1000 + Options().General.DefDocTemplates.DefDocFmt))
                    item->Default = true;
            UpdateStates(general.Items());
        }
        switch (droppedId) {
        case 3360: {
            // The paste formats the clipboard offers, in the clipboard manager's order.
            struct TPasteFormat {
                int32_t Format;
                const char* Name;
            };
            static constexpr TPasteFormat kFormats[] = {
                {kClipFormatText, "Plain Text"},        {kClipFormatUnicodeText, "Plain UNICODE Text"},
                {kClipFormatRichText, "Rich Text Format"}, {kClipFormatEnhMetafile, "Metafile"},
                {kClipFormatBitmap, "Bitmap"},          {kClipFormatFileList, "Files"},
            };
            TClipboardService& clipboard = ClipboardService();
            // Close is called only after a successful Open. If the clipboard cannot be opened, the
            // formats are left out but the history below is still listed.
            if (clipboard.Open(100)) {
                for (const TPasteFormat& f : kFormats)
                    if (clipboard.HasFormat(f.Format)) {
                        TMenuItem& item = AddItem(general.Items(), f.Name, f.Format);
                        const int32_t format = f.Format;
                        act(item, [format] { CommandManager().ExecuteCommandWithParam(kPasteFormatCommand, {std::string(), format}); });
                    }
                clipboard.Close();
            }
            // The earlier clipboard contents, each pasted by its index.
            const std::vector<std::string> history = CommandShellServices().ClipboardHistoryCaptions();
            if (history.empty())
                break;
            // The separator is needed only if paste formats were listed above; otherwise the menu
            // would begin with one.
            if (general.Items().Count() > 0)
                AddItem(general.Items(), "-", 0);
            for (size_t i = 0; i < history.size(); ++i) {
                TMenuItem& item = AddItem(general.Items(), history[i], int32_t(i));
                item.WideCaption = Utf8ToWide(history[i]);
                const int32_t index = int32_t(i);
                act(item, [index] { CommandShellServices().PasteClipboardHistoryItem(index); });
            }
            AddItem(general.Items(), "-", 0);
            TMenuItem& clear = AddItem(general.Items(), "&Clear Clipboard History", kCmdClearClipboardHistory);
            act(clear, [] { CommandManager().ExecuteCommand(kCmdClearClipboardHistory); });
            break;
        }
        case 3540:
        case 3560: {
            TDoc* doc = commands.ActiveDoc();
            int32_t lang = doc ? LanguageAtCaret(*doc) : kUndefinedAttr;
            // Falls back to the user's default language when there is no document or the caret
            // gives no usable language.
            if (lang == kUndefinedAttr || lang <= 0)
                lang = UserDefaultLangId();
            TDateTimeFormatInfo info = ReadDateTimeFormats(Options());
            const TLangDateTimeFormatInfo& formats = info.GetLangFormatInfo(lang);
            const bool dates = droppedId == 3540;
            // One moment is taken for the whole list, so the listing and all the sample captions
            // agree even if the clock moves on meanwhile.
            const TDateTime now = Now();
            const std::vector<TDateTimeFormatRow> rows =
                ListDateTimeFormats(formats, dates ? kListDateFormats : kListTimeFormats, true, now);
            const int32_t chosen = dates ? formats.DefaultDateFormat : formats.DefaultTimeFormat;
            for (size_t i = 0; i < rows.size(); ++i) {
                std::string caption;
                FormatLocaleDateTime(rows[i].Picture, lang, caption, now);
                // No action is registered here: the click handler runs the tag itself, so 4260
                // plus the row's index must be the command for that format.
                TMenuItem& item = AddItem(general.Items(), EscapeMenuCaption(caption), 4260 + rows[i].Index);
                item.Default = rows[i].Index == chosen;
                // Splits the dates into two menu columns at the middle: with 9 rows the break is
                // at row 4, giving 4 and 5. A single row is not split.
                if (dates && rows.size() > 1 && i == rows.size() / 2)
                    item.BreakColumn = true;
            }
            break;
        }
        case 3620:
            if (general.Items().Count() > 0 && !HasRecentInsertedFiles())
                general.Items().Clear();
            break;
        case 3960: {
            if (!LayoutManagerExists())
                break;
            TLayoutManager& layouts = LayoutManager();
            layouts.Refresh();
            const auto& list = layouts.Layouts();
            const int32_t n = int32_t(list.size());
            // A conversion needs a source and a different target, so fewer than two layouts offer
            // nothing.
            if (n < 2)
                break;
            const int32_t active = layouts.ActiveIndex();
            // The layout before the active one, wrapping round: with 3 layouts and 0 active it is
            // 2. If ActiveIndex is negative, no row matches it below and no item becomes the
            // default.
            const int32_t before = active <= 0 ? n - 1 : active - 1;
            for (int32_t j = 0; j < n; ++j) {
                // Separates the groups by source layout. With two layouts each group is a single
                // item, so no separators are added.
                if (n > 2 && j > 0)
                    AddItem(general.Items(), "-", 0);
                for (int32_t k = 0; k < n; ++k) {
                    if (k == j)
                        continue;
                    TMenuItem& item =
                        AddItem(general.Items(), list[size_t(j)]->Name + " >>> " + list[size_t(k)]->Name, k + j * 256);
                    item.Default = j == active && k == before;
                    act(item, [j, k] {
                        // Packs the pair into one number, with 2 in the low byte, the source from
                        // bit 8 and the target from bit 16. Source 1 and target 0 give 2 + 256 =
                        // 258. Each index must therefore stay below 256.
                        CommandManager().ExecuteCommandWithParam(kConvertLayoutsCommand, {std::string(), 2 | j << 8 | k << 16});
                    });
                }
            }
            break;
        }
        case 9320:
        case 9321:
        case 9322: {
            // The list gallery: "no list" (tag -1), then the gallery's lists of the kind.
            const TCommandDialogServices& lists = CommandDialogServices();
            if (!lists.ListGalleryCount || !lists.DrawListGalleryEntry || !lists.SwapListGalleryChoice)
                break;
            // Gives 0, 1 or 2, which also indexes the two size tables below; a further id in this
            // case would need a further entry in each.
            const int32_t kind = droppedId - 9320;
            static constexpr int32_t kWidths[] = {70, 90, 120}, kHeights[] = {50, 120, 200};
            menu.OwnerDraw = true;
            for (int32_t entry = -1; entry < lists.ListGalleryCount(kind); ++entry) {
                TMenuItem& item = AddItem(general.Items(), entry < 0 ? "(None)" : "List", entry);
                item.OnMeasureItem = [kind](TMenuItem&, platform::TMenuSurface&, int32_t& width, int32_t& height) {
                    width = kWidths[kind];
                    height = kHeights[kind];
                };
                item.OnDrawItem = [kind, entry](TMenuItem&, platform::TMenuSurface& surface,
                                                const platform::TRect& rect, uint32_t state) {
                    const platform::TMenuColors colors = platform::MenuColors();
                    platform::TDeviceContext& dc = surface.DC();
                    dc.FillRect(rect, (state & platform::kOdsSelected) ? colors.Highlight : colors.Menu);
                    CommandDialogServices().DrawListGalleryEntry(
                        kind, entry, dc, {rect.Left + 3, rect.Top + 3, rect.Right - 3, rect.Bottom - 3});
                };
                const int32_t command = droppedId;
                act(item, [command, kind, entry] {
                    // The chosen entry stands as the kind's choice while the command runs.
                    TCommandManager& manager = CommandManager();
                    // The swap returns the former choice, which is put back after the command. The
                    // state flag is likewise raised just for the command's duration, so picking an
                    // entry here does not alter the gallery's standing choice.
                    const int32_t before = CommandDialogServices().SwapListGalleryChoice(kind, entry);
                    manager.SetState(kCmdStateApplyListAnyway, true);
                    manager.ExecuteCommand(command);
                    manager.SetState(kCmdStateApplyListAnyway, false);
                    CommandDialogServices().SwapListGalleryChoice(kind, before);
                });
            }
            break;
        }
        }
        break;
    }
    // Catches the branches above that added nothing. The disabled item gives the popup something
    // to show.
    if (menu.Items().Count() == 0) {
        TMenuItem& empty = AddItem(menu.Items(), "(Empty)", kEmptyItemTag);
        empty.Enabled = false;
    }
}

void TToolbarManager::OpenDropDown(platform::TToolButton& button) {
    const platform::TScreenRect r = button.ScreenRect();
    OpenDropDownAt(button.Tag, r.Left, r.Bottom, &button);
}

void TToolbarManager::OpenCommandDropDown(int32_t id) {
    // Looks through the shown toolbars from the last slot to the first and opens at the first
    // visible button found in row 0. If there is none, the menu opens at the mouse pointer, with
    // no button.
    for (int slot = kToolbarSlotCount - 1; slot >= 0; --slot) {
        int row = -1;
        const TToolbarControl* control = IsToolbarShown(slot) ? FindControl(slot, id, &row) : nullptr;
        if (control && control->Button && row == 0 && control->Button->Visible()) {
            OpenDropDown(*control->Button);
            return;
        }
    }
    platform::TPoint mouse;
    GetCursorPosition(mouse);
    OpenDropDownAt(id, mouse.X, mouse.Y, nullptr);
}

void TToolbarManager::OpenDropDownAt(int32_t id, int32_t left, int32_t top, platform::TToolButton* button) {
    if (id == 704 || id == 705 || id == 12150) {
        TCommandDialogServices& dialogs = CommandDialogServices();
        // Without a palette the drop-down acts like a click on the button itself; when opened with
        // no button, nothing happens.
        if (!dialogs.OpenColorPalette) {
            if (button)
                ButtonClick(button);
            return;
        }
        PlayEvent(kSoundToolbarDropDown);
        DroppedId = id;
        int32_t current = kUndefinedAttr;
        if (id == 704)
            current = Options().Internal.HiliteCol;
        else if (id == 705)
            current = Options().Internal.FontCol;
        else if (TDoc* doc = CommandManager().ActiveDoc())
            current = doc->CurCharFormat[kCharUnderlineColor];
        // The callback runs when a colour is picked, by which time another drop-down may have
        // changed DroppedId, so it is set again before ColorPicked reads it. It holds this, so the
        // manager must still exist then.
        dialogs.OpenColorPalette(id, left, top, current, [this, id](int32_t color) {
            DroppedId = id;
            ColorPicked(color);
        });
        return;
    }
    TDropDownMenu which = TDropDownMenu::General;
    if (id == 702)
        which = TDropDownMenu::FormatPalette;
    else if (id == 12160)
        which = TDropDownMenu::Underline;
    else if (id == 12440 || id == 12445)
        which = TDropDownMenu::Language;
    else if (id == 15600)
        which = TDropDownMenu::Columns;
    PlayEvent(kSoundToolbarDropDown);
    // The items must be in place before Build, which makes the native menu that Popup then shows.
    DropDownMenuPopup(which, id);
    TMenuView& view = MenuView(which);
    view.Build();
    view.Native().Popup(left, top);
}

void TToolbarManager::ColorPicked(int32_t color) {
    TCommandManager& commands = CommandManager();
    TDoc* doc = commands.ActiveDoc();
    if (DroppedId == 12150) {
        // The underline colour; text without an underline gets a single one,
        // in the same undo step.
        const uint32_t before = doc ? LastOperationSerial(*doc) : 0;
        commands.ExecuteCommandWithParam(212500, {std::string(), color});
        if (!doc)
            return;
        const uint32_t coloured = LastOperationSerial(*doc);
        // With a selection, the underline is added only if the colour was really applied. Without
        // one it is added even though the serial may not have moved, and then nothing is joined,
        // because there is no colour step to join to.
        if ((coloured != before || !doc->HasSelection()) && doc->CurCharFormat[kCharUnderline] == 0) {
            commands.ExecuteCommandWithParam(kUnderlineStyleCommand, {std::string(), 1});
            if (coloured != before && LastOperationSerial(*doc) != coloured)
                UndoList(*doc).back()->JoinedWithPrevious = 1;
        }
        return;
    }
    if (DroppedId != 704 && DroppedId != 705)
        return;
    const bool highlight = DroppedId == 704;
    (highlight ? Options().Internal.HiliteCol : Options().Internal.FontCol) = color;
    InvalidateToolbars();
    TTypingServices& typing = TypingServices();
    const int32_t marker = highlight ? kMouseToolHighlight : kMouseToolFontColor;
    // If the marker for this colour is already on, running the button's command is avoided and the
    // colour goes straight to the selection, if there is one.
    if (!typing.MouseToolMode || typing.MouseToolMode() != marker)
        commands.ExecuteCommand(DroppedId); // turns the marker on
    else if (doc && doc->HasSelection())
        commands.ExecuteCommand(highlight ? 12500 : 12520);
}
