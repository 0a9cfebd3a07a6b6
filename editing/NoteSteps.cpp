/*
 * Applies note changes by exchange: a step holds the values not in use and Undo swaps them with
 * the live ones or flips them, so one routine serves both directions. The format step works
 * through the sections of its range, then the document's two reference formats. The convert step
 * flips each note and carries the result to its reference.
 */
#include "editing/NoteSteps.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "editing/UndoServices.h"

#include <algorithm>

TFormatNotesOperation::TFormatNotesOperation(TDoc& doc, const TFragment& range, const TNoteSettings& footnotes,
                                             const TNoteSettings& endnotes, const TCharFormat& footnoteRefFormat,
                                             const TCharFormat& endnoteRefFormat)
    : TSubOperation(doc), FootnoteRefFormat(footnoteRefFormat), EndnoteRefFormat(endnoteRefFormat), Range(range) {
    const size_t sections = doc.SectionsInRange(range).size();
    FootnoteSettings.assign(sections, footnotes);
    EndnoteSettings.assign(sections, endnotes);
}

void TFormatNotesOperation::Undo() {
    Changed = 0;
    const std::vector<TSection*> sections = Doc.SectionsInRange(Range);
    // Sections and stored settings are paired by index; with 3 sections now and 2 stored records,
    // only the first 2 are exchanged.
    const size_t count = std::min({sections.size(), FootnoteSettings.size(), EndnoteSettings.size()});
    bool endnotePositionSet = false;
    int32_t endnotePosition = 0;
    for (size_t i = 0; i < count; ++i) {
        TSection& s = *sections[i];
        if (s.Footnotes == FootnoteSettings[i] && s.Endnotes == EndnoteSettings[i])
            continue;
        std::swap(s.Footnotes, FootnoteSettings[i]);
        std::swap(s.Endnotes, EndnoteSettings[i]);
        Changed = 1;
        // Read after the swap, so this is the position now in force; with several changed sections
        // the last one's counts.
        endnotePosition = s.Endnotes.Position;
        endnotePositionSet = true;
    }
    if (Changed) {
        Doc.MarkParagraphDirty(0);
        // Where endnotes go is one choice for the whole document.
        if (endnotePositionSet)
            for (TSection* s : Doc.SectionRanges())
                s->Endnotes.Position = endnotePosition;
    }
    auto swapFormat = [this](TCharFormat& stored, TCharFormat& live) {
        if (CharAttrsEqual(stored, live))
            return;
        std::swap(stored, live);
        Changed = 1;
    };
    swapFormat(FootnoteRefFormat, Doc.FootnoteRefFormat);
    swapFormat(EndnoteRefFormat, Doc.EndnoteRefFormat);
    UndoServices().InvalidateUI();
}

void TConvertNotesOperation::Undo() {
    for (auto it = Notes.rbegin(); it != Notes.rend(); ++it) {
        TField* note = Doc.Fields.Get(*it);
        if (!note || note->Kind != kFieldNote)
            continue;
        note->Endnote = note->Endnote ? 0 : 1;
        // The reference takes the note's new value instead of flipping its own, so the two agree
        // afterwards even if they differed.
        TField* reference = Doc.Fields.Get(note->Reference);
        if (reference)
            reference->Endnote = note->Endnote;
        TFragment range;
        // Without a reference mark in an existing paragraph there is no line to rebuild, yet the
        // flip stands.
        if (reference && Doc.MarkRange(note->Reference, range) && range.Start.Par < Doc.ParCount()) {
            Doc.MarkParagraphDirty(range.Start.Par);
            Doc.Par(range.Start.Par).RebuildLines(false, 0);
        }
    }
}
