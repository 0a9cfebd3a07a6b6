// The document window's right-click and keyboard context menus, composed of
// the part menus that fit what lies under the pointer, and the mouse wheel.
#include "shell/ContextMenus.h"

#include "commands/CommandManager.h"
#include "document/CharFormats.h"
#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "files/Encryption.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/UserActivity.h"
#include "foundation/text/Formats.h"
#include "foundation/ui/ScrollBars.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "platform/Controls.h"
#include "platform/Screen.h"
#include "shell/BackgroundSpelling.h"
#include "shell/BookmarkPanel.h"
#include "shell/ControlBoard.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/DocMapView.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_set>

using platform::TMouseMessage;
using platform::TPoint;
using platform::TRect;

namespace {

constexpr int32_t kCmdNormalMouseMode = 700;
constexpr int32_t kCmdZoomOut = 6195;
constexpr int32_t kCmdZoomIn = 6196;
constexpr int32_t kCmdSectionBreakContinuous = 15650;
constexpr int32_t kCmdThesaurus = 880;
// Both ends belong to the range. ShownByRule shows or hides each tag in it by that command's own
// enabled state, while the submenu holding them follows the first command alone.
constexpr int32_t kCmdReduceColorsFirst = 15050;
constexpr int32_t kCmdReduceColorsLast = 15057;
constexpr int32_t kCmdSelectListLevel = 9361;
constexpr int32_t kCmdPromoteListItem = 9340;
constexpr int32_t kCmdDemoteListItem = 9341;
// Tags of the submenus and separators that follow a command's state.
constexpr int32_t kTagSectionBreakMenu = 150310;
constexpr int32_t kTagSectionBreakSeparator = 150311;
constexpr int32_t kTagThesaurusSeparator = 150330;
constexpr int32_t kTagReduceColorsMenu = 150205;
constexpr int32_t kTagListLevelSeparator = 150215;
// Tags from here on name submenus and places, not commands.
constexpr int32_t kFirstMenuTag = 150000;
constexpr int32_t kLanguageNone = 1024;
// The view's small scroll step in pixels.
constexpr int32_t kWheelSmallChange = 16;
constexpr int32_t kWheelNotch = 120;

// The wheel turned over a list of the control board scrolls its rows as the
// list's own wheel does; true when the point lies in the list.
bool WheelToBoardList(platform::TListBox* list, const TPoint& screen, int32_t delta) {
    // A zero delta has to leave here: the step below takes at least one notch and reads anything
    // not negative as upward, so the list would still move.
    if (!list || !list->Visible() || delta == 0)
        return false;
    int x = 0, y = 0;
    platform::ClientOriginOnScreen(*list, x, y);
    if (screen.X < x || screen.X >= x + list->Width() || screen.Y < y || screen.Y >= y + list->Height())
        return false;
    // Whole rows that fit, at least one. The inner guard keeps an item height of zero from
    // dividing by zero.
    const int rowsShown = std::max(1, list->Height() / std::max(1, list->ItemHeight()));
    const int lines = platform::WheelScrollLines();
    // A negative setting means a page per notch, here the rows shown. A setting of zero still
    // moves one row.
    const int perNotch = lines < 0 ? rowsShown : std::max(1, lines);
    // Rounds up, so part of a notch counts as a whole one: a delta of 30 gives (30 + 119) / 120 =
    // 1, and 240 gives 359 / 120 = 2.
    const int notches = std::max(1, (std::abs(delta) + kWheelNotch - 1) / kWheelNotch);
    // The list moves against the sign of the delta: -240 at 3 lines per notch puts the top row 1 *
    // 2 * 3 = 6 further down.
    const int step = (delta < 0 ? 1 : -1) * notches * perNotch;
    // The highest top row that still fills the list: 50 items with 10 shown give 40. A short list
    // gives 0, which keeps the clamp's bounds in order.
    const int last = std::max(0, list->ItemCount() - rowsShown);
    list->SetTopIndex(std::clamp(list->TopIndex() + step, 0, last));
    return true;
}

// Passes the wheel on to the heading map when the point lies within the view's size, measured from
// its box. True tells WMMouseWheel that the message is used up.
bool WheelToHeadingMap(TDocMapView* view, const TPoint& screen, const platform::TWheelMessage& message) {
    if (!view || !view->Visible() || message.Delta == 0)
        return false;
    const TPoint local = view->Box->ScreenToClient(screen);
    if (local.X < 0 || local.X >= view->Width() || local.Y < 0 || local.Y >= view->Height())
        return false;
    view->Wheel(message.Delta, (message.Keys & platform::TMouseMessage::kShift) != 0);
    return true;
}

// Index n belongs to the part bit 1 << n, so this order must match TContextPart: kPartField is
// 0x8, bit 3, and finds "FIELD".
const char* const kPartMenus[kContextPartCount] = {"CLIPBRD", "TXTFMT", "OBJ",     "FIELD", "HLINK",
                                                   "TOC",     "NOTEREF", "NOTE",   "LIST"};

// Entries made at run time: their tags are indexes, not commands.
std::unordered_set<const TMenuItem*> g_entrySources, g_entries;

// Copies the whole tree, submenus included, so that the states set later change the composed menu
// and leave the source menus as they were.
void CopyItems(const TMenuItem& from, TMenuItem& to) {
    for (int i = 0; i < from.Count(); ++i) {
        const TMenuItem& item = from.Item(i);
        auto copy = std::make_unique<TMenuItem>(item.Caption, item.Tag);
        copy->WideCaption = item.WideCaption;
        copy->Checked = item.Checked;
        copy->Enabled = item.Enabled;
        copy->Visible = item.Visible;
        copy->Default = item.Default;
        TMenuItem& added = to.Add(std::move(copy));
        // Entries that are no commands (spelling suggestions) keep their own action.
        if (g_entrySources.count(&item)) {
            // Both sets are keyed by address. The copy has an address of its own, so the mark on
            // the source item must be carried over to it.
            g_entries.insert(&added);
            added.OnClick = item.OnClick;
        }
        CopyItems(item, added);
    }
}

// The composed pop-up and the one before it: a command chosen from a menu
// may open the next one while the toolkit still reports the click.
struct TComposite {
    std::unique_ptr<TMenu> Menu;
    std::unique_ptr<TMenuView> View;
};
TComposite g_shown, g_retired;

// Decides both which items take their state from the command manager and which may be run. A
// run-time entry is ruled out by address because its tag, an index, could equal a command's
// number.
bool IsCommandItem(const TMenuItem& item) {
    const int32_t tag = item.Tag;
    return tag > 0 && tag < kFirstMenuTag && !IsPlaceholderCommand(tag) && !g_entries.count(&item);
}

// Whether an item that follows a command's state is shown.
bool ShownByRule(int32_t tag, bool& ruled) {
    TCommandManager& commands = CommandManager();
    ruled = true;
    switch (tag) {
    // A submenu and its separator share one answer, so the separator is never left behind when the
    // submenu is hidden.
    case kTagSectionBreakMenu:
    case kTagSectionBreakSeparator: return commands.IsCommandEnabled(kCmdSectionBreakContinuous);
    case kCmdThesaurus:
    case kTagThesaurusSeparator: return commands.IsCommandEnabled(kCmdThesaurus);
    case kTagReduceColorsMenu: return commands.IsCommandEnabled(kCmdReduceColorsFirst);
    case kCmdSelectListLevel: return commands.IsCommandEnabled(kCmdSelectListLevel);
    // This separator has no command of its own and stays while either of the two list commands can
    // run.
    case kTagListLevelSeparator:
        return commands.IsCommandEnabled(kCmdPromoteListItem) || commands.IsCommandEnabled(kCmdDemoteListItem);
    default: break;
    }
    if (tag >= kCmdReduceColorsFirst && tag <= kCmdReduceColorsLast)
        return commands.IsCommandEnabled(tag);
    // No rule for this tag: the caller sees ruled as false, ignores the returned value and leaves
    // the item's visibility alone.
    ruled = false;
    return true;
}

} // namespace

