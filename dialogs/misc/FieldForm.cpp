/*
 * Runs the Field dialog and turns its state into field switch texts, for inserting one field or
 * changing several at once. The insert and modify commands pass a kind and a list of texts to
 * ShowFieldDialog, which builds the form, runs it and, once confirmed, replaces both with the new
 * values. Preset reads existing texts into the controls, FieldLstBxClick keeps the controls in
 * step with the chosen entry, and Compose writes one text per incoming text. Where the selected
 * fields disagree on a style or bookmark, nothing is selected and each field keeps its own. The
 * row number in the entry table ties all these steps together.
 */
#include "dialogs/misc/FieldForm.h"

#include "commands/CommandShellServices.h"

#include "dialogs/misc/FormPlacing.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Styles.h"
#include "editing/Bookmarks.h"
#include "editing/EditOperations.h"
#include "editing/FieldUpdates.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "foundation/base/DateTime.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/LocaleDates.h"
#include "language/DateTimeFormats.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace platform;
using namespace form_placing;

constexpr int32_t kHelpField = 8050;
constexpr int32_t kHeading1 = 1;
// Marks a field that doesn't exist yet: the constructor then skips Preset and starts on the
// remembered entry.
constexpr uint8_t kNewField = 255;
constexpr size_t kNoteCaptionLength = 24;
// Position of the extra "Use Default Numbering" item, right after the five real formats at 0 to 4.
// ComposeFieldSwitches writes a number switch only for values below 5, so choosing this item
// writes none.
constexpr int kDefaultNumbering = 5;

constexpr uint8_t kNum = kFieldOptNumber;

// The row order is the order in the list box, and other code relies on it by number: 7 and 9 are
// the path and kilobyte variants, 10 to 12 the stored dates, 22 and 23 the two style references.
// Adding or moving a row means changing those numbers too. Among rows of one kind, the plain one
// must come first, because Preset takes the first match and then moves on to the variant.
const std::array<TFieldEntry, kFieldEntryCount> kEntries{{
    {kFieldTypeTitle, "", 0, "Document Title", "The document title as found in the \"File | Properties...\" dialog"},
    {kFieldTypeSubject, "", 0, "Document Subject", "The document subject as found in the \"File | Properties...\" dialog"},
    {kFieldTypeComments, "", 0, "Document Comments", "The comments found in the \"File | Properties...\" dialog"},
    {kFieldTypeKeywords, "", 0, "Document Keywords", "The keywords found in the \"File | Properties...\" dialog"},
    {kFieldTypeAuthor, "", 0, "Document Author", "The author's name as found in the \"File | Properties...\" dialog"},
    {kFieldTypeLastSavedBy, "", 0, "Last Saved By", "The name of the user who last saved the document"},
    {kFieldTypeFileName, "", 0, "Document Filename", "The document filename (not including path)"},
    {kFieldTypeFileName, "\\p", 0, "Document Filename (including path)", "The document filename (including path)"},
    {kFieldTypeFileSize, "", kNum, "Document File Size (in bytes)", "The document size in bytes"},
    {kFieldTypeFileSize, "\\k", kNum, "Document File Size (in kilobytes)", "The document size in kilobytes"},
    {kFieldTypeCreateDate, "", kFieldOptDate, "Creation Date",
     "The date and time when the document was first saved (\"Created\" item in the \"Tools | Word Count...\" dialog)"},
    {kFieldTypeSaveDate, "", kFieldOptDate, "Last Save Date",
     "The date and time when the document was last saved (\"Modified\" item in the \"Tools | Word Count...\" dialog)"},
    {kFieldTypePrintDate, "", kFieldOptDate, "Print Date",
     "The date and time when the document was last printed (\"Last printed\" item in the \"Tools | Word Count...\" "
     "dialog)"},
    {kFieldTypeDate, "", kFieldOptDate, "Current Date", "The system current date"},
    {kFieldTypeTime, "", kFieldOptTime, "Current Time", "The system current time"},
    {kFieldTypeNumPages, "", kNum, "Page Count",
     "The document total number of pages (as found in the \"Tools | Word Count...\" dialog)"},
    {kFieldTypeNumWords, "", kNum, "Word Count",
     "The document total number of words (as found in the \"Tools | Word Count...\" dialog)"},
    {kFieldTypeNumChars, "", kNum, "Character Count",
     "The document total number of characters (as found in the \"Tools | Word Count...\" dialog)"},
    {kFieldTypePage, "", kNum, "Current Page Number", "The number of the corresponding page"},
    {kFieldTypeSection, "", kNum, "Number of Current Section", "The number of the corresponding section"},
    {kFieldTypeSectionPages, "", kNum, "Section Page Count", "The total number of pages in the current section"},
    {kFieldTypePageRef, "", kFieldOptNoCase | kNum | kFieldOptBookmark, "Page Reference",
     "Number of the page containing the bookmark specified below"},
    {kFieldTypeStyleRef, "", kFieldOptStyle | kFieldOptSearch, "Style Reference (without numbering)",
     "Contents of the closest paragraph with style as specified below (without its automatic number, if any)"},
    {kFieldTypeStyleRef, "\\n", kFieldOptStyle | kFieldOptSearch, "Style Reference (numbering only)",
     "Number of the closest paragraph with style as specified below (without its trailing periods, if any)"},
    {kFieldTypeNoteRef, "", kFieldOptNoCase, "Note Reference", "Number of a footnote or endnote"},
}};

