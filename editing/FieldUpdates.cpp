/*
 * Works out what fields show and puts new results into the text as undoable steps. RunUpdate does
 * it in phases: it collects the field handles in the given fragments, asks EvaluateField for each
 * result while the text is still untouched, drops records that would change nothing or lie inside
 * another, and lets ApplyRecord change the text from the back to the front. Page values come from
 * the layout, so it is renewed first where needed. Fields in headers and footers read stored
 * counts instead, which RefreshDependentFields measures and freezes before laying out again.
 */
#include "editing/FieldUpdates.h"

#include "document/Document.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "editing/Bookmarks.h"
#include "editing/EditOperations.h"
#include "editing/FieldSteps.h"
#include "editing/FormatCommands.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Statistics.h"
#include "editing/TextSteps.h"
#include "editing/Typing.h"
#include "foundation/base/DateTime.h"
#include "foundation/base/Seams.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/NumberText.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace {

TFieldTypeSet MakeSet(std::initializer_list<int> types) {
    TFieldTypeSet set;
    for (int t : types)
        set.set(static_cast<size_t>(t));
    return set;
}

// What one document keeps between updates: the counts frozen while headers
// and footers are laid out, and the guard against a refresh inside a refresh.
struct TFieldState {
    bool CountsFrozen = false;
    bool Refreshing = false;
    // Page counts in section order: section number n is at index n - 1. RefreshDependentFields
    // fills it before freezing, and header fields read it later too.
    std::vector<int32_t> SectionPages;
    // Counted once per update pass.
    std::optional<TStatisticsCounts> PassCounts;
};

// The state lives beside the documents, keyed by address. The observer, registered on the first
// call, erases a document's entry when it is destroyed; otherwise a later document at the same
// address would inherit old counts. The observer calls States() itself, which needs both statics
// to be set up already, so it must not run during its own registration.
std::unordered_map<const TDoc*, TFieldState>& States() {
    static std::unordered_map<const TDoc*, TFieldState> states;
    static const bool observing = [] {
        TDoc::AddDestroyObserver([](TDoc& doc) { States().erase(&doc); });
        return true;
    }();
    (void)observing;
    return states;
}

// The entry is made on first use. Callers may hold the reference across further calls, since an
// unordered_map does not move its elements when it grows.
TFieldState& StateOf(const TDoc& doc) { return States()[&doc]; }

std::u16string Widen(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    // Reading bytes as unsigned keeps 0xE9 at 0x00E9; a signed char would be widened to 0xFFE9.
    for (unsigned char c : text)
        out.push_back(c);
    return out;
}

// Switches are compared without regard to case.
bool HasSwitch(const std::string& instruction, char letter) {
    // The letter must be passed in lower case. A switch counts when a space or the end follows it,
    // so \p is found at the end of an instruction but not at the start of \pt.
    for (size_t i = 0; i + 1 < instruction.size(); ++i)
        if (instruction[i] == '\\' && std::tolower(static_cast<unsigned char>(instruction[i + 1])) == letter &&
            (i + 2 == instruction.size() || instruction[i + 2] == ' '))
            return true;
    return false;
}

bool InHeadersFooters(const TDoc& doc, int32_t par) {
    return par >= 0 && par < doc.ParCount() && doc.StoryOfParagraph(par) == kStoryHeadersFooters;
}

TFragment MainText(const TDoc& doc) {
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    return TFragment{{0, 0, 0, 0}, {last, doc.Par(last).CharCount() - 1, 0, 0}};
}

const TPage* PageOf(const TDoc& doc, int32_t index) {
    return index >= 0 && index < doc.PageCount() ? doc.Pages[static_cast<size_t>(index)].get() : nullptr;
}

int32_t FirstPageOfSection(TDoc& doc, const TSection& section) {
    const TPar& par = doc.Par(section.FirstPar);
    for (const auto& line : par.Lines)
        if (TPage* page = line->Page)
            return page->PageIndex;
    // With no line of the first paragraph on a page, the result is one past the last page, which
    // makes SectionPages return 0.
    return doc.PageCount();
}

int32_t LastPageOfSection(TDoc& doc, const TSection& section) {
    // Paragraphs without a page are passed over from the end; -1 means that none has one.
    for (int32_t p = section.LastPar; p >= section.FirstPar; --p) {
        const TPar& par = doc.Par(p);
        for (auto it = par.Lines.rbegin(); it != par.Lines.rend(); ++it)
            if (TPage* page = (*it)->Page)
                return page->PageIndex;
    }
    return -1;
}

int32_t SectionNumber(TDoc& doc, const TSection& section) {
    const auto& ranges = doc.SectionRanges();
    const auto it = std::find(ranges.begin(), ranges.end(), &section);
    return it == ranges.end() ? 1 : static_cast<int32_t>(it - ranges.begin()) + 1;
}

int32_t SectionPages(TDoc& doc, const TSection& section) {
    const int32_t first = FirstPageOfSection(doc, section);
    const int32_t last = LastPageOfSection(doc, section);
    return last < first ? 0 : last - first + 1;
}

// The section a field is evaluated for: the page's while a header or footer is laid out.
TSection& CurrentSection(TDoc& doc, const TField& field) {
    if (doc.FieldPageSection && doc.Flag(kFlagHeaderFooterLayout))
        return *doc.FieldPageSection;
    // Outside layout a header or footer field belongs to no particular page, so it is evaluated
    // for the document's first section.
    if (InHeadersFooters(doc, field.StartPar))
        return doc.SectionOfParagraph(0);
    return doc.SectionOfParagraph(std::min(field.StartPar, doc.StoryLastParagraph(kStoryMain)));
}

