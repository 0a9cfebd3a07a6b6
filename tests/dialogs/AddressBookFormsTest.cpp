// The address-book dialogs and the CSV import dialog, worked by a script in
// the user's place on books in a folder of the test's own.
#include "dialogs/envelopes/AddressBookForms.h"
#include "dialogs/envelopes/ImportCsvForm.h"

#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Keyboard.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Binary mode keeps CR LF as stored, so comparisons are byte for byte. A file that cannot be
// opened reads as empty.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders, because SetUp leaves the test folder uncreated and some books
// lie in a sub-folder. The temporary stream closes at the end of its statement, so the bytes are
// on disk when this returns.
void WriteFile(const std::string& name, const std::string& bytes) {
    fs::create_directories(fs::path(name).parent_path());
    std::ofstream(name, std::ios::binary) << bytes;
}

std::vector<std::string> Titles(const TAddressList& list) {
    std::vector<std::string> out;
    for (const auto& e : list)
        out.push_back(e->Title);
    return out;
}

using Strings = std::vector<std::string>;

// Stands in for the user with two queues: Forms holds the work for the dialogs to come and Answers
// the replies to message boxes, while Messages logs their texts. A test queues both before it
// calls the program function, which then runs to its end without a person.
class AddressBookFormsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // The envelope options are shared with other tests, so they are saved, replaced by
        // defaults and put back in TearDown.
        Saved = Options().Internal.Envelopes;
        Options().Internal.Envelopes = TEnvelopeOptions{};
        Folder = (fs::temp_directory_path() / ("qul-books-" + std::to_string(::getpid()))).string();
        fs::remove_all(Folder);
        Options().Internal.Envelopes.AddressBooksFolder = Folder;
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            // Without a scripted reply a message box gets OK, which suits plain notices; a
            // question needs its reply queued.
            if (Answers.empty())
                return TMessageAnswer(kResultOK);
            const uint16_t answer = Answers.front();
            Answers.pop_front();
            return TMessageAnswer(answer);
        });
        SetDialogFormScript([this](TForm& form) -> uint16_t {
            if (Forms.empty())
                return kResultCancel;
            // The work leaves the queue before it runs, because it may open another form. If it
            // were still in front, that inner form would be given the outer form's work.
            auto work = std::move(Forms.front());
            Forms.pop_front();
            return work(form);
        });
    }
    void TearDown() override {
        // The scripts hold pointers to this fixture or to a test's local variables, so they go
        // first.
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        SetFileDialogScript(nullptr);
        fs::remove_all(Folder);
        Options().Internal.Envelopes = Saved;
        SharedServicesTest::TearDown();
    }
    // The name may hold a sub-folder, as in "sub/Old". The bytes are the book format: a title
    // line, the address lines, then a blank line before the next entry.
    std::string Book(const std::string& name, const std::string& bytes) {
        const std::string file = Folder + "/" + name + ".txt";
        WriteFile(file, bytes);
        return file;
    }
    // The next form the program shows is worked by `work` as the given type.
    template <class Form>
    void Expect(std::function<uint16_t(Form&)> work) {
        Forms.push_back([work](TForm& form) -> uint16_t {
            auto* f = dynamic_cast<Form*>(&form);
            // A form of another type fails the test and is cancelled, so the program still comes
            // back from it.
            EXPECT_TRUE(f) << "another form came: " << form.Caption();
            return f ? work(*f) : kResultCancel;
        });
    }
    // Presses the standard OK button: the form's validation runs.
    static uint16_t PressOK(TStdDlgForm& form) {
        // The result is set before the click, and the form's check puts it back to 0 when the
        // input is refused. A return of 0 therefore means that the form would stay open.
        form.SetModalResult(1);
        form.DlgButtonClick(form.ButtonRow->ButtonsByKind[kDlgOK]);
        return form.ModalResult();
    }

    std::string Folder;
    std::vector<std::string> Messages;
    std::deque<uint16_t> Answers;
    std::deque<std::function<uint16_t(TForm&)>> Forms;
    TEnvelopeOptions Saved;
};

