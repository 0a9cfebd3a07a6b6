#include "editing/Primitives.h"

#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/FormatCommands.h"
#include "editing/ListNumbers.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "editing/TextSteps.h"
#include "editing/Typing.h"
#include "editing/WordContext.h"
#include "foundation/base/Seams.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "platform/DeviceContext.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// --- Paragraph formats as a step ---------------------------------------------

// A paragraph's format swapped with the one held here.
class TParFormatStep final : public TSubOperation {
public:
    TParFormatStep(TDoc& doc, int32_t par, const TParFormat& format)
        : TSubOperation(doc), m_par(par), m_format(format) {}
    void Undo() override {
        TPar& p = Doc.Par(m_par);
        std::swap(p.Format, m_format);
        p.Lines.clear();
        Doc.MarkParagraphDirty(m_par);
        // The paragraph may join or leave a list, and a label copies its
        // owner's format.
        if (InList(p.Format) || InList(m_format))
            RenumberLists(Doc);
    }

private:
    static bool InList(const TParFormat& format) {
        return format[kParList] != kNoAutoList && format[kParList] != kUndefinedAttr;
    }

    int32_t m_par;
    TParFormat m_format;
};

} // namespace

void FormatParagraphByStep(TDoc& doc, int32_t par, const TParFormat& format) {
    auto step = std::make_unique<TParFormatStep>(doc, par, format);
    step->Redo();
    AddSubOperation(doc, std::move(step));
}

