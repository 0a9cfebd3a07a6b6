/*
 * Converts the main text of one document into a stream ready for insertion into another, behind a
 * service that can be replaced. ConvertDocument makes one TConversion per run; its maps from
 * source to target handles let a list, picture, mark or style that is used twice resolve to the
 * same target item. Missing styles are imported first, because paragraph formats and list handles
 * are mapped against the result. Converting paragraphs also gathers the notes they refer to, and
 * the note texts are inserted once the main stream is complete. The target's styles, lists,
 * objects, marks and notes change during the conversion, while the main text is left to the caller
 * to insert.
 */
#include "editing/InsertDocument.h"

#include "document/AutoLists.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/Marks.h"
#include "editing/NoteCommands.h"
#include "editing/PageCommands.h"
#include "editing/Primitives.h"
#include "editing/SectionCommands.h"
#include "editing/StyleCommands.h"
#include "editing/StyleSteps.h"
#include "editing/TextSteps.h"

#include <map>
#include <set>
#include <vector>
#include <memory>

namespace {

// The copy lives in the target; the source document is freed after the paste.
TObjectHandle CopyObject(TDoc& target, TDoc& source, TObjectHandle handle, std::map<TObjectHandle, TObjectHandle>& done) {
    // Failures are remembered as kNoObject as well, so a picture that could not be copied is not
    // tried again at its next use.
    if (auto it = done.find(handle); it != done.end())
        return it->second;
    TDocObject* from = source.Objects.Get(handle);
    if (!from || !from->Picture)
        return done[handle] = kNoObject;
    std::unique_ptr<TDocObject> copy;
    if (from->IsOLEObject()) {
        auto ole = std::make_unique<TDocOLEObject>(target);
        const auto& src = static_cast<const TDocOLEObject&>(*from);
        ole->ClassText = src.ClassText;
        ole->NameText = src.NameText;
        ole->NativeData = src.NativeData;
        copy = std::move(ole);
    } else {
        copy = std::make_unique<TDocPicture>(target);
    }
    copy->Width = from->Width;
    copy->Height = from->Height;
    copy->HorizontalScale = from->HorizontalScale;
    copy->VerticalScale = from->VerticalScale;
    copy->Flag = from->Flag;
    copy->UniformScale = from->UniformScale;
    copy->CommonScale = from->CommonScale;
    // The image is built on its owning object, so the object has to exist first. Moving the
    // unique_ptr into the table later does not change the object's address.
    copy->Picture = std::make_unique<TDocObjectImage>(*copy);
    TDocObjectImage& image = *copy->Picture;
    image.Kind = from->Picture->Kind;
    image.WindowsMetafile = from->Picture->WindowsMetafile;
    image.WindowsMetafileHeader = from->Picture->WindowsMetafileHeader;
    // A picture whose data cannot be stored is left out and the rest of the conversion goes on.
    // The half-built copy has not been added to the target yet, so it is freed on return.
    try {
        if (!from->Picture->DataFileName().empty())
            image.StoreData(from->Picture->DataFileName());
    } catch (...) {
        return done[handle] = kNoObject;
    }
    return done[handle] = target.Objects.Add(std::move(copy));
}

// The target's style of the source style's key name, else of its display
// name; -1 when neither is there.
int32_t MatchingStyle(const TStyleList& target, const TStyle& style) {
    const int32_t byKey = target.IndexOfKeyName(style.KeyName);
    return byKey >= 0 ? byKey : target.IndexOfName(style.DisplayName);
}

// Holds references to both documents, so it must not outlive either. The cached handles mean
// something only for this pair of documents.
class TConversion {
public:
    TConversion(TDoc& target, TDoc& source) : m_target(target), m_source(source) {}