std::string Quoted(const std::string& text) { return "\"" + EscapeFieldArgument(text) + "\""; }

// Pulls the style name out of a field's present switches; the index and numbering results are
// needed only to make the call. An empty name makes the caller leave the style argument out.
std::string OwnStyleName(TDoc& doc, std::string_view own) {
    int32_t index = -1;
    bool numbering = false;
    std::string name;
    ParseStyleRefField(TDocStyleNames(*doc.Styles), own, index, numbering, name);
    return name;
}

// The date (or time) pictures of the language, as the Date & Time dialog
// lists them, without pictures that write alike.
std::vector<std::string> LanguagePictures(int32_t language, bool dates) {
    // Without one definite language, as when the attribute is undefined or not positive, the
    // user's default language supplies the pictures.
    if (language == kUndefinedAttr || language <= 0)
        language = UserDefaultLangId();
    TDateTimeFormatInfo info = ReadDateTimeFormats(Options());
    std::vector<std::string> pictures;
    for (const TDateTimeFormatRow& row :
         ListDateTimeFormats(info.GetLangFormatInfo(language), dates ? kListDateFormats : kListTimeFormats, true))
        pictures.push_back(row.Picture);
    return pictures;
}

// The bookmark whose range starts where the mark starts and covers it.
std::string BookmarkOnMark(TDoc& doc, TObjectHandle mark) {
    TFragment range;
    // A mark with no range can't be covered by a bookmark, so the answer is an empty name, the
    // same as for no match.
    if (!MarkRange(doc, mark, range))
        return {};
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        TFragment b;
        // The two negated comparisons let through a bookmark that starts at or before the mark and
        // ends at or after it. The first such bookmark in FieldsByStart order wins.
        if (f && f->Kind == kFieldBookmark && MarkRange(doc, h, b) && !(range.Start < b.Start) &&
            !(b.End < range.End))
            return f->Instruction;
    }
    return {};
}

// Compares byte by byte. The lengths are tested first because this form of std::equal reads as
// many bytes from b as a has, and the cast to uint8_t is needed because tolower is undefined for
// negative char values.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}

int SelectedIndex(const TListBox& box) { return box.ItemIndex(); }

} // namespace

const std::array<TFieldEntry, kFieldEntryCount>& FieldEntries() { return kEntries; }

// For a bookmark field, Instruction holds the bookmark's name. Names come back in FieldsByStart
// order, which is also the order of the dialog's bookmark list.
std::vector<std::string> DocumentBookmarks(TDoc& doc) {
    std::vector<std::string> names;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        if (f && f->Kind == kFieldBookmark)
            names.push_back(f->Instruction);
    }
    return names;
}
// Both word arrays are indexed by list box position, so they must keep the order of the items
// added in the constructor. Slot 0 of the case words is empty because "Original case" writes no
// switch, while slot 0 of the number words is a real switch.
const std::array<const char*, 5> kCaseSwitchWords{"", "Upper", "Lower", "FirstCap", "Caps"};
const std::array<const char*, 5> kNumberSwitchWords{"Arabic", "alphabetic", "ALPHABETIC", "roman", "ROMAN"};

// Returns a reference to a function-local static, so one function serves for reading and writing.
// The value lasts for the run of the program and starts at the first entry.
int& RememberedFieldEntry() {
    static int entry = 0;
    return entry;
}

