#include "commands/CommandsStartup.h"
#include "dialogs/DialogsStartup.h"
#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "formats/FormatsStartup.h"
#include "foundation/base/Seams.h"
#include "language/LanguageStartup.h"
#include "shell/ShellStartup.h"
#include "support/DeclaredSeams.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

// The program's configuration against every seam the libraries declare: a
// seam is a std::function member of a service struct (T...Services,
// T...Hooks) or a setter that takes one function, in a header of a library
// this test links. Each must be installed by a library's start-up call
// unless a library above this test's fills it.
namespace {

const char* const kLibraries[] = {"foundation", "document", "editing", "files", "formats", "language", "commands", "shell"};

// Seams that the shell fills once its parts are built, or a library above it, with that library.
const std::map<std::string, std::string> kFilledByLaterLibraries = {
    {"SetAnotherInstanceCheck", "shell"},
    {"SetMessageDialog", "shell"},
    {"SetOpenDocumentsSource", "shell"},
    {"SetSystemColorSource", "shell"},
    {"TSpellcheckShellServices.OfferMissingSpellchecker", "shell"},
    {"TCommandShellServices.CanNavigate", "shell"},
    {"TCommandShellServices.ClearClickAndType", "shell"},
    {"TCommandShellServices.ForgetDialogFolder", "shell"},
    {"TCommandShellServices.MainWindowEnabled", "shell"},
    {"TCommandShellServices.PastingDataObject", "shell"},
    {"TCommandShellServices.SomeDocumentNeedsSaving", "shell"},
    {"TCommandShellServices.RefreshStyleBox", "shell"},
    {"TDocShellServices.SetCursorRestorePending", "shell"},
    {"TEditingShellHooks.UpdateToolbars", "shell"},
    {"TEncryptedOpenServices.AskPasswordForOpening", "dialogs"},
    {"TFileServices.ClipStorePath", "shell"},
    {"TFileServices.InsertingContent", "shell"},
    {"TMessageBoxServices.SetSpellCheckPausedByMessage", "language"},
    {"TParServices.CheckWord", "language"},
    {"TParServices.IsApostropheChar", "language"},
    {"TParServices.IsElisionLanguage", "language"},
    {"TParServices.NormalizeApostrophes", "language"},
    {"TParServices.SplitOrdinal", "language"},
    {"TParServices.WordBaseForm", "language"},
    {"TRefreshServices.CancelMouseMode", "shell"},
    {"TRefreshServices.ForgetPositionCache", "shell"},
    {"TRefreshServices.WindowModeBits", "shell"},
    {"TSelectionServices.ResetMisspeltTracking", "language"},
    {"TTypingServices.ApplyInputLanguage", "language"},
    {"TUndoServices.ActivateAtNextUpkeep", "shell"},
    {"TUndoServices.InvalidateUI", "shell"},
    {"TUndoServices.UpdateUI", "shell"},
    {"TViewServices.NoPaint", "shell"},
};

// Seams whose answering code is not built yet, with the library whose start-up installs each
// when it is.
const std::map<std::string, std::string> kFilledWhenBuilt = {
    {"TPictureCommandHooks.AddRecentPicture", "shell"},
    {"TSelectionServices.ClearFindMarks", "editing"},
    {"TStyleServices.DocumentDefaults", "editing"},
    {"TStyleServices.ImportedList", "editing"},
    {"TTypingServices.ToolColor", "commands"},
};

// Calls within one library that still go through a hook, with the library;
// each becomes a direct call and leaves this table.
const std::map<std::string, std::string> kInLibraryHooks = {};

// Function members that are no call up a layer, with what they are.
const std::map<std::string, std::string> kNotSeams = {
    {"SetDialogFormScript", "a test's hand on the small dialogs"},
    {"SetFileDialogScript", "a test's answers to the open and save dialogs"},
    {"SetPasswordDialogScript", "a test's answers to the password dialog"},
    {"SetTickCountOverride", "a test's clock"},
    {"TEncryptedSaveHooks.AfterWrite", "a test's look at the written file"},
    {"TMarkServices.MarkAtPosition", "an argument of TField::FindReferencedNote"},
    {"TMarkServices.MarkRange", "an argument of TField::FindReferencedNote"},
    {"TOutputWriteHooks.Fault", "a test's write fault"},
    {"TOutputWriteHooks.Observer", "a test's count of writes"},
    {"TProgramHooks.InLoop", "a test's call inside the program's loop"},
};

class ProgramConfigurationTest : public SharedServicesTest {};

TEST_F(ProgramConfigurationTest, EverySeamIsInstalledOrFilledByALaterLibrary) {
    // The program's start-up: the shared services, then one call per library.
    StartDocumentEngine();
    InstallEditing();
    InstallFileFormats();
    InstallFormats();
    InstallLanguage();
    InstallCommands();
    InstallDialogs();
    InstallShell();
    const std::set<std::string> declared = DeclaredSeams(kLibraries);
    ASSERT_GT(declared.size(), 50u) << "the headers were found and read";
    const std::set<std::string>& installed = InstalledSeams();
    for (const std::string& seam : installed)
        EXPECT_TRUE(declared.count(seam)) << seam << " is recorded but declared nowhere";
    for (const auto* table : {&kFilledByLaterLibraries, &kFilledWhenBuilt, &kInLibraryHooks, &kNotSeams})
        for (const auto& [seam, why] : *table) {
            EXPECT_TRUE(declared.count(seam)) << seam << " (" << why << ") is declared nowhere";
            EXPECT_FALSE(installed.count(seam)) << seam << " is installed now: it leaves the table";
        }
    for (const std::string& seam : declared) {
        const bool accounted = installed.count(seam) || kFilledByLaterLibraries.count(seam) ||
                               kFilledWhenBuilt.count(seam) || kInLibraryHooks.count(seam) || kNotSeams.count(seam);
        EXPECT_TRUE(accounted) << seam << " is left at its least default";
    }
}

} // namespace
