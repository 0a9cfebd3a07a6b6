// The Symbols & Characters window in the real program: what its mouse does
// over the enlarged character that a press shows.
#include "SessionSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace session;
using namespace std::chrono_literals;

constexpr int kInsertSymbol = 3580;

class SymbolWindowTest : public SessionTest {};

// The second click of a double-click falls on the enlarged character, which
// covers the pressed cell: the character is inserted all the same.
TEST_F(SymbolWindowTest, DoubleClickOnACharacterInsertsIt) {
    WriteSettings({{"Internal", {"s:InsSymbol_Font=Liberation Sans", "i:InsSymbol_Symbol=32"}}});
    const std::string file = Write("symbol.rtf", "{\\rtf1 xy\\par}");
    StartProgram({file});
    const std::string main = WaitForMainWindow("symbol.rtf");
    ASSERT_FALSE(main.empty());
    Activate(main);
    Keys("ctrl+End");
    Keys(MenuKeys(kInsertSymbol));
    const std::optional<TWindow> window = WaitForWindowNamed("Symbols");
    ASSERT_TRUE(window) << "Insert > Symbol never opened";
    std::this_thread::sleep_for(500ms);
    const TGeometry g = Geometry(window->Id);
    Grab("symbol-window");
    // The map's cell of code 65 ("A"): row 2, column 1 of the grid, whose
    // top left lies 18 pixels in and 60 down from the window's corner.
    const int r = ScreenRatio(); // the offsets are the window's own pixels
    const int x = g.X + (18 + 1 * 30 + 15) * r, y = g.Y + (60 + 2 * 32 + 16) * r;
    Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 80 1");
    std::this_thread::sleep_for(500ms);
    Grab("symbol-double-clicked");
    Activate(main);
    Keys("ctrl+s");
    const bool inserted = WaitUntil([&] { return DocumentText(file).find("xyA") != std::string::npos; }, 10000ms);
    EXPECT_TRUE(inserted) << DocumentText(file);
}

} // namespace
