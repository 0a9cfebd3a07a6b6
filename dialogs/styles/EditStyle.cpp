/*
 * Lets the user edit a style through a copy, which is assigned to the caller's style on OK. The
 * controls write into m_style as they are used; FillControls and RefreshDescription carry its
 * state back to the screen. Two kinds of change reach beyond the copy: the list dialog may alter
 * the document's lists, and a hot key may be taken from a command or symbol. The first is undone
 * by RestoreLists, which must run when the dialog is not accepted; the second happens during the
 * final checks on OK.
 */
#include "dialogs/styles/EditStyle.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "commands/Toolbars.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/formatting/ParFormatForm.h"
#include "dialogs/styles/EditTabs.h"
#include "dialogs/styles/ListForm.h"
#include "dialogs/styles/ListGallery.h"
#include "document/Document.h"
#include "document/TabManager.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Keys.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace platform;

constexpr int32_t kHelpEditStyle = 13000;
constexpr int32_t kHelpStyleFont = 14000;
constexpr int32_t kHelpStylePar = 15000;
constexpr size_t kMaxStyleName = 255;

// Returns the control, so creating, placing and storing it fit in one expression.
template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

void AddLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top, int width) {
    Place(new TLabel(owner), parent, left, top, width, 16)->SetCaption(caption);
}

// Style names are kept in the program's code page, messages in UTF-8.
std::string Shown(const std::string& name) { return WideToUtf8(AnsiToWide(name, 0)); }

// One combo box line: Key is the comparison form of the name used for sorting, Text is what the
// user sees, Data is the style's index in the list.
struct TEntry {
    std::u16string Key;
    std::u16string Text;
    intptr_t Data;
};

// After sorting, a line's position no longer equals the style's index. Data carries the index, and
// ItemOfIndex finds the line again.
std::vector<TListItem> Sorted(std::vector<TEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Text < b.Text;
    });
    std::vector<TListItem> items;
    for (const TEntry& e : entries)
        items.push_back({e.Text, e.Data});
    return items;
}

// Keys that move the caret and end dialogs stay theirs unless Alt is held.
bool ReservedKey(uint32_t key) {
    // The low byte holds the shift state and the next byte the virtual key. The range from Page Up
    // to Down also covers Page Down, End, Home and the arrows, so Ctrl+Home is reserved while
    // Alt+Home is not.
    const uint8_t shift = uint8_t(key);
    const uint8_t vk = uint8_t(key >> 8);
    return !(shift & kShiftByteAlt) && (vk == kVkEscape || (vk >= kVkPrior && vk <= kVkDown));
}

} // namespace

