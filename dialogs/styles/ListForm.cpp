/*
 * Lets the user edit a list format level by level and hands the result back in the caller's
 * TListDialogChoice. One working list per kind (bulleted, numbered, outline) is filled at
 * construction, and m_current points to the one shown, to nothing, or to the kMixedList marker.
 * Handlers of the controls change the record of the current level and then call Refresh or
 * Repaint; Refresh reloads the controls under m_refreshing, so that their events are not taken for
 * input. The optional lower half shows gallery entries or style-controlled lists as cells, whose
 * commands copy a list into a working list. The choice is written only on closing without Cancel,
 * after the edits have been validated, while gallery commands act at once.
 */
#include "dialogs/styles/ListForm.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/styles/ListGallery.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "editing/ListNumbers.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/WorkArea.h"

#include <algorithm>
#include <cwctype>

using namespace platform;

namespace {

// As a level's number format this means that the level shows no number of its own; its text then
// has no placeholder for the level itself.
constexpr int32_t kNoNumber = 255;
// 22 inches at 1440 twips to the inch, allowed in both directions.
constexpr int32_t kIndentLimitTwips = 31680;
constexpr int32_t kStartLimit = 32767;
// Painting, mouse hits and the hover rectangle all divide the strip by this width, so they must go
// on sharing it. Four cells make a strip 416 pixels wide.
constexpr int32_t kCellWidth = 104;
constexpr int32_t kVisibleCells = 4;
constexpr uint8_t kMessageAssociation = 35;

// Gallery and style-association commands of the lower half.
constexpr int32_t kCmdAddToGallery = 9500, kCmdLoadFormat = 9501, kCmdNewFormat = 9502, kCmdEditFormat = 9503,
                  kCmdDeleteFormat = 9504, kCmdMoveLeft = 9505, kCmdMoveRight = 9506, kCmdSetDefault = 9507,
                  kCmdRestoreGallery = 9508, kCmdAssociate = 9520, kCmdDissociate = 9521;

// Refresh picks the text with m_noListText - 1: 1 is no list, 2 a mixed selection, 3 a style when
// there are no style-controlled lists, 4 a style when there are some.
const char* const kNoListTexts[] = {
    "The current list format is \"no list\".\r\r\rIf desired, you can define a list format manually.\rPlease, "
    "click the relevant tab above.\r\r\rYou can also load a preset list format from the Quillane List Gallery below.",
    "The document selection contains multiple lists or a mix of lists\rand unlisted text.\r\r\rIf desired, you can "
    "define a list format manually.\rPlease, click the relevant tab above.\r\r\rYou can also load a preset list "
    "format from the Quillane List Gallery below.",
    "This style currently has no list-formatting properties.\r\rList-formatting properties can be specified for this "
    "style in two ways:\r\r\r1) Click the relevant tab above and specify the desired properties manually.\r\r\r2) "
    "Load a preset list format from the Quillane List Gallery below.",
    "This style currently has no list-formatting properties.\rList-formatting properties can be specified for this "
    "style in three ways:\r\r1) Click the relevant tab above and specify the desired properties manually.\r\r2) Load "
    "a preset list format from the Quillane List Gallery below.\r\r3) Choose a list format from the \"Style-controlled "
    "list formats\" available below and associate it with the current style. From now on, the list-formatting "
    "properties of the current style will automatically be used in combination with those of any other style(s) "
    "already associated with the chosen list format."};

// The number style box: item order and number format codes.
constexpr int32_t kNumberStyleCodes[] = {kNoNumber, 0, 1, 2, 3, 4, 5, 6, 7, 22};

// The colours of the placeholders of levels 1 to 9.
constexpr TColorRef kLevelColors[] = {Rgb(192, 192, 192), Rgb(255, 255, 0), Rgb(0, 255, 0),
                                      Rgb(255, 128, 255), Rgb(204, 153, 255), Rgb(153, 204, 255),
                                      Rgb(255, 166, 0),   Rgb(153, 204, 0),   Rgb(255, 204, 153)};

struct TCommandRow {
    int32_t Id;
    const char* Caption;
};
// The rows make the button column from top to bottom. RefreshLowerHalf treats ids below
// kCmdAssociate as commands of the gallery tab and the rest as those of the other tab, so a new
// gallery command needs an id below 9520.
constexpr TCommandRow kGalleryCommands[] = {{kCmdLoadFormat, "Load"},       {kCmdNewFormat, "New..."},
                                            {kCmdEditFormat, "Edit..."},    {kCmdDeleteFormat, "Delete"},
                                            {kCmdMoveLeft, "<"},            {kCmdMoveRight, ">"},
                                            {kCmdSetDefault, "Default"},    {kCmdRestoreGallery, "Restore"},
                                            {kCmdAssociate, "Associate"},   {kCmdDissociate, "Dissociate"}};

std::u16string Wide(const std::string& text) { return Utf8ToWide(text); }

// Returns the control with its own type, so that it can be created, placed and stored in one
// expression.
template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

TLabel* AddLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top,
                 int width = 140, int height = 16) {
    auto* label = Place(new TLabel(owner), parent, left, top, width, height);
    label->SetCaption(caption);
    return label;
}

// The item's position is also stored as its data value. Handlers use the position alone, so the
// order of the items carries their meaning.
TComboBox* AddCombo(TComponent* owner, TWinControl* parent, int left, int top, int width,
                    const std::vector<std::u16string>& items) {
    auto* box = Place(new TComboBox(owner, TComboStyle::DropDownList), parent, left, top, width, 22);
    for (size_t i = 0; i < items.size(); ++i)
        box->AddItem(items[i], intptr_t(i));
    return box;
}

// The edit works in the user's measure unit with two decimals, while the level records hold twips;
// Refresh and IndentChanged convert between the two.
TUpDownEdit* AddIndentEdit(TComponent* owner, TWinControl* parent, int left, int top) {
    auto* edit = Place(new TUpDownEdit(owner), parent, left, top, 80, 22);
    edit->SetNrOfDigitsAfterSeparator(2);
    edit->SetTailString(MeasureUnitSuffix());
    edit->Min = -TwipsToMeasureUnit(kIndentLimitTwips);
    edit->Max = TwipsToMeasureUnit(kIndentLimitTwips);
    return edit;
}

// For display only: an indent that is not set is shown as 0 and stays unset in the record until
// Touched is called.
int32_t OrZero(int32_t v) { return v == kUndefinedAttr ? 0 : v; }

// Punctuation and blanks: a placeholder goes before a closing one.
bool IsSeparatorChar(char16_t c) {
    // Codes 0 to 8 are the placeholders of levels 1 to 9 inside a level text, so they must not
    // count as punctuation. The test therefore starts at the tab character, 9.
    if (c < 9 || c > 255)
        return false;
    // In the ASCII range whatever is not a letter or digit separates, for example a full stop, a
    // bracket or a blank.
    if (c < 128)
        return !std::iswalnum(wint_t(c));
    // From 0xC0 upwards Latin-1 has letters except the multiplication and division signs (0xD7,
    // 0xF7). Below that only the ordinal signs 0xAA and 0xBA and the micro sign 0xB5 count as
    // letters.
    return !(c >= 0xC0 && c != 0xD7 && c != 0xF7) && c != 0xAA && c != 0xB5 && c != 0xBA;
}

} // namespace

// --- Construction ---------------------------------------------------------------

