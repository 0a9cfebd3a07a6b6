#pragma once

#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>

namespace platform {
class TLabel;
class TRadioButton;
} // namespace platform

// "Add Word To Dictionary": how a word with capitals is written, asked
// before it joins a user dictionary. The word is 8-bit text of its language.
class TAdjustWordCaseFrm : public TStdDlgForm {
public:
    TAdjustWordCaseFrm(const std::string& word, int32_t language);

    platform::TRadioButton *RadBtn1, *RadBtn2, *RadBtn3;
    platform::TLabel *L1, *L2, *L3;
    // The word's three patterns.
    std::string LowerForm, TitleForm, UpperForm;
    // The form of the checked button.
    const std::string& ChosenForm() const;
};

// True to go on (OK, or no question needed) with the word in the chosen
// form; false when the user cancelled, the word unchanged. No question for
// one character, a word all in small letters and a word of mixed case.
bool AdjustWordCase(std::string& word, int32_t language);