// The style must belong to a list, since Owner is dereferenced here. The hot key it opened with is
// kept so that RefuseHotKey can return to it.
TEditStyleForm::TEditStyleForm(const TStyle& style, int32_t index, uint8_t flags)
    : TStdDlgForm(nullptr, 440, 250),
      m_style(TStyle::CreateCopy(style.Owner, style)),
      m_list(*style.Owner),
      m_index(index),
      m_openingHotKey(style.HotKey) {
    SetCaption(flags & kEditStyleNew ? "New Style" : "Edit Style");
    SetHelpContext(kHelpEditStyle);
    // Collects the indirect descendants too; BasedOnChosen refuses them as a base, because that
    // would close a circle.
    m_list.GetChildren(m_index, m_derived, TStyleList::TRecursive::Yes);

    AddLabel(this, this, "&Name:", 8, 12, 130);
    StyleNameEdt = Place(new TEdit(this), this, 140, 10, 200, 22);
    AddLabel(this, this, "&Based on style:", 8, 40, 130);
    BasedOnCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 140, 38, 200, 22);
    AddLabel(this, this, "Ne&xt paragraph style:", 8, 68, 130);
    NextStyleCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 140, 66, 200, 22);
    AddLabel(this, this, "&Hot key:", 8, 96, 130);
    HotKey = std::make_unique<THotKey>(Widget());
    HotKey->SetSupportsComplexHotKeys(false);
    HotKey->Edit().SetBounds(140, 94, 200, 22);

    AddLabel(this, this, "Format", 352, 8, 80);
    FontBtn = Place(new TButton(this), this, 352, 26, 80, 24);
    FontBtn->SetCaption("&Font...");
    ParagraphBtn = Place(new TButton(this), this, 352, 54, 80, 24);
    ParagraphBtn->SetCaption("&Paragraph...");
    TabsBtn = Place(new TButton(this), this, 352, 82, 80, 24);
    TabsBtn->SetCaption("&Tabs...");
    ListBtn = Place(new TButton(this), this, 352, 110, 80, 24);
    ListBtn->SetCaption("&List...");
    // Lists live in the document, so a style list without one has nothing to choose from.
    ListBtn->SetEnabled(m_list.Document() != nullptr);
    AddLabel(this, this, "Description", 8, 128, 130);
    DescStrLbl = Place(new TLabel(this), this, 8, 146, 336, 60);
    DescStrLbl->SetWordWrap(true);

    // The name of a built-in style is locked unless the caller passes kEditStyleRename.
    StyleNameEdt->SetEnabled(m_style->BuiltInId == kUserStyle || (flags & kEditStyleRename));
    std::vector<TEntry> bases, nexts;
    for (int32_t i = 0; i < m_list.Count(); ++i) {
        const std::string& name = i == m_index ? m_style->DisplayName : m_list[i].DisplayName;
        const TEntry entry{StyleNameKey(name), AnsiToWide(name, 0), i};
        // A style cannot be its own base, but it can be followed by itself, so it is left out of
        // the first box and kept in the second.
        if (i != m_index)
            bases.push_back(entry);
        nexts.push_back(entry);
    }
    // Added after sorting so that it stays on top. Its -1 goes into BasedOn as it stands when
    // chosen.
    std::vector<TListItem> baseItems = Sorted(std::move(bases));
    baseItems.insert(baseItems.begin(), TListItem{u"(None)", -1});
    BasedOnCmbBx->SetItems(baseItems);
    // The style at index 0 cannot be given another base.
    BasedOnCmbBx->SetEnabled(m_index != 0);
    NextStyleCmbBx->SetItems(Sorted(std::move(nexts)));
    // Runs before the handlers below are attached, so filling the controls for the first time
    // cannot trigger them.
    FillControls();
    // Typing goes to the first box the user may change.
    if (StyleNameEdt->Enabled()) {
        StyleNameEdt->SetFocus();
        StyleNameEdt->SelectAll();
    } else {
        NextStyleCmbBx->SetFocus();
    }

    StyleNameEdt->OnChange = [this](TComponent*) { NameChanged(); };
    BasedOnCmbBx->OnSelect = [this](TComponent*) { BasedOnChosen(); };
    NextStyleCmbBx->OnSelect = [this](TComponent*) { NextStyleChosen(); };
    HotKey->OnExit = [this] { HotKeyExit(); };
    FontBtn->OnClick = [this](TComponent*) { FontBtnClick(); };
    ParagraphBtn->OnClick = [this](TComponent*) { ParagraphBtnClick(); };
    TabsBtn->OnClick = [this](TComponent*) { TabsBtnClick(); };
    ListBtn->OnClick = [this](TComponent*) { ListBtnClick(); };
    // The Lists dialog may change shared lists in place: Cancel puts their
    // levels back.
    if (TDoc* doc = m_list.Document())
        for (TAutoListHandle h = 1; h < doc->Lists.End(); ++h)
            if (const TAutoList* list = doc->Lists.Get(h))
                m_savedLists.emplace_back(h, CopyListLevels(*list));
}

TEditStyleForm::~TEditStyleForm() = default;

// Copies the saved levels back into the existing list objects, so handles held by styles stay
// good. It covers the lists present when the form opened; a handle that no longer yields a list is
// skipped.
void TEditStyleForm::RestoreLists() {
    TDoc* doc = m_list.Document();
    if (!doc)
        return;
    for (const auto& [handle, levels] : m_savedLists)
        if (TAutoList* list = doc->Lists.Get(handle))
            list->AssignLevels(*levels);
}

// Returns -1, no selection, when no line carries the index.
int TEditStyleForm::ItemOfIndex(const TComboBox& box, int32_t index) const {
    for (int i = 0; i < box.ItemCount(); ++i)
        if (box.ItemData(i) == index)
            return i;
    return -1;
}

void TEditStyleForm::FillControls() {
    StyleNameEdt->SetWideText(AnsiToWide(m_style->DisplayName, 0));
    // A base index that is not valid in the list is shown as "(None)", the line whose data is -1.
    BasedOnCmbBx->SetItemIndex(ItemOfIndex(*BasedOnCmbBx, m_list.ValidIndex(m_style->BasedOn) ? m_style->BasedOn : -1));
    NextStyleCmbBx->SetItemIndex(
        ItemOfIndex(*NextStyleCmbBx, m_style->NextStyle == m_index ? m_index : m_style->NextStyle));
    HotKey->SetHotKey(uint32_t(m_style->HotKey));
    RefreshDescription();
}

