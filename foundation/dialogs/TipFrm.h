#pragma once

#include "foundation/pictures/Graphics.h"
#include "foundation/system/Help.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/RichViewer.h"
#include "platform/PaintBox.h"

#include <functional>
#include <string>

// "Quillane Tips": one tip at a time with back-and-forth navigation and a
// link from a tip to its help page.
class TTipForm : public TFormEx {
public:
    // Fetches the first tip from the tip manager.
    TTipForm();

    platform::TButton* NextBtn;
    platform::TButton* PrevBtn;
    platform::TButton* DetailsBtn;
    platform::TButton* CloseBtn;
    platform::TCheckBox* StartUpChkBx;
    const TTip& Tip() const { return m_tip; }
    const TRichViewer& Viewer() const { return m_viewer; }

    // The strip above the tip: the bulb and "Did you know that ...".
    void PaintHeader(platform::TDeviceContext& canvas, const platform::TRect& rect);
    const TBitmap& Bulb() const { return m_bulb; }
    platform::TPaintBox* ViewerBox() const { return m_box; }

    void Next();
    void Previous();
    void Details();

private:
    platform::TButton* AddButton(const std::string& caption, int left, int top, std::function<void()> click);
    void ShowTip();

    TRichViewer m_viewer;
    platform::TPaintBox* m_box;
    TBitmap m_bulb;
    TTip m_tip;
};

// The tips window, modal; stores "Show tips at startup" into the options.
void ShowTips();
