/*
 * Builds the About box in code: a framed picture at the left, the credits text beside it and an OK
 * button below. The constructor loads the picture before it sets the paint handler that draws it,
 * and fills the label from AboutText.
 */
#include "foundation/dialogs/About.h"

#include "foundation/drawing/Colors.h"
#include "foundation/drawing/Drawing.h"
#include "foundation/pictures/ResourcePictures.h"

#include <cstdio>

std::string AboutText() {
    char version[64];
    std::snprintf(version, sizeof version, "(version %s)", "1.6.6.4");
    char cipher[64];
    std::snprintf(cipher, sizeof cipher, "Cipher strength: %d-bit", 256);
    return std::string("Quillane Word Processor\n") + version + "\n\n" + cipher +
           "\n\nEncryption: the PC1 cipher algorithm.\n\n"
           "This software is based in part on the work of the Independent JPEG Group.\n\n"
           "zlib compression library by Jean-loup Gailly and Mark Adler.";
}

TAboutForm::TAboutForm(platform::TComponent* owner) : TFormEx(owner) {
    Position = TFormPosition::ScreenCenter;
    SetCaption("About Quillane");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetBounds(0, 0, 424, 319);
    m_picture = LoadResourceJpeg("ABOUT");
    PictureBox = new platform::TPaintBox(this);
    PictureBox->SetParent(this);
    PictureBox->SetBounds(9, 9, 122, 302);
    PictureBox->Color = SystemColor(TSystemColor::Window);
    PictureBox->OnPaint = [this](platform::TPaintBox& box, platform::TDeviceContext& dc) {
        // Drawn at 1, 1 so that the one-pixel frame along the box's edge does not cover it; that
        // leaves 120 by 300 for the picture.
        DrawBitmap(dc, 1, 1, m_picture);
        Draw3DFrame(dc, {0, 0, box.Width(), box.Height()}, RgbColor(192, 192, 192), RgbColor(64, 64, 64));
    };
    Lbl = new platform::TLabel(this);
    Lbl->SetParent(this);
    Lbl->SetBounds(151, 10, 263, 230);
    Lbl->SetWordWrap(true);
    // Works on a copy of the label's font, so only the face name changes.
    platform::TFontSpec font = Lbl->Font();
    font.Name = "Arial";
    Lbl->SetFont(font);
    Lbl->SetCaption(AboutText());
    OKBtn = new platform::TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetCaption("OK");
    // The right edge is 339 + 75 = 414, in line with the label's 151 + 263.
    OKBtn->SetBounds(424 - 85, 319 - 34, 75, 24);
    OKBtn->SetDefault(true);
    OKBtn->SetCancel(true);
    OKBtn->ModalResult = 1;
}