// Collects the parts in a fixed order and joins them with single spaces. What the entry's options
// don't allow is ignored, even if the choice holds a value for it. For entry 9 with CaseItem 0 and
// NumberItem 0 the parts are \k, \* Arabic and \* MERGEFORMAT, giving "\k \* Arabic \*
// MERGEFORMAT". The parameter own is the field's present text, used as a fallback where the user
// made no choice.
std::string ComposeFieldSwitches(const TFieldSwitchChoice& c, std::string_view own, TDoc& doc) {
    const TFieldEntry& entry = kEntries[size_t(c.Entry)];
    std::vector<std::string> parts;
    if (*entry.LeadingSwitch)
        parts.push_back(entry.LeadingSwitch);
    if (entry.Options & kFieldOptStyle) {
        // With no style selected, the field keeps the style named in its own text. This lets one
        // choice be applied to several fields that refer to different styles.
        const std::string style = c.StyleChosen ? c.Style : OwnStyleName(doc, own);
        if (!style.empty())
            parts.push_back(Quoted(style));
    }
    if ((entry.Options & kFieldOptSearch) && c.SearchFromBottom)
        parts.push_back("\\l");
    if (entry.Options & kFieldOptBookmark) {
        std::string bookmark = c.Bookmark;
        // The bookmark starts as the chosen one and is replaced by the field's own when none was
        // chosen. The two flags read along with it are dropped, since the check boxes decide
        // those.
        if (!c.BookmarkChosen) {
            bool h = false, p = false;
            ParsePageRefField(own, h, p, bookmark);
        }
        if (!bookmark.empty())
            parts.push_back(Quoted(bookmark));
    }
    if (c.Entry == kEntryPageReference) {
        if (c.Hyperlink)
            parts.push_back("\\h");
        if (c.Relative)
            parts.push_back("\\p");
    }
    if ((entry.Options & (kFieldOptDate | kFieldOptTime)) && !c.Picture.empty()) {
        std::string expanded;
        ExpandLocaleFormatTokens(c.Picture, expanded);
        parts.push_back("\\@ " + Quoted(expanded));
    }
    // Item 0 means no change of case, and the upper bound keeps the index inside the five-word
    // array.
    if (!(entry.Options & kFieldOptNoCase) && c.CaseItem > 0 && c.CaseItem < 5)
        parts.push_back(std::string("\\* ") + kCaseSwitchWords[size_t(c.CaseItem)]);
    if ((entry.Options & kFieldOptNumber) && c.NumberItem >= 0 && c.NumberItem < 5)
        parts.push_back(std::string("\\* ") + kNumberSwitchWords[size_t(c.NumberItem)]);
    if (c.Entry == kEntryNoteReference) {
        std::string bookmark = c.NoteBookmark;
        // Same fallback as for page references: each field keeps its own note bookmark unless a
        // note was picked in the dialog.
        if (!c.NoteChosen) {
            bool h = false, f = false;
            ParseNoteRefField(own, h, f, bookmark);
        }
        // The note's argument and its flags are built as one part, with a space only when
        // something stands before the flag. With a bookmark and both boxes checked the result is
        // the quoted name, then \f, then \h; with no bookmark it starts at \f.
        std::string note = bookmark.empty() ? std::string() : Quoted(bookmark);
        if (c.Formatted)
            note += note.empty() ? "\\f" : " \\f";
        if (c.Hyperlink)
            note += note.empty() ? "\\h" : " \\h";
        if (!note.empty())
            parts.push_back(note);
    }
    // Added for every entry, so the composed text is never empty.
    parts.push_back("\\* MERGEFORMAT");
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// Finds or makes the bookmark a note reference points to. An existing bookmark over the mark is
// reused, so asking twice for one note doesn't add a second. Otherwise this edits the document,
// which is why it is called from Compose, after the dialog is confirmed, and not while the user is
// still choosing. An empty result means the mark has no range.
std::string GetNoteReferenceBookmark(TDoc& doc, TObjectHandle referenceMark) {
    std::string name = BookmarkOnMark(doc, referenceMark);
    if (!name.empty())
        return name;
    const std::vector<std::string> names = DocumentBookmarks(doc);
    // Takes the lowest free number, ignoring case: if _Ref1 and _ref2 exist, the new name is
    // _Ref3. The loop must end, because the document holds a finite number of names.
    for (int n = 1;; ++n) {
        name = "_Ref" + std::to_string(n);
        if (std::none_of(names.begin(), names.end(), [&](const std::string& b) { return SameNameIgnoringCase(b, name); }))
            break;
    }
    TFragment range;
    if (!MarkRange(doc, referenceMark, range))
        return {};
    // The bookmark is put on the mark, then the selection comes back.
    TCompoundFragment selection;
    // The selection is the means of telling the bookmark command what to cover, so the user's own
    // selection and caret are copied first and put back afterwards. The keep-view flag is pushed
    // before the selection moves and popped once the command is done.
    selection.Assign(doc.Selection);
    const TTextPos caret = doc.Caret;
    doc.PushFlags(kFlagKeepView);
    doc.SetSelection(range.Start.Par, range.Start.Offset, TDoc::kSelReplace, range.End.Offset, range.End.Par);
    ExecuteCommand(doc, TAddBookmarkArgs{name});
    doc.PopFlags();
    doc.Selection.Assign(selection);
    doc.Caret = caret;
    return name;
}

// Creates the controls for every entry at once; FieldLstBxClick later shows those that fit. The
// date, time, style and bookmark lists share the same spot, which works because no table row asks
// for more than one of them. The order at the end matters: the notes are filled before Preset,
// which searches them, and FieldLstBxClick runs after Preset so that visibility and the OK button
// match the final entry.
TFieldForm::TFieldForm(TDoc& doc, uint8_t kind, const std::vector<std::string>& switchTexts)
    : TStdDlgForm(nullptr, 560, 360), m_doc(doc), m_texts(switchTexts), m_kind(kind) {
    SetCaption("Field");
    SetHelpContext(kHelpField);
    AddLabel(this, "&Fields:", 8, 8, 220);
    FieldLstBx = Place(new TListBox(this), this, 8, 26, 230, 290);
    for (const TFieldEntry& e : kEntries)
        FieldLstBx->AddItem(Wide(e.Caption));
    AddLabel(this, "Description", 248, 8, 300);
    DescLbl = AddLabel(this, "", 248, 26, 304);
    DescLbl->SetWordWrap(true);
    DescLbl->SetHeight(44);

    FormattingLbl = AddLabel(this, "Formatting", 248, 78, 140);
    CaseLstBx = Place(new TListBox(this), this, 248, 96, 140, 90);
    for (const char16_t* c : {u"Original case", u"Uppercase", u"Lowercase", u"First capital", u"Title case"})
        CaseLstBx->AddItem(c);
    CaseLstBx->SetItemIndex(0);
    NumberLstBx = Place(new TListBox(this), this, 398, 96, 154, 100);
    for (const char16_t* c : {u"1, 2, 3, 4, 5, ...", u"a, b, c, d, e, ...", u"A, B, C, D, E, ...",
                              u"i, ii, iii, iv, v, ...", u"I, II, III, IV, V, ..."})
        NumberLstBx->AddItem(c);
    NumberLstBx->SetItemIndex(0);

    const int32_t language = doc.CurCharFormat[kCharLanguage];
    m_datePictures = LanguagePictures(language, true);
    m_timePictures = LanguagePictures(language, false);
    DateLstBx = Place(new TListBox(this), this, 248, 200, 304, 110);
    TimeLstBx = Place(new TListBox(this), this, 248, 200, 304, 110);
    // The time samples are made once, from a single reading of the clock. The date list stays
    // empty here, because its sample date depends on the entry and FieldLstBxClick fills it.
    const TDateTime now = Now();
    for (const std::string& p : m_timePictures) {
        std::string shown;
        FormatLocaleDateTime(p, kLocaleUserDefault, shown, now);
        TimeLstBx->AddItem(Wide(shown));
    }
    TimeLstBx->SetItemIndex(m_timePictures.empty() ? -1 : 0);

    StyleLstBx = Place(new TListBox(this), this, 248, 200, 304, 80);
    // The pairs sort by display name and carry the style's index along, so the built-in heading
    // can still be recognised after sorting. Its row becomes the first selection; if it isn't
    // found, heading stays -1 and nothing is selected.
    std::vector<std::pair<std::string, int32_t>> styles;
    for (int32_t i = 0; i < doc.Styles->Count(); ++i)
        styles.push_back({(*doc.Styles)[i].DisplayName, i});
    std::sort(styles.begin(), styles.end());
    int heading = -1;
    for (const auto& [name, index] : styles) {
        if (index == doc.Styles->IndexOfBuiltIn(kHeading1))
            heading = StyleLstBx->ItemCount();
        StyleLstBx->AddItem(Wide(name), index);
    }
    StyleLstBx->SetItemIndex(heading);
    SearchCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 400, 286, 152, 22);
    SearchCmbBx->AddItem(u"top");
    SearchCmbBx->AddItem(u"bottom");
    SearchCmbBx->SetItemIndex(0);

    BookmarkLstBx = Place(new TListBox(this), this, 248, 200, 304, 80);
    for (const std::string& b : DocumentBookmarks(doc))
        BookmarkLstBx->AddItem(Wide(b));
    BookmarkLstBx->SetItemIndex(BookmarkLstBx->ItemCount() ? 0 : -1);
    HyperlinkChkBx = Place(new TCheckBox(this), this, 248, 286, 140, 20);
    HyperlinkChkBx->SetText("Insert as &hyperlink");
    RelativeChkBx = Place(new TCheckBox(this), this, 398, 286, 154, 20);
    RelativeChkBx->SetText("Display &relative position");
    RelativeChkBx->SetEnabled(!doc.IsEditingHeaderFooter());

    NoteKindLbl = AddLabel(this, "Reference to:", 248, 78, 90);
    NoteKindCmbBx = Place(new TComboBox(this, TComboStyle::DropDownList), this, 340, 76, 120, 22);
    NoteKindCmbBx->AddItem(u"footnote");
    NoteKindCmbBx->AddItem(u"endnote");
    NoteKindCmbBx->SetItemIndex(0);
    NoteLbl = AddLabel(this, "Footnotes:", 248, 104, 200);
    NoteLstBx = Place(new TListBox(this), this, 248, 122, 304, 150);
    FormattedChkBx = Place(new TCheckBox(this), this, 248, 286, 140, 20);
    FormattedChkBx->SetText("Insert for&matted");
    FillNotes();

    // Clamping keeps the remembered number inside the table before it is used as a row.
    const int remembered = std::clamp(RememberedFieldEntry(), 0, kFieldEntryCount - 1);
    FieldLstBx->SetItemIndex(remembered);
    if (m_kind != kNewField)
        Preset();
    FieldLstBxClick(FieldLstBx);

    FieldLstBx->OnClick = [this](TComponent* s) { FieldLstBxClick(s); };
    FieldLstBx->OnDblClick = [this](TComponent* s) { DlgButtonClick(s); };
    NumberLstBx->OnClick = [this](TComponent*) { m_numberChosen = true; };
    // Changing between footnotes and endnotes refills the list, so the OK button has to be worked
    // out again from the new list.
    NoteKindCmbBx->OnChange = [this](TComponent* s) {
        ShowNotes();
        FieldLstBxClick(s);
    };
    NoteLstBx->OnClick = [this](TComponent* s) { FieldLstBxClick(s); };
}

