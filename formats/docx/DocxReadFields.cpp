// Fields, hyperlinks, bookmarks and note references of a WordprocessingML part.

#include "formats/docx/DocxReadState.h"

#include "document/Fields.h"
#include "document/ParStream.h"
#include "editing/Bookmarks.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/docx/DocxVocabulary.h"
#include "foundation/pictures/Metafile.h"
#include "foundation/text/CodePages.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Open complex fields that still make fields; deeper ones are only counted.
constexpr size_t kMaxFieldNesting = 64;

} // namespace

// Drives complex fields from three markers. A begin opens a level and starts collecting code, a
// separate turns the collected code into a field, and an end closes the field's range. m_depth
// counts every open level, while m_fieldStack holds entries for the first 64 only. A separate or
// end with no open level is ignored.
void TDocxReader::ReadFieldChar(const TXML& e) {
    std::string type;
    e.FindWAttribute("fldCharType", type);
    const TDocxValue v = DocxValueIndex(type);
    // True while a field further out is still collecting its code; a field nested there makes no
    // field of its own. Callers must first check that m_depth is within kMaxFieldNesting, because
    // the loop indexes m_inInstruction by depth and that vector stops growing at 65 entries.
    auto outerInInstruction = [&] {
        for (size_t d = 0; d + 1 < m_depth; ++d)
            if (m_inInstruction[d])
                return true;
        return false;
    };
    if (v == kDvBegin) {
        if (m_depth < kMaxFieldNesting)
            m_fieldStack.push_back({});
        ++m_depth;
        if (m_instructions.size() < m_depth) {
            m_instructions.resize(std::min(m_depth, kMaxFieldNesting + 1));
            m_inInstruction.resize(std::min(m_depth, kMaxFieldNesting + 1));
        }
        // Levels beyond the limit share the last slot: depth 64 uses index 63, while depths 65, 66
        // and so on all use index 64.
        const size_t at = std::min(m_depth, kMaxFieldNesting + 1) - 1;
        m_instructions[at].clear();
        m_inInstruction[at] = 1;
    } else if (v == kDvSeparate) {
        if (m_depth == 0)
            return;
        const size_t at = std::min(m_depth, kMaxFieldNesting + 1) - 1;
        m_inInstruction[at] = 0;
        // The test of the back entry's Field makes a second separate in the same field do nothing.
        if (m_depth > kMaxFieldNesting || outerInInstruction() || m_fieldStack.empty() || m_fieldStack.back().Field)
            return;
        // Taken before the field is created, so it is the handle the new field will get.
        const TObjectHandle before = m_doc.Fields.End();
        TField* field = CreateFieldFromCode(m_instructions[at], 255, m_c);
        if (field)
            m_fieldStack.back() = {field, before, m_c.CurrentPar, Current().CharCount()};
    } else if (v == kDvEnd) {
        if (m_depth == 0)
            return;
        const size_t at = std::min(m_depth, kMaxFieldNesting + 1) - 1;
        m_inInstruction[at] = 0;
        // Every "begin" pushed an entry, so every "end" takes one off, also
        // one inside an outer field's code.
        if (m_depth <= kMaxFieldNesting && !m_fieldStack.empty()) {
            const TOpenComplexField top = m_fieldStack.back();
            if (top.Field && !outerInInstruction()) {
                // Same paragraph and same length as at the separate means an empty result, so a
                // space is put in to give the range some text.
                if (m_c.CurrentPar == top.StartPar && Current().CharCount() == top.StartLength)
                    ReadText(u" ");
                // False only when the current paragraph is empty and the story has other
                // paragraphs.
                const bool here = Current().CharCount() > 0 || m_pars->size() == 1;
                AppendMarkEnd(top.Handle, here);
                ForgetOpenMark(top.Handle);
            }
            m_fieldStack.pop_back();
        }
        --m_depth;
    }
}

// The one-element form of a field: the code is an attribute and the children are the result. If
// the code makes no field, the children are still read and stay as ordinary text.
void TDocxReader::ReadSimpleField(const TXML& e) {
    std::u16string instr;
    e.FindAttribute("w:instr", instr);
    const TObjectHandle handle = m_doc.Fields.End();
    TField* field = CreateFieldFromCode(Narrow(instr), 255, m_c);
    // Noted after the field is created, so the later comparison sees only what ReadBlock adds.
    TPar* startPar = m_c.CurrentPar;
    const int32_t startLength = Current().CharCount();
    ReadBlock(e);
    if (!field)
        return;
    if (m_c.CurrentPar == startPar && Current().CharCount() == startLength)
        ReadText(u" ");
    AppendItem(kItemRangeEnd, handle);
    ForgetOpenMark(handle);
}

// Turns a link element into a hyperlink field around its content. Without an r:id the target stays
// empty and the instruction is built from the anchor and tooltip alone.
void TDocxReader::ReadHyperlink(const TXML& e) {
    std::string id, anchor, tooltip;
    std::u16string target;
    std::u16string rid;
    // Relationship ids belong to one part, so the lookup goes through m_part, which
    // ReadNoteReference switches while it reads a note.
    if (e.FindAttribute("r:id", rid))
        RelationshipById(*m_part, Narrow(rid)).FindAttribute("Target", target);
    e.FindWAttribute("anchor", anchor);
    e.FindWAttribute("tooltip", tooltip);
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = kFieldTypeHyperlink;
    field->Instruction = BuildHyperlinkField(Narrow(target), anchor, tooltip);
    const TObjectHandle handle = AddField(std::move(field));
    m_c.OpenFields.push_back(handle);
    AppendItem(kItemRangeStart, handle);
    TPar* startPar = m_c.CurrentPar;
    const int32_t startLength = Current().CharCount();
    ReadBlock(e);
    if (m_c.CurrentPar == startPar && Current().CharCount() == startLength)
        ReadText(u" ");
    AppendItem(kItemRangeEnd, handle);
    ForgetOpenMark(handle);
}

