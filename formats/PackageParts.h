#pragma once

#include <memory>
#include <string>

struct TDocReadContext;
class TUnpackedZip;
class TXMLContext;
class TXMLPullParser;
class TZipEntryReader;

// The package being read, from the memory buffer or from the file; throws
// EFormatError when the file cannot be read from its start.
std::unique_ptr<TUnpackedZip> OpenReadPackage(TDocReadContext& context);

// A part inflated and parsed a piece at a time as its reader asks for more;
// null when the package has no entry of that name. Its inflated size counts
// against the budget at once, as if it were held, so that a part that
// inflates past the budget is refused before it is read. The entry reader
// lives in `entry` while the parser reads.
std::unique_ptr<TXMLPullParser> OpenStreamedPart(TDocReadContext& context, TUnpackedZip& zip, const std::string& name,
                                                 TXMLContext& xml, std::unique_ptr<TZipEntryReader>& entry);
