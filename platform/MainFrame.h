#pragma once

#include "platform/DeviceContext.h"
#include "platform/Image.h"
#include "platform/WorkArea.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The program's main window: a frame holding one sub-window per document, a
// menu bar, and a status bar of panels with a progress bar.
namespace platform {

struct TFramePanel {
    int32_t Width = 50;
    bool OwnerDrawn = false;
};

class TMainFrame {
public:
    TMainFrame();
    ~TMainFrame();
    TMainFrame(const TMainFrame&) = delete;
    TMainFrame& operator=(const TMainFrame&) = delete;

    void SetCaption(const std::string& text);
    std::string Caption() const;
    void SetClientSize(int32_t width, int32_t height);
    void SetMinimumSize(int32_t width, int32_t height);
    void MinimumSize(int32_t& width, int32_t& height) const;
    void Show();
    void ShowMaximized();
    void ShowMinimized();
    bool IsMaximized() const;
    bool IsMinimized() const;
    // The normal (not maximised) position and size of the window.
    void SetNormalBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    void NormalBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    bool Visible() const;
    // Asks OnCloseQuery, then hides the window and reports OnClosed.
    void Close();

    // The parent for the menu bar (TNativeMenu of kind Bar), which the
    // frame then shows.
    // The whole screen the window lies on.
    TScreenRect ScreenRect() const;
    // That screen without the desktop's panels.
    TScreenRect WorkArea() const;
    // The window with its frame, in screen pixels.
    TScreenRect WindowRect() const;
    // 0 while the status bar is hidden.
    int32_t StatusBarHeight() const;
    void* NativeWidget() const;
    void SetMenuBar(void* menuBar);
    // The parent of the document sub-windows.
    void* DocumentArea() const;
    // The strip between the menu bar and the document area where the
    // toolbar rows sit; its owner places them and sets its height.
    void* ToolbarArea() const;
    void SetToolbarAreaHeight(int32_t height);
    // The side panel left of the document area: the widget fills it at the
    // width; width 0 hides it.
    void SetSidePanel(void* widget, int32_t width);
    int32_t SidePanelHeight() const;
    // The strip docked to a side of the document area, inside the toolbars,
    // the status bar and the side panel: 1 top, 2 bottom, 3 left, 4 right.
    // The thickness is its height across the top or bottom, else its width.
    void SetDockedStrip(void* widget, int32_t side, int32_t thickness, bool visible);
    // The client area's width.
    int32_t ClientWidth() const;
    // The window's client area as the screen shows it; for tests and screenshots.
    TImage Grab();
    bool ActiveSubWindowMaximized() const;
    // The document area's rectangle in the window's client pixels.
    TRect DocumentAreaRect() const;

    // Panels, left to right; SetPanels replaces them all.
    void SetPanels(const std::vector<TFramePanel>& panels);
    int32_t PanelCount() const;
    void SetPanelText(int32_t index, const std::string& text);
    std::string PanelText(int32_t index) const;
    int32_t PanelWidth(int32_t index) const;
    // Simple mode: one text part in place of the panels.
    void SetSimpleText(bool simple, const std::string& text);
    std::string SimpleText() const;
    void SetStatusBarVisible(bool visible);
    bool StatusBarVisible() const;
    int32_t StatusTextWidth(const std::string& text) const;
    // The progress bar, left at `left` pixels in the status bar.
    void ShowProgress(bool visible, int32_t left);
    void SetProgressRange(int32_t minimum, int32_t maximum);
    void SetProgressPosition(int32_t position);
    int32_t ProgressPosition() const;
    bool ProgressVisible() const;

    // The panel under a point of the status bar (its own pixels); -1 for none.
    int32_t PanelAtPoint(int32_t x, int32_t y) const;
    // A panel's rectangle in the status bar's pixels.
    TRect PanelRect(int32_t index) const;
    // Has an owner-drawn panel painted into an image of its size, as the
    // screen would show it; for tests and screenshots.
    TImage PaintPanel(int32_t index);
    // The status bar's point in screen pixels.
    TPoint StatusBarToScreen(int32_t x, int32_t y) const;

    // Full screen: the whole screen without a frame; off restores the state before.
    void SetFullScreen(bool on);
    bool IsFullScreen() const;
    void SetMenuBarVisible(bool visible);
    bool MenuBarVisible() const;
    void SetIcon(const TImage& icon);

    // Files dropped on the window arrive at OnFilesDropped while it accepts drops.
    void SetAcceptsDrops(bool accept);
    // Restores a minimised window and asks for it to be raised and activated.
    void BringToFront();
    // False while a modal window keeps the user from the main window.
    bool IsEnabled() const;

    // False refuses the close.
    std::function<bool()> OnCloseQuery;
    std::function<void(const std::vector<std::string>& files)> OnFilesDropped;
    // The desktop's colours or theme changed.
    std::function<void()> OnPaletteChanged;
    std::function<void()> OnClosed;
    // The window's size changed.
    std::function<void()> OnResized;
    // An owner-drawn panel is painted: the rectangle is the panel's, in the
    // device context's pixels.
    std::function<void(int32_t index, TDeviceContext& dc, const TRect& rect)> OnDrawPanel;
    // A double click or a right click at a point of the status bar.
    std::function<void(int32_t x, int32_t y)> OnStatusBarDblClick;
    std::function<void(int32_t x, int32_t y)> OnStatusBarContextMenu;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
