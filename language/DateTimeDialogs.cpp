/*
 * Runs two modal dialogs: one picks a date or time format for a language, the other edits a single
 * format picture with a live preview. The first works on its own set of formats, WorkingFormats,
 * and writes it to the options only when OK is accepted, so cancelling drops edits, defaults and
 * restores alike. RefreshFormats is its centre: after a change of language, case, selection or
 * picture it lists the rows again and sets the buttons to match. LangInfo points into
 * WorkingFormats and is fetched anew on each refresh.
 */
#include "language/DateTimeDialogs.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/Languages.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/ControlText.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/OverusedWordsForm.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/WorkArea.h"

#include <algorithm>

namespace {

// The position in this list is the case format passed to ApplyDateCase and stored in the options,
// so the order must not change, and the limit of 4 used below goes with the five names.
constexpr const char* kCaseNames[] = {"Original case", "Uppercase", "Lowercase", "First capital", "Title case"};

// The legend, one element to an entry; the time elements start at kFirstTimeEntry.
struct TLegendEntry {
    const char* Text;
    int BlankLinesAfter;
};
constexpr TLegendEntry kLegend[] = {
    {"d\tDay of month as digits with no leading zero for\n\tsingle-digit days (e.g. \"2\", or \"27\").", 1},
    {"dd\tDay of month as digits with leading zero for\n\tsingle-digit days (e.g. \"02\", or \"27\").", 1},
    {"ddd\tDay of week as a three-letter abbreviation (e.g.\n\t\"Tue\", or \"Sat\").", 1},
    {"dddd\tDay of week as its full name (e.g. \"Tuesday\", or\n\t\"Saturday\").", 1},
    {"M\tMonth as digits with no leading zero for single-\n\tdigit months (e.g. \"2\", or \"11\").", 1},
    {"MM\tMonth as digits with leading zero for single-digit\n\tmonths (e.g. \"02\", or \"11\").", 1},
    {"MMM\tMonth as a three-letter abbreviation (e.g. \"Feb\",\n\tor \"Nov\").", 1},
    {"MMMM\tMonth as its full name (e.g. \"February\", or\n\t\"November\").", 1},
    {"y\tYear as last two digits, but with no leading zero\n\tfor years less than 10 (e.g. \"4\", or \"17\").", 1},
    {"yy\tYear as last two digits, but with leading zero for\n\tyears less than 10 (e.g. \"04\", or \"17\").", 1},
    {"yyyy\tYear represented by full four digits (e.g. \"2008\",\n\tor \"2017\").", 2},
    {"h\tHours with no leading zero for single-digit hours;\n\t12-hour clock (e.g. \"2\", or \"11\").", 1},
    {"hh\tHours with leading zero for single-digit hours;\n\t12-hour clock (e.g. \"02\", or \"11\").", 1},
    {"H\tHours with no leading zero for single-digit hours;\n\t24-hour clock (e.g. \"2\", or \"23\").", 1},
    {"HH\tHours with leading zero for single-digit hours;\n\t24-hour clock (e.g. \"02\", or \"23\").", 1},
    {"m\tMinutes with no leading zero for single-digit\n\tminutes (e.g. \"7\", or \"42\").", 1},
    {"mm\tMinutes with leading zero for single-digit minutes\n\t(e.g. \"07\", or \"42\").", 1},
    {"s\tSeconds with no leading zero for single-digit\n\tseconds (e.g. \"5\", or \"35\").", 1},
    {"ss\tSeconds with leading zero for single-digit seconds\n\t(e.g. \"05\", or \"35\").", 1},
    {"t\tOne character time marker, such as A or P.", 1},
    {"tt\tMulticharacter time marker, such as AM or PM.", 2},
    {"Note that the elements must be in uppercase or lowercase as shown.", 1},
    {"Characters that are enclosed in single quotation marks will appear in the same location and unchanged in "
     "the final date/time string.",
     0},
};
// The eleven date elements, "d" to "yyyy", fill entries 0 to 10, so "h" is entry 11. Adding or
// removing a date element must move this number too.
constexpr size_t kFirstTimeEntry = 11;

platform::TLabel* MakeLabel(platform::TForm* form, const char* caption, int left, int top, int width) {
    auto* label = new platform::TLabel(form);
    label->SetParent(form);
    label->SetCaption(caption);
    label->SetBounds(left, top, width, 16);
    return label;
}

platform::TButton* MakeButton(platform::TForm* form, const char* caption, int left, int top,
                              std::function<void()> click) {
    auto* button = new platform::TButton(form);
    button->SetParent(form);
    button->SetCaption(caption);
    button->SetBounds(left, top, 78, 22);
    // The button's event passes its sender, which the click routines here do not need; the wrapper
    // drops it and owns the routine.
    button->OnClick = [click = std::move(click)](platform::TComponent*) { click(); };
    return button;
}

platform::TFontRef ListFont(bool bold) {
    platform::TFontRequest request;
    request.FaceName = "Arial";
    request.Height = -12;
    request.Weight = bold ? 700 : 400;
    return platform::MakeFont(request);
}

// The mark of the regional formats: a small four-paned window, 11 x 10.
void DrawRegionalMark(platform::TDeviceContext& dc, int left, int top) {
    dc.FillRect({left, top, left + 11, top + 10}, 0x808080);
    const uint32_t panes[] = {0x0000FF, 0x00C000, 0xFF0000, 0x00C0FF};
    // Bits of i choose column and row, and the grey left between the panes forms the frame. Pane 3
    // is in column 1, row 1, so it starts at left + 6, top + 5.
    for (int i = 0; i < 4; ++i) {
        const int x = left + 1 + (i % 2) * 5;
        const int y = top + 1 + (i / 2) * 4;
        dc.FillRect({x, y, x + 4, y + 3}, panes[i]);
    }
}

} // namespace

