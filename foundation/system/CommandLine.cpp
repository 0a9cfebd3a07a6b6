/*
 * Turns the program's arguments into a list of files, a text of the switches and a file mode, and
 * answers later questions about single switches. ParseCommandLine must run first: it stores the
 * arguments and the launch folder that the lookups and path resolving read. Searches start at
 * index 1, past the program name, which leaves 0 free to mean that a switch is absent.
 */
#include "foundation/system/CommandLine.h"

#include "foundation/system/Files.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"

#include <array>
#include <string_view>

std::vector<std::string> CommandLineFiles;
std::string CommandLineSwitches;
uint8_t CommandLineFileMode = kFileModeNone;

namespace {

// The current folder when the command line was read: the options move the
// current folder to the stored start folder soon after.
std::string g_launchFolder;

struct TSwitchName {
    std::string_view Short, Long;
};

// Indexed by the value of TSwitch, and LookupSwitch returns the same index, so the rows must keep
// the order of the enumeration. The order also decides which switches take a value: those after
// FullScreen do.
constexpr std::array<TSwitchName, kSwitchCount> kSwitchNames = {{
    {"p", "Print"},
    {"pt", "PrintTo"},
    {"npd", "NoPrintDialog"},
    {"n", "DontCreateNewDoc"},
    {"r", "Restored"},
    {"m", "Maximized"},
    {"dls", "DontLoadSettings"},
    {"lsi", "LoadSettingsFromIni"},
    {"lsr", "LoadSettingsFromReg"},
    {"dss", "DontSaveSettings"},
    {"ssi", "SaveSettingsToIni"},
    {"ssr", "SaveSettingsToReg"},
    {"fs", "FullScreen"},
    {"assoc", "Associate"},
    {"sfn", "SettingsFileName"},
    {"sd", "ShutDown"},
    {"ui", "Uninstall"},
}};

// Switches after this one take the next argument as their value.
constexpr uint8_t kLastSwitchWithoutValue = static_cast<uint8_t>(TSwitch::FullScreen);

std::vector<std::string> g_args;

bool HasSwitchPrefix(std::string_view text) {
    return !text.empty() && (text[0] == '-' || text[0] == '/');
}

// On Linux an absolute path begins with "/", so an argument is a switch only
// when the text after its "-" or "/" names one; "/home/a.rtf" and "--p" are
// file names.
bool IsSwitchArgument(const std::string& arg) {
    // Only one prefix character is removed before the lookup, so "/p" and "-Print" match while
    // "--p" leaves "-p", which is no name.
    return HasSwitchPrefix(arg) && LookupSwitch(arg) != kNoSwitch;
}

size_t FindSwitch(TSwitch which) {
    const TSwitchName& names = kSwitchNames[static_cast<uint8_t>(which)];
    size_t atShort = FindSwitchArgument(std::string(names.Short));
    size_t atLong = FindSwitchArgument(std::string(names.Long));
    // The earlier of the two spellings wins. Since 0 means not found, it has to be ruled out
    // before the positions are compared.
    if (atShort == 0 || (atLong != 0 && atLong < atShort))
        return atLong;
    return atShort;
}

bool IsKnownSwitch(TSwitch which) { return static_cast<uint8_t>(which) < kSwitchCount; }

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = commandLine.size();
    while (i < n) {
        // The cast matters where char is signed: bytes from 128 up, as in UTF-8 names, would
        // otherwise be negative and count as blanks.
        while (i < n && static_cast<unsigned char>(commandLine[i]) <= ' ')
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || static_cast<unsigned char>(commandLine[i]) > ' ')) {
            // A quote only toggles the state and is dropped, wherever it stands, so "a b"c becomes
            // the one argument a bc. An unclosed quote runs to the end of the text, and a bare
            // pair of quotes yields no argument.
            if (commandLine[i] == '"')
                quoted = !quoted;
            else
                arg += commandLine[i];
            ++i;
        }
        if (!arg.empty())
            args.push_back(std::move(arg));
    }
    return args;
}

