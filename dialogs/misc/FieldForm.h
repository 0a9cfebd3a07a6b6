#pragma once

#include "document/Line.h"
#include "foundation/ui/FormBase.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDoc;

// Option bits of the field entries.
enum TFieldEntryOption : uint8_t {
    kFieldOptNoCase = 1,
    kFieldOptNumber = 2,
    kFieldOptDate = 4,
    kFieldOptTime = 8,
    kFieldOptStyle = 16,
    kFieldOptSearch = 32,
    kFieldOptBookmark = 64,
};

struct TFieldEntry {
    uint8_t Kind;
    const char* LeadingSwitch; // empty for none
    uint8_t Options;
    const char* Caption;
    const char* Description;
};
constexpr int kFieldEntryCount = 25;
constexpr int kEntryPageNumber = 18;
constexpr int kEntryPageReference = 21;
constexpr int kEntryNoteReference = 24;
const std::array<TFieldEntry, kFieldEntryCount>& FieldEntries();

// The switch words of the case and number lists, by list index (0 adds none).
extern const std::array<const char*, 5> kCaseSwitchWords;
extern const std::array<const char*, 5> kNumberSwitchWords;

// What the dialog's controls say, for composing one field's switch text.
struct TFieldSwitchChoice {
    int Entry = 0;
    bool StyleChosen = false;
    std::string Style;
    bool SearchFromBottom = false;
    bool BookmarkChosen = false;
    std::string Bookmark;
    bool Hyperlink = false;
    bool Relative = false;
    std::string Picture;  // the date or time picture, tokens expanded
    int CaseItem = 0;     // 0 original case
    int NumberItem = 0;   // 5: the default numbering
    bool NoteChosen = false;
    std::string NoteBookmark;
    bool Formatted = false;
};

// The document's bookmark names in text order.
std::vector<std::string> DocumentBookmarks(TDoc& doc);

// The switch text of one field; `own` is that field's current text, whose
// style or bookmark stays where the dialog chose none.
std::string ComposeFieldSwitches(const TFieldSwitchChoice& choice, std::string_view own, TDoc& doc);

// The bookmark over a note reference mark: the one already there, else a new
// "_Ref<n>" with the lowest free number, added as its own operation.
std::string GetNoteReferenceBookmark(TDoc& doc, TObjectHandle referenceMark);

// "Field".
class TFieldForm : public TStdDlgForm {
public:
    TFieldForm(TDoc& doc, uint8_t kind, const std::vector<std::string>& switchTexts);

    int Entry() const;
    // The composed switch texts, one per given text.
    std::vector<std::string> Compose();
    bool CanConfirm() const;

    platform::TListBox* FieldLstBx;
    platform::TLabel* DescLbl;
    platform::TLabel* FormattingLbl;
    platform::TListBox* CaseLstBx;
    platform::TListBox* NumberLstBx;
    platform::TListBox* DateLstBx;
    platform::TListBox* TimeLstBx;
    platform::TListBox* StyleLstBx;
    platform::TComboBox* SearchCmbBx;
    platform::TListBox* BookmarkLstBx;
    platform::TCheckBox* HyperlinkChkBx;
    platform::TCheckBox* RelativeChkBx;
    platform::TLabel* NoteKindLbl;
    platform::TComboBox* NoteKindCmbBx;
    platform::TLabel* NoteLbl;
    platform::TListBox* NoteLstBx;
    platform::TCheckBox* FormattedChkBx;

    void FieldLstBxClick(platform::TComponent* sender);
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    struct TNoteItem {
        std::u16string Caption;
        TObjectHandle Reference;
    };
    void Preset();
    void FillNotes();
    void ShowNotes();
    const std::vector<TNoteItem>& ShownNotes() const { return m_notes[size_t(std::max(0, NoteKindCmbBx->ItemIndex()))]; }
    TFieldSwitchChoice Choice();

    TDoc& m_doc;
    std::vector<std::string> m_texts;
    uint8_t m_kind;
    bool m_numberChosen = false;
    std::vector<std::string> m_datePictures;
    std::vector<std::string> m_timePictures;
    std::array<std::vector<TNoteItem>, 2> m_notes;
};

// The entry chosen last, kept while the program runs.
int& RememberedFieldEntry();

// True on OK: the kind becomes the chosen entry's and every text its new
// switch text. One empty text with kind 255 asks for a new field.
bool ShowFieldDialog(TDoc& doc, uint8_t& kind, std::vector<std::string>& switchTexts);

// Insert Field: the dialog, then the field as one operation.
void RunInsertFieldCommand(TDoc& doc);
// Modify field properties: the fields under the context menu in the dialog
// with the first one's type, changed as one operation.
void RunModifyFieldCommand(TDoc& doc);
// The instruction without its keyword.
std::string FieldArgumentText(const std::string& instruction);
