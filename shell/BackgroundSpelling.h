#pragma once

#include "document/TextPos.h"

#include <cstdint>
#include <string>

class TDoc;

// The document side of checking as you type.

// Starts the document's background check again from its beginning, unless
// flag NoSpellRestart blocks it or the document is not open in a window.
void RestartBackgroundSpellcheck(TDoc& doc);
// Notes the word being typed: it is judged once the user left it, or a few
// seconds later.
void SetPendingWord(TDoc& doc, const TFragment& word);
// After a character was typed: remembers the word at the caret as the one
// being typed, repainting its start when it wrapped onto an earlier line.
void RememberWordBeingTyped(TDoc& doc, bool redraw);
// Whether a word is pending and the caret no longer touches it.
bool CaretLeftPendingWord(const TDoc& doc);
// Judges the pending word now, repainting its lines when `redraw`.
void CheckPendingWord(TDoc& doc, bool redraw);
// Repaints the paragraphs whose spelling marks changed.
void RepaintSpellingMarks(TDoc& doc);
// Whether the background check still has paragraphs of the document to read,
// a typed word to judge or a language scan to run: until then none gives its
// plain text up.
bool BackgroundSpellingReads(const TDoc& doc);

// How long a typed word waits, and how long the user must rest before the
// language scan gets the spell checkers ready or ends.
constexpr uint64_t kPendingWordMs = 5000;
constexpr uint64_t kScanIdleMs = 5000;
// The optional message that offers the language that fits the text best.
constexpr uint8_t kWrongLanguageMessage = 50;

// The language question's text for a language name.
std::string WrongLanguageQuestion(const std::string& languageName);
