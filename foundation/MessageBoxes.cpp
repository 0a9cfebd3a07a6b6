/*
 * Routes messages through one replaceable callable kept in a function-local static. The shortcuts
 * go through ShowMessageBox, which hands it a TShownMessage; the default one appends to a shared
 * list and answers at once. After SetMessageDialog installs another, the list stops growing until
 * an empty function brings the default back.
 */
#include "foundation/MessageBoxes.h"

namespace {

// Modal results of button kinds 0 to 10.
constexpr uint16_t kButtonResults[11] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};

std::vector<TShownMessage>& Shown() {
    static std::vector<TShownMessage> shown;
    return shown;
}

uint16_t RecordMessage(const TShownMessage& message) {
    constexpr size_t kMaxRecorded = 256;
    auto& shown = Shown();
    if (shown.size() >= kMaxRecorded)
        shown.erase(shown.begin());
    shown.push_back(message);
    // The lowest set bit decides: kButtonsYesNoCancel is 11, bits 0, 1 and 3, so the answer is
    // entry 0, kResultYes.
    for (int kind = 0; kind < 11; ++kind)
        if (message.Buttons & (1u << kind))
            return kButtonResults[kind];
    return kResultNone;
}

TMessageDialog& Dialog() {
    static TMessageDialog dialog = RecordMessage;
    return dialog;
}

} // namespace

uint16_t ShowMessageBox(const std::string& text, uint8_t kind, uint16_t buttons) {
    return Dialog()(TShownMessage{text, kind, buttons});
}

uint16_t ShowInfo(const std::string& text) { return ShowMessageBox(text, kMsgInformation, kButtonsOK); }
uint16_t ShowWarning(const std::string& text) { return ShowMessageBox(text, kMsgWarning, kButtonsOK); }
uint16_t ShowError(const std::string& text) { return ShowMessageBox(text, kMsgError, kButtonsOK); }

void SetMessageDialog(TMessageDialog dialog) { Dialog() = dialog ? std::move(dialog) : TMessageDialog(RecordMessage); }

const std::vector<TShownMessage>& ShownMessages() { return Shown(); }

void ClearShownMessages() { Shown().clear(); }