namespace {

// A paragraph's whole stream swapped with the one held here.
class TParStreamStep final : public TSubOperation {
public:
    TParStreamStep(TDoc& doc, int32_t par, const TMemory& stream) : TSubOperation(doc), m_par(par) {
        m_stream.Assign(stream);
    }
    void Undo() override {
        TPar& p = Doc.Par(m_par);
        TMemory live;
        live.Assign(p.Stream);
        p.SetStream(m_stream.Data(), m_stream.Size());
        m_stream.Assign(live);
        p.Lines.clear();
        MarkMarksIndexDirty(Doc);
        Doc.MarkParagraphDirty(m_par);
    }

private:
    int32_t m_par;
    TMemory m_stream;
};

void FormatParagraphMarkByStep(TDoc& doc, int32_t par, const TCharFormat& format) {
    TPar& p = doc.Par(par);
    p.Normalize();
    if (p.CharCount() == 0)
        return;
    const TCharFormat current = FormatOfChar(doc, par, p.CharCount() - 1);
    TMemory items;
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (current.Slot[slot] != format.Slot[slot])
            AppendObjectRecord(items, static_cast<uint8_t>(slot), static_cast<uint32_t>(format.Slot[slot]));
    if (items.Size() == 0)
        return;
    // Nothing follows the end mark, so nothing needs its format restored.
    TMemory stream;
    stream.Assign(p.Stream);
    stream.Insert(items.Data(), p.StreamOffsetOfChar(p.CharCount() - 1), items.Size());
    auto step = std::make_unique<TParStreamStep>(doc, par, stream);
    step->Redo();
    AddSubOperation(doc, std::move(step));
}

// After a deletion with kFlagDropEmptyMarksAtCut the caret's paragraph also gets its style
// again: a style other than Normal is applied anew, Normal's paragraph format restored.
void ReapplyStyleAtCaret(TDoc& doc) {
    const int32_t style = doc.Par(doc.Caret.Par).Format[kParStyle];
    if (style != 0 && doc.Styles && doc.Styles->ValidIndex(style))
        ApplyStyle(doc, &doc.Selection, nullptr, style, false, nullptr, nullptr);
    else
        ResetToStyleFormat(doc, &doc.Selection, nullptr, false);
}

// --- Fields as steps -------------------------------------------------------------

// A field's type and instruction swapped with those held here.
class TChangeFieldPropsOperation final : public TSubOperation {
public:
    TChangeFieldPropsOperation(TDoc& doc, TObjectHandle mark, uint8_t type, std::string instruction)
        : TSubOperation(doc), m_mark(mark), m_type(type), m_instruction(std::move(instruction)) {}
    void Undo() override {
        TField* field = Doc.Fields.Get(m_mark);
        if (!field)
            return;
        std::swap(field->Type, m_type);
        std::swap(field->Instruction, m_instruction);
    }

private:
    TObjectHandle m_mark;
    uint8_t m_type;
    std::string m_instruction;
};

// --- Hyperlinks whose text is their address ------------------------------------

// The address as the link shows it: the address, then "#" and the location.
std::string ShownAddress(const std::string& address, const std::string& location) {
    return location.empty() ? address : address + "#" + location;
}

struct TAddressLink {
    TObjectHandle Mark = kNoObject;
    std::string Text;
};

// The HYPERLINK fields over the range that lie within one paragraph, are not
// exactly the range, and show their own address.
std::vector<TAddressLink> CollectAddressLinks(TDoc& doc, const TFragment& range) {
    std::vector<TAddressLink> links;
    TCompoundFragment selection;
    selection.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
    std::vector<TObjectHandle> marks;
    CollectMarks(doc, selection, kFieldOrdinary, marks, kFieldTypeHyperlink);
    for (TObjectHandle mark : marks) {
        TFragment r;
        if (!MarkRange(doc, mark, r) || r.Start.Par != r.End.Par || (r.Start == range.Start && r.End == range.End))
            continue;
        std::string address, location, tip;
        ParseHyperlinkField(doc.Fields.Get(mark)->Instruction, address, location, tip);
        std::string text;
        doc.FragmentText(r, text);
        if (text == ShownAddress(address, location))
            links.push_back({mark, text});
    }
    return links;
}

// Each collected link whose text an edit changed gets the new text as its
// address.
void FollowAddressLinks(TDoc& doc, const std::vector<TAddressLink>& links) {
    for (const TAddressLink& link : links) {
        TFragment r;
        if (doc.Fields.Get(link.Mark) == nullptr || !MarkRange(doc, link.Mark, r))
            continue;
        std::string text;
        doc.FragmentText(r, text);
        if (text == link.Text)
            continue;
        TField& field = *doc.Fields.Get(link.Mark);
        std::string oldAddress, oldLocation, tip;
        ParseHyperlinkField(field.Instruction, oldAddress, oldLocation, tip);
        const size_t hash = text.find('#');
        const std::string address = text.substr(0, hash);
        const std::string location = hash == std::string::npos ? std::string() : text.substr(hash + 1);
        if (tip == oldAddress)
            tip = text;
        auto step = std::make_unique<TChangeFieldPropsOperation>(doc, link.Mark, kFieldTypeHyperlink,
                                                                 BuildHyperlinkField(address, location, tip));
        step->Redo();
        AddSubOperation(doc, std::move(step));
    }
}

// --- Notes and sections of a deleted range ------------------------------------

// The note texts of the note references that start within [s, e).
std::vector<TObjectHandle> NotesReferencedIn(TDoc& doc, const TTextPos& s, const TTextPos& e) {
    std::vector<TObjectHandle> notes;
    int32_t first = 0;
    int32_t last = 0;
    FindMarkWindow(doc, TFragment{s, e}, first, last);
    if (first < 0)
        return notes;
    const std::vector<TObjectHandle>& marks = SortedMarks(doc);
    for (int32_t i = first; i <= last; ++i) {
        const TField* f = doc.Fields.Get(marks[static_cast<size_t>(i)]);
        const TTextPos start{f->StartPar, f->StartOffset, 0, 0};
        if (f->Kind == kFieldNoteReference && f->Note != kNoObject && CompareTextPos(start, s) >= 0 &&
            CompareTextPos(start, e) < 0)
            notes.push_back(f->Note);
    }
    return notes;
}

// A deletion that joins two sections: the later one takes the header and
// footer assignments that only the earlier one had.
void MoveHeaderFooterSlots(TDoc& doc, int32_t sPar, int32_t ePar) {
    doc.RebuildSectionRanges();
    if (doc.SectionCount() <= 1)
        return;
    TSection& from = doc.SectionOfParagraph(sPar);
    TSection& to = doc.SectionOfParagraph(ePar);
    if (&from == &to)
        return;
    THeaderFooterSlots fromSlots = from.Slots;
    THeaderFooterSlots toSlots = to.Slots;
    bool moved = false;
    for (int slot = 0; slot < kHeaderFooterSlotCount; ++slot) {
        if (fromSlots[slot] == kNoObject || toSlots[slot] != kNoObject)
            continue;
        toSlots[slot] = fromSlots[slot];
        fromSlots[slot] = kNoObject;
        moved = true;
    }
    if (!moved)
        return;
    DocEditingServices().ChangeSectionHeaders(doc, to, toSlots);
    DocEditingServices().ChangeSectionHeaders(doc, from, fromSlots);
}

// Both tables forget a document when it is destroyed, so that a new document
// at the same address starts without its predecessor's values.
void ForgetDocumentTables(TDoc& doc);
void ForgetOnDestroy() {
    static const bool observed = [] {
        TDoc::AddDestroyObserver(ForgetDocumentTables);
        return true;
    }();
    (void)observed;
}

std::map<const TDoc*, int32_t>& PendingKeptMarkCounts() {
    static std::map<const TDoc*, int32_t> counts;
    ForgetOnDestroy();
    return counts;
}

bool IsListItem(const TPar& par) {
    return par.Format[kParList] != kNoAutoList && par.Format[kParList] != kUndefinedAttr;
}

// --- Streams -------------------------------------------------------------------

void AppendFormatItems(TMemory& stream, const TCharFormat& format) {
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        AppendObjectRecord(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(format.Slot[slot]));
}

// Items for the slots in which `to` differs from `from`.
void AppendChangedItems(TMemory& stream, const TCharFormat& from, const TCharFormat& to) {
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (from.Slot[slot] != to.Slot[slot])
            AppendObjectRecord(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(to.Slot[slot]));
}

int32_t CharCount(const TDoc& doc, int32_t par) { return doc.Par(par).CharCount(); }

void SetPostCaret(TDoc& doc, const TTextPos& caret) {
    doc.Caret = caret;
    doc.LatestPostActions().Caret = caret;
}

// The format at the start of the last deletion: as found, and as the
// replacement text takes it.
struct TDeletionStartFormats {
    TCharFormat Found{};
    TCharFormat Replacement{};
};
std::map<const TDoc*, TDeletionStartFormats>& DeletionStartFormats() {
    static std::map<const TDoc*, TDeletionStartFormats> formats;
    ForgetOnDestroy();
    return formats;
}

void ForgetDocumentTables(TDoc& doc) {
    PendingKeptMarkCounts().erase(&doc);
    DeletionStartFormats().erase(&doc);
}

// --- Range deletion -------------------------------------------------------------

// Deletes one range; returns whether anything was deleted.
bool DeleteRange(TDoc& doc, TTextPos s, TTextPos e, uint16_t flags) {
    if (doc.ParCount() == 0 || s.Par < 0 || s.Par >= doc.ParCount())
        return false;
    s.Offset = std::clamp(s.Offset, 0, std::max(0, CharCount(doc, s.Par) - 1));
    const int story = doc.StoryOfParagraph(s.Par);
    const int32_t storyFirst = doc.StoryFirstParagraph(story);
    const int32_t storyLast = doc.StoryLastParagraph(story);
    // A range never leaves the story it starts in.
    if (e.Par > storyLast)
        e = TTextPos{storyLast, CharCount(doc, storyLast), 0, 0};
    e.Offset = std::clamp(e.Offset, 0, CharCount(doc, e.Par));
    if (e.Offset == CharCount(doc, e.Par)) {
        if (e.Par < storyLast) {
            e = TTextPos{e.Par + 1, 0, 0, 0};
        } else {
            const bool wholeLast = (flags & kDeleteLastParMark) && story == kStoryMain && s.Offset == 0 &&
                                   s.Par != storyFirst &&
                                   (doc.SectionCount() <= 1 || doc.SectionOfParagraph(s.Par).FirstPar != s.Par);
            e = wholeLast ? TTextPos{e.Par + 1, 0, 0, 0} : TTextPos{e.Par, CharCount(doc, e.Par) - 1, 0, 0};
        }
    }

    TDeletionStartFormats& startFormats = DeletionStartFormats()[&doc];
    if (CompareTextPos(s, e) >= 0) {
        doc.CharFormatAt(s, startFormats.Found);
        startFormats.Replacement = startFormats.Found;
        return false;
    }

    if (!(flags & kDeleteKeepParFormats) && e.Par != s.Par && e.Par <= storyLast) {
        const bool listItem = IsListItem(doc.Par(s.Par));
        if (s.Offset > 0 || ((flags & kDeleteListItemFormats) && listItem)) {
            FormatParagraphByStep(doc, e.Par, doc.Par(s.Par).Format);
            // The merged list item keeps the look of its number too.
            if (listItem)
                FormatParagraphMarkByStep(doc, e.Par, FormatOfChar(doc, s.Par, CharCount(doc, s.Par) - 1));
        }
    }

    // Note references removed with the text take their notes along.
    std::vector<TObjectHandle> removedNotes;
    if (!(flags & kDeleteKeepNoteTexts) && story == kStoryMain)
        removedNotes = NotesReferencedIn(doc, s, e);
    const std::vector<TAddressLink> links = CollectAddressLinks(doc, TFragment{s, e});

    if (!(flags & kDeleteKeepSections) && story == kStoryMain) {
        int32_t lastPar = e.Par;
        if (e.Offset == 0 && lastPar > s.Par && (lastPar >= doc.ParCount() || doc.StoryOfParagraph(lastPar) != kStoryMain))
            --lastPar;
        MoveHeaderFooterSlots(doc, s.Par, std::min(lastPar, doc.ParCount() - 1));
    }

    const bool reachedStoryEnd = e.Par > storyLast || (e.Par == storyLast && e.Offset >= CharCount(doc, e.Par) - 1);
    doc.CharFormatAt(s, startFormats.Found);
    startFormats.Replacement = FormatOfChar(doc, s.Par, s.Offset);
    const TDeletionStartFormats kept = startFormats;

    if (!doc.Flag(kFlagDeleteKeepsMarks))
        BeginMarkCut(doc, s, e, TMarkCutMode::AllMarks);
    auto step = std::make_unique<TInsDelOperation>(doc, true);
    step->StartParagraph = s.Par;
    step->StartOffset = s.Offset;
    step->EndParagraph = e.Par;
    step->EndOffset = e.Offset;
    step->ParagraphBreaks = e.Par - s.Par;
    step->Length = e.Par == s.Par ? e.Offset - s.Offset : 0;
    step->OwnsObjects = (flags & kDeleteKeepObjects) ? 0 : 1;
    step->Story = static_cast<uint8_t>(story);
    step->MarkCount = PendingKeptMarkCount(doc);
    step->Redo();
    AddSubOperation(doc, std::move(step));

    const int32_t newLast = doc.StoryLastParagraph(story);
    TTextPos caret = s;
    if (s.Par > newLast || doc.StoryOfParagraph(std::min(s.Par, doc.ParCount() - 1)) != story)
        caret = TTextPos{newLast, std::max(0, CharCount(doc, newLast) - 1), 0, 0};
    doc.Caret = caret;
    if (!doc.Flag(kFlagDeleteKeepsMarks))
        EndMarkCut(doc, s, s);

    if (!(flags & kDeleteKeepSections) && story == kStoryMain && reachedStoryEnd && doc.SectionCount() > 1) {
        doc.RebuildSectionRanges();
        TSection* first = doc.SectionRanges().front();
        if (first->LastPar >= s.Par) {
            const TFragment main = doc.MainTextRange();
            DocEditingServices().FormatSections(doc, main, first->Format);
            DocEditingServices().ChangePageSettings(doc, main, first->PageParams);
        }
    }

    SetPostCaret(doc, doc.Caret);
    const bool wholeParagraphs = s.Offset == 0 && (e.Offset == 0 || e.Offset >= CharCount(doc, std::min(e.Par, doc.ParCount() - 1)));
    if ((flags & kDeleteSmartSpacing) && caret == s && !wholeParagraphs)
        AdjustSmartSpacing(doc, s);

    if (!removedNotes.empty()) {
        const TTextPos back = doc.Caret;
        // Each nested deletion opens and closes its own mark cut; the list of
        // an enclosing caller's cut stays below it until that caller ends it.
        doc.PushFlagsOff(kFlagDeleteKeepsMarks);
        for (TObjectHandle note : removedNotes) {
            TFragment range;
            if (!MarkRange(doc, note, range))
                continue;
            const int noteStory = doc.StoryOfParagraph(range.Start.Par);
            if (noteStory != kStoryFootnotes && noteStory != kStoryEndnotes)
                continue;
            const int32_t endPar = range.End.Par;
            DeleteRange(doc, TTextPos{range.Start.Par, 0, 0, 0}, TTextPos{endPar, CharCount(doc, endPar), 0, 0},
                        kDeleteKeepNoteTexts);
            doc.Caret = back;
        }
        doc.PopFlags();
        SetPostCaret(doc, back);
    }
    FollowAddressLinks(doc, links);
    DeletionStartFormats()[&doc] = kept;
    return true;
}

// --- Fonts ------------------------------------------------------------------------

bool FontCovers(int32_t entryIndex, char16_t c) {
    TFontManager& fm = FontManager();
    if (entryIndex < 0 || entryIndex >= static_cast<int32_t>(fm.Registry().size()))
        return false;
    TRegFont& entry = fm.Entry(entryIndex);
    if (!entry.CoveredChars) {
        auto dc = platform::CreateMemoryDC();
        TCharFormat format = DefaultCharFormat();
        format[kCharFont] = entryIndex;
        fm.SelectFont(format, -16, TFontManager::TPreview::No, TFontManager::TSelect::Yes, *dc);
        auto list = std::make_unique<std::vector<uint16_t>>();
        bool fromCmap = false;
        ListFontCharacters(*dc, *list, fromCmap);
        std::sort(list->begin(), list->end());
        entry.CoveredChars = std::move(list);
    }
    const std::vector<uint16_t>& chars = *entry.CoveredChars;
    return std::binary_search(chars.begin(), chars.end(), static_cast<uint16_t>(c));
}

bool CoversByName(const std::string& name, char16_t c) {
    TFontManager& fm = FontManager();
    int32_t index = fm.FindRegFontByName(name);
    if (index < 0)
        index = fm.FontIndex(name, kDefaultCharset, TFontManager::TShortening::No);
    return FontCovers(index, c);
}

} // namespace


