#pragma once

#include "dialogs/envelopes/AddressBooks.h"

#include <cstdint>
#include <string>
#include <vector>

class TDoc;

// Adds one envelope per delivery address at the caret, each after the
// first joined to the one before, so one undo takes them all back. The
// return address is left out when the options say so. `forPrinting` marks a
// document made only to print or preview them.
void InsertEnvelopes(TDoc& doc, const std::vector<std::string>& deliveryAddresses, bool forPrinting);

// Where an envelope page of w x h device pixels lies on a sheet of the
// printer's physical size, by feed method (0..5) and face.
struct TFeedOffset {
    int32_t X = 0;
    int32_t Y = 0;
};
TFeedOffset EnvelopeFeedOffset(int feedMethod, bool faceUp, int32_t physicalWidth, int32_t physicalHeight,
                               int32_t w, int32_t h);
// Feed methods 3, 4 and 5 print on a landscape sheet.
bool EnvelopeFeedIsLandscape(int feedMethod);

// The order pages go to the printer: collated, each copy of all pages in
// turn; otherwise each page as many times as there are copies.
std::vector<int32_t> EnvelopePrintOrder(int32_t pages, int32_t copies, bool collate);

// The option text of a return address (line breaks as "||") and back.
std::string EscapeReturnAddress(const std::string& text);
std::string UnescapeReturnAddress(const std::string& stored);