TListForm::TListForm(TListDialogChoice& choice, TDoc& doc, const std::string& caption,
                     const TGenerateListPreviewOptions* options, uint8_t flags)
    : TStdDlgForm(nullptr, 531, (flags & kListDlgLowerHalf) ? 487 : 262),
      m_choice(choice), m_doc(doc), m_options(options), m_flags(flags) {
    SetCaption(caption);
    SetHelpContext(15010);
    // Comes before the working copies further down, which read the gallery's default entries.
    LoadListGallery(false);
    const TAutoList* given = choice.List;
    // kMixedList is a marker and not a list, so it has to be ruled out before anything is read
    // through the pointer.
    const bool real = given && given != kMixedList;
    // Without a real list there is no "whole list" to apply to, so the choice is dropped even if
    // the caller asked for it.
    if (!real)
        m_flags &= uint8_t(~kListDlgApplyTo);
    // m_level follows the level box from here on. m_openingLevel stays as it is, for OptionsFor
    // when the caller sets UseOpeningLevel.
    m_openingLevel = m_level = std::clamp(choice.Level, 0, kListLevelCount - 1);

    // Style-controlled lists: the style's own list among them is its association.
    if (choice.StyleList && std::find(choice.StyleControlled.begin(), choice.StyleControlled.end(),
                                      choice.StyleList) != choice.StyleControlled.end())
        m_associated = choice.StyleList;

    AddLabel(this, this, "Preview:", 8, 8);
    PreviewPntBx = Place(new TPaintBox(this), this, 8, 26, 150, 190);
    PreviewPntBx->OnPaint = [this](TPaintBox&, TDeviceContext& dc) { PaintPreview(dc); };
    PreviewPntBx->OnMouseMove = [this](TPaintBox& box, int x, int y) { HoverPreview(box, x, y); };
    PreviewPntBx->OnMouseDown = [this](TPaintBox&, int, int) { HideFullPreview(); };

    auto* kinds = Place(new TPanel(this), this, 168, 4, 356, 24);
    const char* const kindNames[] = {"Simple bulleted", "Simple numbered", "Outline"};
    for (int32_t k = 0; k < 3; ++k) {
        KindBtns[size_t(k)] = Place(new TRadioButton(this), kinds, k * 118, 2, 116, 20);
        KindBtns[size_t(k)]->SetText(kindNames[k]);
        // m_refreshing keeps out the changes that Refresh makes to the buttons itself. The handler
        // takes k by value because it outlives the loop.
        KindBtns[size_t(k)]->OnClick = [this, k](TComponent*) {
            if (!m_refreshing && KindBtns[size_t(k)]->Checked())
                ChooseKind(k);
        };
    }

    AddLabel(this, this, "&Level:", 168, 34, 40);
    LvlLstBx = Place(new TListBox(this), this, 168, 52, 36, 164);
    for (int32_t i = 1; i <= 9; ++i)
        LvlLstBx->AddItem(Wide(std::to_string(i)), i - 1);
    LvlLstBx->OnClick = [this](TComponent*) {
        if (!m_refreshing && LvlLstBx->ItemIndex() >= 0)
            ChooseLevel(LvlLstBx->ItemIndex());
    };
    auto* type = Place(new TPanel(this), this, 212, 30, 312, 22);
    AddLabel(this, type, "Level type:", 0, 3, 70);
    BulLvlRadBtn = Place(new TRadioButton(this), type, 74, 1, 90, 20);
    BulLvlRadBtn->SetText("&bulleted");
    NumLvlRadBtn = Place(new TRadioButton(this), type, 170, 1, 90, 20);
    NumLvlRadBtn->SetText("&numbered");
    BulLvlRadBtn->OnClick = [this](TComponent*) {
        if (!m_refreshing && BulLvlRadBtn->Checked())
            ChooseLevelType(false);
    };
    NumLvlRadBtn->OnClick = [this](TComponent*) {
        if (!m_refreshing && NumLvlRadBtn->Checked())
            ChooseLevelType(true);
    };

    // The bullet panel.
    BulLvlPanel = Place(new TPanel(this), this, 212, 52, 312, 160);
    AddLabel(this, BulLvlPanel, "Bullet:", 0, 0, 60);
    BulPntBx = Place(new TPaintBox(this), BulLvlPanel, 0, 18, 48, 48);
    BulPntBx->OnPaint = [this](TPaintBox&, TDeviceContext& dc) { PaintBullet(dc); };
    auto* symbol = Place(new TButton(this), BulLvlPanel, 56, 18, 120, 22);
    symbol->SetCaption("&Symbol...");
    symbol->OnClick = [this](TComponent*) {
        if (TListLevel* l = CurrentLevelRecord(); l && ChooseLevelBulletSymbol(*l))
            Refresh();
    };
    BulFntBtn = Place(new TButton(this), BulLvlPanel, 56, 44, 120, 22);
    BulFntBtn->SetCaption("&Font Properties...");
    BulFntBtn->OnClick = [this](TComponent*) { FontButton(); };
    auto* picture = Place(new TButton(this), BulLvlPanel, 184, 18, 120, 22);
    picture->SetCaption("&Picture...");
    // A full Refresh and not just a repaint: a picture bullet disables the font button and enables
    // the size button, and a symbol does the reverse.
    picture->OnClick = [this](TComponent*) {
        if (TListLevel* l = CurrentLevelRecord(); l && ChooseLevelBulletPicture(*l, m_doc))
            Refresh();
    };
    BulPicSizeBtn = Place(new TButton(this), BulLvlPanel, 184, 44, 120, 22);
    BulPicSizeBtn->SetCaption("Picture Si&ze...");
    BulPicSizeBtn->OnClick = [this](TComponent*) {
        if (m_current && m_current != kMixedList &&
            ShowBulletPictureSizeDialog(*m_current, m_current->IsSingleLevel() ? 0 : m_level, m_doc, m_options,
                                        kPreviewSingleSymbol))
            Repaint();
    };
    AddLabel(this, BulLvlPanel, "Follo&w bullet with:", 0, 80, 140);
    FollowBulCmbBx = AddCombo(this, BulLvlPanel, 150, 78, 100, {u"Tab", u"Space", u"Nothing"});
    AddLabel(this, BulLvlPanel, "&Indent bullet at:", 0, 108, 140);
    IndentBulUpDnEdt = AddIndentEdit(this, BulLvlPanel, 150, 106);
    AddLabel(this, BulLvlPanel, "Indent te&xt at:", 0, 136, 140);
    IndentTextUpDnEdt = AddIndentEdit(this, BulLvlPanel, 150, 134);

    // The number panel.
    NumLvlPanel = Place(new TPanel(this), this, 212, 52, 312, 188);
    AddLabel(this, NumLvlPanel, "Number st&yle:", 0, 2, 90);
    // These items must stay in the order of kNumberStyleCodes, since the box's index is used to
    // look up the code: first "(None)", then codes 0 to 4, then 5 to 7 from the loop, and 22 last.
    std::vector<std::u16string> styles = {u"(None)", u"1, 2, 3, ...", u"I, II, III, ...", u"i, ii, iii, ...",
                                          u"A, B, C, ...", u"a, b, c, ..."};
    for (int32_t code : {5, 6, 7}) {
        // The sample comes from the formatter itself: its texts for 1, 2 and 3 in this code, each
        // followed by a comma, then the dots.
        std::u16string item;
        for (int32_t n = 1; n <= 3; ++n)
            item += Wide(FormatListNumber(m_doc, 0, n, code)) + u", ";
        styles.push_back(item + u"...");
    }
    styles.push_back(u"01, 02, 03, ...");
    NumStyleCmbBx = AddCombo(this, NumLvlPanel, 92, 0, 130, styles);
    auto* numFont = Place(new TButton(this), NumLvlPanel, 228, 0, 80, 22);
    numFont->SetCaption("&Font...");
    numFont->OnClick = [this](TComponent*) { FontButton(); };
    AddLabel(this, NumLvlPanel, "&Start at:", 0, 30, 90);
    StartAtUpDnEdt = Place(new TUpDownEdit(this), NumLvlPanel, 92, 28, 70, 22);
    StartAtUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    // Only the upper limit is fixed here. The lower one depends on the number style and is set in
    // Refresh.
    StartAtUpDnEdt->Max = kStartLimit;
    AddLabel(this, NumLvlPanel, "&Text:", 0, 58, 90);
    LevelTextBox = Place(new TPaintBox(this), NumLvlPanel, 92, 56, 150, 22);
    LevelText = std::make_unique<TLevelTextEdit>(*LevelTextBox);
    // The edit holds bare placeholder characters and asks here for the colour and text to show in
    // their place.
    LevelText->PlaceholderSource = [this](char16_t p) { return PlaceholderShown(p); };
    LevelText->OnChange = [this](TLevelTextEdit&) { LevelTextChanged(); };
    // Starts empty; Refresh fills it with the levels whose numbers may stand in the current
    // level's text.
    PrevLvlNumCmbBx = AddCombo(this, NumLvlPanel, 248, 56, 62, {});
    AddLabel(this, NumLvlPanel, "Follo&w text with:", 0, 86, 90);
    FollowNumCmbBx = AddCombo(this, NumLvlPanel, 92, 84, 90, {u"Tab", u"Space", u"Nothing"});
    RestartChkBx = Place(new TCheckBox(this), NumLvlPanel, 0, 108, 170, 20);
    RestartChkBx->SetText("&Restart after higher level");
    LegalNumChkBx = Place(new TCheckBox(this), NumLvlPanel, 172, 108, 140, 20);
    LegalNumChkBx->SetText("Le&gal style numbering");
    NumAlignCmbBx = AddCombo(this, NumLvlPanel, 0, 134, 180,
                             {u"Number left-aligned at:", u"Number center-aligned at:", u"Number right-aligned at:"});
    NumAlignUpDnEdt = AddIndentEdit(this, NumLvlPanel, 188, 134);
    AddLabel(this, NumLvlPanel, "Indent paragraph te&xt at:", 0, 164, 180);
    IndentParTextUpDnEdt = AddIndentEdit(this, NumLvlPanel, 188, 162);

    NoListPanel = Place(new TPanel(this), this, 168, 34, 356, 190);
    NoListLbl = AddLabel(this, NoListPanel, "", 4, 4, 348, 182);
    NoListLbl->SetWordWrap(true);
    StyleHintLbl = AddLabel(this, this,
                            "Note: It is of paramount importance to specify which level of the list format is to be "
                            "associated with the current style (use the Level box).",
                            8, 240, 516, 18);
    StyleHintLbl->SetWordWrap(true);

    // Without this flag none of the controls of the lower half exist. RefreshLowerHalf and Repaint
    // recognise that by LstBx being null.
    if (m_flags & kListDlgLowerHalf) {
        TabCtrl2 = Place(new TPageControl(this), this, 8, 260, 412, 24);
        new TTabSheet(this, TabCtrl2, "   List Gallery   ");
        // The second tab exists only when there are such lists. m_lowerTab can be 1 at opening
        // only with an association, and that is itself one of these lists, so the tab is then
        // there.
        if (!choice.StyleControlled.empty())
            new TTabSheet(this, TabCtrl2, "   Style-controlled list formats  ");
        TabCtrl2->OnChange = [this](TComponent*) {
            if (!m_refreshing)
                ShowLowerTab(TabCtrl2->ActivePageIndex());
        };
        LstBx = Place(new TPaintBox(this), this, 8, 286, kCellWidth * kVisibleCells, 136);
        LstScroll = Place(new TScrollBar(this), this, 8, 424, kCellWidth * kVisibleCells, 16);
        LstScroll->OnChange = [this](TComponent*) {
            m_firstCell = LstScroll->Position();
            LstBx->Invalidate();
        };
        LstBx->OnPaint = [this](TPaintBox&, TDeviceContext& dc) { PaintCells(dc); };
        LstBx->OnMouseDown = [this](TPaintBox&, int x, int) {
            HideFullPreview();
            // With the strip scrolled to cell 3, a click at x = 250 gives 3 + 250 / 104 = cell 5.
            // ChooseCell ignores a click to the right of the last cell.
            ChooseCell(m_firstCell + x / kCellWidth);
        };
        LstBx->OnMouseMove = [this](TPaintBox& box, int x, int y) { HoverPreview(box, x, y); };
        LstBx->OnDblClick = [this](TComponent*) {
            // Acts on the selected cell. RunCommand checks CommandEnabled first, so a double click
            // does nothing where the matching button would be disabled.
            RunCommand(m_lowerTab == 0 ? kCmdLoadFormat : kCmdAssociate);
        };
        auto* add = Place(new TButton(this), this, 8 + kCellWidth * kVisibleCells + 4, 260, 96, 22);
        add->SetCaption("Add to Gallery");
        CommandBtns.push_back({kCmdAddToGallery, add});
        int y = 286;
        for (const TCommandRow& row : kGalleryCommands) {
            auto* button = Place(new TButton(this), this, 8 + kCellWidth * kVisibleCells + 4, y, 96, 20);
            button->SetCaption(row.Caption);
            CommandBtns.push_back({row.Id, button});
            y += row.Id == kCmdRestoreGallery ? 24 : 16;
        }
        for (auto& [id, button] : CommandBtns) {
            // The handler needs its own copy of the id: a structured binding is not an ordinary
            // variable to capture, and the loop's reference ends with the loop.
            const int32_t command = id;
            button->OnClick = [this, command](TComponent*) { RunCommand(command); };
        }
        // Set before the final Refresh, which brings the tab control to this page.
        if (m_associated)
            m_lowerTab = 1;
    }

    const int applyTop = (m_flags & kListDlgLowerHalf) ? 450 : 230;
    ApplyLbl = AddLabel(this, this, "&Apply changes to:", 8, applyTop + 4, 110);
    ApplyCmbBx = AddCombo(this, this, 120, applyTop, 150, {});
    const bool apply = m_flags & kListDlgApplyTo;
    ApplyLbl->SetVisible(apply);
    ApplyCmbBx->SetVisible(apply);
    if (apply) {
        ApplyCmbBx->AddItem(choice.HasSelection ? u"selected paragraphs" : u"current paragraph", 0);
        ApplyCmbBx->AddItem(u"whole list", 1);
        // A style that uses the list fixes the choice to the selection, and a list that lies
        // within the selection fixes it to the whole list. Only in the remaining case is the box
        // open, starting from the remembered choice.
        if (choice.StyleUsesList) {
            ApplyCmbBx->SetItemIndex(0);
            ApplyCmbBx->SetEnabled(false);
        } else if (choice.ListInSelection) {
            ApplyCmbBx->SetItemIndex(1);
            ApplyCmbBx->SetEnabled(false);
        } else {
            // The stored option is clamped because the box has just the items 0 and 1.
            ApplyCmbBx->SetItemIndex(std::clamp<int>(Options().Internal.ApplyListDestination, 0, 1));
        }
    }

    // Working copies: the given list for its kind, the gallery's default elsewhere.
    TListGallery& gallery = ListGallery();
    for (int32_t k = 0; k < 3; ++k) {
        // Edits go to a copy, so the caller's list stays as it was if the dialog is cancelled.
        if (real && given->Kind() == k) {
            m_working[size_t(k)] = CopyListLevels(*given);
        } else if (const int32_t entry = gallery.DefaultEntry(k); entry >= 0) {
            // The entry's pictures belong to the gallery's document, and the working lists are
            // drawn with m_doc, so the pictures have to be copied along.
            m_working[size_t(k)] = CopyListWithPictures(gallery.Entry(entry), gallery.Document(), m_doc);
        } else {
            // A kind without a default entry still gets a list, because ChooseKind uses the
            // pointer without a test.
            m_working[size_t(k)] = std::make_unique<TAutoList>();
        }
    }
    // Here the cast only lets null or the marker through. Nothing is written by way of it, since
    // CurrentLevelRecord returns null for both.
    m_current = real ? m_working[size_t(given->Kind())].get() : const_cast<TAutoList*>(given);
    if (real && m_associated)
        m_current = m_working[size_t(given->Kind())].get();

    // Default level formats for switching an outline level between kinds.
    if (auto bullets = BuiltInGalleryList(65552))
        m_bulletDefaults = bullets->Levels;
    if (auto numbers = BuiltInGalleryList(65551))
        m_numberDefaults = numbers->Levels;
    // The outline's own levels take the place of the built-in ones. If its level 3 is numbered, it
    // goes to m_numberDefaults[2], and m_bulletDefaults[2] keeps the built-in bullet for a switch
    // of type.
    if (real && given->Kind() == 2)
        for (int32_t i = 0; i < kListLevelCount; ++i) {
            const TListLevel& l = given->Levels[size_t(i)];
            (IsBulletFormat(l.NumberFormat) ? m_bulletDefaults : m_numberDefaults)[size_t(i)] = l;
        }

    // Edits change the level only while their text is valid.
    auto onEdit = [this](TUpDownEdit* edit) {
        edit->OnValueChanged = [this, edit](TComponent*) {
            if (!m_refreshing && edit->IsValid())
                IndentChanged(edit);
        };
    };
    for (TUpDownEdit* e : {IndentBulUpDnEdt, IndentTextUpDnEdt, NumAlignUpDnEdt, IndentParTextUpDnEdt, StartAtUpDnEdt})
        onEdit(e);
    // Has to run after the last edit has been created, as it finds the edits by type among the
    // form's components.
    for (TComponent* component : Components())
        if (auto* edit = dynamic_cast<TUpDownEdit*>(component))
            edit->AttachUpDown();
    auto followChange = [this](TComboBox* box) {
        box->OnChange = [this, box](TComponent*) {
            if (TListLevel* l = CurrentLevelRecord(); l && !m_refreshing) {
                // With nothing selected the index is -1, which would turn into 255 in the unsigned
                // byte without the max.
                l->Follow = uint8_t(std::max(0, box->ItemIndex()));
                Touched();
                Repaint();
            }
        };
    };
    followChange(FollowBulCmbBx);
    followChange(FollowNumCmbBx);
    NumStyleCmbBx->OnChange = [this](TComponent*) {
        if (!m_refreshing && NumStyleCmbBx->ItemIndex() >= 0)
            ChooseNumberStyle(kNumberStyleCodes[NumStyleCmbBx->ItemIndex()]);
    };
    PrevLvlNumCmbBx->OnChange = [this](TComponent*) {
        if (!m_refreshing && PrevLvlNumCmbBx->ItemIndex() >= 0)
            InsertLevelNumber(PrevLvlNumCmbBx->ItemIndex());
    };
    RestartChkBx->OnClick = [this](TComponent*) {
        if (TListLevel* l = CurrentLevelRecord(); l && !m_refreshing) {
            // The record holds the opposite of what the box says: a ticked box stores 0.
            l->NoRestart = RestartChkBx->Checked() ? 0 : 1;
            Touched();
            Repaint();
        }
    };
    LegalNumChkBx->OnClick = [this](TComponent*) {
        if (TListLevel* l = CurrentLevelRecord(); l && !m_refreshing) {
            l->Legal = LegalNumChkBx->Checked() ? 1 : 0;
            Touched();
            // Legal numbering disables the number style box, so the controls have to be reloaded
            // too.
            Refresh();
        }
    };
    NumAlignCmbBx->OnChange = [this](TComponent*) {
        if (TListLevel* l = CurrentLevelRecord(); l && !m_refreshing) {
            l->Alignment = uint8_t(std::max(0, NumAlignCmbBx->ItemIndex()));
            Touched();
            Repaint();
        }
    };
    // Fills the controls for the first time. The handlers are already attached, and m_refreshing
    // keeps them from treating this as input.
    Refresh();
}

