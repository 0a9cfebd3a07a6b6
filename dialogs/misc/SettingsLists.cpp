/*
 * Builds three modal settings dialogs and puts one of them behind a command hook. Each form works
 * on its own copy of the settings: the constructor fills the controls from it, and the click
 * handlers change the list or the copy. The matching Show function writes the result back to the
 * caller only when RunSmallDialog returns 1, so any other way out leaves the caller's data as it
 * was. List rows carry their real value (half-points, format code, message number) as item data,
 * so the displayed text is never parsed back. Two tables also tie row numbers to meaning, and
 * their order matters.
 */
#include "dialogs/misc/SettingsLists.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandShellServices.h"
#include "dialogs/misc/FormPlacing.h"
#include "files/FormatCodes.h"
#include "foundation/base/Seams.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/Controls.h"
#include "platform/TextFit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

using namespace platform;

using form_placing::Place;
using form_placing::Wide;

TLabel* AddLabel(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top, int width,
                 int height = 16) {
    auto* label = Place(new TLabel(owner), parent, left, top, width, height);
    label->SetCaption(caption);
    return label;
}

TButton* AddButton(TComponent* owner, TWinControl* parent, const std::string& caption, int left, int top, int width) {
    auto* button = Place(new TButton(owner), parent, left, top, width, 24);
    button->SetCaption(caption);
    return button;
}

// Half-points as points in the shortest form: "10", "10.5".
std::string PointsText(int32_t halfPoints) {
    std::string text = std::to_string(halfPoints / 2);
    if (halfPoints % 2)
        text += ".5";
    return text;
}

// --- Document formats ---

struct TFormatRow {
    // Stored as the item data of both format controls.
    int32_t Code;
    const char* ListName;
    const char* BoxName;
};
// The list box shows these rows in this order and TemplateOf switches on the row index, so a row
// that is moved or added here needs the same change there. The combo box leaves some rows out, so
// its indexes do not match this table.
constexpr TFormatRow kFormatRows[] = {
    {kFormatRtf, "RTF Documents", "Rich Text Format"},
    {kFormatWordDoc, "MS Word DOC Documents", "MS Word DOC"},
    {kFormatDocx, "MS Word DOCX Documents", "MS Word DOCX"},
    {kFormatEncrypted, "Encrypted COD Documents", "Encrypted Document"},
    {kFormatPlainText, "Plain Text Documents", "Plain Text"},
};

// --- Optional messages ---

// The order the dialog lists them in.
const std::vector<uint8_t> kListed = {0,  3,  36, 4,  1,  2,  5,  6,  25, 24, 23, 7,  18, 8,  15, 32,
                                      38, 45, 16, 35, 9,  10, 12, 33, 22, 19, 37, 14, 29, 30, 31, 39,
                                      40, 41, 48, 49, 50, 26, 27, 28, 13, 21, 20, 44, 42, 34, 43, 46};
// AllowedAnswers leaves this kind out, so it is not offered as a remembered answer even when the
// message has that button.
constexpr int kCancelKind = 3;

// Turns a message's format string into readable list text: "Delete %d files from %s?" becomes
// "Delete # files from ###?". Each CR or LF is replaced on its own, so a CR LF pair gives two
// characters. Looking at p[1] stays within the string, because at the last character it is the
// terminating zero.
std::string ListText(const char* text, bool keepBreaks) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            out += keepBreaks ? '\n' : ' ';
        } else if (p[0] == '%' && p[1] == 's') {
            out += "###";
            ++p;
        } else if (p[0] == '%' && p[1] == 'd') {
            out += "#";
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Bit n of the message's Buttons set stands for button kind n. A set of binary 1011 gives {0, 1},
// since bit 3 is skipped. The kinds come out in ascending order, so front() is the lowest one
// allowed.
std::vector<int> AllowedAnswers(uint8_t number) {
    std::vector<int> kinds;
    const uint16_t set = OptionalMessage(number).Buttons;
    for (int kind = 0; kind < kButtonKindCount; ++kind)
        if (kind != kCancelKind && (set & (1u << kind)))
            kinds.push_back(kind);
    return kinds;
}

// Drops every ampersand, so "&Yes" becomes "Yes"; a doubled one would vanish as well.
std::string WithoutAccelerator(const char* caption) {
    std::string out;
    for (const char* p = caption; *p; ++p)
        if (*p != '&')
            out += *p;
    return out;
}

} // namespace

