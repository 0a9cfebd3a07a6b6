/*
 * Turns argument lists and whole command line strings into a file mode, a switch string and a file
 * list, and checks each against tables of cases. Parse puts a program name in front and calls
 * ParseCommandLine, which leaves its results in CommandLineFileMode, CommandLineSwitches and
 * CommandLineFiles. The lookup functions answer from the same parse, so a test has to parse before
 * it asks. SplitCommandLine is the second way in: it cuts one string into the list that
 * ParseCommandLine takes.
 */
#include "foundation/system/CommandLine.h"
#include "foundation/text/CharTables.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using TArgs = std::vector<std::string>;

// Joins the name to the current folder and folds "." and ".." by text alone, so the files named in
// the tests need not exist. With /tmp as the current folder, "a.rtf" gives "/tmp/a.rtf".
std::string Cwd(const std::string& name) {
    return (std::filesystem::current_path() / name).lexically_normal().string();
}

// The program name first, as main() receives it.
void Parse(TArgs args) {
    // This moves the test's own arguments up by one: the first one listed is argument 1. The list
    // is taken by value, so the tables of cases stay as written.
    args.insert(args.begin(), "/usr/bin/quillane");
    ParseCommandLine(args);
}

} // namespace

TEST(CommandLineTest, LookupSwitch) {
    // Index is the row of the switch table, shared by the short and the long name of a switch:
    // "-P" and "/print" both give 0. Rows 13 to 16 take a value, the rows before them do not.
    struct Case { const char* Text; uint8_t Index; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"-P", 0, "short name, any case"},
             {"/print", 0, "long name, any case"},
             {"-pt", 1, "a longer short name is its own row"},
             {"/PrintTo", 1, "long"},
             {"-NoPrintDialog", 2, "long"},
             {"-fs", 12, "last switch without a value"},
             {"-assoc", 13, "first switch with a value"},
             {"/Uninstall", 16, "last row"},
             {"ui", 16, "the leading character is optional"},
             {"--p", kNoSwitch, "only one leading character is removed"},
             {"-prin", kNoSwitch, "no prefix matching"},
             {"-", kNoSwitch, "nothing after the dash"},
             {"", kNoSwitch, "empty"},
             {"/home/a.rtf", kNoSwitch, "an absolute path"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(LookupSwitch(c.Text), c.Index);
    }
}

TEST(CommandLineTest, FilesSwitchesAndMode) {
    // Switches is compared character for character, so it holds the space put before each switch
    // and the quotes put round a value.
    struct Case {
        TArgs Args;
        uint8_t Mode;
        std::string Switches;
        std::vector<std::string> Files;
        const char* Why;
    };
    // PrintTo replaces the whole result: "-n -pt x.rtf HP -dls" leaves the switch string empty and
    // the list with x.rtf as typed. In the other modes a file becomes a full path and the switches
    // are gathered in the order given.
    for (const Case& c : std::vector<Case>{
             {{}, kFileModeNone, "", {}, "nothing"},
             {{"-dls", "-dss"}, kFileModeNone, " -dls -dss", {}, "switches alone"},
             {{"a.rtf"}, kFileModeOpen, "", {Cwd("a.rtf")}, "a file alone"},
             {{"a.rtf", "-p"}, kFileModePrint, " -p", {Cwd("a.rtf")}, "a file and Print"},
             {{"-P", "/tmp/x/../b.txt", "c.rtf"}, kFileModePrint, " -P",
              {"/tmp/b.txt", Cwd("c.rtf")}, "switch as typed; files expanded, in order"},
             {{"/print", "/home/u/a.rtf"}, kFileModePrint, " /print", {"/home/u/a.rtf"},
              "a slash before a switch name is a switch, before a path a file"},
             {{"--p", "-xyz"}, kFileModeOpen, "", {Cwd("--p"), Cwd("-xyz")},
              "a dash before no switch name is a file name"},
             {{"-sfn", "my settings.ini", "-n"}, kFileModeNone,
              " -sfn \"my settings.ini\" -n", {}, "a value in quotes, skipped as a file"},
             {{"-Associate", "-p"}, kFileModeNone, " -Associate \"-p\"", {},
              "the next argument is the value whatever it is"},
             {{"-sd"}, kFileModeNone, " -sd", {}, "a value switch as the last argument"},
             {{"-ui", "", "a.rtf"}, kFileModeOpen, " -ui", {Cwd("a.rtf")},
              "an empty value is not taken; an empty argument is no file"},
             {{"-fs", "a.rtf"}, kFileModeOpen, " -fs", {Cwd("a.rtf")},
              "FullScreen takes no value"},
             {{"-pt", "a b.rtf", "My Printer"}, kFileModePrint, "", {"a b.rtf"},
              "PrintTo: the one file, not expanded; the printer is no file"},
             {{"-n", "-pt", "x.rtf", "HP", "-dls"}, kFileModePrint, "", {"x.rtf"},
              "PrintTo: the file is the argument after the switch"},
             {{"-pt"}, kFileModeNone, "", {}, "PrintTo without a file"}}) {
        SCOPED_TRACE(c.Why);
        // The cases share the global results, so each one also shows that nothing is left over
        // from the case before it.
        Parse(c.Args);
        EXPECT_EQ(CommandLineFileMode, c.Mode);
        EXPECT_EQ(CommandLineSwitches, c.Switches);
        EXPECT_EQ(CommandLineFiles, c.Files);
    }
}

