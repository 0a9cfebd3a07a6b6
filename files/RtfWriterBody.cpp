/*
 * Turns a range of the document into RTF text, from the first section's properties to the last
 * paragraph. WriteRtfBody hands each paragraph to a TParagraphWriter, which flattens the
 * paragraph's stream into elements and writes text, formats, marks, notes and objects in stream
 * order. The shared writer state records in OutCharFormat and OutParFormat what a reader holds at
 * this point of the output, so that just the differences are written. Closing a group makes the
 * reader fall back to earlier formats, so code that closes one must put the recorded formats back
 * as well. Footnotes, headers and list numbers are written by a nested TParagraphWriter over the
 * same state, between a save and a restore of those formats.
 */
#include "files/RtfWriter.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Layout.h"
#include "document/Selection.h"
#include "document/TabManager.h"
#include "files/RtfTokenizer.h"
#include "foundation/base/Memory.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/MetafilePicture.h"

#include <algorithm>
#include <memory>

namespace {

bool Defined(int32_t value) { return value != kUndefinedAttr; }

// The range lookup is a service that may not be installed. That case gives false, the same as a
// failed lookup, and the callers then leave the note or header out.
bool MarkRange(TDoc& doc, TObjectHandle mark, TFragment& range) {
    return SelectionServices().MarkRange && SelectionServices().MarkRange(doc, mark, range);
}

// Brings reader and record to a common starting point. Font and size are written out because the
// plain word alone would leave them to the reader's own defaults. The recorded formats are
// overwritten, so a caller inside a group must save them first and restore them after the group
// closes.
void ResetWriterFormats(TRtfWriterState& s) {
    s.WriteWord(kRtfPlain);
    TCharFormat chars = s.Doc.DefaultCharFormat;
    FillUndefinedCharAttrs(chars, DefaultCharFormat());
    s.WriteWordValue(kRtfF, chars[kCharFont]);
    s.WriteWordValue(kRtfFs, chars[kCharSize]);
    s.WriteWord(kRtfPard);
    s.OutParFormat = RtfWriterParDefaults();
    s.OutCharFormat = chars;
}

// A backslash followed by a carriage return is read as a paragraph end. It delimits itself, so a
// space after it would show up as text, which is why NeedSpace is cleared.
void WriteParagraphEnd(TRtfWriterState& s) {
    if (s.Compact) {
        s.Raw("\\\r");
        s.NeedSpace = false;
    } else {
        s.WriteWord(kRtfPar);
    }
}

// Writes every slot of the format that differs from what the reader has.
void TakeCharFormat(TRtfWriterState& s, const TCharFormat& format, int firstSlot = 0) {
    for (int slot = firstSlot; slot < kCharSlotCount; ++slot) {
        if (!Defined(format[slot]) || format[slot] == s.OutCharFormat[slot])
            continue;
        s.WriteCharAttr(slot, format[slot]);
        // The record must follow the written word at once. A stale slot would make a later return
        // to the old value look like no change, and the reader would keep the wrong format.
        s.OutCharFormat[slot] = format[slot];
    }
}

// One stream element with its position, so that the writer can look ahead by index and clip text
// to a range.
struct TElement {
    TStreamElement E;
    int32_t Char = 0; // the character offset at the element's start
};

// Attributes and marks take up no character position, while a text run counts its length and a
// character item counts one. The text "abc", an attribute, a tab and the text "de" therefore get
// the offsets 0, 3, 3 and 4.
std::vector<TElement> Elements(const TPar& par) {
    std::vector<TElement> list;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    int32_t offset = 0;
    while (walker.Next(e)) {
        list.push_back({e, offset});
        if (!e.IsItem)
            offset += e.Length;
        else if (IsCharacterKind(e.Kind))
            ++offset;
    }
    return list;
}

// Writes paragraphs one after another. The open temporary group belongs to the instance and
// everything else to the shared state, so nested content needs an instance of its own to keep the
// two groups apart.
class TParagraphWriter {
public:
    TParagraphWriter(TRtfWriterState& s) : m_s(s), m_doc(s.Doc) {}

    // start -1: the paragraph from its beginning, leading marks written by
    // the format scan.
    void Write(const TPar& par, int32_t parIndex, int32_t start, int32_t end);
    void WriteSectionProperties(const TSection& section, bool first);
    void CloseMark(int32_t handle);

private:
    void WriteListText(const TPar& par);
    void WriteText(const uint8_t* bytes, int32_t count);
    void WriteSpecial(uint32_t code, bool lastOfRange);
    void WriteAttributeRun(const std::vector<TElement>& list, size_t& i);
    bool IsTemporaryFormatRun(const std::vector<TElement>& list, size_t i) const;
    void MarkStart(TObjectHandle handle, int32_t offset);
    void MarkEnd(TObjectHandle handle);
    void WritePendingNote();
    void WriteHeaderFooter(const TSection& section, int slot, TRtfWord word, bool first);
    void WriteObject(TObjectHandle handle, bool ole);
    // Runs after each piece of output that stands for a character. A note's body has to follow its
    // reference character directly, so a pending note is written after the first such piece.
    void AfterPiece() {
        if (m_s.NotePending)
            WritePendingNote();
    }

