#pragma once

#include "foundation/ui/FormBase.h"

#include <string>

// The About box: the program's title, version and credits.
class TAboutForm : public TFormEx {
public:
    explicit TAboutForm(platform::TComponent* owner);
    platform::TLabel* Lbl;
    platform::TButton* OKBtn;
};

// The label's text.
std::string AboutText();
