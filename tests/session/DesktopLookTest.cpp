// How the program looks on the desktop: the program's own icon on its windows.
#include "SessionSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace session;

constexpr int kViewZoom100 = 6174;

class DesktopLookTest : public SessionTest {
protected:
    // The share (0..1) of a grab's pixels in a rectangle for which the
    // ImageMagick -fx expression holds.
    double ShareWhere(const std::string& grab, const TGeometry& box, const std::string& expression) {
        const std::string geometry = std::to_string(box.Width) + "x" + std::to_string(box.Height) + "+" +
                                     std::to_string(box.X) + "+" + std::to_string(box.Y);
        const std::string mean = Shell("convert " + Quote(grab) + " -crop " + geometry + " +repage -fx " +
                                       Quote(expression) + " -format '%[fx:mean]' info:");
        return mean.empty() ? -1 : std::atof(mean.c_str());
    }
    // The grey levels of a rectangle of a picture, row by row.
    std::vector<uint8_t> Grey(const std::string& picture, const TGeometry& box) {
        const std::string bytes = Shell("convert " + Quote(picture) + " -crop " + Box(box) +
                                        " +repage -colorspace Gray -depth 8 gray:-");
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    static std::string Box(const TGeometry& box) {
        return std::to_string(box.Width) + "x" + std::to_string(box.Height) + "+" + std::to_string(box.X) + "+" +
               std::to_string(box.Y);
    }
};

// A document of a type the icon theme has no picture for shows the program's
// icon in its window frame (at the menu bar's left while maximised), not the
// toolkit's green logo.
TEST_F(DesktopLookTest, DocumentWindowShowsTheProgramIcon) {
    const std::string file = Write("notes.zqx", "{\\rtf1\\ansi Notes\\par}");
    StartProgram({file});
    const std::string window = WaitForMainWindow("notes.zqx");
    ASSERT_FALSE(window.empty());
    const TGeometry frame = Geometry(window);
    // The frame's menu button: the top-left corner of the menu bar row.
    const TGeometry icon{frame.X, frame.Y, 22 * ScreenRatio(), 22 * ScreenRatio()};
    std::string grab;
    const bool quill = WaitUntil([&] {
        grab = Grab("document-icon");
        return ShareWhere(grab, icon, "b>0.45 && r<0.4 && b>g ? 1 : 0") > 0.03;
    }, 15000ms, 300ms);
    EXPECT_LT(ShareWhere(grab, icon, "g>0.6 && r<0.45 && b<0.5 ? 1 : 0"), 0.01) << "the toolkit's logo shows";
    EXPECT_TRUE(quill) << "the program's blue quill is missing";
}

// At the screen's ratio (run once at 2 as well) the page on the screen at
// 100% is drawn at the screen's own resolution: it matches the page that
// qtool renders at 96 dpi times the ratio, pixel for pixel but for 2 % of
// them, where a page drawn at 96 dpi and scaled up would blur every edge.
TEST_F(DesktopLookTest, PageOnScreenMatchesTheRenderAtTheScreensResolution) {
    const int ratio = ScreenRatio();
    const std::string file = Write("page.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\fs24 "
                                               "A page for the screen at its own resolution.\\par "
                                               "The quick brown fox jumps over the lazy dog.\\par "
                                               "\\b Bold words\\b0  and \\i slanted ones\\i0  in one line.\\par "
                                               "\\fs48 Large letters\\par}");
    const std::string render = Folder() + "/grabs/render.png";
    Shell(std::string(QUL_QTOOL_FILE) + " render " + Quote(file) + " --page 1 --zoom " + std::to_string(100 * ratio) +
          " --out " + Quote(render));
    ASSERT_TRUE(fs::exists(render)) << "qtool rendered nothing";
    StartProgram({file});
    const std::string window = WaitForMainWindow("page.rtf");
    ASSERT_FALSE(window.empty());
    Activate(window);
    const TGeometry frame = Geometry(window);

    // The page's left edge and width: along a row at 60 % of the window's
    // height (below the text), the first long run of white right of the
    // vertical ruler.
    const int rowY = frame.Y + frame.Height * 6 / 10;
    std::string grab;
    int x0 = -1, width = 0;
    const auto findPage = [&](const std::string& name) {
        grab = Grab(name);
        const std::vector<uint8_t> row = Grey(grab, {frame.X, rowY, frame.Width, 1});
        x0 = -1;
        width = 0;
        const int run = 40 * ratio;
        for (int i = 40 * ratio; x0 < 0 && i + run < int(row.size()); ++i)
            if (std::all_of(row.begin() + i, row.begin() + i + run, [](uint8_t g) { return g == 255; }))
                x0 = i;
        if (x0 < 0)
            return false;
        while (x0 + width < int(row.size()) && row[size_t(x0 + width)] == 255)
            ++width;
        x0 += frame.X;
        return true;
    };
    ASSERT_TRUE(WaitUntil([&] { return findPage("page-drawn"); }, 20000ms, 250ms)) << "the page was never drawn";
    Keys(MenuKeys(kViewZoom100));
    const std::string size = Shell("identify -format '%w %h' " + Quote(render));
    const int renderWidth = std::atoi(size.c_str());
    const int renderHeight = std::atoi(size.substr(size.find(' ') + 1).c_str());
    ASSERT_TRUE(WaitUntil([&] { return findPage("page") && std::abs(width - renderWidth) <= 2; }, 20000ms, 250ms))
        << "the page at 100% is " << width << " pixels wide, the render " << renderWidth;

    // Its top edge: up the page's dark border line, to where it turns.
    const std::vector<uint8_t> border = Grey(grab, {x0 - 1, frame.Y, 1, rowY - frame.Y});
    ASSERT_FALSE(border.empty());
    ASSERT_LT(border.back(), 128) << "no border left of the page";
    int top = int(border.size()) - 1;
    while (top > 0 && border[size_t(top - 1)] < 128)
        --top;
    const int y0 = frame.Y + top + 1;

    // The part of the page the window shows, clear of its right and lower edges.
    const TGeometry part{0, 0, std::min(renderWidth, frame.X + frame.Width - x0 - 40 * ratio),
                         std::min(renderHeight, rowY + 100 * ratio - y0)};
    ASSERT_GT(part.Width, 200 * ratio);
    ASSERT_GT(part.Height, 150 * ratio);
    const std::string wanted = Folder() + "/grabs/render-part.png";
    Shell("convert " + Quote(render) + " -crop " + Box(part) + " +repage " + Quote(wanted));
    const std::string inkText =
        Shell("convert " + Quote(wanted) + " -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:");
    const double inked = std::atof(inkText.c_str());
    ASSERT_GT(inked, 500.0 * ratio * ratio) << "the rendered part holds no text";
    // The border found may be a pixel off: the best of the nine places counts.
    double best = 1e18;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const std::string shown = Folder() + "/grabs/screen-part.png";
            Shell("convert " + Quote(grab) + " -crop " +
                  Box({x0 + dx, y0 + dy, part.Width, part.Height}) + " +repage " + Quote(shown));
            const std::string diff = Shell("compare -metric AE -fuzz 20% " + Quote(shown) + " " + Quote(wanted) +
                                           " null: 2>&1");
            best = std::min(best, std::atof(diff.c_str()));
        }
    }
    const double pixels = double(part.Width) * part.Height;
    EXPECT_LE(best, 0.02 * pixels) << best << " of " << pixels << " pixels differ";
    EXPECT_LE(best, 0.25 * inked) << best << " pixels differ where the text inks " << inked;
}

} // namespace
