// The Envelopes dialog on small documents, worked by a script in the user's
// place; printing goes to the file printer's PDF.
#include "dialogs/envelopes/EnvelopeForm.h"

#include "commands/CommandManager.h"
#include "dialogs/envelopes/AddressBookForms.h"
#include "dialogs/envelopes/EnvelopeDialogs.h"
#include "dialogs/envelopes/Envelopes.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/printing/PrintJob.h"
#include "dialogs/printing/PrinterSetup.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "editing/Envelope.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/PaintBox.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

using Strings = std::vector<std::string>;

// Works the Envelopes dialog and the forms it opens through scripts, then checks the document, the
// stored options, the recorded messages and the PDF written by the file printer. Run installs a
// script that hands the envelope form to the test's own function and fills in the print form that
// may open from inside it. A test that needs other nested forms replaces that script while the
// envelope form is being worked. Envelope options and the last print settings are shared by the
// whole process, so SetUp resets both. The PDF is read back as plain text with regular
// expressions, and a missing file or entry counts as 0 pages.
int PdfPageCount(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string pdf = text.str();
    std::smatch m;
    // [^>]* keeps the match from running past the end of the dictionary, so /Count belongs to the
    // same /Pages object as /Type. The first such object in the file decides.
    if (std::regex_search(pdf, m, std::regex(R"(/Type\s*/Pages\b[^>]*?/Count\s+(\d+))")))
        return std::stoi(m[1]);
    return 0;
}

// The first page's size in points, as the PDF's media box gives it.
std::pair<double, double> PdfFirstPageSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string pdf = text.str();
    std::smatch m;
    // Accepts just a box that starts at 0 0, and takes the first in the file. Without one the size
    // is {0, 0}, which fails a comparison with a real size.
    if (!std::regex_search(pdf, m, std::regex(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])")))
        return {0, 0};
    return {std::stod(m[1]), std::stod(m[2])};
}

// Holds what a test leaves behind: a temporary folder for address books and PDFs, the opened
// documents and the options to put back. Messages are answered with No unless a test installs its
// own handler, so offers are declined.
class EnvelopeFormTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        Saved = Options().Internal.Envelopes;
        // Defaults for every test, whatever an earlier one stored: several tests rely on the
        // default envelope size or on an empty return address.
        Options().Internal.Envelopes = TEnvelopeOptions{};
        // The process id keeps test programs that run at the same time apart. Removing the folder
        // first clears leftovers of an earlier process that had the same id.
        Folder = (fs::temp_directory_path() / ("qul-envelopes-" + std::to_string(::getpid()))).string();
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        // Only named here, not created: the tests that need an address book make the folder and
        // its file themselves.
        Options().Internal.Envelopes.AddressBooksFolder = Folder + "/books";
        // These settings live outside Options(), so they need a reset of their own, or one test's
        // copies and output file could reach the next.
        LastEnvelopePrintSettings() = TEnvelopePrintSettings{};
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultNo);
        });
    }
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        // Documents go before the base fixture takes its services down.
        Docs.clear();
        fs::remove_all(Folder);
        Options().Internal.Envelopes = Saved;
        SharedServicesTest::TearDown();
    }
    // Each document is kept until TearDown. The vector holds pointers, so a reference returned
    // earlier stays valid when another document is opened.
    TDoc& Open(const std::string& rtf) {
        Docs.push_back(std::make_unique<TDoc>());
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Docs.back(), o));
        return *Docs.back();
    }
    // Works the dialog, then whatever `work` answers ends it.
    void Run(TDoc* doc, std::function<uint16_t(TEnvelopeForm&)> work) {
        // Called for each form that opens, nested ones too, so the form's type picks the branch. A
        // form of any other type is cancelled, which keeps an unexpected dialog from blocking the
        // test.
        SetDialogFormScript([this, work](TForm& form) -> uint16_t {
            if (auto* envelopes = dynamic_cast<TEnvelopeForm*>(&form))
                return work(*envelopes);
            if (auto* print = dynamic_cast<TPrintEnvForm*>(&form)) {
                ++PrintDialogs;
                // Copies and Collate are read when the print form opens, so a test may set them at
                // any time before that.
                print->CopiesEdt->SetText(std::to_string(Copies));
                print->CollateChkBx->SetChecked(Collate);
                print->Settings.PrinterName = kFilePrinterName;
                print->Settings.OutputFile = Pdf();
                print->PrintToFileChkBx->SetChecked(true);
                // The button's handler is called directly and not by a click, so the script sets
                // the modal result itself, then returns whatever the handler left there.
                print->SetModalResult(1);
                print->DlgButtonClick(print->ButtonRow->ButtonsByKind[kDlgOK]);
                return print->ModalResult();
            }
            return kResultCancel;
        });
        ShowEnvelopesDialog(doc);
    }
    std::string Pdf() const { return Folder + "/envelopes.pdf"; }
    // Counts paragraphs by the style's built-in id, because a style's index may differ from
    // document to document. The index is checked before it is used, and the loop includes the last
    // paragraph, as StoryLastParagraph gives an index and not a count.
    int32_t CountStyle(TDoc& doc, int32_t id) {
        int32_t n = 0;
        for (int32_t p = 0; p <= doc.StoryLastParagraph(kStoryMain); ++p) {
            const int32_t s = doc.Par(p).Format[kParStyle];
            n += doc.Styles->ValidIndex(s) && (*doc.Styles)[s].BuiltInId == id;
        }
        return n;
    }

    std::string Folder;
    std::vector<std::unique_ptr<TDoc>> Docs;
    std::vector<std::string> Messages;
    int PrintDialogs = 0;
    int Copies = 1;
    bool Collate = true;
    TEnvelopeOptions Saved;
};

