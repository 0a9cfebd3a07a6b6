#pragma once

#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A widget that shows what its content paints. The content lays itself out
// for the widget's size and paints every pixel of it into a memory device
// context, which the widget copies to the screen in one block: it never
// flickers and never erases its background on its own. What is shown and
// how it wraps stays with the content (the marked-up text viewer of the
// core library), which this layer cannot call directly.
namespace platform {

class TViewerContent {
public:
    virtual ~TViewerContent() = default;
    // The widget got a new size; also called before the first paint.
    virtual void Resized(int32_t width, int32_t height) = 0;
    // The height the content needs at a width.
    virtual int32_t HeightForWidth(int32_t width) = 0;
    // Paints the whole surface of the context, which has the widget's size.
    virtual void Paint(TDeviceContext& dc) = 0;
};

class TRichViewerWidget {
public:
    // `parent` is the widget to place it in (nullptr: none). The content
    // lives as long as this object.
    TRichViewerWidget(void* parent, std::unique_ptr<TViewerContent> content);
    ~TRichViewerWidget();
    TRichViewerWidget(const TRichViewerWidget&) = delete;
    TRichViewerWidget& operator=(const TRichViewerWidget&) = delete;

    // The toolkit's widget, for the layout code of this layer; null once its
    // parent has destroyed it.
    void* NativeWidget() const;
    TViewerContent& Content() const { return *m_content; }

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void SetVisible(bool visible);
    // Has the widget painted again after the content changed.
    void Repaint();
    // The widget's pixels as its paint event draws them.
    TImage Grab() const;

private:
    struct TImpl;
    std::unique_ptr<TViewerContent> m_content; // outlives the widget that paints it
    std::unique_ptr<TImpl> m_impl;
};

// The look the message window asks of the viewer of its explanation.
struct TMarkedTextLook {
    int32_t HeaderHeight = 0;
    int32_t Margin = 0;
    TColorRef BackColor = 0;
    int32_t FontSize = 0; // points
};

// Makes the content that shows a marked-up text (UTF-8); may return null
// when it cannot, and the caller then shows the text plainly. The viewer's
// module installs it; an empty function removes it.
using TMarkedTextViewerFactory =
    std::function<std::unique_ptr<TViewerContent>(const std::string& marked, const TMarkedTextLook& look)>;
void SetMarkedTextViewerFactory(TMarkedTextViewerFactory factory);
const TMarkedTextViewerFactory& MarkedTextViewerFactory();

} // namespace platform
