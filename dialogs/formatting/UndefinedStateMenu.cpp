/*
 * Builds one popup that several controls can share and passes the item handler the control whose
 * context popup was opened last.
 */
#include "dialogs/formatting/UndefinedStateMenu.h"

using namespace platform;

TUndefinedStateMenu::TUndefinedStateMenu(TNotifyEvent onItemClick)
    : m_menu(std::make_unique<TNativeMenu>(TMenuKind::Popup)), m_onItemClick(std::move(onItemClick)) {
    TNativeMenuEntry item;
    item.Text = u"Set &Undefined State";
    item.Id = kSetUndefinedItem;
    m_menu->Build({item});
    m_menu->SetOnClick([this](int32_t id) {
        if (id == kSetUndefinedItem && m_popupComponent && m_onItemClick)
            m_onItemClick(m_popupComponent);
    });
}

TUndefinedStateMenu::~TUndefinedStateMenu() = default;

void TUndefinedStateMenu::Attach(TControl& control) {
    // This handler captures this, so the menu object must still exist whenever an attached control
    // raises its popup event.
    control.OnContextPopup = [this](TComponent* sender, int32_t x, int32_t y) {
        m_popupComponent = static_cast<TControl*>(sender);
        m_menu->Popup(x, y);
    };
}