void TEditStyleForm::RefreshDescription() { DescStrLbl->SetCaption(Shown(m_style->Description(TWithBase::Yes))); }

void TEditStyleForm::NameChanged() {
    std::string name;
    WideToAnsi(StyleNameEdt->WideText(), 0, name);
    // FillControls writes the name back into the box; an unchanged name has nothing to update.
    if (name == m_style->DisplayName)
        return;
    // Both names follow the box, which is why CheckName has to look for clashes in both.
    m_style->DisplayName = m_style->KeyName = name;
    // The style's own line in the next-style box must follow the new name. The lines are not
    // sorted again, so the saved position still points to the same style after the items are
    // replaced.
    std::vector<TListItem> items = NextStyleCmbBx->Items();
    const int chosen = NextStyleCmbBx->ItemIndex();
    for (TListItem& item : items)
        if (item.Data == m_index)
            item.Text = StyleNameEdt->WideText();
    NextStyleCmbBx->SetItems(items);
    NextStyleCmbBx->SetItemIndex(chosen);
    RefreshDescription();
}

void TEditStyleForm::BasedOnChosen() {
    const int item = BasedOnCmbBx->ItemIndex();
    if (item < 0)
        return;
    const int32_t chosen = int32_t(BasedOnCmbBx->ItemData(item));
    // With C based on B and B based on A, choosing C as the base of A is refused here. "(None)" is
    // -1 and skips the test.
    if (chosen >= 0 && std::find(m_derived.begin(), m_derived.end(), chosen) != m_derived.end()) {
        ShowInfo(FillMessage("Style \"%s\" is derived from style \"%s\" and cannot be specified as base style for "
                             "style \"%s\".",
                             {Shown(m_list[chosen].DisplayName), Shown(m_style->DisplayName),
                              Shown(m_style->DisplayName)}));
        // BasedOn has not been touched yet, so refilling returns the box to the previous base.
        FillControls();
        return;
    }
    m_style->BasedOn = chosen;
    RefreshDescription();
}

void TEditStyleForm::NextStyleChosen() {
    const int item = NextStyleCmbBx->ItemIndex();
    if (item >= 0)
        m_style->NextStyle = int32_t(NextStyleCmbBx->ItemData(item));
    RefreshDescription();
}

// Stores the key without testing it; clashes are looked for on OK, in CheckHotKey.
void TEditStyleForm::HotKeyExit() {
    m_style->HotKey = int32_t(HotKey->ShownKeyCode());
    RefreshDescription();
}

void TEditStyleForm::FontBtnClick() {
    // The dialog works on a local copy, so leaving it without OK changes nothing in the style.
    TCharFormat format = m_style->CharFormat;
    if (!ShowFontFormatDialog(format, kFontDlgUndefinedAllowed, kHelpStyleFont))
        return;
    // Accepting the font dialog leaves the style without a language of its own, including one it
    // had before.
    format[kCharLanguage] = kUndefinedAttr;
    m_style->CharFormat = format;
    FillControls();
}

// Without a document the dialog gets default page parameters.
void TEditStyleForm::ParagraphBtnClick() {
    TPageParams page;
    if (TDoc* doc = m_list.Document())
        doc->GetPageParams(page);
    TParFormat format = m_style->ParFormat;
    // The style slot is lent to the dialog for the built-in id, so the real index is kept aside
    // and put back before the format is stored. Otherwise the style would carry an id where an
    // index belongs.
    const int32_t ownIndex = format[kParStyle];
    // The dialog tells the headings apart by their built-in id.
    format[kParStyle] = m_style->BuiltInId;
    // A heading's outline level is fixed, so the dialog is told not to let it be changed.
    const uint8_t flags = m_style->IsHeading() ? kParDlgUndefinedAllowed | kParDlgOutlineFixed : kParDlgUndefinedAllowed;
    if (!ShowParagraphFormatDialog(format, page, flags, kHelpStylePar))
        return;
    format[kParStyle] = ownIndex;
    m_style->ParFormat = format;
    FillControls();
}

