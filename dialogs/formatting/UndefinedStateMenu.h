#pragma once

#include "platform/Controls.h"
#include "platform/Menus.h"

#include <functional>
#include <memory>

// The popup menu "Set &Undefined State" that the format dialogs attach to
// their controls while undefined values are allowed. The dialog's item
// handler asks which control the menu was opened on.
class TUndefinedStateMenu {
public:
    // The item's owner number in the menu.
    static constexpr int32_t kSetUndefinedItem = 1;

    explicit TUndefinedStateMenu(platform::TNotifyEvent onItemClick);
    ~TUndefinedStateMenu();

    // Right clicks and the menu key on the control open the menu.
    void Attach(platform::TControl& control);
    // The control the menu was last opened on; none before the first.
    platform::TControl* PopupComponent() const { return m_popupComponent; }
    platform::TNativeMenu& Native() { return *m_menu; }

private:
    std::unique_ptr<platform::TNativeMenu> m_menu;
    platform::TControl* m_popupComponent = nullptr;
    platform::TNotifyEvent m_onItemClick;
};