// Gathers the document's note references into m_notes, footnotes at 0 and endnotes at 1, each with
// a caption made from the note's text and its page. The handle kept is that of the reference in
// the text, not of the note itself, because the bookmark is later placed on the reference. A
// reference whose note can't be found is listed with the footnotes.
void TFieldForm::FillNotes() {
    // The page numbers in the captions come from resolved positions, so the layout has to be
    // brought up to date before any position is looked up.
    m_doc.RepaginateAll();
    for (TObjectHandle h : m_doc.FieldsByStart()) {
        const TField* ref = m_doc.Fields.Get(h);
        if (!ref || ref->Kind != kFieldNoteReference)
            continue;
        const TField* note = m_doc.Fields.Get(ref->Note);
        std::string caption;
        TFragment text;
        if (note && MarkRange(m_doc, ref->Note, text)) {
            // Only the note's first paragraph is used, up to but not including its last character.
            const int32_t par = text.Start.Par;
            std::u16string body;
            m_doc.FragmentTextW(TFragment{{par, 0, 0, 0}, {par, m_doc.Par(par).CharCount() - 1, 0, 0}},
                                TDoc::TLineMode::SingleLine, body);
            // Past the note's own number; a field there gives no caption.
            bool startsWithField = false;
            for (TObjectHandle f : m_doc.FieldsByStart()) {
                const TField* field = m_doc.Fields.Get(f);
                if (field && field->Kind == kFieldOrdinary && field->StartPar == par && field->StartOffset <= 1)
                    startsWithField = true;
            }
            // A leading control character is dropped so that it doesn't show in the caption.
            if (!body.empty() && body.front() < 32)
                body.erase(body.begin());
            caption = startsWithField ? std::string() : Narrow(body);
        }
        // A note with its own mark shows that mark in brackets before the text, and the mark
        // counts towards the length limit below.
        if (!ref->Automatic && !ref->NumberText.empty())
            caption = "[" + ref->NumberText + "] " + caption;
        while (!caption.empty() && uint8_t(caption.back()) <= ' ')
            caption.pop_back();
        while (!caption.empty() && uint8_t(caption.front()) <= ' ')
            caption.erase(caption.begin());
        // Trimming comes before this cut, so blanks at the ends don't use up the limit. A caption
        // of 30 bytes keeps its first 24 and gets three dots; one of exactly 24 stays whole. The
        // page is added afterwards and is never cut off.
        if (caption.size() > kNoteCaptionLength)
            caption = caption.substr(0, kNoteCaptionLength) + "...";
        TTextPos pos{ref->StartPar, ref->StartOffset, 0, 0};
        m_doc.ResolvePosition(pos, false);
        // Page counts from zero, so 2 is shown as page 3.
        caption += " (page " + std::to_string(pos.Page + 1) + ")";
        m_notes[note && note->Endnote ? 1 : 0].push_back({Wide(caption), h});
    }
    ShowNotes();
}

