#pragma once

#include "platform/Keys.h"

#include <memory>
#include <string>

// A read-only one-line edit that hands its keys to its owner instead of
// editing: the box in which the user presses a key combination.
namespace platform {

class TKeyEditEvents {
public:
    virtual ~TKeyEditEvents() = default;
    // Key presses (KeyDown or SysKeyDown) and releases (KeyUp or SysKeyUp)
    // that the key notifications let through. Every key reaches here, Tab
    // too; the edit does nothing else with them.
    virtual void KeyPressed(const TKeyMessage& message) = 0;
    virtual void KeyReleased(const TKeyMessage& message) = 0;
    // The edit is losing the focus.
    virtual void FocusLost() = 0;
};

class TKeyEdit {
public:
    // `parent` is the widget to place it in (nullptr: none). The events
    // object outlives the edit.
    TKeyEdit(void* parent, TKeyEditEvents& events);
    ~TKeyEdit();
    TKeyEdit(const TKeyEdit&) = delete;
    TKeyEdit& operator=(const TKeyEdit&) = delete;

    // Null once the parent destroyed the widget.
    void* NativeWidget() const;
    bool HasParent() const;

    void SetText(const std::u16string& text);
    std::u16string Text() const;
    void MoveCaretToEnd();
    int32_t CaretPosition() const;

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void SetFocus();
    // A disabled box takes no keys; its face colour is 0xBBGGRR, or
    // 0x80000000 for the system window colour.
    void SetEnabled(bool enabled);
    bool Enabled() const;
    void SetFaceColor(uint32_t color);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace platform