bool Qualifies(TDoc& doc, int32_t par, int32_t style, bool numbering) {
    TPar& p = doc.Par(par);
    if (p.Format[kParStyle] != style)
        return false;
    if (numbering)
        return !p.ListNumberText().empty();
    return p.CharCount() > 1;
}

// Looks for a paragraph of the named style, nearest first. During header layout that means the
// page itself, then the text before it, then the text after it. Say a page holds paragraphs 10 to
// 14 and the style is on 3, 11 and 13: the result is 11, or 13 when the instruction asks for a
// search from the bottom. Without those two it is 3, and failing that the first from 15 on. A
// field in the main text looks back from the paragraph before its own, then forward.
std::u16string StyleRefResult(TDoc& doc, const TField& field, bool inHeaderLayout) {
    int32_t style = -1;
    bool numbering = false;
    std::string name;
    const TDocStyleNames names(*doc.Styles);
    const bool fromBottom = ParseStyleRefField(names, field.Instruction, style, numbering, name);
    const int32_t lastMain = doc.StoryLastParagraph(kStoryMain);
    int32_t found = -1;
    int32_t reference = std::min(field.EndPar, lastMain);
    auto backward = [&](int32_t from) {
        for (int32_t p = std::min(from, lastMain); p >= 0 && found < 0; --p)
            if (Qualifies(doc, p, style, numbering))
                found = p;
    };
    if (style >= 0) {
        if (inHeaderLayout) {
            const TPage* page = PageOf(doc, doc.FieldPageNumber - 1);
            // A page without main text is treated as if it stood at the end of the previous page's
            // text, or of the whole main story when that page has none either.
            if (!page || page->MainLines.empty()) {
                const TPage* previous = PageOf(doc, doc.FieldPageNumber - 2);
                reference = previous && !previous->MainLines.empty() ? previous->MainLines.back()->Par->Index : lastMain;
                backward(reference);
            } else {
                const int32_t first = page->MainLines.front()->Par->Index;
                const int32_t last = page->MainLines.back()->Par->Index;
                reference = last;
                if (fromBottom) {
                    for (int32_t p = last; p >= first && found < 0; --p)
                        if (Qualifies(doc, p, style, numbering))
                            found = p;
                } else {
                    for (int32_t p = first; p <= last && found < 0; ++p)
                        if (Qualifies(doc, p, style, numbering))
                            found = p;
                }
                if (found < 0)
                    backward(first - 1);
            }
        } else if (!InHeadersFooters(doc, field.StartPar)) {
            backward(field.StartPar - 1);
        }
        for (int32_t p = reference + 1; p <= lastMain && found < 0; ++p)
            if (Qualifies(doc, p, style, numbering))
                found = p;
    }
    std::u16string result;
    if (found >= 0) {
        TPar& par = doc.Par(found);
        if (numbering) {
            result = par.ListNumberText();
            // Trailing periods, spaces and control characters go, so a number of 2.1. followed by
            // a tab becomes 2.1.
            while (!result.empty() && (result.back() == u'.' || result.back() < 32 || result.back() == u' '))
                result.pop_back();
        } else {
            TFragment range{{found, 0, 0, 0}, {found, par.CharCount() - 1, 0, 0}};
            doc.FragmentTextW(range, TDoc::TLineMode::Normal, result);
        }
    }
    if (!result.empty())
        return result;
    if (numbering && found >= 0)
        return Widen("The closest paragraph with style \"" + name + "\" does not include numbering!");
    return Widen("No paragraph with style \"" + name + "\" could be found!");
}

std::u16string PageRefResult(TDoc& doc, TObjectHandle handle, const TField& field) {
    bool hyperlink = false, relative = false;
    std::string name;
    ParsePageRefField(field.Instruction, hyperlink, relative, name);
    TFragment target;
    if (!MarkRange(doc, FindBookmarkByName(doc, name), target))
        return u"?";
    const int32_t page = PageIndexOfPosition(doc, target.Start);
    // The target has no page yet: the field shows a question mark for now, and the stale flag
    // records that its value is unsettled.
    if (page < 0) {
        doc.SetFlag(kFlagFieldsStale, true);
        return u"?";
    }
    TSection& section = doc.SectionOfParagraph(std::min(target.Start.Par, doc.StoryLastParagraph(kStoryMain)));
    const std::u16string number = field.FormatNumber(PageNumberOfPage(doc, page, section), section.PageNumberFormat);
    if (!relative)
        return number;
    TFragment own;
    // A relative reference says above or below when target and field share a page, by their order
    // in the text. A field in a header or footer has no such order, so it gets the page form, such
    // as "on page 7".
    if (!InHeadersFooters(doc, field.StartPar) && MarkRange(doc, handle, own) &&
        PageIndexOfPosition(doc, own.Start) == page)
        return CompareTextPos(target.Start, own.Start) < 0 ? u"above" : u"below";
    return u"on page " + number;
}

std::u16string NoteRefResult(TDoc& doc, const TField& field, TField_UpdatedValue_Info& info) {
    const TObjectHandle note = field.FindReferencedNote(doc.Fields, MarkServicesFor(doc));
    const TField* reference = note != kNoObject ? doc.LocatedField(note) : nullptr;
    if (!reference)
        return u"Note reference not found!";
    TFragment range;
    const bool located = MarkRange(doc, note, range);
    bool hyperlink = false, noteFormat = false;
    std::string name;
    ParseNoteRefField(field.Instruction, hyperlink, noteFormat, name);
    // The format of the mark's first character goes into info, and ApplyRecord later sets it on
    // the result.
    if (noteFormat && located)
        doc.CharFormatInParagraph(range.Start.Par, range.Start.Offset + 1, info.Format);
    // Automatic notes carry their number as text. A custom mark is read from the document as the
    // first character of the note's range; an empty range gives an empty result.
    if (reference->Automatic)
        return Widen(reference->NumberText);
    if (!located)
        return {};
    std::u16string text;
    doc.FragmentTextW(range, TDoc::TLineMode::Normal, text);
    return text.substr(0, 1);
}