// Rebuilds the list and its heading for the kind chosen in the combo box. Code that changes the
// combo box must call this afterwards, as Preset does.
void TFieldForm::ShowNotes() {
    NoteLstBx->ClearItems();
    for (const TNoteItem& item : ShownNotes())
        NoteLstBx->AddItem(item.Caption);
    NoteLbl->SetCaption(NoteKindCmbBx->ItemIndex() == 1 ? "Endnotes:" : "Footnotes:");
}

// With nothing selected the list box gives -1, which becomes entry 0, so the result can index the
// table directly.
int TFieldForm::Entry() const { return std::clamp(FieldLstBx->ItemIndex(), 0, kFieldEntryCount - 1); }

// Sets the controls from the fields being changed. Styles and bookmarks are compared across all
// the texts, while the dates, numbering, case and check boxes are taken from the first text alone.
// A kind that isn't in the table leaves the dialog on the remembered entry.
void TFieldForm::Preset() {
    const std::string first = m_texts.empty() ? std::string() : m_texts.front();
    int entry = -1;
    for (int i = 0; i < kFieldEntryCount; ++i)
        if (kEntries[size_t(i)].Kind == m_kind) {
            entry = i;
            break;
        }
    if (entry < 0)
        return;
    if (m_kind == kFieldTypeFileName && first.find("\\p") != std::string::npos)
        entry = 7;
    if (m_kind == kFieldTypeFileSize && first.find("\\k") != std::string::npos)
        entry = 9;
    if (m_kind == kFieldTypeStyleRef) {
        int32_t index = -1;
        bool numbering = false;
        std::string name;
        ParseStyleRefField(TDocStyleNames(*m_doc.Styles), first, index, numbering, name);
        entry = numbering ? 23 : 22;
        std::string common;
        bool agree = true;
        for (size_t i = 0; i < m_texts.size(); ++i) {
            ParseStyleRefField(TDocStyleNames(*m_doc.Styles), m_texts[i], index, numbering, name);
            if (i == 0)
                common = name;
            else if (name != common)
                agree = false;
        }
        // The constructor selected a heading style, which has to be cleared first: if the fields
        // name different styles, an empty selection makes ComposeFieldSwitches keep each field's
        // own.
        StyleLstBx->SetItemIndex(-1);
        if (agree)
            for (int i = 0; i < StyleLstBx->ItemCount(); ++i)
                if (Narrow(StyleLstBx->ItemText(i)) == common)
                    StyleLstBx->SetItemIndex(i);
    }
    if (m_kind == kFieldTypePageRef || m_kind == kFieldTypeNoteRef) {
        std::string common;
        bool agree = true, h0 = false, x0 = false;
        for (size_t i = 0; i < m_texts.size(); ++i) {
            bool h = false, x = false;
            std::string bookmark;
            if (m_kind == kFieldTypePageRef)
                ParsePageRefField(m_texts[i], h, x, bookmark);
            else
                ParseNoteRefField(m_texts[i], h, x, bookmark);
            if (i == 0) {
                common = bookmark;
                h0 = h;
                x0 = x;
            } else if (bookmark != common) {
                agree = false;
            }
        }
        HyperlinkChkBx->SetChecked(h0);
        (m_kind == kFieldTypePageRef ? RelativeChkBx : FormattedChkBx)->SetChecked(x0);
        if (m_kind == kFieldTypePageRef) {
            BookmarkLstBx->SetItemIndex(-1);
            if (agree)
                for (int i = 0; i < BookmarkLstBx->ItemCount(); ++i)
                    if (Narrow(BookmarkLstBx->ItemText(i)) == common)
                        BookmarkLstBx->SetItemIndex(i);
        } else if (agree && !common.empty()) {
            for (int kindIndex = 0; kindIndex < 2; ++kindIndex)
                for (size_t i = 0; i < m_notes[size_t(kindIndex)].size(); ++i)
                    if (SameNameIgnoringCase(BookmarkOnMark(m_doc, m_notes[size_t(kindIndex)][i].Reference), common)) {
                        // The combo box is switched before ShowNotes, which reads it, and the row
                        // is selected last because ShowNotes clears the list.
                        NoteKindCmbBx->SetItemIndex(kindIndex);
                        ShowNotes();
                        NoteLstBx->SetItemIndex(int(i));
                    }
        }
    }
    const uint8_t options = kEntries[size_t(entry)].Options;
    if (options & (kFieldOptDate | kFieldOptTime)) {
        const std::string picture = DateFormatSwitch(first);
        const std::vector<std::string>& pictures = options & kFieldOptDate ? m_datePictures : m_timePictures;
        const auto it = std::find(pictures.begin(), pictures.end(), picture);
        if (it != pictures.end())
            (options & kFieldOptDate ? DateLstBx : TimeLstBx)->SetItemIndex(int(it - pictures.begin()));
    }
    if (options & kFieldOptNumber) {
        const int32_t style = NumberStyleFromSwitches(first, -1);
        int item = -1;
        for (int i = 1; i < 5; ++i)
            if (first.find(kNumberSwitchWords[size_t(i)]) != std::string::npos && item < 0)
                item = i;
        (void)style;
        m_numberChosen = item > 0 || !(entry == kEntryPageNumber || entry == kEntryPageReference);
        NumberLstBx->SetItemIndex(item > 0 ? item : 0);
    }
    if (!(options & kFieldOptNoCase)) {
        // The word that stands earliest in the text wins, whatever its place in the array. In "\*
        // Lower \* Upper", Lower is found at 3 and Upper at 12, so item 2 is selected. With no
        // match, item 0 keeps the original case.
        size_t best = std::string::npos;
        int item = 0;
        for (int i = 1; i < 5; ++i) {
            const size_t at = first.find(kCaseSwitchWords[size_t(i)]);
            if (at != std::string::npos && at < best) {
                best = at;
                item = i;
            }
        }
        CaseLstBx->SetItemIndex(item);
    }
    FieldLstBx->SetItemIndex(entry);
}

