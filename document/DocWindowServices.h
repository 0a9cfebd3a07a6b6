#pragma once

#include "platform/DeviceContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDoc;

// What the document engine asks of its document window. The shell's document
// window implements it; until then, and in tests, TRecordingDocWindow does.
// Rectangles are in window pixels.
class TDocWindow {
public:
    virtual ~TDocWindow() = default;

    virtual platform::TRect ClientRect() const = 0;
    // The client area less the rulers.
    virtual platform::TRect ViewRect() const = 0;
    virtual bool HasFocus() const = 0;

    // Places rulers, scroll bars and panels for the client rectangle.
    virtual void LayoutControls(const platform::TRect& client) = 0;
    // Stores the view rectangle that zoom and scrolling read as the client size.
    virtual void SetViewRect(const platform::TRect& client) = 0;
    virtual void Relayout() = 0;
    virtual void UpdateRulers() = 0;
    virtual void UpdateViewButtons() = 0;

    // Both bars; the window's own scroll events stay quiet meanwhile.
    virtual void SetScrollPositions(int32_t x, int32_t y) = 0;
    virtual void SetScrollRanges(int32_t maxX, int32_t maxY, int32_t largeX, int32_t largeY) = 0;
    virtual void SetScrollBarsVisible(bool visible) = 0;
    virtual void UpdateScrollPageSizes() = 0;

    virtual void HideCaret() = 0;
    virtual bool ShouldShowCaret() = 0;
    virtual bool MarkCaretPending() = 0;
    virtual void RecreateCaret() = 0;
    virtual void HideTransientMarks() = 0;

    // Marks the region for repainting; an empty optional region is the whole view.
    virtual void Invalidate(const platform::TRect* rect) = 0;
    // Moves the view's pixels by (dx, dy) and repaints what was uncovered.
    virtual void Scroll(int32_t dx, int32_t dy) = 0;
    virtual void SetFocus() = 0;
    virtual void BringToFront() = 0;

    // The document is going away while the window stays: it must not touch
    // the document again and releases itself.
    virtual void DetachDocument() = 0;
};

// A window that keeps a fixed client size and writes down every request, one
// line of text each ("LayoutControls 0,0,800,600"). The least window the
// engine can run with; tests read its record.
class TRecordingDocWindow : public TDocWindow {
public:
    explicit TRecordingDocWindow(platform::TRect client = {0, 0, 800, 600});

    platform::TRect ClientRect() const override { return m_client; }
    platform::TRect ViewRect() const override { return m_view; }
    bool HasFocus() const override { return Focused; }
    void LayoutControls(const platform::TRect& client) override { Calls.push_back("LayoutControls " + RectText(client)); }
    void SetViewRect(const platform::TRect& client) override {
        m_view = client;
        Calls.push_back("SetViewRect " + RectText(client));
    }
    void Relayout() override { Calls.push_back("Relayout"); }
    void UpdateRulers() override { Calls.push_back("UpdateRulers"); }
    void UpdateViewButtons() override { Calls.push_back("UpdateViewButtons"); }
    void SetScrollPositions(int32_t x, int32_t y) override {
        Calls.push_back("SetScrollPositions " + std::to_string(x) + "," + std::to_string(y));
    }
    void SetScrollRanges(int32_t maxX, int32_t maxY, int32_t largeX, int32_t largeY) override {
        Calls.push_back("SetScrollRanges " + std::to_string(maxX) + "," + std::to_string(maxY) + "," +
                        std::to_string(largeX) + "," + std::to_string(largeY));
    }
    void SetScrollBarsVisible(bool visible) override { Calls.push_back(visible ? "ShowScrollBars" : "HideScrollBars"); }
    void UpdateScrollPageSizes() override { Calls.push_back("UpdateScrollPageSizes"); }
    void HideCaret() override { Calls.push_back("HideCaret"); }
    bool ShouldShowCaret() override { return Focused; }
    bool MarkCaretPending() override { return ShouldShowCaret(); }
    void RecreateCaret() override { Calls.push_back("RecreateCaret"); }
    void HideTransientMarks() override { Calls.push_back("HideTransientMarks"); }
    void Invalidate(const platform::TRect* rect) override {
        Calls.push_back(rect ? "Invalidate " + RectText(*rect) : std::string("Invalidate all"));
    }
    void Scroll(int32_t dx, int32_t dy) override {
        Calls.push_back("Scroll " + std::to_string(dx) + "," + std::to_string(dy));
    }
    void SetFocus() override { Focused = true; }
    void BringToFront() override { Calls.push_back("BringToFront"); }
    void DetachDocument() override {
        Detached = true;
        Calls.push_back("DetachDocument");
    }

    void SetClientRect(const platform::TRect& client) { m_client = m_view = client; }

    bool Focused = false;
    bool Detached = false;
    std::vector<std::string> Calls;

private:
    // "left,top,right,bottom", as the record writes a rectangle.
    static std::string RectText(const platform::TRect& r);

    platform::TRect m_client;
    platform::TRect m_view;
};

// What the engine asks of the main window and the document registry. Every
// member has a default: the main window's calls are written down in Calls,
// the registry knows no documents, and a new document gets a recording window.
struct TDocShellServices {
    // The document window of a new document; none leaves the document headless.
    std::function<std::unique_ptr<TDocWindow>(TDoc& doc)> CreateDocWindow;
    // Whether an open document other than `except` has exactly this file
    // name: on Linux names that differ in letter case are two files.
    std::function<bool(const std::string& path, const TDoc* except)> IsDocumentOpen;
    std::function<bool(const std::string& path)> IsInTemplatesFolder;
    std::function<TDoc*()> ActiveDocument;
    // The registry drops its reference to a document being freed.
    std::function<void(TDoc& doc)> ForgetDocument;
    std::function<bool()> ShuttingDown;

    // Main window.
    std::function<void()> InvalidateUI;
    std::function<void()> PushStatus;
    std::function<void()> PopStatus;
    std::function<void(int32_t mode)> SetStatusMode;
    std::function<void(const std::string& text)> SetStatusText;
    std::function<void(int32_t total)> StartProgress;
    std::function<void(int32_t done)> UpdateProgress;
    std::function<void()> SetCursorRestorePending;
    std::function<void()> SetHeaderFooterScrollPending;
    // Closes the Go To and overused-words windows.
    std::function<void()> CloseGoToWindows;

    // Registry state the engine reads or sets.
    std::function<void(TDoc& doc)> BeginSensitiveOperation;
    std::function<void(TDoc& doc)> EndSensitiveOperation;
    std::function<void(bool on)> SetNoPaint;
    // The document shown beside this one while the two scroll together.
    std::function<TDoc*(const TDoc& doc)> SyncScrollPartner;

    // What the defaults were asked, one line each ("InvalidateUI").
    std::vector<std::string> Calls;
    // The defaults' sensitive-operation counter.
    int32_t SensitiveCount = 0;
};

TDocShellServices& DocShellServices();
// Puts every default back and clears the record.
void ResetDocShellServices();

// The default extension of a document format code 0 to 6 ("rtf", "doc",
// "docx", "odt", "cod", "wri", "txt"); "rtf" for any other code.
std::string DocumentFormatExtension(int32_t format);