void SetPendingKeptMarkCount(TDoc& doc, int32_t count) {
    if (count == INT32_MIN)
        PendingKeptMarkCounts().erase(&doc);
    else
        PendingKeptMarkCounts()[&doc] = count;
}

int32_t PendingKeptMarkCount(const TDoc& doc) {
    auto it = PendingKeptMarkCounts().find(&doc);
    return it == PendingKeptMarkCounts().end() ? INT32_MIN : it->second;
}

// --- Insertion ------------------------------------------------------------------------

void InsertContentAt(TDoc& doc, const TMemory& stream, const TTextPos& pos, int32_t flags, int story,
                     int32_t breaks) {
    const TTextPos p = pos;
    std::vector<TAddressLink> links;
    if (breaks == 0)
        links = CollectAddressLinks(doc, TFragment{p, TTextPos{p.Par, p.Offset + 1, 0, 0}});
    if (!doc.Flag(kFlagInsertKeepsMarks))
        BeginMarkCut(doc, p, p, TMarkCutMode::FieldStarts);
    auto step = std::make_unique<TInsDelOperation>(doc, false);
    step->Content.Assign(stream);
    if (!(flags & kInsertOwnFormats))
        AppendFormatItems(step->Content, doc.TypingAfterFormat);
    step->StartParagraph = p.Par;
    step->StartOffset = p.Offset;
    step->EndParagraph = p.Par;
    step->EndOffset = p.Offset;
    step->ParagraphBreaks = breaks;
    step->OwnsObjects = (flags & kInsertKeepObjects) ? 0 : 1;
    step->Story = static_cast<uint8_t>(story);
    step->MarkCount = PendingKeptMarkCount(doc);
    step->Redo();
    const TTextPos e = step->GetPosition();
    doc.LatestPostActions().Selection.Clear();
    AddSubOperation(doc, std::move(step));

    if (!doc.Flag(kFlagInsertKeepsMarks))
        EndMarkCut(doc, e, e);
    TTextPos caret = e;
    TFragment selection{p, e};
    if (flags & kInsertSmartSpacing) {
        const TSmartSpacing after = AdjustSmartSpacing(doc, e);
        TSmartSpacing before;
        bool ranBefore = false;
        if (e.Par != p.Par || p.Offset < e.Offset - after.RemovedBefore) {
            before = AdjustSmartSpacing(doc, p);
            ranBefore = true;
        }
        caret = TTextPos{e.Par, e.Offset + after.Inserted - after.RemovedBefore, 0, 0};
        if (e.Par == p.Par)
            caret.Offset += before.Inserted - before.RemovedBefore - before.RemovedAfter;
        TTextPos selEnd = caret;
        selEnd.Offset -= after.Inserted;
        TTextPos selStart = selEnd;
        if (ranBefore) {
            selStart = p;
            selStart.Offset += before.Inserted - before.RemovedBefore;
        }
        selection = TFragment{selStart, selEnd};
    }
    doc.Caret = caret;
    TPostActions& latest = doc.LatestPostActions();
    latest.Caret = caret;
    if (flags & kInsertSelect)
        latest.Selection.SetSingle(selection.Start.Par, selection.Start.Offset, selection.End.Par,
                                   selection.End.Offset);
    doc.MergePostActions();
    FollowAddressLinks(doc, links);
    ReorderNotes(doc);
}