    TRtfWriterState& m_s;
    TDoc& m_doc;
    // Set while a group opened by WriteAttributeRun is waiting for the attributes that undo it;
    // m_groupSaved then holds the formats the reader returns to when it closes.
    bool m_groupOpen = false;
    TCharFormat m_groupSaved{};
    const TPar* m_par = nullptr;
    // The paragraph's index in the document, or -1 for a list marker, which has no index. Lookups
    // by paragraph are skipped when it is negative.
    int32_t m_parIndex = -1;
};

// Whether the font in force in the output has a double-byte code page.
bool OutputInDoubleByteFont(const TRtfWriterState& s, const TDoc& doc) {
    const int32_t font = s.OutCharFormat[kCharFont];
    return IsDoubleByteFont(font == kUndefinedAttr ? doc.DefaultCharFormat[kCharFont] : font);
}

void TParagraphWriter::WriteText(const uint8_t* bytes, int32_t count) {
    // The result of a symbol field is written without its text. CloseMark clears the flag when the
    // field ends.
    if (m_s.InSymbolResult)
        return;
    // Read once for the whole run: a text element contains no attributes, and WritePendingNote
    // puts OutCharFormat back before the loop goes on.
    const bool doubleByte = OutputInDoubleByteFont(m_s, m_doc);
    for (int32_t i = 0; i < count;) {
        const uint8_t c = bytes[i];
        const uint8_t kind = RtfCharClass[c];
        int32_t n = 1;
        if (doubleByte && c >= 0x81 && i + 1 < count) {
            // A lead byte and its trail are escaped together: a trail byte
            // may be a backslash or a brace, and a reader must never take
            // it for a control of its own.
            if (m_s.NeedSpace && m_s.Compact)
                m_s.Space();
            // With the bytes 0x83 0x5C the output is \'83\'5c, so the backslash value 0x5C cannot
            // start a control word. A lead byte at the very end of the run has no trail here and
            // goes through the branches below instead.
            m_s.Raw(HexEscapeText(c));
            m_s.Raw(HexEscapeText(bytes[i + 1]));
            n = 2;
        } else if (kind == kRtfText) {
            // While a note is pending one character is written at a time, so that AfterPiece can
            // put the note right behind it. Otherwise the whole stretch of plain characters goes
            // out in one piece.
            n = m_s.NotePending ? 1 : CountRtfTextChars(bytes + i, count - i);
            if (m_s.NeedSpace)
                m_s.Space();
            m_s.Raw(std::string_view(reinterpret_cast<const char*>(bytes + i), static_cast<size_t>(n)));
        } else if (kind == kRtfEscaped) {
            m_s.RawByte('\\');
            m_s.RawByte(c);
        } else {
            if (m_s.NeedSpace && m_s.Compact)
                m_s.Space();
            // Here n is just a flag: 1 limits the call below to a single byte so that the pending
            // note can follow it, and 0 passes the whole rest of the run. The call's result then
            // becomes the step for i.
            n = m_s.NotePending ? 1 : 0;
            n = m_s.WriteEscapedRun(bytes + i, n ? 1 : count - i);
        }
        m_s.NeedSpace = false;
        i += n;
        AfterPiece();
    }
}

void TParagraphWriter::WriteSpecial(uint32_t code, bool lastOfRange) {
    (void)lastOfRange;
    switch (code) {
    case kCodeParEnd: WriteParagraphEnd(m_s); break;
    case kCodeColumnBreak: m_s.WriteWord(kRtfColumn); break;
    case kCodeLineBreak: m_s.WriteWord(kRtfLine); break;
    case kCodePageBreak: m_s.WriteWord(kRtfPage); break;
    case kCodeTab: m_s.WriteWord(kRtfTab); break;
    // Control symbols such as this one end by themselves. A delimiting space after them would be
    // read as text, so NeedSpace is cleared for each.
    case kCodeNoBreakSpace: m_s.Raw("\\~"); m_s.NeedSpace = false; break;
    case kCodeNonBreakingHyphen: m_s.Raw("\\_"); m_s.NeedSpace = false; break;
    case kCodeEmDash: m_s.WriteWord(kRtfEmdash); break;
    case kCodeEnDash: m_s.WriteWord(kRtfEndash); break;
    case kCodeOptionalHyphen: m_s.Raw("\\-"); m_s.NeedSpace = false; break;
    case kCodeNoteMark: m_s.WriteWord(kRtfChftn); break;
    case kCodeEnSpace:
    case kCodeEmSpace:
    case kCodeQuarterEmSpace: {
        // These are the Unicode code points U+2002, U+2003 and U+2005 in decimal.
        const int32_t value = code == kCodeEnSpace ? 8194 : code == kCodeEmSpace ? 8195 : 8197;
        m_s.WriteWordValue(kRtfU, value);
        // The delimiter, then a space as the fallback.
        m_s.Raw("  ");
        // The first of the two spaces has already ended the control word. With NeedSpace left set,
        // the next text would bring in one more visible space.
        m_s.NeedSpace = false;
        break;
    }
    default: break;
    }
}

// Tells whether the attributes at i hold for some characters and are then all undone, so that a
// group can replace the undoing words. With bold off in the output, bold on, "abc", bold off
// qualifies. Bold on, italic on, "abc", bold off does not, as italic stays in force. Nothing is
// written and i is not moved.
bool TParagraphWriter::IsTemporaryFormatRun(const std::vector<TElement>& list, size_t i) const {
    std::array<bool, kCharSlotCount> slots{};
    size_t j = i;
    for (; j < list.size() && list[j].E.IsItem && IsAttributeKind(list[j].E.Kind); ++j)
        slots[list[j].E.Kind] = true;
    bool sawChar = false;
    for (; j < list.size(); ++j) {
        const TStreamElement& e = list[j].E;
        if (!e.IsItem || IsCharacterKind(e.Kind)) {
            // The paragraph end is no part of a temporary run.
            if (e.IsItem && e.Kind == kItemSpecialChar && e.Value == kCodeParEnd)
                return false;
            // The words of a section break must not stand inside a group that closes soon after.
            if (e.IsItem && e.Kind == kItemSectionBreak)
                return false;
            sawChar = true;
            continue;
        }
        if (IsAttributeKind(e.Kind))
            break;
        // A field opens and closes groups of its own, and these could cross the temporary group's
        // braces.
        return false; // a mark
    }
    // Without characters the group would be empty, and without attributes after them nothing
    // undoes the format.
    if (!sawChar || j >= list.size())
        return false;
    std::array<bool, kCharSlotCount> restored{};
    for (; j < list.size() && list[j].E.IsItem && IsAttributeKind(list[j].E.Kind); ++j) {
        const uint8_t slot = list[j].E.Kind;
        // OutCharFormat still holds the values from before the run, because nothing of it has been
        // written yet. Each attribute after the text must touch a slot the run set and bring back
        // exactly that value.
        if (!slots[slot] || static_cast<int32_t>(list[j].E.Value) != m_s.OutCharFormat[slot])
            return false;
        restored[slot] = true;
    }
    // Each slot that was set must also have been undone, or the closing brace would drop a format
    // that goes on.
    return restored == slots;
}

// Moves i past whatever it handles: a whole run when a group opens or closes, otherwise one
// attribute.
void TParagraphWriter::WriteAttributeRun(const std::vector<TElement>& list, size_t& i) {
    // IsTemporaryFormatRun has made sure that the next attributes after the group's text are the
    // ones that undo it. They are skipped, since the closing brace has the same effect in the
    // reader.
    if (m_groupOpen) {
        while (i < list.size() && list[i].E.IsItem && IsAttributeKind(list[i].E.Kind))
            ++i;
        m_s.CloseGroup();
        m_s.OutCharFormat = m_groupSaved;
        m_groupOpen = false;
        return;
    }
    if (IsTemporaryFormatRun(list, i)) {
        // Must be taken before the loop below changes OutCharFormat, as these are the formats the
        // closing brace brings back.
        m_groupSaved = m_s.OutCharFormat;
        m_s.OpenGroup();
        m_groupOpen = true;
        while (i < list.size() && list[i].E.IsItem && IsAttributeKind(list[i].E.Kind)) {
            const TStreamElement& e = list[i].E;
            m_s.WriteCharAttr(e.Kind, static_cast<int32_t>(e.Value));
            m_s.OutCharFormat[e.Kind] = static_cast<int32_t>(e.Value);
            ++i;
        }
        return;
    }
    // One attribute is handled per call, so the rest of the run is tested again from its new
    // start. For bold on, italic on, "abc", italic off, the first call writes bold as a lasting
    // change, and the second finds italic alone to be temporary and opens a group for it.
    const TStreamElement& e = list[i].E;
    if (static_cast<int32_t>(e.Value) != m_s.OutCharFormat[e.Kind]) {
        m_s.WriteCharAttr(e.Kind, static_cast<int32_t>(e.Value));
        m_s.OutCharFormat[e.Kind] = static_cast<int32_t>(e.Value);
    }
    ++i;
}

void TParagraphWriter::MarkStart(TObjectHandle handle, int32_t offset) {
    const TField* field = m_doc.Fields.Get(handle);
    if (!field)
        return;
    // Marks are recorded whatever their kind, so that MarkEnd can tell them from marks that began
    // before the range. A handle without a field is not recorded, and its end is ignored too.
    m_s.OpenMarks.push_back(static_cast<int32_t>(handle));
    switch (field->Kind) {
    case kFieldOrdinary: {
        // The field's instruction uses the font at the field's start, its result the format one
        // character further in. Without a document paragraph both stay at the format already in
        // the output.
        TCharFormat atStart = m_s.OutCharFormat;
        TCharFormat inside = m_s.OutCharFormat;
        if (m_parIndex >= 0) {
            m_doc.CharFormatInParagraph(m_parIndex, offset, atStart);
            // The pushed flags apply to the second lookup alone and must be popped before anything
            // else is read from the document.
            m_doc.PushFlags(kFlagPlainFormats);
            m_doc.CharFormatInParagraph(m_parIndex, offset + 1, inside);
            m_doc.PopFlags();
        }
        TakeCharFormat(m_s, atStart);
        // These are the formats the reader returns to when the field's groups close. They are
        // saved after atStart has been written and before the first brace opens; CloseMark pops
        // both stacks.
        m_s.CharStack.push_back(m_s.OutCharFormat);
        m_s.ParStack.push_back(m_s.OutParFormat);
        m_s.OpenGroup();
        // Starting at kCharSize leaves the lower slots out. The font is written separately in the
        // instruction group and again in the result group.
        TakeCharFormat(m_s, inside, kCharSize);
        m_s.OpenGroup();
        m_s.WriteWord(kRtfField);
        m_s.Raw("{\\*");
        m_s.WriteWord(kRtfFldinst);
        m_s.OpenGroup();
        m_s.WriteWordValue(kRtfF, atStart[kCharFont]);
        m_s.OutCharFormat[kCharFont] = atStart[kCharFont];
        // The text of a date or time field depends on the language, so its instruction carries the
        // result's language where that differs from the one at the field's start.
        const int32_t type = field->Type;
        if ((type == kFieldTypeCreateDate || type == kFieldTypeSaveDate || type == kFieldTypePrintDate ||
             type == kFieldTypeDate || type == kFieldTypeTime) &&
            inside[kCharLanguage] != atStart[kCharLanguage] && Defined(inside[kCharLanguage]))
            m_s.WriteWordValue(kRtfLang, inside[kCharLanguage]);
        m_s.Space();
        m_s.WriteRtfString(" " + field->Instruction + " ");
        // Closes the two instruction groups and opens the result. With the group opened after the
        // result word, four groups are open when this case ends, and CloseMark closes exactly
        // four.
        m_s.Raw("}}{");
        m_s.WriteWord(kRtfFldrslt);
        m_s.OpenGroup();
        m_s.WriteWordValue(kRtfF, inside[kCharFont]);
        m_s.OutCharFormat[kCharFont] = inside[kCharFont];
        // The result text comes next and must be kept apart from the font word just written.
        m_s.NeedSpace = true;
        m_s.InSymbolResult = type == kFieldTypeSymbol;
        break;
    }
    case kFieldBookmark: m_s.WriteIgnorableTextDestination(kRtfBkmkstart, field->Instruction); break;
    case kFieldNoteReference: {
        // The note's body is not written yet. It waits in CurrentNote until AfterPiece has seen
        // the reference character, or until the mark closes without one.
        m_s.CurrentNote = static_cast<int32_t>(handle);
        const TField* note = m_doc.Fields.Get(field->Note);
        // Footnotes take the character style number one above DefaultCs and endnotes the number
        // two above it, so with DefaultCs at 10 they get 11 and 12. A reference whose note is not
        // found is treated as a footnote. CloseMark goes back to DefaultCs.
        m_s.WriteWordValue(kRtfCs, m_s.DefaultCs + (note && note->Endnote ? 2 : 1));
        m_s.NotePending = true;
        break;
    }
    case kFieldNoteMark: {
        const int story = m_parIndex >= 0 ? m_doc.StoryOfParagraph(m_parIndex) : -1;
        if (story == kStoryFootnotes)
            m_s.WriteWordValue(kRtfCs, m_s.DefaultCs + 1);
        else if (story == kStoryEndnotes)
            m_s.WriteWordValue(kRtfCs, m_s.DefaultCs + 2);
        break;
    }
    default: break;
    }
}

void TParagraphWriter::MarkEnd(TObjectHandle handle) {
    const auto it = std::find(m_s.OpenMarks.rbegin(), m_s.OpenMarks.rend(), static_cast<int32_t>(handle));
    if (it == m_s.OpenMarks.rend())
        return; // started before the range
    // The base of a reverse iterator points one element past it, so it is advanced first to erase
    // the element that was found. That element need not be the last one, since bookmarks may
    // overlap other marks.
    m_s.OpenMarks.erase(std::next(it).base());
    CloseMark(handle);
}

// Writes the end of a mark. The caller has already taken it off OpenMarks.
void TParagraphWriter::CloseMark(int32_t handle) {
    const TField* field = m_doc.Fields.Get(handle);
    if (!field)
        return;
    switch (field->Kind) {
    case kFieldOrdinary: {
        m_s.InSymbolResult = false;
        // Matches the four groups MarkStart leaves open for a field.
        m_s.Raw("}}}}");
        m_s.NeedSpace = false;
        // MarkStart pushes CharStack and ParStack together, so this test covers both.
        if (m_s.CharStack.empty())
            break;
        // A format that changed inside the field continues after it, yet the closing braces have
        // undone it in the reader. The record is set back to the saved formats first, and then
        // each difference is written again. If bold was turned on inside the field, it is turned
        // on once more here.
        const TCharFormat current = m_s.OutCharFormat;
        const TParFormat currentPar = m_s.OutParFormat;
        m_s.OutCharFormat = m_s.CharStack.back();
        m_s.OutParFormat = m_s.ParStack.back();
        m_s.CharStack.pop_back();
        m_s.ParStack.pop_back();
        for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
            if (current[slot] != m_s.OutCharFormat[slot] && Defined(current[slot])) {
                m_s.WriteCharAttr(slot, current[slot]);
                m_s.OutCharFormat[slot] = current[slot];
            }
        }
        if (m_s.WriteParFormatChange(currentPar, m_s.OutParFormat))
            m_s.OutParFormat = currentPar;
        break;
    }
    case kFieldBookmark: m_s.WriteIgnorableTextDestination(kRtfBkmkend, field->Instruction); break;
    case kFieldNoteReference:
        // The reference had no character of its own to trigger the note, so the note is written
        // now or it would be lost.
        if (m_s.NotePending)
            WritePendingNote();
        m_s.WriteWordValue(kRtfCs, m_s.DefaultCs);
        break;
    case kFieldNoteMark: {
        const int story = m_parIndex >= 0 ? m_doc.StoryOfParagraph(m_parIndex) : -1;
        if (story == kStoryFootnotes || story == kStoryEndnotes)
            m_s.WriteWordValue(kRtfCs, m_s.DefaultCs);
        break;
    }
    default: break;
    }
}

