/*
 * Checks how address books are parsed, written and made free of duplicate titles, and how CSV
 * files become address entries. The book tests go from raw bytes through Parse to a TAddressList,
 * which Entries flattens to strings so that one comparison covers titles, addresses and order. The
 * CSV tests follow the import in steps: ParseCsvAddresses splits the bytes or refuses them,
 * InitialCsvArrangement picks the columns and their lines, and BuildCsvAddress or CsvAddresses
 * turns records into text. The inputs are literals, apart from one round trip through a temporary
 * folder.
 */
#include "dialogs/envelopes/AddressBooks.h"
#include "dialogs/envelopes/CsvAddresses.h"
#include "foundation/settings/OptionsHolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// "title=address" with "|" for the line breaks, one per entry.
std::vector<std::string> Entries(const TAddressList& list) {
    std::vector<std::string> out;
    for (const auto& e : list) {
        std::string a = e->Address;
        // Each search starts again at the front; the loop ends because the "|" put in can never
        // form a new CR LF.
        for (size_t i; (i = a.find("\r\n")) != std::string::npos;)
            a.replace(i, 2, "|");
        out.push_back(e->Title + "=" + a);
    }
    return out;
}

TAddressList Parse(const std::string& bytes) {
    TAddressList list;
    ParseAddressBook(bytes, list);
    return list;
}

void Add(TAddressList& list, const std::string& title, const std::string& address) {
    list.push_back(std::make_unique<TEnvAddress>(TEnvAddress{title, address}));
}

using Strings = std::vector<std::string>;

TEST(AddressBookFile, ReadsBlocksSeparatedByEmptyLines) {
    struct Case {
        const char* Bytes;
        Strings Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"Home\r\n1 Road\r\nTown\r\n\r\n\r\n\r\nWork\r\nDesk\r\n", {"Home=1 Road|Town", "Work=Desk"},
              "three empty lines are one separator"},
             {"\r\n\r\nHome\r\nTown", {"Home=Town"}, "leading empty lines, no final line end"},
             {"Home\nTown\rWork\nDesk\n", Strings{"Home=Town|Work|Desk"}, "lone LF and CR end lines too"},
             {"Lonely title\r\n\r\nB\r\nb\r\n", {"B=b"}, "a title without address lines is dropped"},
             {"Z\r\nz\r\n\r\na\r\nA\r\n", {"a=A", "Z=z"}, "sorted by title, ignoring case"},
             {"", {}, "an empty file"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Entries(Parse(c.Bytes)), c.Expected);
    }
}

TEST(AddressBookFile, CutsLongTitlesAndAddresses) {
    const std::string title(200, 't');
    // Twenty lines of 40 letters plus CR LF make 840 bytes, well over the 512 that are kept.
    // Twelve whole lines take 504 bytes, so the limit falls inside the thirteenth line and not at
    // a line end.
    std::string address;
    for (int i = 0; i < 20; ++i)
        address += std::string(40, static_cast<char>('a' + i)) + "\r\n";
    TAddressList list = Parse(title + "\r\n" + address);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Title, std::string(128, 't'));
    EXPECT_EQ(list[0]->Address.size(), 512u);
    EXPECT_EQ(list[0]->Address.substr(0, 42), std::string(40, 'a') + "\r\n");
}

TEST(AddressBookFile, AnyBytesAndHugeLinesAreSafe) {
    // The length 5 has to be given, since a string built from the bare literal would stop at the
    // leading zero byte. The megabyte of "x" is the title line, and the three odd bytes are the
    // address.
    std::string bytes = std::string(1 << 20, 'x') + "\r\n" + std::string("\0\xff\x80\r\n", 5) + "\r\n";
    TAddressList list = Parse(bytes);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Title.size(), 128u);
    EXPECT_EQ(list[0]->Address, std::string("\0\xff\x80", 3));
}

TEST(AddressBookFile, UniqueTitles) {
    TAddressList list;
    Add(list, "Home", "1 Road");
    Add(list, "Home", "2 Road");
    Add(list, "Home (2)", "3 Road");
    Add(list, "HOME", "1 ROAD");  // the first again, in other letter case
    Add(list, "Work", "Desk");
    Add(list, "Work", "desk");
    UniqueAddressTitles(list);
    // The second "Home" takes the number 2, so the entry that already bore "Home (2)" moves on to
    // 3. Entries whose title and address differ only in letter case from an earlier one are
    // dropped, and the rest keep their order.
    EXPECT_EQ(Entries(list), (Strings{"Home=1 Road", "Home (2)=2 Road", "Home (3)=3 Road", "Work=Desk"}));
}

TEST(AddressBookFile, WriteThenReadGivesTheSameEntries) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("addrbook-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "Book.txt").string();
    TAddressList list;
    // The middle line holds one space because an empty line would end the entry when the file is
    // read back.
    Add(list, "Zed", "Line 1\r\n \r\nLine 3");
    Add(list, "Abe", "Only\r\n");
    WriteAddressBook(file, list);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // "Abe" already ends in a line break and gets no second one, while "Zed" is given the one it
    // lacks. The file keeps the list's order; sorting happens on reading, which is why "Abe" comes
    // first below.
    EXPECT_EQ(bytes, "Zed\r\nLine 1\r\n \r\nLine 3\r\n\r\nAbe\r\nOnly\r\n");
    TAddressList back;
    ReadAddressBook(file, back);
    EXPECT_EQ(Entries(back), (Strings{"Abe=Only", "Zed=Line 1| |Line 3"}));
    TAddressList none;
    ReadAddressBook((dir / "missing.txt").string(), none);
    EXPECT_TRUE(none.empty());
    fs::remove_all(dir);
}

