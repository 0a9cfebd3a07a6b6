#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;

// Operation 45: one character at the caret or in place of every selected
// range (the last first), in the font named. `code` is UTF-16, or with
// inLayoutCodePage a byte of the active keyboard layout's ANSI code page.
void InsertSymbol(TDoc& doc, int32_t code, const std::string& fontName, bool inLayoutCodePage);

// Operation 46: the page-numbering pair of the sections edited in place, of
// the first selected range or of the caret's section.
void FormatPageNumbers(TDoc& doc, int32_t format, int32_t start);

// Operation 48: the document's three hyphenation settings (THyphenationArgs).
void ChangeHyphenationOptions(TDoc& doc, const std::array<int32_t, 3>& options);

// What the manual hyphenation run asks of the language tools, which are built
// later. The defaults answer as a program without them: every word is skipped
// and there is no spell checking as you type to suspend.
struct TManualHyphenationServices {
    // Asks where to break `word` (its characters without optional hyphens):
    // true with the chosen count of characters before the hyphen, or -1 to
    // skip the word; false when the user cancels. `before` characters stand
    // on the previous line, `after` do not fit on this one.
    std::function<bool(const std::string& word, int32_t language, const std::vector<int32_t>& points,
                       int32_t& chosen, int32_t after, int32_t before)>
        AskHyphenation;
    // Switches spell checking as you type on or off; answers whether it was on.
    std::function<bool(bool on)> SetSpellcheckAsYouType;
};
TManualHyphenationServices& ManualHyphenationServices();
void ResetManualHyphenationServices();

// The manual hyphenation run over the selection (or the current story):
// sets the options as operation 48, then offers every word that could be
// hyphenated at a line end. Every change joins the options change, so that
// one undo takes the run back. False when the user cancelled.
bool RunManualHyphenation(TDoc& doc, const std::array<int32_t, 3>& options);

// Installs the routines of operations 45, 46 and 48.
void InstallSymbolCommands();
