/*
 * Answers questions about a format code, mostly from tables indexed by that code, so each table's
 * order must follow TDocumentFormat.
 */
#include "files/FormatCodes.h"

#include <array>

namespace {

constexpr std::array<const char*, kFormatCount> kNames{
    "Rich Text Format", "MS Word DOC", "MS Word DOCX", "OpenDocument ODF",
    "Encrypted Document", "Windows Write", "Plain Text"};
// One entry more than the others, so that kFormatDetect, code 7, is a valid index.
constexpr std::array<const char*, kFormatCount + 1> kExtensions{
    "rtf", "doc", "docx", "odt", "cod", "wri", "txt", "rtf"};
constexpr std::array<const char*, kFormatCount> kFilters{
    "Rich Text Format (*.rtf)|*.rtf", "MS Word DOC (*.doc)|*.doc",
    "MS Word DOCX (*.docx)|*.docx", "OpenDocument ODF (*.odt)|*.odt",
    "Encrypted Documents (*.cod)|*.cod", "Windows Write (*.wri)|*.wri",
    "Text Files (*.txt)|*.txt"};

bool IsTableFormat(int32_t format) { return format >= 0 && format < kFormatCount; }

} // namespace

std::string DocumentFormatName(int32_t format) {
    return IsTableFormat(format) ? kNames[static_cast<size_t>(format)] : "";
}

std::string DocumentFormatExt(int32_t format) {
    // The test is > and not >=, to let 7 through to that extra entry.
    if (format < 0 || format > kFormatCount)
        return "rtf";
    return kExtensions[static_cast<size_t>(format)];
}

std::string DocumentFormatFilter(int32_t format) {
    return IsTableFormat(format) ? kFilters[static_cast<size_t>(format)] : "";
}

// Codes outside the table also answer true, for example -1.
bool IsSaveableFormat(int32_t format) { return format != kFormatOdt && format != kFormatWrite; }