TEST_F(EnvelopeFormTest, ValidationSaysWhatIsMissing) {
    struct Case {
        std::string Delivery, Return;
        bool Omit;
        bool Multiple;
        std::string Message; // the first message shown
        bool Valid;
    };
    // Each row but the fourth lacks one thing. Lines of nothing but blanks count as no address,
    // and with several addressees it is the empty selection that is reported, not the empty
    // delivery box. The fourth row leaves out the return address with "Omit" checked, so it passes
    // and the message is the offer to keep the address.
    for (const Case& c : std::vector<Case>{
             {"", "Me", false, false, "Please specify delivery address.", false},
             {"\n \n", "Me", false, false, "Please specify delivery address.", false},
             {"Ann", "", false, false, "Please specify return address, or check the \"Omit\" box.", false},
             {"Ann", "", true, false, "You have just created an envelope", true},
             {"", "Me", false, true, "No addresses are currently selected. Please select addresses and try again.",
              false}}) {
        SCOPED_TRACE(c.Message);
        Messages.clear();
        TDoc& doc = Open("{\\rtf1 Letter\\par}");
        const int32_t before = doc.StoryLastParagraph(kStoryMain);
        bool closed = false;
        Run(&doc, [&](TEnvelopeForm& f) -> uint16_t {
            if (c.Multiple)
                f.AddresseeRadBtn2->SetChecked(true);
            f.DelivAddrMemo->SetText(c.Delivery);
            f.RetAddrMemo->SetText(c.Return);
            f.OmitChkBx->SetChecked(c.Omit);
            // The handler's result says whether the dialog may close: false after a complaint,
            // true once the envelope has been added.
            closed = f.OKBtnClick(f.AddToDocBtn);
            return kResultOK;
        });
        EXPECT_EQ(closed, c.Valid);
        // Stops here if there is no message, since the next line reads the first one.
        ASSERT_EQ(Messages.size(), 1u);
        // Compares just the beginning, so a row may give the start of a longer message.
        EXPECT_EQ(Messages[0].substr(0, c.Message.size()), c.Message);
        EXPECT_EQ(doc.StoryLastParagraph(kStoryMain) != before, c.Valid);
    }
}

TEST_F(EnvelopeFormTest, AddToDocumentIsOneUndoStepAndKeepsTheReturnAddress) {
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    Run(&doc, [&](TEnvelopeForm& f) -> uint16_t {
        EXPECT_FALSE(f.AddresseeRadBtn3->Enabled()) << "the document holds no envelope";
        f.DelivAddrMemo->SetText("Ann\n1 Road");
        f.RetAddrMemo->SetText("Me\nHome");
        EXPECT_TRUE(f.OKBtnClick(f.AddToDocBtn));
        return kResultOK;
    });
    // Each address has two lines and each line becomes a paragraph of its own, so both styles are
    // counted twice.
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeAddress), 2);
    EXPECT_EQ(CountStyle(doc, kStyleEnvelopeReturn), 2);
    // The address is stored as a single line, with || where the line break was.
    EXPECT_EQ(Options().Internal.Envelopes.RetAddr, "Me||Home");
    EXPECT_EQ(Messages.size(), 1u) << "the offer to keep the new delivery address";
    // A single Undo has to take out both addresses and leave the one paragraph of the letter,
    // index 0.
    Undo(doc);
    EXPECT_EQ(doc.StoryLastParagraph(kStoryMain), 0);
}