std::string DateTimeLegend(bool timeOnly) {
    std::string text;
    // Starting at the first time entry drops the date elements but keeps the two closing notes,
    // which apply to both kinds.
    for (size_t i = timeOnly ? kFirstTimeEntry : 0; i < std::size(kLegend); ++i) {
        text += kLegend[i].Text;
        // One newline ends the entry and the others make the blank lines. "yyyy" asks for 2 blank
        // lines and gets three newlines; the last entry gets none, so the text has no empty tail.
        text += std::string(size_t(kLegend[i].BlankLinesAfter) + (i + 1 < std::size(kLegend) ? 1 : 0), '\n');
    }
    return text;
}

// --- Date & Time ---------------------------------------------------------------

TDateTimeForm::TDateTimeForm(int32_t language) : TStdDlgForm(nullptr, 457, 317) {
    SetCaption("Date & Time");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetHelpContext(8000);
    WorkingFormats = ReadDateTimeFormats(Options());
    // The time is taken once, so that all rows show the same moment however often the list is
    // refreshed.
    DialogTime = Now();

    MakeLabel(this, "Available &formats:", 10, 12, 200);
    FmtLstBx = new TWordFreqListBox(this);
    FmtLstBx->SetParent(this);
    FmtLstBx->SetBounds(10, 30, 254, 277);
    FmtLstBx->PlaceScrollBar();
    FmtLstBx->OnDrawItem = [this](platform::TDeviceContext& dc, int index, const platform::TRect& rect) {
        DrawRow(dc, index, rect);
    };
    FmtLstBx->OnSelect = [this](platform::TComponent*) { RefreshFormats(); };
    // The sender here is the list, not a button, and DlgButtonClick treats such a sender as OK; a
    // double click thus accepts the row.
    FmtLstBx->OnDblClick = [this](platform::TComponent* sender) { DlgButtonClick(sender); };
    FmtLstBx->OnHint = [this](platform::TPaintBox&, int x, int y) { return Utf8ToWide(ListHint(x, y)); };
    FmtLstBx->OnKeyDown = [this](platform::TComponent*, uint16_t& key, platform::TShiftState) {
        const int count = FmtLstBx->ItemCount();
        int row = FmtLstBx->ItemIndex();
        // Moves are held within the list: with 20 rows, 10 of them visible, Page Down from row 15
        // gives min(19, 25) = 19. Other keys return early with the key untouched.
        switch (key) {
        case platform::kVkUp: row = std::max(0, row - 1); break;
        case platform::kVkDown: row = std::min(count - 1, row + 1); break;
        case platform::kVkHome: row = 0; break;
        case platform::kVkEnd: row = count - 1; break;
        case platform::kVkPrior: row = std::max(0, row - FmtLstBx->VisibleRows()); break;
        case platform::kVkNext: row = std::min(count - 1, row + FmtLstBx->VisibleRows()); break;
        default: return;
        }
        // Zero marks the key as used up, so it is not handled a second time.
        key = 0;
        FmtLstBx->SetItemIndex(row);
        RefreshFormats();
    };

    DefDateFmtBtn = MakeButton(this, "Default &Date", 288, 30, [this] { DefDateFmtBtnClick(); });
    DefTimeFmtBtn = MakeButton(this, "Default &Time", 370, 30, [this] { DefTimeFmtBtnClick(); });
    EditBtn = MakeButton(this, "&Edit...", 288, 57, [this] { EditBtnClick(); });
    RestoreBtn = MakeButton(this, "&Restore...", 370, 57, [this] { RestoreBtnClick(); });

    MakeLabel(this, "&Language:", 288, 104, 160);
    LangCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    LangCmbBx->SetParent(this);
    LangCmbBx->SetBounds(288, 122, 160, 22);
    const auto& names = GetLangManager().Names();
    int selected = -1, fallback = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        LangCmbBx->AddItem(Utf8ToWide(names[i].Name), names[i].Id);
        // The first entry with the wanted id wins. Without one the user's default locale is taken,
        // then the first name, and -1 when there are no names at all.
        if (names[i].Id == language && selected < 0)
            selected = int(i);
        if (IsUserDefaultLocale(names[i].Id) && fallback < 0)
            fallback = int(i);
    }
    LangCmbBx->SetItemIndex(selected >= 0 ? selected : fallback >= 0 ? fallback : (names.empty() ? -1 : 0));
    // The handler is attached after the first selection, because RefreshFormats reads CaseLstBx,
    // which does not exist yet at that point.
    LangCmbBx->OnChange = [this](platform::TComponent*) {
        RefreshFormats();
        FmtLstBx->SetFocus();
    };

    MakeLabel(this, "F&ormatting:", 288, 152, 160);
    CaseLstBx = new platform::TListBox(this);
    CaseLstBx->SetParent(this);
    CaseLstBx->SetBounds(288, 170, 160, 69);
    for (const char* name : kCaseNames)
        CaseLstBx->AddItem(Utf8ToWide(name));
    // A stored value beyond the last name is held at 4, "Title case".
    CaseLstBx->SetItemIndex(std::min<int>(Options().LastUsedDateTimeCaseFormat, 4));
    CaseLstBx->OnClick = [this](platform::TComponent*) { RefreshFormats(); };

    AutoUpdateChkBx = new platform::TCheckBox(this);
    AutoUpdateChkBx->SetParent(this);
    AutoUpdateChkBx->SetText("&Update automatically");
    AutoUpdateChkBx->SetBounds(295, 250, 160, 18);
    AutoUpdateChkBx->SetChecked(Options().UpdDtTm);

    // This first refresh must come after the controls it reads and sets are made. It also fills
    // LangInfo and RowFormats, which the search for the last used format needs.
    RefreshFormats();
    const auto last = std::find_if(RowFormats.begin(), RowFormats.end(), [this](const TDateTimeFormatRow& r) {
        return r.Index == LangInfo->LastUsedFormat;
    });
    // The list is selected by row while LastUsedFormat is a format index, hence the search. When
    // it is not found, -1 lets the second refresh choose row 0; that refresh also sets the buttons
    // for the row now selected.
    FmtLstBx->SetItemIndex(last == RowFormats.end() ? -1 : int(last - RowFormats.begin()));
    RefreshFormats();
    Position = TFormPosition::ScreenCenter;
}