// --- Font sizes -----------------------------------------------------------------------------------------

TFontSizesForm::TFontSizesForm(const std::vector<int32_t>& sizes) : TStdDlgForm(nullptr, 260, 250) {
    SetCaption("Font Sizes");
    LstBx = Place(new TListBox(this), this, 8, 8, 120, 200);
    UpDnEdt = Place(new TUpDownEdit(this), this, 140, 8, 110, 22);
    UpDnEdt->SetNrOfDigitsAfterSeparator(1);
    // With one digit after the separator these are tenths of a point: the range is 2.0 to 2000.0
    // points, a step is half a point and the start value is 10.0.
    UpDnEdt->Min = 20;
    UpDnEdt->Max = 20000;
    UpDnEdt->Increment = 5;
    UpDnEdt->SetValue(100);
    UpDnEdt->AttachUpDown();
    AddBtn = AddButton(this, this, "&Add", 140, 40, 110);
    RemoveBtn = AddButton(this, this, "&Remove", 140, 70, 110);
    DefaultBtn = AddButton(this, this, "Restore &Default", 140, 100, 110);
    AddBtn->OnClick = [this](TComponent* s) { AddBtnClick(s); };
    RemoveBtn->OnClick = [this](TComponent* s) { RemoveBtnClick(s); };
    DefaultBtn->OnClick = [this](TComponent* s) { DefaultBtnClick(s); };
    // Comes last because Fill uses both the list and the default button, which must exist by then.
    Fill(sizes);
}

// Rebuilds the whole list and moves the selection to the first row, or to none if the list is
// empty. Callers that want another row selected must set it after this call.
void TFontSizesForm::Fill(const std::vector<int32_t>& sizes) {
    LstBx->ClearItems();
    for (int32_t size : sizes)
        LstBx->AddItem(Wide(PointsText(size)), size);
    LstBx->SetItemIndex(LstBx->ItemCount() > 0 ? 0 : -1);
    UpdateDefaultButton();
}

// The list itself is the only store of the sizes; they are read back from the item data.
std::vector<int32_t> TFontSizesForm::Sizes() const {
    std::vector<int32_t> sizes;
    for (int i = 0; i < LstBx->ItemCount(); ++i)
        sizes.push_back(int32_t(LstBx->ItemData(i)));
    return sizes;
}

// The comparison includes order, so the button is off only when the list matches the defaults item
// by item.
void TFontSizesForm::UpdateDefaultButton() { DefaultBtn->SetEnabled(Sizes() != DefaultFontSizes()); }

void TFontSizesForm::AddBtnClick(TComponent*) {
    UpDnEdt->TakeValueFromText();
    if (!UpDnEdt->IsValid()) {
        UpDnEdt->ShowValidationError();
        UpDnEdt->SetFocus();
        return;
    }
    // The edit holds tenths of a point.
    const int32_t halfPoints = int32_t(std::lround(UpDnEdt->Value() / 5.0));
    std::vector<int32_t> sizes = Sizes();
    const auto same = std::find(sizes.begin(), sizes.end(), halfPoints);
    // A size already in the list is only selected, which keeps the list free of duplicates.
    if (same != sizes.end()) {
        LstBx->SetItemIndex(int(same - sizes.begin()));
        return;
    }
    // Inserting before the first larger size keeps a sorted list sorted; with no larger size it
    // goes to the end. Adding 21 to {16, 20, 24} gives position 2. The position is taken before
    // the insert, which invalidates the iterator.
    const auto larger = std::find_if(sizes.begin(), sizes.end(), [&](int32_t s) { return s > halfPoints; });
    const int at = int(larger - sizes.begin());
    sizes.insert(larger, halfPoints);
    Fill(sizes);
    LstBx->SetItemIndex(at);
}