// Brings the whole form in line with the chosen entry: description, visible controls, the extra
// numbering item, the date samples and the OK button. The sender is ignored, so the constructor
// and the note controls can call it as well as the field list.
void TFieldForm::FieldLstBxClick(TComponent*) {
    const int entry = Entry();
    const TFieldEntry& e = kEntries[size_t(entry)];
    DescLbl->SetCaption(std::string(e.Description) + ".");
    const bool caseShown = !(e.Options & kFieldOptNoCase);
    FormattingLbl->SetVisible(caseShown || (e.Options & kFieldOptNumber));
    CaseLstBx->SetVisible(caseShown);
    NumberLstBx->SetVisible(e.Options & kFieldOptNumber);
    const bool defaultItem = entry == kEntryPageNumber || entry == kEntryPageReference;
    const bool hasDefault = NumberLstBx->ItemCount() > kDefaultNumbering;
    // The extra item exists only while one of the two page entries is chosen. It is selected on
    // arrival unless the user has already picked a format, which m_numberChosen records.
    if (defaultItem && !hasDefault) {
        NumberLstBx->AddItem(u"Use Default Numbering");
        if (!m_numberChosen)
            NumberLstBx->SetItemIndex(kDefaultNumbering);
    } else if (!defaultItem && hasDefault) {
        // The index is read before the items are replaced. If it pointed at the removed item it
        // becomes -1, and the check below then falls back to the first format.
        const int index = NumberLstBx->ItemIndex();
        std::vector<TListItem> items = NumberLstBx->Items();
        items.pop_back();
        NumberLstBx->SetItems(items);
        NumberLstBx->SetItemIndex(index >= kDefaultNumbering ? -1 : index);
    }
    if (NumberLstBx->ItemIndex() < 0)
        NumberLstBx->SetItemIndex(0);
    DateLstBx->SetVisible(e.Options & kFieldOptDate);
    TimeLstBx->SetVisible(e.Options & kFieldOptTime);
    StyleLstBx->SetVisible(e.Options & kFieldOptStyle);
    SearchCmbBx->SetVisible(e.Options & kFieldOptSearch);
    BookmarkLstBx->SetVisible(e.Options & kFieldOptBookmark);
    HyperlinkChkBx->SetVisible(entry == kEntryPageReference || entry == kEntryNoteReference);
    RelativeChkBx->SetVisible(entry == kEntryPageReference);
    const bool notes = entry == kEntryNoteReference;
    for (TControl* c : std::initializer_list<TControl*>{NoteKindLbl, NoteKindCmbBx, NoteLbl, NoteLstBx, FormattedChkBx})
        c->SetVisible(notes);
    if (e.Options & kFieldOptDate) {
        // Each picture shown on the date the field would show.
        TDateTime sample = Now();
        const TDocProps& p = m_doc.Props;
        // A stored date of zero counts as not set, for instance in a document that was never
        // printed; the samples then use the present time, as they do for entry 13.
        const TDateTime stored = entry == 10 ? p.Created : entry == 11 ? p.Saved : entry == 12 ? p.Printed : 0;
        if (stored != 0)
            sample = stored;
        // Refilling would lose the selection, so the row is remembered and set again. Rows stand
        // for pictures, not dates, so the same row still means the same picture after the sample
        // date changes.
        const int index = DateLstBx->ItemIndex();
        DateLstBx->ClearItems();
        for (const std::string& picture : m_datePictures) {
            std::string shown;
            FormatLocaleDateTime(picture, kLocaleUserDefault, shown, sample);
            DateLstBx->AddItem(Wide(shown));
        }
        DateLstBx->SetItemIndex(index >= 0 ? index : (m_datePictures.empty() ? -1 : 0));
    }
    if (TDlgButton* ok = ButtonRow->ButtonsByKind[kDlgOK])
        ok->SetEnabled(CanConfirm());
}