TEST_F(AddressBookFormsTest, AddressEditorChecksAndStoresBlankLines) {
    struct Case {
        std::string Title, Memo, Message, Address;
    };
    // A blank line would end the entry in a book file, so an inner one is stored as a line with a
    // single space: "Ann\n\nTown" becomes "Ann\r\n \r\nTown". The line break at the end of the
    // last row gets no space, and a memo of nothing but line breaks counts as empty.
    for (const Case& c : std::vector<Case>{
             {"", "Ann\n1 Road", "Please specify address title.", ""},
             {"Ann", "\n\n", "Please specify address.", ""},
             {"Ann", "Ann\n\nTown", "", "Ann\r\n \r\nTown"},
             {"Ann", "Ann\nTown\n", "", "Ann\r\nTown\r\n"}}) {
        SCOPED_TRACE(c.Memo);
        Messages.clear();
        bool stayed = false;
        Expect<TEditAddrForm>([&](TEditAddrForm& f) -> uint16_t {
            EXPECT_EQ(f.Caption(), "New Address");
            EXPECT_FALSE(f.BookPanel->Visible());
            f.AddrNameEdt->SetText(c.Title);
            f.AddrMemo->SetText(c.Memo);
            const uint16_t result = PressOK(f);
            stayed = result == 0;
            // A refused form would wait for more input, so the script cancels it to let the dialog
            // return false.
            return stayed ? uint16_t(kResultCancel) : result;
        });
        std::string title, address, book;
        // With false as the last argument the editor shows no choice of book, which the BookPanel
        // check above covers.
        const bool ok = EditAddressDialog(title, address, book, false);
        EXPECT_EQ(ok, c.Message.empty());
        EXPECT_EQ(stayed, !c.Message.empty());
        EXPECT_EQ(Messages, c.Message.empty() ? Strings{} : Strings{c.Message});
        if (ok) {
            EXPECT_EQ(address, c.Address);
        }
    }
}

TEST_F(AddressBookFormsTest, BlankLineSurvivesTheBookFile) {
    const std::string file = Book("Friends", "");
    Expect<TEditAddrBookFrm>([&](TEditAddrBookFrm& f) -> uint16_t {
        EXPECT_EQ(f.Caption(), "Edit Address Book - Friends");
        // Queued from inside the outer form's work, just before the click that opens the inner
        // one, so it is next in line.
        Expect<TEditAddrForm>([](TEditAddrForm& a) -> uint16_t {
            a.AddrNameEdt->SetText("Ann");
            a.AddrMemo->SetText("Ann\n\nTown");
            return PressOK(a);
        });
        f.NewBtnClick();
        return PressOK(f);
    });
    EditAddressBook(file);
    // Reads the file afresh: the space line has to come back as part of one entry and not split it
    // into two.
    TAddressList read;
    ReadAddressBook(file, read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->Address, "Ann\r\n \r\nTown");
}

TEST_F(AddressBookFormsTest, BookWindowEditsAndIsWrittenOnlyOnOK) {
    const std::string file = Book("Friends", "Home\r\nA\r\n\r\nWork\r\nB\r\n");
    // Kept to prove that the edits below stay in the window's own list until OK is pressed.
    const std::string before = ReadFile(file);
    Expect<TEditAddrBookFrm>([&](TEditAddrBookFrm& f) -> uint16_t {
        // A second "Home" with another address is numbered and selected.
        Expect<TEditAddrForm>([](TEditAddrForm& a) -> uint16_t {
            a.AddrNameEdt->SetText("Home");
            a.AddrMemo->SetText("C");
            return PressOK(a);
        });
        f.NewBtnClick();
        EXPECT_EQ(Titles(f.Addresses), (Strings{"Home", "Home (2)", "Work"}));
        EXPECT_EQ(f.SelectedIndexes(), std::vector<int>{1});
        EXPECT_EQ(f.AddrMemo->Text(), "C");
        // Modify with Ctrl held only changes the selection.
        f.EditBtnClick(ssCtrl);
        // No editor was queued for the modify click above, and the new entry at index 1 is still
        // the selected one. Deleting it moves "Work" from index 2 to 1, where the selection stays.
        Answers = {kResultYes};
        f.DelBtnClick();
        EXPECT_EQ(Titles(f.Addresses), (Strings{"Home", "Work"}));
        EXPECT_EQ(f.SelectedIndexes(), std::vector<int>{1}) << "the entry at the removed index";
        return kResultCancel;
    });
    EditAddressBook(file);
    EXPECT_EQ(ReadFile(file), before) << "Cancel writes nothing";
    EXPECT_EQ(Messages, Strings{"Are you sure that you want to delete the selected address(es)?"});

    Expect<TEditAddrBookFrm>([&](TEditAddrBookFrm& f) -> uint16_t {
        // Ctrl+A selects both entries, which turns off modifying but still allows deleting.
        f.FormKeyDown('A', ssCtrl);
        EXPECT_EQ(f.SelectedIndexes(), (std::vector<int>{0, 1}));
        EXPECT_FALSE(f.EditBtn->Enabled()) << "several entries cannot be modified at once";
        Answers = {kResultYes};
        f.DelBtnClick();
        EXPECT_TRUE(f.Addresses.empty());
        // The one item is the placeholder text and not an entry, so Addresses is the place to
        // count entries.
        EXPECT_EQ(f.AddrLstBx->ItemCount(), 1);
        EXPECT_FALSE(f.AddrLstBx->Enabled()) << "the list shows only its placeholder";
        return PressOK(f);
    });
    EditAddressBook(file);
    EXPECT_EQ(ReadFile(file), "");
}

