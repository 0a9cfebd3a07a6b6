#pragma once

#include "foundation/pictures/Graphics.h"
#include "foundation/ui/FormBase.h"
#include "platform/PaintBox.h"

#include <string>

// The About box: the program's title, version and credits.
class TAboutForm : public TFormEx {
public:
    explicit TAboutForm(platform::TComponent* owner);
    platform::TLabel* Lbl;
    platform::TButton* OKBtn;
    // The picture at the left with its frame, one pixel outside it.
    platform::TPaintBox* PictureBox;
    const TBitmap& Picture() const { return m_picture; }

private:
    TBitmap m_picture;
};

// The label's text.
std::string AboutText();
