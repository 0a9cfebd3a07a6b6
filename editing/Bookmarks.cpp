/*
 * Creates, names, finds, removes and visits bookmarks, each stored as a field of kind
 * kFieldBookmark with its name in Instruction. DeriveBookmarkName proposes a free name and
 * CheckBookmarkName judges one; AddBookmark runs neither, so a caller that wants the rules kept
 * has to check first. Lookups by name go through FindBookmarkByName, and stepping to a neighbour
 * starts from a list in document order. Both kinds of jump end in GoToMark, which shares the
 * document's last visited bookmark with AddBookmark.
 */
#include "editing/Bookmarks.h"

#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/Hyperlinks.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <memory>

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return SameTextForLanguage(UserDefaultLangId(), a.data(), b.data(), a.size(), b.size());
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Separators and quotes become "_", a leading digit gets "_" before it, and
// trailing "_" go.
std::string CleanName(const std::string& text) {
    std::string name = text;
    // The order of the three steps matters: trailing "_" go last, so text made only of separators
    // ends up empty and the caller can fall back to a numbered name. With blank and full stop as
    // separators, "2 apples. " becomes "2_apples__", then "_2_apples__", then "_2_apples".
    for (char& c : name)
        if (!IsBookmarkNameChar(static_cast<uint8_t>(c)))
            c = '_';
    if (!name.empty() && IsDigit(static_cast<uint8_t>(name[0])))
        name.insert(name.begin(), '_');
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

void Refresh(TDoc& doc) {
    RefreshAfterDirectChange(doc);
}

void GoToMark(TDoc& doc, TObjectHandle mark, bool select, TObjectHandle followedLink) {
    TFragment range;
    if (!MarkRange(doc, mark, range))
        return;
    if (doc.IsEditingHeaderFooter())
        doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    // The caret visits the end first and the start last, with the scroll in between. Only this
    // first call passes kCaretClearSelection; the last one passes 0 so that a selection made in
    // between is kept.
    doc.SetCaretAt(range.End.Par, range.End.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    if (select)
        doc.SetSelection(range.Start.Par, range.Start.Offset, TDoc::kSelNoUIRefresh | TDoc::kSelReplace,
                         range.End.Offset, range.End.Par);
    doc.ScrollCaretIntoView(1);
    doc.SetCaretAt(range.Start.Par, range.Start.Offset, 0, TDoc::kNoLineHint);
    if (followedLink != kNoObject)
        PushLinkHistory(doc, followedLink);
    SetLastVisitedBookmark(doc, mark);
}


} // namespace

bool IsBookmarkNameChar(uint8_t c) {
    // Tested before the table, so a quote character is refused even where the language does not
    // count it as a separator.
    if (QuoteChars.Contains(c))
        return false;
    return c == '_' || WordDelimiterChars[c] == 0;
}

TBookmarkNameError CheckBookmarkName(TDoc& doc, const std::string& name, const std::vector<std::string>* extra) {
    // The first broken rule is the one reported: 41 characters with a blank among them give
    // TooLong. The empty test must stay ahead of the read of name[0], and the walk over the
    // document's marks comes last.
    if (name.empty())
        return TBookmarkNameError::Empty;
    if (name.size() > static_cast<size_t>(kMaxBookmarkName))
        return TBookmarkNameError::TooLong;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return IsBookmarkNameChar(static_cast<uint8_t>(c)); }))
        return TBookmarkNameError::BadCharacter;
    if (IsDigit(static_cast<uint8_t>(name[0])))
        return TBookmarkNameError::LeadingDigit;
    if (SameName(name, kReservedBookmarkName))
        return TBookmarkNameError::Reserved;
    if (BookmarkNameExists(doc, name, extra))
        return TBookmarkNameError::Exists;
    return TBookmarkNameError::None;
}

bool BookmarkNameExists(TDoc& doc, const std::string& name, const std::vector<std::string>* extra) {
    for (TObjectHandle h : SortedMarks(doc)) {
        const TField* field = doc.Fields.Get(h);
        // The list holds marks of other kinds too, whose Instruction is not a bookmark name.
        if (field->Kind == kFieldBookmark && SameName(field->Instruction, name))
            return true;
    }
    return extra != nullptr &&
           std::any_of(extra->begin(), extra->end(), [&](const std::string& other) { return SameName(other, name); });
}

TObjectHandle FindBookmarkByName(TDoc& doc, const std::string& name) {
    for (const auto& [bookmarkName, mark] : BookmarkNameIndex(doc))
        if (SameName(bookmarkName, name))
            return mark;
    return kNoObject;
}

