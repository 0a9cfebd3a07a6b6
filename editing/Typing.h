#pragma once

#include "document/TextPos.h"
#include "editing/Primitives.h"
#include "foundation/base/Memory.h"

#include <cstdint>

class TDoc;
class TCompoundFragment;

// Text-input bytes that the insertion turns into special characters.
constexpr uint8_t kInputTab = 9;
constexpr uint8_t kInputLineBreak = 11;
constexpr uint8_t kInputPageBreak = 12;
constexpr uint8_t kInputEnter = 13;
constexpr uint8_t kInputColumnBreak = 15;
constexpr uint8_t kInputNonBreakingHyphen = 16;
constexpr uint8_t kInputOptionalHyphen = 31;
constexpr uint8_t kInputEnDash = 150;
constexpr uint8_t kInputEmDash = 151;
constexpr uint8_t kInputNoBreakSpace = 160;

// What the typing and paste commands do with the selection before inserting.
enum class TSelectionAction {
    InsertAtCaret,     // nothing selected: insert at the caret
    ReplaceRange,      // the one range is replaced by the new text
    InsertAfterRange,  // the range holds a note's last mark: insert after it, with a message
    InsertAtFirstEnd,  // the selection goes; insert at the end of its first range
};
// rangeCount counts the non-empty fragments of the selection.
TSelectionAction ChooseSelectionAction(int32_t rangeCount, bool replaceSel, bool holdsLastNoteMark);

// Whether typing the text in overwrite mode deletes the character after the
// caret: one tab or printable character, typed (not inserted by a command),
// with a character other than the paragraph mark after the caret.
bool OverwritesNextChar(const TMemory& text, uint16_t flags, bool overwriteMode, bool commandInsert,
                        int32_t caretOffset, int32_t paragraphLength);

// Whether the text is one Enter.
bool IsEnter(const TMemory& text, uint16_t flags);

// Whether the range holds the last paragraph mark of a footnote or endnote.
bool HoldsLastNoteMark(const TDoc& doc, const TFragment& range);

// Operation 12: an insertion stream at the caret.
void InputContentStream(TDoc& doc, const TMemory& stream, int32_t paragraphBreaks, uint16_t flags);
// Operation 13: 8-bit text, or UTF-16 text with kInsertUtf16, at the caret.
void InputText(TDoc& doc, const TMemory& text, uint16_t flags);
// Operation 16: the range from start to end becomes the text.
void ReplaceRangeWithText(TDoc& doc, const TTextPos& start, const TTextPos& end, uint16_t flags,
                          const TMemory& text);

// The paste commands; format 0 lets the clipboard manager choose.
enum class TPastePlain { No, Yes };
void PasteClipboard(TDoc& doc, TPastePlain asPlainText, int32_t format);

// The language and the font (the face in a fitting character set) for text
// about to be typed in a format whose font is `font`.
void TypingLanguageAndFont(TDoc& doc, int32_t font, int32_t& language, int32_t& newFont);
// The language of the current character format, else of the character after
// the selection's start.
int32_t LanguageAtCaret(TDoc& doc);

// The routines of operations 12, 13, 15 and 16.
void InstallTypingCommands();