void TParagraphWriter::WritePendingNote() {
    // Cleared before anything is written, as the nested writer also runs AfterPiece and would
    // otherwise start the same note again without end.
    m_s.NotePending = false;
    const TField* anchor = m_doc.Fields.Get(m_s.CurrentNote);
    const TField* note = anchor ? m_doc.Fields.Get(anchor->Note) : nullptr;
    TFragment range;
    if (!note || !MarkRange(m_doc, anchor->Note, range))
        return;
    const TCharFormat savedChars = m_s.OutCharFormat;
    const TParFormat savedPar = m_s.OutParFormat;
    const bool savedGroup = m_groupOpen;
    const TCharFormat savedGroupFormat = m_groupSaved;
    m_groupOpen = false;
    m_s.OpenGroup();
    m_s.WriteWord(kRtfFootnote);
    if (note->Endnote)
        m_s.WriteWord(kRtfFtnalt);
    ResetWriterFormats(m_s);
    TParagraphWriter inner(m_s);
    for (int32_t p = range.Start.Par; p <= range.End.Par && p < m_doc.ParCount(); ++p) {
        const TPar& par = m_doc.Par(p);
        // The last paragraph goes out without its end character, because the closing brace ends
        // the note. A last paragraph holding "Note" counts five characters and four are written.
        const int32_t end = p == range.End.Par ? std::max(0, par.CharCount() - 1) : par.CharCount();
        inner.Write(par, p, -1, end);
    }
    // The format at the end of the note is still handed to the reader, although the paragraph end
    // that carries it was not written.
    TCharFormat atEnd = m_s.OutCharFormat;
    if (range.End.Par < m_doc.ParCount())
        m_doc.CharFormatInParagraph(range.End.Par, range.End.Offset, atEnd);
    TakeCharFormat(m_s, atEnd);
    m_s.CloseGroup();
    // The closing brace has returned the reader to the formats from before the note, so the record
    // goes back too.
    m_s.OutCharFormat = savedChars;
    m_s.OutParFormat = savedPar;
    m_groupOpen = savedGroup;
    m_groupSaved = savedGroupFormat;
}

