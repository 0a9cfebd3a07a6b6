#pragma once

#include <cstdint>
#include <string>

class TDoc;

// The marked-up description of a section that the section panel's property
// box shows: its breaks, page settings, columns, page numbering, headers and
// footers and notes, with the links whose codes the box runs. A group is
// written in full only while its bit of "SectMan_PropCategories" is set.
std::string DescribeSection(TDoc& doc, int32_t section);

// Whether the header or footer range holds nothing but one empty paragraph.
bool HeaderFooterIsBlank(TDoc& doc, uint32_t handle);
