/*
 * Starts the document engine, editing, file formats and language in turn, then compares the seams
 * recorded as installed with those that DeclaredSeams reports. A language seam must either be
 * installed by this start-up or stand in kFilledAboveLanguage beside the library that fills it,
 * but not both. The table therefore has to change together with the installation code.
 */
#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "foundation/base/Seams.h"
#include "language/LanguageStartup.h"
#include "support/DeclaredSeams.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Seams of the language library that a library above it fills, with that library.
const std::map<std::string, std::string> kFilledAboveLanguage = {
    {"TSpellcheckShellServices.OfferMissingSpellchecker", "shell"},
    {"TSpellcheckShellServices.CheckPendingWord", "shell"},
    {"SetAutoListGallerySource", "dialogs"},
    {"TOverusedWordsServices.BeginStoppable", "shell"},
    {"TOverusedWordsServices.EndStoppable", "shell"},
    {"TOverusedWordsServices.BrowseStepRunning", "shell"},
    {"TOverusedWordsServices.ButtonGlyph", "commands"},
    {"TLanguageDialogServices.ButtonGlyph", "commands"},
    {"TLanguageDialogServices.ChooseSymbol", "dialogs"},
};

class LanguageConfigurationTest : public SharedServicesTest {};

TEST_F(LanguageConfigurationTest, LanguageSeamsAreInstalledOrFilledAbove) {
    StartDocumentEngine();
    InstallEditing();
    InstallFileFormats();
    InstallLanguage();
    const char* const all[] = {"foundation", "document", "editing", "files", "language"};
    // Covers all five libraries, because the installed set also holds seams from the lower ones.
    const std::set<std::string> declared = DeclaredSeams(all);
    const std::set<std::string>& installed = InstalledSeams();
    for (const std::string& seam : installed)
        EXPECT_TRUE(declared.count(seam)) << seam << " is recorded but declared nowhere";
    for (const char* seam : {"TParServices.ActiveSpellChecker", "TParServices.SpellCheckerCount",
                             "SetSpellCheckerLanguagesSource"})
        EXPECT_TRUE(installed.count(seam)) << seam;
    const char* const own[] = {"language"};
    for (const std::string& seam : DeclaredSeams(own)) {
        // Catches a seam that is in neither place, such as a newly declared one.
        EXPECT_TRUE(installed.count(seam) || kFilledAboveLanguage.count(seam)) << seam << " is left at its least default";
        // Catches the opposite case: if InstallLanguage began to fill "SetAutoListGallerySource",
        // the check above would still pass and this one would fail until the entry is removed.
        EXPECT_FALSE(installed.count(seam) && kFilledAboveLanguage.count(seam)) << seam << " is installed: it leaves the table";
    }
}

} // namespace
