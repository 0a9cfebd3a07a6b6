/*
 * Checks the wording and lookup tables behind the commands, and the clearing of separators from
 * menus, against literal expected values. Most tests walk a table of cases through one call on the
 * shared CommandManager(), and a SCOPED_TRACE carries the row's reason or key so that a failure
 * names its row. The base fixture gives the command blocks recording handlers before a test and
 * puts Options() back after it. Settings that change a text, such as DblCtrl or LastRunVer,
 * therefore have to be set before the call that reads them.
 */
#include "CommandsTestSupport.h"
#include "commands/Toolbars.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/Menus.h"

#include <gtest/gtest.h>

namespace {

class CommandTextsTest : public CommandsTest {};

TEST_F(CommandTextsTest, HintsAndCaptions) {
    TCommandManager& m = CommandManager();
    struct Case { int32_t Id; uint8_t Flags; const char* Hint; const char* Why; };
    // The flags are bits and may be combined: for 800 the hot key and the category each add their
    // own brackets, in that order. An id without a text, 99, gives "Unknown command" unless
    // kHintUnknownEmpty asks for an empty string.
    for (const Case& c : std::vector<Case>{
             {100, kHintPlain, "Create a new document", "a plain hint"},
             {99, kHintPlain, "Unknown command", "no text"},
             {99, kHintUnknownEmpty, "", "no text, asked empty"},
             {180, kHintWithHotKey, "Save document (Ctrl+S)", "the first of two keys"},
             {800, kHintWithHotKey | kHintWithCategory, "Spellcheck (F7) (Category: Tools)", "key, then category"},
             {6263, kHintWithCategory, "Switch toolbars (Category: File)", "the first row holding it"},
             {212200, kHintWithHotKey, "Font size (Ctrl+Shift+P)", "a value command shows its box's key"},
             {3280, kHintWithHotKey, "Delete current line (Ctrl+K, Y)", "a two-stroke key"},
             {4226, kHintPlain, "Next page", "the browse object of the setting"},
             {660, kHintPlain, "Install to removable drive", "a fixed installation"},
             {15830, kHintWithHotKey, "Switch on Format Brush and load highlighted format", "its own text"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(m.GetCommandHint(c.Id, c.Flags), c.Hint);
    }
    struct Caption { int32_t Id; TAmpersands Keep; const char* Text; const char* Why; };
    // A single ampersand marks an access key and is dropped, but a doubled one stands for the
    // character itself. Deleting each ampersand alike would lose the one in "Formats & Templates".
    for (const Caption& c : std::vector<Caption>{
             {180, TAmpersands::Remove, "Save Document", "the access key goes"},
             {180, TAmpersands::Keep, "&Save Document", "kept when asked"},
             {643, TAmpersands::Remove, "Document Formats & Templates...", "a doubled ampersand keeps one"},
             {3008, TAmpersands::Remove, "Insert Nonbreaking Hyphen", "two access marks"},
             {3935, TAmpersands::Remove, "Move paragraphs up", "only a hint: the hint"},
             {99, TAmpersands::Remove, "", "nothing for an unknown id"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(m.GetMenuCaption(c.Id, c.Keep), c.Text);
    }
}

TEST_F(CommandTextsTest, SwitchToolbarsNamesTheDoubleCtrlOnlyWithTheHotKey) {
    TCommandManager& m = CommandManager();
    ToolbarManager().Settings.DblCtrl = true;
    EXPECT_EQ(m.GetCommandHint(6263, kHintWithHotKey), "Switch toolbars (press Ctrl twice)");
    // The same setting is still on here, so this shows that the default flags leave the key's text
    // out.
    EXPECT_EQ(m.GetCommandHint(6263), "Switch toolbars");
    ToolbarManager().Settings.DblCtrl = false;
    EXPECT_EQ(m.GetCommandHint(6263, kHintWithHotKey), "Switch toolbars");
}

TEST_F(CommandTextsTest, ValueCommandHints) {
    TCommandManager& m = CommandManager();
    EXPECT_EQ(m.GetValueCommandHint(kValueFont, {"Arial", 0}), "Font (Arial)");
    // The number counts half points: 25 gives 12.5 and 24 gives 12, without a trailing ".0".
    EXPECT_EQ(m.GetValueCommandHint(kValueFontSize, {"", 25}), "Font size (12.5 pt)");
    EXPECT_EQ(m.GetValueCommandHint(kValueFontSize, {"", 24}), "Font size (12 pt)");
    // The same automatic colour is worded by the command it belongs to, and the brackets of
    // "(None)" stay inside those of the hint.
    EXPECT_EQ(m.GetValueCommandHint(kValueFontColor, {"", kAutoColor}), "Font color (Auto)");
    EXPECT_EQ(m.GetValueCommandHint(kValueHighlight, {"", kAutoColor}), "Highlight color ((None))");
}

TEST_F(CommandTextsTest, TheBuiltInTables) {
    const std::vector<TCommandCategory>& rows = CommandCategories();
    // This has to be an ASSERT, because the lines below index up to rows[7] and would read past
    // the end of a shorter table.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].Name, "File");
    EXPECT_EQ(rows[4].Name, "Format");
    EXPECT_EQ(rows[4].Ids.size(), 88u) << "the row with every slot used";
    EXPECT_EQ(rows[7].Ids, (std::vector<int32_t>{1300, 1310, 1250, 6030, 90300}));
    EXPECT_EQ(HotKeyManager().DefaultKeys().size(), 167u);

    // Every id of the category rows has a hint of its own.
    for (const TCommandCategory& row : rows)
        for (int32_t id : row.Ids)
            EXPECT_NE(CommandManager().GetCommandHint(id), "Unknown command") << id;

    // The last argument is a bit mask, here 1 | 2 = 3. Two rows are asked for so that 6263, which
    // stands in both, could turn up twice.
    std::vector<std::pair<std::string, int32_t>> list;
    CommandManager().ListCommands(list, 1u << 0 | 1u << 1);
    EXPECT_EQ(list.front(), (std::pair<std::string, int32_t>{"Create a new document", 100}));
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const auto& e) { return e.second == 6263; }), 1)
        << "an id in two rows is listed once";
}

TEST_F(CommandTextsTest, SmallTables) {
    EXPECT_TRUE(IsPlaceholderCommand(1300));
    EXPECT_TRUE(IsPlaceholderCommand(660));
    EXPECT_TRUE(IsPlaceholderCommand(90400));
    EXPECT_FALSE(IsPlaceholderCommand(100));
    EXPECT_EQ(UnderlineKindOfCommand(12167), 39);
    // Id 100 below gives 43 as well, so 43 is the answer for an id that the table does not map.
    EXPECT_EQ(UnderlineKindOfCommand(12168), 43) << "double wave has no kind of its own here";
    EXPECT_EQ(UnderlineKindOfCommand(100), 43);
}

TEST_F(CommandTextsTest, NewCommandsSinceTheLastRun) {
    struct Case { int32_t LastRun; std::vector<int32_t> Listed; };
    // The later the last run, the shorter the list: 10605001 drops 233, 8101 and 8100 from the six
    // ids of 10605000, and from 10606001 on nothing is left. The order of the ids is compared too.
    for (const Case& c : std::vector<Case>{
             {10605000, {647, 3745, 660, 233, 8101, 8100}},
             {10605001, {647, 3745, 660}},
             {10606001, {}},
             {10606004, {}},
         }) {
        SCOPED_TRACE(c.LastRun);
        InstallCommands();
        Options().Internal.LastRunVer = c.LastRun;
        CommandManager().ShowNewCommands();
        EXPECT_EQ(CommandManager().NewCommands, c.Listed);
    }
    Options().Internal.LastRunVer = 0;
}

std::unique_ptr<TMenuItem> Item(const std::string& caption, int32_t tag, bool visible = true) {
    auto item = std::make_unique<TMenuItem>(caption, tag);
    item->Visible = visible;
    return item;
}

// Joins the captions with bars, hidden items included, so that a test can tell a removed item from
// one that is merely invisible. Items "Open", "-" and "Exit" give "Open|-|Exit", and an empty menu
// gives an empty string.
std::string Captions(const TMenuItem& menu) {
    std::string text;
    for (int i = 0; i < menu.Count(); ++i)
        text += (i ? "|" : "") + menu.Item(i).Caption;
    return text;
}

// A separator, captioned "-", stays only if something that counts stands on both sides of it.
// Hidden items do not count, yet they remain in the menu. In the fourth case the visible entry
// tagged 1301 does not count either, so the second separator is treated as following the first
// directly and goes, leaving "Open|-|doc1|Exit".
TEST_F(CommandTextsTest, SurplusSeparators) {
    struct Case { std::vector<std::tuple<const char*, int32_t, bool>> Items; const char* Left; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{{"Open", 120, true}, {"-", 0, true}, {"doc1", 1301, false}, {"doc2", 1301, false}},
              "Open|doc1|doc2", "only hidden recent entries after it"},
             {{{"doc1", 1301, false}, {"-", 0, true}, {"Exit", 360, true}}, "doc1|Exit", "only hidden before it"},
             {{{"Open", 120, true}, {"-", 0, true}, {"-", 0, true}, {"Exit", 360, true}}, "Open|-|Exit",
              "two in a row"},
             {{{"Open", 120, true}, {"-", 0, true}, {"doc1", 1301, true}, {"-", 0, true}, {"Exit", 360, true}},
              "Open|-|doc1|Exit", "list entries between count as nothing"},
             {{{"Open", 120, true}, {"-", 0, true}, {"Exit", 360, true}}, "Open|-|Exit", "a needed one stays"},
         }) {
        SCOPED_TRACE(c.Why);
        TMenuItem menu;
        for (const auto& [caption, tag, visible] : c.Items)
            menu.Add(Item(caption, tag, visible));
        RemoveSurplusSeparators(menu);
        EXPECT_EQ(Captions(menu), c.Left);
    }
}

} // namespace
