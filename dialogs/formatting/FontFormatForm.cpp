/*
 * Runs a modal dialog that edits a copy of a character format and hands it back when the user
 * accepts it. The working state is m_format plus m_face, the name shown for its font. A user's
 * change passes through ControlChange to the form manager, which is wired to two callbacks: one
 * reads the sender into m_format, the other writes m_format back out, so dependent controls and
 * the preview follow. Writes made by the program raise m_writing, which keeps them from coming
 * back as user changes. The preview is made by formatting and laying out a small temporary
 * document, then copying its first line into the box. kUndefinedAttr marks a mixed value, shown as
 * a greyed check, an empty edit or a list without a selection.
 */
#include "dialogs/formatting/FontFormatForm.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/LineDrawing.h"
#include "document/PaperSizes.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "foundation/base/Memory.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using namespace platform;

// The paint box and the image of RenderPreview both take their size from these two, and
// PaintPreview centres and frames by them, so one set of numbers must serve all three.
constexpr int kPreviewWidth = 380;
constexpr int kPreviewHeight = 66;
// The input option of operation 13 for 16-bit text.
constexpr uint16_t kInputWideText = 0x0400;
// These defaults step in when a control is switched on and there is no earlier value to keep. In
// points they are 10 pt for the kerning threshold (20 half-points), 1 pt for spacing (20 twips)
// and 3 pt for the offset.
constexpr int32_t kDefaultKerningHalfPoints = 20;
constexpr int32_t kDefaultSpacingTwips = 20;
constexpr int32_t kDefaultOffsetPoints = 3;
// The text colour that embossing and engraving put in place of the automatic one, and that is
// taken back to automatic when they go.
constexpr int32_t kWhite = 0xFFFFFF;

// The underline kinds in the order of the style box, with their names.
struct TUnderlineEntry {
    int32_t Kind;
    const char16_t* Name;
};
// The kind travels as the item data of the style box, and lookups compare that data, so entries
// may be reordered without touching other code. Kind 0 must stay the one for no underline, because
// several tests compare the attribute with zero.
constexpr TUnderlineEntry kUnderlineEntries[] = {
    {0, u"(none)"},          {2, u"Words only"},       {1, u"Single"},           {3, u"Double"},
    {6, u"Thick"},           {4, u"Dotted"},           {20, u"Thick dotted"},    {7, u"Dash"},
    {23, u"Thick dash"},     {39, u"Long dash"},       {55, u"Thick long dash"}, {9, u"Dot dash"},
    {25, u"Thick dot dash"}, {10, u"Dot dot dash"},    {26, u"Thick dot dot dash"}, {11, u"Wave"},
    {27, u"Heavy wave"},     {43, u"Double wave"}};

// Converts unit by unit with no decoding, so it suits ASCII text.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Gives one output byte for each UTF-16 unit and puts a question mark for whatever lies outside
// ASCII, so the length stays the same but the original character cannot be recovered.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// Strips spaces alone, not tabs or other blanks. For " Arial " the first letter is at 1 and the
// last at 5, so 5 - 1 + 1 = 5 characters are taken.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    // Blank text has to leave here, since npos is no valid start for substr.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Returns the control with its own type, so that the constructor can create, place and store it in
// one expression.
template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

TLabel* AddLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top, int width = 120) {
    auto* label = Place(new TLabel(owner), parent, left, top, width, 16);
    label->SetCaption(caption);
    return label;
}

TCheckBox* AddCheck(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top) {
    auto* box = Place(new TCheckBox(owner), parent, left, top, 130, 20);
    box->SetText(caption);
    return box;
}

// An undefined value counts as 0, which the callers read as "nothing to keep" and replace by their
// default.
int32_t Magnitude(int32_t value) { return value == kUndefinedAttr ? 0 : std::abs(value); }

// The face name of a registry entry; empty for an undefined or stale entry.
std::string FaceOfEntry(int32_t entry) {
    // Entry numbers are indexes into the font registry, so the range is checked before the lookup.
    // The callers then show an empty name for a font that cannot be resolved.
    if (entry == kUndefinedAttr || entry < 0 || entry >= int32_t(FontManager().Registry().size()))
        return std::string();
    return FontManager().GetName(FontManager().Entry(entry));
}

// Looks up a colour of the current scheme and cuts it to its low 24 bits, so that flag bits above
// the colour do not reach the drawing calls.
TColorRef SchemeColor(int element) {
    if (TColorManager* manager = ColorManager()) {
        // A palette that no scheme was loaded into yet is all black; the
        // lines draw with the built-in colours then, and so does the box.
        const TColorPalette& current = manager->CurrentPalette();
        // Background and automatic text being the same colour is the sign of a palette that was
        // not filled yet.
        const TColorPalette& palette = current.Color(kSchemePageBackground) == current.Color(kSchemeAutoText)
                                           ? manager->GetDefaultPalette()
                                           : current;
        return static_cast<TColorRef>(palette.Color(element)) & 0xFFFFFF;
    }
    // Without a colour manager the colours of a default-constructed scheme are used.
    return static_cast<TColorRef>(TColorScheme().GetColor(element)) & 0xFFFFFF;
}

// The copied character format is the Format Brush's, with its held flag.
TCharFormat& CopiedCharFormat() { return CommandManager().FormatBrush.Chars; }

} // namespace

// Sample text that takes precedence over the selection in the preview. It is returned by reference
// to a static, so a caller can set it before the dialog opens, and it stays set for later dialogs
// until it is changed. Empty means that PreviewLine picks the sample itself.
std::u16string& FontPreviewText() {
    static std::u16string text;
    return text;
}

