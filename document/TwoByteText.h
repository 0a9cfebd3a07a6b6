#pragma once

#include <cstdint>

class TDoc;

// 8-bit text in a font of a double-byte code page holds characters of a lead
// and a trail byte. Each byte keeps its own character position, but the
// position between the two is no place for the caret, a selection end or a
// cut: these helpers keep edits and caret moves off it.

// Whether the character at the offset of the paragraph is the trail byte of a
// two-byte character.
bool IsTrailByteAt(const TDoc& doc, int32_t par, int32_t offset);

enum class TCharSnap { Backward, Forward };
// The offset, moved off a trail byte to the start of its character
// (Backward) or past it (Forward); any other offset as it is.
int32_t SnapToCharBoundary(const TDoc& doc, int32_t par, int32_t offset, TCharSnap direction);