    // A paragraph falls back to style 0 when its style has no match, whereas a character style
    // stays at -1.
    int32_t ParagraphStyle(int32_t index) {
        const int32_t mapped = Style(index);
        return mapped < 0 ? 0 : mapped;
    }
    // The answer is cached per source index, and so is a failed match (-1). An index that is
    // invalid in the source gives -1 without an entry.
    int32_t Style(int32_t index) {
        if (!m_source.Styles || !m_target.Styles || !m_source.Styles->ValidIndex(index))
            return -1;
        auto it = m_styles.find(index);
        if (it == m_styles.end())
            it = m_styles.emplace(index, MatchingStyle(*m_target.Styles, (*m_source.Styles)[index])).first;
        return it->second;
    }
    // The styles of the source's paragraphs and runs without a match in the
    // target go into a copy of its style list, which then replaces the
    // target's as one undoable step; their lists come along.
    void ImportMissingStyles(int32_t firstPar) {
        if (!m_source.Styles || !m_target.Styles)
            return;
        // The scan runs on to ParCount, past the main text, so styles used only in notes are found
        // too. The set drops repeated uses.
        std::set<int32_t> used;
        for (int32_t p = firstPar; p < m_source.ParCount(); ++p) {
            const TPar& par = m_source.Par(p);
            used.insert(par.Format[kParStyle]);
            TStreamWalker walker(par.Stream);
            TStreamElement e;
            while (walker.Next(e))
                if (e.IsItem && e.Kind == kCharStyle)
                    used.insert(static_cast<int32_t>(e.Value));
        }
        std::vector<int32_t> missing;
        for (const int32_t index : used)
            if (m_source.Styles->ValidIndex(index) && MatchingStyle(*m_target.Styles, (*m_source.Styles)[index]) < 0)
                missing.push_back(index);
        if (missing.empty())
            return;
        // The import works on a copy, so the target's own style list stays as it was when the
        // import fails or brings nothing in.
        auto copy = std::make_unique<TStyleList>(&m_target);
        copy->Assign(*m_target.Styles);
        TImportStylesInfo import(*m_source.Styles);
        import.StylesToImport = missing;
        if (!copy->Import(import, false) || (import.StylesAdded.empty() && import.StylesReplaced.empty()))
            return;
        // The import copied the new styles' lists; the source's paragraphs
        // in those lists join the same copies.
        for (const int32_t index : import.StylesAdded) {
            // Without this entry, List would make a second copy for source paragraphs that name
            // the list directly, and they would no longer count together with the styled ones.
            // When two added styles share a source list, emplace keeps the first pair.
            const TStyle& added = (*copy)[index];
            const int32_t from = m_source.Styles->IndexOfKeyName(added.KeyName);
            if (from >= 0 && added.HasList())
                m_lists.emplace((*m_source.Styles)[from].ParFormat[kParList], added.ParFormat[kParList]);
        }
        auto info = std::make_unique<TFormatStyleListInfo>();
        info->NewStyles = copy.release();
        FormatStyleList(m_target, nullptr, nullptr, std::move(info));
        // Answers cached before the import, -1 among them, no longer hold for the new style list.
        m_styles.clear();
    }
    TAutoListHandle List(TAutoListHandle handle) {
        if (handle == kNoAutoList)
            return kNoAutoList;
        // The map is asked first because ImportMissingStyles may have entered the copy that
        // belongs to an imported style.
        if (auto it = m_lists.find(handle); it != m_lists.end())
            return it->second;
        const TAutoList* from = m_source.Lists.Get(handle);
        if (!from)
            return m_lists[handle] = kNoAutoList;
        auto copy = std::make_unique<TAutoList>();
        // Picture bullets go through Object, so a picture that is also used in the text is copied
        // only once.
        copy->AssignWithPictures(*from, [this](TObjectHandle h) { return Object(h); });
        return m_lists[handle] = m_target.Lists.Add(std::move(copy));
    }
    TObjectHandle Object(TObjectHandle handle) { return CopyObject(m_target, m_source, handle, m_objects); }