// Takes its own copy of the format, so the caller's is not touched while the dialog runs. The
// order matters: controls are created, lists and ranges filled, the form manager set up, the
// format written into the controls, and the change handlers connected last.
TFontFormatForm::TFontFormatForm(const TCharFormat& format, uint8_t flags, int32_t helpContext)
    : TStdDlgForm(nullptr, 440, 446), m_format(format), m_flags(flags) {
    SetCaption("Font Format");
    SetHelpContext(helpContext);
    m_face = FaceOfEntry(m_format[kCharFont]);
    const bool undefinedAllowed = flags & kFontDlgUndefinedAllowed;

    PageControl = Place(new TPageControl(this), this, 8, 8, 424, 316);
    auto* fontPage = new TTabSheet(this, PageControl, "Font");
    auto* spacingPage = new TTabSheet(this, PageControl, "Spacing");

    AddLabel(this, fontPage, "&Name:", 8, 8);
    FontNameEdt = Place(new TEdit(this), fontPage, 8, 26, 200, 22);
    FontNameLstBx = Place(new TListBox(this), fontPage, 8, 50, 200, 100);
    AddLabel(this, fontPage, "Si&ze:", 216, 8);
    FontSizeEdt = Place(new TValidationEdit(this), fontPage, 216, 26, 70, 22);
    FontSizeLstBx = Place(new TListBox(this), fontPage, 216, 50, 70, 100);
    AddLabel(this, fontPage, "&Font color:", 296, 8);
    ColorCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), fontPage, 296, 26, 118, 22);
    AddLabel(this, fontPage, "&Highlight:", 296, 52);
    HiliteCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), fontPage, 296, 70, 118, 22);
    AddLabel(this, fontPage, "&Underline style:", 296, 96);
    UStyleCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), fontPage, 296, 114, 118, 22);
    AddLabel(this, fontPage, "Underline &color:", 296, 140);
    UColorCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), fontPage, 296, 158, 118, 22);

    BoldChkBx = AddCheck(this, fontPage, "&Bold", 8, 158);
    ItalicChkBx = AddCheck(this, fontPage, "&Italic", 8, 180);
    StrikeChkBx = AddCheck(this, fontPage, "St&rikeout", 8, 202);
    DblStrikeChkBx = AddCheck(this, fontPage, "Db&l. strikeout", 8, 224);
    SupChkBx = AddCheck(this, fontPage, "Su&perscript", 150, 158);
    SubChkBx = AddCheck(this, fontPage, "Subscrip&t", 150, 180);
    SmallCapsChkBx = AddCheck(this, fontPage, "S&mall caps", 150, 202);
    AllCapsChkBx = AddCheck(this, fontPage, "&All caps", 150, 224);
    ShadChkBx = AddCheck(this, fontPage, "Shado&w", 296, 190);
    OutlChkBx = AddCheck(this, fontPage, "&Outline", 296, 212);
    EmbossChkBx = AddCheck(this, fontPage, "&Emboss", 296, 234);
    EngraveChkBx = AddCheck(this, fontPage, "E&ngrave", 296, 256);

    AddLabel(this, spacingPage, "S&cale:", 8, 12);
    CharScaleUpDnEdt = Place(new TUpDownEdit(this), spacingPage, 110, 10, 80, 22);
    AddLabel(this, spacingPage, "&Spacing:", 8, 44);
    IntervalTypeCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), spacingPage, 110, 42, 110, 22);
    AddLabel(this, spacingPage, "&by", 230, 44, 24);
    IntervalValUpDnEdt = Place(new TUpDownEdit(this), spacingPage, 256, 42, 90, 22);
    AddLabel(this, spacingPage, "&Location:", 8, 76);
    LocatTypeCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), spacingPage, 110, 74, 110, 22);
    AddLabel(this, spacingPage, "b&y", 230, 76, 24);
    LocatValUpDnEdt = Place(new TUpDownEdit(this), spacingPage, 256, 74, 90, 22);
    KerningChkBx = AddCheck(this, spacingPage, "&Kerning:", 8, 108);
    KerningUpDnEdt = Place(new TUpDownEdit(this), spacingPage, 110, 106, 80, 22);
    AddLabel(this, spacingPage, "&points and greater", 200, 108, 140);

    PreviewBox = Place(new TPaintBox(this), this, 30, 330, kPreviewWidth, kPreviewHeight);
    // The box draws through the same routine as RenderPreview, so the picture on screen and the
    // rendered image cannot drift apart.
    PreviewBox->OnPaint = [this](TPaintBox&, TDeviceContext& dc) { PaintPreview(dc); };
    CopyFrmtBtn = Place(new TButton(this), this, 8, 408, 60, 24);
    CopyFrmtBtn->SetCaption("Cop&y");
    CopyFrmtBtn->OnClick = [this](TComponent* s) { CopyFrmtBtnClick(s); };
    PasteFrmtBtn = Place(new TButton(this), this, 72, 408, 60, 24);
    PasteFrmtBtn->SetCaption("P&aste");
    PasteFrmtBtn->OnClick = [this](TComponent* s) { PasteFrmtBtnClick(s); };
    DefBtn = Place(new TButton(this), this, 136, 408, 80, 24);
    DefBtn->SetCaption("&Default...");
    DefBtn->OnClick = [this](TComponent* s) { DefBtnClick(s); };

    // Lists.
    std::vector<TFontListItem> fonts;
    FontManager().FillFontList(fonts);
    for (const TFontListItem& item : fonts)
        FontNameLstBx->AddItem(Wide(item.Name));
    // Sizes are kept in half-points: 24 is listed as "12" and 21 as "10.5". The list must keep the
    // order of the option, because a picked row is later used as an index into it.
    for (int32_t halfPoints : Options().General.FontSizes) {
        char text[16];
        std::snprintf(text, sizeof text, halfPoints % 2 ? "%.1f" : "%.0f", halfPoints / 2.0);
        FontSizeLstBx->AddItem(Wide(text), halfPoints);
    }
    FillColorBox(*ColorCmbBx, "Auto", false);
    FillColorBox(*HiliteCmbBx, "(None)", flags & kFontDlgAnyHighlight);
    FillColorBox(*UColorCmbBx, "Auto", false);
    HiliteCmbBx->SetEnabled(!(flags & kFontDlgNoHighlight));
    for (const TUnderlineEntry& entry : kUnderlineEntries)
        UStyleCmbBx->AddItem(entry.Name, entry.Kind);
    for (const char16_t* name : {u"Normal", u"Expanded", u"Compressed"})
        IntervalTypeCmbBx->AddItem(name);
    for (const char16_t* name : {u"Normal", u"Upper", u"Lower"})
        LocatTypeCmbBx->AddItem(name);

    // Ranges: sizes in tenths of a point, spacing in hundredths.
    FontSizeEdt->SetNrOfDigitsAfterSeparator(1);
    // The edits hold scaled whole numbers. With one digit after the separator, 10 stands for 1.0
    // pt and 10000 for 1000.0 pt; with two digits, 100000 stands for 1000.00 pt.
    FontSizeEdt->Min = 10;
    FontSizeEdt->Max = 10000;
    CharScaleUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    CharScaleUpDnEdt->SetTailString("%");
    CharScaleUpDnEdt->Min = 1;
    CharScaleUpDnEdt->Max = 600;
    IntervalValUpDnEdt->SetNrOfDigitsAfterSeparator(2);
    IntervalValUpDnEdt->SetTailString(" pt");
    IntervalValUpDnEdt->Min = -100000;
    IntervalValUpDnEdt->Max = 100000;
    LocatValUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    LocatValUpDnEdt->SetTailString(" pt");
    LocatValUpDnEdt->Min = -1000;
    LocatValUpDnEdt->Max = 1000;
    KerningUpDnEdt->SetNrOfDigitsAfterSeparator(1);
    KerningUpDnEdt->Min = 10;
    KerningUpDnEdt->Max = 10000;
    // Turns half-points into the tenths of a point that the edit holds: 24 * 5 = 120, or 12.0 pt.
    // An undefined size gives 100, the same 10 pt as kDefaultKerningHalfPoints. WriteControls
    // marks the edit as empty afterwards when kerning is off or undefined.
    KerningUpDnEdt->SetValue(m_format[kCharSize] == kUndefinedAttr ? 100 : m_format[kCharSize] * 5);

    // The grey state is the check-box form of kUndefinedAttr, so it is open to the user just where
    // the caller accepts undefined values.
    for (TCheckBox* box : {BoldChkBx, ItalicChkBx, StrikeChkBx, DblStrikeChkBx, SupChkBx, SubChkBx, SmallCapsChkBx,
                           AllCapsChkBx, ShadChkBx, OutlChkBx, EmbossChkBx, EngraveChkBx, KerningChkBx})
        box->SetAllowGrayed(undefinedAllowed);

    // The manager must exist before the first WriteControls, which asks it about the controls
    // before writing them.
    DlgFormManager = new TDlgFormManager(this);
    for (TValidationEdit* edit :
         {static_cast<TValidationEdit*>(FontSizeEdt), static_cast<TValidationEdit*>(CharScaleUpDnEdt),
          static_cast<TValidationEdit*>(IntervalValUpDnEdt), static_cast<TValidationEdit*>(KerningUpDnEdt),
          static_cast<TValidationEdit*>(LocatValUpDnEdt)})
        DlgFormManager->AddEdit(edit);
    DlgFormManager->OnGetDataFromControls = [this](TComponent* s) { DlgFormManagerGetDataFromControls(s); };
    DlgFormManager->OnSetDataToControls = [this](TComponent* s) { DlgFormManagerSetDataToControls(s); };
    // The arrows sit beside their edits once these are placed.
    for (TComponent* component : Components())
        if (auto* edit = dynamic_cast<TUpDownEdit*>(component))
            edit->AttachUpDown();

    // WriteAll is raised around a full refresh and dropped right after it. Here the whole format
    // has to reach the controls before the manager becomes active and starts to handle changes.
    DlgFormManager->WriteAll = true;
    DlgFormManagerSetDataToControls(this);
    DlgFormManager->WriteAll = false;
    DlgFormManager->Active = true;

    auto change = [this](TComponent* sender) { ControlChange(sender); };
    // While the user types a name, m_typingName keeps WriteControls away from the name edit and
    // its list. Without it the text would be replaced under the caret and the row matched by
    // prefix would lose its selection.
    FontNameEdt->OnChange = [this](TComponent* sender) {
        m_typingName = true;
        ControlChange(sender);
        m_typingName = false;
    };
    for (TControl* list : {static_cast<TControl*>(FontNameLstBx), static_cast<TControl*>(FontSizeLstBx)}) {
        list->OnClick = change;
        // The button is looked up at the time of the double-click, and clicking it takes the same
        // path as OK, validation included.
        list->OnDblClick = [this](TComponent*) { ButtonRow->ButtonsByKind[kDlgOK]->Click(); };
    }
    for (TValidationEdit* edit : DlgFormManager->Edits())
        edit->OnValueChanged = change;
    for (TComboBox* box : {ColorCmbBx, HiliteCmbBx, UStyleCmbBx, UColorCmbBx, IntervalTypeCmbBx, LocatTypeCmbBx})
        box->OnChange = change;
    for (TCheckBox* box : {BoldChkBx, ItalicChkBx, StrikeChkBx, DblStrikeChkBx, SupChkBx, SubChkBx, SmallCapsChkBx,
                           AllCapsChkBx, ShadChkBx, OutlChkBx, EmbossChkBx, EngraveChkBx, KerningChkBx})
        box->OnClick = change;
    // The name, size, colour, underline, scale, spacing, location and
    // kerning controls can be made undefined from their menu.
    if (undefinedAllowed) {
        // Created just for callers that accept undefined values; elsewhere the pointer stays null,
        // which SetUndefValMenuItemClick tests for.
        m_undefinedMenu =
            std::make_unique<TUndefinedStateMenu>([this](TComponent* s) { SetUndefValMenuItemClick(s); });
        for (TControl* c : std::initializer_list<TControl*>{
                 FontNameEdt, FontNameLstBx, FontSizeEdt, FontSizeLstBx, ColorCmbBx, HiliteCmbBx, UStyleCmbBx,
                 UColorCmbBx, CharScaleUpDnEdt, IntervalTypeCmbBx, IntervalValUpDnEdt, LocatTypeCmbBx,
                 LocatValUpDnEdt, KerningChkBx, KerningUpDnEdt})
            m_undefinedMenu->Attach(*c);
    }
}