std::string DeriveBookmarkName(TDoc& doc, const TFragment& rangeIn) {
    TFragment range = rangeIn;
    // A bare position borrows text from its sentence, from the position onward: offset 12 in a
    // sentence spanning 5 to 30 gives 12 to 30. Should the sentence end before the start, the
    // range collapses to empty instead of running backwards.
    if (IsFragmentEmpty(range)) {
        TFragment sentence;
        doc.SentenceAt(range.Start, sentence);
        range.End = sentence.End;
        range.Start = std::max(sentence.Start, range.Start);
        if (range.End < range.Start)
            range.End = range.Start;
    }
    std::string text;
    doc.FragmentText(range, text);
    text = text.substr(0, static_cast<size_t>(kMaxBookmarkName));
    // A paragraph without text here can still offer its list number, converted to code page 1252
    // as names require.
    if (text.empty() && range.Start.Par >= 0 && range.Start.Par < doc.ParCount()) {
        WideToAnsi(doc.Par(range.Start.Par).ListNumberText(), 1252, text);
        text = text.substr(0, static_cast<size_t>(kMaxBookmarkName));
    }
    const std::string base = CleanName(text);
    if (base.empty()) {
        for (int32_t n = 1;; ++n) {
            std::string name = "Bookmark_" + std::to_string(n);
            if (!BookmarkNameExists(doc, name))
                return name;
        }
    }
    if (!BookmarkNameExists(doc, base))
        return base;
    // Takes the first free suffix: with "Intro" and "Intro_1" in use the result is "Intro_2".
    for (int32_t n = 1;; ++n) {
        std::string name = base + "_" + std::to_string(n);
        if (!BookmarkNameExists(doc, name))
            return name;
    }
}

TObjectHandle AddBookmark(TDoc& doc, const std::string& name) {
    TCompoundFragment selection;
    selection.Assign(doc.Selection);
    const bool hasSelection = !selection.IsCaretOnly();
    TObjectHandle first = kNoObject;
    for (int32_t i = 0; i < selection.Count(); ++i) {
        std::string bookmarkName = name;
        if (i > 0) {
            // The condition itself assigns each candidate to bookmarkName, so the empty loop stops
            // with the first free one in place. Counting restarts at 2 for each fragment; a third
            // fragment gets "_3" only because the name index already shows the "_2" added one pass
            // earlier.
            for (int32_t n = 2; FindBookmarkByName(doc, bookmarkName = name + "_" + std::to_string(n)) != kNoObject;
                 ++n) {
            }
        }
        auto field = std::make_unique<TField>();
        field->Kind = kFieldBookmark;
        field->Instruction = bookmarkName;
        // The document takes ownership of the field here, and the handle it returns is what ties
        // the marks in the text to it.
        const TObjectHandle mark = doc.Fields.Add(std::move(field));
        const TFragment range = hasSelection ? selection.Item(i) : TFragment{doc.Caret, doc.Caret};
        InsertFieldMarks(doc, mark, range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
        if (first == kNoObject)
            first = mark;
        // Set on each pass, so the last fragment's bookmark ends up as last visited, while the
        // function returns the first.
        SetLastVisitedBookmark(doc, mark);
    }
    Refresh(doc);
    return first;
}

void DeleteBookmark(TDoc& doc, const std::string& name) {
    const TObjectHandle mark = FindBookmarkByName(doc, name);
    if (mark != kNoObject)
        RemoveMark(doc, mark);
}


void GoToBookmark(TDoc& doc, const std::string& name, bool select, TObjectHandle followedLink) {
    const TObjectHandle mark = FindBookmarkByName(doc, name);
    if (mark != kNoObject)
        GoToMark(doc, mark, select, followedLink);
}

namespace {

// The bookmarks in document order, each with its range.
std::vector<std::pair<TObjectHandle, TFragment>> BookmarksInOrder(TDoc& doc) {
    std::vector<std::pair<TObjectHandle, TFragment>> result;
    const auto index = BookmarksInDocumentOrder(doc);
    for (const auto& entry : index) {
        TFragment range;
        // Bookmarks without a range are left out, so neither stepping function can pick a target
        // GoToMark would ignore.
        if (MarkRange(doc, entry.second, range))
            result.emplace_back(entry.second, range);
    }
    return result;
}

} // namespace

void PreviousBookmark(TDoc& doc) {
    const auto bookmarks = BookmarksInOrder(doc);
    if (bookmarks.empty())
        return;
    const TTextPos reference = doc.HasSelection() ? doc.Selection.First().Start : doc.Caret;
    // The last bookmark is the default, which gives the wrap: with bookmarks ending at 10 and 40
    // in one paragraph, a caret at 25 goes to the first and a caret at 5 to the second.
    TObjectHandle target = bookmarks.back().first;
    for (auto it = bookmarks.rbegin(); it != bookmarks.rend(); ++it)
        if (it->second.End < reference) {
            target = it->first;
            break;
        }
    GoToMark(doc, target, false, kNoObject);
}

void NextBookmark(TDoc& doc) {
    const auto bookmarks = BookmarksInOrder(doc);
    if (bookmarks.empty())
        return;
    const TTextPos reference = doc.HasSelection() ? doc.Selection.First().End : doc.Caret;
    TObjectHandle target = bookmarks.front().first;
    // The comparison has to be strict. GoToMark leaves the caret on the bookmark's start, so
    // accepting an equal position would find the same bookmark again and never move on.
    for (const auto& [mark, range] : bookmarks)
        if (range.Start > reference) {
            target = mark;
            break;
        }
    GoToMark(doc, target, false, kNoObject);
}

void InstallBookmarkCommands() {
    SetCommandRoutine<kOpAddBookmark>([](TCommandContext& c, const TAddBookmarkArgs& a) { AddBookmark(c.Doc, a.Name); });
    SetCommandRoutine<kOpDeleteBookmark>(
        [](TCommandContext& c, const TDeleteBookmarkArgs& a) { DeleteBookmark(c.Doc, a.Name); });
}