TEST_F(EnvelopeFormTest, CloseLeavesTheDocumentButKeepsTheOptions) {
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    Run(&doc, [&](TEnvelopeForm& f) -> uint16_t {
        f.RetAddrMemo->SetText("Me");
        // Pressing the third box stores its index, 2, as the feed method.
        f.FeedBoxes[2]->OnMouseDown(*f.FeedBoxes[2], 5, 5);
        f.FaceUpRadBtn->SetChecked(true);
        // Close still runs through the same handler: it stores the options but adds nothing to the
        // document.
        EXPECT_TRUE(f.OKBtnClick(f.CloseBtn));
        return kResultOK;
    });
    EXPECT_EQ(doc.StoryLastParagraph(kStoryMain), 0);
    EXPECT_EQ(Options().Internal.Envelopes.RetAddr, "Me");
    EXPECT_EQ(Options().Internal.Envelopes.FeedMethod, 2);
    EXPECT_TRUE(Options().Internal.Envelopes.FeedFace);
}

TEST_F(EnvelopeFormTest, AddressFontIsKeptAsOneLineOfRtf) {
    int32_t chosen = 0;
    Run(nullptr, [&](TEnvelopeForm& f) -> uint16_t {
        // Run's script would cancel the font form, so one that works it takes over before the
        // button is pressed.
        SetDialogFormScript([&](TForm& form) -> uint16_t {
            auto* font = dynamic_cast<TFontFormatForm*>(&form);
            if (!font)
                return kResultCancel;
            font->FontSizeEdt->SetText("23");
            font->SetModalResult(1);
            font->DlgButtonClick(font->ButtonRow->ButtonsByKind[kDlgOK]);
            // Read back from the form, so the test compares the stored size with the form's own
            // value and needs no knowledge of how 23 is represented.
            chosen = font->Format()[kCharSize];
            return font->ModalResult();
        });
        f.AddrFntBtnClick(kStyleEnvelopeAddress);
        return kResultOK;
    });
    const std::string& rtf = Options().Internal.Envelopes.AddrFont;
    ASSERT_FALSE(rtf.empty());
    EXPECT_EQ(rtf.find_first_of("\r\n"), std::string::npos);
    // Opening the stored text as a document shows that it is complete RTF and carries both
    // envelope styles, not just the one that was changed.
    TDoc& fonts = Open(rtf);
    const int32_t address = fonts.Styles->IndexOfBuiltIn(kStyleEnvelopeAddress);
    ASSERT_GE(address, 0);
    EXPECT_GE(fonts.Styles->IndexOfBuiltIn(kStyleEnvelopeReturn), 0);
    // Shows that the font form was reached; otherwise a size of 0 on both sides could pass.
    EXPECT_NE(chosen, 0);
    EXPECT_EQ((*fonts.Styles)[address].CharFormat[kCharSize], chosen);
}

TEST_F(EnvelopeFormTest, SizeListFollowsWidthAndHeight) {
    Run(nullptr, [&](TEnvelopeForm& f) -> uint16_t {
        // 6 3/4 envelope: 5220 x 9360 twips, listed by its landscape name.
        const int row = FindEnvelopeSize(9360, 5220);
        EXPECT_GE(row, kFirstEnvelopeRow);
        // ASSERT can't be used in a function that returns a value, so the test leaves by hand
        // before a bad row is used.
        if (row < kFirstEnvelopeRow)
            return kResultOK;
        // The list starts at 0 while the rows of the paper table start at kFirstEnvelopeRow, hence
        // the subtraction.
        EXPECT_EQ(f.SizeCmbBx->ItemIndex(), row - kFirstEnvelopeRow);
        EXPECT_EQ(f.SizeCmbBx->ItemCount(), kEnvelopeRowCount);
        // 5225 is 5 twips from 5220 and still counts as the named size. 5300 is 80 away, so a
        // "custom" row is added and selected. FormatValue writes the number in the unit the box
        // expects.
        f.HeightUpDnEdt->SetText(f.HeightUpDnEdt->FormatValue(TwipsToMeasureUnit(5225)));
        EXPECT_EQ(f.SizeCmbBx->ItemIndex(), row - kFirstEnvelopeRow) << "within 20 twips";
        f.HeightUpDnEdt->SetText(f.HeightUpDnEdt->FormatValue(TwipsToMeasureUnit(5300)));
        EXPECT_EQ(f.SizeCmbBx->ItemCount(), kEnvelopeRowCount + 1);
        EXPECT_EQ(f.SizeCmbBx->ItemText(f.SizeCmbBx->ItemIndex()), u"custom");
        // Choosing a named size puts its larger side first.
        f.SizeCmbBx->SetItemIndex(0);
        f.ControlChange(f.SizeCmbBx);
        const TPredefinedPageInfo& first = kPredefinedPages[kFirstEnvelopeRow];
        EXPECT_EQ(Options().Internal.Envelopes.Width, std::max(first.Width, first.Height));
        EXPECT_EQ(Options().Internal.Envelopes.Height, std::min(first.Width, first.Height));
        EXPECT_EQ(f.SizeCmbBx->ItemCount(), kEnvelopeRowCount) << "custom goes again";
        f.DelivAddrLeftUpDnEdt->SetText("50%");
        // Percentages are stored in hundredths: 50% becomes 5000.
        EXPECT_EQ(Options().Internal.Envelopes.DA_Left, 5000);
        return kResultOK;
    });
}