// Stores each colour as item data, and readers go by that data. The extra (Any) row in the
// highlight box therefore shifts positions without harm.
void TFontFormatForm::FillColorBox(TComboBox& box, const char* automatic, bool any) {
    box.AddItem(Wide(automatic), kAutoColor);
    if (any)
        box.AddItem(u"(Any)", kAnyHighlight);
    // The loop starts at 1 because the automatic colour was already added above under the caption
    // the caller chose. An empty palette leaves just the rows added before it.
    const std::vector<uint32_t>& palette = Options().ColPal;
    // The palette's first entry is the automatic colour.
    for (size_t i = 1; i < palette.size(); ++i)
        box.AddItem(Wide(TColorManager::ColorName(TColor(palette[i]))), intptr_t(int32_t(palette[i])));
}

// Selects the row that holds the colour, and clears the selection for an undefined one.
void TFontFormatForm::ShowColor(TComboBox& box, int32_t color) {
    if (color == kUndefinedAttr) {
        box.SetItemIndex(-1);
        return;
    }
    for (int i = 0; i < box.ItemCount(); ++i)
        if (int32_t(box.ItemData(i)) == color) {
            box.SetItemIndex(i);
            return;
        }
    // A colour the palette lacks gets an entry of its own.
    box.AddItem(Wide(TColorManager::ColorName(TColor(color))), color);
    box.SetItemIndex(box.ItemCount() - 1);
}

// Maps the three states of a box to the values 1, 0 and kUndefinedAttr. Slots with more values,
// such as the script one, are read by their own branch instead.
void TFontFormatForm::ReadCheck(TCheckBox& box, int slot) {
    switch (box.State()) {
    case TCheckBoxState::Checked: m_format[slot] = 1; break;
    case TCheckBoxState::Grayed: m_format[slot] = kUndefinedAttr; break;
    case TCheckBoxState::Unchecked: m_format[slot] = 0; break;
    }
}