void InsertPlainText(TDoc& doc, const TMemory& memory, const TTextPos& pos, int32_t flags) {
    const bool wide = flags & kInsertUtf16;
    const int32_t count = wide ? memory.Size() / 2 : memory.Size();
    std::u16string units;
    std::string bytes(static_cast<size_t>(count), '\0');
    std::vector<size_t> runEnds;
    std::vector<uint32_t> codePages;
    if (wide) {
        units.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            units[i] = static_cast<char16_t>(memory.Data()[2 * i] | (memory.Data()[2 * i + 1] << 8));
        WideToAnsiRuns(units.data(), bytes.data(), units.size(), runEnds, codePages);
    } else if (count > 0) {
        std::copy(memory.Data(), memory.Data() + count, reinterpret_cast<uint8_t*>(bytes.data()));
    }

    TCharFormat f = doc.InsertionFormat;
    auto setFaceCharset = [&](uint32_t codePage) {
        TFontManager& fm = FontManager();
        const int32_t font = f[kCharFont];
        if (font < 0 || font >= static_cast<int32_t>(fm.Registry().size()))
            return;
        const int32_t index = fm.FontIndexWithCharset(fm.Entry(font).FaceId, CodePageToCharset(codePage));
        if (index >= 0)
            f[kCharFont] = index;
    };
    size_t run = 0;
    if (wide && !codePages.empty() && codePages[0] != kNoCodePage)
        setFaceCharset(codePages[0]);

    TMemory stream;
    AppendFormatItems(stream, f);
    int32_t breaks = 0;
    int32_t produced = 0;
    bool firstSectionBreak = true;
    auto endParagraph = [&](uint8_t kind, uint32_t value) {
        AppendObjectRecord(stream, kind, value);
        stream.AppendByte(kContentParEnd);
        AppendChangedItems(stream, doc.DefaultCharFormat, f);
        ++breaks;
        ++produced;
    };
    auto unit = [&](int32_t i) -> char16_t {
        return wide ? units[static_cast<size_t>(i)] : static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
    };

    for (int32_t i = 0; i < count; ++i) {
        const char16_t c = unit(i);
        const uint8_t b = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
        if (c == '\r' || c == '\n') {
            if (i + 1 < count && (unit(i + 1) == '\r' || unit(i + 1) == '\n') && unit(i + 1) != c)
                ++i;
            endParagraph(kItemSpecialChar, kCodeParEnd);
        } else if (c == 12 && i + 2 < count && unit(i + 1) == 0) {
            const int32_t kind = unit(i + 2);
            TSection& holder = doc.SectionOfParagraph(pos.Par);
            TSection& added = doc.AddSection();
            added.AssignFormat(holder);
            added.Format.BreakKind = kind;
            if (firstSectionBreak) {
                const THeaderFooterSlots slots = holder.Slots;
                DocEditingServices().ChangeSectionHeaders(doc, added, slots);
                DocEditingServices().ChangeSectionHeaders(doc, holder, THeaderFooterSlots{});
                firstSectionBreak = false;
            }
            endParagraph(kItemSectionBreak, static_cast<uint32_t>(doc.SectionHandle(&added)));
            i += 2;
        } else {
            uint8_t code = 255;
            switch (wide ? (c < 32 ? c : 0) : b) {
            case kInputTab: code = kCodeTab; break;
            case kInputLineBreak: code = kCodeLineBreak; break;
            case kInputPageBreak: code = kCodePageBreak; break;
            case kInputColumnBreak: code = kCodeColumnBreak; break;
            case kInputNonBreakingHyphen: code = kCodeNonBreakingHyphen; break;
            case kInputOptionalHyphen: code = kCodeOptionalHyphen; break;
            case kInputEnDash: code = kCodeEnDash; break;
            case kInputEmDash: code = kCodeEmDash; break;
            case kInputNoBreakSpace: code = kCodeNoBreakSpace; break;
            default: break;
            }
            if (code == 255 && wide && c >= 32)
                code = SpecialCharCode(c);
            if (code != 255) {
                AppendObjectRecord(stream, kItemSpecialChar, code);
                ++produced;
            } else if (c < 32) {
                // Other control characters are dropped.
            } else if (!wide) {
                stream.AppendByte(b);
                ++produced;
            } else {
                const bool noCodePage = run < codePages.size() && codePages[run] == kNoCodePage;
                if (!FontCovers(f[kCharFont], c)) {
                    std::string name;
                    FindFontForChar(doc, c, f, name);
                    const int32_t charset = noCodePage || run >= codePages.size()
                                                ? kDefaultCharset
                                                : CodePageToCharset(codePages[run]);
                    f[kCharFont] = FontManager().FontIndex(name, charset, TFontManager::TShortening::No);
                    AppendObjectRecord(stream, kCharFont, static_cast<uint32_t>(f[kCharFont]));
                }
                if (noCodePage)
                    AppendObjectRecord(stream, kItemWideChar, c);
                else
                    stream.AppendByte(b);
                ++produced;
            }
        }
        if (wide && run < runEnds.size() && static_cast<size_t>(i + 1) >= runEnds[run]) {
            ++run;
            if (run < codePages.size() && codePages[run] != kNoCodePage) {
                setFaceCharset(codePages[run]);
                AppendObjectRecord(stream, kCharFont, static_cast<uint32_t>(f[kCharFont]));
            }
        }
    }
    if (produced == 0) {
        doc.LatestPostActions().Caret = doc.Caret;
        return;
    }
    AppendChangedItems(stream, f, doc.TypingAfterFormat);
    InsertContentAt(doc, stream, pos, flags | kInsertOwnFormats, doc.StoryOfParagraph(pos.Par), breaks);
}