void TFontSizesForm::RemoveBtnClick(TComponent*) {
    // The list may not become empty, so the last size cannot be removed.
    if (LstBx->ItemCount() <= 1) {
        ShowInfo("Font sizes must include at least one item.");
        return;
    }
    const int index = LstBx->ItemIndex();
    if (index < 0)
        return;
    std::vector<int32_t> sizes = Sizes();
    sizes.erase(sizes.begin() + index);
    Fill(sizes);
    // Keeps the selection on the same row, now the next size, or on the new last row. After
    // removing row 2 of three, min(2, 1) selects row 1.
    LstBx->SetItemIndex(std::min(index, LstBx->ItemCount() - 1));
}

void TFontSizesForm::DefaultBtnClick(TComponent*) { Fill(DefaultFontSizes()); }

bool ShowFontSizesDialog(std::vector<int32_t>& sizes) {
    TFontSizesForm form(sizes);
    if (RunSmallDialog(form) != 1)
        return false;
    sizes = form.Sizes();
    return true;
}

// --- Document formats and templates ------------------------------------------------------------------------

TDocFmtAssocForm::TDocFmtAssocForm(const TDefDocTemplates& templates)
    : TStdDlgForm(nullptr, 400, 230), Data(templates) {
    SetCaption("Document Formats & Templates");
    SetHelpContext(2500);
    AddLabel(this, this, "Document &formats:", 8, 8, 200);
    DocFmtLstBx = Place(new TListBox(this), this, 8, 26, 200, 110);
    for (const TFormatRow& row : kFormatRows)
        DocFmtLstBx->AddItem(Wide(row.ListName), row.Code);
    AddLabel(this, this, "&Template:", 220, 26, 170);
    TemplateEdt = Place(new TEdit(this), this, 220, 44, 170, 22);
    TemplateEdt->SetReadOnly(true);
    ChangeTemplateBtn = AddButton(this, this, "&Change Template...", 220, 74, 170);
    AddLabel(this, this, "&Default format for new documents:", 8, 148, 250);
    DocFmtCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 8, 166, 200, 22);
    // Only formats that can be saved are offered as the default. If the current default is not
    // among them, this loop selects nothing.
    for (const TFormatRow& row : kFormatRows)
        if (IsSaveableFormat(row.Code)) {
            DocFmtCmbBx->AddItem(Wide(row.BoxName), row.Code);
            if (row.Code == Data.DefDocFmt)
                DocFmtCmbBx->SetItemIndex(DocFmtCmbBx->ItemCount() - 1);
        }
    // The first state is set before the handlers are attached, so opening the dialog does not run
    // the missing file check in DocFmtLstBxClick.
    DocFmtLstBx->SetItemIndex(0);
    TemplateEdt->SetText(TemplateOf(0));
    DocFmtLstBx->OnClick = [this](TComponent* s) { DocFmtLstBxClick(s); };
    ChangeTemplateBtn->OnClick = [this](TComponent* s) { ChangeTemplateBtnClick(s); };
    DocFmtCmbBx->OnChange = [this](TComponent* s) { DocFmtCmbBxChange(s); };
}

// Returns a reference into Data, so assigning to the result changes the setting. Row 0 and any
// index outside 1 to 4 give the RTF template.
std::string& TDocFmtAssocForm::TemplateOf(int formatIndex) {
    switch (formatIndex) {
    case 1: return Data.Template_DOC;
    case 2: return Data.Template_DOCX;
    case 3: return Data.Template_COD;
    case 4: return Data.Template_TXT;
    default: return Data.Template_RTF;
    }
}

void TDocFmtAssocForm::DocFmtLstBxClick(TComponent*) {
    // With no row selected the index is -1, which is treated as the first row.
    const int index = std::max(0, DocFmtLstBx->ItemIndex());
    const std::string& name = TemplateOf(index);
    TemplateEdt->SetText(name);
    const TCommandShellServices& shell = CommandShellServices();
    // Folder and name are joined as plain strings, so the folder text has to end with its own
    // separator.
    const std::string folder = shell.TemplatesFolder ? shell.TemplatesFolder() : std::string();
    if (!std::filesystem::is_regular_file(folder + name))
        ShowError("Cannot open file \"" + folder + name + "\".");
}