TListForm::~TListForm() = default;

// --- State -------------------------------------------------------------------------

TListLevel* TListForm::CurrentLevelRecord() const {
    // Handlers rely on this null to do nothing when there is no list or a mixed selection.
    if (!m_current || m_current == kMixedList)
        return nullptr;
    // A single-level list has its format at index 0, whereas m_level keeps the level last chosen
    // for an outline. The same test therefore recurs wherever a level index or an own placeholder
    // is needed.
    return &m_current->Levels[size_t(m_current->IsSingleLevel() ? 0 : m_level)];
}

// The results are 1 for the bullet panel, 2 for the number panel and 3 for the text shown without
// a list.
int32_t TListForm::ShownPanel() const {
    if (!m_current || m_current == kMixedList)
        return 3;
    return IsBulletFormat(CurrentLevelRecord()->NumberFormat) ? 1 : 2;
}

// Called after a change by the user. It makes sure that both indents are set, so that they can be
// added and the level no longer leaves them open.
void TListForm::Touched() {
    // An edit made after a click on a gallery cell wins over that click; otherwise OK would load
    // the cell over the edit.
    m_cellChosen = false;
    if (TListLevel* l = CurrentLevelRecord()) {
        if (l->LevelParFormat[kParLeftIndent] == kUndefinedAttr)
            l->LevelParFormat[kParLeftIndent] = 0;
        if (l->LevelParFormat[kParFirstIndent] == kUndefinedAttr)
            l->LevelParFormat[kParFirstIndent] = 0;
    }
}