void TParagraphWriter::WriteObject(TObjectHandle handle, bool ole) {
    TDocObject* object = FindRtfObject(m_doc, static_cast<int32_t>(handle));
    if (!object)
        return;
    // An item marked as an OLE object whose object is of another type is written as a picture. The
    // cast below relies on this test.
    if (!ole || !object->IsOLEObject()) {
        WriteRtfPicture(m_s, *object);
        return;
    }
    const auto& oleObject = static_cast<const TDocOLEObject&>(*object);
    m_s.OpenGroup();
    m_s.WriteWord(kRtfObject);
    m_s.WriteWord(kRtfObjemb);
    m_s.WriteIgnorableTextDestination(kRtfObjclass, oleObject.ClassText);
    m_s.WriteIgnorableTextDestination(kRtfObjname, oleObject.NameText);
    m_s.Raw("{\\*");
    m_s.WriteWord(kRtfObjdata);
    m_s.Space();
    // Each byte becomes two hex digits. The test for empty data leaves the data group without
    // digits.
    std::string hex(oleObject.NativeData.size() * 2, '\0');
    if (!oleObject.NativeData.empty())
        BytesToHex(oleObject.NativeData.data(), hex.data(), static_cast<int32_t>(oleObject.NativeData.size()));
    m_s.Raw(hex);
    // Ends the data and opens the result group, whose picture lets a reader show the object
    // without running its server.
    m_s.Raw("}{");
    m_s.WriteWord(kRtfResult);
    WriteRtfPicture(m_s, *object);
    m_s.Raw("}}");
    m_s.NeedSpace = false;
}

// Writes the paragraph's number as literal text for readers that do not build lists themselves.
void TParagraphWriter::WriteListText(const TPar& par) {
    if (!par.ListMarker || !par.IsNumbered())
        return;
    // Keeps the nested Write from adding a line break inside the group.
    m_s.InListText = true;
    m_s.OpenGroup();
    m_s.WriteWord(kRtfListtext);
    const TCharFormat savedChars = m_s.OutCharFormat;
    const TParFormat savedPar = m_s.OutParFormat;
    ResetWriterFormats(m_s);
    // The marker's paragraph format is compared with that of the paragraph it belongs to, not with
    // the defaults just written.
    m_s.OutParFormat = par.Format;
    TParagraphWriter inner(m_s);
    // The index -1 marks text outside the document, and it also stops Write from asking for a list
    // text again.
    inner.Write(*par.ListMarker, -1, -1, par.ListMarker->CharCount());
    m_s.OutCharFormat = savedChars;
    m_s.OutParFormat = savedPar;
    m_s.CloseGroup();
    m_s.InListText = false;
}

