#pragma once

#include "document/Sections.h"
#include "document/TextPos.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;
class TStyleList;

// Footnotes and endnotes: a note reference in the text (kind 3), the note
// text in the footnote or endnote story (kind 2) and the note number at the
// start of that text (kind 4). The commands run inside the open operation.

// What the footnote dialog asks for.
struct TInsertNote_Options {
    std::u16string CustomMark; // empty: automatic numbering
    std::string SymbolFont;    // the face of the custom mark; empty: the text's own font
    int32_t Language = 0;      // whose character set the symbol font is taken in
    uint8_t Story = 1;         // 1 footnote, 2 endnote
};

// Operation 58.
void InsertNote(TDoc& doc, const TInsertNote_Options& options);
// Operation 59: the note-text marks of footnotes become endnotes and the
// others footnotes.
void ConvertNotes(TDoc& doc, const std::vector<TObjectHandle>& notes);
// New note settings for the sections of the range and new formats of the
// footnote and the endnote references (footnotes first); returns whether
// anything changed.
bool FormatNotes(TDoc& doc, const TFragment& range, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                 const std::array<TCharFormat, 2>& referenceFormats);

// Imports the built-in style when the document has none of that id: from
// the template of the document's format, else from the program's default
// styles.
void EnsureBuiltInStyle(TDoc& doc, int32_t builtInId);

// The document registry's template of the document's format, handed to
// `use` for the time of the call; by default there is none.
using TTemplateStyles = std::function<void(TDoc& doc, const std::function<void(const TStyleList& styles)>& use)>;
void SetTemplateStyles(TTemplateStyles source);

// Installs the routines of operations 58 and 59 and the engine's note
// settings service.
void InstallNoteCommands();