void TEditStyleForm::ListBtnClick() {
    TDoc* doc = m_list.Document();
    if (!doc)
        return;
    TParFormat& format = m_style->ParFormat;
    int32_t level = format[kParListLevel];
    // With no list level set, a heading uses its built-in id less one, so id 3 gives level 2.
    // Other styles use their outline level if they have one, else 0. The clamp below keeps the
    // result within the list levels.
    if (level == kUndefinedAttr)
        level = m_style->IsHeading()                       ? m_style->BuiltInId - 1
                : format[kParOutlineLevel] != kUndefinedAttr ? format[kParOutlineLevel]
                                                             : 0;
    TAutoList* own = m_style->HasList() ? doc->Lists.Get(format[kParList]) : nullptr;
    TListDialogChoice choice;
    choice.List = own;
    choice.Level = std::clamp(level, 0, kListLevelCount - 1);
    choice.StyleList = own;
    choice.StyleName = m_style->DisplayName;
    // Tells the dialog which lists other styles use. A list shared by several styles goes into
    // StyleControlled once, while each of those styles gets its own entry in OtherStyles.
    for (int32_t i = 0; i < m_list.Count(); ++i) {
        const TStyle& other = m_list[i];
        if (i == m_index || !other.HasList())
            continue;
        TAutoList* list = doc->Lists.Get(other.ParFormat[kParList]);
        if (list && std::find(choice.StyleControlled.begin(), choice.StyleControlled.end(), list) ==
                        choice.StyleControlled.end())
            choice.StyleControlled.push_back(list);
        choice.OtherStyles.push_back({other.DisplayName, list, std::max(0, other.ParFormat[kParListLevel])});
    }
    TGenerateListPreviewOptions options;
    options.Style = m_style.get();
    options.StyleIndex = m_index;
    if (!ShowListDialog(choice, *doc, "List", &options, kListDlgLowerHalf | kListDlgNoListCell))
        return;
    // Associated is a list the document already has, so its handle is found by comparing pointers.
    // Chosen is a new list, which is moved into the document and gets its handle there. If neither
    // gives a handle, the style ends up without a list.
    TAutoListHandle handle = kNoAutoList;
    if (choice.Associated) {
        for (TAutoListHandle h = 1; h < doc->Lists.End() && handle == kNoAutoList; ++h)
            if (doc->Lists.Get(h) == choice.Associated)
                handle = h;
    } else if (choice.Chosen) {
        handle = doc->Lists.Add(std::move(choice.Chosen));
    }
    if (handle != kNoAutoList) {
        format[kParList] = handle;
        format[kParListLevel] = choice.Level;
    } else {
        // The level is cleared together with the list, so no leftover level is taken as the
        // starting point next time.
        format[kParList] = kNoAutoList;
        format[kParListLevel] = kUndefinedAttr;
    }
    FillControls();
}

void TEditStyleForm::TabsBtnClick() {
    if (!TabManager())
        return;
    TTabChange settings;
    TDoc* doc = m_list.Document();
    // In twips: 720 is half an inch, used when there is no document to ask.
    settings.DefaultTab = doc ? doc->DefaultTabWidth : 720;
    const int32_t table = m_style->ParFormat[kParTabTable];
    // The dialog uses -1 for no tab table where the format uses kUndefinedAttr; the value is
    // translated back after OK.
    settings.TabTable = table == kUndefinedAttr ? -1 : table;
    if (!ShowTabsDialog(settings, *TabManager(), int32_t(kNoTabStop), true))
        return;
    m_style->ParFormat[kParTabTable] = settings.TabTable < 0 ? kUndefinedAttr : settings.TabTable;
    FillControls();
}

// An empty message means no fault so far, and it also stops both loops at the first clash. Names
// are compared by StyleNameKey, and the edited style itself is skipped.
bool TEditStyleForm::CheckName() {
    const std::string& name = m_style->DisplayName;
    std::string message;
    if (name.empty()) {
        message = "Style name cannot be blank.";
    } else if (name.size() > kMaxStyleName) {
        char text[96];
        std::snprintf(text, sizeof text, "Style name cannot be longer than %d characters.", int(kMaxStyleName));
        message = text;
    } else {
        const std::u16string nameKey = StyleNameKey(name);
        const std::u16string keyKey = StyleNameKey(m_style->KeyName);
        for (int32_t i = 0; i < m_list.Count() && message.empty(); ++i)
            if (i != m_index && StyleNameKey(m_list[i].DisplayName) == nameKey)
                message = FillMessage("Style \"%s\" is already present in the style list being edited.", {Shown(name)});
        // The second pass compares key names, which the user does not see. The message therefore
        // adds the other style's display name in brackets.
        for (int32_t i = 0; i < m_list.Count() && message.empty(); ++i)
            if (i != m_index && StyleNameKey(m_list[i].KeyName) == keyKey)
                message = FillMessage("Style \"%s\" is already present in the style list being edited.",
                                      {Shown(name) + "(" + Shown(m_list[i].DisplayName) + ")"});
    }
    if (message.empty())
        return true;
    ShowInfo(message);
    StyleNameEdt->SetFocus();
    return false;
}

