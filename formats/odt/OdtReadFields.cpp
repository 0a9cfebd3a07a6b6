// Hyperlinks, bookmarks, notes, fields and the table of contents of an OpenDocument text.

#include "formats/odt/OdtReadState.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "editing/Bookmarks.h"
#include "editing/Hyperlinks.h"
#include "files/ReaderServices.h"
#include "files/RtfReader.h"
#include "formats/odt/OdtNames.h"
#include "foundation/pictures/Metafile.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Builds a hyperlink field around the element's content: the field is opened, its children are
// read as the visible text, and the range is closed. Without a target, the content is read as
// ordinary text.
void TOdtReader::ReadHyperlink(const TXML& e) {
    std::u16string href;
    if (!e.FindAttribute("xlink:href", href)) {
        ReadElements(e);
        return;
    }
    const size_t hash = href.find(u'#');
    // "a.html#top" gives the address "a.html" and the location "top"; "#top" gives an empty
    // address, and without a hash the whole reference is the address.
    const std::string address = Narrow(href.substr(0, hash));
    const std::string location = hash == std::u16string::npos ? std::string() : Narrow(href.substr(hash + 1));
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = kFieldTypeHyperlink;
    field->Instruction = BuildHyperlinkField(address, location, "");
    const TObjectHandle handle = AddField(std::move(field));
    m_links.emplace_back(handle, m_tocLevel);
    m_c.OpenFields.push_back(handle);
    AppendItem(kItemRangeStart, handle);
    const TCharFormat savedBase = m_base, savedRun = m_run;
    // Entries of a table of contents keep the look of their paragraph; elsewhere the link look is
    // laid over the run's format, slot by slot.
    if (!m_inToc) {
        const TCharFormat look = HyperlinkLook();
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (look[slot] != kUndefinedAttr)
                m_run[slot] = look[slot];
    }
    EmitRunFormat();
    TPar* startPar = m_c.CurrentPar;
    const int32_t startLength = Current().CharCount();
    ReadElements(e);
    // A link whose content added no text gets one space, so that its range is never empty. The
    // paragraph is compared too, because the length alone says nothing once another paragraph is
    // current.
    if (m_c.CurrentPar == startPar && Current().CharCount() == startLength)
        AppendBytes(" ", 1);
    m_base = savedBase;
    m_run = savedRun;
    EmitRunFormat();
    AppendItem(kItemRangeEnd, handle);
    ForgetOpenMark(handle);
}

// Start and end are separate elements matched by name, and may lie in different paragraphs. Open
// ones wait in m_openBookmarks until their end comes.
void TOdtReader::ReadBookmark(const TXML& e, int kind) {
    const std::string name = Narrow(Attr(e, "text:name"));
    if (kind == kOnTextBookmarkEnd) {
        // Searches from the most recently opened bookmark. An end without an open start, as when
        // the start was refused below, writes nothing.
        for (size_t i = m_openBookmarks.size(); i-- > 0;) {
            if (m_openBookmarks[i].first != name)
                continue;
            const TObjectHandle mark = m_openBookmarks[i].second;
            m_openBookmarks.erase(m_openBookmarks.begin() + static_cast<std::ptrdiff_t>(i));
            TPar* par = m_c.CurrentPar;
            // An end at the start of a still empty paragraph belongs to the text before it, so it
            // goes to the end of the previous paragraph, unless the bookmark itself starts in this
            // one.
            if (Current().CharCount() == 0 && !MarkStartsCurrentParagraph(mark, m_c))
                if (TPar* previous = PreviousParagraph())
                    par = previous;
            AppendObjectRecord(par->Stream, kItemRangeEnd, mark);
            ForgetOpenMark(mark);
            return;
        }
        return;
    }
    if (m_mode == kModeHeaderFooter || name.empty() || BookmarkNameExists(m_doc, name))
        return;
    auto mark = std::make_unique<TField>();
    mark->Kind = kFieldBookmark;
    mark->Instruction = name;
    const TObjectHandle handle = AddField(std::move(mark));
    AppendItem(kItemRangeStart, handle);
    // A bookmark at a single point opens and closes at once and never enters the open lists.
    if (kind == kOnTextBookmark) {
        AppendItem(kItemRangeEnd, handle);
        return;
    }
    m_c.OpenFields.push_back(handle);
    m_openBookmarks.emplace_back(name, handle);
}

// Writes the note's sign with script value 1, as an automatic mark or as the given label, and then
// puts the former value back, an undefined one as 0. A label without text becomes "?", so the note
// keeps a visible sign. ReadNote calls it twice: for the body and for the note text.
void TOdtReader::ReadNoteCitation(const TXML& citation, bool automatic) {
    if (m_last[kCharScript] != 1)
        AppendItem(kCharScript, 1);
    if (automatic) {
        AppendSpecial(kCodeNoteMark);
    } else {
        const int32_t before = Current().CharCount();
        ReadElements(citation);
        if (Current().CharCount() == before)
            AppendBytes("?", 1);
    }
    if (m_last[kCharScript] != 1)
        AppendItem(kCharScript, static_cast<uint32_t>(m_last[kCharScript] == kUndefinedAttr ? 0 : m_last[kCharScript]));
}

