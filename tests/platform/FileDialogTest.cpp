#include "platform/FileDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The dialog's list reads the patterns from the brackets that end a
// filter's text, separated by spaces: names written with ";" between their
// patterns showed no file at all.
TEST(FileDialogTest, FilterTextsEndWithThePatternsTheDialogReads) {
    struct TCase {
        std::string Name;
        std::vector<std::string> Patterns;
        std::string Text;
    };
    const TCase cases[] = {
        {"Rich Text Format (*.rtf)", {"*.rtf"}, "Rich Text Format (*.rtf)"},
        {"Web Page (*.htm;*.html)", {"*.htm", "*.html"}, "Web Page (*.htm *.html)"},
        {"All files (*.*)", {"*"}, "All files (*)"},
        {"Text files", {"*.txt"}, "Text files (*.txt)"},
        {"Word 97-2003 (DOC) (*.doc)", {"*.doc"}, "Word 97-2003 (DOC) (*.doc)"},
        {"Rich Text (RTF)", {"*.rtf"}, "Rich Text (RTF) (*.rtf)"},
        {"Anything", {}, "Anything"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(platform::FileFilterText({c.Name, c.Patterns}), c.Text) << c.Name;
}

} // namespace