// Writes the characters from start up to, but not including, end. The order matters: list text,
// then the paragraph format, then the character format at the start, then the elements.
void TParagraphWriter::Write(const TPar& constPar, int32_t parIndex, int32_t start, int32_t end) {
    TPar& par = const_cast<TPar&>(constPar);
    // Calls nest when a note or a list number is written, so the outer paragraph is put back at
    // the end.
    const TPar* savedPar = m_s.CurrentPar;
    const int32_t savedIndex = m_s.CurrentParIndex;
    m_par = &par;
    m_parIndex = parIndex;
    m_s.CurrentPar = &par;
    m_s.CurrentParIndex = parIndex;
    // Has to come before the elements are collected, because their offsets point into the stream
    // as it is at that moment.
    par.Normalize();
    if (start <= 0 && parIndex >= 0)
        WriteListText(par);

    // A hanging list paragraph needs a stop at its left indent for its number.
    TParFormat format = par.Format;
    FillUndefinedParAttrs(format, RtfWriterParDefaults());
    if (format[kParList] != kNoAutoList && format[kParFirstIndent] < 0 && format[kParLeftIndent] > 0 &&
        TabManager() && parIndex >= 0) {
        // The stop goes into a copy of the tab table and a copy of the format, so neither this
        // paragraph nor others that share the table change. With a left indent of 720 and a first
        // indent of -360, a stop is added at 720 unless one exists there.
        const TTabTable* old = TabManager()->Table(format[kParTabTable]);
        if (!old || !old->Exists(format[kParLeftIndent])) {
            TTabTable table;
            if (old)
                table.Assign(*old);
            table.Add(PackTabStop(format[kParLeftIndent], 6, kLeaderNone));
            table.Sort();
            format[kParTabTable] = TabManager()->Intern(table);
        }
    }
    if (m_s.WriteParFormatChange(format, m_s.OutParFormat))
        m_s.OutParFormat = format;

    const std::vector<TElement> list = Elements(par);
    TCharFormat initial = m_s.Doc.DefaultCharFormat;
    FillUndefinedCharAttrs(initial, DefaultCharFormat());
    size_t i = 0;
    // Starting inside the paragraph, the attributes before the start are gathered and written once
    // as their sum. Marks that open earlier are passed over, and MarkEnd later ignores their ends.
    // With "abcde" at offset 0 and a start of 3, the scan stops at this run and the main loop
    // clips it.
    if (start > 0) {
        for (const TElement& el : list) {
            // A run that reaches past the start holds the first character.
            if (!el.E.IsItem && el.Char + el.E.Length > start)
                break;
            if (el.E.IsItem && IsCharacterKind(el.E.Kind) && el.Char >= start)
                break;
            // A mark that opens at or after the start is left to the main loop, which writes its
            // beginning.
            if (el.Char >= start && el.E.IsItem && el.E.Kind == kItemRangeStart)
                break;
            if (el.E.IsItem && IsAttributeKind(el.E.Kind))
                initial[el.E.Kind] = static_cast<int32_t>(el.E.Value);
            ++i;
        }
        TakeCharFormat(m_s, initial);
    } else {
        // Leading attributes are merged, so a slot set twice is written at most once, with its
        // last value. Before a mark opens the merged format is flushed, because MarkStart builds
        // on what is in the output.
        for (; i < list.size(); ++i) {
            const TStreamElement& e = list[i].E;
            if (!e.IsItem || IsCharacterKind(e.Kind) || e.Kind == kItemRangeEnd || !IsKnownKind(e.Kind))
                break;
            if (IsAttributeKind(e.Kind)) {
                initial[e.Kind] = static_cast<int32_t>(e.Value);
            } else {
                TakeCharFormat(m_s, initial);
                MarkStart(e.Value, list[i].Char);
            }
        }
        TakeCharFormat(m_s, initial);
    }

    // A start of -1 means the beginning of the paragraph and is clipped as 0.
    const int32_t first = std::max(start, 0);
    while (i < list.size()) {
        const TElement& el = list[i];
        const TStreamElement& e = el.E;
        // Marks that close exactly at the end still belong to the range; any other element there
        // stops the loop.
        if (el.Char >= end && !(e.IsItem && e.Kind == kItemRangeEnd && el.Char == end))
            break;
        if (!e.IsItem) {
            // Clips the run to the range. A run at offset 10 with length 8, a first character of
            // 12 and an end of 15 gives from 2 and to 5, so three bytes are written.
            const int32_t from = std::max(first - el.Char, 0);
            const int32_t to = std::min(e.Length, end - el.Char);
            if (to > from)
                WriteText(par.Stream.Data() + e.Offset + from, to - from);
            ++i;
            continue;
        }
        if (IsAttributeKind(e.Kind)) {
            WriteAttributeRun(list, i);
            // WriteAttributeRun has already moved i, so the increment at the bottom must be
            // skipped.
            continue;
        }
        switch (e.Kind) {
        case kItemSpecialChar:
            WriteSpecial(e.Value, false);
            AfterPiece();
            break;
        case kItemWideChar:
            if (!m_s.InSymbolResult) {
                // The word takes a signed 16-bit number, so 0xF020 is written as -4064. The
                // question mark after it is the fallback for readers without Unicode, and being no
                // digit it also ends the number.
                m_s.WriteWordValue(kRtfU, static_cast<int16_t>(e.Value & 0xFFFF));
                m_s.RawByte('?');
                m_s.NeedSpace = false;
            }
            AfterPiece();
            break;
        case kItemSectionBreak: {
            const TSection* ended = m_doc.SectionByHandle(e.Value);
            m_s.WriteWord(kRtfSect);
            // Resets the section properties in the reader, so that WriteSectionProperties can
            // leave out values equal to the defaults. What follows describes the next section,
            // hence the lookup by the next paragraph.
            m_s.WriteWord(kRtfSectd);
            if (parIndex >= 0 && parIndex + 1 < m_doc.ParCount())
                WriteSectionProperties(m_doc.SectionOfParagraph(parIndex + 1), false);
            if (ended) {
                // The break kind comes from the section that ends here, while the other properties
                // come from the one that begins. Other kinds write no word.
                switch (ended->Format.BreakKind) {
                case kBreakContinuous: m_s.WriteWord(kRtfSbknone); break;
                case kBreakEvenPage: m_s.WriteWord(kRtfSbkeven); break;
                case kBreakOddPage: m_s.WriteWord(kRtfSbkodd); break;
                default: break;
                }
            }
            break;
        }
        case kItemPicture: WriteObject(e.Value, false); AfterPiece(); break;
        case kItemOleObject: WriteObject(e.Value, true); AfterPiece(); break;
        case kItemRangeStart: MarkStart(e.Value, el.Char); break;
        case kItemRangeEnd: MarkEnd(e.Value); break;
        default: break;
        }
        ++i;
    }
    // The range can end before the attributes that would have closed a temporary group, so it is
    // closed here to keep the braces balanced.
    if (m_groupOpen) {
        m_s.CloseGroup();
        m_s.OutCharFormat = m_groupSaved;
        m_groupOpen = false;
    }
    if (!m_s.Compact && !m_s.InListText) {
        m_s.Raw("\r\n");
        // A CR ends the control word before it: a space after it would be text.
        m_s.NeedSpace = false;
    }
    m_s.CurrentPar = savedPar;
    m_s.CurrentParIndex = savedIndex;
}

// An empty paragraph still counts one character, its paragraph end.
bool InEmptyParagraph(TDoc& doc, TObjectHandle mark) {
    TFragment range;
    if (!MarkRange(doc, mark, range))
        return false;
    return range.Start.Par == range.End.Par && range.Start.Par < doc.ParCount() &&
           doc.Par(range.Start.Par).CharCount() == 1;
}