// The parameter "on" is the value that counts as checked, which lets two boxes share one slot.
// With a script value of 2, Superscript is compared with 1 and stays clear, while Subscript is
// compared with 2 and is checked. An undefined value greys both.
void TFontFormatForm::WriteCheck(TCheckBox& box, int32_t value, int32_t on) {
    if (!DlgFormManager->CanSetControl(&box))
        return;
    box.SetState(value == kUndefinedAttr ? TCheckBoxState::Grayed
                 : value == on           ? TCheckBoxState::Checked
                                         : TCheckBoxState::Unchecked);
}

// Makes the face current and finds its registry entry, keeping the character set of the present
// font where there is one. With an undefined or stale entry there is no character set to carry
// over, so a registered font of that name is preferred, and charset 0 is used if none is found.
void TFontFormatForm::ChooseFace(const std::string& face) {
    m_face = face;
    TFontManager& fonts = FontManager();
    const int32_t current = m_format[kCharFont];
    if (current == kUndefinedAttr || current < 0 || current >= int32_t(fonts.Registry().size())) {
        const int32_t found = fonts.FindRegFontByName(face);
        m_format[kCharFont] = found >= 0 ? found : fonts.FontIndex(face, 0, TFontManager::TShortening::No);
    } else {
        m_format[kCharFont] = fonts.FontIndex(face, fonts.Entry(current).Charset, TFontManager::TShortening::No);
    }
}