std::u16string FileSizeResult(const TDoc& doc, const TField& field) {
    std::error_code error;
    uint64_t size = doc.FileName.empty() ? 0 : std::filesystem::file_size(doc.FileName, error);
    if (error)
        size = 0;
    // The test for m comes first and wins when both switches are present. Division cuts off:
    // 3500000 bytes give 3 with m and 3417 with k.
    if (HasSwitch(field.Instruction, 'm'))
        size /= 1048576;
    else if (HasSwitch(field.Instruction, 'k'))
        size /= 1024;
    return field.FormatNumber(static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX)), kFormatArabic);
}

TStatisticsCounts MainTextCounts(TDoc& doc) {
    TFieldState& state = StateOf(doc);
    // Several fields in one pass share a single count. RunUpdate clears it before and after,
    // because applying results changes the text that was counted.
    if (!state.PassCounts)
        state.PassCounts = CountStatistics(doc, MainText(doc));
    return *state.PassCounts;
}

} // namespace

const TFieldTypeSet& StandardFieldTypes() {
    static const TFieldTypeSet set = MakeSet({10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37,
                                              65, 66, 69, 72});
    return set;
}

// Asking for a type in this set makes RunUpdate lay the pages out first, and leave draft view for
// that time.
const TFieldTypeSet& PageDependentFieldTypes() {
    static const TFieldTypeSet set = MakeSet({10, 26, 37, 66, 72});
    return set;
}

const TFieldTypeSet& StatisticsFieldTypes() {
    static const TFieldTypeSet set = MakeSet({27, 28});
    return set;
}

int32_t PageIndexOfPosition(TDoc& doc, const TTextPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return -1;
    const TPar& par = doc.Par(pos.Par);
    // The holder becomes the last line starting at or before the offset: with lines starting at 0,
    // 40 and 85, offset 60 lies in the second.
    const TLine* holder = nullptr;
    for (const auto& line : par.Lines) {
        if (line->FirstChar > pos.Offset)
            break;
        holder = line.get();
    }
    if (!holder)
        return -1;
    const TPage* page = holder->Page;
    return page ? page->PageIndex : -1;
}

// Page numbering runs on from the nearest section, this one or an earlier one, that sets its own
// start. If that section begins at page index 4 with number 1, page index 6 is numbered 1 + (6 -
// 4) = 3. Without such a section the number is the index plus one, here 7.
int32_t PageNumberOfPage(TDoc& doc, int32_t pageIndex, const TSection& section) {
    doc.RebuildSectionRanges();
    const auto& ranges = doc.SectionRanges();
    auto it = std::find(ranges.begin(), ranges.end(), &section);
    if (it == ranges.end())
        return pageIndex + 1;
    for (;; --it) {
        const TSection& s = **it;
        if (s.PageNumberStart >= 0)
            return s.PageNumberStart + (pageIndex - FirstPageOfSection(doc, s));
        if (it == ranges.begin())
            break;
    }
    return pageIndex + 1;
}