// --- Deletion ---------------------------------------------------------------------

void ClipToCaret(const TDoc& doc, TFragment& f) {
    if (CompareTextPos(f.Start, doc.Caret) > 0)
        f.Start = doc.Caret;
    if (CompareTextPos(f.End, doc.Caret) > 0)
        f.End = doc.Caret;
}

bool DeleteText(TDoc& doc, const TCompoundFragment* selection, const TTextPos& start, uint16_t flags,
                const TTextPos& end) {
    TCompoundFragment oldSelection;
    oldSelection.Assign(doc.Selection);
    bool deleted = false;
    if (selection) {
        TCompoundFragment copy;
        copy.Assign(*selection);
        copy.Normalize();
        for (int32_t i = copy.Count() - 1; i >= 0; --i) {
            TFragment f = copy.Item(i);
            if (i < copy.Count() - 1 && deleted)
                ClipToCaret(doc, f);
            if (IsFragmentEmpty(f))
                continue;
            uint16_t fragmentFlags = flags;
            if (flags & kDeleteSmartOnWordBounds) {
                if (doc.IsOnWordBounds(f))
                    fragmentFlags |= kDeleteSmartSpacing;
                else
                    fragmentFlags &= static_cast<uint16_t>(~kDeleteSmartSpacing);
            }
            deleted |= DeleteRange(doc, f.Start, f.End, fragmentFlags);
        }
    } else {
        deleted = DeleteRange(doc, start, end, flags);
    }

    if ((!deleted && !doc.Flag(kFlagDropEmptyMarksAtCut)) || doc.Flag(kFlagSmartSpacing))
        return deleted;
    doc.Selection.Clear();
    doc.Selection.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
    doc.LatestPostActions().Selection.Clear();
    doc.LatestPostActions().Caret = doc.Caret;
    doc.MergePostActions();
    if (doc.Flag(kFlagDropEmptyMarksAtCut))
        ReapplyStyleAtCaret(doc);
    const TOperation* op = CurrentOperation(doc);
    if (!deleted && (!op || op->IsEmpty()))
        doc.Selection.Assign(oldSelection);
    return deleted;
}