void TParagraphWriter::WriteHeaderFooter(const TSection& section, int slot, TRtfWord word, bool first) {
    const TObjectHandle mark = section.Slots[static_cast<size_t>(slot)];
    TFragment range;
    if (mark == kNoObject || !m_doc.Fields.Get(mark) || !MarkRange(m_doc, mark, range))
        return;
    // The headers and footers go with the end of their section; a range that stops earlier leaves
    // them out.
    if (!section.RangeReachesEnd(m_s.Request.Range))
        return;
    // The range being written is itself header or footer text, which has no headers of its own.
    if (m_doc.IsEditingHeaderFooter() && m_s.Request.Range.Start.Par >= m_doc.StoryFirstParagraph(kStoryHeadersFooters))
        return;
    // An empty header means nothing in the first section. In later ones it is written, because a
    // reader would otherwise carry on the previous section's header.
    if (first && InEmptyParagraph(m_doc, mark))
        return;
    const TCharFormat savedChars = m_s.OutCharFormat;
    const TParFormat savedPar = m_s.OutParFormat;
    m_s.OpenGroup();
    m_s.WriteWord(word);
    ResetWriterFormats(m_s);
    TParagraphWriter inner(m_s);
    for (int32_t p = range.Start.Par; p <= range.End.Par && p < m_doc.ParCount(); ++p)
        inner.Write(m_doc.Par(p), p, -1, m_doc.Par(p).CharCount());
    m_s.CloseGroup();
    m_s.OutCharFormat = savedChars;
    m_s.OutParFormat = savedPar;
}

// Formats 0 to 4 select the word with the same index and format 9 selects the last one. Any other
// number writes nothing, which leaves the reader at its default.
void WriteNumbering(TRtfWriterState& s, int32_t format, const TRtfWord (&words)[6]) {
    const int32_t index = format >= 0 && format <= 4 ? format : format == 9 ? 5 : -1;
    if (index >= 0)
        s.WriteWord(words[index]);
}

void TParagraphWriter::WriteSectionProperties(const TSection& section, bool first) {
    const TPageParams& p = section.PageParams;
    // Later sections are compared with the first one written, not with the one before, since a
    // section reset returns the reader to the document-wide values. If no first section was
    // written, the reference is null and all page values go out.
    const TPageParams* ref = first ? nullptr : m_s.FirstPageParams;
    const auto page = [&](int32_t value, int32_t TPageParams::*member, TRtfWord firstWord, TRtfWord word) {
        // With a first width of 12240, a later section of 12240 writes nothing and one of 15840
        // writes its own section word.
        if (!ref || ref->*member != value)
            m_s.WriteWordValue(first ? firstWord : word, value);
    };
    page(p.PageWidth, &TPageParams::PageWidth, kRtfPaperw, kRtfPgwsxn);
    page(p.PageHeight, &TPageParams::PageHeight, kRtfPaperh, kRtfPghsxn);
    page(p.LeftMargin, &TPageParams::LeftMargin, kRtfMargl, kRtfMarglsxn);
    page(p.RightMargin, &TPageParams::RightMargin, kRtfMargr, kRtfMargrsxn);
    page(p.TopMargin, &TPageParams::TopMargin, kRtfMargt, kRtfMargtsxn);
    page(p.BottomMargin, &TPageParams::BottomMargin, kRtfMargb, kRtfMargbsxn);
    if (first) {
        // The state keeps its own copy, so the pointer stays valid as long as the state lives.
        m_s.FirstPageParamsCopy = p;
        m_s.FirstPageParams = &m_s.FirstPageParamsCopy;
    }
    if (p.Orientation == 1)
        m_s.WriteWord(kRtfLndscpsxn);
    if (first && p.MirrorMargins)
        m_s.WriteWord(kRtfMargmirror);
    // 720 twips, half an inch, is the RTF default for both distances and needs no word.
    if (p.HeaderDistance != 720)
        m_s.WriteWordValue(kRtfHeadery, p.HeaderDistance);
    if (p.FooterDistance != 720)
        m_s.WriteWordValue(kRtfFootery, p.FooterDistance);
    if (first && p.DifferentOddEven)
        m_s.WriteWord(kRtfFacingp);
    if (p.DifferentFirstPage)
        m_s.WriteWord(kRtfTitlepg);
    if (!p.SuppressEndnotes)
        m_s.WriteWord(kRtfEndnhere);
    switch (section.PageNumberFormat) {
    case 0: m_s.WriteWord(kRtfPgndec); break;
    case 2: m_s.WriteWord(kRtfPgnucltr); break;
    case 3: m_s.WriteWord(kRtfPgnlcrm); break;
    case 4: m_s.WriteWord(kRtfPgnucrm); break;
    default: m_s.WriteWord(kRtfPgnlcltr); break;
    }
    // A start of -1 continues the numbering from the section before.
    if (section.PageNumberStart == -1) {
        m_s.WriteWord(kRtfPgncont);
    } else {
        m_s.WriteWord(kRtfPgnrestart);
        m_s.WriteWordValue(kRtfPgnstarts, section.PageNumberStart);
    }
    const TSectionFormat& f = section.Format;
    if (f.ColumnCount > 1) {
        m_s.WriteWordValue(kRtfCols, f.ColumnCount);
        if (f.Spacing != 720)
            m_s.WriteWordValue(kRtfColsx, f.Spacing);
        if (!f.EqualWidth) {
            // The column count may exceed the entries the section stores, so it is capped before
            // Columns is indexed.
            const int32_t count = std::min(f.ColumnCount, kMaxColumns);
            for (int32_t c = 0; c < count; ++c) {
                m_s.WriteWordValue(kRtfColno, c + 1);
                m_s.WriteWordValue(kRtfColw, f.Columns[static_cast<size_t>(c)].Width);
                // The last column has no neighbour and gets no spacing. Three columns write three
                // widths and two spacings.
                if (c + 1 < count)
                    m_s.WriteWordValue(kRtfColsr, f.Columns[static_cast<size_t>(c)].SpaceAfter);
            }
        }
        if (f.LineBetween)
            m_s.WriteWord(kRtfLinebetcol);
    }
    const auto pair = [&](int evenSlot, int oddSlot, int firstSlot, TRtfWord plain, TRtfWord right, TRtfWord left,
                          TRtfWord firstWord) {
        const TObjectHandle even = section.Slots[static_cast<size_t>(evenSlot)];
        // Without an even header the odd one serves all pages and takes the plain word. With one,
        // the odd header becomes the right-hand and the even one the left-hand variant. An empty
        // even header in the first section counts as none.
        if (even == kNoObject || (first && InEmptyParagraph(m_doc, even))) {
            WriteHeaderFooter(section, oddSlot, plain, first);
        } else {
            WriteHeaderFooter(section, oddSlot, right, first);
            WriteHeaderFooter(section, evenSlot, left, first);
        }
        WriteHeaderFooter(section, firstSlot, firstWord, first);
    };
    pair(kSlotEvenHeader, kSlotHeader, kSlotFirstHeader, kRtfHeader, kRtfHeaderr, kRtfHeaderl, kRtfHeaderf);
    pair(kSlotEvenFooter, kSlotFooter, kSlotFirstFooter, kRtfFooter, kRtfFooterr, kRtfFooterl, kRtfFooterf);

    const TNoteSettings& fn = section.Footnotes;
    if (fn.Position == kNotesBottomOfPage)
        m_s.WriteWord(kRtfSftnbj);
    else if (fn.Position == kNotesBeneathText)
        m_s.WriteWord(kRtfSftntj);
    m_s.WriteWordValue(kRtfSftnstart, fn.StartNumber);
    m_s.WriteWord(fn.Restart == 1 ? kRtfSftnrestart : fn.Restart == 2 ? kRtfSftnrstpg : kRtfSftnrstcont);
    static constexpr TRtfWord kSftn[6] = {kRtfSftnnar, kRtfSftnnruc, kRtfSftnnrlc,
                                          kRtfSftnnauc, kRtfSftnnalc, kRtfSftnnchi};
    WriteNumbering(m_s, fn.NumberFormat, kSftn);
    const TNoteSettings& en = section.Endnotes;
    m_s.WriteWordValue(kRtfSaftnstart, en.StartNumber);
    // Unlike footnotes, endnotes have no restart on each page, so every value but 1 means
    // continuous numbering.
    m_s.WriteWord(en.Restart == 1 ? kRtfSaftnrestart : kRtfSaftnrstcont);
    static constexpr TRtfWord kSaftn[6] = {kRtfSaftnnar, kRtfSaftnnruc, kRtfSaftnnrlc,
                                           kRtfSaftnnauc, kRtfSaftnnalc, kRtfSaftnnchi};
    WriteNumbering(m_s, en.NumberFormat, kSaftn);
    if (section.RangeReachesEnd(m_s.Request.Range))
        m_s.WriteWord(kRtfSectfullsaved);
}

