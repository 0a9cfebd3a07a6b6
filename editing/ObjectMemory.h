#pragma once

#include "document/Line.h"

#include <cstdint>
#include <memory>

class TDoc;
class TDocObject;

// The document's pictures and embedded objects, and their share of the
// program-wide picture memory. A decoded picture counts against the memory
// from the moment it is decoded; these routines keep the document's table and
// that count in step.

// Registers an object made for this document; a decoded picture that takes
// the memory over its limit is released at once (its data stays in its file).
TObjectHandle AddObject(TDoc& doc, std::unique_ptr<TDocObject> object);
// A new object of this document with the source's size, scale and picture
// data. The source is released; the copy stays released until first drawn.
TObjectHandle CopyObject(TDoc& doc, TDocObject& source);
// Unregisters and frees an object that no step or text holds any more.
void DeleteObject(TDoc& doc, uint32_t object);
// The document's object with a decoded picture and the lowest use count,
// other than `skip`; on a tie the later one in the table. Null when none.
TDocObject* LeastUsedPicture(TDoc& doc, const TDocObject* skip);
// The object's picture counted again after it changed: released when the
// memory is over its limit.
void CountObjectMemory(TDocObject& object);