// Decides whether OK may be used. A page reference needs at least one bookmark in the document. A
// note reference needs a selected note, except when several fields are being changed, because each
// can then keep its own.
bool TFieldForm::CanConfirm() const {
    const int entry = Entry();
    if ((kEntries[size_t(entry)].Options & kFieldOptBookmark) && BookmarkLstBx->ItemCount() == 0)
        return false;
    if (entry == kEntryNoteReference && NoteLstBx->ItemIndex() < 0 && m_texts.size() <= 1)
        return false;
    return true;
}

// Reads the controls into a plain record without touching the document. The chosen note is left
// out, since finding its bookmark may add one; Compose fills that in. An unselected style or
// bookmark is recorded as not chosen, which is different from an empty name.
TFieldSwitchChoice TFieldForm::Choice() {
    TFieldSwitchChoice c;
    c.Entry = Entry();
    const int style = SelectedIndex(*StyleLstBx);
    c.StyleChosen = style >= 0;
    if (c.StyleChosen)
        c.Style = Narrow(StyleLstBx->ItemText(style));
    c.SearchFromBottom = SearchCmbBx->ItemIndex() == 1;
    const int bookmark = SelectedIndex(*BookmarkLstBx);
    c.BookmarkChosen = bookmark >= 0;
    if (c.BookmarkChosen)
        c.Bookmark = Narrow(BookmarkLstBx->ItemText(bookmark));
    c.Hyperlink = HyperlinkChkBx->Checked();
    c.Relative = RelativeChkBx->Checked();
    const uint8_t options = kEntries[size_t(c.Entry)].Options;
    // The list shows formatted samples, so the row is used to fetch the picture behind it from the
    // parallel vector.
    if (options & kFieldOptDate && DateLstBx->ItemIndex() >= 0)
        c.Picture = m_datePictures[size_t(DateLstBx->ItemIndex())];
    if (options & kFieldOptTime && TimeLstBx->ItemIndex() >= 0)
        c.Picture = m_timePictures[size_t(TimeLstBx->ItemIndex())];
    c.CaseItem = std::max(0, CaseLstBx->ItemIndex());
    c.NumberItem = NumberLstBx->ItemIndex();
    c.Formatted = FormattedChkBx->Checked();
    return c;
}