    // The source's mark as a new mark of the target, made on first use; its
    // items in the stream make it live there. Header and footer ranges stay
    // behind, and so does a bookmark whose name the target has already.
    TObjectHandle Mark(TObjectHandle handle) {
        if (auto it = m_marks.find(handle); it != m_marks.end())
            return it->second;
        const TField* from = m_source.Fields.Get(handle);
        if (!from || from->Kind == kFieldHeaderFooter ||
            (from->Kind == kFieldBookmark && m_target.Fields.FindBookmark(from->Instruction) != kNoObject))
            return m_marks[handle] = kNoObject;
        auto copy = std::make_unique<TField>(*from);
        // The copied positions and links are those of the source. The positions are cleared, and
        // the links are filled in again below with target handles.
        copy->StartPar = copy->StartOffset = copy->EndPar = copy->EndOffset = 0;
        copy->Reference = copy->Note = kNoObject;
        const TObjectHandle made = m_target.Fields.Add(std::move(copy));
        // The entry must exist before the links are followed, because a reference and its note
        // point at each other. Mark(reference) calls Mark(note), which calls Mark(reference)
        // again; that last call finds the entry and returns, where it would otherwise recurse
        // without end.
        m_marks[handle] = made;
        TField& to = *m_target.Fields.Get(made);
        if (from->Kind == kFieldNoteReference && from->Note != kNoObject) {
            to.Note = Mark(from->Note);
            m_notes.push_back(from->Note);
        } else if (from->Kind == kFieldNote && from->Reference != kNoObject) {
            to.Reference = Mark(from->Reference);
        }
        return made;
    }
    // The notes whose references went into the stream, in reference order.
    const std::vector<TObjectHandle>& Notes() const { return m_notes; }

    // The paragraph's content with every item made valid in the target.
    void AppendParagraph(const TPar& par, bool withMark, TMemory& stream) {
        // The whole leading character format is written out slot by slot, so the paragraph does
        // not depend on the format of whatever precedes it in the stream.
        const TCharFormat leading = par.LeadingCharFormat();
        for (int slot = 0; slot < kCharSlotCount; ++slot) {
            int32_t value = leading[slot];
            if (slot == kCharStyle)
                value = Style(value);
            AppendObjectRecord(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(value));
        }
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        bool sawMark = false;
        while (walker.Next(e)) {
            if (!e.IsItem) {
                stream.Append(par.Stream.Data() + e.Offset, e.Length);
                HasText = HasText || e.Length > 0;
                continue;
            }
            // A picture or another character item counts as text. A lone paragraph mark does not;
            // ConvertDocument accounts for it through the number of breaks.
            if (IsCharacterKind(e.Kind) && e.Kind != kItemSectionBreak &&
                !(e.Kind == kItemSpecialChar && e.Value == kCodeParEnd))
                HasText = true;
            switch (e.Kind) {
            case kItemRangeStart:
            case kItemRangeEnd:
                // Both ends of a range read the same map entry, so they are kept or dropped
                // together and no range is left half open.
                if (const TObjectHandle h = Mark(e.Value); h != kNoObject) {
                    AppendObjectRecord(stream, e.Kind, h);
                    if (IsNoteMarkHolder(h))
                        m_noteMarkDepth += e.Kind == kItemRangeStart ? 1 : -1;
                }
                break;
            case kItemSectionBreak:
                break;
            case kItemSpecialChar:
                sawMark = sawMark || e.Value == kCodeParEnd;
                // A note mark means something only inside its reference or note.
                if ((e.Value != kCodeNoteMark || m_noteMarkDepth > 0) && (withMark || e.Value != kCodeParEnd))
                    AppendObjectRecord(stream, e.Kind, e.Value);
                break;
            case kItemPicture:
            case kItemOleObject:
                // A picture that could not be copied leaves no item behind, since a source handle
                // would mean nothing in the target.
                if (const TObjectHandle h = Object(e.Value); h != kNoObject)
                    AppendObjectRecord(stream, e.Kind, h);
                break;
            case kCharStyle:
                AppendObjectRecord(stream, e.Kind, static_cast<uint32_t>(Style(static_cast<int32_t>(e.Value))));
                break;
            default:
                // Items of unknown kind are dropped; the remaining kinds pass with their value
                // unchanged.
                if (IsKnownKind(e.Kind))
                    AppendObjectRecord(stream, e.Kind, e.Value);
                break;
            }
        }
        // A document read from a range may end without its last mark.
        if (withMark && !sawMark)
            AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
    }
    // Style and list are the two slots that are mapped to the target; the others carry over as
    // they are.
    TParFormat Format(const TParFormat& from) {
        TParFormat f = from;
        f[kParStyle] = ParagraphStyle(from[kParStyle]);
        f[kParList] = List(from[kParList]);
        return f;
    }