// Gives the text that the placeholder has in the current level's number, and the colour of the
// placeholder's level.
std::pair<TColorRef, std::u16string> TListForm::PlaceholderShown(char16_t placeholder) const {
    std::u16string shown;
    if (m_current && m_current != kMixedList) {
        std::vector<TNumberReplacement> parts;
        // Collects the pairs of placeholder and replacement text that went into the number; the
        // number text itself is not needed here.
        BuildListNumberText(*m_current, m_current->IsSingleLevel() ? 0 : m_level, &parts);
        for (const auto& [p, text] : parts)
            if (p == placeholder) {
                shown = text;
                break;
            }
    }
    // A placeholder without a text is shown as its level number, for example placeholder 2 as "3",
    // so that it stays visible in the edit.
    if (shown.empty())
        shown = Wide(std::to_string(int(placeholder) + 1));
    return {kLevelColors[std::min<size_t>(placeholder, 8)], shown};
}

// --- Refresh -----------------------------------------------------------------------

void TListForm::Refresh() {
    // Any reload drops the pending cell click. ChooseCell can set the flag because selecting a
    // cell does not call Refresh.
    m_cellChosen = false;
    // Stays set while controls are given values and is cleared before RefreshLowerHalf, which sets
    // and clears the same flag itself.
    m_refreshing = true;
    const bool hasList = m_current && m_current != kMixedList;
    const bool outline = hasList && !m_current->IsSingleLevel();
    TListLevel* l = CurrentLevelRecord();
    const bool bullet = l && IsBulletFormat(l->NumberFormat);
    if (l) {
        LvlLstBx->SetItemIndex(m_level);
        BulLvlRadBtn->SetChecked(bullet);
        NumLvlRadBtn->SetChecked(!bullet);
        // The record stores the first line relative to the left indent, while the edits show
        // positions. With left 720 and first -360 the text is at 720 and the bullet or number at
        // 360.
        const int32_t left = OrZero(l->LevelParFormat[kParLeftIndent]);
        const int32_t first = OrZero(l->LevelParFormat[kParFirstIndent]);
        if (bullet) {
            const bool picture = l->PictureBullet != kNoObject;
            BulFntBtn->SetEnabled(!picture);
            BulPicSizeBtn->SetEnabled(picture);
            FollowBulCmbBx->SetItemIndex(std::min<int>(l->Follow, 2));
            IndentTextUpDnEdt->SetValue(TwipsToMeasureUnit(left));
            IndentBulUpDnEdt->SetValue(TwipsToMeasureUnit(left + first));
            BulPntBx->Invalidate();
        } else {
            const int code = l->NumberFormat;
            const auto* at = std::find(std::begin(kNumberStyleCodes), std::end(kNumberStyleCodes), code);
            // The position in the code table is the item index: code 3 is at index 4, "A, B, C,
            // ...". A code that the box does not offer shows as item 1, the plain decimal style,
            // and the record keeps its code.
            NumStyleCmbBx->SetItemIndex(at == std::end(kNumberStyleCodes) ? 1 : int(at - std::begin(kNumberStyleCodes)));
            NumStyleCmbBx->SetEnabled(!(outline && l->Legal));
            // Text in the former notation is cleared before the edit changes its style; SetValue
            // below writes the number anew.
            if (StartAtUpDnEdt->NumberStyle != (code == kNoNumber ? 0 : code))
                StartAtUpDnEdt->SetText("");
            // Codes 0 to 4 are passed to the edit as they are. Code 22 uses leading zeros, and 5
            // to 7 as well as no number are typed as decimals.
            StartAtUpDnEdt->NumberStyle = code == kNoNumber || code > 4 ? (code == 22 ? kEditLeadingZero : kEditDecimal)
                                                                        : code;
            // Roman numerals, letters and the styles 5 to 7 start at 1, the others may start at 0.
            StartAtUpDnEdt->Min = code >= 1 && code <= 7 ? 1 : 0;
            // A stored 0 is shown as 1 where the style has no zero. The display alone does not
            // change the record.
            StartAtUpDnEdt->SetValue(l->StartNumber == 0 && StartAtUpDnEdt->Min == 1 ? 1 : l->StartNumber);
            StartAtUpDnEdt->SetEnabled(code != kNoNumber);
            LevelText->SetChars(l->LevelText);
            // Puts the caret before the level's own number, or at the end of the text if the level
            // has none.
            const size_t own = l->LevelText.find(char16_t(m_current->IsSingleLevel() ? 0 : m_level));
            LevelText->SetCaret(own == std::u16string::npos ? int32_t(l->LevelText.size()) : int32_t(own));
            LevelText->Relayout(0);
            PrevLvlNumCmbBx->ClearItems();
            // A level's text can hold its own number and those of the levels above it: on level 3
            // the box offers Level 1 to Level 3.
            for (int32_t i = 0; i <= (outline ? m_level : 0); ++i)
                PrevLvlNumCmbBx->AddItem(Wide("Level " + std::to_string(i + 1)), i);
            // The box works as an insert menu and not as a setting. Without a selected item, the
            // same level can be picked again.
            PrevLvlNumCmbBx->SetItemIndex(-1);
            FollowNumCmbBx->SetItemIndex(std::min<int>(l->Follow, 2));
            RestartChkBx->SetChecked(!l->NoRestart);
            LegalNumChkBx->SetChecked(l->Legal != 0);
            NumAlignCmbBx->SetItemIndex(std::min<int>(l->Alignment, 2));
            IndentParTextUpDnEdt->SetValue(TwipsToMeasureUnit(left));
            NumAlignUpDnEdt->SetValue(TwipsToMeasureUnit(left + first));
        }
        // The hint matters only while a style is being edited with an outline list and neither
        // this dialog nor the enclosing one has an association.
        StyleHintLbl->SetVisible(outline && m_options && m_options->Style && !m_associated &&
                                 !(m_options->AssociatedList));
        m_noListText = 0;
    } else {
        const bool style = m_options && m_options->Style;
        m_noListText = !style ? (m_current == kMixedList ? 2 : 1) : (m_choice.StyleControlled.empty() ? 3 : 4);
        NoListLbl->SetCaption(kNoListTexts[m_noListText - 1]);
        StyleHintLbl->SetVisible(false);
    }
    LvlLstBx->SetVisible(outline);
    BulLvlRadBtn->Parent()->SetVisible(outline);
    BulLvlPanel->SetVisible(l && bullet);
    NumLvlPanel->SetVisible(l && !bullet);
    NoListPanel->SetVisible(!l);
    PrevLvlNumCmbBx->SetVisible(outline);
    LegalNumChkBx->SetVisible(outline);
    // The first level has no higher level after which it could restart.
    RestartChkBx->SetVisible(outline && m_level >= 1);
    // Single-level lists sit higher, beside the preview.
    const int top = outline ? 52 : 30;
    // An outline needs the 22 pixels from 30 to 52 for the row with the level type, which is
    // hidden for other lists.
    BulLvlPanel->SetTop(top);
    NumLvlPanel->SetTop(top);

    const int32_t kind = hasList ? m_current->Kind() : -1;
    for (int32_t k = 0; k < 3; ++k) {
        KindBtns[size_t(k)]->SetVisible(!(m_flags & kListDlgFixedKind) || k == kind);
        KindBtns[size_t(k)]->SetChecked(k == kind);
    }
    m_refreshing = false;
    // Comes after the flag is cleared, because it guards its own changes.
    RefreshLowerHalf();
    // Without a lower half, OK needs a list or a fixed kind. With a lower half, OK stays available
    // without a list, since "no list" is a valid result there.
    if (!(m_flags & kListDlgLowerHalf))
        ButtonRow->ButtonsByKind[kDlgOK]->SetEnabled((m_flags & kListDlgFixedKind) || hasList);
    Repaint();
}

// Enough when a change shows only in the drawings and leaves the state of the controls alone. The
// cells are included because the cell of the associated list draws the working list.
void TListForm::Repaint() {
    PreviewPntBx->Invalidate();
    BulPntBx->Invalidate();
    LevelTextBox->Invalidate();
    if (LstBx)
        LstBx->Invalidate();
}

// --- Reactions ---------------------------------------------------------------------