// Computes the result without changing the text; info receives the language and, for a note
// reference, a format. A handle with no located field gives an empty result. The two paths that
// return RangeText leave early, past the case switches and the length limit, so the present text
// comes back as it is.
std::u16string EvaluateField(TDoc& doc, TObjectHandle handle, TField_UpdatedValue_Info& info) {
    TField* field = doc.LocatedField(handle);
    if (!field)
        return {};
    if (doc.Flag(kFlagRestoringFields))
        return field->RangeText;
    const bool headerLayout = doc.Flag(kFlagHeaderFooterLayout) && doc.FieldPageSection;
    const bool inHeaders = InHeadersFooters(doc, field->StartPar);
    TFieldState& state = StateOf(doc);
    const TOptions& options = Options();
    const bool preview = doc.Flag(kFlagRendersPreview);
    const int32_t language = doc.LanguageAt(field->StartPar, field->StartOffset + 1);
    info.Language = language;
    std::u16string result;
    bool cased = false; // number results apply the case switches themselves
    switch (field->Type) {
    case kFieldTypeStyleRef:
        result = StyleRefResult(doc, *field, headerLayout);
        break;
    case kFieldTypeTitle: result = Widen(doc.Props.Title); break;
    case kFieldTypeSubject: result = Widen(doc.Props.Subject); break;
    case kFieldTypeKeywords: result = Widen(doc.Props.Keywords); break;
    case kFieldTypeComments: result = Widen(doc.Props.Comments); break;
    case kFieldTypeAuthor:
        result = Widen(preview ? options.General.UsrName : doc.Props.Author);
        break;
    case kFieldTypeLastSavedBy: {
        // When no last writer is recorded, a document with a file name falls back on its author;
        // one without stays empty here.
        std::string name = doc.Props.LastSavedBy;
        if (name.empty() && !doc.FileName.empty())
            name = doc.Props.Author;
        result = Widen(preview ? options.General.UsrName : name);
        break;
    }
    case kFieldTypeCreateDate:
        result = field->FormatDateTime(language, doc.Props.Created != 0 ? doc.Props.Created : doc.CreationTime);
        break;
    case kFieldTypeSaveDate: result = field->FormatDateTime(language, doc.Props.Saved); break;
    case kFieldTypePrintDate: result = field->FormatDateTime(language, doc.Props.Printed); break;
    case kFieldTypeDate:
    case kFieldTypeTime: result = field->FormatDateTime(language, Now()); break;
    case kFieldTypeNumPages: {
        // Header and footer fields take the stored count, since they can be evaluated while the
        // layout is still under way.
        const int32_t pages = state.CountsFrozen || inHeaders ? doc.FieldPageCount : doc.PageCount();
        result = field->FormatNumber(pages, kFormatArabic);
        cased = true;
        break;
    }
    case kFieldTypeNumWords:
    case kFieldTypeNumChars: {
        int32_t n = 0;
        if (inHeaders) {
            n = field->Type == kFieldTypeNumWords ? doc.FieldWordCount : doc.FieldCharCount;
        } else {
            const TStatisticsCounts counts = MainTextCounts(doc);
            n = field->Type == kFieldTypeNumWords ? counts.Words : counts.CharsWithoutSpaces;
        }
        result = field->FormatNumber(n, kFormatArabic);
        cased = true;
        break;
    }
    case kFieldTypeFileName: {
        const std::string name = HasSwitch(field->Instruction, 'p')
                                     ? doc.FileName
                                     : std::filesystem::path(doc.FileName).filename().string();
        result = Widen(name);
        break;
    }
    case kFieldTypePage: {
        // FieldPageNumber counts from 1, the index from 0. Outside header layout the page is the
        // one holding the field's end; if that is not laid out yet, the index stays below 0 and
        // the result is a question mark.
        int32_t pageIndex = headerLayout ? doc.FieldPageNumber - 1 : -1;
        TSection* section = headerLayout ? doc.FieldPageSection : nullptr;
        if (!headerLayout) {
            TFragment range;
            if (MarkRange(doc, handle, range))
                pageIndex = PageIndexOfPosition(doc, range.End);
            section = &CurrentSection(doc, *field);
        }
        if (pageIndex < 0) {
            doc.SetFlag(kFlagFieldsStale, true);
            result = u"?";
            break;
        }
        result = field->FormatNumber(PageNumberOfPage(doc, pageIndex, *section), section->PageNumberFormat);
        cased = true;
        break;
    }
    case kFieldTypePageRef:
        result = PageRefResult(doc, handle, *field);
        cased = true;
        break;
    case kFieldTypeSection:
        result = field->FormatNumber(SectionNumber(doc, CurrentSection(doc, *field)), kFormatArabic);
        cased = true;
        break;
    case kFieldTypeSectionPages: {
        TSection& section = CurrentSection(doc, *field);
        int32_t pages = SectionPages(doc, section);
        if (state.CountsFrozen || inHeaders) {
            // The section number starts at 1, so the index is not negative; a section added since
            // the counts were taken keeps the measured value.
            const int32_t n = SectionNumber(doc, section) - 1;
            if (n < static_cast<int32_t>(state.SectionPages.size()))
                pages = state.SectionPages[static_cast<size_t>(n)];
        }
        result = field->FormatNumber(pages, kFormatArabic);
        cased = true;
        break;
    }
    case kFieldTypeFileSize:
        result = FileSizeResult(doc, *field);
        cased = true;
        break;
    case kFieldTypeNoteRef:
        result = NoteRefResult(doc, *field, info);
        break;
    default:
        // Types without a rule keep what they show.
        return field->RangeText;
    }
    if (!cased)
        result = field->ApplyCaseSwitches(result);
    if (result.size() > kMaxFieldResult)
        result.resize(kMaxFieldResult);
    return result;
}

// --- Update ---------------------------------------------------------------------------

