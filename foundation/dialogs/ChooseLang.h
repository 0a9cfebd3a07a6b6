#pragma once

#include "foundation/text/Languages.h"
#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kLanguageNone = 1024; // the "<none>" item

// ChooseLanguage options.
constexpr uint8_t kChooseLangAddNone = 1;
constexpr uint8_t kChooseLangOkIsChoice = 2;

class TChooseLangForm : public TStdDlgForm {
public:
    TChooseLangForm(int32_t language, uint8_t options);
    platform::TListBox* LangLstBx;
    // Items below this index are the recently used languages.
    int RecentCount = 0;
    // The language of the selected item; kNoLanguage when none.
    int32_t SelectedLanguage() const;
};

// True when the dialog ended with OK and the choice differs from the given
// language (or option bit 1 is set); then the language is the chosen one,
// which also goes to the top of the history.
bool ChooseLanguage(int32_t& language, uint8_t options, const std::string& caption, int32_t helpContext);