// --- CSV -----------------------------------------------------------------------

TEST(CsvAddresses, RefusesFilesWithoutRecordsOrSeparator) {
    EXPECT_FALSE(ParseCsvAddresses("Name,Street\r\n", ','));
    EXPECT_FALSE(ParseCsvAddresses("Name\r\nJane\r\n", ','));
    EXPECT_FALSE(ParseCsvAddresses("", ','));
    EXPECT_EQ(CsvRefusedMessage("/a/b/c.csv"),
              "Quillane cannot import addresses from \"c.csv\" because it is not a valid CSV file, or it contains no "
              "information to import.");
    // The user's list separator splits as well; quotes are kept as they stand.
    auto file = ParseCsvAddresses("A|\"B,C\"\r\n1|\"2,3\"\r\n", '|');
    ASSERT_TRUE(file);
    // The comma splits even though "|" was passed, so the quoted "B,C" falls into two columns with
    // one quote mark each.
    EXPECT_EQ(file->Columns, (Strings{"A", "\"B", "C\""}));
}

TEST(CsvAddresses, EnglishColumnsMakeFourLines) {
    auto file = ParseCsvAddresses("Name;Home Street;Home City;Home Postal Code;Home State;Home Country/Region\r\n"
                                  "Office;1 Main Street;Town;12345;State;Country\r\n\r\n",
                                  ',');
    ASSERT_TRUE(file);
    const TCsvArrangement a = InitialCsvArrangement(*file, "", "");
    EXPECT_EQ(a.Lines, "011223");
    EXPECT_EQ(BuildCsvAddress(*file, a, 0), "Office\r\n1 Main Street Town\r\n12345 State\r\nCountry\r\n");
    TAddressList list = CsvAddresses(*file, a);
    EXPECT_EQ(Entries(list), (Strings{"Office=Office|1 Main Street Town|12345 State|Country"}));
}

TEST(CsvAddresses, SavedChoiceAndArrangement) {
    auto file = ParseCsvAddresses("A,B,C\r\n1,2,3\r\n", ',');
    ASSERT_TRUE(file);
    struct Case {
        const char* Names;
        const char* Lines;
        std::string ExpectedLines;
        size_t Chosen;
    };
    for (const Case& c : std::vector<Case>{
             {"C\r\nA", "01", "01", 2},
             {"C\r\nA", "10", "00", 2},     // a decreasing digit is replaced
             {"C\r\nA\r\nB", "7", "001", 3}, // a wrong length too
             {"C\r\nX", "01", "", 0},       // a name the header lacks: nothing chosen
         }) {
        const TCsvArrangement a = InitialCsvArrangement(*file, c.Names, c.Lines);
        EXPECT_EQ(a.Lines, c.ExpectedLines) << c.Names << " " << c.Lines;
        // One unknown name discards the whole saved choice, even though "C" is in the header.
        EXPECT_EQ(a.Names.size(), c.Chosen);
    }
    EXPECT_EQ(DefaultCsvLines(6), "011223");
    EXPECT_EQ(DefaultCsvLines(2), "01");
    EXPECT_EQ(DefaultCsvLines(1), "0");
    // A skipped line stays as a line of one space.
    const TCsvArrangement skip{{"A", "B"}, "02"};
    EXPECT_EQ(BuildCsvAddress(*file, skip, 0), "1\r\n \r\n2\r\n");
}

TEST(CsvAddresses, RecordsWithOnlyANameAreSkippedWhenOthersHaveMore) {
    const std::string header = "N,S,C,P\r\n";
    const TCsvArrangement a{{"N", "S", "C", "P"}, "0123"};
    {
        auto file = ParseCsvAddresses(header + "Ann,1 St,Town,9\r\nBob,,,\r\n", ',');
        ASSERT_TRUE(file);
        // Bob's record has nothing but a name while Ann's has more, so only Ann is imported.
        EXPECT_EQ(Entries(CsvAddresses(*file, a)), (Strings{"Ann=Ann|1 St|Town|9"}));
    }
    {
        auto file = ParseCsvAddresses(header + "Ann\r\nBob,,,\r\n", ',');
        ASSERT_TRUE(file);
        // No record has more than a name here, so both stay. "Ann" without any commas counts the
        // same as "Bob,,,".
        EXPECT_EQ(Entries(CsvAddresses(*file, a)), (Strings{"Ann=Ann", "Bob=Bob"}));
    }
    {
        // All chosen columns empty: imported, titled by its record number.
        auto file = ParseCsvAddresses(header + "Ann,1\r\n,,,\r\n", ',');
        ASSERT_TRUE(file);
        // The empty record survives beside Ann's fuller one: the skipping applies to records with
        // just a name, not to those with nothing at all.
        EXPECT_EQ(Entries(CsvAddresses(*file, a)), (Strings{"Ann=Ann|1", "Address 2="}));
    }
}

} // namespace