void ParseCommandLine(const std::vector<std::string>& args) {
    // Stored before anything else, because FindSwitch searches this copy; the launch folder
    // likewise has to be known before the file names are resolved.
    g_args = args;
    g_launchFolder = GetCurrentFolder();
    CommandLineFiles.clear();
    CommandLineSwitches.clear();

    // PrintTo is looked for first, wherever it stands, because it changes the meaning of what
    // follows. In this branch the other arguments are not sorted, and the switch text stays empty.
    if (size_t at = FindSwitch(TSwitch::PrintTo); at != 0) {
        // The file follows the switch and is taken as it stands; the
        // arguments after it name the printer.
        if (at + 1 < g_args.size() && !g_args[at + 1].empty())
            CommandLineFiles.push_back(g_args[at + 1]);
    } else {
        for (size_t i = 1; i < g_args.size(); ++i) {
            const std::string& arg = g_args[i];
            if (IsSwitchArgument(arg)) {
                CommandLineSwitches += ' ';
                CommandLineSwitches += arg;
                // The value is consumed together with its switch, so it is not taken for a file.
                // For -sfn my.ini doc.rtf the switch text becomes -sfn "my.ini" after a leading
                // blank, and only doc.rtf joins the files.
                if (LookupSwitch(arg) > kLastSwitchWithoutValue && i + 1 < g_args.size() &&
                    !g_args[i + 1].empty()) {
                    CommandLineSwitches += " \"" + g_args[i + 1] + '"';
                    ++i;
                }
                continue;
            }
            // An empty argument names no file (a split command line never
            // holds one).
            if (!arg.empty())
                CommandLineFiles.push_back(ResolveFromLaunchFolder(arg));
        }
    }

    // Without a file the mode is none, even when a print switch was given.
    if (CommandLineFiles.empty())
        CommandLineFileMode = kFileModeNone;
    else if (IsSwitchPresent(TSwitch::Print) || IsSwitchPresent(TSwitch::PrintTo))
        CommandLineFileMode = kFileModePrint;
    else
        CommandLineFileMode = kFileModeOpen;

    BuildCharTables(UserDefaultLangId());
}

const std::vector<std::string>& CommandLineArgs() { return g_args; }

// The prefix is optional here, so a bare name is found as well; callers that need a real switch
// check the prefix themselves. The result is the row in the name table, or kNoSwitch.
uint8_t LookupSwitch(const std::string& text) {
    std::string_view name = text;
    if (HasSwitchPrefix(name))
        name.remove_prefix(1);
    for (uint8_t i = 0; i < kSwitchCount; ++i) {
        if (SameTextAscii(name, kSwitchNames[i].Short) || SameTextAscii(name, kSwitchNames[i].Long))
            return i;
    }
    return kNoSwitch;
}

size_t FindSwitchArgument(const std::string& name) {
    for (size_t i = 1; i < g_args.size(); ++i) {
        std::string_view arg = g_args[i];
        if (HasSwitchPrefix(arg) && SameTextAscii(arg.substr(1), name))
            return i;
    }
    return 0;
}

bool IsSwitchPresent(TSwitch which) { return IsKnownSwitch(which) && FindSwitch(which) != 0; }

std::string GetSwitchArgument(TSwitch which, const std::string& defaultValue) {
    if (!IsKnownSwitch(which))
        return defaultValue;
    size_t at = FindSwitch(which);
    // A switch that is the last argument has no value and gets the default, which is returned as
    // passed in, while a value found is resolved like a file name.
    if (at == 0 || at + 1 >= g_args.size())
        return defaultValue;
    return ResolveFromLaunchFolder(g_args[at + 1]);
}

std::string ResolveFromLaunchFolder(const std::string& name) {
    // The stored folder is used in place of the current one, which may have changed since the
    // parse. Absolute names do not need it, and before the first parse it is empty, so the name is
    // expanded alone.
    if (name.empty() || name.front() == '/' || g_launchFolder.empty())
        return ExpandToLongPath(name);
    return ExpandToLongPath(g_launchFolder + name);
}
