#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Keyboard layouts from the XKB data. A layout is named by the language id it
// serves; a key is its XKB key code (8 to 255), which stands in for the
// virtual key, with or without Shift.
namespace platform {

struct TKeyStroke {
    uint8_t Key = 0;
    bool Shift = false;
    char32_t Char = 0; // what the key types
};

// The XKB layout and variant of a language ("us", ""; "rs", "latin"); a
// language without a row of its own uses the first row of its primary
// language. Empty when no layout serves it.
struct TXkbLayoutName {
    std::string Layout, Variant;
};
TXkbLayoutName XkbLayoutOfLanguage(int32_t langId);

// The language ids that have a layout row of their own, in table order.
std::vector<int32_t> LayoutLanguages();

// Every key of the language's layout that types a character, unshifted then
// shifted, in key order; empty when the layout or the XKB data is missing.
std::vector<TKeyStroke> KeyboardLayoutKeys(int32_t langId);

// The character a key types in the language's layout; 0 when it types none
// (a dead key, a key the layout lacks, no layout).
char32_t KeyboardLayoutChar(int32_t langId, uint8_t key, bool shift);

// The languages of the desktop's layouts, in the desktop's order (the first
// is the active one), from XKB_DEFAULT_LAYOUT and XKB_DEFAULT_VARIANT; layouts
// that serve no language are left out; "us" when none is left.
std::vector<int32_t> DesktopLayoutLanguages();

// The layout that typing in the program goes on in: the one last activated
// while it is among the desktop's layouts, else the desktop's first. The
// program cannot switch the desktop's own layout, so activation is its own.
void ActivateLayoutLanguage(int32_t langId);
int32_t ActiveLayoutLanguage();

// Tests pin the desktop's layouts as XKB_DEFAULT_LAYOUT would ("us,ru");
// none goes back to the environment. Either forgets the activated layout.
void SetDesktopLayoutsOverride(std::optional<std::string> layouts,
                               std::optional<std::string> variants = std::nullopt);

} // namespace platform