int32_t TDateTimeForm::SelectedLanguage() const {
    const int index = LangCmbBx->ItemIndex();
    return index < 0 ? UserDefaultLangId() : int32_t(LangCmbBx->ItemData(index));
}

// Returns the index of the format, not the row in the list; the two differ as soon as the listing
// leaves out or reorders formats. No valid selection gives -1, which callers test for.
int32_t TDateTimeForm::SelectedFormat() const {
    const int row = FmtLstBx->ItemIndex();
    return row >= 0 && size_t(row) < RowFormats.size() ? RowFormats[size_t(row)].Index : -1;
}

void TDateTimeForm::RefreshFormats() {
    const int32_t language = SelectedLanguage();
    LangInfo = &WorkingFormats.GetLangFormatInfo(language);
    RowFormats = ListDateTimeFormats(*LangInfo, kListDateFormats | kListTimeFormats, false);
    const uint8_t caseFormat = uint8_t(std::max(0, CaseLstBx->ItemIndex()));
    // RowTexts runs parallel to RowFormats, and DrawRow uses one row number for both, so they must
    // be refilled together.
    RowTexts.resize(RowFormats.size());
    for (size_t r = 0; r < RowFormats.size(); ++r) {
        std::string text;
        FormatLocaleDateTime(RowFormats[r].Picture, language, text, DialogTime);
        RowTexts[r] = ApplyDateCase(text, caseFormat);
    }
    FmtLstBx->SetItemCount(int(RowFormats.size()));
    if (FmtLstBx->ItemIndex() < 0 && !RowFormats.empty())
        FmtLstBx->SetItemIndex(0);
    // The test relies on the time formats standing at the end of the combined list. With 12 rows
    // of which 5 are times, rows 7 to 11 count as time rows. An empty list gives -1 >= 0, which is
    // false.
    const int timeRows = int(ListDateTimeFormats(*LangInfo, kListTimeFormats, false).size());
    TimeRowSelected = FmtLstBx->ItemIndex() >= int(RowFormats.size()) - timeRows;
    DefDateFmtBtn->SetEnabled(!TimeRowSelected);
    DefTimeFmtBtn->SetEnabled(TimeRowSelected);
    // Formats 0 and 1 come from the regional settings and cannot be edited; -1, no selection, is
    // shut out by the same test.
    EditBtn->SetEnabled(SelectedFormat() > 1);
    // HasOverrides is asked on each refresh, so the button follows an edit or a restore without
    // further code.
    RestoreBtn->SetEnabled(LangInfo->HasOverrides());
    FmtLstBx->Invalidate();
}

