#pragma once

#include "foundation/base/Memory.h"

#include <cstdint>
#include <memory>
#include <string>

class TDoc;

// A bank of collected material: the program's Rezudi Dude, kept as
// "Rezudi Dude.rtf" in the documents folder, or a temporary bank in which the
// ranges of a multi-range selection are gathered.
class TRezudiDude {
public:
    // With a source the bank is laid out like the source's section.
    explicit TRezudiDude(TDoc* source);
    ~TRezudiDude();
    TRezudiDude(const TRezudiDude&) = delete;
    TRezudiDude& operator=(const TRezudiDude&) = delete;

    // One empty paragraph.
    bool IsEmpty() const;
    bool HasContent() const;
    // Each range of the document's selection goes to the end of the bank as
    // one undoable "text input" operation, on a paragraph of its own.
    void AppendSelection(TDoc& doc);
    // Empties the bank in one "delete text" operation.
    void Clear();
    // The bank's content at the target's caret, or in place of every range
    // with "ReplaceSel", as one "paste" operation.
    void PasteInto(TDoc& target);
    // The same inside an operation the caller opened.
    void InsertInto(TDoc& target);
    // Saves the program's bank when it changed; false when that failed.
    bool SaveIfModified();

    TDoc* SourceDoc = nullptr;
    std::unique_ptr<TDoc> Doc;
};

// The ranges of the document's selection gathered in a temporary bank, each a
// paragraph of its own (after a leading paragraph break with breakFirst), as
// an insertion stream of whole paragraphs for the document.
bool GatherSelection(TDoc& doc, bool breakFirst, TMemory& stream, int32_t& breaks);

// "Rezudi Dude.rtf" in the documents folder.
std::string GetRezudiDudePath();