// Writes the reference into the body, then points m_pars, the current paragraph and the reading
// state at a list of its own while the note's text is read, and restores them at the end. Notes
// are taken in the main text only, so a note within a note is dropped.
void TOdtReader::ReadNote(const TXML& e, int kind) {
    if (m_mode != kModeMain || Restricted())
        return;
    const TXML& citation = e.FindChild("text:note-citation");
    const bool automatic = !HasAttr(citation, "text:label");
    auto anchor = std::make_unique<TField>();
    anchor->Kind = kFieldNoteReference;
    anchor->Automatic = automatic;
    anchor->Endnote = kind == 2;
    const TObjectHandle anchorHandle = AddField(std::move(anchor));
    AppendItem(kItemRangeStart, anchorHandle);
    ReadNoteCitation(citation, automatic);
    AppendItem(kItemRangeEnd, anchorHandle);

    std::vector<std::unique_ptr<TPar>> pars;
    std::vector<std::unique_ptr<TPar>>* const savedPars = m_pars;
    TPar* const savedPar = m_c.CurrentPar;
    const bool savedInParagraph = m_inParagraph;
    const TCharFormat savedBase = m_base, savedRun = m_run, savedLast = m_last;
    const TAutoListHandle savedList = m_list;
    const int savedDepth = m_depth;
    std::vector<const TXML*> savedDeferred;
    // What the outer paragraph has deferred must wait until that paragraph ends; with the queue
    // swapped out, the note's paragraphs cannot flush it into the note.
    savedDeferred.swap(m_deferred);
    m_mode = kind == 1 ? kModeFootnote : kModeEndnote;
    m_pars = &pars;
    pars.push_back(std::make_unique<TPar>(&m_doc));
    m_c.CurrentPar = pars.back().get();
    // The note is read from inside a body paragraph; without this reset its own paragraphs would
    // be deferred instead of read.
    m_inParagraph = false;

    const TObjectHandle textHandle = AddReadNoteText(m_c, anchorHandle, kind == 2);
    AppendItem(kItemRangeStart, textHandle);
    auto number = std::make_unique<TField>();
    number->Kind = kFieldNoteMark;
    number->Endnote = kind == 2;
    number->Automatic = automatic;
    const TObjectHandle numberHandle = AddField(std::move(number));
    AppendItem(kItemRangeStart, numberHandle);
    m_last = DefaultCharFormat();
    ReadNoteCitation(citation, automatic);
    AppendItem(kItemRangeEnd, numberHandle);
    // That start is the first paragraph's prefix, put after its formats.
    TPar& first = *pars.front();
    m_prefixStream.assign(reinterpret_cast<const char*>(first.Stream.Data()), static_cast<size_t>(first.Stream.Size()));
    m_prefixText.assign(reinterpret_cast<const char*>(first.PlainText().Data()), static_cast<size_t>(first.CharCount()));
    m_prefixPending = true;
    // The opening marks were written into the first paragraph only to be recorded; it is emptied
    // so that ReadParagraph can write the formats first and the prefix after them.
    first.Stream.Clear();
    first.MutablePlainText().Clear();
    m_list = kNoAutoList;
    m_depth = -1;
    ReadElements(e.FindChild("text:note-body"));
    if (m_prefixPending) {
        // No paragraph took it: the note starts with it on its own.
        m_prefixPending = false;
        m_prefixStream.clear();
        m_prefixText.clear();
    }
    // ReadParagraph always opens a next paragraph, so the last one is normally empty and is
    // removed here.
    if (pars.size() > 1 && pars.back()->CharCount() == 0)
        pars.pop_back();
    // A note without any text still needs one complete paragraph: it gets the start of the range,
    // a space and a paragraph end. The range is then closed below as for other notes.
    if (pars.size() == 1 && pars.back()->CharCount() == 0) {
        m_c.CurrentPar = pars.back().get();
        Current().Stream.Clear();
        AppendItem(kItemRangeStart, textHandle);
        AppendBytes(" ", 1);
        AppendSpecial(kCodeParEnd);
    }
    AppendObjectRecord(pars.back()->Stream, kItemRangeEnd, textHandle);
    AppendStoryParagraphs(m_c, kind, pars);

    m_deferred.swap(savedDeferred);
    m_pars = savedPars;
    m_c.CurrentPar = savedPar;
    m_inParagraph = savedInParagraph;
    m_base = savedBase;
    m_run = savedRun;
    m_last = savedLast;
    m_list = savedList;
    m_depth = savedDepth;
    // Main is the only mode in which this point is reached, so no saved value is needed.
    m_mode = kModeMain;
}

