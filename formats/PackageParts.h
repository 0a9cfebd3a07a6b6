#pragma once

#include <functional>
#include <memory>
#include <string>

struct TDocReadContext;
class TUnpackedZip;
class TTreeCharge;
class TXML;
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

// Reads the streamed part's children one at a time: each child's tree lives
// in `childXml` (charged while it lives) until `read` has read it. Progress
// counts the kilobytes of the part read, except in a batch conversion.
void ReadStreamedChildren(TXMLPullParser& part, TXMLContext& childXml, TTreeCharge& charge,
                          const std::function<void(const TXML&)>& read);
