/*
 * Keeps address books as plain text files, where entries are blocks parted by empty lines and a
 * block's first line is its title, the rest its address. Reading passes the file's bytes through
 * ParseAddressBook into a list whose titles are then made unique and sorted. Writing builds the
 * same layout as one string before the file is opened. The list handed in is worked on as a whole,
 * so entries the caller already had in it take part in the renaming and sorting too.
 */
#include "dialogs/envelopes/AddressBooks.h"

#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A book is outside input: its size and its lines are bounded so that a
// huge or damaged file cannot take the memory; nothing kept is longer.
constexpr std::uintmax_t kMaxBookBytes = 16u << 20;
constexpr size_t kMaxBookLine = 4096;

// Works byte by byte; the cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 127 become where char is signed.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A title longer than 4 characters ending in " (digits)" loses that ending.
std::string TitleBase(const std::string& title) {
    // "Bob (12)" gives "Bob", while "Bob(12)" and "Bob ()" stay whole. The length test keeps a
    // title such as " (2)" from being cut to nothing.
    if (title.size() <= 4 || title.back() != ')')
        return title;
    size_t i = title.size() - 1;
    size_t digits = 0;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(title[i - 1]))) {
        --i;
        ++digits;
    }
    if (digits == 0 || i < 2 || title[i - 1] != '(' || title[i - 2] != ' ')
        return title;
    return title.substr(0, i - 2);
}

} // namespace

std::vector<std::string> SplitTextLines(const std::string& bytes, size_t maxLine) {
    std::vector<std::string> lines;
    std::string line;
    // Tells a last line without an end from the nothing that follows a final line end: "a\r\n"
    // gives one line, "a\r\nb" gives two.
    bool pending = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines.push_back(std::move(line));
            line.clear();
            pending = false;
            continue;
        }
        // Bytes past the limit are dropped, not carried over into a new line, so the number of
        // lines does not depend on maxLine.
        if (line.size() < maxLine)
            line.push_back(c);
        pending = true;
    }
    if (pending)
        lines.push_back(std::move(line));
    return lines;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}

std::string AddressBooksFolder(bool create) {
    std::string folder = Options().Internal.Envelopes.AddressBooksFolder;
    if (folder.empty())
        folder = GetDataFolder(4) + "Address Books";
    if (create) {
        // With an error code the call does not throw; the path is returned even when the folder
        // could not be made.
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    return folder;
}

std::vector<std::string> ListAddressBooks() {
    std::vector<std::string> books;
    const std::string folder = AddressBooksFolder(false);
    std::error_code ec;
    // A folder that does not exist yet simply means no books.
    if (!fs::is_directory(folder, ec))
        return books;
    ListFilesRecursive(folder, "*.txt", books, TEmptyFolders::Skip);
    std::sort(books.begin(), books.end());
    return books;
}

std::string AddressBookName(const std::string& fileName) { return fs::path(fileName).stem().string(); }

void ParseAddressBook(const std::string& bytes, TAddressList& list) {
    const std::vector<std::string> lines = SplitTextLines(bytes, kMaxBookLine);
    size_t i = 0;
    while (i < lines.size()) {
        while (i < lines.size() && lines[i].empty())
            ++i;
        if (i >= lines.size())
            break;
        std::string title = lines[i++].substr(0, kMaxAddressTitle);
        std::string address;
        // Only a truly empty line ends the entry. A line holding one space is part of the address,
        // which is how blank lines inside an address survive in the file.
        while (i < lines.size() && !lines[i].empty()) {
            // Lines past the kept length are read and dropped.
            if (address.size() <= kMaxAddressText) {
                if (!address.empty())
                    address += "\r\n";
                address += lines[i];
            }
            ++i;
        }
        while (!address.empty() && (address.back() == '\r' || address.back() == '\n'))
            address.pop_back();
        if (address.size() > kMaxAddressText)
            address.resize(kMaxAddressText);
        // A title with no address lines below it is not an entry and is dropped.
        if (!title.empty() && !address.empty())
            list.push_back(std::make_unique<TEnvAddress>(TEnvAddress{std::move(title), std::move(address)}));
    }
    UniqueAddressTitles(list);
}

void ReadAddressBook(const std::string& fileName, TAddressList& list) {
    std::error_code ec;
    if (!fs::exists(fileName, ec))
        return;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open file \"" + fileName + "\".");
    std::string bytes;
    // If the size cannot be had, file_size returns the largest value and the limit brings it down
    // to 16 MiB. A longer book is read up to that limit.
    bytes.resize(static_cast<size_t>(std::min<std::uintmax_t>(fs::file_size(fileName, ec), kMaxBookBytes)));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cuts the buffer to what was really read; otherwise the zero bytes left by the resize would
    // be parsed as text.
    bytes.resize(static_cast<size_t>(in.gcount()));
    ParseAddressBook(bytes, list);
}

