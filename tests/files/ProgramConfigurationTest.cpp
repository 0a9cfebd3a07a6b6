/*
 * Holds the set of seam names declared in the libraries' headers against the set recorded as
 * installed once start-up has run. The test must make the start-up calls first, because the
 * installed set is read afterwards and judged as the program's finished configuration. Four tables
 * explain the names that start-up leaves out, and the checks run both ways: a declared name must
 * be installed or listed, and a listed name must be declared and not installed. Adding, renaming
 * or installing a seam can therefore call for an edit to a table here as well.
 */
#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "foundation/base/Seams.h"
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

// The libraries whose declarations count. A seam recorded as installed by a library that is not
// named here would have no match among the declared names and would fail the first loop of the
// test, so this list has to grow together with the start-up calls the test makes.
const char* const kLibraries[] = {"foundation", "document", "editing", "files"};

// Seams that a library above files fills, with that library.
const std::map<std::string, std::string> kFilledByLaterLibraries = {
    {"SetAnotherInstanceCheck", "shell"},
    {"SetFieldDateFormats", "language"},
    {"SetFontChangeRelayout", "shell"},
    {"SetMessageDialog", "shell"},
    {"SetPictureDownloader", "shell"},
    {"SetRelayoutAllDocuments", "shell"},
    {"SetReloadSymbolFonts", "dialogs"},
    {"SetSpellCheckerLanguagesSource", "language"},
    {"SetSystemColorSource", "shell"},
    {"TAutocorrectServices.ClosingQuoteContext", "language"},
    {"TAutocorrectServices.LangOptions", "language"},
    {"TCommandServices.ExportingSettings", "commands"},
    {"TDocEditingServices.RestartBackgroundSpellcheck", "language"},
    {"TDocShellServices.ActiveDocument", "shell"},
    {"TDocShellServices.BeginSensitiveOperation", "shell"},
    {"TDocShellServices.CloseGoToWindows", "shell"},
    {"TDocShellServices.CreateDocWindow", "shell"},
    {"TDocShellServices.EndSensitiveOperation", "shell"},
    {"TDocShellServices.ForgetDocument", "shell"},
    {"TDocShellServices.InvalidateUI", "shell"},
    {"TDocShellServices.IsDocumentOpen", "shell"},
    {"TDocShellServices.IsInTemplatesFolder", "shell"},
    {"TDocShellServices.PopStatus", "shell"},
    {"TDocShellServices.PushStatus", "shell"},
    {"TDocShellServices.SetCursorRestorePending", "shell"},
    {"TDocShellServices.SetHeaderFooterScrollPending", "shell"},
    {"TDocShellServices.SetNoPaint", "shell"},
    {"TDocShellServices.SetStatusMode", "shell"},
    {"TDocShellServices.SetStatusText", "shell"},
    {"TDocShellServices.ShuttingDown", "shell"},
    {"TDocShellServices.StartProgress", "shell"},
    {"TDocShellServices.UpdateProgress", "shell"},
    {"TEditingShellHooks.InsertFilesAtCaret", "shell"},
    {"TEditingShellHooks.OverwriteMode", "shell"},
    {"TEditingShellHooks.SelectPastedText", "shell"},
    {"TEditingShellHooks.UpdateToolbars", "shell"},
    {"TEditingShellHooks.WindowResizedDuringOperation", "shell"},
    {"TEncryptedOpenServices.AskPasswordForOpening", "dialogs"},
    {"TEncryptedOpenServices.SaveAsPassword", "shell"},
    {"TFileServices.AddRecentDocument", "shell"},
    {"TFileServices.BatchConversion", "formats"},
    {"TFileServices.ClipLibraryChanged", "shell"},
    {"TFileServices.ClipStorePath", "shell"},
    {"TFileServices.EndProgress", "shell"},
    {"TFileServices.InsertingContent", "shell"},
    {"TFileServices.IsInClipLibraryFolder", "shell"},
    {"TFileServices.OpenReadOnlyRequested", "shell"},
    {"TFileServices.ReadDocx", "formats"},
    {"TFileServices.ReadOdt", "formats"},
    {"TFileServices.ReadWordDoc", "formats"},
    {"TFileServices.SetRecentDocumentsChanged", "commands"},
    {"TFileServices.ShortenPathForDisplay", "shell"},
    {"TFileServices.ShutDownSwitch", "shell"},
    {"TFileServices.SilentOpening", "shell"},
    {"TFileServices.TemplateDocument", "shell"},
    {"TFileServices.UpdateUI", "shell"},
    {"TFileServices.WriteDocx", "formats"},
    {"TFileServices.WriteHtml", "formats"},
    {"TFileServices.WriteWordDoc", "formats"},
    {"TFormServices.HandleClipboardMessage", "commands"},
    {"TFormServices.MainWindowScreen", "shell"},
    {"TFormServices.PlaceFormAtBottom", "shell"},
    {"TFormServices.VerifyDownloadedProgram", "shell"},
    {"THotKeyServices.CNKeyDown", "commands"},
    {"THotKeyServices.CNKeyUp", "commands"},
    {"THotKeyServices.IsPrefixKey", "commands"},
    {"THotKeyServices.KeyCodeToText", "commands"},
    {"THotKeyServices.WMSysChar", "commands"},
    {"THotKeyServices.WMSysKeyDown", "commands"},
    {"TLanguageServices.AutocorrectOptionWord", "language"},
    {"TLineDrawingServices.RunSpellcheck", "language"},
    {"TLineDrawingServices.SpellingMarksShown", "language"},
    {"TLinkServices.ActivateOpenDocument", "shell"},
    {"TLinkServices.OpenPathInProgram", "shell"},
    {"TLinkServices.PutTextOnClipboard", "shell"},
    {"TMenuServices.ButtonImageIndex", "commands"},
    {"TMenuServices.CommandHint", "commands"},
    {"TMenuServices.CustomizingMenus", "commands"},
    {"TMenuServices.SetMenuImages", "commands"},
    {"TMessageBoxServices.MainWindowScreen", "shell"},
    {"TMessageBoxServices.MessageShown", "shell"},
    {"TMessageBoxServices.SetSpellCheckPausedByMessage", "language"},
    {"TParServices.ActiveSpellChecker", "language"},
    {"TParServices.CheckWord", "language"},
    {"TParServices.IsApostropheChar", "language"},
    {"TParServices.IsElisionLanguage", "language"},
    {"TParServices.NormalizeApostrophes", "language"},
    {"TParServices.SpellCheckerCount", "language"},
    {"TParServices.SplitOrdinal", "language"},
    {"TParServices.WordBaseForm", "language"},
    {"TPostLoadServices.PasteSourceAddress", "shell"},
    {"TRefreshServices.CancelMouseMode", "shell"},
    {"TRefreshServices.ForgetPositionCache", "shell"},
    {"TRefreshServices.RulerMarkerDragging", "shell"},
    {"TRefreshServices.WindowModeBits", "shell"},
    {"TSelectionServices.HideTypingPopups", "shell"},
    {"TSelectionServices.ResetMisspeltTracking", "language"},
    {"TStyleServices.HotKeyText", "commands"},
    {"TToolbarListServices.IsOnPopupToolbar", "commands"},
    {"TToolbarListServices.IsOnToolbar", "commands"},
    {"TToolbarListServices.KeepPopupToolbarOpen", "commands"},
    {"TToolbarListServices.ListPreviewsOn", "commands"},
    {"TTypingServices.ApplyInputLanguage", "language"},
    {"TTypingServices.FormatBrush", "commands"},
    {"TTypingServices.MouseToolMode", "shell"},
    {"TTypingServices.ToolColor", "commands"},
    {"TUndoServices.ActivateAtNextUpkeep", "shell"},
    {"TUndoServices.EndProgress", "shell"},
    {"TUndoServices.InvalidateUI", "shell"},
    {"TUndoServices.IsProgressActive", "shell"},
    {"TUndoServices.StartProgress", "shell"},
    {"TUndoServices.UpdateProgress", "shell"},
    {"TUndoServices.UpdateUI", "shell"},
    {"TViewServices.NoPaint", "shell"},
    {"TWordServices.IsSentenceCapException", "language"},
};

