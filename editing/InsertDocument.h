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
// behind. The source's last paragraph goes in whole (with its mark and
// format), or ends in the target's paragraph, or (AsMarked) goes in whole only
// when the source closed it with its mark, as a copy of whole paragraphs does. Returns false when
// the source holds nothing; breaks receives the stream's paragraph ends.
enum class TLastParagraph { Partial, Whole, AsMarked };
using TInsertDocumentService =
    std::function<bool(TDoc& target, TDoc& source, TLastParagraph last, TMemory& stream, int32_t& breaks)>;

TInsertDocumentService& InsertDocumentService();
// Null puts the built-in conversion back.
void SetInsertDocumentService(TInsertDocumentService service);

inline bool InsertDocument(TDoc& target, TDoc& source, TLastParagraph last, TMemory& stream, int32_t& breaks) {
    return InsertDocumentService()(target, source, last, stream, breaks);
}