// Reads the one control that changed into m_format and settles the attributes that exclude one
// another. It touches no other check box or edit itself; the write-back shows those consequences.
// An emptied control sets its attribute to undefined where the caller allows that, and otherwise
// the old value is kept.
void TFontFormatForm::DlgFormManagerGetDataFromControls(TComponent* sender) {
    const bool undefinedAllowed = m_flags & kFontDlgUndefinedAllowed;
    if (sender == FontNameEdt) {
        const std::string typed = Trim(FontNameEdt->Text());
        if (typed.empty()) {
            // The shown name is cleared in both cases, but the font in m_format is dropped just
            // when undefined values are allowed.
            m_face.clear();
            if (undefinedAllowed)
                m_format[kCharFont] = kUndefinedAttr;
        } else {
            // The list follows the typing: the first entry that begins with it.
            for (int i = 0; i < FontNameLstBx->ItemCount(); ++i) {
                // Compares without regard to case and takes the first match in list order. The
                // casts to uint8_t are needed because tolower is undefined for negative char
                // values. If nothing matches, the selected row stays as it was.
                const std::string name = Narrow(FontNameLstBx->ItemText(i));
                if (name.size() >= typed.size() && std::equal(typed.begin(), typed.end(), name.begin(), [](char a, char b) {
                        return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
                    })) {
                    FontNameLstBx->SetItemIndex(i);
                    break;
                }
            }
            // A half-typed name such as "Ari" is kept in m_face alone. The format holds on to its
            // previous font until the text names a registered one.
            m_face = typed;
            const int32_t found = FontManager().FindRegFontByName(typed);
            if (found >= 0)
                ChooseFace(typed);
        }
    } else if (sender == FontNameLstBx && FontNameLstBx->ItemIndex() >= 0) {
        ChooseFace(Narrow(FontNameLstBx->ItemText(FontNameLstBx->ItemIndex())));
    } else if (sender == FontSizeLstBx && FontSizeLstBx->ItemIndex() >= 0) {
        // The row number is the index into the option's sizes, relying on the constructor having
        // added them in that order.
        m_format[kCharSize] = int32_t(Options().General.FontSizes[size_t(FontSizeLstBx->ItemIndex())]);
        // The size now comes from the list, so the edit is released to let the write-back put the
        // picked size into it.
        DlgFormManager->ReleaseControl(FontSizeEdt);
    } else if (sender == FontSizeEdt) {
        // Tenths of a point become half-points, rounded to the nearest: 10.5 pt is held as 105 and
        // gives 21, while 10.4 pt gives 20.8 and so also 21.
        if (DlgFormManager->IsUsableValue(FontSizeEdt) || !FontSizeEdt->Empty())
            m_format[kCharSize] = int32_t(std::lround(FontSizeEdt->Value() * 0.2));
        else if (undefinedAllowed)
            m_format[kCharSize] = kUndefinedAttr;
    } else if (sender == ColorCmbBx || sender == HiliteCmbBx || sender == UColorCmbBx || sender == UStyleCmbBx) {
        auto* box = static_cast<TComboBox*>(sender);
        const int slot = box == ColorCmbBx ? kCharColor : box == HiliteCmbBx ? kCharHighlight
                         : box == UColorCmbBx ? kCharUnderlineColor : kCharUnderline;
        // The index is tested first because a box without a selection has no item data to read.
        if (box->ItemIndex() >= 0)
            m_format[slot] = int32_t(box->ItemData(box->ItemIndex()));
        else if (undefinedAllowed)
            m_format[slot] = kUndefinedAttr;
    } else if (sender == BoldChkBx) {
        ReadCheck(*BoldChkBx, kCharBold);
    } else if (sender == ItalicChkBx) {
        ReadCheck(*ItalicChkBx, kCharItalic);
    } else if (sender == StrikeChkBx || sender == DblStrikeChkBx) {
        // Both boxes are read, and if both are on, the one just clicked wins. With Strikeout on,
        // checking the double one gives 1 and 1, and the single strikeout is then set to 0.
        ReadCheck(*StrikeChkBx, kCharStrikeout);
        ReadCheck(*DblStrikeChkBx, kCharDoubleStrikeout);
        if (m_format[kCharStrikeout] == 1 && m_format[kCharDoubleStrikeout] == 1)
            m_format[sender == StrikeChkBx ? kCharDoubleStrikeout : kCharStrikeout] = 0;
    } else if (sender == SupChkBx || sender == SubChkBx) {
        // Both boxes write the same slot (0 none, 1 superscript, 2 subscript), so checking one
        // replaces the other with no further step.
        auto* box = static_cast<TCheckBox*>(sender);
        switch (box->State()) {
        case TCheckBoxState::Checked: m_format[kCharScript] = box == SupChkBx ? 1 : 2; break;
        case TCheckBoxState::Grayed: m_format[kCharScript] = kUndefinedAttr; break;
        case TCheckBoxState::Unchecked: m_format[kCharScript] = 0; break;
        }
    } else if (sender == SmallCapsChkBx || sender == AllCapsChkBx) {
        auto* box = static_cast<TCheckBox*>(sender);
        const int slot = box == SmallCapsChkBx ? kCharSmallCaps : kCharAllCaps;
        const int other = box == SmallCapsChkBx ? kCharAllCaps : kCharSmallCaps;
        ReadCheck(*box, slot);
        // Checking one kind of capitals turns the other off. Where undefined values are allowed
        // the two move together further: clearing one clears the other, and greying one greys the
        // other. Elsewhere, clearing one leaves the other alone.
        if (m_format[slot] == 1 || (m_format[slot] == 0 && undefinedAllowed))
            m_format[other] = 0;
        else if (m_format[slot] == kUndefinedAttr && undefinedAllowed)
            m_format[other] = kUndefinedAttr;
    } else if (sender == ShadChkBx || sender == OutlChkBx) {
        const int slot = sender == ShadChkBx ? kCharShadow : kCharOutline;
        ReadCheck(*static_cast<TCheckBox*>(sender), slot);
        // Giving shadow or outline a definite state, on or off, ends embossing and engraving.
        // Shadow and outline do not exclude each other.
        if (m_format[slot] != kUndefinedAttr) {
            m_format[kCharEmboss] = 0;
            m_format[kCharEngrave] = 0;
        }
        // White text is what embossing leaves behind. With the raised look gone it goes back to
        // automatic, or the letters would be white on a light page.
        if (m_format[slot] == 1 && m_format[kCharColor] == kWhite)
            m_format[kCharColor] = kAutoColor;
    } else if (sender == EmbossChkBx || sender == EngraveChkBx) {
        const int slot = sender == EmbossChkBx ? kCharEmboss : kCharEngrave;
        ReadCheck(*static_cast<TCheckBox*>(sender), slot);
        // Embossing and engraving exclude shadow and outline as well as each other, so a definite
        // state for one resets the other three.
        if (m_format[slot] != kUndefinedAttr) {
            m_format[kCharShadow] = 0;
            m_format[kCharOutline] = 0;
            m_format[slot == kCharEmboss ? kCharEngrave : kCharEmboss] = 0;
        }
        // Raised or sunk letters are drawn white on their shadow.
        if (m_format[slot] == 1 && m_format[kCharColor] == kAutoColor)
            m_format[kCharColor] = kWhite;
        else if (m_format[slot] != 1 && m_format[kCharColor] == kWhite)
            m_format[kCharColor] = kAutoColor;
    } else if (sender == CharScaleUpDnEdt) {
        if (!CharScaleUpDnEdt->Empty())
            m_format[kCharScale] = CharScaleUpDnEdt->Value();
        else if (undefinedAllowed)
            m_format[kCharScale] = kUndefinedAttr;
    } else if (sender == IntervalTypeCmbBx) {
        // Changing the type keeps the distance and turns the sign: 40 twips expanded becomes -40
        // when compressed. From 0 or undefined the distance starts at 20 twips. Choosing Normal
        // stores 0, so the earlier distance is not remembered.
        const int32_t magnitude = Magnitude(m_format[kCharSpacing]);
        switch (IntervalTypeCmbBx->ItemIndex()) {
        case 0: m_format[kCharSpacing] = 0; break;
        case 1: m_format[kCharSpacing] = magnitude ? magnitude : kDefaultSpacingTwips; break;
        case 2: m_format[kCharSpacing] = -(magnitude ? magnitude : kDefaultSpacingTwips); break;
        default: if (undefinedAllowed) m_format[kCharSpacing] = kUndefinedAttr; break;
        }
    } else if (sender == IntervalValUpDnEdt) {
        if (!IntervalValUpDnEdt->Empty()) {
            // The direction comes from the type box, not from the typed sign. 1.50 pt is held as
            // 150 and gives 30 twips, stored as -30 under Compressed. Under Normal it is stored as
            // positive, and the write-back then shows Expanded.
            const int32_t twips = HundredthPtToTwips(std::abs(IntervalValUpDnEdt->Value()));
            m_format[kCharSpacing] = IntervalTypeCmbBx->ItemIndex() == 2 ? -twips : twips;
        }
    } else if (sender == LocatTypeCmbBx) {
        // Works as for the spacing above, but in whole points and with 3 as the starting distance.
        const int32_t magnitude = Magnitude(m_format[kCharVerticalOffset]);
        switch (LocatTypeCmbBx->ItemIndex()) {
        case 0: m_format[kCharVerticalOffset] = 0; break;
        case 1: m_format[kCharVerticalOffset] = magnitude ? magnitude : kDefaultOffsetPoints; break;
        case 2: m_format[kCharVerticalOffset] = -(magnitude ? magnitude : kDefaultOffsetPoints); break;
        default: if (undefinedAllowed) m_format[kCharVerticalOffset] = kUndefinedAttr; break;
        }
    } else if (sender == LocatValUpDnEdt) {
        // Here the typed sign does count: -3 is stored as it stands, and the write-back then shows
        // Lower.
        if (!LocatValUpDnEdt->Empty())
            m_format[kCharVerticalOffset] = LocatValUpDnEdt->Value();
    } else if (sender == KerningChkBx) {
        switch (KerningChkBx->State()) {
        case TCheckBoxState::Unchecked: m_format[kCharKerning] = 0; break;
        case TCheckBoxState::Grayed: m_format[kCharKerning] = kUndefinedAttr; break;
        case TCheckBoxState::Checked:
            // Switching kerning on takes the current font size as the threshold, so it applies to
            // this text at once. With a mixed size the threshold is 20 half-points, or 10 pt.
            m_format[kCharKerning] = m_format[kCharSize] == kUndefinedAttr ? kDefaultKerningHalfPoints : m_format[kCharSize];
            break;
        }
    } else if (sender == KerningUpDnEdt) {
        // Tenths of a point to half-points again, as for the font size.
        if (!KerningUpDnEdt->Empty())
            m_format[kCharKerning] = int32_t(std::lround(KerningUpDnEdt->Value() * 0.2));
    }
}

void TFontFormatForm::DlgFormManagerSetDataToControls(TComponent*) {
    // What the program writes into the controls is no change of the user's.
    const bool wasWriting = m_writing;
    m_writing = true;
    WriteControls();
    m_writing = wasWriting;
}

