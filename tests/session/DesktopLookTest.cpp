// How the program looks on the desktop: the program's own icon on its windows.
#include "SessionSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace session;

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
    std::this_thread::sleep_for(1500ms);
    const std::string grab = Grab("document-icon.png");
    // The frame's menu button: the top-left corner of the menu bar row.
    const TGeometry icon{frame.X, frame.Y, 22, 22};
    EXPECT_LT(ShareWhere(grab, icon, "g>0.6 && r<0.45 && b<0.5 ? 1 : 0"), 0.01) << "the toolkit's logo shows";
    EXPECT_GT(ShareWhere(grab, icon, "b>0.45 && r<0.4 && b>g ? 1 : 0"), 0.03) << "the program's blue quill is missing";
}

} // namespace