TEST_F(AddressBookFormsTest, ChoosingOneAddressRemembersItTwoDoNot) {
    Book("A Friends", "Ann\r\nA\r\n\r\nBob\r\nB\r\n\r\nCy\r\nC\r\n");
    const std::string other = Book("B Work", "Dee\r\nD\r\n");
    // "Bob" is the second entry, so the window should open with index 1 selected.
    Options().Internal.Envelopes.LastAddr = "Bob";
    Expect<TEditAddrBookFrm>([&](TEditAddrBookFrm& f) -> uint16_t {
        EXPECT_EQ(f.Caption(), "Choose Addresses");
        EXPECT_FALSE(f.NewBtn->Visible());
        EXPECT_EQ(f.SelectedIndexes(), std::vector<int>{1}) << "starts on the last chosen title";
        // Adds "Cy" to the selection that already holds "Bob"; two chosen entries leave LastAddr
        // as it was.
        f.AddrLstBx->SetSelected(2, true);
        return PressOK(f);
    });
    TAddressList chosen;
    ASSERT_TRUE(ChooseAddresses("", chosen, true));
    EXPECT_EQ(Titles(chosen), (Strings{"Bob", "Cy"}));
    EXPECT_EQ(Options().Internal.Envelopes.LastAddr, "Bob");

    Expect<TEditAddrBookFrm>([&](TEditAddrBookFrm& f) -> uint16_t {
        EXPECT_EQ(f.Caption(), "Choose Address From Address Book");
        EXPECT_EQ(f.BookCmbBx->ItemCount(), 1) << "the book left out is not offered";
        EXPECT_EQ(f.CurrentBook, other);
        return PressOK(f);
    });
    // The first argument is the book to leave out, which leaves "B Work" alone on offer. The
    // result replaces the two entries still in chosen, and a single choice is remembered together
    // with its book.
    ASSERT_TRUE(ChooseAddresses(Folder + "/A Friends.txt", chosen, false));
    EXPECT_EQ(Titles(chosen), Strings{"Dee"});
    EXPECT_EQ(Options().Internal.Envelopes.LastAddr, "Dee");
    EXPECT_EQ(Options().Internal.Envelopes.LastAddrBook, other);
}