namespace {

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Header and footer fields are updated only when their result is plain text
// within one paragraph: anything else would be torn apart by the replacement.
bool IsPlainHeaderFooterResult(TDoc& doc, TObjectHandle handle, const TFragment& range) {
    if (range.Start.Par != range.End.Par)
        return false;
    const TPar& par = doc.Par(range.Start.Par);
    for (int32_t i = range.Start.Offset; i < range.End.Offset && i < par.CharCount(); ++i) {
        const uint8_t c = par.PlainText().Data()[i];
        if ((c >= kCodeParEnd && c <= kCodeRowEnd) || c == kCodePicture || c == kCodeOleObject)
            return false;
    }
    const int32_t from = par.StreamOffsetOfChar(range.Start.Offset);
    const int32_t to = par.StreamOffsetOfChar(range.End.Offset);
    TStreamWalker walker(par.Stream, from);
    TStreamElement e;
    // Another mark's item strictly between start and end rules the field out; the field's own
    // items and those right at the start are let through.
    while (walker.Next(e) && e.Offset < to)
        if (e.IsItem && IsRangeMarkKind(e.Kind) && e.Value != handle && e.Offset > from)
            return false;
    return true;
}

void CollectFields(TDoc& doc, const TFragment& fragment, const TFieldTypeSet& types,
                   std::vector<TObjectHandle>& out) {
    int32_t first = -1, last = -1;
    FindMarkWindow(doc, fragment, first, last);
    if (first < 0)
        return;
    const std::vector<TObjectHandle> sorted = SortedMarks(doc);
    // Going from the last mark to the first puts later fields ahead in the list, an order that
    // RunUpdate relies on when it applies results.
    for (int32_t i = last; i >= first; --i) {
        const TObjectHandle h = sorted[static_cast<size_t>(i)];
        const TField* f = doc.Fields.Get(h);
        if (!f || f->Kind != kFieldOrdinary || f->Type >= types.size() || !types.test(f->Type))
            continue;
        TFragment range;
        if (!MarkRange(doc, h, range))
            continue;
        // At least one character in common (an empty field at a caret counts).
        const bool empty = IsFragmentEmpty(fragment);
        // For a field at 5 to 9, a selection from 9 to 12 only touches it and does not count,
        // while a caret at 9 does.
        const bool overlaps = empty ? CompareTextPos(range.Start, fragment.Start) <= 0 &&
                                          CompareTextPos(fragment.Start, range.End) <= 0
                                    : CompareTextPos(range.Start, fragment.End) < 0 &&
                                          CompareTextPos(fragment.Start, range.End) < 0;
        const bool emptyField = IsFragmentEmpty(range) && IsPosInFragment(range.Start, fragment);
        if (!overlaps && !emptyField)
            continue;
        // Two fragments can meet the same field; a second record would replace its text twice.
        if (std::find(out.begin(), out.end(), h) != out.end())
            continue;
        if (InHeadersFooters(doc, range.Start.Par) && !IsPlainHeaderFooterResult(doc, h, range))
            continue;
        out.push_back(h);
    }
}

// Replaces a field's text in one of two ways. A plain result of equal length overwrites the
// characters in place, and the marks stay where they are. Otherwise both marks are taken out, the
// text is replaced and formatted where needed, and the marks are set again around the new text.
// The range is looked up anew, because earlier records may have moved it.
void ApplyRecord(TDoc& doc, TField_UpdatedValue_Info& r) {
    TFragment range;
    if (!doc.Fields.Get(r.Field) || !MarkRange(doc, r.Field, range))
        return;
    const TTextPos caret = doc.Caret;
    if (r.SimpleReplace && range.Start.Par == range.End.Par) {
        std::string chars;
        // The narrowing loses nothing: SimpleReplace holds only for ASCII letters and digits.
        for (char16_t c : r.Result)
            chars.push_back(static_cast<char>(c));
        auto step = std::make_unique<TFastReplaceTextOperation>(doc, range.Start.Par, range.Start.Offset, chars);
        step->Redo();
        AddSubOperation(doc, std::move(step));
        MarkMarksIndexDirty(doc);
        return;
    }
    RecordMarkItemStep(doc, r.Field, range.End.Par, range.End.Offset, true, TMarkItemMode::Remove, 0);
    RecordMarkItemStep(doc, r.Field, range.Start.Par, range.Start.Offset, false, TMarkItemMode::Remove, 0);
    TCharFormat first;
    doc.CharFormatInParagraph(range.Start.Par, range.Start.Offset + 1, first);
    bool formatSet = false;
    // Slots that already match the first character are set back to undefined, so formatSet tells
    // whether a real change is asked for.
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
        if (r.Format[slot] == first[slot])
            r.Format[slot] = kUndefinedAttr;
        formatSet |= r.Format[slot] != kUndefinedAttr;
    }
    TMemory text;
    for (char16_t c : r.Result)
        text.AppendWord(c);
    doc.PushFlags(kFlagPlainInsert);
    doc.PushFlags(kFlagReplaceKeepsHyperlink);
    ReplaceRangeWithText(doc, range.Start, range.End, kInsertUtf16, text);
    doc.PopFlagsN(2);
    // This sum holds only because RunUpdate cuts a result at its first line end, which keeps it in
    // the starting paragraph.
    const TTextPos end{range.Start.Par, range.Start.Offset + static_cast<int32_t>(r.Result.size()), 0, 0};
    // A moved end or a requested format needs a format step. With no format requested, the old
    // first character's format is laid over the whole result, so it looks uniform.
    if (formatSet || CompareTextPos(end, range.End) != 0) {
        TCharFormat apply = r.Format;
        if (!formatSet)
            apply = first;
        const TFragment fresh{range.Start, end};
        TCompoundFragment none;
        FormatFont(doc, &none, &fresh, apply, 0);
    }
    RecordMarkItemStep(doc, r.Field, range.Start.Par, range.Start.Offset, false, TMarkItemMode::Insert, kSlotLast);
    RecordMarkItemStep(doc, r.Field, end.Par, end.Offset, true, TMarkItemMode::Insert, kSlotLast);
    // A caret after the field moves with its change of length.
    TTextPos moved = caret;
    // With a field at 5 to 8 and a result of 5 characters, end is 10, so a caret at 20 goes to 22.
    // A caret inside the field keeps its offset.
    if (caret.Par == range.End.Par && caret.Offset >= range.End.Offset)
        moved.Offset += end.Offset - range.End.Offset;
    doc.Caret = moved;
}