std::string TDateTimeForm::ListHint(int x, int y) const {
    const int row = FmtLstBx->TopIndex() + y / FmtLstBx->ItemHeight();
    // The test of y itself is needed because integer division rounds towards zero: a small
    // negative y would otherwise count as the top row.
    if (y < 0 || row < 0 || size_t(row) >= RowFormats.size())
        return {};
    const int32_t index = RowFormats[size_t(row)].Index;
    // The columns follow DrawRow: the letter "D" or "T" lies left of 13, the regional mark starts
    // at 13 and is 11 wide, and the text starts at 27 and has no hint.
    if (x < 13) {
        if (index == LangInfo->DefaultDateFormat)
            return "Default date format for the selected language";
        if (index == LangInfo->DefaultTimeFormat)
            return "Default time format for the selected language";
    } else if (x <= 24) {
        if (index == 0)
            return "\"Short Date\" format from the Windows Regional Settings";
        if (index == 1)
            return "\"Long Date\" format from the Windows Regional Settings";
    }
    return {};
}

void TDateTimeForm::DrawRow(platform::TDeviceContext& dc, int index, const platform::TRect& rect) {
    if (index < 0 || size_t(index) >= RowFormats.size())
        return;
    const bool selected = index == FmtLstBx->ItemIndex();
    const uint32_t color = selected ? 0xFFFFFF : 0;
    dc.FillRect(rect, selected ? 0x6A240A : 0xFFFFFF);
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.SetTextColor(color);
    // The marks depend on the format index, so they stay with their format wherever it stands in
    // the list.
    const int32_t format = RowFormats[size_t(index)].Index;
    platform::TFontRef bold = ListFont(true);
    // The height of the bold font centres both the mark and the text, which keeps them on one line
    // although the text is drawn in the normal weight.
    const int top = rect.Top + (rect.Height() - bold->Metrics().Height) / 2;
    if (format == LangInfo->DefaultDateFormat || format == LangInfo->DefaultTimeFormat) {
        dc.SelectFont(bold);
        dc.ExtTextOut(rect.Left + 2, top, format == LangInfo->DefaultDateFormat ? u"D" : u"T");
    }
    if (format == 0 || format == 1)
        DrawRegionalMark(dc, rect.Left + 13, rect.Top + (rect.Height() - 10) / 2);
    dc.SelectFont(ListFont(false));
    dc.ExtTextOut(rect.Left + 27, top, Utf8ToWide(RowTexts[size_t(index)]));
}