TEST_F(AddressBookFormsTest, ManagerKeepsNewBooksInTheFolder) {
    Book("sub/Old", "Ann\r\nA\r\n");
    std::vector<std::string> proposed;
    int round = 0;
    SetFileDialogScript([&](const TFileDialogRequest& r) {
        proposed.push_back(r.FileName);
        TFileDialogAnswer a;
        a.Ok = true;
        // The first answer names a file in a sub-folder and is refused with a message; the program
        // then asks again and the second answer is accepted. One click on New thus runs this
        // script twice. Neither name has an extension, and ".txt" is added.
        a.Files = {round++ == 0 ? Folder + "/sub/New" : Folder + "/Mine"};
        return a;
    });
    Expect<TManageAddrBookFrm>([&](TManageAddrBookFrm& f) -> uint16_t {
        EXPECT_TRUE(AddressBooksManagerOpen());
        EXPECT_EQ(f.AvailLstBx->ItemCount(), 1) << "a book in a sub-folder is listed";
        f.NewBtnClick();
        EXPECT_EQ(f.Books.size(), 2u);
        // The new book becomes the selected one, so the delete click that follows is about it.
        EXPECT_EQ(f.Books[size_t(f.AvailLstBx->ItemIndex())], Folder + "/Mine.txt");
        Answers = {kResultNo};
        f.DelBtnClick();
        EXPECT_EQ(f.Books.size(), 2u) << "No keeps the book";
        return kResultOK;
    });
    ShowAddressBooksDialog();
    EXPECT_FALSE(AddressBooksManagerOpen());
    EXPECT_EQ(proposed.front(), "My Address Book 1.txt");
    ASSERT_GE(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "All Address Books should be saved to their assigned folder:\r\"" + Folder + "\"");
    EXPECT_TRUE(fs::exists(Folder + "/Mine.txt"));
    EXPECT_FALSE(fs::exists(Folder + "/sub/New.txt"));
}

TEST_F(AddressBookFormsTest, NoBooksOffersTheManager) {
    // No book was written, so the folder does not exist yet. Yes opens the manager, and the
    // function still returns false because no book was made there.
    Answers = {kResultYes};
    bool shown = false;
    Expect<TManageAddrBookFrm>([&](TManageAddrBookFrm& f) -> uint16_t {
        shown = true;
        EXPECT_FALSE(f.AvailLstBx->Enabled());
        EXPECT_FALSE(f.EditBtn->Enabled());
        return kResultOK;
    });
    EXPECT_FALSE(AddressBooksAvailable());
    EXPECT_TRUE(shown);
    ASSERT_EQ(Messages.size(), 1u);
    // Compares just the first sentence, 41 characters, and leaves the rest of the wording open.
    EXPECT_EQ(Messages[0].substr(0, 41), "No address books are currently available.");
}

TEST_F(AddressBookFormsTest, DeliveryAddressIsOfferedOnlyWhenNoBookHoldsIt) {
    const std::string file = Book("Friends", "Ann\r\nAnn\r\n1 Road\r\n");
    // Differs from Ann's stored address in letter case alone, so nothing is asked. The comparison
    // covers the whole address and not the title.
    OfferToAddDeliveryAddress("ANN\r\n1 road");
    EXPECT_TRUE(Messages.empty()) << "letter case does not matter";

    Answers = {kResultYes};
    Expect<TEditAddrForm>([&](TEditAddrForm& f) -> uint16_t {
        EXPECT_TRUE(f.BookPanel->Visible());
        // The address arrives with CR LF, but the memo holds its lines with a bare line feed.
        EXPECT_EQ(f.AddrMemo->Text(), "Bob\n2 Lane");
        f.AddrNameEdt->SetText("Bob");
        return PressOK(f);
    });
    OfferToAddDeliveryAddress("Bob\r\n2 Lane");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Bob\r\n2 Lane"), std::string::npos);
    TAddressList read;
    // The editor's choice of book was left as it came up, so the entry lands in the one book there
    // is.
    ReadAddressBook(file, read);
    EXPECT_EQ(Titles(read), (Strings{"Ann", "Bob"}));
}

// --- CSV import ---------------------------------------------------------------