TEST_F(EnvelopeFormTest, PrintsEachAddresseeWithItsCopies) {
    fs::create_directories(Folder + "/books");
    // Three entries, parted by blank lines.
    std::ofstream(Folder + "/books/Friends.txt", std::ios::binary) << "Ann\r\nA\r\n\r\nBob\r\nB\r\n\r\nCy\r\nC\r\n";
    Copies = 2;
    Collate = false;
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    SetDialogFormScript(nullptr);
    Run(&doc, [&](TEnvelopeForm& f) -> uint16_t {
        f.AddresseeRadBtn2->SetChecked(true);
        f.OmitChkBx->SetChecked(true);
        // The chooser is worked in turn by the same script's fallback: choose all three.
        SetDialogFormScript([&](TForm& form) -> uint16_t {
            if (auto* chooser = dynamic_cast<TEditAddrBookFrm*>(&form)) {
                // Ctrl+A selects every entry of the book.
                chooser->FormKeyDown('A', ssCtrl);
                chooser->SetModalResult(1);
                chooser->DlgButtonClick(chooser->ButtonRow->ButtonsByKind[kDlgOK]);
                return chooser->ModalResult();
            }
            auto* print = dynamic_cast<TPrintEnvForm*>(&form);
            if (!print)
                return kResultCancel;
            ++PrintDialogs;
            print->CopiesEdt->SetText("2");
            print->CollateChkBx->SetChecked(false);
            print->Settings.OutputFile = Pdf();
            print->PrintToFileChkBx->SetChecked(true);
            print->SetModalResult(1);
            print->DlgButtonClick(print->ButtonRow->ButtonsByKind[kDlgOK]);
            return print->ModalResult();
        });
        f.ChooseMailListBtnClick();
        EXPECT_EQ(f.MailList.size(), 3u);
        EXPECT_EQ(f.MailListEdt->Text(), "3 address(es) selected");
        EXPECT_TRUE(f.OKBtnClick(f.PrintBtn));
        return kResultOK;
    });
    EXPECT_EQ(PrintDialogs, 1);
    // Three addressees with two copies each, one envelope to a page: 3 x 2 = 6.
    EXPECT_EQ(PdfPageCount(Pdf()), 6);
    EXPECT_EQ(doc.StoryLastParagraph(kStoryMain), 0) << "printing adds nothing to the document";
    EXPECT_TRUE(Messages.empty()) << "no offer for several addressees";
}

TEST_F(EnvelopeFormTest, EnvelopesAtTheEndSelectTheThirdMode) {
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    InsertEnvelopes(doc, {"Ann\r\n"}, false);
    // Envelopes are counted by page here, so the new paragraphs are laid out first.
    doc.RepaginateAll();
    ASSERT_EQ(CountEnvelopePages(doc), 1);
    // Placed at the very start, so that a caret beyond paragraph 0 afterwards proves that the
    // dialog moved it.
    doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    Run(&doc, [&](TEnvelopeForm& f) -> uint16_t {
        EXPECT_TRUE(f.AddresseeRadBtn3->Checked());
        EXPECT_FALSE(f.OptionsPanel->Visible());
        EXPECT_FALSE(f.AddToDocBtn->Visible());
        EXPECT_TRUE(f.OKBtnClick(f.PrintBtn)) << "the third mode asks nothing of the addresses";
        return kResultOK;
    });
    EXPECT_GT(doc.Caret.Par, 0) << "the caret went to the end of the main text";
    EXPECT_EQ(PrintDialogs, 1);
    // One page: the envelope that was already in the document is printed and the letter is not.
    EXPECT_EQ(PdfPageCount(Pdf()), 1);
}

