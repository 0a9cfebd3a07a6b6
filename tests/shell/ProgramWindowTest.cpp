// What only the program's windows show, seen as the window system sees them:
// the title bar's text and where a dialog comes up.
#include "XProgramTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace xprogram;

class ProgramWindowTest : public XProgramTest {
protected:
    // X, Y, WIDTH and HEIGHT of the one visible window whose whole name is given.
    std::map<std::string, int> Geometry(const std::string& name) {
        std::map<std::string, int> values;
        std::istringstream lines(
            RunOn(m_display, "xdotool search --sync --onlyvisible --name '^" + name + "$' getwindowgeometry --shell"));
        std::string line;
        while (std::getline(lines, line))
            if (const auto eq = line.find('='); eq != std::string::npos && line.compare(0, 6, "WINDOW") != 0)
                values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        return values;
    }
};

TEST_F(ProgramWindowTest, TheTitleNamesTheProgramOnceAndDialogsComeUpOverTheWindow) {
    const std::string doc = m_runtime + "/title.rtf";
    std::ofstream(doc) << "{\\rtf1 Some text\\par}";
    ASSERT_TRUE(StartProgram(doc));
    const std::string title = "Quillane Word Processor - \\[title.rtf\\]";
    std::map<std::string, int> main = Geometry(title);
    ASSERT_EQ(main.size(), 5u) << "no window is titled exactly as the main window should be";

    Keys("ctrl+d");
    std::map<std::string, int> font = Geometry("Font Format");
    ASSERT_EQ(font.size(), 5u) << "the font dialog did not come up";
    EXPECT_NEAR(font["X"] + font["WIDTH"] / 2, main["X"] + main["WIDTH"] / 2, 2) << "centred across the main window";
    EXPECT_NEAR(font["Y"] + font["HEIGHT"] / 2, main["Y"] + main["HEIGHT"] / 2, 2) << "centred down the main window";
    EXPECT_GT(font["X"], 0);
    Keys("Escape");
}

} // namespace
