#pragma once

#include "foundation/base/Memory.h"

#include <cstdint>
#include <string>

class TDoc;

// The text of a plain-text document's first paragraphs in the 8-bit form that
// text input reads back: the special characters as their input bytes, the
// en, em and four-per-em spaces as plain spaces, each paragraph ended by
// CR LF; the last paragraph goes in without its end when withLast is false.
void PlainTextForInsertion(const TDoc& source, bool withLast, TMemory& text);

// "Insert file": opens the named document (in the format given, or detected)
// and inserts it at the selection of doc as one undoable operation; an open
// document of that name is taken from memory. With several ranges selected
// and "ReplaceSel" on, each range is replaced by the document. Returns false
// when nothing was inserted.
// A clip of the clip library goes in as "Insert Clip": it takes the size,
// language and (where its own are the defaults) the formats of the place it
// lands in, unless its formatting is kept (Ctrl held) or its font is (a
// symbol clip); the fields of the story are updated with it in one undo.
struct TClipInsertion {
    bool KeepFormatting = false;
    bool KeepFont = false;
};
bool InsertFileIntoDocument(TDoc& doc, const std::string& fileName, int32_t format,
                            const TClipInsertion* clip = nullptr);
