#pragma once

#include <cstdint>

class TDoc;

// Frees a picture or embedded object that no step or text holds any more.
void DeleteObject(TDoc& doc, uint32_t object);