// An index outside 0 to 8 gives an empty string, not null.
const char* ContextPartMenuName(int part) {
    return part >= 0 && part < kContextPartCount ? kPartMenus[part] : "";
}

std::vector<TMenu*> ContextMenuSlots(uint32_t parts) {
    std::vector<TMenu*> slots;
    TMainForm* main = GetMainForm();
    if (!main)
        return slots;
    for (int part = 0; part < kContextPartCount; ++part) {
        const uint32_t bit = 1u << part;
        if (!(parts & bit))
            continue;
        // With clipboard, field, hyperlink and contents set (0x39) the result is CLIPBRD, null,
        // FIELD, HLINK, TOC: the last two join the field's group without a separator.
        const bool joined = (bit == kPartHyperlink && (parts & kPartField)) ||
                            (bit == kPartContents && (parts & (kPartField | kPartHyperlink)));
        if (!slots.empty() && !joined)
            slots.push_back(nullptr);
        slots.push_back(&main->PopupMenuTree(kPartMenus[part]));
    }
    return slots;
}

void UpdateContextMenuStates(TMenuItem& item) {
    for (int i = 0; i < item.Count(); ++i) {
        TMenuItem& child = item.Item(i);
        bool ruled = false;
        const bool shown = ShownByRule(child.Tag, ruled);
        if (ruled)
            child.Visible = shown;
        // Only leaves take a command's state. A submenu keeps its copied state, and the recursion
        // below deals with its children.
        if (child.Count() == 0 && !child.IsSeparator() && IsCommandItem(child)) {
            child.Enabled = CommandManager().IsCommandEnabled(child.Tag);
            child.Checked = CommandManager().IsCommandChecked(child.Tag);
        }
        UpdateContextMenuStates(child);
    }
}