void TDateTimeForm::DefDateFmtBtnClick() {
    // A time format must not become the date default, so the routine checks the kind of row itself
    // and does not rely on the button being disabled.
    if (SelectedFormat() < 0 || TimeRowSelected)
        return;
    LangInfo->DefaultDateFormat = SelectedFormat();
    // Each change to LangInfo in this dialog also sets Modified, which marks this language's
    // formats as changed; new code that alters them must do the same.
    LangInfo->Modified = true;
    FmtLstBx->Invalidate();
}

void TDateTimeForm::DefTimeFmtBtnClick() {
    if (SelectedFormat() < 0 || !TimeRowSelected)
        return;
    LangInfo->DefaultTimeFormat = SelectedFormat();
    LangInfo->Modified = true;
    FmtLstBx->Invalidate();
}

void TDateTimeForm::EditBtnClick() {
    const int32_t format = SelectedFormat();
    if (format <= 1)
        return;
    // A format above 1 means that SelectedFormat found a row, so ItemIndex lies within RowFormats
    // here.
    const std::string current = RowFormats[size_t(FmtLstBx->ItemIndex())].Picture;
    std::string picture = current;
    // Cancelling or leaving the picture as it was stores no override, so the language is not
    // marked as changed for nothing.
    if (!EditDateTimeFormat(picture, TimeRowSelected, SelectedLanguage()) || picture == current)
        return;
    // Overrides is indexed by format, not by row. The refresh that follows lists the formats again
    // and rebuilds the sample texts.
    LangInfo->Overrides[size_t(format)] = picture;
    LangInfo->Modified = true;
    RefreshFormats();
}

void TDateTimeForm::RestoreBtnClick() {
    if (ShowMessageBox("Do you want to restore the original date/time formats for the selected language?",
                       kMsgConfirm, kButtonsYesNo) != kResultYes)
        return;
    // Clears the date and time pictures of this language only; its default formats and last used
    // format stay as they are.
    for (std::string& o : LangInfo->Overrides)
        o.clear();
    LangInfo->Modified = true;
    RefreshFormats();
}

void TDateTimeForm::DlgButtonClick(platform::TComponent* sender) {
    // The inherited click goes first, so that a result set further down replaces the one it may
    // have set.
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    // Buttons other than OK are done after the inherited click. A sender that is no TDlgButton,
    // such as the double-clicked list, goes on as OK.
    if (button && button->Kind != kDlgOK)
        return;
    if (SelectedFormat() < 0) {
        SetModalResult(0);
        return;
    }
    // The constructor looks for this format the next time the dialog opens for the language.
    LangInfo->LastUsedFormat = SelectedFormat();
    LangInfo->Modified = true;
    // The case list reports -1 when nothing is selected; the clamp turns that into 0, "Original
    // case".
    WorkingFormats.CaseFormat = uint8_t(std::clamp(CaseLstBx->ItemIndex(), 0, 4));
    WorkingFormats.UpdateAutomatically = AutoUpdateChkBx->Checked();
    // Until this call all changes exist in the working set alone, and it carries over those made
    // for other languages during the same session too.
    WriteDateTimeFormats(WorkingFormats, Options());
    SetModalResult(1);
}