void TListForm::ChooseKind(int32_t kind) {
    // Only the pointer moves, so edits made to the other kinds are kept and reappear when the user
    // switches back.
    m_current = m_working[size_t(kind)].get();
    Refresh();
}

void TListForm::ChooseLevel(int32_t level) {
    m_level = std::clamp(level, 0, kListLevelCount - 1);
    Refresh();
}

void TListForm::ChooseLevelType(bool numbered) {
    TListLevel* l = CurrentLevelRecord();
    // Leaves when the level already has the wanted type; going on would overwrite it with the
    // stored format of that type.
    if (!l || m_current->IsSingleLevel() || numbered == !IsBulletFormat(l->NumberFormat))
        return;
    if (numbered) {
        // The outgoing format is stored for this level before it is replaced, so switching back
        // restores it with its edits.
        m_bulletDefaults[size_t(m_level)] = *l;
        *l = m_numberDefaults[size_t(m_level)];
    } else {
        m_numberDefaults[size_t(m_level)] = *l;
        *l = m_bulletDefaults[size_t(m_level)];
    }
    Touched();
    Refresh();
}

// Makes sure that the level's own number stands in its text, and leaves the text alone if it is
// there already.
void TListForm::InsertPlaceholderForStyle(TListLevel& level) {
    const char16_t p = char16_t(m_current->IsSingleLevel() ? 0 : m_level);
    std::u16string& t = level.LevelText;
    if (t.find(p) != std::u16string::npos)
        return;
    const size_t n = t.size();
    // A closing separator stays behind the number if it stands alone or follows another separator:
    // "." becomes "1." and "()" becomes "(1)". After anything else the number goes to the end, so
    // "Step:" becomes "Step:1", and a higher level's number with a full stop, "1.", becomes "1.1".
    if (n > 0 && IsSeparatorChar(t[n - 1]) && (n == 1 || (t[n - 2] <= 255 && IsSeparatorChar(t[n - 2]))))
        t.insert(n - 1, 1, p);
    else
        t += p;
}

void TListForm::ChooseNumberStyle(int32_t code) {
    TListLevel* l = CurrentLevelRecord();
    if (!l)
        return;
    l->NumberFormat = code;
    const char16_t p = char16_t(m_current->IsSingleLevel() ? 0 : m_level);
    // Removes only the level's own placeholder; numbers of higher levels and the fixed text stay.
    if (code == kNoNumber)
        l->LevelText.erase(std::remove(l->LevelText.begin(), l->LevelText.end(), p), l->LevelText.end());
    else
        InsertPlaceholderForStyle(*l);
    Touched();
    Refresh();
}

void TListForm::LevelTextChanged() {
    TListLevel* l = CurrentLevelRecord();
    if (!l || m_refreshing)
        return;
    l->LevelText = LevelText->Chars();
    const char16_t p = char16_t(m_current->IsSingleLevel() ? 0 : m_level);
    // When the user deletes the level's own number from the text, the format becomes "(None)",
    // which keeps format and text in agreement.
    if (l->LevelText.find(p) == std::u16string::npos && l->NumberFormat != kNoNumber) {
        l->NumberFormat = kNoNumber;
        // Only the two affected controls are updated. A full Refresh would set the text again and
        // move the caret while the user is typing.
        m_refreshing = true;
        NumStyleCmbBx->SetItemIndex(0);
        StartAtUpDnEdt->SetEnabled(false);
        m_refreshing = false;
    }
    Touched();
    Repaint();
}

void TListForm::InsertLevelNumber(int32_t level) {
    TListLevel* l = CurrentLevelRecord();
    if (!l)
        return;
    const char16_t p = char16_t(level);
    std::u16string chars = LevelText->Chars();
    int32_t caret = LevelText->Caret();
    // A level's number stands in the text once at most, so picking it again moves it to the caret
    // instead of doubling it.
    if (const size_t at = chars.find(p); at != std::u16string::npos) {
        chars.erase(at, 1);
        // Keeps the caret between the same characters: with the caret at 3 and a removal at 1 it
        // has to go to 2.
        if (int32_t(at) < caret)
            --caret;
    }
    // When the text is full nothing is inserted. Moving a number still works, because its old
    // place was freed just before.
    if (int32_t(chars.size()) < TLevelTextEdit::kMaxChars)
        chars.insert(size_t(caret++), 1, p);
    LevelText->SetChars(chars);
    LevelText->SetCaret(caret);
    LevelText->Relayout(LevelText->FirstVisible());
    l->LevelText = chars;
    const char16_t own = char16_t(m_current->IsSingleLevel() ? 0 : m_level);
    // Inserting the level's own number into a level without numbering turns numbering on, in the
    // decimal style.
    if (chars.find(own) != std::u16string::npos && l->NumberFormat == kNoNumber)
        l->NumberFormat = 0;
    Touched();
    Refresh();
    // The pick was made in the box beside the text, so the focus goes back for typing to continue.
    LevelTextBox->SetFocus();
}

void TListForm::IndentChanged(TUpDownEdit* edit) {
    TListLevel* l = CurrentLevelRecord();
    if (!l)
        return;
    // Must come before the sums below, which would otherwise calculate with the value that marks
    // an unset indent.
    Touched();
    TParFormat& f = l->LevelParFormat;
    const int32_t value = MeasureUnitToTwips(edit->Value());
    if (edit == IndentTextUpDnEdt || edit == IndentParTextUpDnEdt) {
        // The number stays where it is.
        const int32_t marker = f[kParLeftIndent] + f[kParFirstIndent];
        // With left 720 and first -360 the marker is at 360. A new text indent of 1080 gives left
        // 1080 and first -720, which again puts the marker at 360.
        f[kParLeftIndent] = value;
        f[kParFirstIndent] = marker - value;
    } else if (edit == IndentBulUpDnEdt || edit == NumAlignUpDnEdt) {
        // Here the text keeps its place and only the marker moves: with left 720, a marker at 0
        // gives first -720.
        f[kParFirstIndent] = value - f[kParLeftIndent];
    } else if (edit == StartAtUpDnEdt) {
        // A start number has no unit, so the edit's value is taken as it is and not the one
        // converted to twips.
        l->StartNumber = edit->Value();
        Refresh();
        return;
    }
    Repaint();
}

void TListForm::FontButton() {
    TListLevel* l = CurrentLevelRecord();
    // The font dialog is reached through a replaceable service; if none is installed, the button
    // does nothing.
    if (!l || !CommandDialogServices().ShowFontFormatDialog)
        return;
    // The level's number text is lent to the font dialog as its sample through shared state, and
    // cleared afterwards so that a later use does not show it.
    FontPreviewText() = BuildListNumberText(*m_current, m_current->IsSingleLevel() ? 0 : m_level);
    // The dialog works on a copy, so cancelling it leaves the level as it was.
    TCharFormat format = l->MarkerFormat;
    const bool ok = CommandDialogServices().ShowFontFormatDialog(format, 5, 9000);
    FontPreviewText().clear();
    if (ok) {
        l->MarkerFormat = format;
        Touched();
        Refresh();
    }
}

// Checks the edits of the panel that is shown, and reports the first invalid one to the user.
// Without a list there is nothing to check.
bool TListForm::ValidateLevelEdits() {
    TListLevel* l = CurrentLevelRecord();
    if (!l)
        return true;
    std::vector<TUpDownEdit*> edits;
    if (IsBulletFormat(l->NumberFormat))
        edits = {IndentBulUpDnEdt, IndentTextUpDnEdt};
    else
        edits = {StartAtUpDnEdt, NumAlignUpDnEdt, IndentParTextUpDnEdt};
    // A disabled edit is passed over: the start number cannot be corrected while the level has no
    // number.
    for (TUpDownEdit* edit : edits)
        if (edit->Enabled() && !edit->IsValid()) {
            edit->ShowValidationError();
            return false;
        }
    return true;
}

// --- The lower half ----------------------------------------------------------------

void TListForm::ShowLowerTab(int32_t tab) {
    // The tab control may report -1 for no page, which counts as the gallery tab.
    m_lowerTab = std::max(0, tab);
    // Cell numbers mean different lists on the two tabs, so the selection and the scroll position
    // cannot be carried over.
    m_selectedCell = -1;
    m_firstCell = 0;
    Refresh();
}

const TAutoList* TListForm::CellList(int32_t cell) const {
    if (cell < 0 || cell >= int32_t(m_cells.size()))
        return nullptr;
    // m_cells holds indexes into the list that belongs to the tab: StyleControlled here, the
    // gallery below, where -1 is the "no list" cell.
    if (m_lowerTab == 1) {
        TAutoList* list = m_choice.StyleControlled[size_t(m_cells[size_t(cell)])];
        // The associated list is drawn from the working copy, so the cell shows edits that are
        // written to the list itself only on closing.
        return list == m_associated && m_current && m_current != kMixedList ? m_current : list;
    }
    const int32_t index = m_cells[size_t(cell)];
    return index < 0 ? nullptr : &ListGallery().Entry(index);
}

