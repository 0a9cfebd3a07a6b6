/*
 * Turns the bytes of a CSV file into address-book entries. ParseCsvAddresses splits them into
 * column names and records, and InitialCsvArrangement picks which columns to use and on which
 * address line each one goes. CsvAddresses then builds one address per record through
 * BuildCsvAddress and takes the title from its first line. An arrangement pairs Names with Lines,
 * a string with one digit per name that gives its line, counted from 0. The digits must not
 * decrease, as the address is built from top to bottom.
 */
#include "dialogs/envelopes/CsvAddresses.h"

#include <algorithm>
#include <filesystem>

namespace {

// Outside input: the lines and fields kept are bounded.
constexpr size_t kMaxCsvLines = 100000;
constexpr size_t kMaxCsvLine = 65536;
constexpr size_t kMaxCsvFields = 512;

const std::vector<std::string> kEnglishNames{"Name",     "Home Street", "Home City", "Home Postal Code",
                                             "Home State", "Home Country/Region"};
// The accented letters are single bytes and names are compared byte for byte, so a header in
// UTF-8, where they take two bytes, does not match.
const std::vector<std::string> kFrenchNames{"Nom",
                                            "Rue (domicile)",
                                            "Ville (domicile)",
                                            "Code postal (domicile)",
                                            "D\xE9partement (domicile)",
                                            "Pays/r\xE9gion (domicile)"};

std::vector<std::string> SplitFields(const std::string& line, char listSeparator) {
    // Starts with one field, so a line without separators gives one field and "a,,b" gives three,
    // the middle one empty.
    std::vector<std::string> fields(1);
    for (char c : line) {
        // Comma and semicolon part fields whatever the list separator is; 0 means there is no
        // further one.
        if (c == ',' || c == ';' || (listSeparator != 0 && c == listSeparator)) {
            if (fields.size() >= kMaxCsvFields)
                break;
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

bool HasAll(const std::vector<std::string>& columns, const std::vector<std::string>& names) {
    // The match is exact, case included. An empty `names` would count as found, so a caller has to
    // rule that out first.
    return std::all_of(names.begin(), names.end(), [&](const std::string& n) {
        return std::find(columns.begin(), columns.end(), n) != columns.end();
    });
}

// Guards what BuildCsvAddress relies on: one digit from 0 to 5 per name, never falling. "01223"
// passes for five names, "0213" does not for four.
bool ValidLines(const std::string& lines, size_t count) {
    if (lines.size() != count)
        return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] < '0' || lines[i] > '5')
            return false;
        if (i > 0 && lines[i] < lines[i - 1])
            return false;
    }
    return true;
}

std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> names;
    std::string name;
    // Runs one step past the end so that a last name without a line end is stored too. Empty names
    // are skipped, so CR LF acts as a single break.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else {
            name.push_back(text[i]);
        }
    }
    return names;
}

// An unknown column, or a record shorter than the header, reads as empty text. Of columns with the
// same name the first is used. The result may refer into `file`, so it must not outlive it.
const std::string& Field(const TCsvAddressFile& file, size_t record, const std::string& column) {
    static const std::string empty;
    const auto it = std::find(file.Columns.begin(), file.Columns.end(), column);
    if (it == file.Columns.end() || record >= file.Records.size())
        return empty;
    const size_t index = static_cast<size_t>(it - file.Columns.begin());
    const std::vector<std::string>& fields = file.Records[record];
    return index < fields.size() ? fields[index] : empty;
}

} // namespace

std::optional<TCsvAddressFile> ParseCsvAddresses(const std::string& bytes, char listSeparator) {
    std::vector<std::string> lines = SplitTextLines(bytes, kMaxCsvLine);
    // Empty lines go first, so that they count neither as the header nor as a record.
    std::erase_if(lines, [](const std::string& l) { return l.empty(); });
    if (lines.size() > kMaxCsvLines)
        lines.resize(kMaxCsvLines);
    // At least a header and one record are needed.
    if (lines.size() < 2)
        return std::nullopt;
    TCsvAddressFile file;
    file.Columns = SplitFields(lines[0], listSeparator);
    // A header with a single field held no separator, so the text is not taken for CSV.
    if (file.Columns.size() < 2)
        return std::nullopt;
    for (size_t i = 1; i < lines.size(); ++i)
        file.Records.push_back(SplitFields(lines[i], listSeparator));
    return file;
}

std::string CsvRefusedMessage(const std::string& fileName) {
    return "Quillane cannot import addresses from \"" + std::filesystem::path(fileName).filename().string() +
           "\" because it is not a valid CSV file, or it contains no information to import.";
}

std::string DefaultCsvLines(size_t count) {
    std::string lines;
    for (size_t i = 0; i < count; ++i) {
        if (i == 0)
            lines += '0';
        else if (i + 1 < count || count == 1)
            lines += static_cast<char>('0' + std::min<size_t>(5, (i + 1) / 2));
        else
            lines += static_cast<char>(lines.back() + 1);
    }
    return lines;
}