// Printing the document leaves its attached envelopes out and then offers
// them to the Envelopes dialog, which finds them selected.
TEST_F(EnvelopeFormTest, PrintingTheDocumentOffersItsAttachedEnvelopes) {
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    InsertEnvelopes(doc, {"Ann\r\n"}, false);
    doc.RepaginateAll();
    // The letter is page 1 and the attached envelope page 2.
    ASSERT_EQ(doc.PageCount(), 2);
    doc.FileName = Folder + "/letter.rtf";
    // Sets the command line state that PrintDocument goes by. The output lands beside the document
    // under its name, letter.pdf for letter.rtf. The state is global, so it is parsed again
    // without arguments once printing is over.
    ParseCommandLine({"quillane", "-pt", doc.FileName, "Print to file"});
    // Yes instead of the fixture's No, since the Envelopes dialog opens only if the offer is
    // accepted.
    SetMessageDialog([this](const TShownMessage& m) {
        Messages.push_back(m.Text);
        return TMessageAnswer(kResultYes);
    });
    bool thirdMode = false;
    SetDialogFormScript([&](TForm& form) -> uint16_t {
        if (auto* f = dynamic_cast<TEnvelopeForm*>(&form)) {
            thirdMode = f->AddresseeRadBtn3->Checked();
            // Checked while the dialog is open, because the selection is gone again by the time
            // PrintDocument returns.
            EXPECT_TRUE(doc.HasSelection());
        }
        // Cancels the envelope form too, so the one PDF holds just the letter.
        return kResultCancel;
    });
    PrintDocument(doc);
    ParseCommandLine({"quillane"});
    doc.FileName.clear();
    EXPECT_EQ(PdfPageCount(Folder + "/letter.pdf"), 1) << "all pages stop before the envelope";
    EXPECT_EQ(Messages, Strings{"The active document has envelope(s) attached. Would you like to print the attached "
                                "envelope(s) too?"});
    EXPECT_TRUE(thirdMode);
    EXPECT_FALSE(doc.HasSelection()) << "the caret goes to the end afterwards";
}

TEST(EnvelopePrinting, FeedMethodsPlaceTheEnvelope) {
    // The offsets on the sheet, as the print loop uses them.
    EXPECT_EQ(EnvelopeFeedOffset(4, true, 1000, 800, 900, 400).Y, 200) << "centred vertically";
    // The sheet is 800 high and the envelope 400. Method 5 puts it at 800 - 400 = 400, or at 0
    // with the flag set, while method 4 halves the rest: 400 / 2 = 200.
    EXPECT_EQ(EnvelopeFeedOffset(5, false, 1000, 800, 900, 400).Y, 400) << "at the bottom edge";
    EXPECT_EQ(EnvelopeFeedOffset(5, true, 1000, 800, 900, 400).Y, 0);
    EXPECT_TRUE(EnvelopeFeedIsLandscape(5));
    EXPECT_FALSE(EnvelopeFeedIsLandscape(2));
}

TEST_F(EnvelopeFormTest, InsertAddressesTypesTheChosenAddressesAsOneStep) {
    fs::create_directories(Folder + "/books");
    // The first line of an entry is its name in the book and is not typed; the lines after it are
    // the address. So "Ann, Ann, 1 Road" gives the paragraphs "Ann" and "1 Road", and an empty
    // paragraph parts it from "Bob".
    std::ofstream(Folder + "/books/Friends.txt", std::ios::binary) << "Ann\r\nAnn\r\n1 Road\r\n\r\nBob\r\nBob\r\n";
    TDoc& doc = Open("{\\rtf1 \\par}");
    SetDialogFormScript([](TForm& form) -> uint16_t {
        auto* chooser = dynamic_cast<TEditAddrBookFrm*>(&form);
        if (!chooser)
            return kResultCancel;
        chooser->FormKeyDown('A', ssCtrl);
        chooser->SetModalResult(1);
        chooser->DlgButtonClick(chooser->ButtonRow->ButtonsByKind[kDlgOK]);
        return chooser->ModalResult();
    });
    InsertAddresses(doc);
    Strings paragraphs;
    for (int32_t p = 0; p <= doc.StoryLastParagraph(kStoryMain); ++p) {
        TPar& par = doc.Par(p);
        // The wide text has to be built before WideChar can read from it.
        par.BuildWideText();
        std::string text;
        // Stops one short of the count to leave out the character that ends the paragraph.
        for (int32_t i = 0; i + 1 < par.CharCount(); ++i)
            text.push_back(char(par.WideChar(i)));
        paragraphs.push_back(text);
    }
    EXPECT_EQ(paragraphs, (Strings{"Ann", "1 Road", "", "Bob", ""}));
    // One Undo removes both addresses, however many paragraphs they made.
    Undo(doc);
    EXPECT_EQ(doc.StoryLastParagraph(kStoryMain), 0);
}

