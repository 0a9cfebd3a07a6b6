#pragma once

#include "foundation/ui/FormBase.h"
#include "platform/DeviceContext.h"
#include "platform/PaintBox.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// A borderless pop-up list beside the mouse pointer that calls back with the
// index the user picks. It scrolls with arrow bars when the list is taller
// than three quarters of the screen, supports type-ahead, and comes back at
// the row and selection it had for the same list.
using TPickCallback = std::function<void(int index)>;

class TBrowseStrListForm : public TPopupStayOnTopForm {
public:
    // The text height of a row; the pop-up measures with the form font.
    TBrowseStrListForm(const std::vector<std::string>& items, int x, int y, TPickCallback pick,
                       int textHeight = 13, int screenWidth = 0, int screenHeight = 0);
    ~TBrowseStrListForm() override;

    int RowHeight = 0;
    bool HasArrows = false;
    int VisibleRows = 0;
    int FirstRow = 0;
    int Selected = 0;
    platform::TRect ListRect{};
    std::array<platform::TRect, 6> ArrowRects{};
    int PressedArrow = 6;
    int RepeatCount = 0;
    std::string SearchText;
    bool ButtonDownHere = false;
    bool Beeped = false; // the last typed character matched nothing
    const std::vector<std::string>& Items() const { return m_items; }

    void SelectIndex(int index);
    void ScrollBy(int arrow);
    // A key pressed in the list: choosing, closing, moving the choice.
    void ListKeyDown(uint16_t key);
    void TypeCharacter(char c);
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    void RepeatTick();
    void Pick();

private:
    int RowAt(int x, int y) const;
    int ArrowAt(int x, int y) const;
    void Paint(platform::TDeviceContext& dc);

    std::vector<std::string> m_items;
    TPickCallback m_pick;
    platform::TPaintBox* m_box;
};

// Nothing for an empty list; otherwise creates the pop-up at the point and
// shows it. The pop-up frees itself when it closes.
TBrowseStrListForm* ShowStringListPopup(const std::vector<std::string>& items, int x, int y, TPickCallback pick);

// While a pop-up exists every form draws its title bar as active.
bool StringListPopupOpen();