// --- Pictures ----------------------------------------------------------------

std::vector<uint8_t> StoredBytes(const TDocObjectImage& image) {
    TMemory data;
    // A picture without a data file gives an empty result, and WriteHex then writes nothing.
    if (!image.DataFileName().empty())
        data.LoadFromFile(image.DataFileName());
    return std::vector<uint8_t>(data.Data(), data.Data() + data.Size());
}

void WriteHex(TRtfWriterState& s, const std::vector<uint8_t>& bytes) {
    // Converting in pieces keeps the hex string at 32768 characters or fewer, however large the
    // picture is.
    constexpr size_t kPiece = 16384;
    std::string hex;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t n = std::min(kPiece, bytes.size() - at);
        hex.resize(n * 2);
        BytesToHex(bytes.data() + at, hex.data(), static_cast<int32_t>(n));
        s.Raw(hex);
    }
}

void AppendLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
    // The low word goes first, so 0x12345678 is stored as 78 56 34 12.
    AppendLe16(out, v & 0xFFFF);
    AppendLe16(out, v >> 16);
}

} // namespace

std::vector<uint8_t> BitmapToWindowsMetafile(const TBitmap& source) {
    TBitmap bitmap(source);
    // At 24 bits a pixel the bitmap needs no colour table.
    if (bitmap.PixelFormat() != TPixelFormat::pf24bit)
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    std::vector<uint8_t> bmp;
    bitmap.SaveToStream(bmp);
    // The device-independent bitmap is the BMP file without its 14-byte header.
    const std::vector<uint8_t> dib(bmp.begin() + std::min<size_t>(14, bmp.size()), bmp.end());
    const auto w = static_cast<uint32_t>(bitmap.Width()) & 0xFFFF;
    const auto h = static_cast<uint32_t>(bitmap.Height()) & 0xFFFF;
    std::vector<uint8_t> records;
    uint32_t largest = 0;
    const auto record = [&](uint16_t function, const std::vector<uint16_t>& params,
                            const std::vector<uint8_t>& tail = {}) {
        // Record sizes count 16-bit words: two for the size itself, one for the function, then the
        // parameters and the tail rounded up. Two parameters without a tail make 5 words, or 10
        // bytes. An odd tail is padded with a zero byte below to match.
        const uint32_t words = 3 + static_cast<uint32_t>(params.size()) + static_cast<uint32_t>((tail.size() + 1) / 2);
        largest = std::max(largest, words);
        AppendLe32(records, words);
        AppendLe16(records, function);
        for (const uint16_t p : params)
            AppendLe16(records, p);
        records.insert(records.end(), tail.begin(), tail.end());
        if (tail.size() % 2)
            records.push_back(0);
    };
    record(0x0103, {8});                                       // SetMapMode anisotropic
    record(0x020B, {0, 0});                                    // SetWindowOrg
    record(0x020C, {static_cast<uint16_t>(h), static_cast<uint16_t>(w)}); // SetWindowExt
    // StretchDIB: raster operation SRCCOPY, colour use, source and destination
    // rectangles (parameters in reverse order).
    record(0x0F43,
           {0x0020, 0x00CC, 0, static_cast<uint16_t>(h), static_cast<uint16_t>(w), 0, 0,
            static_cast<uint16_t>(h), static_cast<uint16_t>(w), 0, 0},
           dib);
    record(0x0000, {}); // end of file
    // The header is built last because it needs the total size and the largest record, both known
    // once the records are complete. The total counts words and includes the 18 header bytes, so
    // 100 bytes of records give 59.
    std::vector<uint8_t> out;
    AppendLe16(out, 1);  // in memory
    AppendLe16(out, 9);  // header words
    AppendLe16(out, 0x0300);
    AppendLe32(out, static_cast<uint32_t>((18 + records.size()) / 2));
    AppendLe16(out, 0);  // objects
    AppendLe32(out, largest);
    AppendLe16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

TDocObject* FindRtfObject(TDoc& doc, int32_t handle) {
    return doc.Objects.Get(static_cast<TObjectHandle>(handle));
}

void WriteRtfPicture(TRtfWriterState& s, TDocObject& object) {
    s.OpenGroup();
    s.WriteWord(kRtfPict);
    // With bit 0 of Flag clear the picture carries an explicit fLockAspectRatio of 0. With it set
    // the property is left out and the reader's default holds.
    if ((object.Flag & 1) == 0) {
        s.Raw("{\\*");
        s.WriteWord(kRtfPicprop);
        s.Raw("{");
        s.WriteWord(kRtfSp);
        s.Raw("{");
        s.WriteWord(kRtfSn);
        s.Raw(" fLockAspectRatio}{");
        s.WriteWord(kRtfSv);
        s.Raw(" 0}}}");
        s.NeedSpace = false;
    }
    TDocObjectImage* image = object.Picture.get();
    // An object without an image counts as a metafile and yields a group that has sizes but no
    // data.
    const uint8_t kind = image ? image->Kind : static_cast<uint8_t>(kImageMetafile);
    // With blips, whatever is not a JPEG is announced as PNG, and metafiles are rendered to PNG
    // below to match. Without blips the value 8 is the anisotropic mapping mode, the one
    // BitmapToWindowsMetafile sets.
    if (s.Blips)
        s.WriteWord(kind == kImageJpeg ? kRtfJpegblip : kRtfPngblip);
    else
        s.WriteWordValue(kRtfWmetafile, 8);
    // Converts twips to hundredths of a millimetre: an inch is 1440 of the first and 2540 of the
    // second, so 2880 becomes 5080. Multiplying first keeps the precision of the integer division.
    // The goal sizes below stay in twips.
    s.WriteWordValue(kRtfPicw, object.Width * 2540 / 1440);
    s.WriteWordValue(kRtfPich, object.Height * 2540 / 1440);
    s.WriteWordValue(kRtfPicwgoal, object.Width);
    s.WriteWordValue(kRtfPichgoal, object.Height);
    if (object.HorizontalScale != 100)
        s.WriteWordValue(kRtfPicscalex, object.HorizontalScale);
    if (object.VerticalScale != 100)
        s.WriteWordValue(kRtfPicscaley, object.VerticalScale);
    if (FitsToPage(object))
        s.WriteWord(kRtfZoomtofitpage);
    s.Space();
    if (image) {
        // Writing may load the picture's data, so its earlier state is remembered and can be
        // brought back at the end.
        const bool wasReleased = image->Released();
        if (s.Blips) {
            if (kind == kImageMetafile) {
                image->BuildPngData();
                WriteHex(s, image->PngRendering());
            } else {
                WriteHex(s, StoredBytes(*image));
            }
        } else {
            // A memory target also gets the JPEG's stored bytes, in a group that readers may skip
            // if they do not know it. The metafile data still follows for those readers.
            if (kind == kImageJpeg && !s.Request.FileTarget) {
                s.Raw("{\\*");
                s.WriteWord(kRtfJpegdata);
                s.Space();
                WriteHex(s, StoredBytes(*image));
                s.CloseGroup();
            }
            // Data already stored as a Windows metafile is copied as it is; anything else is first
            // turned into a bitmap.
            if (image->WindowsMetafile) {
                WriteHex(s, StoredBytes(*image));
            } else {
                image->SetReleased(false);
                // Owns the bitmap rendered from an enhanced metafile and must live until the hex
                // has been written, because bitmap then points to it.
                std::unique_ptr<TBitmap> rendered;
                const TBitmap* bitmap = image->LoadedBitmap();
                if (!bitmap && image->Metafile()) {
                    int32_t w = 0, h = 0;
                    object.GetPixelSize(w, h);
                    // A side of zero pixels is raised to one so that there is a bitmap to render
                    // into.
                    rendered = EnhMetafileToBitmap(*image->Metafile(), std::max(w, 1), std::max(h, 1));
                    bitmap = rendered.get();
                }
                if (bitmap)
                    WriteHex(s, BitmapToWindowsMetafile(*bitmap));
            }
        }
        // The data is given up again if it was not loaded before this call and picture memory is
        // over its limit.
        if (wasReleased && PictureMemory().OverLimit())
            image->SetReleased(true);
    }
    s.CloseGroup();
}

// --- The body ----------------------------------------------------------------

void WriteRtfBody(TRtfWriterState& s) {
    TDoc& doc = s.Doc;
    const TFragment& range = s.Request.Range;
    TParagraphWriter writer(s);
    // Both ends are clamped to existing paragraphs, and the end is kept from falling before the
    // start. An empty document gives 0 for both.
    const int32_t startPar = std::clamp(range.Start.Par, 0, std::max(0, doc.ParCount() - 1));
    const int32_t endPar = std::clamp(range.End.Par, startPar, std::max(0, doc.ParCount() - 1));
    if (doc.StoryOfParagraph(startPar) == kStoryMain && doc.SectionCount() > 0) {
        const TSection& section = doc.SectionOfParagraph(startPar);
        // The first section's properties are written when the range covers the section's end.
        // Otherwise FirstPageParams stays null, and later sections write their page values in
        // full.
        if (section.RangeReachesEnd(range))
            writer.WriteSectionProperties(section, true);
    }
    s.WriteWordValue(kRtfFet, s.Request.RangeHasEndnotes ? 1 : 0);
    if (s.Request.RangeHasFootnotes || s.Request.RangeHasEndnotes) {
        const TRtfWord words[4] = {kRtfFtnsep, kRtfFtnsepc, kRtfAftnsep, kRtfAftnsepc};
        for (int k = 0; k < 4; ++k) {
            s.Raw("{\\*");
            s.WriteWord(words[k]);
            s.WriteWord(kRtfPard);
            s.WriteWord(kRtfPlain);
            // The words alternate between the separator and the continuation separator, first for
            // footnotes and then for endnotes.
            s.WriteWord(k % 2 == 0 ? kRtfChftnsep : kRtfChftnsepc);
            WriteParagraphEnd(s);
            s.CloseGroup();
        }
    }
    // Has to come before the first paragraph, as the paragraphs write just the differences from
    // the formats recorded here.
    ResetWriterFormats(s);
    // The clamped indexes are 0 even without paragraphs, so the loop below must not run.
    if (doc.ParCount() == 0)
        return;
    for (int32_t p = startPar; p <= endPar; ++p) {
        const TPar& par = doc.Par(p);
        // The first and last paragraphs are clipped to the range, the others written whole. From
        // paragraph 2 offset 4 to paragraph 5 offset 3, paragraph 2 starts at 4 and paragraph 5
        // stops at 3. An offset of 0 becomes -1, so that marks at the very beginning are opened
        // too.
        const int32_t from = p == startPar && range.Start.Offset > 0 ? range.Start.Offset : -1;
        const int32_t to = p == endPar ? std::min(range.End.Offset, par.CharCount()) : par.CharCount();
        writer.Write(par, p, from, to);
        if (p < endPar)
            ++s.Request.ProgressCount;
    }
    // Marks that reach past the range are still open here. They are closed with the last opened
    // first, so that nested field groups end in the right order.
    while (!s.OpenMarks.empty()) {
        const int32_t mark = s.OpenMarks.back();
        s.OpenMarks.pop_back();
        writer.CloseMark(mark);
    }
    // In a document file, a range that stops inside its last paragraph still gets a paragraph end;
    // a memory block ends where the range does.
    if (s.Request.FileTarget && range.End.Offset < doc.Par(endPar).CharCount())
        s.WriteWord(kRtfPar);
}