// Seams up to the editing library whose answering code is not built yet; editing's start-up
// installs each when it is.
const std::map<std::string, std::string> kFilledWhenBuilt = {
    {"TDocEditingServices.ChangeSectionBreak", "editing"},
    {"TDocEditingServices.ChangeSectionHeaders", "editing"},
    {"TDocEditingServices.EnsureHeaderFooterStyles", "editing"},
    {"TDocEditingServices.FormatNotes", "editing"},
    {"TDocEditingServices.FormatSections", "editing"},
    {"TPageServices.UpdateFields", "editing"},
    {"TSelectionServices.ClearFindMarks", "editing"},
    {"TStyleServices.DocumentDefaults", "editing"},
    {"TStyleServices.ImportedList", "editing"},
};

// FIXME: calls within one library that still go through a hook, with the library; each
// becomes a direct call and leaves this table.
const std::map<std::string, std::string> kInLibraryHooks = {
    {"SetWriPictureReceiver", "files"},
};

// Function members that are no call up a layer, with what they are.
const std::map<std::string, std::string> kNotSeams = {
    {"SetPasswordDialogScript", "a test's answers to the password dialog"},
    {"TEncryptedSaveHooks.AfterWrite", "a test's look at the written file"},
    {"TMarkServices.MarkAtPosition", "an argument of TField::FindReferencedNote"},
    {"TMarkServices.MarkRange", "an argument of TField::FindReferencedNote"},
    {"TOutputWriteHooks.Fault", "a test's write fault"},
    {"TOutputWriteHooks.Observer", "a test's count of writes"},
};