std::vector<std::string> TFieldForm::Compose() {
    TFieldSwitchChoice c = Choice();
    // The bookmark is looked up or created once, before the loop, and then shared by all the
    // fields.
    if (c.Entry == kEntryNoteReference && NoteLstBx->ItemIndex() >= 0) {
        c.NoteChosen = true;
        c.NoteBookmark = GetNoteReferenceBookmark(m_doc, ShownNotes()[size_t(NoteLstBx->ItemIndex())].Reference);
    }
    std::vector<std::string> result;
    // One result per incoming text, in the same order, so callers can match results to their
    // fields by position.
    for (const std::string& own : m_texts)
        result.push_back(ComposeFieldSwitches(c, own, m_doc));
    return result;
}

void TFieldForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    // A double click arrives with the list box as sender, so the cast gives null and the check
    // below still applies. Cancel leaves early because it must work whatever is selected.
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    // A disabled OK reached by a double click or the default key does nothing.
    if (!CanConfirm())
        SetModalResult(0);
}

// Both reference parameters are input and output. They keep their old values when the function
// returns false, and the remembered entry changes only after a confirmed dialog.
bool ShowFieldDialog(TDoc& doc, uint8_t& kind, std::vector<std::string>& switchTexts) {
    TFieldForm form(doc, kind, switchTexts);
    if (RunSmallDialog(form) != 1 || !form.CanConfirm())
        return false;
    kind = kEntries[size_t(form.Entry())].Kind;
    switchTexts = form.Compose();
    RememberedFieldEntry() = form.Entry();
    return true;
}

void RunInsertFieldCommand(TDoc& doc) {
    uint8_t kind = kNewField;
    // The list holds one empty text rather than nothing, because Compose produces one result for
    // each text it is given.
    std::vector<std::string> texts{std::string()};
    if (!ShowFieldDialog(doc, kind, texts) || texts.empty())
        return;
    ExecuteCommand(doc, TInsertFieldArgs{kind, texts.front()});
}

// Drops the field's leading word and returns what follows it. In " PAGE  \* roman" the word starts
// at 1, the next blank is at 5 and the rest starts at 7, giving "\* roman". A text with only
// blanks, or with nothing after the word, gives an empty string.
std::string FieldArgumentText(const std::string& instruction) {
    size_t at = instruction.find_first_not_of(' ');
    if (at == std::string::npos)
        return {};
    at = instruction.find(' ', at);
    if (at == std::string::npos)
        return {};
    at = instruction.find_first_not_of(' ', at);
    return at == std::string::npos ? std::string() : instruction.substr(at);
}

void RunModifyFieldCommand(TDoc& doc) {
    const TCommandShellServices& shell = CommandShellServices();
    // The handler that finds the fields may not be set; that is treated like finding no fields,
    // and the command does nothing.
    const std::vector<uint32_t> fields = shell.ContextFields ? shell.ContextFields(doc) : std::vector<uint32_t>{};
    if (fields.empty())
        return;
    const TField* first = doc.Fields.Get(fields.front());
    if (!first)
        return;
    // The first field's type decides which entry the dialog opens on, and the type chosen there is
    // passed on for the whole list.
    uint8_t kind = static_cast<uint8_t>(first->Type);
    std::vector<std::string> texts;
    for (const uint32_t handle : fields) {
        const TField* field = doc.Fields.Get(handle);
        // A handle without a field still adds an empty text, so that texts and fields keep the
        // same length and order for the command below.
        texts.push_back(field ? FieldArgumentText(field->Instruction) : std::string());
    }
    if (!ShowFieldDialog(doc, kind, texts))
        return;
    ExecuteCommand(doc, TChangeFieldPropertiesArgs{fields, kind, texts});
}