std::string FormatAddressBook(const TAddressList& list) {
    std::string out;
    for (size_t k = 0; k < list.size(); ++k) {
        // The empty line goes between entries only, so the last entry ends with its own line end.
        if (k > 0)
            out += "\r\n";
        out += list[k]->Title + "\r\n";
        const std::vector<std::string> lines = SplitTextLines(list[k]->Address, kMaxAddressText);
        for (const std::string& line : lines)
            out += line + "\r\n";
    }
    return out;
}

void WriteAddressBook(const std::string& fileName, const TAddressList& list) {
    const std::string bytes = FormatAddressBook(list);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so it must come before the test. That one test then
    // covers a failed open, write or flush, since the stream keeps its failed state.
    out.close();
    if (!out)
        throw std::runtime_error("Cannot write file \"" + fileName + "\".");
}

void UniqueAddressTitles(TAddressList& list) {
    // Titles taken so far (lower case) and the entry holding each.
    std::vector<std::pair<std::string, TEnvAddress*>> taken;
    // Holds the same lower-case titles as `taken`, for quick lookup; the slower search through
    // `taken` runs only on a clash. Both must be updated together, or holder() could return null
    // for a title found here.
    std::set<std::string> names;
    TAddressList kept;
    auto holder = [&](const std::string& lower) -> TEnvAddress* {
        for (auto& [name, entry] : taken)
            if (name == lower)
                return entry;
        return nullptr;
    };
    for (std::unique_ptr<TEnvAddress>& entry : list) {
        const std::string lower = Lower(entry->Title);
        if (!names.contains(lower)) {
            names.insert(lower);
            // The pointer is taken before the move, which empties `entry`. It stays valid
            // afterwards because moving a unique_ptr leaves the TEnvAddress where it is.
            taken.emplace_back(lower, entry.get());
            kept.push_back(std::move(entry));
            continue;
        }
        if (SameTextIgnoringCase(holder(lower)->Address, entry->Address))
            continue;
        // Numbering restarts from the bare title, so a second "Bob (2)" with another address
        // becomes "Bob (3)" and not "Bob (2) (2)". The first free number from 2 up is taken.
        const std::string base = TitleBase(entry->Title);
        for (int n = 2;; ++n) {
            std::string candidate = base + " (" + std::to_string(n) + ")";
            if (!names.contains(Lower(candidate))) {
                entry->Title = std::move(candidate);
                break;
            }
        }
        const std::string newLower = Lower(entry->Title);
        names.insert(newLower);
        taken.emplace_back(newLower, entry.get());
        kept.push_back(std::move(entry));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return Lower(a->Title) < Lower(b->Title); });
    // Entries left behind in the old list, the duplicates, are destroyed here.
    list = std::move(kept);
}

std::string NewAddressBookName() {
    const std::string folder = AddressBooksFolder(true);
    // Gives back a name only; no file is made, so a second call returns the same name until the
    // book has been written.
    for (int n = 1;; ++n) {
        const std::string name = folder + "/My Address Book " + std::to_string(n) + ".txt";
        std::error_code ec;
        if (!fs::exists(name, ec))
            return name;
    }
}
