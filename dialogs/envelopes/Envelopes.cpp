/*
 * Puts envelopes into a document and works out how envelope pages go to a printer. InsertEnvelopes
 * runs one command per address and links their undo entries, with the return address taken from
 * the options. The other functions keep no state and work on their arguments alone.
 */
#include "dialogs/envelopes/Envelopes.h"

#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"

#include <algorithm>

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // Stepping by the length of the replacement keeps the search out of text just put in.
    for (size_t i = 0; (i = text.find(from, i)) != std::string::npos; i += to.size())
        text.replace(i, from.size(), to);
    return text;
}

} // namespace

std::string EscapeReturnAddress(const std::string& text) { return ReplaceAll(text, "\r\n", "||"); }

std::string UnescapeReturnAddress(const std::string& stored) { return ReplaceAll(stored, "||", "\r\n"); }

void InsertEnvelopes(TDoc& doc, const std::vector<std::string>& deliveryAddresses, bool forPrinting) {
    const TEnvelopeOptions& e = Options().Internal.Envelopes;
    const std::string returnAddress = e.OmitRetAddr ? std::string() : UnescapeReturnAddress(e.RetAddr);
    bool first = true;
    for (const std::string& address : deliveryAddresses) {
        // An unchanged serial after the command means it added no operation, so the last undo
        // entry is an older one and must not be marked as joined.
        const uint32_t before = LastOperationSerial(doc);
        ExecuteCommand(doc, TEnvelopeArgs{address, returnAddress, static_cast<uint8_t>(forPrinting ? 1 : 0)});
        if (!first && LastOperationSerial(doc) != before && !UndoList(doc).empty())
            UndoList(doc).back()->JoinedWithPrevious = 1;
        first = false;
    }
}

bool EnvelopeFeedIsLandscape(int feedMethod) { return feedMethod >= 3 && feedMethod <= 5; }

TFeedOffset EnvelopeFeedOffset(int feedMethod, bool faceUp, int32_t physicalWidth, int32_t physicalHeight, int32_t w,
                               int32_t h) {
    // On a sheet 5100 pixels wide, an envelope 2475 wide starts at x 1312 with method 1 and at
    // 2625 with method 2.
    switch (feedMethod) {
    case 1: return {(physicalWidth - w) / 2, 0};
    case 2: return {physicalWidth - w, 0};
    case 3: return faceUp ? TFeedOffset{0, physicalHeight - h} : TFeedOffset{};
    case 4: return {0, (physicalHeight - h) / 2};
    case 5: return faceUp ? TFeedOffset{} : TFeedOffset{0, physicalHeight - h};
    default: return {};
    }
}

std::vector<int32_t> EnvelopePrintOrder(int32_t pages, int32_t copies, bool collate) {
    std::vector<int32_t> order;
    // Zero or negative copies count as one, so a page is not lost.
    copies = std::max(1, copies);
    // Two pages in two copies give 0 1 0 1 collated and 0 0 1 1 otherwise.
    if (collate) {
        for (int32_t c = 0; c < copies; ++c)
            for (int32_t p = 0; p < pages; ++p)
                order.push_back(p);
    } else {
        for (int32_t p = 0; p < pages; ++p)
            for (int32_t c = 0; c < copies; ++c)
                order.push_back(p);
    }
    return order;
}