void ReplaceRangeWithContent(TDoc& doc, const TTextPos& start, const TTextPos& end, int32_t flags,
                             int32_t breaks, const TMemory& stream) {
    TTextPos e = end;
    const int story = doc.StoryOfParagraph(start.Par);
    const int32_t last = doc.StoryLastParagraph(story);
    if (e.Par > last || (e.Par == last && e.Offset >= CharCount(doc, last))) {
        const bool wholeLast = (flags & kDeleteLastParMark) && story == kStoryMain && start.Offset == 0 &&
                               start.Par != doc.StoryFirstParagraph(story) &&
                               (doc.SectionCount() <= 1 || doc.SectionOfParagraph(start.Par).FirstPar != start.Par);
        if (!wholeLast)
            e = TTextPos{last, CharCount(doc, last) - 1, 0, 0};
    }
    doc.PushFlags(kFlagDeleteKeepsMarks);
    const bool keepMarks = doc.Flag(kFlagReplaceKeepsMarks);
    if (!keepMarks)
        BeginMarkCut(doc, start, e, TMarkCutMode::AllMarks);
    DeleteText(doc, nullptr, start, static_cast<uint16_t>(flags & ~kDeleteSmartSpacing), e);
    const TDeletionStartFormats formats = DeletionStartFormats()[&doc];
    doc.TypingAfterFormat = formats.Replacement;
    if (start.Offset == 0)
        doc.TypingBeforeFormat = formats.Replacement;
    doc.PushFlags(kFlagInsertKeepsMarks);
    InsertContentAt(doc, stream, start, flags, story, breaks);
    doc.PopFlags();
    doc.PopFlags();
    if (!keepMarks)
        EndMarkCut(doc, start, doc.Caret);
    doc.LatestPostActions().Selection.Clear();
}

