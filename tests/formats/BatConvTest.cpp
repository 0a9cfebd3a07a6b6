// Batch conversion on small folders of real files: the dialog's file list and
// the loop that opens, converts and writes each file.
#include "FormatFileFixture.h"

#include "formats/BatConv.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Pagination.h"
#include "document/Paragraph.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/PasswordDialogs.h"
#include "formats/FormatsStartup.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Reads in binary mode, so signatures are compared byte for byte. A missing file gives an empty
// string just as an empty one does, which is why the tests check that a file exists first.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own temporary folder with in/ and out/, and records messages and status
// texts instead of showing them. Options, shell services and dialog scripts are global, so SetUp
// saves what the tests alter and TearDown puts it back.
class BatchConversionTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        SavedOptions = Options();
        SavedShell = DocShellServices();
        char pattern[] = "/tmp/qul-batconv-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // The folder names end in a slash, because the tests append relative names directly and
        // cut the source path off by its length.
        Folder = std::string(pattern) + "/";
        Source = Folder + "in/";
        Destination = Folder + "out/";
        fs::create_directories(Source);
        fs::create_directories(Destination);
        // Answers each message with OK at once, so that no test waits for a user, and keeps the
        // text for checking.
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
        // The status bar is the shell's; the test reads what it is told.
        DocShellServices().SetStatusText = [this](const std::string& text) { Status.push_back(text); };
    }
    void TearDown() override {
        // The scripts and the status callback hold references to this fixture or to locals of the
        // test body, so they must be gone before the next test runs.
        SetMessageDialog(nullptr);
        SetPasswordDialogScript(nullptr);
        SetDialogFormScript(nullptr);
        DocShellServices() = SavedShell;
        Options() = SavedOptions;
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    // Creates missing parent folders, so "Sub/b.rtf" needs no preparation. The stream is a
    // temporary that closes at the end of its statement, so the bytes are on disk before the path
    // is returned.
    std::string Write(const std::string& relative, const std::string& bytes) {
        const fs::path path = Source + relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // The text goes in unescaped, so a brace or backslash in it would be read as RTF.
    static std::string Rtf(const std::string& text) { return "{\\rtf1\\ansi " + text + "\\par}"; }

    // The text of the first paragraph of a file as the program opens it.
    static std::string FirstParagraph(const std::string& path) {
        TDoc doc(THeadless::Yes);
        TDocOpeningOptions open;
        open.Source = kSourceFile;
        open.Format = kFormatDetect;
        open.FileName = path;
        // The marker text turns a failed opening into a readable mismatch where the caller
        // compares the result.
        if (!OpenDocument(doc, open))
            return "(not opened)";
        const TPar& par = doc.Par(0);
        // The length comes from the character count, as the data is not taken to end in a zero
        // byte.
        std::string text(reinterpret_cast<const char*>(par.PlainText().Data()), size_t(par.CharCount()));
        // The paragraph's end mark, which a plain text's last line lacks.
        while (!text.empty() && static_cast<unsigned char>(text.back()) < 0x20)
            text.pop_back();
        return text;
    }

    // The index serves both ConvertBatchFiles and the dialog's format box. The name must match in
    // case too; an unknown one gives -1.
    static int TargetIndex(const std::string& name) {
        for (size_t i = 0; i < kBatchTargets.size(); ++i)
            if (name == kBatchTargets[i].Name)
                return static_cast<int>(i);
        return -1;
    }

    std::string Folder, Source, Destination;
    Strings Messages, Status;
    TOptions SavedOptions;
    TDocShellServices SavedShell;
};

TEST_F(BatchConversionTest, EveryTargetFormatKeepsTheFoldersBelowTheSource) {
    const Strings files{Write("a.rtf", Rtf("Alpha")), Write("Sub/b.rtf", Rtf("Beta"))};
    int passwordDialogs = 0;
    // Stands in for the user: it types the same password into both fields and presses OK. Counting
    // the calls shows how often the run asks. The cast to a reference throws if some other form
    // turns up here.
    SetPasswordDialogScript([&](platform::TForm& form) {
        ++passwordDialogs;
        auto& dialog = dynamic_cast<TEncPswdForSavingForm&>(form);
        dialog.PasswordEdt->SetPassword("Secret-42");
        dialog.ConfirmEdt->SetPassword("Secret-42");
        dialog.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    });
    struct Case {
        const char* Target;
        const char* Signature; // how the written file starts
        bool ReadBack;         // opens again with the same text
    };
    for (const Case& c : std::vector<Case>{{"RTF", "{\\rtf1", true},
                                           {"DOC", "\xD0\xCF\x11\xE0", true},
                                           {"DOCX", "PK", true},
                                           {"TXT", "Alpha", true},
                                           {"COD", "", false},
                                           {"EPUB", "PK", false}}) {
        SCOPED_TRACE(c.Target);
        // Removes out/ itself and not just its contents, so each conversion also has to create the
        // destination folder.
        fs::remove_all(Destination);
        Messages.clear();
        Status.clear();
        passwordDialogs = 0;
        EXPECT_EQ(ConvertBatchFiles(files, Source, Destination, TargetIndex(c.Target)), 2);
        // The status names the bare file, "b.rtf", without its subfolder, and counts from 1.
        EXPECT_EQ(Status, (Strings{"Converting document 1 of 2 (a.rtf) ...", "Converting document 2 of 2 (b.rtf) ..."}));
        // The written file takes the target's name in lower case as its extension: "DOCX" gives
        // "a.docx". The cast to unsigned char is needed because tolower is undefined for negative
        // values.
        std::string lower = std::string(".") + c.Target;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string a = Destination + "a" + lower;
        const std::string b = Destination + "Sub/b" + lower;
        ASSERT_TRUE(fs::exists(a));
        ASSERT_TRUE(fs::exists(b)) << "the subfolder is made below the destination";
        EXPECT_TRUE(ReadAll(a).starts_with(c.Signature));
        if (c.ReadBack) {
            // Opening the result again through format detection checks the content and also that
            // the file is recognised as what it claims to be.
            EXPECT_EQ(FirstParagraph(a), "Alpha");
            EXPECT_EQ(FirstParagraph(b), "Beta");
        }
        if (c.Target == std::string("COD")) {
            EXPECT_EQ(passwordDialogs, 1) << "one password for the whole run";
            EXPECT_EQ(ReadAll(a).find("Alpha"), std::string::npos) << "the text is encrypted";
        }
        if (c.Target == std::string("EPUB")) {
            // An EPUB keeps its type string uncompressed in the ZIP container, so it can be found
            // in the raw bytes.
            EXPECT_NE(ReadAll(a).find("application/epub+zip"), std::string::npos);
        }
        EXPECT_TRUE(Messages.empty());
        // The running flag must be cleared when the loop ends, on a completed run here and on a
        // broken one in the next test.
        EXPECT_FALSE(BatchConversionRunning());
    }
}

TEST_F(BatchConversionTest, AFileThatCannotBeOpenedStopsTheRunAtThatFile) {
    const std::string missing = Source + "0-gone.rtf";
    // Four files for four outcomes: the first was never written and is skipped, a.rtf converts,
    // b.docx has the start of a ZIP file but no package behind it and stops the run, and c.rtf is
    // never reached. That leaves a result of 1.
    const Strings files{missing, Write("a.rtf", Rtf("Alpha")), Write("b.docx", "PK\x03\x04 not a package"),
                        Write("c.rtf", Rtf("Gamma"))};
    EXPECT_EQ(ConvertBatchFiles(files, Source, Destination, TargetIndex("DOCX")), 1);
    EXPECT_TRUE(fs::exists(Destination + "a.docx")) << "the files before it stay converted";
    EXPECT_FALSE(fs::exists(Destination + "b.docx"));
    EXPECT_FALSE(fs::exists(Destination + "c.docx")) << "the run stops";
    ASSERT_EQ(Messages.size(), 1u) << "the opening names the damaged file, once; a vanished file says nothing";
    EXPECT_NE(Messages[0].find("b.docx"), std::string::npos) << Messages[0];
    // The vanished file still counts in the numbering.
    EXPECT_EQ(Status, (Strings{"Converting document 2 of 4 (a.rtf) ...", "Converting document 3 of 4 (b.docx) ..."}));
    EXPECT_FALSE(BatchConversionRunning());
}

TEST_F(BatchConversionTest, ACancelledPasswordStopsTheRun) {
    const Strings files{Write("a.rtf", Rtf("Alpha")), Write("b.rtf", Rtf("Beta"))};
    SetPasswordDialogScript([](platform::TForm& form) {
        dynamic_cast<TEncPswdForSavingForm&>(form).ButtonRow->ButtonsByKind[kDlgCancel]->Click();
    });
    // The password is asked for before anything is written, so Cancel yields 0 and leaves out/
    // empty instead of holding a part of the batch.
    EXPECT_EQ(ConvertBatchFiles(files, Source, Destination, TargetIndex("COD")), 0);
    EXPECT_TRUE(fs::is_empty(Destination));
}

TEST_F(BatchConversionTest, DialogListsTheCheckedTypesOnly) {
    // The list goes by extension alone: a.doc holds RTF and a.docx is no real package, yet both
    // must be listed under their names.
    Write("a.doc", Rtf("A"));
    Write("a.docx", "PK");
    Write("Sub/b.doc", Rtf("B"));
    Write(".hidden/c.doc", Rtf("C"));
    Write("d.TXT", "D");
    struct Case {
        std::vector<size_t> Checked; // by box: RTF, DOC, DOCX, ODT, COD, TXT
        bool Subfolders;
        Strings Files;
        // Null when the dialog should accept the choice and close; otherwise the one message it
        // must show while staying open.
        const char* Message;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {{}, false, {}, "Please choose at least one document type to convert.", "no type checked"},
             {{0}, false, {}, "Sorry, but the specified source folder does not contain document files of the requested type.",
              "no file of the type"},
             {{1}, false, {"a.doc"}, nullptr, "\"*.doc\" takes no .docx file"},
             {{1}, true, {"Sub/b.doc", "a.doc"}, nullptr, "subfolders, but not hidden ones"},
             {{2, 5}, false, {"a.docx", "d.TXT"}, nullptr, "several types, the case of the extension ignored"},
         }) {
        SCOPED_TRACE(c.Why);
        Messages.clear();
        TBatConvForm form;
        // Sets every box, checked or not, so the form's starting state cannot influence a case.
        for (size_t i = 0; i < form.TypeChkBxs.size(); ++i)
            form.TypeChkBxs[i]->SetChecked(std::find(c.Checked.begin(), c.Checked.end(), i) != c.Checked.end());
        form.SrcPathEdt->SetText(Source);
        form.SubFoldChkBx->SetChecked(c.Subfolders);
        // The form is never shown. Clicking OK directly runs the check and fills Files.
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        Strings found;
        // Cuts off the source folder, including its slash, to get the relative names of the table.
        // The comparison also covers the order, so "Sub/b.doc" has to come before "a.doc".
        for (const std::string& f : form.Files)
            found.push_back(f.substr(Source.size()));
        EXPECT_EQ(found, c.Files);
        if (c.Message) {
            EXPECT_EQ(Messages, Strings{c.Message});
            EXPECT_EQ(form.ModalResult(), 0) << "the dialog stays open";
        } else {
            EXPECT_TRUE(Messages.empty());
            EXPECT_EQ(form.ModalResult(), 1);
        }
    }
}

