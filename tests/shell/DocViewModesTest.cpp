// The document window's view as view modes, zoom kinds and print preview
// change it, painted as the window paints.
#include "DocWindowTestSupport.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "document/Line.h"
#include "document/Page.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace {

class DocViewModesTest : public DocWindowTest {
protected:
    // The view painted into a picture of the window's size.
    static platform::TImage PaintedView(TDoc& doc) {
        const platform::TRect view = doc.Window()->ViewRect();
        platform::TImage image(view.Right, view.Bottom, platform::TImageFormat::Argb32);
        image.Fill(0xFF010203);
        auto dc = platform::CreateMemoryDC(&image);
        doc.SetPaintRegion(view);
        doc.PaintView(dc.get());
        return image;
    }
    // A point in the first page's top margin, in window pixels.
    static platform::TPoint InTopMargin(TDoc& doc) {
        const platform::TRect page = doc.Pages[0]->ViewRect;
        const platform::TRect view = doc.Window()->ViewRect();
        return {page.Left - doc.ScrollPos.X + view.Left + 20, page.Top - doc.ScrollPos.Y + view.Top + 5};
    }
};

// A key repaints a line or two, often just a line's top row: each line is
// drawn into a bitmap with the lines around it, whose text is left out where
// it cannot reach the rows shown. Any strip of the view repaints exactly as
// the whole view paints it.
TEST_F(DocViewModesTest, AStripOfTheViewRepaintsAsTheWholeViewPaints) {
    const std::string path = Folder + "strips.rtf";
    std::string body;
    for (int i = 0; i < 4; ++i)
        body += "Ordinary words with gjpqy descenders and dfhl ascenders, \\'c5\\'c9\\'ce accented capitals, "
                "{\\ul underlined words} and {\\f1\\fs40 larger Hjgy\\'c5 sans} then {\\fs14 small print "
                "(|[]\\{\\}_)} and {\\b\\i bold italic} text that wraps over several lines of the page. \\par ";
    std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                                          << "\\pard\\plain\\f0\\fs24 " << body << "Last\\par}";
    ASSERT_TRUE(Registry().OpenDocument(path, kFormatDetect, kOpenFromUser));
    TDoc& doc = *Registry().ActiveDocument();
    platform::ProcessPendingEvents();
    doc.RepaginateAll();
    const platform::TImage whole = PaintedView(doc);
    const platform::TRect view = doc.Window()->ViewRect();
    const int32_t last = std::min(view.Bottom, view.Top + 360);
    for (const int32_t height : {1, 2, 5, 13}) {
        SCOPED_TRACE("strips of " + std::to_string(height) + " rows");
        for (int32_t top = view.Top; top + height <= last; ++top) {
            platform::TImage image(view.Right, view.Bottom, platform::TImageFormat::Argb32);
            image.Fill(0xFF010203);
            auto dc = platform::CreateMemoryDC(&image);
            doc.SetPaintRegion({view.Left, top, view.Right, top + height});
            doc.PaintView(dc.get());
            for (int32_t y = top; y < top + height; ++y)
                for (int32_t x = view.Left; x < view.Right; ++x)
                    ASSERT_EQ(image.Pixel(x, y), whole.Pixel(x, y)) << "strip from row " << top << ", pixel " << x
                                                                    << "," << y;
        }
    }
}

TEST_F(DocViewModesTest, PrintPreviewPaintsInTheColoursThatPrint) {
    // The user's scheme: a yellow page (element 2) on screen.
    TColorScheme scheme;
    scheme.LoadFromText("FF000000FF000000FF00FFFF");
    ColorManager()->ApplyOptionsScheme(scheme);
    TDoc& doc = Open(Paragraphs(20, "text"));
    doc.RepaginateAll();
    {
        const platform::TImage image = PaintedView(doc);
        const platform::TPoint p = InTopMargin(doc);
        EXPECT_EQ(image.Pixel(p.X, p.Y) & 0xFFFFFF, 0xFFFF00u) << "the user's page colour";
    }
    CommandManager().ExecuteCommand(kCmdPreview);
    doc.RepaginateAll();
    {
        const platform::TImage image = PaintedView(doc);
        const platform::TPoint p = InTopMargin(doc);
        EXPECT_EQ(image.Pixel(p.X, p.Y) & 0xFFFFFF, 0xFFFFFFu) << "white paper in the preview";
    }
    EXPECT_FALSE(ColorManager()->UsesDefaultPalette()) << "the screen's palette comes back after painting";
    CommandManager().ExecuteCommand(kCmdPreview);
    ColorManager()->ApplyOptionsScheme(TColorScheme());
}

