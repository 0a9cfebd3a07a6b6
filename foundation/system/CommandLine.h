#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command-line switches by index. Each has a short and a long name
// ("p" and "Print"); from Associate on, a switch takes the next argument as
// its value.
enum class TSwitch : uint8_t {
    Print,
    PrintTo,
    NoPrintDialog,
    DontCreateNewDoc,
    Restored,
    Maximized,
    DontLoadSettings,
    LoadSettingsFromIni,
    LoadSettingsFromReg,
    DontSaveSettings,
    SaveSettingsToIni,
    SaveSettingsToReg,
    FullScreen,
    Associate,
    SettingsFileName,
    ShutDown,
    Uninstall,
};

constexpr uint8_t kSwitchCount = 17;
constexpr uint8_t kNoSwitch = 255;

// How the files of the command line are to be used.
constexpr uint8_t kFileModeNone = 0;
constexpr uint8_t kFileModeOpen = 1;
constexpr uint8_t kFileModePrint = 2;

// Results of ParseCommandLine.
extern std::vector<std::string> CommandLineFiles;
// Every switch as typed, each after a blank; a switch that takes a value is
// followed by a blank and the value in double quotes.
extern std::string CommandLineSwitches;
extern uint8_t CommandLineFileMode;

// A whole command line split into arguments: blanks and control characters
// separate them, a double quote runs to the next one and may hold blanks, the
// quotes are dropped and an empty pair gives no argument. The first argument
// is the program.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Keeps the arguments (the first is the program, as main() receives them),
// collects the files and the switches, decides the file mode and builds the
// character tables for the user's locale.
void ParseCommandLine(const std::vector<std::string>& args);

// The arguments of the last ParseCommandLine, the program first.
const std::vector<std::string>& CommandLineArgs();

// The switch index of a text, after one leading "-" or "/" when present;
// kNoSwitch when it matches no short or long name (letter case aside).
uint8_t LookupSwitch(const std::string& text);

// The position (the program is 0) of the first argument that is "-" or "/"
// followed by the name, letter case aside; 0 when none.
size_t FindSwitchArgument(const std::string& name);

bool IsSwitchPresent(TSwitch which);

// The argument after the switch as a full path; the default when the switch
// is absent or the last argument.
std::string GetSwitchArgument(TSwitch which, const std::string& defaultValue);

// A name of the command line as a full path: a relative one is taken from
// the folder the program was started in, whatever the current folder is now.
std::string ResolveFromLaunchFolder(const std::string& name);
