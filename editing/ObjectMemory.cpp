#include "editing/ObjectMemory.h"

// FIXME: objects are not counted or freed yet; they live as long as their
// document.
void DeleteObject(TDoc&, uint32_t) {}
