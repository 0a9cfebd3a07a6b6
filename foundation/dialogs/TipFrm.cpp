/*
 * Shows one tip at a time in a modal window. The tip manager puts a tip into m_tip, and ShowTip
 * then hands its text to the viewer and sets the buttons to match, so a change of m_tip has to be
 * followed by ShowTip. The viewer draws through the paint box: the box's paint handler calls it,
 * and its repaint requests invalidate the box.
 */
#include "foundation/dialogs/TipFrm.h"

#include "foundation/drawing/Colors.h"
#include "foundation/pictures/ResourcePictures.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/SystemInfo.h"
#include "platform/FontEngine.h"

TTipForm::TTipForm() : TFormEx(nullptr) {
    Position = TFormPosition::ScreenCenter;
    SetCaption("Quillane Tips");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetBounds(0, 0, 490, 260);
    auto* bevel = new platform::TPanel(this);
    bevel->SetParent(this);
    bevel->SetBounds(10, 10, 354, 221);
    m_box = new platform::TPaintBox(this);
    m_box->SetParent(this);
    // Two pixels inside the bevel on each side: 354 - 4 = 350 and 221 - 4 = 217. The viewer's
    // bounds below must keep the same size; they start at 0, 0 because it paints in the box's
    // coordinates.
    m_box->SetBounds(12, 12, 350, 217);
    m_box->OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) { m_viewer.Paint(dc); };
    NextBtn = AddButton("&Next Tip", 374, 10, [this] { Next(); });
    NextBtn->SetDefault(true);
    PrevBtn = AddButton("&Previous Tip", 374, 40, [this] { Previous(); });
    DetailsBtn = AddButton("&More...", 374, 70, [this] { Details(); });
    CloseBtn = AddButton("Close", 374, 206, nullptr);
    CloseBtn->SetCancel(true);
    CloseBtn->ModalResult = 2;
    StartUpChkBx = new platform::TCheckBox(this);
    StartUpChkBx->SetParent(this);
    StartUpChkBx->SetBounds(10, 237, 250, 17);
    StartUpChkBx->SetText("Show tips at &startup");
    StartUpChkBx->SetChecked(Options().Internal.AdviseAtStartUp);
    TRichViewerLook& look = RichViewerLook();
    look.HeaderHeight = 50;
    look.Margin = 5;
    look.FontSize = 9;
    look.BackColor = SystemColor(TSystemColor::Window);
    m_bulb = LoadResourceBitmap("TIPBULB");
    m_viewer.SetHeaderPainter(
        [this](platform::TDeviceContext& canvas, const platform::TRect& rect) { PaintHeader(canvas, rect); });
    m_viewer.SetBounds(0, 0, 350, 217);
    m_viewer.SetRepaintRequest([this] { m_box->Invalidate(); });
    // Comes last because ShowTip touches PrevBtn, DetailsBtn and the viewer, which must be set up
    // by then.
    GetTipManager().NextTip(m_tip);
    ShowTip();
}

void TTipForm::PaintHeader(platform::TDeviceContext& canvas, const platform::TRect& rect) {
    const int32_t margin = m_viewer.Look().Margin;
    platform::TFontRequest request;
    request.FaceName = "Arial";
    request.Height = -ScaleByDpi(16); // 12 points
    request.Weight = 700;
    canvas.SelectFont(platform::MakeFont(request));
    canvas.SetBkMode(platform::TBkMode::Transparent);
    canvas.SetTextColor(SystemColor(TSystemColor::WindowText));
    canvas.ExtTextOut(rect.Left + m_bulb.Width() + margin + 10, rect.Top + 15, u"Did you know that ...");
    // Centres the bulb in the strip's height: a strip of 50 and a bulb 32 high leave (50 - 32) / 2
    // = 9 above it.
    DrawTransparentBitmap(canvas, rect.Left + margin, rect.Top + (rect.Bottom - rect.Top - m_bulb.Height()) / 2,
                          m_bulb);
}

platform::TButton* TTipForm::AddButton(const std::string& caption, int left, int top, std::function<void()> click) {
    auto* b = new platform::TButton(this);
    b->SetParent(this);
    b->SetBounds(left, top, 106, 24);
    b->SetCaption(caption);
    // Calling an empty std::function throws, so a button without an action gets no handler.
    if (click)
        b->OnClick = [click](platform::TComponent*) { click(); };
    return b;
}

void TTipForm::Next() {
    GetTipManager().NextTip(m_tip);
    ShowTip();
}

void TTipForm::Previous() {
    GetTipManager().PreviousTip(m_tip);
    ShowTip();
}

void TTipForm::Details() {
    if (m_tip.HelpContext)
        ShowHelpTopic(m_tip.HelpContext);
}

void TTipForm::ShowTip() {
    m_viewer.SetText(m_tip.Text);
    PrevBtn->SetEnabled(GetTipManager().CanGoBack());
    DetailsBtn->SetEnabled(m_tip.HelpContext != 0);
}

void ShowTips() {
    PlayEvent(kEventTips);
    TTipForm form;
    form.ShowModal();
    // Stored however the window was closed, as the result of ShowModal is not looked at.
    Options().Internal.AdviseAtStartUp = form.StartUpChkBx->Checked();
}
