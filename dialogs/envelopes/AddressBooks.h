#pragma once

#include <memory>
#include <string>
#include <vector>

// One address-book entry: a title and an address of lines joined by CR LF.
struct TEnvAddress {
    std::string Title;
    std::string Address;
};

using TAddressList = std::vector<std::unique_ptr<TEnvAddress>>;

constexpr size_t kMaxAddressTitle = 128;
constexpr size_t kMaxAddressText = 512;

// The folder of the address books (no trailing "/"); created with its
// parents when asked to.
std::string AddressBooksFolder(bool create);
// Every "*.txt" in the folder and below it, sorted by full name.
std::vector<std::string> ListAddressBooks();
// The name a book is shown by: its file name without folder and extension.
std::string AddressBookName(const std::string& fileName);

// Appends the file's entries (none when it does not exist), then makes the
// titles unique. Read failures other than a missing file throw.
void ReadAddressBook(const std::string& fileName, TAddressList& list);
// The entries read from the bytes of a book.
void ParseAddressBook(const std::string& bytes, TAddressList& list);
// Replaces the file; a write failure throws.
void WriteAddressBook(const std::string& fileName, const TAddressList& list);
std::string FormatAddressBook(const TAddressList& list);
// Drops exact duplicates (ignoring case), numbers clashing titles and sorts
// by title.
void UniqueAddressTitles(TAddressList& list);
// The first "My Address Book %d.txt" of the folder that does not exist.
std::string NewAddressBookName();

// The lines of 8-bit text ended by CR LF, lone CR or LF, each cut to
// `maxLine` bytes; a last line without an end counts when it has text.
std::vector<std::string> SplitTextLines(const std::string& bytes, size_t maxLine);

// Case-insensitive comparison of 8-bit texts.
bool SameTextIgnoringCase(const std::string& a, const std::string& b);