TCsvArrangement InitialCsvArrangement(const TCsvAddressFile& file, const std::string& savedNames,
                                      const std::string& savedLines) {
    TCsvArrangement a;
    const std::vector<std::string> saved = SplitNames(savedNames);
    // Saved names count only if the file has all of them; one missing column sends the choice on
    // to the built-in sets. If those do not match either, the arrangement stays empty and
    // BuildCsvAddress returns empty text.
    if (!saved.empty() && HasAll(file.Columns, saved)) {
        a.Names = saved;
        a.Lines = savedLines;
        // Saved names are kept even when their lines are unusable; the names are then laid out two
        // to a line, "00112" for five.
        if (!ValidLines(a.Lines, a.Names.size())) {
            a.Lines.clear();
            for (size_t i = 0; i < a.Names.size(); ++i)
                a.Lines += static_cast<char>('0' + std::min<size_t>(5, i / 2));
        }
    } else if (HasAll(file.Columns, kEnglishNames)) {
        a.Names = kEnglishNames;
        a.Lines = "011223";
    } else if (HasAll(file.Columns, kFrenchNames)) {
        a.Names = {kFrenchNames[0], kFrenchNames[1], kFrenchNames[3], kFrenchNames[2], kFrenchNames[5]};
        a.Lines = "01223";
    }
    return a;
}

std::string BuildCsvAddress(const TCsvAddressFile& file, const TCsvArrangement& a, size_t record) {
    if (a.Names.empty() || a.Lines.size() != a.Names.size())
        return {};
    // Two characters for each line above the first field, overwritten below with CR LF. The digit
    // must be at least '0' here, as a negative product would turn into a huge size.
    std::string text(static_cast<size_t>(a.Lines[0] - '0') * 2, ' ');
    for (size_t i = 0; i < text.size(); i += 2) {
        text[i] = '\r';
        text[i + 1] = '\n';
    }
    text += Field(file, record, a.Names[0]);
    for (size_t i = 1; i < a.Names.size(); ++i) {
        // A rise from 0 to 2 adds CR LF, a space and CR LF. Without the space the skipped line
        // would be empty and the last pass would remove it.
        for (int step = 0; step < a.Lines[i] - a.Lines[i - 1]; ++step) {
            // A skipped line stays, as a line of one space.
            if (step > 0)
                text += ' ';
            text += "\r\n";
        }
        const std::string& value = Field(file, record, a.Names[i]);
        if (value.empty())
            continue;
        // Fields on the same line are parted by one space, but none is put at the start of a line.
        if (!text.empty() && text.back() != '\n' && text.back() != ' ')
            text += ' ';
        text += value;
    }
    std::string out;
    std::string line;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (!line.empty())
                out += line + "\r\n";
            line.clear();
        } else {
            line.push_back(text[i]);
        }
    }
    return out;
}

std::vector<bool> CsvRecordsWithAddress(const TCsvAddressFile& file, const TCsvArrangement& a) {
    std::vector<bool> marks(file.Records.size(), true);
    // With fewer than four columns the test is not made and all records are marked.
    if (a.Names.size() < 4)
        return marks;
    for (size_t r = 0; r < file.Records.size(); ++r) {
        bool othersEmpty = true;
        for (size_t i = 1; i < a.Names.size() && othersEmpty; ++i)
            othersEmpty = Field(file, r, a.Names[i]).empty();
        // Unmarks a record whose first column is filled while the others are empty. A record with
        // nothing in it stays marked.
        marks[r] = !(!Field(file, r, a.Names[0]).empty() && othersEmpty);
    }
    return marks;
}

TAddressList CsvAddresses(const TCsvAddressFile& file, const TCsvArrangement& a) {
    const std::vector<bool> marks = CsvRecordsWithAddress(file, a);
    const bool some = std::find(marks.begin(), marks.end(), true) != marks.end();
    // Unmarked records are left out only if at least one is marked; when all are unmarked, they
    // are all imported instead of giving an empty list.
    const bool skip = some && std::find(marks.begin(), marks.end(), false) != marks.end();
    TAddressList list;
    for (size_t r = 0; r < file.Records.size(); ++r) {
        if (skip && !marks[r])
            continue;
        std::string address = BuildCsvAddress(file, a, r);
        std::string title = address.substr(0, address.find('\r'));
        // The number is the record's place in the file, skipped records included, so the third
        // record becomes "Address 3".
        if (title.empty())
            title = "Address " + std::to_string(r + 1);
        auto entry = std::make_unique<TEnvAddress>();
        entry->Title = title.substr(0, kMaxAddressTitle);
        // The line ends go before the cut, so they do not use up the permitted length.
        while (address.ends_with("\r\n"))
            address.resize(address.size() - 2);
        entry->Address = address.substr(0, kMaxAddressText);
        list.push_back(std::move(entry));
    }
    return list;
}
