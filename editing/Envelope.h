#pragma once

#include <cstdint>
#include <string>

class TDoc;

// Operation 47: an envelope section at the caret (a new page section unless
// the caret already stands in an empty first paragraph of a section), with
// the return address at the top left and the delivery address below it,
// placed by the envelope options. A null return address leaves it out.
void MakeEnvelope(TDoc& doc, const std::string& address, const std::string* returnAddress, bool keepSingleSection);

// The pages at the end of the document, never the first, holding a line of
// an envelope address paragraph.
int32_t CountEnvelopePages(TDoc& doc);

// The RTF of the two address styles: the user's choice, or the built-in one
// (which then becomes the user's) when that is empty or lacks a style.
std::string EnvelopeAddressFontRtf();

void InstallEnvelopeCommands();
