#pragma once

// The Document Properties dialog and the Default Language dialog: both edit
// settings that belong to the document as a whole.

#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>
#include <vector>

class TDoc;
struct TDocProps;
namespace platform {
class TCheckBox;
class TComboBox;
class TEdit;
class TMemo;
} // namespace platform

// The longest text each property keeps, in characters.
constexpr size_t kMaxDocPropLength = 2048;

class TDocPropsForm : public TStdDlgForm {
public:
    explicit TDocPropsForm(const TDocProps& props);
    platform::TEdit* TitleEdt;
    platform::TEdit* SubjectEdt;
    platform::TEdit* AuthorEdt;
    platform::TEdit* KeywordsEdt;
    platform::TMemo* CommentsMemo;
    // The five edited strings written into the record; the others stay.
    void StoreInto(TDocProps& props) const;
};

// True on OK, with title, subject, author, keywords and comments written back.
bool ShowDocPropertiesDialog(TDocProps& props);
// The command's form: on OK the document is marked modified.
bool EditDocumentProperties(TDoc& doc);

// The language id that stands for "<none>" in the language list.
constexpr int32_t kNeutralLanguage = 1024;

class TDefLangForm : public TStdDlgForm {
public:
    explicit TDefLangForm(TDoc& doc);
    TDoc& Doc;
    platform::TCheckBox* AssocChkBx;
    platform::TComboBox* LangCmbBx;
    platform::TButton* DefaultBtn;
    // The language the dialog stands at: the chosen one, or none when the
    // box is unchecked.
    int32_t Choice() const;
    // Runs the change of the default language on the document as one step.
    void ApplyChoice();
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void RefreshControls();
    // The recently used languages that head the list.
    size_t m_historyCount = 0;
};

// Shows the Default Language dialog for the document; true on OK.
bool ShowDefaultLanguageDialog(TDoc& doc);
// The document's default language; kNoLanguage when it has none.
int32_t DocumentDefaultLanguage(const TDoc& doc);