class ProgramConfigurationTest : public SharedServicesTest {};

// The names are plain strings in two spellings: a setter stands alone, as in "SetMessageDialog",
// and a member follows its struct and a dot, as in "TFileServices.ReadDocx". Every lookup below is
// an exact string match, so the tables, the headers and the record of installed seams must agree
// to the letter.
TEST_F(ProgramConfigurationTest, EverySeamIsInstalledOrFilledByALaterLibrary) {
    // The program's start-up: the shared services, then one call per library.
    StartDocumentEngine();
    // These calls belong before InstalledSeams is consulted: without one of them, the seams that
    // library installs would be reported at the end as left at their least default.
    InstallEditing();
    InstallFileFormats();
    // Gathered from the headers and not from what start-up did, which makes it an independent
    // list: a seam that everyone forgot to install still shows up here.
    const std::set<std::string> declared = DeclaredSeams(kLibraries);
    // Guards against a search that found nothing. With an empty set the last loop would have
    // nothing to go through and would pass, while the loops before it would blame every installed
    // and listed name. The assertion ends the test here, with one message that points at the
    // headers. The bound of 50 is a floor and not the expected count, so it need not follow each
    // new seam.
    ASSERT_GT(declared.size(), 50u) << "the headers were found and read";
    const std::set<std::string>& installed = InstalledSeams();
    // Catches a name that is recorded in a different spelling from its declaration. Without this
    // loop such a slip would show up only as the declared seam seeming not to be installed.
    for (const std::string& seam : installed)
        EXPECT_TRUE(declared.count(seam)) << seam << " is recorded but declared nowhere";
    // The list holds pointers, so the maps are not copied and one loop serves all four. The text
    // beside each name, a library or a short reason, goes into the failure message and decides
    // nothing.
    for (const auto* table : {&kFilledByLaterLibraries, &kFilledWhenBuilt, &kInLibraryHooks, &kNotSeams})
        for (const auto& [seam, why] : *table) {
            // Fails when a seam was renamed or removed and its entry stayed behind. An old entry
            // would otherwise go on looking like a valid excuse.
            EXPECT_TRUE(declared.count(seam)) << seam << " (" << why << ") is declared nowhere";
            // Keeps the tables and the installed set apart. If start-up began to install
            // "TPageServices.UpdateFields", this line would fail until the entry left
            // kFilledWhenBuilt; were the entry to stay, losing that installation later would go
            // unnoticed, since the table would still account for the name.
            EXPECT_FALSE(installed.count(seam)) << seam << " is installed now: it leaves the table";
        }
    // The main question, asked last: is there a declared function that nobody answers for?
    for (const std::string& seam : declared) {
        // One match is enough. "TFileServices.ReadOdt" is not installed here, but the first table
        // has it with "formats", so it counts as accounted for. A name that is in none of the five
        // places gives five zeros and fails.
        const bool accounted = installed.count(seam) || kFilledByLaterLibraries.count(seam) ||
                               kFilledWhenBuilt.count(seam) || kInLibraryHooks.count(seam) || kNotSeams.count(seam);
        // An expectation and not an assertion, so one run names every seam that is unaccounted for
        // and does not stop at the first.
        EXPECT_TRUE(accounted) << seam << " is left at its least default";
    }
}

} // namespace