TEST(CommandLineTest, ParsingAgainClearsTheResults) {
    Parse({"-p", "a.rtf"});
    Parse({"-n"});
    EXPECT_EQ(CommandLineSwitches, " -n");
    EXPECT_TRUE(CommandLineFiles.empty());
    EXPECT_EQ(CommandLineFileMode, kFileModeNone);
    // Print was given in the first parse, so this fails if the stored arguments are added to
    // instead of replaced.
    EXPECT_FALSE(IsSwitchPresent(TSwitch::Print));
}

TEST(CommandLineTest, SwitchPresenceAndPosition) {
    Parse({"a.rtf", "/MAXIMIZED", "-dls", "-DontSaveSettings"});
    // The program is argument 0 and a.rtf argument 1, which puts /MAXIMIZED at 2. Index 0 can
    // therefore stand for "not found".
    EXPECT_EQ(FindSwitchArgument("Maximized"), 2u);
    EXPECT_EQ(FindSwitchArgument("dls"), 3u);
    EXPECT_EQ(FindSwitchArgument("a.rtf"), 0u) << "only after a dash or slash";
    EXPECT_EQ(FindSwitchArgument("quillane"), 0u) << "the program is no argument";
    EXPECT_TRUE(IsSwitchPresent(TSwitch::Maximized));
    EXPECT_TRUE(IsSwitchPresent(TSwitch::DontLoadSettings));
    EXPECT_TRUE(IsSwitchPresent(TSwitch::DontSaveSettings));
    EXPECT_FALSE(IsSwitchPresent(TSwitch::Restored));
    // Row 40 lies past the last row, 16. Such a value counts as absent.
    EXPECT_FALSE(IsSwitchPresent(static_cast<TSwitch>(40)));
    EXPECT_EQ(CommandLineArgs().size(), 5u);
}

TEST(CommandLineTest, SwitchArgument) {
    Parse({"-sfn"});
    EXPECT_EQ(GetSwitchArgument(TSwitch::SettingsFileName, "dflt"), "dflt") << "last argument";
    Parse({"-sfn", "-ssr"});
    // The argument after the switch is its value even when it is a switch name itself, and it is
    // resolved as a file name.
    EXPECT_EQ(GetSwitchArgument(TSwitch::SettingsFileName, "dflt"), Cwd("-ssr"));
    Parse({"-ssr"});
    EXPECT_EQ(GetSwitchArgument(TSwitch::SettingsFileName, "dflt"), "dflt") << "absent";
    Parse({"/SettingsFileName", "/etc/../tmp/q.ini"});
    // An absolute value is not joined to the folder, but its ".." is still folded away.
    EXPECT_EQ(GetSwitchArgument(TSwitch::SettingsFileName, ""), "/tmp/q.ini");
    Parse({"-assoc", "rtf"});
    EXPECT_EQ(GetSwitchArgument(TSwitch::Associate, ""), Cwd("rtf")) << "always a path";
    // The default comes back exactly as passed, without being made a path.
    EXPECT_EQ(GetSwitchArgument(static_cast<TSwitch>(40), "d"), "d");
}