TMenuView& ShowCompositePopup(const std::vector<TMenu*>& slots, TPoint screen, const TRect* exclusion) {
    // The pop-up shown until now lives on as the retired one until the next call replaces it.
    g_retired = std::move(g_shown);
    // The set holds addresses of earlier copies. Left in place, a new item allocated at an old
    // address would be taken for a run-time entry.
    g_entries.clear();
    g_shown.Menu = std::make_unique<TMenu>(TMenu::TKind::Popup);
    MenuServices().SetMenuImages(*g_shown.Menu, true);
    TMenuItem& root = g_shown.Menu->Items();
    for (TMenu* slot : slots) {
        if (slot)
            CopyItems(slot->Items(), root);
        else
            root.Add(std::make_unique<TMenuItem>("-", 0));
    }
    // Marks last for one composition: once the copies are made, an item must be marked again to
    // count as an entry in the next pop-up.
    g_entrySources.clear();
    // The rules may hide items, so visibility is settled before the separators are looked at.
    UpdateContextMenuStates(root);
    RemoveSurplusSeparators(root);
    TMainForm* main = GetMainForm();
    g_shown.View = std::make_unique<TMenuView>(*g_shown.Menu, main ? main->Frame().NativeWidget() : nullptr);
    // An entry runs its own handler, or nothing if it has none, and does not reach the command
    // manager. Anything else must pass IsCommandItem, so a placeholder or submenu tag runs
    // nothing.
    g_shown.View->OnClick = [](TMenuItem& item) {
        if (g_entries.count(&item)) {
            if (item.OnClick)
                item.OnClick(item);
        } else if (IsCommandItem(item))
            CommandManager().ExecuteCommand(item.Tag);
    };
    g_shown.View->Build();
    g_shown.View->Native().Popup(screen.X, screen.Y, exclusion);
    return *g_shown.View;
}

// Only the address is kept, so the item must stay alive until ShowCompositePopup has copied it.
void MarkMenuEntry(const TMenuItem& item) { g_entrySources.insert(&item); }

// The pointer outlasts one further ShowCompositePopup, which retires the pop-up, and dangles after
// the one that follows.
TMenuView* LastCompositePopup() { return g_shown.View.get(); }
TMenu* LastCompositeMenu() { return g_shown.Menu.get(); }

// --- Right click ---------------------------------------------------------------------------

void TDocForm::WMRButtonDown(const TMouseMessage& message) {
    // Only the low byte of each coordinate is passed on: an X of 300 gives 44.
    GetEncryptionManager().AddEntropy(uint8_t(message.X));
    GetEncryptionManager().AddEntropy(uint8_t(message.Y));
    // A header or footer that cannot be edited would make the header switch
    // ask for the same run again and again: one repeat is enough for any
    // change of the caret, the selection or the edited story.
    RightButtonDown(message, 1);
}

