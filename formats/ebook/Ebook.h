#pragma once

#include <array>
#include <cstdint>
#include <string>

class TDoc;

// The details of one eBook, in the order the package's metadata lists them.
struct TSaveDocAsEbook_Options {
    enum TField : int {
        kTitle,
        kAuthor,
        kSubject,
        kDescription,
        kPublisher,
        kIdentifier,
        kCoverage,
        kRights,
        kPrice,
        kDate,
    };
    static constexpr int kFieldCount = 10;
    std::array<std::u16string, kFieldCount> Fields;

    std::u16string& operator[](int field) { return Fields[static_cast<size_t>(field)]; }
    const std::u16string& operator[](int field) const { return Fields[static_cast<size_t>(field)]; }
};

// A content file is kept under this many characters on the first pass.
constexpr int32_t kEbookFirstLimit = 245000;
// The size in bytes the export keeps each content file under when
// "Ebook300KB" is on.
constexpr int32_t kEbookFileSizeGoal = 250000;
constexpr int32_t kEbookNoLimit = 0x7FFFFFFF;

// Writes the document as an EPUB 2 book. The document is prepared (page
// breaks and page pictures start paragraphs, the cover gets its flag) and
// the preparation is taken back through the undo list for a document in a
// window. Failures propagate as exceptions.
void ExportDocumentAsEpub(TDoc& doc, const std::string& fileName, const TSaveDocAsEbook_Options& options);

// Starts the outside converter "kindlegen" of the program's folder on the
// book, without waiting; nothing happens when it is not there. Returns
// whether it was started.
bool RunKindlegen(const std::string& epubFileName);

// The details a book gets without the eBook dialog: the document's title
// (or the target's file name without folder and extension), its author (or
// the user's name), subject and comments, and today as its date.
TSaveDocAsEbook_Options DefaultEbookOptions(const TDoc& doc, const std::string& target);
