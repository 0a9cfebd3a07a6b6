// Every item of the main menu whose command opens a window or dialog, chosen
// by keyboard as a user does (Alt and the menu's letter, then the item's
// letter, pressed again while several items share it, and Enter), must show
// a new top-level window that Esc closes.
#include "SessionSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace session;
using namespace std::chrono_literals;

// Items whose window is not one of ours, or that need what a test machine
// lacks: the file manager on the backup folder, the mail program, the web
// browser, the network.
const std::set<int> kLeavesTheProgram = {122, 300, 305, 320, 325, 100000, 101120, 101210};
// Items that need a picture in the document; the walk's document has none.
const std::set<int> kNeedAPicture = {3700, 15000};
// Items that open a window without "..." in their caption. Print preview,
// the control board, the magnifying glass and the other panels show inside
// the main window.
const std::set<int> kWindowsWithoutDots = {3580, 3600, 3620, 6400};

bool OpensAWindow(const TMenuItem& item) {
    if (kLeavesTheProgram.count(item.Id) || kNeedAPicture.count(item.Id))
        return false;
    const bool dots = item.Caption.size() > 3 && item.Caption.compare(item.Caption.size() - 3, 3, "...") == 0;
    return dots || kWindowsWithoutDots.count(item.Id) > 0;
}

class MainMenuWindowsTest : public SessionTest, public testing::WithParamInterface<std::string> {};

TEST_P(MainMenuWindowsTest, EachItemThatOpensAWindowOpensOneThatEscCloses) {
    const std::vector<TTopMenu> menus = ReadMainMenu();
    const TTopMenu* menu = nullptr;
    for (const TTopMenu& m : menus)
        if (MnemonicOf(m.Caption) == GetParam()[0])
            menu = &m;
    ASSERT_NE(menu, nullptr) << "no menu with the letter " << GetParam();
    // An edited document, its text selected and copied, so that the commands
    // on an edit, a selection and the clipboard are enabled.
    const std::string file = Write("menu.rtf", "{\\rtf1 Some words to work on.\\par}");
    StartProgram({file});
    const std::string main = WaitForMainWindow("menu.rtf");
    ASSERT_FALSE(main.empty());
    Activate(main);
    Type("More ");
    Keys("ctrl+a ctrl+c");
    int opened = 0;
    for (size_t i = 0; i < menu->Items.size(); ++i) {
        const TMenuItem& item = menu->Items[i];
        if (!OpensAWindow(item))
            continue;
        SCOPED_TRACE(item.Caption + " (" + std::to_string(item.Id) + ")");
        Activate(main);
        std::set<std::string> before;
        for (const TWindow& w : Windows())
            before.insert(w.Id);
        Keys(KeysFor(*menu, i));
        // The main window may miss from a listing taken while it repaints;
        // it is never the new one.
        const std::optional<TWindow> shown =
            WaitForWindow([&](const TWindow& w) { return w.Id != main && !before.count(w.Id); }, 8000ms);
        if (!shown) {
            ADD_FAILURE() << "no window opened";
            Keys("Escape Escape");
            continue;
        }
        ++opened;
        Keys("Escape");
        if (WaitForWindowGone(shown->Id, 5000ms))
            continue;
        ADD_FAILURE() << "Esc did not close \"" << shown->Name << "\"";
        Activate(shown->Id);
        Keys("alt+F4");
        if (!WaitForWindowGone(shown->Id, 5000ms)) {
            ADD_FAILURE() << "\"" << shown->Name << "\" cannot be closed; the walk ends here";
            return;
        }
    }
    RecordProperty("WindowsOpened", opened);
    EXPECT_GT(opened, 0);
}

INSTANTIATE_TEST_SUITE_P(Menus, MainMenuWindowsTest, testing::Values("F", "E", "V", "I", "O", "T", "H"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