TEST_F(BatchConversionTest, CommandConvertsWhatTheDialogChoseAndRemembersIt) {
    Write("a.rtf", Rtf("Alpha"));
    int shown = 0;
    // Called in place of showing a form; its return value is the dialog's result. Forms of other
    // types are cancelled, so an unexpected one cannot block the test.
    SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
        auto* form = dynamic_cast<TBatConvForm*>(&f);
        if (!form)
            return kResultCancel;
        ++shown;
        // The type boxes are left alone here, so converting a.rtf relies on RTF being checked from
        // the start.
        if (shown == 1) {
            form->SrcPathEdt->SetText(Source);
            form->DestPathEdt->SetText(Destination);
            form->DestFmtCmbBx->SetItemIndex(TargetIndex("TXT"));
            form->SubFoldChkBx->SetChecked(true);
        } else {
            // The second showing starts from the first one's choices.
            EXPECT_EQ(form->SrcPathEdt->Text(), Source);
            EXPECT_EQ(form->DestPathEdt->Text(), Destination);
            EXPECT_EQ(form->DestFmtCmbBx->ItemIndex(), TargetIndex("TXT"));
            EXPECT_TRUE(form->SubFoldChkBx->Checked());
            form->ButtonRow->ButtonsByKind[kDlgCancel]->Click();
            return form->ModalResult();
        }
        form->ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form->ModalResult();
    });
    RunBatchConversion();
    EXPECT_EQ(FirstParagraph(Destination + "a.txt"), "Alpha");
    // The target is remembered by its name and not by its position in the list.
    EXPECT_EQ(Options().LoadSave.BatConv_DestFmt, "TXT");
    EXPECT_TRUE(Options().LoadSave.BatConv_InclSubFldrs);
    // The output of the first run has to go, or it would look as if the cancelled second run had
    // converted the file.
    fs::remove(Destination + "a.txt");
    RunBatchConversion();
    // Each of the two commands must have shown the dialog once; without this, a second run that
    // never opened it would pass the check below as well.
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(fs::exists(Destination + "a.txt")) << "Cancel converts nothing";
}

} // namespace
