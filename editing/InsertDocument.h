#pragma once

#include "foundation/base/Memory.h"

#include <cstdint>
#include <functional>

class TDoc;

// Turns the main text of a document read for pasting (a headless document)
// into an insertion stream for the target document: the paragraphs with their
// character and paragraph formats, the styles matched by their key names
// (or display names; missing ones imported into the target as one step), the
// lists copied as new lists of the target, the pictures copied into the
// target's object table, the fields, bookmarks (unless the target has that
// name) and note references as new marks, and the notes' texts inserted into
// the target's note stories. Header and footer texts and section breaks stay
// behind; an empty target takes over the page, section and note settings of
// a source that wrote them all. The source's last paragraph goes in whole (with its mark and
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