bool ShowDateTimeDialog(int32_t& language) {
    TDateTimeForm form(language);
    if (RunSmallDialog(form) != 1)
        return false;
    // The caller's language changes only on OK. The form still exists after the modal run, so its
    // controls can be read.
    language = form.SelectedLanguage();
    return true;
}

// --- Edit Date/Time Format -----------------------------------------------------

TEditDateFmtForm::TEditDateFmtForm(const std::string& picture, bool timeOnly, int32_t language)
    : TStdDlgForm(nullptr, 335, 322), PreviewTime(Now()), Language(language) {
    SetCaption("Edit Date/Time Format");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    MakeLabel(this, "&Format:", 10, 13, 58);
    FormatEdt = new platform::TEdit(this);
    FormatEdt->SetParent(this);
    FormatEdt->SetBounds(70, 10, 250, 21);
    MakeLabel(this, "Preview:", 10, 38, 58);
    PreviewEdt = new platform::TEdit(this);
    PreviewEdt->SetParent(this);
    PreviewEdt->SetBounds(70, 35, 250, 21);
    PreviewEdt->SetReadOnly(true);
    platform::TFontSpec font = PreviewEdt->Font();
    font.Name = "Arial";
    SetFontCharsetForLocale(font, language);
    PreviewEdt->SetFont(font);
    MakeLabel(this, "Use the following &elements to construct a date/time format:", 10, 80, 315);
    LegendMemo = new platform::TMemo(this);
    LegendMemo->SetParent(this);
    LegendMemo->SetBounds(10, 100, 315, 175);
    LegendMemo->SetReadOnly(true);
    LegendMemo->SetText(DateTimeLegend(timeOnly));
    // The handler writes to PreviewEdt, so it is attached only after that control exists.
    FormatEdt->OnChange = [this](platform::TComponent*) { FormatChanged(); };
    // Pictures and their previews are UTF-8, as the locale services write them.
    FormatEdt->SetWideText(Utf8ToWide(picture));
    // The explicit call fills the preview for the starting picture whether or not setting the text
    // raised a change event.
    FormatChanged();
    Position = TFormPosition::ScreenCenter;
}

void TEditDateFmtForm::FormatChanged() {
    // A picture holds at most 100 characters.
    const std::u16string wide = FormatEdt->WideText();
    if (wide.size() > 100) {
        // Text that is too long is cut to its first 100 UTF-16 units, and this call formats
        // nothing: 103 units typed or pasted leave the first 100.
        FormatEdt->SetWideText(wide.substr(0, 100));
        return;
    }
    std::string preview;
    // An empty picture gives an empty preview without asking the locale services.
    if (!wide.empty())
        FormatLocaleDateTime(WideToUtf8(wide), Language, preview, PreviewTime);
    PreviewEdt->SetWideText(Utf8ToWide(preview));
}

void TEditDateFmtForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind != kDlgOK)
        return;
    if (FormatEdt->Text().empty()) {
        FormatEdt->SetFocus();
        // Zero replaces the result of the inherited click, so an empty picture is not accepted as
        // OK; the focus is already back in the field when the message appears.
        SetModalResult(0);
        ShowInfo("Please specify a non-blank format.");
    }
}

// The picture goes in as the starting text and comes back changed only on OK, as UTF-8 again; on
// any other result the caller's string is untouched.
bool EditDateTimeFormat(std::string& picture, bool timeOnly, int32_t language) {
    TEditDateFmtForm form(picture, timeOnly, language);
    if (RunSmallDialog(form) != 1)
        return false;
    picture = ControlTextUtf8(*form.FormatEdt);
    return true;
}