bool RunUpdate(TDoc& doc, const TCompoundFragment& fragments, const TFieldTypeSet& types) {
    const bool headerLayout = doc.Flag(kFlagHeaderFooterLayout);
    const bool stored = doc.Flag(kFlagRestoringFields);
    const bool pageDependent = (types & PageDependentFieldTypes()).any();
    // Draft view is left for the time of the update because page values need laid-out pages.
    // Header layout and the restoring of stored values do without the switch.
    const bool switchView = doc.ViewMode == kViewDraft && pageDependent && !headerLayout && !stored;
    const platform::TPoint scroll = doc.ScrollPos;
    if (switchView) {
        // These five flags are popped together at the end, after the draft view is back.
        doc.PushFlags(kFlagNoControlsLayout);
        doc.PushFlags(kFlagNoScrollApply);
        doc.PushFlags(kFlagScrollSilently);
        doc.PushFlags(kFlagNoRepaintAfterZoom);
        doc.PushFlags(kFlagNoProgress);
        doc.SetFlag(kFlagPagesLaidOut, false);
        doc.ViewMode = kViewPrintLayout;
        doc.FreeLayout();
    }
    if (pageDependent && !headerLayout && !stored)
        doc.RepaginateAll();

    TFieldState& state = StateOf(doc);
    state.PassCounts.reset();
    const TTextPos caretBefore = doc.Caret;
    TCompoundFragment selectionBefore;
    selectionBefore.Assign(doc.Selection);

    std::vector<TObjectHandle> fields;
    for (int32_t i = fragments.Count() - 1; i >= 0; --i)
        CollectFields(doc, fragments.Item(i), types, fields);
    std::vector<TField_UpdatedValue_Info> records;
    for (TObjectHandle h : fields) {
        TField_UpdatedValue_Info info;
        info.Field = h;
        ResetCharFormat(info.Format);
        if (!MarkRange(doc, h, info.Range))
            continue;
        // Results are worked out before the text changes, so no field is computed from another's
        // new value in the same pass.
        std::u16string result = EvaluateField(doc, h, info);
        // Text from the first line or paragraph end on is cut: a title of two lines shows its
        // first.
        const size_t mark = result.find_first_of(u"\r\n\x2029");
        if (mark != std::u16string::npos)
            result.resize(mark);
        if (result.empty())
            result = u"(None)";
        std::u16string present;
        doc.FragmentTextMulti(info.Range, TDoc::TLineMode::Normal, present);
        bool formatAsked = false;
        if (!IsFragmentEmpty(info.Range)) {
            TCharFormat first;
            doc.CharFormatInParagraph(info.Range.Start.Par, info.Range.Start.Offset + 1, first);
            for (int slot = 0; slot < kCharSlotCount; ++slot)
                formatAsked |= info.Format[slot] != kUndefinedAttr && info.Format[slot] != first[slot];
        }
        // An unchanged field gets no record, so it adds no undo step.
        if (result == present && !formatAsked)
            continue;
        info.Result = std::move(result);
        // Turning 12 into 15 can be done in place; 9 into 10 changes the length and A-1 into A-2
        // has a hyphen, so both take the longer way.
        info.SimpleReplace = present.size() == info.Result.size() &&
                             std::all_of(present.begin(), present.end(), IsAsciiAlnum) &&
                             std::all_of(info.Result.begin(), info.Result.end(), IsAsciiAlnum);
        records.push_back(std::move(info));
    }
    // An inner field inside a field being replaced goes with the outer result.
    std::vector<TField_UpdatedValue_Info> kept;
    for (size_t i = 0; i < records.size(); ++i) {
        bool nested = false;
        for (size_t j = 0; j < records.size() && !nested; ++j) {
            if (i == j)
                continue;
            const TFragment& inner = records[i].Range;
            const TFragment& outer = records[j].Range;
            // With an outer field at 0 to 20, an inner one at 5 to 9 is dropped, as its text
            // disappears with the outer replacement. Two fields with the same start both stay.
            nested = CompareTextPos(outer.Start, inner.Start) < 0 && CompareTextPos(inner.Start, outer.End) < 0 &&
                     CompareTextPos(inner.End, outer.End) <= 0;
        }
        if (!nested)
            kept.push_back(std::move(records[i]));
    }
    if (!kept.empty() && headerLayout) {
        const TFragment span = fragments.GetSpan();
        SetMarksRebuildRange(doc, span.Start.Par, span.End.Par);
    }
    // Records were collected last fragment first, each from the last field
    // back: applying in that order keeps the earlier ranges valid. A result
    // within one paragraph changes no other paragraph, so the marks index
    // rescans only that one meanwhile.
    bool partial = false;
    // Gives the marks index its full range back. Calling it when nothing was narrowed does
    // nothing, which lets the loop and the error path call it without a test.
    auto wholeAgain = [&] {
        if (!partial)
            return;
        SetMarksRebuildRange(doc, kUndefinedAttr, kSlotLast);
        MarkMarksIndexDirty(doc);
        partial = false;
    };
    try {
        for (TField_UpdatedValue_Info& r : kept) {
            TFragment range;
            const bool onePar = !headerLayout && MarkRange(doc, r.Field, range) && range.Start.Par == range.End.Par;
            if (!onePar)
                wholeAgain();
            else {
                SetMarksRebuildRange(doc, range.Start.Par, range.Start.Par);
                partial = true;
            }
            ApplyRecord(doc, r);
            // The paragraph's last changes are read before the range moves on.
            if (partial)
                RebuildMarksIndex(doc);
        }
    } catch (...) {
        wholeAgain();
        throw;
    }
    wholeAgain();
    state.PassCounts.reset();

    if (!kept.empty() && !doc.Flag(kFlagFieldsKeepSelection)) {
        TPostActions& latest = doc.LatestPostActions();
        // The operation's end state gets the caret after the update and the selection from before
        // it. A mere caret follows the new caret position instead, since the old one may be out of
        // date.
        latest.Caret = doc.Caret;
        latest.Selection.Assign(selectionBefore);
        if (selectionBefore.IsCaretOnly())
            latest.Selection.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
        doc.MergePostActions();
    } else if (kept.empty()) {
        doc.Caret = caretBefore;
    }
    if (switchView) {
        doc.ViewMode = kViewDraft;
        doc.FreeLayout();
        doc.PopFlagsN(5);
        doc.ScrollPos = scroll;
    }
    return !kept.empty();
}

} // namespace