TEST(CsvTemplate, DropsColumnsOntoLines) {
    // Lines has one digit for each column, the line it is printed on, and columns are named a, b,
    // c in order. Dragged is a column index, Line the line it is dropped on and Count the number
    // of boxes on that line before the drop point.
    struct Case {
        std::string Lines;
        size_t Dragged;
        int Line, Count;
        std::string Names, After;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"000", 1, 5, 0, "acb", "005", "nothing on lines 1 to 5: appended at the end with line 5"},
             {"011223", 0, 5, 0, "bcdefa", "001124", "appended with line 5, then all shifted up"},
             {"011223", 0, 1, 2, "bcadef", "000112", "the only column of line 0 moved away shifts all lines up"},
             {"011223", 2, 1, 0, "acbdef", "011223", "before the first column of its own line"},
             {"011223", 1, 1, 2, "acbdef", "011223", "from the same line before the point: the count goes down"},
             {"0012", 3, 0, 1, "adbc", "0001", "onto line 0 between two columns"},
             {"0", 0, 3, 0, "a", "0", "a single column stays on line 0"}}) {
        SCOPED_TRACE(c.Why);
        TCsvArrangement a;
        for (size_t i = 0; i < c.Lines.size(); ++i)
            a.Names.push_back(std::string(1, char('a' + i)));
        a.Lines = c.Lines;
        DropCsvColumn(a, c.Dragged, c.Line, c.Count);
        std::string names;
        for (const std::string& n : a.Names)
            names += n;
        EXPECT_EQ(names, c.Names);
        EXPECT_EQ(a.Lines, c.After);
    }
}

TEST(CsvTemplate, BoxesAndPointerFollowTheLayoutRules) {
    const std::vector<TCsvBox> boxes = CsvTemplateBoxes("001", {20, 30, 40}, 14);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].Left, 10);
    EXPECT_EQ(boxes[0].Right, 34);
    EXPECT_EQ(boxes[1].Left, 38) << "beside the previous box of its line";
    EXPECT_EQ(boxes[2].Left, 10);
    EXPECT_EQ(boxes[2].Top, 28);
    // A pointer above or below the template is held to the nearest line, 0 or 5.
    EXPECT_EQ(CsvTargetLine(-50, 14), 0);
    EXPECT_EQ(CsvTargetLine(29, 14), 1);
    EXPECT_EQ(CsvTargetLine(500, 14), 5);
    // The first box runs from 10 to 34 and its middle is 22, so a pointer at 23 is past it and one
    // at 5 is not.
    EXPECT_EQ(CsvInsertCount(boxes, "001", 0, 23), 1) << "a box counts once its middle is passed";
    EXPECT_EQ(CsvInsertCount(boxes, "001", 0, 5), 0);
}

TEST_F(AddressBookFormsTest, CsvImportOfTheEnglishColumns) {
    const std::string csv = Folder + "/contacts.csv";
    WriteFile(csv,
              "Name;Home Street;Home City;Home Postal Code;Home State;Home Country/Region\r\n"
              "Office;1 Main Street;Town;12345;State;Country\r\n"
              "Lonely;;;;;\r\n");
    Expect<TImportCSVForm>([&](TImportCSVForm& f) -> uint16_t {
        EXPECT_EQ(f.Arrangement.Lines, "011223");
        EXPECT_EQ(f.SampleMemo->Text(), "Office\n1 Main Street Town\n12345 State\nCountry\n");
        return PressOK(f);
    });
    std::optional<TAddressList> imported = ImportAddressesFromCsv(csv);
    ASSERT_TRUE(imported);
    // "Lonely" has no address fields beside its name, so one of the two records remains.
    ASSERT_EQ(imported->size(), 1u) << "a record with only a name is left out";
    EXPECT_EQ((*imported)[0]->Title, "Office");
    EXPECT_EQ((*imported)[0]->Address, "Office\r\n1 Main Street Town\r\n12345 State\r\nCountry");
    // The accepted arrangement is stored for later, with the column names as CR LF separated
    // lines; their first 19 characters cover the first two names.
    EXPECT_EQ(Options().Internal.Envelopes.CSVTemplate, "011223");
    EXPECT_EQ(Options().Internal.Envelopes.CSVNames.substr(0, 19), "Name\r\nHome Street\r\n");
}