void TDocxReader::ReadBookmarkStart(const TXML& e) {
    std::string name, id;
    // A nameless or repeated bookmark is dropped here and never enters m_openBookmarks, so the
    // first bookmark of a name wins.
    if (!e.FindWAttribute("name", name) || name.empty() || BookmarkNameExists(m_doc, name))
        return;
    e.FindWAttribute("id", id);
    auto mark = std::make_unique<TField>();
    mark->Kind = kFieldBookmark;
    mark->Instruction = name;
    const TObjectHandle handle = AddField(std::move(mark));
    m_c.OpenFields.push_back(handle);
    m_openBookmarks.emplace_back(NumberOr(id, -1), handle);
    AppendItem(kItemRangeStart, handle);
}

// Closes the earliest open bookmark with this id. A missing or unreadable id counts as -1 on both
// sides, so such a start and end still pair up. An end without a match does nothing.
void TDocxReader::ReadBookmarkEnd(const TXML& e) {
    std::string id;
    e.FindWAttribute("id", id);
    const int32_t number = NumberOr(id, -1);
    for (auto it = m_openBookmarks.begin(); it != m_openBookmarks.end(); ++it) {
        if (it->first != number)
            continue;
        // Copied out first, since erase invalidates the iterator.
        const TObjectHandle mark = it->second;
        m_openBookmarks.erase(it);
        const bool here = Current().CharCount() > 0 || MarkStartsCurrentParagraph(mark, m_c) || !PreviousParagraph();
        AppendMarkEnd(mark, here);
        ForgetOpenMark(mark);
        return;
    }
}

// Places the reference mark in the main text, then reads the note's own text into a separate
// paragraph list and hands that over as a story. Kind 1 looks in the footnotes, any other kind in
// the endnotes.
void TDocxReader::ReadNoteReference(const TXML& e, int kind) {
    if (!InMainPart() || Restricted())
        return;
    bool custom = false;
    OnOffAttr(e, "customMarkFollows", custom);
    auto reference = std::make_unique<TField>();
    reference->Kind = kFieldNoteReference;
    reference->Automatic = !custom;
    reference->Endnote = kind == 2;
    const TObjectHandle refHandle = AddField(std::move(reference));
    AppendItem(kItemRangeStart, refHandle);
    if (!custom) {
        AppendSpecial(kCodeNoteMark);
        AppendItem(kItemRangeEnd, refHandle);
    } else {
        // A custom mark is text that follows the reference, so the range stays open and
        // m_pendingNote remembers which one it is.
        m_c.OpenFields.push_back(refHandle);
        m_pendingNote = refHandle;
    }

    std::string id;
    e.FindWAttribute("id", id);
    const TXML& notes = kind == 1 ? *m_footnotes : *m_endnotes;
    const TXML& note = notes.FindChildWithAttribute(kind == 1 ? "w:footnote" : "w:endnote", "w:id", AnsiToWide(id, 0));

    // The note's text is a story of its own, read as the main text is.
    std::vector<std::unique_ptr<TPar>> pars;
    // The reader's position and formats are swapped out while the note is read and must all be put
    // back at the end, or the main text would go on inside the note.
    std::vector<std::unique_ptr<TPar>>* const savedPars = m_pars;
    TPar* const savedPar = m_c.CurrentPar;
    const TXML* const savedPart = m_part;
    const bool savedInParagraph = m_inParagraph;
    const TCharFormat savedBase = m_baseChar, savedRun = m_runFormat, savedLast = m_lastWritten;
    m_pars = &pars;
    pars.push_back(std::make_unique<TPar>(&m_doc));
    m_c.CurrentPar = pars.back().get();
    m_inParagraph = false;
    m_part = &notes;

    const TObjectHandle textHandle = AddReadNoteText(m_c, refHandle, kind == 2);
    AppendItem(kItemRangeStart, textHandle);
    ReadBlock(note);

    // Drops an empty paragraph left after the last one with text.
    if (pars.size() > 1 && pars.back()->CharCount() == 0)
        pars.pop_back();
    if (pars.size() == 1 && pars.back()->CharCount() == 0) {
        // CurrentPar may still point at the paragraph just removed, so it is set again before
        // anything is appended.
        m_c.CurrentPar = pars.back().get();
        AppendBytes(" ", 1);
        AppendSpecial(kCodeParEnd);
    }
    AppendObjectRecord(pars.back()->Stream, kItemRangeEnd, textHandle);
    AppendStoryParagraphs(m_c, kind, pars);

    m_pars = savedPars;
    m_c.CurrentPar = savedPar;
    m_part = savedPart;
    m_inParagraph = savedInParagraph;
    m_baseChar = savedBase;
    m_runFormat = savedRun;
    m_lastWritten = savedLast;
}
