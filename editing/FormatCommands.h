#pragma once

#include "document/TextPos.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <functional>
#include <string>

class TDoc;

// The character and paragraph formatting commands. Each works on `range`
// when it is not null, else on `fragments` (the document's selection when
// that is null too), records only what really changes and runs inside the
// open operation; without one the steps are applied and dropped.

// Operation 1.
void FormatParagraphs(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                      const TParFormat& format);

// What formatting asks of the language tools: the word at a position by the
// word rules of a language (a span of length 0 when there is none). Without
// the language tools, the document's own word finder answers.
struct TFormatWordServices {
    std::function<void(TDoc& doc, const TTextPos& pos, int32_t language, TTextSpan& span)> WordAtInLanguage;
};
TFormatWordServices& FormatWordServices();
void ResetFormatWordServices();

// FormatFont flags.
constexpr uint8_t kFormatFontEmptySelection = 1; // the refresh gets an empty selection

// Operation 2: with a bare caret the pending format (or the word at the caret).
void FormatFont(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                const TCharFormat& format, uint8_t flags);

// Operation 3: slot 1 (size), 19 (spacing) or 20 (vertical offset) raised or
// lowered relative to each run's own value.
void StepFontAttribute(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range, int32_t slot,
                       int32_t step);

// Operation 4.
void ApplyFormatBrush(TDoc& doc, const TCharFormat& charFormat, const TParFormat& parFormat,
                      const std::string& styleName);

// Operation 7.
void ResetToStyleFormat(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                        bool characters);

// Operation 8: kinds 0 to 7 (indents, space before and after, list level).
void StepParagraphAttribute(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                            int32_t kind, int32_t amount);

// Operation 9. `full` applies the style's formats; non-null formats replace
// the style's effective character and paragraph formats.
void ApplyStyle(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range, int32_t styleIndex,
                bool full, const TCharFormat* charFormat, const TParFormat* parFormat);

// Installs the routines of operations 1, 2, 3, 4, 7, 8 and 9.
void InstallFormattingCommands();