void TListForm::RefreshLowerHalf() {
    if (!LstBx)
        return;
    const bool hasList = m_current && m_current != kMixedList;
    // While an entry is being loaded the cells stay as they are. With no list before, the strip
    // shows entries of all kinds, and rebuilding it now would leave one kind and put another entry
    // under the selection.
    if (!m_loadingEntry) {
        m_cells.clear();
        if (m_lowerTab == 0) {
            if (m_flags & kListDlgNoListCell)
                m_cells.push_back(-1);
            TListGallery& gallery = ListGallery();
            // With a list shown, only entries of its kind are offered.
            for (int32_t i = 0; i < gallery.Count(); ++i)
                if (!hasList || gallery.Entry(i).Kind() == m_current->Kind())
                    m_cells.push_back(i);
        } else {
            for (int32_t i = 0; i < int32_t(m_choice.StyleControlled.size()); ++i) {
                m_cells.push_back(i);
                // The cell of the associated list is selected at each rebuild.
                if (m_choice.StyleControlled[size_t(i)] == m_associated)
                    m_selectedCell = i;
            }
        }
    }
    // Deleting or filtering may have shortened the strip; with no cells left the selection becomes
    // -1.
    if (m_selectedCell >= int32_t(m_cells.size()))
        m_selectedCell = int32_t(m_cells.size()) - 1;
    // Guards the page change, whose event would otherwise go to ShowLowerTab and clear the
    // selection.
    m_refreshing = true;
    if (TabCtrl2->ActivePageIndex() != m_lowerTab)
        TabCtrl2->SetActivePageIndex(m_lowerTab);
    m_refreshing = false;
    for (auto& [id, button] : CommandBtns) {
        const bool gallery = id < kCmdAssociate;
        button->SetVisible(id == kCmdAddToGallery ? (m_lowerTab == 0 && hasList) : gallery == (m_lowerTab == 0));
        button->SetEnabled(CommandEnabled(id));
    }
    // Record 0 belongs to the large preview and record c + 1 to cell c. DrawRecord depends on this
    // size to keep its cell index in range.
    m_previews.resize(m_cells.size() + 1);
    // The last scroll position still fills the strip: with 6 cells it is 2, and with 4 or fewer it
    // is 0.
    const int32_t last = std::max(0, int32_t(m_cells.size()) - kVisibleCells);
    m_firstCell = std::clamp(m_firstCell, 0, last);
    LstScroll->SetControlPageSize(kVisibleCells);
    LstScroll->SetParams(m_firstCell, 0, last);
    LstBx->Invalidate();
}

// Selects and scrolls into view without counting as the user's choice. The commands also use it to
// follow an entry to its new place.
void TListForm::SelectCell(int32_t cell) {
    if (cell < 0 || cell >= int32_t(m_cells.size()))
        return;
    m_selectedCell = cell;
    // Scrolls no further than needed: for cell 6 the first cell must lie between 3 and 6.
    m_firstCell = std::clamp(m_firstCell, std::max(0, cell - kVisibleCells + 1), cell);
    LstScroll->SetPosition(m_firstCell);
    for (auto& [id, button] : CommandBtns)
        button->SetEnabled(CommandEnabled(id));
    LstBx->Invalidate();
}

// A click by the user. Unlike SelectCell it sets m_cellChosen, which makes OK load the cell if
// nothing is edited or reloaded in between.
void TListForm::ChooseCell(int32_t cell) {
    if (cell < 0 || cell >= int32_t(m_cells.size()))
        return;
    SelectCell(cell);
    m_cellChosen = true;
}

// Decides both the state of the buttons and whether RunCommand goes ahead, so the two cannot
// disagree.
bool TListForm::CommandEnabled(int32_t command) const {
    const bool hasList = m_current && m_current != kMixedList;
    const bool galleryTab = m_lowerTab == 0;
    const bool selected = m_selectedCell >= 0 && m_selectedCell < int32_t(m_cells.size());
    const int32_t index = selected ? m_cells[size_t(m_selectedCell)] : -1;
    // True only for a real gallery entry; the "no list" cell has index -1. The gallery calls below
    // rely on it for a valid index.
    const bool entry = galleryTab && selected && index >= 0;
    TListGallery& gallery = ListGallery();
    switch (command) {
    case kCmdAddToGallery:
    case kCmdNewFormat:
        return galleryTab;
    case kCmdLoadFormat:
        if (!galleryTab || !selected)
            return false;
        // The "no list" cell is worth loading only while there is a list to drop.
        if (index < 0)
            return hasList;
        // An entry equal to the current list, start numbers included, cannot be loaded again. Both
        // documents are passed because the two lists belong to different ones.
        return !hasList || !AutoListsEqual(*m_current, gallery.Entry(index), TStartNumbers::Compare, &m_doc,
                                            &gallery.Document());
    case kCmdEditFormat:
    case kCmdDeleteFormat:
        return entry;
    case kCmdMoveLeft:
    case kCmdMoveRight: {
        if (!entry)
            return false;
        // Moves go past entries of the same kind, so the ends are the first and the last entry of
        // that kind and not those of the gallery.
        const std::vector<int32_t> same = gallery.KindIndexes(gallery.Entry(index).Kind());
        return command == kCmdMoveLeft ? same.front() != index : same.back() != index;
    }
    case kCmdSetDefault:
        return entry && !gallery.IsDefault(index);
    case kCmdRestoreGallery:
        return gallery.Changed();
    case kCmdAssociate:
        // On this tab the cells hold no -1, so a selected cell is a valid index into
        // StyleControlled.
        return !galleryTab && selected && m_choice.StyleControlled[size_t(index)] != m_associated;
    case kCmdDissociate:
        return !galleryTab && m_associated;
    default:
        return false;
    }
}

// The caller must have made sure that the cell exists, as CommandEnabled does for the load
// command.
void TListForm::LoadCell(int32_t cell) {
    const int32_t index = m_cells[size_t(cell)];
    if (index < 0) {
        m_current = nullptr;
        // Going to "no list" ends the association as well. Loading a gallery entry keeps it, and
        // closing then writes the loaded levels to the associated list.
        m_associated = nullptr;
    } else {
        const TAutoList& entry = ListGallery().Entry(index);
        // The gallery's pictures are copied: the working lists use the
        // dialog's document.
        TAutoList& copy = *m_working[size_t(entry.Kind())];
        // The levels go into the existing working list, so the earlier content of that kind is
        // replaced.
        copy.AssignLevels(*CopyListWithPictures(entry, ListGallery().Document(), m_doc));
        m_current = &copy;
        // Stores the entry's levels by type, so that switching a level's type offers formats that
        // match the loaded outline.
        if (entry.Kind() == 2)
            for (int32_t i = 0; i < kListLevelCount; ++i)
                (IsBulletFormat(entry.Levels[size_t(i)].NumberFormat) ? m_bulletDefaults
                                                                      : m_numberDefaults)[size_t(i)] =
                    entry.Levels[size_t(i)];
    }
    // Holds the strip still for this one Refresh, and only for a real entry without an
    // association.
    m_loadingEntry = index >= 0 && !m_associated;
    Refresh();
    m_loadingEntry = false;
}

void TListForm::Associate(int32_t cell) {
    TAutoList* list = m_choice.StyleControlled[size_t(m_cells[size_t(cell)])];
    m_associated = list;
    TAutoList& copy = *m_working[size_t(list->Kind())];
    // The dialog goes on with a copy. The style-controlled list itself, which other styles may
    // share, is changed only in WriteResult.
    copy.AssignLevels(*list);
    m_current = &copy;
    if (list->Kind() == 2)
        for (int32_t i = 0; i < kListLevelCount; ++i)
            (IsBulletFormat(list->Levels[size_t(i)].NumberFormat) ? m_bulletDefaults
                                                                  : m_numberDefaults)[size_t(i)] =
                list->Levels[size_t(i)];
    Refresh();
    ShowOptionalMessage(
        "A word of caution. You have associated the \"" + std::string(m_choice.StyleName) +
            "\" style with the highlighted list format. From now on, the list-formatting properties of the target "
            "style will automatically be used in combination with those of any other style(s) already associated "
            "with the chosen list format.\r\rOf course, you can use the top panel in this dialog to make changes to "
            "any level belonging to this list format. But be aware that such changes might affect other styles "
            "already associated with this list format.\r\rIf you want to adjust the list formatting options of the "
            "target style without affecting other related styles, you must first dissociate the target style from "
            "the highlighted list format. Use the dedicated buttons on the right (bottom half of this dialog).",
        kMsgInformation, kMessageAssociation);
}

