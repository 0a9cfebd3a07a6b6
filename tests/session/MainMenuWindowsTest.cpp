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

struct TMenuItem {
    std::string Caption;
    int Id = 0;
    char Letter = 0; // upper case; 0 for none
};

struct TTopMenu {
    std::string Caption;
    char Letter = 0;
    std::vector<TMenuItem> Items;
};

char MnemonicOf(const std::string& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return char(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

// The main menu as the program builds it from its resource: top-level menus
// and their items, separators and placeholder lists left out (the lists come
// last in their menus and carry no letters).
std::vector<TTopMenu> ReadMainMenu() {
    std::vector<TTopMenu> menus;
    std::ifstream in(QUL_MAIN_MENU_FILE);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t depth = 0;
        while (depth < line.size() && line[depth] == '\t')
            ++depth;
        const std::string body = line.substr(depth);
        if (depth == 0) {
            menus.push_back({body, MnemonicOf(body), {}});
            continue;
        }
        if (depth != 1 || menus.empty() || body == "-" || body.rfind("(list of", 0) == 0)
            continue;
        const size_t tab = body.rfind('\t');
        if (tab == std::string::npos)
            continue;
        TMenuItem item;
        item.Caption = body.substr(0, tab);
        item.Id = std::atoi(body.c_str() + tab + 1);
        item.Letter = MnemonicOf(item.Caption);
        menus.back().Items.push_back(item);
    }
    return menus;
}

// The keys that choose an item: a letter that one item has triggers it; a
// shared letter moves along the items that have it, and Enter triggers. An
// item without a letter is reached by Down from the top. Both skip disabled
// items: the walk runs in a state where the items before are enabled.
std::string KeysFor(const TTopMenu& menu, size_t index) {
    const auto key = [](char c) {
        return std::string(1, char(std::tolower(static_cast<unsigned char>(c))));
    };
    const char letter = menu.Items[index].Letter;
    if (letter == 0) {
        std::string keys = "alt+" + key(menu.Letter);
        for (size_t i = 0; i <= index; ++i)
            keys += " Down";
        return keys + " Return";
    }
    int before = 0, total = 0;
    for (size_t i = 0; i < menu.Items.size(); ++i) {
        if (menu.Items[i].Letter != letter)
            continue;
        ++total;
        if (i < index)
            ++before;
    }
    // A menu opened by keyboard has its first item current, and a letter
    // moves to the next item after the current one that has it: the first
    // item, when it has the letter, comes round last.
    const bool firstHasIt = menu.Items[0].Letter == letter;
    const int presses = total == 1 ? 1 : firstHasIt ? (index == 0 ? total : before) : before + 1;
    std::string keys = "alt+" + key(menu.Letter);
    for (int i = 0; i < presses; ++i)
        keys += " " + key(letter);
    if (total > 1)
        keys += " Return";
    return keys;
}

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
        const std::optional<TWindow> shown =
            WaitForWindow([&](const TWindow& w) { return !before.count(w.Id); }, 8000ms);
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
    EXPECT_GT(opened, 0);
}

INSTANTIATE_TEST_SUITE_P(Menus, MainMenuWindowsTest, testing::Values("F", "E", "V", "I", "O", "T", "H"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