// Shows m_format in the controls and changes nothing in it. CanSetControl is asked before a value
// is written, so the manager can hold back a control. Reached through
// DlgFormManagerSetDataToControls, which raises m_writing around it.
void TFontFormatForm::WriteControls() {
    TDlgFormManager& m = *DlgFormManager;
    if (m.CanSetControl(FontNameEdt) && !m_typingName)
        FontNameEdt->SetText(m_face);
    if (m.CanSetControl(FontNameLstBx) && !m_typingName) {
        int index = -1;
        // Looks for the exact name, case included, unlike the prefix search used during typing. An
        // empty face skips the loop and clears the selection.
        for (int i = 0; i < FontNameLstBx->ItemCount() && !m_face.empty(); ++i)
            if (Narrow(FontNameLstBx->ItemText(i)) == m_face)
                index = i;
        FontNameLstBx->SetItemIndex(index);
    }
    const int32_t size = m_format[kCharSize];
    if (m.CanSetControl(FontSizeEdt)) {
        // The empty mark is settled before the value is set, and an undefined size is not
        // converted, since the marker is no real size. A size of 24 half-points is written as 120,
        // shown as 12.0.
        FontSizeEdt->SetEmpty(size == kUndefinedAttr);
        if (size != kUndefinedAttr)
            FontSizeEdt->SetValue(size * 5);
    }
    if (m.CanSetControl(FontSizeLstBx)) {
        const auto& sizes = Options().General.FontSizes;
        // A size that is not in the list, or an undefined one, just leaves no row selected; the
        // edit still shows a defined size.
        const auto at = std::find(sizes.begin(), sizes.end(), size);
        FontSizeLstBx->SetItemIndex(at == sizes.end() ? -1 : int(at - sizes.begin()));
    }
    if (m.CanSetControl(ColorCmbBx))
        ShowColor(*ColorCmbBx, m_format[kCharColor]);
    if (m.CanSetControl(HiliteCmbBx))
        ShowColor(*HiliteCmbBx, m_format[kCharHighlight]);
    if (m.CanSetControl(UColorCmbBx))
        ShowColor(*UColorCmbBx, m_format[kCharUnderlineColor]);
    if (m.CanSetControl(UStyleCmbBx)) {
        // A kind that the table lacks, and the undefined value, end with -1 and so with no
        // selection.
        int index = -1;
        for (int i = 0; i < UStyleCmbBx->ItemCount(); ++i)
            if (int32_t(UStyleCmbBx->ItemData(i)) == m_format[kCharUnderline])
                index = i;
        UStyleCmbBx->SetItemIndex(index);
    }
    // Without an underline its colour has no effect, so the box is disabled. Where undefined
    // values are allowed it stays open, since the colour can then be set on its own.
    UColorCmbBx->SetEnabled(m_format[kCharUnderline] != 0 || (m_flags & kFontDlgUndefinedAllowed));

    WriteCheck(*BoldChkBx, m_format[kCharBold], 1);
    WriteCheck(*ItalicChkBx, m_format[kCharItalic], 1);
    WriteCheck(*StrikeChkBx, m_format[kCharStrikeout], 1);
    WriteCheck(*DblStrikeChkBx, m_format[kCharDoubleStrikeout], 1);
    WriteCheck(*SupChkBx, m_format[kCharScript], 1);
    WriteCheck(*SubChkBx, m_format[kCharScript], 2);
    WriteCheck(*SmallCapsChkBx, m_format[kCharSmallCaps], 1);
    WriteCheck(*AllCapsChkBx, m_format[kCharAllCaps], 1);
    WriteCheck(*ShadChkBx, m_format[kCharShadow], 1);
    WriteCheck(*OutlChkBx, m_format[kCharOutline], 1);
    WriteCheck(*EmbossChkBx, m_format[kCharEmboss], 1);
    WriteCheck(*EngraveChkBx, m_format[kCharEngrave], 1);

    if (m.CanSetControl(CharScaleUpDnEdt)) {
        CharScaleUpDnEdt->SetEmpty(m_format[kCharScale] == kUndefinedAttr);
        if (m_format[kCharScale] != kUndefinedAttr)
            CharScaleUpDnEdt->SetValue(m_format[kCharScale]);
    }
    const int32_t spacing = m_format[kCharSpacing];
    // The sign picks the row, in the order the constructor added them: 0 Normal, 1 Expanded, 2
    // Compressed. Undefined has to be tested first, as the marker would otherwise be judged by its
    // sign.
    if (m.CanSetControl(IntervalTypeCmbBx))
        IntervalTypeCmbBx->SetItemIndex(spacing == kUndefinedAttr ? -1 : spacing > 0 ? 1 : spacing < 0 ? 2 : 0);
    if (m.CanSetControl(IntervalValUpDnEdt)) {
        // Normal spacing shows an empty edit rather than 0. Otherwise the magnitude is shown and
        // the type box tells the direction: -30 twips appears as Compressed by 1.50 pt.
        IntervalValUpDnEdt->SetEmpty(spacing == kUndefinedAttr || spacing == 0);
        if (spacing != kUndefinedAttr && spacing != 0)
            IntervalValUpDnEdt->SetValue(TwipsToHundredthPt(std::abs(spacing)));
    }
    const int32_t offset = m_format[kCharVerticalOffset];
    if (m.CanSetControl(LocatTypeCmbBx))
        LocatTypeCmbBx->SetItemIndex(offset == kUndefinedAttr ? -1 : offset > 0 ? 1 : offset < 0 ? 2 : 0);
    if (m.CanSetControl(LocatValUpDnEdt)) {
        LocatValUpDnEdt->SetEmpty(offset == kUndefinedAttr || offset == 0);
        // Written with its sign, to match how this edit is read back.
        if (offset != kUndefinedAttr && offset != 0)
            LocatValUpDnEdt->SetValue(offset);
    }
    const int32_t kerning = m_format[kCharKerning];
    if (m.CanSetControl(KerningUpDnEdt)) {
        KerningUpDnEdt->SetEmpty(kerning == kUndefinedAttr || kerning == 0);
        if (kerning != kUndefinedAttr && kerning != 0)
            KerningUpDnEdt->SetValue(kerning * 5);
    }
    if (m.CanSetControl(KerningChkBx))
        KerningChkBx->SetState(kerning == kUndefinedAttr ? TCheckBoxState::Grayed
                               : kerning != 0           ? TCheckBoxState::Checked
                                                        : TCheckBoxState::Unchecked);
    // The button follows the Format Brush, because the two share the copied format.
    PasteFrmtBtn->SetEnabled(CommandManager().CharFormatCopied);
    // Each write-back ends by asking for a repaint, which keeps the preview in step with m_format.
    PreviewBox->Invalidate();
}

// Common handler of the edits, lists and boxes. It drops the changes that WriteControls causes,
// which would otherwise be read back into the format while it is still being shown.
void TFontFormatForm::ControlChange(TComponent* sender) {
    if (m_writing)
        return;
    DlgFormManager->ControlChanged(static_cast<TControl*>(sender));
}

void TFontFormatForm::SetUndefValMenuItemClick(TComponent*) {
    if (m_undefinedMenu && m_undefinedMenu->PopupComponent())
        SetUndefinedState(m_undefinedMenu->PopupComponent());
}

