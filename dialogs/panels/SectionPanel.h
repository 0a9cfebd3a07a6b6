#pragma once

#include "dialogs/misc/SectionsPanel.h"
#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TSection;

// The section panel's property box: draws the marked-up description in
// lines, scrolls it, and runs the links.
class TSectPropBox final : public platform::TPanel {
public:
    explicit TSectPropBox(platform::TComponent* owner);

    // A new text is laid out and drawn; an equal one changes nothing.
    void SetPropertyText(const std::string& text, bool grey);
    const std::string& PropertyText() const { return m_text; }
    void SetBounds(int left, int top, int width, int height);
    // The lines for the box's width, the scroll bar shown when they do not fit.
    void UpdateLayout();
    int32_t LinkAt(int32_t x, int32_t y) const; // an index into Links(); -1 none
    std::u16string HintAt(int32_t x, int32_t y) const;

    const std::vector<TSectPropLine>& Lines() const { return m_lines; }
    const std::vector<TSectPropHLink>& Links() const { return m_links; }
    int32_t TopLine() const { return m_top; }
    void SetTopLine(int32_t line);
    int32_t LineHeight() const { return m_lineHeight; }
    int32_t VisibleLines() const { return m_visible; }
    void SetVisibleLines(int32_t lines) { m_visible = std::max<int32_t>(1, lines); }
    bool ScrollBarShown() const { return m_bar->Visible(); }
    platform::TImage Render() { return m_box->Render(); }

    // What the user does, also callable without a message loop.
    void MouseMove(int32_t x, int32_t y);
    void MouseUp(int32_t x, int32_t y);
    void DoubleClick(int32_t x, int32_t y);

private:
    void Paint(platform::TDeviceContext& dc);
    int32_t TextWidth() const;

    platform::TPaintBox* m_box;
    platform::TScrollBar* m_bar;
    std::vector<TSectPropLine> m_lines;
    std::vector<TSectPropHLink> m_links;
    std::string m_text;
    bool m_grey = false;
    bool m_guard = false;
    int32_t m_top = 0;
    int32_t m_lineHeight = 13;
    int32_t m_visible = 1;
    int32_t m_lastX = 0, m_lastY = 0;
};

// The "Sections" page of the control board.
class TSectionPanel final : public platform::TPanel {
public:
    explicit TSectionPanel(platform::TComponent* owner);
    void ArrangeControls(int32_t width, int32_t height);
    // The board's refresh: the description of the highlighted section.
    void RefreshDescription(TDoc* doc);

    platform::TLabel* SectionsLabel;
    platform::TListBox* SectionList;
    platform::TLabel* PropertiesLabel;
    TSectPropBox* Box;
};

TSectionPanel* SectionPanel();
void SetSectionPanel(TSectionPanel* panel);

// Runs a link of the property box on the active document's highlighted
// section (the section list's selection).
void RunSectionPropertyAction(int32_t code);

// The header or footer (a range handle) as a document of its own with the
// section's page settings, laid out for the preview window; null when the
// range cannot be copied.
std::unique_ptr<TDoc> HeaderFooterPreviewDocument(TDoc& doc, const TSection& section, uint32_t handle);
