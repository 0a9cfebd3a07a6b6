#pragma once

#include "document/Sections.h"
#include "document/TextPos.h"
#include "editing/Operations.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <vector>

class TDoc;

// The footnote and endnote settings of the sections of a range and the
// formats of the two kinds of note reference. Each swap exchanges what
// differs and reports in Changed whether anything did.
class TFormatNotesOperation : public TSubOperation {
public:
    // One copy of each settings record per section of the range.
    TFormatNotesOperation(TDoc& doc, const TFragment& range, const TNoteSettings& footnotes,
                          const TNoteSettings& endnotes, const TCharFormat& footnoteRefFormat,
                          const TCharFormat& endnoteRefFormat);
    void Undo() override;

    uint8_t Changed = 0;
    std::vector<TNoteSettings> FootnoteSettings;
    std::vector<TNoteSettings> EndnoteSettings;
    TCharFormat FootnoteRefFormat;
    TCharFormat EndnoteRefFormat;
    TFragment Range{};
};

// Notes (their note-text marks) turned from footnotes into endnotes and back.
class TConvertNotesOperation : public TSubOperation {
public:
    TConvertNotesOperation(TDoc& doc, std::vector<TObjectHandle> notes)
        : TSubOperation(doc), Notes(std::move(notes)) {}
    void Undo() override;

    std::vector<TObjectHandle> Notes;
};