// Makes undefined the attribute behind the control whose menu was used. An edit and its companion
// list or type box lead to the same attribute, so either can be given. A caller that does not
// accept undefined values gets no change at all.
void TFontFormatForm::SetUndefinedState(TControl* control) {
    if (!(m_flags & kFontDlgUndefinedAllowed))
        return;
    if (control == FontNameEdt || control == FontNameLstBx) {
        m_format[kCharFont] = kUndefinedAttr;
        m_face.clear();
    } else if (control == FontSizeEdt || control == FontSizeLstBx) {
        m_format[kCharSize] = kUndefinedAttr;
    } else if (control == ColorCmbBx) {
        m_format[kCharColor] = kUndefinedAttr;
    } else if (control == HiliteCmbBx) {
        m_format[kCharHighlight] = kUndefinedAttr;
    } else if (control == UStyleCmbBx) {
        m_format[kCharUnderline] = kUndefinedAttr;
    } else if (control == UColorCmbBx) {
        m_format[kCharUnderlineColor] = kUndefinedAttr;
    } else if (control == CharScaleUpDnEdt) {
        m_format[kCharScale] = kUndefinedAttr;
    } else if (control == IntervalTypeCmbBx || control == IntervalValUpDnEdt) {
        m_format[kCharSpacing] = kUndefinedAttr;
    } else if (control == LocatTypeCmbBx || control == LocatValUpDnEdt) {
        m_format[kCharVerticalOffset] = kUndefinedAttr;
    } else if (control == KerningChkBx || control == KerningUpDnEdt) {
        m_format[kCharKerning] = kUndefinedAttr;
    }
    // A full refresh, so that the control the menu was opened on is redrawn too, along with its
    // companion.
    DlgFormManager->WriteAll = true;
    DlgFormManagerSetDataToControls(this);
    DlgFormManager->WriteAll = false;
}

// Checks the name first and then the numeric edits. The entry is a local copy, so the font in
// m_format changes just after the name was accepted. A blank name that passes leaves both the font
// and m_face as they were.
bool TFontFormatForm::Validate() {
    int32_t entry = m_format[kCharFont];
    const std::string typed = Trim(FontNameEdt->Text());
    if (!FontManager().ValidateFontName(entry, typed)) {
        // Brings the user to the field that has to be corrected.
        FontNameEdt->SetFocus();
        return false;
    }
    if (!typed.empty()) {
        m_format[kCharFont] = entry;
        m_face = typed;
    }
    return DlgFormManager->ValidateEdits();
}

// The base class acts first and may set the modal result, which is why a failed check afterwards
// has to set it back to 0. Cancel leaves before the check, so bad input cannot hold the user in
// the dialog.
void TFontFormatForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    if (!Validate())
        SetModalResult(0);
    else if (!button)
        SetModalResult(1);
}

// Puts the format into the Format Brush's storage, so it is available outside this dialog and
// replaces what was copied there before. Validation comes first so that pending text in the name
// edit is taken over too.
void TFontFormatForm::CopyFrmtBtnClick(TComponent*) {
    if (!Validate())
        return;
    CopiedCharFormat() = m_format;
    CommandManager().CharFormatCopied = true;
    CommandShellServices().InvalidateUI();
    PasteFrmtBtn->SetEnabled(true);
}

void TFontFormatForm::PasteFrmtBtnClick(TComponent*) {
    if (!CommandManager().CharFormatCopied)
        return;
    m_format = CopiedCharFormat();
    // The copied format carries a registry entry but no name, so the name has to be looked up
    // again before the refresh shows it.
    m_face = FaceOfEntry(m_format[kCharFont]);
    DlgFormManager->WriteAll = true;
    DlgFormManagerSetDataToControls(this);
    DlgFormManager->WriteAll = false;
}

void TFontFormatForm::DefBtnClick(TComponent*) {
    if (!Validate())
        return;
    TCharFormat format = m_format;
    // The language is no part of this dialog, so it is left undefined rather than passed on to the
    // template.
    format[kCharLanguage] = kUndefinedAttr;
    // The lambda holds its own copy of the format and depends on nothing in the form. It formats
    // the whole body of the document it is given.
    CommandShellServices().ApplyToDefaultTemplate(
        "Do you want the current font settings to become the default font settings?", [format](TDoc& doc) {
            const TFragment whole = doc.BodyRange();
            ExecuteCommand(doc, TFormatCharactersArgs{nullptr, &whole, &format, 0});
        });
}

// Chooses the sample in this order: the preset text, the selected text, the face name, and the
// word "Preview". The result is framed by underscores that show the default format next to the
// sample.
std::u16string TFontFormatForm::PreviewLine() const {
    std::u16string sample = FontPreviewText();
    if (sample.empty()) {
        if (TDoc* doc = CommandManager().ActiveDoc(); doc && doc->HasSelection()) {
            TFragment first = doc->Selection.Item(0);
            // A selection made backwards has its end before its start, so the two are swapped
            // before the offsets are used.
            if (first.End < first.Start)
                std::swap(first.Start, first.End);
            const TPar& par = doc->Par(first.Start.Par);
            // Just the first paragraph of the selection is sampled: up to the end of the selection
            // if it lies in that paragraph, otherwise up to the end of the paragraph.
            const int32_t end = first.End.Par == first.Start.Par ? first.End.Offset : par.CharCount();
            for (int32_t i = first.Start.Offset; i < end && i < par.CharCount(); ++i) {
                const char16_t c = doc->CharAtWide(first.Start.Par, i);
                // Codes below 32 are control characters, such as tabs, with no place in a one-line
                // sample.
                if (c >= 32)
                    sample += c;
            }
            while (!sample.empty() && sample.front() == u' ')
                sample.erase(0, 1);
            while (!sample.empty() && sample.back() == u' ')
                sample.pop_back();
        }
    }
    if (sample.empty())
        sample = Wide(m_face);
    if (sample.empty())
        sample = u"Preview";
    // Seven underscores and three spaces make exactly 10 characters on either side. PaintPreview
    // counts on that 10 to find the sample, so the two places must change together.
    std::u16string line = u"_______   " + sample + u"   _______";
    // Non-breaking spaces give the layout no place to wrap between words, which matters because
    // just the first laid-out line is drawn.
    std::replace(line.begin(), line.end(), u' ', u'\u00A0');
    return line;
}

TImage TFontFormatForm::RenderPreview() const {
    TImage image(kPreviewWidth, kPreviewHeight, TImageFormat::Argb32);
    auto dc = CreateMemoryDC(&image);
    PaintPreview(*dc);
    // The device is closed before the image is returned, since the drawing reaches the image at
    // that point.
    dc.reset();
    return image;
}