TObjectHandle TOdtReader::BeginField(int32_t type, const std::string& code) {
    // The handle is read before the field is made, because the new field takes the next free
    // place, which is the current end of the list. On failure kNoObject tells EndField to read the
    // content without closing a range.
    const TObjectHandle handle = m_doc.Fields.End();
    if (!CreateFieldFromCode(code, type, m_c))
        return kNoObject;
    return handle;
}

// The element's content becomes the field's shown result, as the file had it. An empty result gets
// one space, so the range holds some text.
void TOdtReader::EndField(const TXML& e, TObjectHandle field) {
    TPar* startPar = m_c.CurrentPar;
    const int32_t startLength = Current().CharCount();
    ReadElements(e);
    if (field == kNoObject)
        return;
    if (m_c.CurrentPar == startPar && Current().CharCount() == startLength)
        AppendBytes(" ", 1);
    AppendItem(kItemRangeEnd, field);
    ForgetOpenMark(field);
}

// Turns the element into a field code: the type chosen here gives the keyword, and code holds the
// arguments after it, each starting with its own blank.
void TOdtReader::ReadField(const TXML& e, int name) {
    int32_t type = 0;
    std::string code;
    auto numberFormat = [&] {
        std::u16string format;
        if (!e.FindAttribute("style:num-format", format))
            return;
        static constexpr const char* kNames[] = {"Arabic", "alphabetic", "ALPHABETIC", "roman", "ROMAN"};
        code += " \\* ";
        // The index must lie within the five names; index 3, for instance, makes the switch " \*
        // roman".
        code += kNames[OdtNumberFormatLetter(format)];
    };
    auto datePicture = [&] {
        std::u16string style;
        if (e.FindAttribute("style:data-style-name", style))
            code += " \\@ \"" + EscapeFieldArgument(Narrow(DateStyleToPicture(style))) + "\"";
    };
    switch (name) {
    case kOnTextChapter: {
        type = kFieldTypeStyleRef;
        const std::u16string level = Attr(e, "text:outline-level");
        // Without a level the heading of level 1 is meant; a level of "2" gives the argument
        // "Heading 2" in quotes.
        code = " \"Heading " + (level.empty() ? std::string("1") : Narrow(level)) + "\"";
        m_chapterSeen = true;
        break;
    }
    case kOnTextCharacterCount: type = kFieldTypeNumChars; numberFormat(); break;
    case kOnTextPageCount: type = kFieldTypeNumPages; numberFormat(); break;
    case kOnTextPageNumber: type = kFieldTypePage; numberFormat(); break;
    case kOnTextWordCount: type = kFieldTypeNumWords; numberFormat(); break;
    case kOnTextCreationDate:
    case kOnTextCreationTime: type = kFieldTypeCreateDate; datePicture(); break;
    case kOnTextModificationDate:
    case kOnTextModificationTime: type = kFieldTypeSaveDate; datePicture(); break;
    case kOnTextPrintDate:
    case kOnTextPrintTime: type = kFieldTypePrintDate; datePicture(); break;
    case kOnTextDate: type = kFieldTypeDate; datePicture(); break;
    case kOnTextTime: type = kFieldTypeTime; datePicture(); break;
    case kOnTextCreator: type = kFieldTypeLastSavedBy; break;
    case kOnTextDescription: type = kFieldTypeComments; break;
    case kOnTextInitialCreator: type = kFieldTypeAuthor; break;
    case kOnTextKeywords: type = kFieldTypeKeywords; break;
    case kOnTextSubject: type = kFieldTypeSubject; break;
    case kOnTextTitle: type = kFieldTypeTitle; break;
    case kOnTextFileName:
        type = kFieldTypeFileName;
        if (Attr(e, "text:display") == u"full")
            code = " \\p";
        break;
    default: ReadElements(e); return;
    }
    EndField(e, BeginField(type, FieldKeyword(type) + code));
}

// Makes one field around the whole table and reads its stored entries as the result. Links inside
// see m_inToc and keep their plain look, and ReadHyperlink records m_tocLevel with each of them,
// so the level must be set before the content is read.
void TOdtReader::ReadToc(const TXML& e) {
    const TXML& source = e.FindChild("text:table-of-content-source");
    const bool savedInToc = m_inToc;
    // Without the attribute the earlier level stays in force; an unreadable one counts as 9, which
    // is also the upper limit.
    if (HasAttr(source, "text:outline-level"))
        m_tocLevel = std::min(9, IntOr(Attr(source, "text:outline-level"), 9));
    const TObjectHandle field = BeginField(kFieldTypeTOC, "TOC \\h \\o \"1-9\"");
    m_inToc = true;
    EndField(e, field);
    m_inToc = savedInToc;
}