// A given range wins over the fragments, and with neither the current selection is used.
bool UpdateFields(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                  const TFieldTypeSet& types) {
    TCompoundFragment work;
    if (range)
        work.SetSingle(range->Start.Par, range->Start.Offset, range->End.Par, range->End.Offset);
    else
        work.Assign(fragments ? *fragments : doc.Selection);
    return RunUpdate(doc, work, types);
}

// Types one placeholder character and wraps the field around it. The result is not computed here,
// so the field shows the placeholder until an update runs. Returns the handle of the new field.
TObjectHandle InsertField(TDoc& doc, uint8_t type, const std::string& argument) {
    TMemory placeholder;
    placeholder.AppendByte(type == kFieldTypeNumWords ? 'a' : '?');
    doc.PushFlags(kFlagPlainInsert);
    InputText(doc, placeholder, 0);
    doc.PopFlags();
    const TTextPos caret = doc.Caret;
    doc.Selection.SetSingle(caret.Par, caret.Offset, caret.Par, caret.Offset);
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = type;
    field->Instruction = FieldTypeKeyword(type);
    if (!argument.empty())
        field->Instruction += " " + argument;
    const TObjectHandle handle = doc.Fields.Add(std::move(field));
    TMarkItemChange changes[2];
    // The caret stands behind the placeholder: typed at offset 7 it leaves the caret at 8, so the
    // start mark goes to 7 and the end mark to 8.
    changes[0] = {handle, caret.Par, caret.Offset - 1, false, TMarkItemMode::Insert, kSlotLast, 0};
    changes[1] = {handle, caret.Par, caret.Offset, true, TMarkItemMode::Insert, 0, 0};
    // Both items in one step, so that undo takes them out together.
    auto step = std::make_unique<TMarkItemsOperation>(doc, changes, true);
    step->Redo();
    AddSubOperation(doc, std::move(step));
    TPostActions& latest = doc.LatestPostActions();
    latest.Caret = caret;
    latest.Selection.SetSingle(caret.Par, caret.Offset, caret.Par, caret.Offset);
    doc.MergePostActions();
    return handle;
}

void ChangeMarkText(TDoc& doc, TObjectHandle mark, const std::string& text) {
    TField* f = doc.Fields.Get(mark);
    if (!f || f->Instruction == text)
        return;
    // The step starts out holding the new text; running it swaps that in and leaves the old text
    // inside for Undo.
    auto step = std::make_unique<TEditFieldOperation>(doc, mark, text);
    step->Redo();
    AddSubOperation(doc, std::move(step));
}

void ChangeFieldProperties(TDoc& doc, const std::vector<TObjectHandle>& fields, uint8_t type,
                           const std::vector<std::string>& arguments) {
    // Going backwards keeps the positions of earlier fields unaffected by the new lengths, given a
    // list in document order.
    for (size_t i = fields.size(); i-- > 0;) {
        if (!doc.Fields.Get(fields[i]))
            continue;
        std::string instruction = FieldTypeKeyword(type);
        if (i < arguments.size() && !arguments[i].empty())
            instruction += " " + arguments[i];
        auto step = std::make_unique<TChangeFieldPropsOperation>(doc, fields[i], type, instruction);
        step->Redo();
        AddSubOperation(doc, std::move(step));
        TFragment range;
        // The step changed the type and instruction but not the shown text; this brings the text
        // up to date, for the new type only.
        if (MarkRange(doc, fields[i], range))
            UpdateFields(doc, nullptr, &range, MakeSet({type}));
    }
}

void RemoveFields(TDoc& doc, const std::vector<TObjectHandle>& fields) {
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        RemoveMark(doc, *it);
}

void UpdateFieldsInSelection(TDoc& doc) {
    doc.RepaginateAll();
    TUpdateFieldsArgs args;
    TFragment body = doc.BodyRange();
    // Without a selection the body range is passed. Otherwise Range is left at its default, and a
    // null range makes UpdateFields take the selection. The pointer refers to a local, so body
    // must outlive the command.
    if (!doc.HasSelection())
        args.Range = &body;
    args.Kinds = KindsOfFieldTypes(StandardFieldTypes());
    ExecuteCommand(doc, args);
    doc.RepaginateAll();
}

void UpdateDependentFields(TDoc& doc, const TFragment& range) {
    TFieldTypeSet dependent = StandardFieldTypes();
    UpdateFields(doc, nullptr, &range, dependent);
}

void RefreshDependentFields(TDoc& doc) {
    TFieldState& state = StateOf(doc);
    // The second test ends a call that comes while a refresh is still laying out pages; it would
    // otherwise start another.
    if (!doc.Flag(kFlagFieldsStale) || state.Refreshing)
        return;
    state.Refreshing = true;
    TFieldTypeSet wanted = StandardFieldTypes();
    // Page and section numbers are known for each page as it is laid out, so headers with nothing
    // but these need no second layout.
    wanted.reset(kFieldTypePage);
    wanted.reset(kFieldTypeSection);
    if (HeaderFooterHasFieldOfTypes(doc, wanted)) {
        doc.PushFlags(kFlagKeepFindMark);
        if (HeaderFooterHasFieldOfTypes(doc, StatisticsFieldTypes())) {
            const TStatisticsCounts counts = CountStatistics(doc, MainText(doc));
            doc.FieldWordCount = counts.Words;
            doc.FieldCharCount = counts.CharsWithoutSpaces;
        }
        doc.FieldPageCount = doc.PageCount();
        doc.RebuildSectionRanges();
        state.SectionPages.clear();
        for (const TSection* s : doc.SectionRanges())
            state.SectionPages.push_back(SectionPages(doc, *s));
        state.CountsFrozen = true;
        const TTextPos caret = doc.Caret;
        try {
            doc.RepaginateAll();
        } catch (...) {
            // On failure the state is reset but the stale flag stays set, so a later call tries
            // again. On success it is cleared, also when no header needed the work.
            state.CountsFrozen = false;
            state.Refreshing = false;
            doc.PopFlags();
            throw;
        }
        state.CountsFrozen = false;
        doc.Caret = caret;
        doc.PopFlags();
        if (TDocWindow* w = doc.Window())
            w->Invalidate(nullptr);
    }
    doc.SetFlag(kFlagFieldsStale, false);
    state.Refreshing = false;
}