TEST_F(AddressBookFormsTest, CsvTickingAndDraggingRearrange) {
    const std::string csv = Folder + "/list.csv";
    WriteFile(csv, "First,Last,Town\r\nAnn,Lee,Rome\r\n");
    Expect<TImportCSVForm>([&](TImportCSVForm& f) -> uint16_t {
        EXPECT_TRUE(f.Arrangement.Names.empty()) << "an unknown header chooses nothing";
        EXPECT_FALSE(f.ButtonRow->ButtonsByKind[kDlgOK]->Enabled());
        // Ticked in the order 2, 0, 1, yet the names come out in the file's column order, each on
        // a line of its own.
        f.SetTicked(2, true);
        f.SetTicked(0, true);
        f.SetTicked(1, true);
        EXPECT_EQ(f.Arrangement.Names, (Strings{"First", "Last", "Town"}));
        EXPECT_EQ(f.Arrangement.Lines, "012");
        // Drag "Last" up beside "First"; line 1 is left empty and shows as a blank line.
        const TCsvBox last = f.Boxes[1];
        // Both boxes are copied before the drag, which may lay them out anew.
        const TCsvBox first = f.Boxes[0];
        f.TemplateMouseDown((last.Left + last.Right) / 2, (last.Top + last.Bottom) / 2);
        EXPECT_EQ(f.Dragged, 1);
        f.TemplateMouseUp(first.Right + 20, (first.Top + first.Bottom) / 2);
        EXPECT_EQ(f.Arrangement.Lines, "002");
        EXPECT_EQ(f.SampleMemo->Text(), "Ann Lee\n \nRome\n");
        return PressOK(f);
    });
    std::optional<TAddressList> imported = ImportAddressesFromCsv(csv);
    ASSERT_TRUE(imported);
    ASSERT_EQ(imported->size(), 1u);
    // With no name column known, the title is the first line of the finished address.
    EXPECT_EQ((*imported)[0]->Title, "Ann Lee");
}

TEST_F(AddressBookFormsTest, CsvFilesWithoutRecordsAreRefused) {
    // The first text has a header but no record, and the second has a record but a single column.
    // Both are refused with the same message before any form is shown.
    for (const std::string& bytes : {std::string("Name,Street\r\n"), std::string("Name\r\nAnn\r\n")}) {
        SCOPED_TRACE(bytes);
        Messages.clear();
        const std::string csv = Folder + "/bad.csv";
        WriteFile(csv, bytes);
        EXPECT_FALSE(ImportAddressesFromCsv(csv));
        EXPECT_EQ(Messages, Strings{CsvRefusedMessage(csv)});
        EXPECT_TRUE(Forms.empty());
    }
}

TEST_F(AddressBookFormsTest, CsvImportIntoABookSaysHowMany) {
    const std::string file = Book("Friends", "Ann\r\nA\r\n");
    const std::string csv = Folder + "/list.csv";
    WriteFile(csv, "First,Last\r\nBob,Ray\r\nCy,Day\r\n");
    // Answers the open dialog that the import starts with; the column form follows and then the
    // message with the count.
    SetFileDialogScript([&](const TFileDialogRequest& r) {
        EXPECT_EQ(r.Title, "Open CSV File");
        TFileDialogAnswer a;
        a.Ok = true;
        a.Files = {csv};
        return a;
    });
    Expect<TEditAddrBookFrm>([&](TEditAddrBookFrm& f) -> uint16_t {
        Expect<TImportCSVForm>([](TImportCSVForm& c) -> uint16_t {
            // Just "First" is ticked, so "Bob" and "Cy" are the new titles and the last names are
            // left out.
            c.SetTicked(0, true);
            return PressOK(c);
        });
        f.ImportFromCsv();
        EXPECT_EQ(Titles(f.Addresses), (Strings{"Ann", "Bob", "Cy"}));
        EXPECT_EQ(f.SelectedIndexes(), std::vector<int>{2}) << "the last entry is selected";
        // No other book to import from.
        f.ImportFromBook();
        return PressOK(f);
    });
    EditAddressBook(file);
    // The second message comes from ImportFromBook: the book being edited does not count as a
    // source, and the folder holds no other.
    EXPECT_EQ(Messages, (Strings{"Imported 2 address(es).",
                                 "Sorry but no other Quillane Address Book is available. Note that you can only "
                                 "import addresses from proprietary Quillane Address Books."}));
    TAddressList read;
    ReadAddressBook(file, read);
    // Ann and the two imported entries; the import reached the file because the window was closed
    // with OK.
    EXPECT_EQ(read.size(), 3u);
}

} // namespace
