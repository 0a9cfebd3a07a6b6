#pragma once

#include "document/DocView.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "platform/DocViewWindow.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

// A document window without rulers or scroll bars: the engine's window
// interface over a bare platform view. Arrows, Home, End and the page keys
// move the caret; Ctrl+1 to Ctrl+5 choose the zoom.
class TPlainDocWindow final : public TDocWindow, public platform::TDocViewHandler {
public:
    // With a frame area the window becomes one of the frame's sub-windows.
    TPlainDocWindow(TDoc& doc, int32_t width, int32_t height, const std::string& title, void* frameArea = nullptr)
        : m_doc(&doc), m_window(*this, width, height, title) {
        if (frameArea)
            m_window.PlaceInFrame(frameArea);
    }

    platform::TDocViewWindow& Native() { return m_window; }

    // --- TDocWindow ---
    platform::TRect ClientRect() const override { return m_window.ClientRect(); }
    platform::TRect ViewRect() const override { return m_window.ClientRect(); }
    bool HasFocus() const override { return m_window.HasFocus(); }
    void LayoutControls(const platform::TRect&) override {}
    void SetViewRect(const platform::TRect&) override {}
    void Relayout() override {
        if (m_doc)
            m_doc->ArrangePagesInView();
        m_window.Invalidate(nullptr);
    }
    void UpdateRulers() override {}
    void UpdateViewButtons() override {}
    void SetScrollPositions(int32_t, int32_t) override {}
    void SetScrollRanges(int32_t, int32_t, int32_t, int32_t) override {}
    void SetScrollBarsVisible(bool) override {}
    void UpdateScrollPageSizes() override {}
    void HideCaret() override {
        TSystemCaret& caret = SystemCaret();
        if (caret.Owner() == m_doc && caret.IsDrawn())
            FlipCaret();
    }
    bool ShouldShowCaret() override { return HasFocus(); }
    bool MarkCaretPending() override {
        TSystemCaret& caret = SystemCaret();
        if (!ShouldShowCaret() || caret.Owner() != m_doc)
            return false;
        if (!caret.IsDrawn() && !m_doc->HasSelection())
            FlipCaret();
        return true;
    }
    void RecreateCaret() override {
        if (!m_doc || !HasFocus())
            return;
        HideCaret();
        m_doc->CreateSystemCaret();
        m_doc->MoveSystemCaret();
        MarkCaretPending();
    }
    void HideTransientMarks() override {}
    void Invalidate(const platform::TRect* rect) override { m_window.Invalidate(rect); }
    void Scroll(int32_t dx, int32_t dy) override {
        HideCaret();
        m_window.Scroll(dx, dy);
    }
    void SetFocus() override { m_window.SetFocus(); }
    void BringToFront() override { m_window.SetFocus(); }
    void DetachDocument() override { m_doc = nullptr; }

    // --- TDocViewHandler ---
    void Resized(int32_t, int32_t) override {
        if (!m_doc)
            return;
        m_doc->SetZoomMode(m_doc->ZoomKind);
        m_doc->ArrangePagesInView();
    }
    void Paint(platform::TDeviceContext& surface, const platform::TRect& rect) override {
        if (!m_doc)
            return;
        const bool drawn = SystemCaret().Owner() == m_doc && SystemCaret().IsDrawn();
        HideCaret();
        m_doc->SetPaintRegion(rect);
        m_doc->PaintView(&surface);
        if (drawn)
            MarkCaretPending();
    }
    void KeyDown(int32_t key, bool shift, bool control) override {
        if (!m_doc || m_doc->ParCount() == 0)
            return;
        if (control && key >= '1' && key <= '5') {
            static constexpr uint8_t kKinds[] = {kZoomPercent, kZoomPageWidth, kZoomTextWidth, kZoomWholePage,
                                                 kZoomTwoPages};
            if (key == '1')
                m_doc->SetZoom(100);
            m_doc->SetZoomMode(kKinds[key - '1']);
            m_doc->ArrangePagesInView();
            m_doc->SetCaretAt(m_doc->Caret.Par, m_doc->Caret.Offset, 0, m_doc->Caret.Line);
            m_window.Invalidate(nullptr);
            return;
        }
        if (key == platform::kViewKeyPageUp || key == platform::kViewKeyPageDown) {
            const int32_t h = ViewRect().Height();
            m_doc->ScrollToY(m_doc->ScrollPos.Y + (key == platform::kViewKeyPageUp ? -h : h));
            return;
        }
        TTextPos target = m_doc->Caret;
        if (!Target(key, target))
            return;
        m_doc->KeyMoveCaret(target, !shift, key);
    }
    void FocusChanged(bool focused) override {
        if (!m_doc)
            return;
        if (focused) {
            m_doc->CreateSystemCaret();
            m_doc->MoveSystemCaret();
            MarkCaretPending();
        } else {
            HideCaret();
            SystemCaret().Destroy();
        }
    }
    void CaretTimer() override {
        if (m_doc && HasFocus() && SystemCaret().Owner() == m_doc && !m_doc->HasSelection())
            FlipCaret();
    }

private:
    void FlipCaret() {
        TSystemCaret& caret = SystemCaret();
        caret.Blink(m_window.Surface());
        const platform::TPoint at = caret.Pos();
        m_window.Update({at.X, at.Y, at.X + caret.Size().X, at.Y + caret.Size().Y});
    }

    TLine* LineAt(int32_t par, int32_t line) {
        if (par < 0 || par >= m_doc->ParCount())
            return nullptr;
        TPar& p = m_doc->Par(par);
        if (line < 0 || line >= p.LineCount())
            return nullptr;
        return p.Lines[static_cast<size_t>(line)].get();
    }

    // Where the key takes the caret; false for a key that moves nothing.
    bool Target(int32_t key, TTextPos& pos) {
        TDoc& doc = *m_doc;
        TLine* line = LineAt(pos.Par, pos.Line);
        switch (key) {
        case platform::kViewKeyLeft:
            return doc.PrevCharPos(pos.Par, pos.Offset);
        case platform::kViewKeyRight:
            return doc.NextCharPos(pos.Par, pos.Offset);
        case platform::kViewKeyHome:
            if (!line)
                return false;
            pos.Offset = line->FirstChar;
            return true;
        case platform::kViewKeyEnd:
            if (!line)
                return false;
            pos.Offset = line->FirstChar + std::max(0, line->CharCount - 1);
            return true;
        case platform::kViewKeyUp:
        case platform::kViewKeyDown: {
            if (!line)
                return false;
            const bool up = key == platform::kViewKeyUp;
            int32_t par = pos.Par;
            int32_t index = pos.Line + (up ? -1 : 1);
            if (index < 0) {
                if (--par < 0)
                    return false;
                index = doc.Par(par).LineCount() - 1;
            } else if (index >= doc.Par(par).LineCount()) {
                if (++par >= doc.ParCount() || doc.StoryOfParagraph(par) != doc.StoryOfParagraph(pos.Par))
                    return false;
                index = 0;
            }
            TLine* next = LineAt(par, index);
            if (!next)
                return false;
            // The character edge nearest the caret's x.
            const int32_t x = ZoomedCharX(*line, pos.Offset - line->FirstChar);
            int32_t best = 0;
            for (int32_t k = 1; k < next->CharCount; ++k)
                if (std::abs(ZoomedCharX(*next, k) - x) < std::abs(ZoomedCharX(*next, best) - x))
                    best = k;
            pos = TTextPos{par, next->FirstChar + best, 0, index};
            return true;
        }
        default:
            return false;
        }
    }

    TDoc* m_doc;
    platform::TDocViewWindow m_window;
};