// Mouse modes are dealt with first, then the hit test, then the caret or selection is moved to fit
// the click, and last the parts are gathered for the menu. A move can change what the hit test
// finds, so the handler then starts over instead of going on with the old hit.
void TDocForm::RightButtonDown(const TMouseMessage& message, int reruns) {
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    doc.ResetFindStart();
    CheckPendingWord(doc, true);
    if (!IsAlive())
        return;
    // Runs the handler again after a move; without a repeat left, this pass
    // goes on from where the move left things.
    auto again = [&] {
        // True means the nested call has dealt with the click, so the caller must return at once
        // and not open a second menu.
        if (reruns <= 0 || !IsAlive())
            return false;
        RightButtonDown(message, reruns - 1);
        return true;
    };

    // Read before CancelMouseMode, so the later test for mode 1 still sees the mode in which the
    // click arrived.
    const int32_t mode = MouseMode();
    if (mode == 3) {
        ZoomAtPoint(message.X, message.Y, false, message.Keys);
        return;
    }
    if (mode == 6) {
        CommandManager().ExecuteCommand(kCmdNormalMouseMode);
        return;
    }
    // In print preview this mode makes the click start hand scrolling from the stored point and
    // scroll position. Elsewhere the mode is ended further down and the click goes on to the menu.
    if (mode == 1 && doc.PrintPreview) {
        Set(HandScrolling, true);
        HandPoint = {message.X, message.Y};
        HandScrollOrigin = doc.ScrollPos;
        return;
    }
    CancelMouseMode();
    if (mode == 1)
        CommandManager().ExecuteCommand(kCmdNormalMouseMode);
    // The flag is set for the focus change alone; push and pop give back whatever value it had
    // before.
    doc.PushFlags(kFlagKeepView);
    doc.SetFlag(kFlagKeepView, true);
    SetFocus();
    doc.PopFlags();

    THitInfo hit;
    HitTest(message.X, message.Y, hit);
    // Outside the text area, or in an inactive paragraph, the click can only switch the edited
    // header or footer. It returns either way, because this hit was taken before the switch.
    if (!IsTextArea(hit.Area) || doc.IsParagraphInactive(hit.CaretPos.Par)) {
        if (SwitchEditedHeaderFooter(hit))
            again();
        return;
    }

    ContextPos = hit.CaretPos;
    TTextPos caretPos = hit.CaretPos;
    uint32_t parts = kPartClipboard;

    // Only the first field found counts, and one of the symbol type is treated like ordinary text.
    if (!m_hitLists.Fields.empty()) {
        const TField* field = doc.LocatedField(m_hitLists.Fields.front());
        if (field && field->Type != kFieldTypeSymbol) {
            const TTextPos at = hit.HitCharPos;
            // A field outside the selection clears it; inside the selection, or with none, the
            // caret moves without the clearing flag.
            if (doc.HasSelection() && !doc.IsInSelection(at)) {
                doc.SetCaretAt(at.Par, at.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
                if (again())
                    return;
            } else if (CompareTextPos(doc.Caret, at) != 0) {
                doc.SetCaretAt(at.Par, at.Offset, 0, TDoc::kNoLineHint);
                // Repeats only if the caret really got there. Otherwise another pass would meet
                // the same difference, so this one goes on and offers the field menu.
                if (CompareTextPos(doc.Caret, at) == 0 && again())
                    return;
            }
            parts |= kPartField;
            caretPos = at;
        }
    }
    // These parts add up. A hyperlink in a note's text, with no object and no spelling menu, gives
    // 0x1 | 0x2 | 0x10 | 0x80 = 0x93.
    if (!m_hitLists.Hyperlinks.empty())
        parts |= kPartHyperlink;
    if (!m_hitLists.Contents.empty())
        parts |= kPartContents;
    if (!m_hitLists.NoteRefs.empty())
        parts |= kPartNoteRef;
    if (!m_hitLists.NoteTexts.empty())
        parts |= kPartNote;

    // A click on the selection leaves it alone. The spelling menu takes the place of the composed
    // one, and zero parts ends the method further down.
    if (hit.OnSelection) {
        if (hit.OnObject && doc.IsObjectSelected()) {
            parts |= kPartObject;
        } else if (IsCaretOnMisspeltWord()) {
            ShowSpellingMenu(caretPos);
            parts = 0;
        } else {
            parts |= kPartTextFormat;
        }
    } else if (hit.OnObject) {
        // An object takes up one character, so at offset 7 its fragment runs from 7 to 8.
        const TFragment object{hit.HitCharPos, {hit.HitCharPos.Par, hit.HitCharPos.Offset + 1}};
        const TFragment only = doc.Selection.Count() == 1 ? doc.Selection.Item(0) : TFragment{};
        // The object must be the sole selected fragment, with the caret at the anchor. Anything
        // else is replaced by a selection of just the object.
        const bool selected = doc.Selection.Count() <= 1 && CompareTextPos(only.Start, object.Start) == 0 &&
                              CompareTextPos(only.End, object.End) == 0 &&
                              CompareTextPos(doc.Caret, doc.SelectionAnchor) == 0;
        if (!selected) {
            // The start goes in as paragraph and offset, the end as offset and paragraph.
            doc.SetSelection(object.Start.Par, object.Start.Offset, 0, object.End.Offset, object.End.Par);
            PlaceCaretQuietly(doc.SelectionAnchor);
            if (again())
                return;
        }
        parts |= kPartObject;
    } else {
        if (doc.HasSelection() || CompareTextPos(doc.Caret, caretPos) != 0) {
            doc.PlaceCaret(caretPos, TDoc::kCaretClearSelection);
            if (CompareTextPos(doc.Caret, caretPos) == 0 && again())
                return;
        }
        // Both options are needed: the masked value must equal the whole mask, so one of them
        // alone opens no spelling menu.
        const uint16_t spelling = kSpellAsYouType | kSpellUnderline;
        bool spellingMenu = false;
        if (!doc.PrintPreview && (SpellOptions() & spelling) == spelling &&
            !CommandManager().IsCommandEnabled(kCmdSectionBreakContinuous)) {
            TSpellcheckManager& manager = GetSpellcheckManager();
            // The check goes by the caret, which is why the caret was moved to the click first.
            manager.CheckWordAtCaret(doc);
            const TCaretCheck& check = manager.CaretCheck();
            const TTextSpan& word = check.Word;
            // The word must contain the caret, both ends included: a word at offset 10 with length
            // 5 accepts carets from 10 to 15. Addresses and words without a language get the
            // ordinary menu.
            spellingMenu = (check.Misspelt || check.NoChecker) && !check.IsAddress && check.Language != kLanguageNone &&
                           word.Length > 0 && word.Pos.Par == doc.Caret.Par &&
                           doc.Caret.Offset >= word.Pos.Offset && doc.Caret.Offset <= word.Pos.Offset + word.Length;
        }
        if (spellingMenu) {
            if (TMainForm* main = GetMainForm(); main && main->UIRefreshNeeded)
                main->UpdateUI();
            ShowSpellingMenu(caretPos);
            parts = 0;
        } else {
            parts |= kPartTextFormat;
        }
    }

    // Neither zero nor an undefined list value adds the list part. The test of parts keeps a menu
    // already replaced by the spelling one from coming back.
    if (parts != 0 && doc.CurParFormat[kParList] != 0 && doc.CurParFormat[kParList] != kUndefinedAttr)
        parts |= kPartList;
    if (!IsAlive() || parts == 0)
        return;
    if (!doc.HasSelection())
        ShowCaret();
    // A pending refresh is done first, since composing the menu reads the items' states from the
    // command manager.
    if (TMainForm* main = GetMainForm(); main && main->UIRefreshNeeded)
        main->UpdateUI();
    ShowContextMenu(Native().ClientToScreen({message.X, message.Y}), parts);
}

void TDocForm::ShowContextMenu(TPoint screen, uint32_t parts) {
    // The mask is (1 << 9) - 1 = 0x1FF; bits above it name no part and open nothing on their own.
    if ((parts & ((1u << kContextPartCount) - 1)) == 0)
        return;
    ShowCompositePopup(ContextMenuSlots(parts), screen, PopupExclusion);
}

// The context-menu key: a right click at the caret, with the menu kept off
// the caret's line.
void TDocForm::WMContextMenu() {
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    // With the caret outside the selection, the click made below would land off it and clear it.
    // The caret therefore goes to the last character of the last fragment, one back from its end.
    if (doc.HasSelection() && !doc.IsInSelection(doc.Caret)) {
        const TFragment last = doc.Selection.Item(doc.Selection.Count() - 1);
        int32_t par = last.End.Par, offset = last.End.Offset;
        doc.PrevCharPos(par, offset);
        doc.SetCaretAt(par, offset, 0, TDoc::kNoLineHint);
    }
    // The caret may just have moved, and both the band and the click are worked out from its point
    // and size.
    doc.CalcCaretPoint();
    doc.UpdateCaretShape();
    const TPoint caret = DocToWindow(doc.CaretPoint);
    const TPoint top = Native().ClientToScreen({0, caret.Y});
    const TPoint bottom = Native().ClientToScreen({0, caret.Y + doc.CaretSize.Y});
    const TRect band{top.X, top.Y, platform::ScreenWidth(), bottom.Y};
    TMouseMessage message;
    message.Kind = TMouseMessage::RightDown;
    // One pixel in from the caret and half way down it: a caret 20 high is clicked 10 below its
    // top, and a tiny one at least 1 below.
    message.X = caret.X + 1;
    message.Y = caret.Y + std::max(1, doc.CaretSize.Y / 2);
    message.Keys = TMouseMessage::kRight;
    // This points to a local variable, so it has to be cleared before the method returns.
    PopupExclusion = &band;
    WMRButtonDown(message);
    PopupExclusion = nullptr;
}

void TDocForm::AttachScrollBarMenus() {
    // The lambda keeps the bare name pointer, so callers must pass strings that live as long as
    // the bar, as the two literals below do.
    auto attach = [](TScrollBar95& bar, const char* menu) {
        bar.OnContextPopup = [menu](platform::TComponent*, int32_t x, int32_t y) {
            if (TMainForm* main = GetMainForm())
                main->GetPopupMenu(menu).Native().Popup(x, y);
        };
    };
    attach(*m_horBar, "HSCRLBAR");
    attach(*m_verBar, "VSCRLBAR");
}

// --- Wheel ---------------------------------------------------------------------------------

void TDocForm::WMMouseWheel(const platform::TWheelMessage& message) {
    GetEncryptionManager().AddEntropy(uint8_t(message.Keys));
    GetEncryptionManager().AddEntropy(uint8_t(message.ScreenX));
    if (!IsAlive())
        return;
    const TPoint screen{message.ScreenX, message.ScreenY};
    // The wheel goes to what lies under the pointer: first the board's list or map, then another
    // document window, and last this one. The first to take it ends the handling.
    if (TControlBoard* board = ControlBoard(); board && Options().ControlBoard) {
        platform::TListBox* list = board->CurrentPage() == 1 ? board->Bookmarks() : nullptr;
        if (WheelToBoardList(list, screen, message.Delta) ||
            (board->CurrentPage() == 0 && WheelToHeadingMap(board->HeadingView, screen, message))) {
            NoteUserActivity();
            return;
        }
    }
    if (auto* other = dynamic_cast<TDocForm*>(platform::TDocViewWindow::HandlerAt(screen)); other && other != this) {
        const TDocDispatcher* registry = GetDocDispatcher();
        // The other window gets the message only while its document is among the open ones and the
        // point lies in its view rectangle.
        const bool registered =
            registry && std::any_of(registry->Documents().begin(), registry->Documents().end(),
                                    [&](const auto& open) { return open.get() == other->Doc; });
        const TPoint local = other->Native().ScreenToClient(screen);
        const TRect view = other->ViewRect();
        if (registered && local.X >= view.Left && local.X < view.Right && local.Y >= view.Top &&
            local.Y < view.Bottom) {
            // The point is the same, so the second call finds the receiver itself under the
            // pointer and does not pass the message on again.
            other->WMMouseWheel(message);
            return;
        }
    }
    TDoc& doc = *Doc;
    // Shift and control held together match neither branch below, so nothing scrolls or zooms.
    const uint32_t modifiers = message.Keys & (TMouseMessage::kShift | TMouseMessage::kControl);
    if (modifiers == TMouseMessage::kControl) {
        CommandManager().ExecuteCommand(message.Delta > 0 ? kCmdZoomIn : kCmdZoomOut);
    } else if (modifiers == 0 || modifiers == TMouseMessage::kShift) {
        const int lines = platform::WheelScrollLines();
        const int32_t direction = message.Delta < 0 ? 1 : -1;
        const int32_t page = std::max(1, VerScrlBar95().LargeChange);
        // Lines that would cover a page become a page step: 3 lines are 48 pixels, which is paged
        // only when the page is 48 or less.
        const bool byPage = modifiers == TMouseMessage::kShift || lines < 0 || lines * kWheelSmallChange >= page;
        // Every notch, and the rest of one, is a step: a smooth wheel's or a
        // touchpad's small deltas each scroll as much as a notch does.
        for (int32_t left = std::abs(message.Delta); left > 0; left -= kWheelNotch) {
            // A delta of 150 comes through here twice, with 150 and then 30 left; a delta of zero
            // not at all.
            doc.SetFlag(kFlagWheelScroll, true);
            if (byPage) {
                doc.ScrollTo({doc.ScrollPos.X, doc.ScrollPos.Y + direction * page});
            } else {
                // Each line starts from the position the one before reached. A setting of zero
                // lines scrolls nothing, unlike in the board's lists.
                for (int i = 0; i < lines; ++i)
                    doc.ScrollTo({doc.ScrollPos.X, doc.ScrollPos.Y + direction * kWheelSmallChange});
            }
            doc.SetFlag(kFlagWheelScroll, false);
        }
    }
    NoteUserActivity();
}