// --- Smart spacing --------------------------------------------------------------------

TSmartSpacing AdjustSmartSpacing(TDoc& doc, const TTextPos& pos) {
    TSmartSpacing result;
    doc.LatestPostActions().Caret = pos;
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return result;
    doc.PushFlags(kFlagSmartSpacing);
    TWordContext context;
    ClassifyWordContext(doc, pos.Par, pos.Offset, context, nullptr);
    const bool wordBefore = context.Before == kContextClosing || context.Before == kContextWord;
    const bool wordAfter = context.After == kContextOpening || context.After == kContextWord;
    if (wordBefore && wordAfter) {
        if (!IsMarkItemAt(doc, pos.Par, pos.Offset)) {
            doc.PrepareTypingFormat(pos, TDoc::TTypingStart::Fresh);
            TMemory space;
            space.AppendByte(' ');
            InsertPlainText(doc, space, pos, 0);
            result.Inserted = 1;
        }
        doc.PopFlags();
        return result;
    }

    const TPar& par = doc.Par(pos.Par);
    const uint8_t* text = par.PlainText().Data();
    const int32_t n = par.CharCount();
    const int32_t offset = std::clamp(pos.Offset, 0, n);
    int32_t before = 0;
    while (offset - before > 0 && text[offset - before - 1] == ' ')
        ++before;
    int32_t after = 0;
    while (offset + after < n && text[offset + after] == ' ')
        ++after;
    if (before + after > 0) {
        TWordContext outer;
        ClassifyWordContext(doc, pos.Par, offset - before, outer, nullptr);
        const uint8_t classBefore = outer.Before;
        ClassifyWordContext(doc, pos.Par, offset + after, outer, nullptr);
        const uint8_t classAfter = outer.After;
        if ((classBefore == kContextClosing || classBefore == kContextWord) &&
            (classAfter == kContextOpening || classAfter == kContextWord)) {
            const bool twoSpaces = GetAutocorrectLangOptions(doc.LanguageAt(pos.Par, offset)).TwoSentSpcs;
            auto sentenceEnd = [&](int32_t at) {
                return at > 0 && (text[at - 1] == '.' || text[at - 1] == '!' || text[at - 1] == '?');
            };
            // Two spaces after a sentence both stay when the language allows them.
            if (before == 0)
                after = after == 2 && twoSpaces && sentenceEnd(offset) ? 0 : after - 1;
            else
                before = before == 2 && twoSpaces && sentenceEnd(offset - before) ? 0 : before - 1;
        }
    }
    if (before + after > 0 && !IsMarkItemAt(doc, pos.Par, offset - before) &&
        !IsMarkItemAt(doc, pos.Par, offset + after)) {
        DeleteText(doc, nullptr, TTextPos{pos.Par, offset - before, 0, 0}, 0,
                   TTextPos{pos.Par, offset + after, 0, 0});
        result.RemovedBefore = before;
        result.RemovedAfter = after;
    }
    doc.PopFlags();
    return result;
}