void NoteDocumentPropertiesChanged(TDoc& doc, bool changed) {
    if (!changed)
        return;
    doc.SetFlag(kFlagFieldsStale, true);
    // No undo step is added here for the properties, so the saved undo position is dropped along
    // with marking the document changed.
    doc.SavedUndoPos = kNoUndoMarker;
    doc.SetModified(true);
}

TObjectHandle HandleOfField(const TDoc& doc, const TField* field) {
    if (!field)
        return kNoObject;
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        if (doc.Fields.Get(h) == field)
            return h;
    return kNoObject;
}

// Type t is bit t % 8 of byte t / 8: type 37 is bit 5 of byte 4. Twelve bytes have room for types
// 0 to 95. KindsOfFieldTypes packs the same way, so the two undo each other.
TFieldTypeSet FieldTypesOfKinds(const std::array<uint8_t, 12>& kinds) {
    TFieldTypeSet types;
    for (size_t t = 0; t < types.size(); ++t)
        if (kinds[t / 8] & (1u << (t % 8)))
            types.set(t);
    return types;
}

std::array<uint8_t, 12> KindsOfFieldTypes(const TFieldTypeSet& types) {
    std::array<uint8_t, 12> kinds{};
    for (size_t t = 0; t < types.size(); ++t)
        if (types.test(t))
            kinds[t / 8] |= static_cast<uint8_t>(1u << (t % 8));
    return kinds;
}

void InstallFieldCommands() {
    SetCommandRoutine<kOpChangeMarkText>([](TCommandContext& c, const TChangeMarkTextArgs& a) {
        if (const TObjectHandle mark = HandleOfField(c.Doc, a.Mark))
            ChangeMarkText(c.Doc, mark, a.Text);
    });
    SetCommandRoutine<kOpInsertField>([](TCommandContext& c, const TInsertFieldArgs& a) {
        c.NewField = c.Doc.Fields.Get(InsertField(c.Doc, a.Kind, a.Instruction));
    });
    SetCommandRoutine<kOpUpdateFields>([](TCommandContext& c, const TUpdateFieldsArgs& a) {
        UpdateFields(c.Doc, nullptr, a.Range, FieldTypesOfKinds(a.Kinds));
    });
    SetCommandRoutine<kOpRemoveFields>(
        [](TCommandContext& c, const TRemoveFieldsArgs& a) { RemoveFields(c.Doc, a.Fields); });
    SetCommandRoutine<kOpChangeFieldProperties>([](TCommandContext& c, const TChangeFieldPropertiesArgs& a) {
        ChangeFieldProperties(c.Doc, a.Fields, a.Kind, a.Arguments);
    });
    // Headers and footers show their page's values while they are laid out.
    PageServices().UpdateFields = [](TDoc& doc) {
        if (doc.StoryCounts[kStoryHeadersFooters] == 0)
            return false;
        const int32_t first = doc.StoryFirstParagraph(kStoryHeadersFooters);
        const int32_t last = doc.StoryLastParagraph(kStoryHeadersFooters);
        const TFragment range{{first, 0, 0, 0}, {last, doc.Par(last).CharCount(), 0, 0}};
        // A page's values are shown, not edited: nothing of it is undone.
        BeginOperation(doc, nullptr);
        bool changed = false;
        try {
            changed = UpdateFields(doc, nullptr, &range, StandardFieldTypes());
        } catch (...) {
            // The operation must be closed on this path too, or its bracket would stay open after
            // the exception.
            EndOperation(doc);
            throw;
        }
        EndOperation(doc);
        return changed;
    };
    PageServices().RefreshPreviewFields = [](TDoc& doc) {
        if (Options().General.UpdFlds)
            UpdateFieldsInSelection(doc);
        RefreshDependentFields(doc);
    };
    RecordSeams({"TPageServices.UpdateFields", "TPageServices.RefreshPreviewFields"});
}

TDocStyleNames::TDocStyleNames(const TStyleList& list) : m_list(list) {}

int32_t TDocStyleNames::FindByName(const std::string& name) const { return m_list.IndexOfName(name); }

int32_t TDocStyleNames::FindBySecondName(const std::string& name) const { return m_list.IndexOfKeyName(name); }

int32_t TDocStyleNames::FindByBuiltInName(const std::string& name) const {
    // The name is matched to a built-in id first and the id then looked up in the list, so a known
    // name can still give a negative index when the document lacks that style.
    for (int32_t id = 0; id < kBuiltInStyleCount; ++id)
        if (BuiltInStyleKeyName(id) == name)
            return m_list.IndexOfBuiltIn(id);
    return -1;
}

std::string TDocStyleNames::StyleName(int32_t index) const {
    return m_list.ValidIndex(index) ? m_list[index].DisplayName : std::string();
}
