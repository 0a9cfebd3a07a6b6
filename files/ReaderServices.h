#pragma once

#include "document/Line.h"

#include <cstdint>
#include <memory>
#include <string>

class TField;
class TStyleList;
struct TDocReadContext;

// Bytes a reader copies into a text run unchanged: all but 0..31, "\", "{",
// "}" and 150, 151, 160 (dashes and the no-break space become codes).
bool IsPlainTextByte(uint8_t b);
// The number of leading plain bytes, at most limit.
int32_t CountPlainChars(const uint8_t* bytes, int32_t limit);

// The last style that the file being read numbered number; 0 when none.
int32_t StyleIndexBySourceNumber(const TStyleList& styles, int32_t number);
// What a next style that the list lacks becomes.
enum class TMissingNextStyle { Self, First };
// Each style's based-on and next styles by the names the file gave them
// (SourceBasedOnName, SourceNextStyleName), the last style of a name where
// several share it; a based-on style the list lacks is none (-1).
void LinkStylesBySourceName(TStyleList& styles, TMissingNextStyle missing);
// Next-style links stored as the file's style numbers become indexes; each
// style's own index (paragraph slot 14) is its position.
void ResolveStyleLinks(TDocReadContext& context);
// Cuts self-references and loops in the based-on links and resolves the
// toggled character attributes (value 129) of the reader's styles.
void FixUpLoadedStyles(TDocReadContext& context);
// FixUpLoadedStyles for the document's paragraph styles: they stand in the
// reader's list while it runs, and the list (the reader's character
// styles) comes back after.
void FixUpReadParagraphStyles(TDocReadContext& context);

// Whether the current paragraph, over nothing but attribute and mark items
// from its start, holds the start item of that mark.
bool MarkStartsCurrentParagraph(TObjectHandle mark, TDocReadContext& context);
// Ends every mark still open, the last first.
void CloseOpenFields(TDocReadContext& context);
// The mark leaves the list of open marks (its entry becomes empty), so that
// closing them does not end it again.
void ForgetOpenField(TDocReadContext& context, TObjectHandle mark);
// Adds the mark to the document being read, starting where the current
// paragraph ends, and charges its memory to the reading.
TObjectHandle AddReadField(TDocReadContext& context, std::unique_ptr<TField> field);
// Adds the text mark of the note whose reference mark is `reference`, as
// AddReadField adds a mark, and links the two both ways.
TObjectHandle AddReadNoteText(TDocReadContext& context, TObjectHandle reference, bool endnote);
// Starts a field from its code; type 255 takes the type from the code's
// first word. Null when the code is empty or names no field.
TField* CreateFieldFromCode(const std::string& code, int32_t type, TDocReadContext& context);
// The keyword of a field type ("PAGE"); "?" for a type without one.
const char* FieldKeyword(int32_t type);
// The code with French, German and Spanish switch words made English.
std::string TranslateSwitchWords(const std::string& code);

// 0 becomes the user's language, 1..99 the default sublanguage of that
// primary language.
int32_t NormalizeLanguageId(int32_t id);
// "/" becomes "\" and doubled "\" single.
std::string ToBackslashPath(const std::string& path);