void TDocFmtAssocForm::ChangeTemplateBtnClick(TComponent* sender) {
    TCommandShellServices& shell = CommandShellServices();
    if (!shell.ChooseTemplateFile)
        return;
    // The chooser works on a copy, and the setting changes only if it reports success. The click
    // handler is then called to refresh the shown name and check that the file exists.
    std::string name = TemplateOf(std::max(0, DocFmtLstBx->ItemIndex()));
    if (shell.ChooseTemplateFile(name, "Choose Document Template")) {
        TemplateOf(std::max(0, DocFmtLstBx->ItemIndex())) = name;
        DocFmtLstBxClick(sender);
    }
    // Runs whether or not a template was chosen.
    if (shell.ForgetDialogFolder)
        shell.ForgetDialogFolder();
}

// Takes the code from the item data, because the combo's row numbers differ from those of
// kFormatRows.
void TDocFmtAssocForm::DocFmtCmbBxChange(TComponent*) {
    if (DocFmtCmbBx->ItemIndex() >= 0)
        Data.DefDocFmt = int32_t(DocFmtCmbBx->ItemData(DocFmtCmbBx->ItemIndex()));
}

bool ShowDocFormatsDialog(TDefDocTemplates& templates) {
    TDocFmtAssocForm form(templates);
    if (RunSmallDialog(form) != 1)
        return false;
    templates = form.Data;
    return true;
}

// --- Optional messages ---------------------------------------------------------------------------------

const std::vector<uint8_t>& TOptionalMsgForm::ListedMessages() { return kListed; }

// Answers holds one byte per message number. The top bit (0x80) means the message is not shown,
// and the low seven bits are the button kind assumed instead. So 0 means ask, and 0x82 means do
// not ask and answer with kind 2.
TOptionalMsgForm::TOptionalMsgForm(const std::vector<uint8_t>& answers) : TStdDlgForm(nullptr, 470, 360) {
    SetCaption("Optional Messages");
    Answers = answers;
    // A shorter vector is padded with 0, meaning ask, so that every listed message number can be
    // used as an index.
    if (Answers.size() < kOptionalMessageCount)
        Answers.resize(kOptionalMessageCount, 0);
    auto* intro = AddLabel(this, this,
                           "The following &messages are optional. Uncheck boxes for the options that you do not "
                           "want to be asked about:",
                           8, 8, 454, 32);
    intro->SetWordWrap(true);
    ChkLstBx = Place(new TListBox(this), this, 8, 44, 454, 220);
    Lbl2 = AddLabel(this, this,
                    "The highlighted message will not be shown. Quillane will assume that your default answer is:",
                    8, 272, 300, 32);
    Lbl2->SetWordWrap(true);
    AnswerCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 316, 276, 146, 22);

    // Long texts are cut to the list's width.
    auto* measure = new TLabel(this);
    // This hidden label serves only to measure text.
    measure->SetVisible(false);
    // A list 454 wide with items 18 high leaves 454 - 18 - 16 - 10 = 410 for the text.
    const int room = ChkLstBx->Width() - ChkLstBx->ItemHeight() - 16 - 10;
    for (uint8_t number : kListed) {
        std::string text = ListText(OptionalMessage(number).Text, false);
        auto width = [&](const std::string& t) {
            std::string escaped;
            for (char c : t)
                escaped += c == '&' ? std::string("&&") : std::string(1, c);
            // Ampersands are doubled for measuring, because a label takes a single one as an
            // accelerator mark and does not draw it.
            measure->SetCaption(escaped);
            return NeededTextWidth(*measure);
        };
        if (width(text) > room) {
            // Drops one character at a time until the rest fits together with the dots.
            while (!text.empty() && width(text + "...") > room)
                text.pop_back();
            text += "...";
        }
        // Rows are added in the order of kListed, which ByteOf and ShowAnswers rely on to get from
        // a row to its message.
        ChkLstBx->AddItem(Wide(text), number);
        ChkLstBx->SetItemChecked(ChkLstBx->ItemCount() - 1, !(Answers[number] & 0x80));
    }
    ChkLstBx->SetItemIndex(0);
    ShowAnswers();
    ChkLstBx->OnClick = [this](TComponent* s) { ChkLstBxClick(s); };
    ChkLstBx->OnItemCheck = [this](TComponent* s) { ChkLstBxClickCheck(s); };
    AnswerCmbBx->OnChange = [this](TComponent* s) { AnswerCmbBxChange(s); };
}