// Opens the same dialog on a copy of a gallery list. The nested one gets no lower half, so it
// cannot open another.
void TListForm::EditInNestedDialog(bool newFormat) {
    TListGallery& gallery = ListGallery();
    const bool hasList = m_current && m_current != kMixedList;
    std::unique_ptr<TAutoList> start;
    int32_t index = -1;
    if (newFormat) {
        // A new format starts from the default of the kind shown, or from the bulleted default
        // when there is no list.
        const int32_t entry = gallery.DefaultEntry(hasList ? m_current->Kind() : 0);
        if (entry < 0)
            return;
        start = CopyListLevels(gallery.Entry(entry));
    } else {
        // Needs a selected gallery entry, which CommandEnabled has checked for the edit command.
        index = m_cells[size_t(m_selectedCell)];
        start = CopyListLevels(gallery.Entry(index));
    }
    TGenerateListPreviewOptions nested;
    if (m_options) {
        nested.DocumentList = m_options->DocumentList;
        nested.Style = m_options->Style;
        nested.StyleIndex = m_options->StyleIndex;
    }
    nested.HideStyleNames = true;
    nested.UseOpeningLevel = true;
    // Lets the nested dialog treat styles of the associated list as tied to the list it edits,
    // although that one is a copy.
    nested.AssociatedList = m_associated;
    TListDialogChoice choice;
    choice.List = start.get();
    choice.Level = m_level;
    // The user may choose the kind only for a new format without a current list. Otherwise it is
    // fixed, so an edited entry keeps its kind and a new one fits the cells shown.
    const uint8_t flags = newFormat && !hasList ? 0 : kListDlgFixedKind;
    // Runs on the gallery's document, so pictures chosen there belong to the same document as the
    // entry.
    if (!ShowListDialog(choice, gallery.Document(), newFormat ? "New List Format" : "Edit List Format", &nested,
                        flags) ||
        !choice.Chosen)
        return;
    if (newFormat) {
        const int32_t at = gallery.Add(*choice.Chosen, gallery.Document());
        m_galleryChanged = true;
        // The cells must be rebuilt before the new entry can be looked up among them.
        Refresh();
        const auto it = std::find(m_cells.begin(), m_cells.end(), at);
        if (it != m_cells.end())
            SelectCell(int32_t(it - m_cells.begin()));
    } else {
        gallery.ReplaceLevels(index, *choice.Chosen);
        m_galleryChanged = true;
        Refresh();
    }
}

void TListForm::RunCommand(int32_t command) {
    if (!CommandEnabled(command))
        return;
    TListGallery& gallery = ListGallery();
    // Stays -1 without a selection. The commands that use it as a gallery index are enabled only
    // for a real entry.
    const int32_t index = m_selectedCell >= 0 && m_selectedCell < int32_t(m_cells.size())
                              ? m_cells[size_t(m_selectedCell)]
                              : -1;
    switch (command) {
    case kCmdAddToGallery: {
        // Invalid input is reported before the list goes into the gallery.
        if (!m_current || m_current == kMixedList || !ValidateLevelEdits())
            return;
        // The existing twin is selected first, so the user can see it while answering the
        // question.
        if (const int32_t same = GalleryIndexOfSameList(*m_current, &m_doc); same >= 0) {
            const auto it = std::find(m_cells.begin(), m_cells.end(), same);
            if (it != m_cells.end())
                SelectCell(int32_t(it - m_cells.begin()));
            if (ShowMessageBox("The List Gallery already contains a list with identical formatting. Adding this "
                               "list would create a duplicate entry in the List Gallery. Do you still want to add "
                               "this list to the List Gallery?",
                               kMsgConfirm, kButtonsYesNo) != kResultYes)
                return;
        }
        // m_doc is passed because the working list belongs to it and not to the gallery's
        // document.
        const int32_t at = gallery.Add(*m_current, m_doc);
        m_galleryChanged = true;
        Refresh();
        const auto it = std::find(m_cells.begin(), m_cells.end(), at);
        if (it != m_cells.end())
            SelectCell(int32_t(it - m_cells.begin()));
        break;
    }
    case kCmdLoadFormat:
        LoadCell(m_selectedCell);
        break;
    case kCmdNewFormat:
    case kCmdEditFormat:
        EditInNestedDialog(command == kCmdNewFormat);
        break;
    case kCmdDeleteFormat: {
        if (gallery.IsDefault(index)) {
            ShowMessageBox(std::string("The selected list cannot be deleted because it is the default ") +
                               ListKindName(gallery.Entry(index).Kind()) + " list in the List Gallery.",
                           kMsgWarning, kButtonsOK);
            return;
        }
        if (ShowMessageBox("Are you sure that you want to delete the selected list from the List Gallery?",
                           kMsgConfirm, kButtonsYesNo) != kResultYes)
            return;
        // Has to be found out before the deletion. After deleting the last cell the selection
        // steps left; elsewhere the next entry moves under it.
        const bool last = m_selectedCell == int32_t(m_cells.size()) - 1;
        gallery.Delete(index);
        m_galleryChanged = true;
        if (last)
            --m_selectedCell;
        Refresh();
        break;
    }
    case kCmdMoveLeft:
    case kCmdMoveRight: {
        const int32_t direction = command == kCmdMoveLeft ? -1 : 1;
        const std::vector<int32_t> same = gallery.KindIndexes(gallery.Entry(index).Kind());
        const auto pos = std::find(same.begin(), same.end(), index) - same.begin();
        // The neighbour's index is where the entry is looked for afterwards. If the kind has
        // entries 1, 4 and 7, moving 4 to the left selects 1.
        const int32_t target = same[size_t(pos + direction)];
        gallery.Move(index, direction);
        m_galleryChanged = true;
        Refresh();
        const auto it = std::find(m_cells.begin(), m_cells.end(), target);
        if (it != m_cells.end())
            SelectCell(int32_t(it - m_cells.begin()));
        break;
    }
    case kCmdSetDefault:
        gallery.SetDefault(index);
        m_galleryChanged = true;
        Refresh();
        break;
    case kCmdRestoreGallery:
        if (ShowMessageBox("Are you sure that you want to restore the default List Gallery?", kMsgConfirm,
                           kButtonsYesNo) != kResultYes)
            return;
        RestoreDefaultListGallery();
        m_galleryChanged = true;
        // The old selection would point to an unrelated entry in the restored gallery.
        m_selectedCell = -1;
        Refresh();
        break;
    case kCmdAssociate:
        Associate(m_selectedCell);
        break;
    case kCmdDissociate:
        // m_current stays, so the style keeps the same formatting as a list of its own, which
        // WriteResult hands over as Chosen.
        m_associated = nullptr;
        ShowLowerTab(0);
        break;
    default:
        break;
    }
    // This form does not take gallery changes back on Cancel, so the button no longer promises
    // that.
    if (m_galleryChanged)
        ButtonRow->ButtonsByKind[kDlgCancel]->SetCaption("Close");
}

// --- Painting ----------------------------------------------------------------------

TGenerateListPreviewOptions TListForm::OptionsFor(const TAutoList* drawn, bool current) const {
    // Starts from the caller's options and, while a style is edited, replaces the style names with
    // those that belong to the drawn list.
    TGenerateListPreviewOptions out;
    if (m_options)
        out = *m_options;
    if (!m_options || !m_options->Style)
        return out;
    out.StyleNames.clear();
    const TAutoList* enclosing = m_options->AssociatedList;
    for (const TStyleOfList& other : m_choice.OtherStyles) {
        // Other styles point to the stored list, while the current one is a working copy at
        // another address. For the current list, the associated and the enclosing list are
        // therefore compared too.
        const bool tied = other.List == drawn ||
                          (current && other.List && (other.List == m_associated || other.List == enclosing));
        if (tied)
            out.StyleNames.push_back({other.Name, other.Level});
    }
    // The edited style is listed at the level being chosen; with UseOpeningLevel it stays at the
    // level the dialog was opened with.
    if (current)
        out.StyleNames.push_back({m_choice.StyleName, m_options->UseOpeningLevel ? m_openingLevel : m_level});
    return out;
}

void TListForm::PaintPreview(TDeviceContext& dc) {
    const TRect all{0, 0, PreviewPntBx->Width(), PreviewPntBx->Height()};
    // Without a lower half RefreshLowerHalf returns before it sizes the records, so record 0 is
    // made here.
    if (m_previews.empty())
        m_previews.resize(1);
    DrawRecord(0, dc, all, 0, kFitPreviewRows);
    // With a null brush the rectangle is only a frame; a filled one would cover the preview.
    dc.SetBrush(TBrush{TBrushStyle::Null});
    dc.SetPen(TPen{TPenStyle::Solid, 1, static_cast<TColorRef>(SystemColor(TSystemColor::ButtonShadow)) & 0xFFFFFF});
    dc.Rectangle(all);
}

void TListForm::PaintBullet(TDeviceContext& dc) {
    const int32_t w = BulPntBx->Width(), h = BulPntBx->Height();
    if (m_current && m_current != kMixedList)
        DrawListPreview(m_current, m_current->IsSingleLevel() ? 0 : m_level, m_doc, nullptr, m_options,
                        kPreviewSingleSymbol, 1, TRect{1, 1, w - 1, h - 1}, dc);
    dc.SetBrush(TBrush{TBrushStyle::Null});
    dc.SetPen(TPen{TPenStyle::Solid, 1, static_cast<TColorRef>(SystemColor(TSystemColor::WindowText)) & 0xFFFFFF});
    dc.Rectangle(TRect{0, 0, w, h});
}