// Builds a temporary document from PreviewLine, formats it with the ordinary commands, lays it
// out, paints its first line into a strip and copies the inked part to the box. The sample thus
// gets the same formatting and layout code as real text.
void TFontFormatForm::PaintPreview(TDeviceContext& canvas) const {
    TDeviceContext* dc = &canvas;
    const TRect all{0, 0, kPreviewWidth, kPreviewHeight};
    // Filled before the attempt, so that the box has its page colour even if the preview fails.
    dc->FillRect(all, SchemeColor(kSchemePageBackground));
    try {
        TDoc doc(THeadless::Yes);
        const std::u16string line = PreviewLine();
        TMemory text;
        // The length is given in bytes: "Preview" makes a line of 27 characters, so 54 bytes,
        // without a terminator.
        text.SetData(reinterpret_cast<const uint8_t*>(line.data()), int32_t(line.size() * sizeof(char16_t)));
        ExecuteCommand(doc, TInputTextArgs{&text, kInputWideText});
        TParFormat centred;
        ResetParFormat(centred);
        centred[kParAlignment] = 1;
        const TFragment par{TTextPos{0, 0, 0, 0}, TTextPos{0, doc.Par(0).CharCount(), 0, 0}};
        ExecuteCommand(doc, TFormatParagraphsArgs{nullptr, &par, &centred});
        TCharFormat format = m_format;
        format[kCharLanguage] = kUndefinedAttr;
        // Mixed values are previewed as the default text has them.
        FillUndefinedCharAttrs(format, DefaultCharFormat());
        // The value for "any highlight" is a choice of this dialog and no colour to paint with, so
        // it is shown as no highlight.
        if (format[kCharHighlight] == kAnyHighlight)
            format[kCharHighlight] = kAutoColor;
        // The underscores keep the default format. A bare document's own
        // format is all undefined, which no font can be chosen for.
        TCharFormat plain = DefaultCharFormat();
        plain[kCharLanguage] = kUndefinedAttr;
        // The plain format covers the whole line first and the chosen one then replaces it in the
        // middle; the other way round the sample would be lost.
        const TFragment whole{TTextPos{0, 0, 0, 0}, TTextPos{0, int32_t(line.size()), 0, 0}};
        ExecuteCommand(doc, TFormatCharactersArgs{nullptr, &whole, &plain, 0});
        // Leaves out the 10 framing characters at both ends. With "Preview" the line has 27, so
        // the range runs from 10 to 17, the seven letters.
        const TFragment sample{TTextPos{0, 10, 0, 0}, TTextPos{0, int32_t(line.size()) - 10, 0, 0}};
        ExecuteCommand(doc, TFormatCharactersArgs{nullptr, &sample, &format, 0});
        // A document without a window is laid out only when asked.
        doc.RelayoutAll();
        TPar& first = doc.Par(0);
        if (!first.Lines.empty()) {
            TLine& laidOut = *first.Lines.front();
            TPageParams page;
            doc.GetPageParams(page);
            // The line is drawn apart and its ink centred in the box, wherever
            // the layout placed it within the text width.
            const int32_t width = doc.TwipsToPixels(page.PageWidth) + 2 * kPreviewWidth;
            // One spare pixel row above and one below, matching the y of 1 passed to Paint; the
            // maximum keeps a line of no height from giving an unusable strip.
            const int32_t height = std::max<int32_t>(laidOut.Height, 1) + 2;
            TImage strip(width, height, TImageFormat::Argb32);
            const TColorRef background = SchemeColor(kSchemePageBackground);
            {
                // The drawing reaches the image when its device closes.
                auto stripDc = CreateMemoryDC(&strip);
                stripDc->FillRect(TRect{0, 0, width, height}, background);
                // Formatting marks and field shading stay out of the sample.
                TOptions& o = Options();
                const bool symbols = o.SpecSymbols, borders = o.MarginBorders;
                o.SpecSymbols = o.MarginBorders = false;
                // The widths are computed after the options were switched, so they agree with what
                // Paint then draws.
                laidOut.ComputeDisplayWidths();
                laidOut.Paint(*stripDc, kPreviewWidth, 1);
                o.SpecSymbols = symbols;
                o.MarginBorders = borders;
            }
            // A colour reference has red in its low byte while the image has blue there, so the
            // two are swapped: 0x332211 becomes 0x112233. The ink search needs the background in
            // the image's order.
            const uint32_t backgroundArgb =
                ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
            int32_t left = 0, right = 0;
            // Finds the first and last columns that differ from the background, both inclusive,
            // which is why 1 is added to the width below. A strip without ink draws nothing.
            if (platform::InkColumns(strip, backgroundArgb, left, right)) {
                // A strip taller than the box gives a negative top and is cut evenly: a height of
                // 86 gives (66 - 86) / 2 = -10.
                int32_t top = (kPreviewHeight - height) / 2;
                // For large underlined text, centring could push the underline out of the box.
                // About 1.4 times the ascent is kept in view from the top of the strip instead: an
                // ascent of 60 gives 84, so top is 66 - 84 = -18 and the upper part is cut.
                if (format[kCharUnderline] != 0 && laidOut.Ascent * 14 / 10 > kPreviewHeight)
                    top = kPreviewHeight - laidOut.Ascent * 14 / 10;
                // Centres the ink itself: columns 500 to 599 are 100 wide, so x = (380 - 100) / 2
                // = 140. A sample wider than the box gets a negative x and loses equal parts at
                // both ends.
                const int32_t x = (kPreviewWidth - (right - left + 1)) / 2;
                dc->DrawImage(x, top, strip, TRect{left, 0, right + 1, height}, TRop::SrcCopy);
            }
        }
    } catch (const std::exception&) {
        // A preview that cannot be made leaves the box empty.
    }
    // The frame is drawn last and outside the attempt, so the preview cannot cover it and a failed
    // one still shows it.
    dc->SetBrush(TBrush{});
    dc->SetPen(TPen{TPenStyle::Solid, 1, SchemeColor(kSchemePageBorderAndShadow)});
    dc->MoveTo(0, 0);
    dc->LineTo(kPreviewWidth - 1, 0);
    dc->LineTo(kPreviewWidth - 1, kPreviewHeight - 1);
    dc->LineTo(0, kPreviewHeight - 1);
    dc->LineTo(0, 0);
}

// Returns true and changes the caller's format just when the dialog ends with result 1; otherwise
// the format stays as passed in.
bool ShowFontFormatDialog(TCharFormat& format, uint8_t flags, int32_t helpContext) {
    TFontFormatForm form(format, flags, helpContext);
    if (RunSmallDialog(form) != 1)
        return false;
    format = form.Format();
    // The dialog has no language control, so the language that came in with the format is not
    // handed back as if the user had chosen it.
    format[kCharLanguage] = kUndefinedAttr;
    return true;
}