// Resets the control and the copy together, so that neither keeps the refused key when OK is
// pressed again.
void TEditStyleForm::RefuseHotKey() {
    HotKey->SetHotKey(uint32_t(m_openingHotKey));
    HotKey->Edit().SetFocus();
    m_style->HotKey = m_openingHotKey;
    RefreshDescription();
}

// Looks for the key among reserved keys, other styles, commands, commands with a value, and
// symbols, in that order; the first match decides. No key at all passes.
bool TEditStyleForm::CheckHotKey() {
    const uint32_t key = HotKey->ShownKeyCode();
    if (key == 0)
        return true;
    THotKeyManager& keys = HotKeyManager();
    const std::string keyText = keys.KeyCodeToText(key);
    if (ReservedKey(key)) {
        ShowInfo(FillMessage("The \"%s\" hot key is reserved. Please choose another hot key.",
                             {WideToUtf8(AnsiToWide(HotKey->Text(), UserCodePage))}));
        RefuseHotKey();
        return false;
    }
    // A key held by another style is refused outright, with no offer to reassign it.
    for (int32_t i = 0; i < m_list.Count(); ++i)
        if (i != m_index && uint32_t(m_list[i].HotKey) == key) {
            ShowInfo(FillMessage("The \"%s\" hot key is already assigned to style \"%s\" in the style list being "
                                 "edited.",
                                 {keyText, Shown(m_list[i].DisplayName)}));
            RefuseHotKey();
            return false;
        }

    // Another owner of the key may give it up; that takes effect at once.
    auto offer = [&](const std::string& owner) {
        const uint16_t answer =
            ShowMessageBox(FillMessage("The \"%s\" hot key is already assigned to the \"%s\" command.\rWould you like "
                                       "to reassign this hot key to style \"%s\"?",
                                       {keyText, owner, Shown(m_style->DisplayName)}),
                           kMsgConfirm, kButtonsYesNo);
        return answer == kResultYes;
    };
    if (const int32_t command = keys.FindCommandByKey(key); command >= 0) {
        if (!offer(CommandManager().GetCommandHint(command))) {
            RefuseHotKey();
            return false;
        }
        // The key is taken from the command now, not when the style is assigned, so the toolbars
        // and the interface are refreshed here.
        keys.RemoveCommandKey(command, key);
        ToolbarManager().RebuildToolbars();
        CommandShellServices().InvalidateUI();
        return true;
    }
    int kind = 0;
    TVarCommand_Param param;
    // The line is passed on together with the kind, and both are needed to delete the entry.
    if (const int line = keys.FindComplexCommandByKey(key, kind, param); line >= 0) {
        if (!offer(CommandManager().GetValueCommandHint(kind, param))) {
            RefuseHotKey();
            return false;
        }
        keys.DeleteComplexHotKey(kind, line);
        return true;
    }
    int32_t character = 0;
    std::string font;
    if (const int line = keys.FindSymbolByKey(key, character, font); line >= 0) {
        char owner[160];
        // A long font name is cut to fit the buffer, which affects just the question shown.
        std::snprintf(owner, sizeof owner, "'%s' symbol #%d", font.c_str(), int(character));
        if (!offer(owner)) {
            RefuseHotKey();
            return false;
        }
        keys.DeleteSymbolHotKey(line);
    }
    return true;
}

void TEditStyleForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    // Cancel skips the checks, so the dialog can be left even with a blank name or a clashing key.
    if (button && button->Kind == kDlgCancel)
        return;
    // The name comes first because CheckHotKey may take the key from its owner at once; a bad name
    // must stop the dialog before that. Result 0 keeps it open.
    if (!CheckName() || !CheckHotKey()) {
        SetModalResult(0);
        return;
    }
    // Read from the control again, since OK may arrive without HotKeyExit having stored the last
    // key.
    m_style->HotKey = int32_t(HotKey->ShownKeyCode());
}

// The caller's style is written in one step after OK. On any other result it stays as it was, and
// the levels of the document's lists are put back.
bool ShowEditStyleDialog(TStyle& style, int32_t index, uint8_t flags) {
    TEditStyleForm form(style, index, flags);
    if (RunSmallDialog(form) != kResultOK) {
        form.RestoreLists();
        return false;
    }
    style.Assign(form.Result());
    return true;
}