// Draws the large preview or a cell and lets the record take up what HoverPreview and
// ShowFullPreview need later, such as whether the drawing was cut off and its full size.
void TListForm::DrawRecord(int32_t record, TDeviceContext& dc, const TRect& rect, uint32_t flags, int32_t rows) {
    // The full preview may ask for a record after the strip has become shorter; this test covers
    // m_cells too, which has one element less.
    if (size_t(record) >= m_previews.size())
        return;
    ListPreviewInfo& info = m_previews[size_t(record)];
    if (record == 0) {
        const TGenerateListPreviewOptions options = OptionsFor(m_current, true);
        DrawListPreview(m_current, m_level, m_doc, &info, &options, flags, rows, rect, dc);
        return;
    }
    const int32_t c = record - 1;
    const int32_t index = m_cells[size_t(c)];
    info.ItemIndex = c;
    const TAutoList* drawn = CellList(c);
    const bool isCurrent = m_lowerTab == 1 && drawn == m_current;
    // The style names are looked up with the stored list, because CellList may have returned the
    // working copy, which no style points to.
    TGenerateListPreviewOptions cellOptions =
        OptionsFor(m_lowerTab == 1 ? m_choice.StyleControlled[size_t(index)] : drawn, isCurrent);
    cellOptions.HideStyleNames = m_lowerTab == 0;
    // A list has to be drawn with the document that holds its pictures.
    DrawListPreview(drawn, m_level, m_lowerTab == 0 ? ListGallery().Document() : m_doc, &info, &cellOptions, flags,
                    rows, rect, dc);
}

void TListForm::HoverPreview(TPaintBox& box, int x, int y) {
    int32_t record = -1;
    TRect place{};
    if (&box == PreviewPntBx) {
        record = 0;
        place = TRect{0, 0, box.Width(), box.Height()};
    } else if (x >= 0 && y >= 0 && y < box.Height()) {
        const int32_t c = m_firstCell + x / kCellWidth;
        if (c < int32_t(m_cells.size()) && c < m_firstCell + kVisibleCells) {
            record = c + 1;
            const int32_t left = (c - m_firstCell) * kCellWidth;
            // The same 3-pixel inset as in PaintCells. With no scrolling, x = 250 is in cell 2,
            // which starts at 208, so the place runs from 211 to 309.
            place = TRect{left + 3, 3, left + kCellWidth - 3, box.Height() - 3};
        }
    }
    // Only a preview that was cut off at its last painting offers the button for the full one.
    const bool cut = record >= 0 && size_t(record) < m_previews.size() && m_previews[size_t(record)].Truncated;
    if (!cut) {
        if (FullPreviewBtn)
            FullPreviewBtn->SetVisible(false);
        m_hoverRecord = -1;
        return;
    }
    // Made on first use, so that it lies above the boxes.
    if (!FullPreviewBtn) {
        FullPreviewBtn = Place(new TButton(this), this, 0, 0, 23, 23);
        FullPreviewBtn->SetCaption("+");
        FullPreviewBtn->OnClick = [this](TComponent*) { ShowFullPreview(); };
    }
    m_hoverRecord = record;
    int sx = 0, sy = 0;
    ClientOriginOnScreen(box, sx, sy);
    // Kept in screen coordinates for the popup window, whereas the button below is placed in those
    // of the form.
    m_hoverRect = TRect{sx + place.Left, sy + place.Top, sx + place.Right, sy + place.Bottom};
    // At 30 pixels from the corner and 23 in size, the button keeps a margin of 7 pixels to the
    // right and below.
    FullPreviewBtn->SetBounds(box.Left() + place.Right - 30, box.Top() + place.Bottom - 30, 23, 23);
    FullPreviewBtn->SetVisible(true);
}

void TListForm::ShowFullPreview() {
    if (m_hoverRecord < 0 || size_t(m_hoverRecord) >= m_previews.size())
        return;
    const int32_t record = m_hoverRecord;
    // A copy, because painting the popup goes through DrawRecord, which passes the same record to
    // the drawing code again.
    const ListPreviewInfo info = m_previews[size_t(record)];
    if (FullPreviewBtn)
        FullPreviewBtn->SetVisible(false);
    if (!m_fullPreview) {
        m_fullPreview = std::make_unique<THintWindow>(nullptr);
        m_fullPreview->Color = static_cast<uint32_t>(SystemColor(TSystemColor::Window)) & 0xFFFFFF;
    }
    // One pixel on each side for the frame.
    const int w = info.FullWidth + 2, h = info.FullHeight + 2;
    // Kept on the screen's work area, but never past its left or top edge.
    const TScreenRect work = PrimaryWorkArea();
    // On a work area from 0 to 1920, a popup 500 wide that starts at 1600 moves to 1420. One that
    // is 2000 wide starts at 0, so its beginning stays visible.
    const int left = std::max(work.Left, std::min(m_hoverRect.Left - 1, work.Right - w));
    const int top = std::max(work.Top, std::min(m_hoverRect.Top - 1, work.Bottom - h));
    m_fullPreview->SetBounds(left, top, w, h);
    // Captures the record's number and not its content, so a later repaint draws what the record
    // stands for at that time.
    m_fullPreview->OnPaint = [this, record, w, h](THintWindow&, TDeviceContext& dc) {
        DrawRecord(record, dc, TRect{1, 1, w - 1, h - 1}, 0, kFitPreviewRows);
        dc.SetBrush(TBrush{TBrushStyle::Null});
        dc.SetPen(TPen{TPenStyle::Solid, 1, static_cast<TColorRef>(SystemColor(TSystemColor::WindowText)) & 0xFFFFFF});
        dc.Rectangle(TRect{0, 0, w, h});
    };
    m_fullPreview->ShowNoActivate();
    m_fullPreview->Repaint();
}

// The window is only hidden, and ShowFullPreview uses it again.
void TListForm::HideFullPreview() {
    if (m_fullPreview)
        m_fullPreview->Hide();
}

void TListForm::PaintCells(TDeviceContext& dc) {
    const int32_t h = LstBx->Height();
    const TColorRef face = static_cast<TColorRef>(SystemColor(TSystemColor::ButtonFace)) & 0xFFFFFF;
    dc.FillRect(TRect{0, 0, LstBx->Width(), h}, face);
    TListGallery& gallery = ListGallery();
    for (int32_t c = m_firstCell; c < int32_t(m_cells.size()) && c < m_firstCell + kVisibleCells; ++c) {
        const TRect r{(c - m_firstCell) * kCellWidth, 0, (c - m_firstCell + 1) * kCellWidth, h};
        const int32_t index = m_cells[size_t(c)];
        const bool defaultEntry = m_lowerTab == 0 && index >= 0 && gallery.IsDefault(index);
        DrawRecord(c + 1, dc, TRect{r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3},
                   defaultEntry ? kPreviewDefaultMarker : 0, kFitPreviewRows);
        // The selected cell gets a blue frame two pixels wide, drawn as two nested rectangles. The
        // others get theirs in the background colour, which makes it invisible.
        const TColorRef frame = c == m_selectedCell ? Rgb(0, 120, 215) : face;
        dc.SetBrush(TBrush{TBrushStyle::Null});
        dc.SetPen(TPen{TPenStyle::Solid, 1, frame});
        dc.Rectangle(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
        dc.Rectangle(TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
    }
}

// --- Closing -----------------------------------------------------------------------

void TListForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    // Without a dialog button as sender the call counts as OK. Only Cancel leaves without writing
    // a result.
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    // A gallery cell clicked last is what the user chose, as if loaded.
    if ((!button || button->Kind == kDlgOK) && m_cellChosen && CommandEnabled(kCmdLoadFormat))
        LoadCell(m_selectedCell);
    // Comes after a chosen cell was loaded, so the check applies to the list that will be
    // returned. Result 0 keeps the dialog open for the correction.
    if (!ValidateLevelEdits()) {
        SetModalResult(0);
        return;
    }
    WriteResult();
    // Without a button the accepting result has to be set here.
    if (!button)
        SetModalResult(1);
}

void TListForm::WriteResult() {
    const bool hasList = m_current && m_current != kMixedList;
    if (hasList)
        m_choice.Level = m_current->IsSingleLevel() ? 0 : m_level;
    // The results are cleared first. If Chosen and Associated both stay null and Mixed is false,
    // the caller learns that there is to be no list.
    m_choice.Chosen.reset();
    m_choice.Associated = nullptr;
    m_choice.Mixed = m_current == kMixedList;
    // With an association the levels are written into the shared list itself, which changes it for
    // its other styles too, and Chosen stays empty.
    if (m_associated) {
        if (hasList)
            m_associated->AssignLevels(*m_current);
        m_choice.Associated = hasList ? m_associated : nullptr;
    } else if (hasList) {
        // The working list passes to the caller, so m_current must not go on pointing to it; null
        // makes later paints and handlers see no list.
        m_choice.Chosen = std::move(m_working[size_t(m_current->Kind())]);
        m_current = nullptr;
    }
    if ((m_flags & kListDlgApplyTo) && ApplyCmbBx->ItemIndex() >= 0) {
        m_choice.ApplyChoice = uint8_t(ApplyCmbBx->ItemIndex());
        // Only a free choice is remembered. One that was fixed at opening says nothing about the
        // user's preference.
        if (ApplyCmbBx->Enabled())
            Options().Internal.ApplyListDestination = m_choice.ApplyChoice;
    }
}

// Returns true only when the dialog was accepted. The form is gone by then, and its results are in
// `choice`.
bool ShowListDialog(TListDialogChoice& choice, TDoc& doc, const std::string& caption,
                    const TGenerateListPreviewOptions* options, uint8_t flags) {
    TListForm form(choice, doc, caption, options, flags);
    return RunSmallDialog(form) == 1;
}
