#pragma once

#include <cstdint>
#include <functional>

class TDoc;

// Selects every paragraph that the test accepts, in the header or footer
// being edited or else in the main text (notes and headers left out);
// adjacent paragraphs form one fragment. False, the selection kept, when
// none is accepted.
bool SelectParagraphsWhere(TDoc& doc, const std::function<bool(int32_t par)>& accept);