// --- Fonts for characters ------------------------------------------------------------------

void FindFontForChar(TDoc& doc, char16_t c, const TCharFormat& format, std::string& name) {
    name.clear();
    TFontManager& fm = FontManager();
    const int32_t registrySize = static_cast<int32_t>(fm.Registry().size());
    std::vector<int32_t> tried;
    auto tryEntry = [&](int32_t index) {
        if (index < 0 || index >= static_cast<int32_t>(fm.Registry().size()))
            return false;
        if (std::find(tried.begin(), tried.end(), index) != tried.end())
            return false;
        tried.push_back(index);
        if (!FontCovers(index, c))
            return false;
        name = fm.Entry(index).FaceName;
        return true;
    };
    if (tryEntry(format.Slot[kCharFont]))
        return;
    for (int32_t p = doc.ParCount() - 1; p >= 0; --p) {
        TStreamWalker walker(doc.Par(p).Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kCharFont && static_cast<int32_t>(e.Value) < registrySize &&
                tryEntry(static_cast<int32_t>(e.Value)))
                return;
    }
    auto tryName = [&](const std::string& face) {
        if (!CoversByName(face, c))
            return false;
        name = face;
        return true;
    };
    for (const char* face : {"Arial", "Times New Roman", "Arial Unicode MS", "Symbol"})
        if (tryName(face))
            return;
    for (const std::string& face : fm.FavouriteFonts())
        if (tryName(face))
            return;
    for (const TFontFamily& family : fm.Families())
        if (tryName(family.Name))
            return;
}

// --- Notes ------------------------------------------------------------------------

void ReorderNotes(TDoc& doc) {
    // An open mark cut has note marks out of the text: their order waits.
    if (doc.Flag(kFlagKeepNoteOrder) || MarkCutDepth(doc) > 0)
        return;
    for (int story : {kStoryFootnotes, kStoryEndnotes}) {
        if (doc.StoryCounts[story] == 0)
            continue;
        struct TNote {
            TObjectHandle Mark;
            TTextPos Reference;
        };
        const int32_t storyFirst = doc.StoryFirstParagraph(story);
        const int32_t storyLast = doc.StoryLastParagraph(story);
        std::vector<TNote> notes;
        const std::vector<TObjectHandle> marks = SortedMarks(doc);
        for (TObjectHandle handle : marks) {
            const TField* f = doc.Fields.Get(handle);
            if (!f || f->Kind != kFieldNote || f->StartPar < storyFirst || f->StartPar > storyLast)
                continue;
            TFragment reference;
            if (f->Reference == kNoObject || !MarkRange(doc, f->Reference, reference) ||
                doc.StoryOfParagraph(reference.Start.Par) != kStoryMain)
                continue;
            notes.push_back({handle, reference.Start});
        }
        std::stable_sort(notes.begin(), notes.end(), [](const TNote& a, const TNote& b) {
            return CompareTextPos(a.Reference, b.Reference) < 0;
        });
        int32_t target = storyFirst;
        for (const TNote& note : notes) {
            TFragment range;
            if (!MarkRange(doc, note.Mark, range))
                continue;
            const int32_t first = range.Start.Par;
            const int32_t count = range.End.Par - first + 1;
            if (first > target) {
                auto step = std::make_unique<TMoveParsOperation>(doc, first, count, target);
                step->Redo();
                AddSubOperation(doc, std::move(step));
                target += count;
            } else {
                target = first + count;
            }
        }
    }
}

// --- The engine's editing services ------------------------------------------------

void InstallPrimitiveEditingServices() {
    // The operation brackets are the undo list's.
    InstallEditingServices();
    TDocEditingServices& e = DocEditingServices();
    e.InsertPlainText = [](TDoc& doc, const std::string& text, const TTextPos& pos) {
        TMemory memory;
        memory.Append(text.data(), static_cast<int32_t>(text.size()));
        doc.PrepareTypingFormat(pos, TDoc::TTypingStart::Fresh);
        InsertPlainText(doc, memory, pos, 0);
    };
    e.DeleteText = [](TDoc& doc, const TFragment& range) { DeleteText(doc, nullptr, range.Start, 0, range.End); };
    RecordSeams({"TDocEditingServices.InsertPlainText", "TDocEditingServices.DeleteText"});
}