// The options enter the stored start folder after the command line is read;
// the settings file is read and written later by the name typed.
TEST(CommandLineTest, RelativeNamesStayInTheFolderTheProgramStartedIn) {
    const std::filesystem::path started = std::filesystem::current_path();
    Parse({"-sfn", "q.ini", "-pt", "a.rtf"});
    // Changing folder between parsing and asking tells the two apart: resolving against the folder
    // of the moment would give /tmp/q.ini here.
    std::filesystem::current_path("/tmp");
    EXPECT_EQ(GetSwitchArgument(TSwitch::SettingsFileName, ""), (started / "q.ini").string());
    EXPECT_EQ(ResolveFromLaunchFolder("sub/../b.rtf"), (started / "b.rtf").string());
    EXPECT_EQ(ResolveFromLaunchFolder("/x/./c.rtf"), "/x/c.rtf");
    // An empty name stays empty and does not turn into the start folder itself.
    EXPECT_EQ(ResolveFromLaunchFolder(""), "");
    // The current folder belongs to the process, and Cwd in other tests reads it. The checks above
    // are EXPECTs, so a failed one still reaches this line.
    std::filesystem::current_path(started);
}

TEST(CommandLineTest, SplitWholeCommandLine) {
    // Args includes the program name, because SplitCommandLine treats the first word like the
    // others.
    struct Case { const char* Line; TArgs Args; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"", {}, "empty"},
             {"   \t ", {}, "blanks only"},
             {"prog a b", {"prog", "a", "b"}, "blanks separate"},
             {"prog\ta\r\nb", {"prog", "a", "b"}, "control characters separate"},
             {"  prog   a  ", {"prog", "a"}, "runs of blanks"},
             {"\"/opt/my prog\" \"a b.rtf\"", {"/opt/my prog", "a b.rtf"},
              "quotes hold blanks and are dropped"},
             {"prog x\"y z\"w", {"prog", "xy zw"}, "a quoted part inside an argument"},
             {"prog \"\" a", {"prog", "a"}, "an empty pair is skipped"},
             {"prog a\"\"b", {"prog", "ab"}, "an empty pair inside an argument"},
             {"prog \"a b", {"prog", "a b"}, "an open quote runs to the end"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(SplitCommandLine(c.Line), c.Args);
    }
}

TEST(CommandLineTest, HandedOverCommandLine) {
    // Parse is not used here: the split list already begins with the program name, and a second
    // one would shift the arguments.
    ParseCommandLine(SplitCommandLine("quillane -pt \"a b.rtf\" \"My Printer\""));
    EXPECT_EQ(CommandLineFileMode, kFileModePrint);
    EXPECT_EQ(CommandLineFiles, std::vector<std::string>{"a b.rtf"});

    ParseCommandLine(SplitCommandLine("quillane -sfn \"my q.ini\" \"b c.rtf\""));
    // Splitting drops the quotes and the switch string puts them back round the value, so a name
    // with a blank stays one argument if the string is split again.
    EXPECT_EQ(CommandLineSwitches, " -sfn \"my q.ini\"");
    EXPECT_EQ(CommandLineFiles, std::vector<std::string>{Cwd("b c.rtf")});
    EXPECT_EQ(GetSwitchArgument(TSwitch::SettingsFileName, ""), Cwd("my q.ini"));
}

TEST(CommandLineTest, BuildsTheTablesForTheUserLocale) {
    // The character tables are built during the parse, so the locale has to be set before Parse is
    // called.
    platform::SetUserLocaleTagOverride("es-ES");
    Parse({});
    EXPECT_EQ(WordDelimiterChars[191], 1);
    EXPECT_EQ(LeadingPunctChars[161], 1);
    platform::SetUserLocaleTagOverride("de-DE");
    Parse({});
    // Entry 191 was set by the parse for es-ES, so the tables have to be cleared when they are
    // built again, not only added to.
    EXPECT_EQ(WordDelimiterChars[191], 0);
    EXPECT_EQ(WordDelimiterChars[32], 1);
    platform::SetUserLocaleTagOverride("");
}