TEST_F(DocViewModesTest, ChangingTheViewModeLaysThePagesOutForIt) {
    // Draft text keeps the page's width: nothing else lays the pages out
    // again. A page break before a paragraph counts in print layout only.
    Options().Draft_WrapToWnd = false;
    TDoc& doc = Open("one\\par\\pagebb two");
    doc.RepaginateAll();
    ASSERT_EQ(doc.PageCount(), 2);
    doc.SetViewMode(kViewDraft);
    platform::ProcessPendingEvents();
    EXPECT_EQ(doc.PageCount(), 1) << "one stretch of text in draft view";
    doc.SetViewMode(kViewPrintLayout);
    platform::ProcessPendingEvents();
    doc.RepaginateAll();
    EXPECT_EQ(doc.PageCount(), 2);
}

TEST_F(DocViewModesTest, ListBulletsStayThroughDraftAndBack) {
    // A bulleted list: the bullet stands left of each item's text.
    const std::string lists =
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1"
        "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    TDoc& doc = Open("\\pard\\ls1\\fi-360\\li720\\f0\\fs24 one\\par\\pard\\ls1\\fi-360\\li720\\f0\\fs24 two", lists);
    doc.RepaginateAll();
    ASSERT_TRUE(doc.Par(0).ListMarker);
    ASSERT_FALSE(doc.Par(0).ListMarker->Lines.empty());
    const platform::TImage before = PaintedView(doc);

    for (const int32_t command : {kCmdDraftView, kCmdPrintLayoutView}) {
        SCOPED_TRACE(command == kCmdDraftView ? "draft" : "print layout again");
        CommandManager().ExecuteCommand(command);
        platform::ProcessPendingEvents();
        doc.RepaginateAll();
        for (int32_t p : {0, 1}) {
            ASSERT_TRUE(doc.Par(p).ListMarker);
            EXPECT_FALSE(doc.Par(p).ListMarker->Lines.empty()) << "paragraph " << p << " keeps its bullet";
            ASSERT_GT(doc.Par(p).LineCount(), 0);
            EXPECT_TRUE(doc.Par(p).Lines[0]->ShowsListMarker());
        }
    }
    const platform::TImage after = PaintedView(doc);
    ASSERT_EQ(after.Width(), before.Width());
    ASSERT_EQ(after.Height(), before.Height());
    int32_t differing = 0;
    for (int32_t y = 0; y < before.Height(); ++y)
        for (int32_t x = 0; x < before.Width(); ++x)
            differing += before.Pixel(x, y) != after.Pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "the page paints as before the switch";
}

TEST_F(DocViewModesTest, ListBulletsAreLaidOutAgainWhenTheFontsChange) {
    const std::string lists =
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1"
        "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    TDoc& doc = Open("\\pard\\ls1\\f0\\fs24 one", lists);
    doc.RepaginateAll();
    ASSERT_TRUE(doc.Par(0).ListMarker);
    ASSERT_FALSE(doc.Par(0).ListMarker->Lines.empty());
    const int32_t end = doc.Par(0).ListMarker->Lines[0]->Positions.back();
    // What the program does when the installed fonts change; the stand-in
    // for the changed measures is a wider default tab, which the bullet's
    // tab follows once the bullet is measured again.
    doc.DefaultTabWidth *= 4;
    Registry().RelayoutAllDocuments();
    platform::ProcessPendingEvents();
    doc.RepaginateAll();
    ASSERT_FALSE(doc.Par(0).ListMarker->Lines.empty()) << "the bullet stays";
    EXPECT_GT(doc.Par(0).ListMarker->Lines[0]->Positions.back(), end) << "the bullet measured again";
    EXPECT_TRUE(doc.Par(0).Lines[0]->ShowsListMarker());
}

TEST_F(DocViewModesTest, TextWidthZoomKeepsTheCaretsPageText) {
    TDoc& doc = Open(Paragraphs(150, "line"));
    doc.RepaginateAll();
    doc.SetZoomMode(kZoomTextWidth);
    CaretAt(doc, 0, 0);
    doc.ScrollTo({0, doc.ScrollPos.Y});
    const TPage& page = *doc.Pages[size_t(doc.Caret.Page)];
    const int32_t textLeft = page.ViewRect.Left + page.Params().ZoomedPixels[2] - 20;
    EXPECT_EQ(doc.ScrollPos.X, textLeft) << "whatever x was asked";
    doc.ScrollTo({textLeft + 300, doc.ScrollPos.Y});
    EXPECT_EQ(doc.ScrollPos.X, textLeft);

    doc.SetZoomMode(kZoomPercent);
    doc.SetZoom(300);
    doc.ScrollTo({50, doc.ScrollPos.Y});
    EXPECT_EQ(doc.ScrollPos.X, 50) << "other zoom kinds keep x within the extent";
}

} // namespace