    // Lets ConvertDocument report content when the source is one unfinished paragraph, which adds
    // no break.
    bool HasText = false;

private:
    bool IsNoteMarkHolder(TObjectHandle targetHandle) const {
        const TField* f = m_target.Fields.Get(targetHandle);
        return f && (f->Kind == kFieldNoteReference || f->Kind == kFieldNoteMark);
    }

    TDoc& m_target;
    TDoc& m_source;
    std::map<TObjectHandle, TObjectHandle> m_marks;
    // These are source handles, because InsertNoteTexts looks up the notes' ranges in the source.
    std::vector<TObjectHandle> m_notes;
    // Counts the open ranges that may hold a note mark. As a member it keeps its value from one
    // paragraph to the next, so a range may span several.
    int32_t m_noteMarkDepth = 0;
    std::map<int32_t, int32_t> m_styles;
    std::map<TAutoListHandle, TAutoListHandle> m_lists;
    std::map<TObjectHandle, TObjectHandle> m_objects;
};

bool HasParagraphMark(const TPar& par) {
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e))
        if (e.IsItem && e.Kind == kItemSpecialChar && e.Value == kCodeParEnd)
            return true;
    return false;
}

// A document of our own inserted into an empty one gives it its page,
// section and note settings.
void TakeOverPageSettings(TDoc& target, TDoc& source) {
    // Empty means one main paragraph holding at most its mark. While a header or footer is being
    // edited, the settings are left alone.
    if (target.IsEditingHeaderFooter() || target.StoryCounts[kStoryMain] != 1 || target.Par(0).CharCount() > 1)
        return;
    source.RebuildSectionRanges();
    if (source.SectionRanges().empty())
        return;
    // When the source has several sections, the settings of the last one are taken.
    const TSection& from = *source.SectionRanges().back();
    if (!from.FullySaved)
        return;
    // The range stops before the paragraph mark: a CharCount of 1 gives the end offset 0, and max
    // keeps a count of 0 from giving -1.
    const TFragment all{{0, 0, 0, 0}, {0, std::max(0, target.Par(0).CharCount() - 1), 0, 0}};
    FormatSections(target, all, from.Format);
    ChangePageSettings(target, from.PageParams, all);
    FormatNotes(target, all, from.Footnotes, from.Endnotes, {target.FootnoteRefFormat, target.EndnoteRefFormat});
}