// Goes from list row to message number to byte. The row must be valid, so callers rule out -1
// first.
uint8_t& TOptionalMsgForm::ByteOf(int item) { return Answers[kListed[size_t(item)]]; }

// Shows the default answer controls only for an unchecked row. Having no selection counts as asked
// and hides them too.
void TOptionalMsgForm::ShowAnswers() {
    const int item = ChkLstBx->ItemIndex();
    const bool asked = item < 0 || ChkLstBx->ItemChecked(item);
    Lbl2->SetVisible(!asked);
    AnswerCmbBx->SetVisible(!asked);
    if (asked)
        return;
    AnswerCmbBx->ClearItems();
    // If the stored kind is not among the allowed ones, no entry is selected here.
    const int stored = ByteOf(item) & 0x7F;
    for (int kind : AllowedAnswers(kListed[size_t(item)])) {
        AnswerCmbBx->AddItem(Wide(WithoutAccelerator(ButtonCaption(uint8_t(kind)))), kind);
        if (kind == stored)
            AnswerCmbBx->SetItemIndex(AnswerCmbBx->ItemCount() - 1);
    }
}

void TOptionalMsgForm::ChkLstBxClick(TComponent*) { ShowAnswers(); }

void TOptionalMsgForm::ChkLstBxClickCheck(TComponent*) {
    // The row whose box was clicked, which need not be the selected one.
    const int item = ChkLstBx->CheckedIndex;
    if (item < 0 || item >= int(kListed.size()))
        return;
    uint8_t& byte = ByteOf(item);
    if (ChkLstBx->ItemChecked(item)) {
        // Checking the box also forgets the remembered answer, so unchecking it later starts again
        // from kind 0.
        byte = 0;
    } else {
        const std::vector<int> allowed = AllowedAnswers(kListed[size_t(item)]);
        int answer = byte & 0x7F;
        // An answer the message does not allow is replaced by the first allowed one. With a byte
        // of 0 and allowed kinds {1, 2}, the answer becomes 1 and the byte 0x81.
        if (std::find(allowed.begin(), allowed.end(), answer) == allowed.end() && !allowed.empty())
            answer = allowed.front();
        byte = uint8_t(answer + 0x80);
    }
    // Selects the clicked row, so that the answer controls describe the message that was just
    // changed.
    ChkLstBx->SetItemIndex(item);
    ShowAnswers();
}

void TOptionalMsgForm::AnswerCmbBxChange(TComponent*) {
    const int item = ChkLstBx->ItemIndex();
    if (item < 0 || AnswerCmbBx->ItemIndex() < 0)
        return;
    // Choosing an answer keeps the top bit set, since the combo is visible only for messages that
    // are not shown.
    ByteOf(item) = uint8_t(AnswerCmbBx->ItemData(AnswerCmbBx->ItemIndex()) + 0x80);
}

bool ShowOptionalMessagesDialog(std::vector<uint8_t>& answers) {
    TOptionalMsgForm form(answers);
    if (RunSmallDialog(form) != 1)
        return false;
    // The result may be longer than what the caller passed in, because of the padding in the
    // constructor.
    answers = form.Answers;
    return true;
}

void InstallSettingsListDialogs() {
    // The dialog edits the live options directly. They are looked up on each call, not once at
    // installation.
    CommandDialogServices().ShowDocumentFormats = [] { ShowDocFormatsDialog(Options().General.DefDocTemplates); };
    RecordSeams({"TCommandDialogServices.ShowDocumentFormats"});
}