TEST_F(EnvelopeFormTest, EnvelopesCommandOpensTheDialog) {
    bool shown = false;
    SetDialogFormScript([&](TForm& form) -> uint16_t {
        shown = dynamic_cast<TEnvelopeForm*>(&form) != nullptr;
        return kResultCancel;
    });
    ASSERT_TRUE(CommandManager().IsCommandEnabled(1200));
    // Runs the dialog by its command number, so the link from command to dialog is tested too. The
    // script cancels at once.
    CommandManager().ExecuteCommand(1200);
    EXPECT_TRUE(shown);
}

TEST_F(EnvelopeFormTest, AnEnvelopePrintsOnASheetOfItsOwnSize) {
    // The default envelope is the 6 3/4 one, 9360 x 5220 twips (468 x 261
    // points), fed landscape; the file printer once took the next larger
    // form it knew, the Monarch envelope (540 x 279 points).
    TDoc& doc = Open("{\\rtf1 Letter\\par}");
    Run(&doc, [&](TEnvelopeForm& f) -> uint16_t {
        f.DelivAddrMemo->SetText("Ann\n1 Road");
        f.OmitChkBx->SetChecked(true);
        EXPECT_TRUE(f.OKBtnClick(f.PrintBtn));
        return kResultOK;
    });
    ASSERT_EQ(PdfPageCount(Pdf()), 1);
    const auto [w, h] = PdfFirstPageSize(Pdf());
    // A point is 20 twips: 9360 / 20 = 468 and 5220 / 20 = 261. One point of tolerance takes up
    // rounding, yet 540 x 279 would still fail.
    EXPECT_NEAR(w, 468, 1);
    EXPECT_NEAR(h, 261, 1);
}

TEST(EnvelopePrinting, TheFilePrinterHasAFormForEveryEnvelopeSize) {
    for (int row = kFirstEnvelopeRow; row < kFirstEnvelopeRow + kEnvelopeRowCount; ++row) {
        const TPredefinedPageInfo& size = kPredefinedPages[row];
        SCOPED_TRACE(size.Name);
        // The smaller side is given as the width, so the form is looked up upright however the
        // table lists the envelope.
        const int32_t w = TwipsToHundredthCm(std::min(size.Width, size.Height));
        const int32_t h = TwipsToHundredthCm(std::max(size.Width, size.Height));
        const TFittingPaper fit = FindFittingPaper(kFilePrinterName, w, h);
        EXPECT_FALSE(fit.NotFound);
        // Within the millimetre that names a form.
        EXPECT_LE(fit.Width - w, 10);
        EXPECT_LE(fit.Height - h, 10);
    }
}

TEST_F(EnvelopeFormTest, PreviewShowsTheEnvelopeAcrossItsBox) {
    // Built with no document and never shown, so no script is needed.
    TEnvelopeForm form(nullptr);
    const TImage face = form.PreviewPaintBx->Render();
    // The envelope is what differs from the box's background (its corner):
    // measure it along the middle row and column.
    const uint32_t background = face.Pixel(0, 0);
    // Counts the pixels on the middle row or column that differ from the corner. They need not be
    // adjacent, so anything drawn on the envelope in the background's colour lowers the count.
    auto run = [&](bool across) {
        int32_t count = 0;
        const int32_t n = across ? face.Width() : face.Height();
        for (int32_t i = 0; i < n; ++i)
            count += (across ? face.Pixel(i, face.Height() / 2) : face.Pixel(face.Width() / 2, i)) != background;
        return count;
    };
    // A thumbnail that fills less than half the box reads as a speck.
    EXPECT_GE(run(true), face.Width() / 2);
    // For a box 200 pixels high, at least 100 on the middle column must belong to the envelope.
    EXPECT_GE(run(false), face.Height() / 2);
}

} // namespace