// The texts of the notes whose references the stream carries go to the start
// of the target's note stories; the insertion of the references puts them
// into the order of their references.
void InsertNoteTexts(TDoc& target, TDoc& source, TConversion& conversion) {
    for (const int story : {kStoryFootnotes, kStoryEndnotes}) {
        TMemory text;
        int32_t paragraphs = 0;
        for (const TObjectHandle note : conversion.Notes()) {
            TFragment range;
            if (!MarkRange(source, note, range) || source.StoryOfParagraph(range.Start.Par) != story)
                continue;
            int32_t last = range.End.Par;
            // An end at offset 0 means that nothing of that paragraph belongs to the note. A range
            // from paragraph 12 to paragraph 14, offset 0, covers 12 and 13. A range that starts
            // and ends in the same paragraph keeps it.
            if (range.End.Offset == 0 && last > range.Start.Par)
                --last;
            for (int32_t p = range.Start.Par; p <= last; ++p) {
                TPar& par = source.Par(p);
                par.Normalize();
                conversion.AppendParagraph(par, true, text);
                text.AppendByte(kStreamParEnd);
                AppendStoredParFormat(text, conversion.Format(par.Format));
                ++paragraphs;
            }
        }
        if (paragraphs == 0)
            continue;
        const int32_t first = target.StoryFirstParagraph(story);
        const bool empty = target.StoryCounts[static_cast<size_t>(story)] == 0;
        // The insertion below is a side job of the paste, so the user's typing format and caret
        // are put back after it.
        const TCharFormat current = target.InsertionFormat;
        const TTextPos caret = target.Caret;
        if (!empty)
            target.PrepareTypingFormat(TTextPos{first, 0, 0, 0}, TDoc::TTypingStart::Fresh);
        if (empty) {
            target.PushFlags(kFlagInsertKeepsMarks);
        } else {
            target.PushFlags(kFlagInsertHeaderFooter);
            target.PushFlags(kFlagCutBookmarks);
        }
        try {
            InsertContentAt(target, text, TTextPos{first, 0, 0, 0}, 0, story, paragraphs);
        } catch (...) {
            // The number popped has to match the pushes above: one flag for an empty story, two
            // otherwise. The same holds on the normal path below.
            target.PopFlagsN(empty ? 1 : 2);
            throw;
        }
        target.PopFlagsN(empty ? 1 : 2);
        target.InsertionFormat = current;
        target.Caret = caret;
    }
}

// Returns false for a source without main text, and also when neither a paragraph end nor any text
// came out.
bool ConvertDocument(TDoc& target, TDoc& source, TLastParagraph lastParagraph, TMemory& stream, int32_t& breaks) {
    stream.SetSize(0);
    breaks = 0;
    const int32_t last = source.StoryLastParagraph(kStoryMain);
    if (last < 0)
        return false;
    TConversion conversion(target, source);
    // A source that is only the start of the target's paragraph brings no styles.
    const bool paragraphs = last > 0 || lastParagraph == TLastParagraph::Whole ||
                            (lastParagraph == TLastParagraph::AsMarked && HasParagraphMark(source.Par(0)));
    if (paragraphs) {
        conversion.ImportMissingStyles(0);
        TakeOverPageSettings(target, source);
    }
    for (int32_t p = 0; p <= last; ++p) {
        TPar& par = source.Par(p);
        par.Normalize();
        // Only the last paragraph can be partial. Three paragraphs with Partial give two breaks,
        // and the third runs on into the target's paragraph.
        const bool whole = p < last || lastParagraph == TLastParagraph::Whole ||
                           (lastParagraph == TLastParagraph::AsMarked && HasParagraphMark(par));
        conversion.AppendParagraph(par, whole, stream);
        if (whole) {
            // The order in the stream is content, end byte, then stored format; InsertNoteTexts
            // writes the same sequence.
            stream.AppendByte(kStreamParEnd);
            AppendStoredParFormat(stream, conversion.Format(par.Format));
            ++breaks;
        }
    }
    // The notes wait until the loop is done, because the list of references is complete only then.
    // Source and target being the same document skips them.
    if (!conversion.Notes().empty() && &target != &source)
        InsertNoteTexts(target, source, conversion);
    return breaks > 0 || conversion.HasText;
}

// A local static is built at its first use, so a service can be installed before this file's other
// statics would be ready.
TInsertDocumentService& Installed() {
    static TInsertDocumentService service = ConvertDocument;
    return service;
}

} // namespace

TInsertDocumentService& InsertDocumentService() { return Installed(); }


void SetInsertDocumentService(TInsertDocumentService service) {
    Installed() = service ? std::move(service) : TInsertDocumentService(ConvertDocument);
}
