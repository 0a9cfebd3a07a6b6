#include "foundation/dialogs/TipFrm.h"

#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"

TTipForm::TTipForm() : TFormEx(nullptr) {
    SetCaption("Quillane Tips");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetBounds(0, 0, 490, 260);
    auto* bevel = new platform::TPanel(this);
    bevel->SetParent(this);
    bevel->SetBounds(10, 10, 354, 221);
    m_box = new platform::TPaintBox(this);
    m_box->SetParent(this);
    m_box->SetBounds(12, 12, 350, 217);
    m_box->OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) { m_viewer.Paint(dc); };
    // The header strip's text, where the bulb's right edge leaves room.
    m_header = new platform::TLabel(this);
    m_header->SetParent(this);
    m_header->SetBounds(12 + 139, 12 + 15, 200, 22);
    platform::TFontSpec font;
    font.Name = "Arial";
    font.Height = -16;
    font.Style = 1;
    m_header->SetFont(font);
    m_header->SetCaption("Did you know that ...");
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
    look.BackColor = RgbColor(255, 255, 255);
    m_viewer.SetBounds(0, 0, 350, 217);
    m_viewer.SetRepaintRequest([this] { m_box->Invalidate(); });
    GetTipManager().NextTip(m_tip);
    ShowTip();
}

platform::TButton* TTipForm::AddButton(const std::string& caption, int left, int top, std::function<void()> click) {
    auto* b = new platform::TButton(this);
    b->SetParent(this);
    b->SetBounds(left, top, 106, 24);
    b->SetCaption(caption);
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
    Options().Internal.AdviseAtStartUp = form.StartUpChkBx->Checked();
}
