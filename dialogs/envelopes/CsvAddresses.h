#pragma once

#include "dialogs/envelopes/AddressBooks.h"

#include <optional>
#include <string>
#include <vector>

// A CSV file read for address import: the header's column names and the
// records' fields, split at ",", ";" and the list separator.
struct TCsvAddressFile {
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Records; // file order, header excluded
};

// The chosen columns and the address line (digit '0'..'5') of each.
struct TCsvArrangement {
    std::vector<std::string> Names;
    std::string Lines;
};

// Null when the bytes hold fewer than two lines or a header without a
// separator. `listSeparator` is the user's list separator character.
std::optional<TCsvAddressFile> ParseCsvAddresses(const std::string& bytes, char listSeparator);
// The message for a refused file (the name without folder).
std::string CsvRefusedMessage(const std::string& fileName);

// What the last import chose when it fits the header, else a built-in set.
TCsvArrangement InitialCsvArrangement(const TCsvAddressFile& file, const std::string& savedNames,
                                      const std::string& savedLines);
// The arrangement of freshly ticked columns (header order).
std::string DefaultCsvLines(size_t count);

// The address of one record.
std::string BuildCsvAddress(const TCsvAddressFile& file, const TCsvArrangement& arrangement, size_t record);
// Whether a record counts as an address: with four or more chosen columns,
// one with only its first chosen column filled does not.
std::vector<bool> CsvRecordsWithAddress(const TCsvAddressFile& file, const TCsvArrangement& arrangement);
// The imported entries: every record, or those with an address when some
// have one and some do not; an entry without text is titled "Address %d".
TAddressList CsvAddresses(const TCsvAddressFile& file, const TCsvArrangement& arrangement);
