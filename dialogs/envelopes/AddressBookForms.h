#pragma once

#include "dialogs/envelopes/AddressBooks.h"
#include "foundation/ui/FormBase.h"

#include <string>
#include <vector>

namespace platform {
class TSpeedButton;
class TNativeMenu;
} // namespace platform

// The address-book dialogs: the manager of the books, the editor of one
// address and the window that edits one book or chooses addresses from any.

// Memo text (lines ended by LF) and address text (lines joined by CR LF).
std::string MemoTextToAddress(const std::string& memo);
std::string AddressToMemoText(const std::string& address);
// An address as the editor stores it: every empty line but the last holds a
// single space, so that it does not end the entry in the book file.
std::string AddressWithBlankLinesKept(const std::string& address);

class TManageAddrBookFrm : public TFormEx {
public:
    TManageAddrBookFrm();
    platform::TEdit* FldrEdt;
    platform::TListBox* AvailLstBx;
    platform::TButton* NewBtn;
    platform::TButton* EditBtn;
    platform::TButton* DelBtn;
    platform::TButton* CloseBtn;
    // The full names of the books, parallel to the list.
    std::vector<std::string> Books;

    void Refresh();
    void ViewBtnClick();
    void NewBtnClick();
    void EditBtnClick();
    void DelBtnClick();

protected:
    void Activate(bool active) override;
};

class TEditAddrForm : public TStdDlgForm {
public:
    TEditAddrForm(const std::string& title, const std::string& address, const std::string& book, bool chooseBook);
    platform::TPanel* BookPanel;
    platform::TComboBox* BookCmbBx;
    platform::TPanel* AddrPanel;
    platform::TEdit* AddrNameEdt;
    platform::TMemo* AddrMemo;
    std::vector<std::string> Books;

    void RefreshBooks();
    std::string ChosenBook() const;
    void DlgButtonClick(platform::TComponent* sender) override;

protected:
    void Activate(bool active) override;

private:
    bool m_chooseBook;
    std::string m_book;
};

enum class TAddrBookMode : uint8_t { Edit, Choose };

class TEditAddrBookFrm : public TStdDlgForm {
public:
    TEditAddrBookFrm(const std::string& fileName, bool multiple, TAddrBookMode mode, const std::string& leaveOut);
    ~TEditAddrBookFrm() override;
    platform::TPanel* BookPanel;
    platform::TComboBox* BookCmbBx;
    platform::TPanel* AddrPanel;
    platform::TListBox* AddrLstBx;
    platform::TLabel* HintLbl;
    platform::TMemo* AddrMemo;
    platform::TButton* NewBtn;
    platform::TButton* EditBtn;
    platform::TButton* DelBtn;
    platform::TSpeedButton* AddBtn;
    platform::TButton* EditMailListBtn;

    TAddrBookMode Mode;
    bool Multiple;
    std::string CurrentBook;
    std::string LeaveOut;
    std::vector<std::string> Books;
    TAddressList Addresses;

    void LoadBookList(const std::string& preferred);
    void BookCmbBxChange();
    void Refresh();
    void SelectTitle(const std::string& title);
    std::vector<int> SelectedIndexes() const;
    void NewBtnClick();
    void EditBtnClick(platform::TShiftState shift = 0);
    void DelBtnClick();
    void EditMailListBtnClick();
    // The two import entries of the button's menu (0 another book, 1 CSV).
    void ImportFromBook();
    void ImportFromCsv();
    void FormKeyDown(uint16_t key, platform::TShiftState shift);

private:
    void AppendAndSelectLast(TAddressList added);
    std::unique_ptr<platform::TNativeMenu> m_addMenu;
};

// The manager, modal, with the flag that it is open set meanwhile.
void ShowAddressBooksDialog();
bool AddressBooksManagerOpen();
// True on OK with the edited title and address; with `chooseBook` also the
// chosen book's full file name.
bool EditAddressDialog(std::string& title, std::string& address, std::string& book, bool chooseBook);
// The book window in edit mode; OK writes the book.
void EditAddressBook(const std::string& fileName);
// Whether any book exists; without one offers the manager first.
bool AddressBooksAvailable();
// After an envelope for one addressee: offers to keep an address that no book
// holds yet.
void OfferToAddDeliveryAddress(const std::string& address);
// True on OK: `list` then holds the chosen entries in list order.
bool ChooseAddresses(const std::string& leaveOut, TAddressList& list, bool multiple);
