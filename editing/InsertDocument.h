#pragma once

#include "foundation/base/Memory.h"

#include <cstdint>
#include <functional>

class TDoc;

// Turns the main text of a document read for pasting (a headless document)
// into an insertion stream for the target document: the paragraphs with their
// character and paragraph formats, the styles matched by their key names, the
// lists copied as new lists of the target and the pictures copied into the
// target's object table. Marks, notes, headers and section breaks stay
// behind. With wholeParagraphs off the source's last paragraph mark is left
// out, so that the content ends in the target's paragraph. Returns false when
// the source holds nothing; breaks receives the stream's paragraph ends.
using TInsertDocumentService =
    std::function<bool(TDoc& target, TDoc& source, bool wholeParagraphs, TMemory& stream, int32_t& breaks)>;

TInsertDocumentService& InsertDocumentService();
// Null puts the built-in conversion back.
void SetInsertDocumentService(TInsertDocumentService service);

inline bool InsertDocument(TDoc& target, TDoc& source, bool wholeParagraphs, TMemory& stream, int32_t& breaks) {
    return InsertDocumentService()(target, source, wholeParagraphs, stream, breaks);
}
