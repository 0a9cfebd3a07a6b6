#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every message shown to the user goes through ShowMessageBox: a text, a
// kind and a set of buttons in, the pressed button's modal result out.
enum TMsgKind : uint8_t { kMsgWarning = 0, kMsgError = 1, kMsgInformation = 2, kMsgConfirm = 3 };

// Button sets: bit k stands for button kind k.
constexpr uint16_t kButtonsOK = 4;
constexpr uint16_t kButtonsYesNo = 3;
constexpr uint16_t kButtonsYesNoCancel = 11;

// Modal results.
constexpr uint16_t kResultNone = 0;
constexpr uint16_t kResultOK = 1;
constexpr uint16_t kResultCancel = 2;
constexpr uint16_t kResultYes = 6;
constexpr uint16_t kResultNo = 7;

uint16_t ShowMessageBox(const std::string& text, uint8_t kind, uint16_t buttons);
uint16_t ShowInfo(const std::string& text);
uint16_t ShowWarning(const std::string& text);
uint16_t ShowError(const std::string& text);

// The dialog behind ShowMessageBox. Until the message window exists the
// default records each message and answers with the result of the first
// button of its set, so that start-up code runs unattended and tests can see
// what would have been shown.
struct TShownMessage {
    std::string Text;
    uint8_t Kind;
    uint16_t Buttons;
};
using TMessageDialog = std::function<uint16_t(const TShownMessage&)>;
void SetMessageDialog(TMessageDialog dialog);
const std::vector<TShownMessage>& ShownMessages();
void ClearShownMessages();
