/*
 * Inserts, removes, follows and checks hyperlinks, which are fields whose start and end items
 * enclose the link text. Edits go through recorded steps: the items are inserted or taken out, and
 * FormatFont then gives the enclosed text the link look or the look of its surroundings. Addresses
 * and bookmark names are parsed from the field's instruction whenever they are needed. A history
 * per document, shared by the push, Back and Forward functions, holds mark handles instead of
 * positions, so each entry is checked against the document before use. InstallHyperlinkCommands
 * must run before the editing operations can reach these routines.
 */
#include "editing/Hyperlinks.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/PostActions.h"
#include "editing/Bookmarks.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/ShellHooks.h"
#include "editing/TextSteps.h"
#include "editing/Typing.h"
#include "editing/UndoServices.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/WebLinks.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace {

constexpr int32_t kSoundFollowHyperlink = 10140;

// Entries runs from the oldest followed link to the newest. What lies up to Current is for Back,
// what lies after it is for Forward. Navigating is set while LinkForward follows a link again, so
// that a push made on the way does not cut off the entries still ahead.
struct TLinkHistory {
    std::vector<TObjectHandle> Entries;
    // Index of the entry Back visits next, -1 when there is none. After following A, B and C it is
    // 2; one Back goes to C and leaves 1, and Forward then starts looking at index 2.
    int32_t Current = -1;
    bool Navigating = false;
};

// The observer is registered once, on the first call. It drops a document's history when the
// document is destroyed; otherwise a later document at the same address would inherit handles that
// are not its own. References into the map stay valid when other documents are added, which
// callers holding a TLinkHistory& rely on.
std::unordered_map<const TDoc*, TLinkHistory>& Histories() {
    static std::unordered_map<const TDoc*, TLinkHistory> histories;
    static const bool observing = [] {
        TDoc::AddDestroyObserver([](TDoc& doc) { Histories().erase(&doc); });
        return true;
    }();
    (void)observing;
    return histories;
}

// Creates an empty history on first use, even when the caller only asks a question.
TLinkHistory& HistoryOf(const TDoc& doc) { return Histories()[&doc]; }

// The field must still exist and its items must still mark out a range in the text; a handle kept
// in the history guarantees neither.
bool IsLive(TDoc& doc, TObjectHandle mark) {
    TFragment range;
    return doc.Fields.Get(mark) && MarkRange(doc, mark, range);
}

std::string AddressOf(const TField& field, std::string* location = nullptr) {
    std::string address, where, tip;
    ParseHyperlinkField(field.Instruction, address, where, tip);
    if (location)
        *location = where;
    return address;
}

// Each byte becomes one UTF-16 unit of the same value. Going through unsigned char matters: byte
// 0xE9 gives 0x00E9, where a signed char would give 0xFFE9.
std::u16string Widen(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text)
        out.push_back(c);
    return out;
}

void RefreshMainWindow() { UndoServices().InvalidateUI(); }

// The call is a toggle, so without the test it would enter header and footer editing instead of
// leaving it.
void LeaveHeaderFooter(TDoc& doc) {
    if (doc.IsEditingHeaderFooter())
        doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
}

// A target relative to the document is made whole against its folder, so
// that opening it never depends on the process's current folder.
std::string ResolveFileTarget(const TDoc& doc, std::string target) {
    const bool url = target.rfind("file://", 0) == 0;
    std::string path = url ? target.substr(7) : target;
    // Nothing to resolve for an empty or absolute path, nor for a document that has no file name
    // yet.
    if (path.empty() || path.front() == '/' || doc.FileName.empty())
        return target;
    const std::filesystem::path folder = std::filesystem::path(doc.FileName).parent_path();
    if (folder.empty())
        return target;
    // For a document /home/a/doc and the target ../b/c.txt this gives /home/b/c.txt. The work is
    // purely on the text of the path, so the file need not exist.
    path = (folder / path).lexically_normal().string();
    return url ? "file://" + path : path;
}

} // namespace

TCharFormat HyperlinkLook() {
    TCharFormat look;
    ResetCharFormat(look);
    look[kCharUnderline] = Options().HLinkULine;
    look[kCharColor] = Options().HLinkColor;
    return look;
}

// The mark window only narrows the search; the comparison of ranges decides. If several hyperlinks
// span the same range, the first in mark order is returned.
TObjectHandle HyperlinkSpanning(TDoc& doc, const TFragment& range) {
    int32_t first = -1, last = -1;
    FindMarkWindow(doc, range, first, last);
    if (first < 0)
        return kNoObject;
    const std::vector<TObjectHandle>& sorted = SortedMarks(doc);
    for (int32_t i = first; i <= last; ++i) {
        const TField* f = doc.Fields.Get(sorted[static_cast<size_t>(i)]);
        TFragment r;
        if (f && f->Kind == kFieldOrdinary && f->Type == kFieldTypeHyperlink &&
            MarkRange(doc, sorted[static_cast<size_t>(i)], r) && FragmentsEqual(r, range))
            return sorted[static_cast<size_t>(i)];
    }
    return kNoObject;
}

// The selection is copied first, because the document's own is collapsed to the caret before any
// text changes. Fragments are handled from the last to the first, so that new text in one does not
// shift the positions of those still to come.
void InsertHyperlink(TDoc& doc, const std::string& fieldCode, const std::string& displayText) {
    TCompoundFragment copy;
    copy.Assign(doc.Selection);
    const bool bare = doc.Selection.IsCaretOnly();
    const TTextPos caret = doc.Caret;
    doc.Selection.SetSingle(caret.Par, caret.Offset, caret.Par, caret.Offset);
    TMemory text;
    text.SetData(displayText.data(), static_cast<int32_t>(displayText.size()));
    for (int32_t i = copy.Count() - 1; i >= 0; --i) {
        TFragment fragment = copy.Item(i);
        TFragment link = fragment;
        // A selection without display text skips this block: the existing text stays and becomes
        // the link. At a bare caret without display text the link is empty.
        if (bare || !displayText.empty()) {
            TOptions& options = Options();
            const bool smart = options.WiseCutPaste;
            // The option is shared by the whole program, so both the normal path and the exception
            // path must put it back, along with the pushed flag.
            options.WiseCutPaste = false;
            doc.PushFlags(kFlagKeepCollapsedMarks);
            try {
                const TTextPos at = bare ? caret : fragment.Start;
                if (bare) {
                    doc.Selection.SetSingle(at.Par, at.Offset, at.Par, at.Offset);
                    doc.Caret = at;
                    if (!displayText.empty())
                        InputText(doc, text, 0);
                } else {
                    ReplaceRangeWithText(doc, fragment.Start, fragment.End, 0, text);
                }
                // Relies on typing and replacing leaving the caret at the end of the new text.
                link = TFragment{at, doc.Caret};
            } catch (...) {
                doc.PopFlags();
                options.WiseCutPaste = smart;
                throw;
            }
            doc.PopFlags();
            options.WiseCutPaste = smart;
        }
        auto field = std::make_unique<TField>();
        field->Kind = kFieldOrdinary;
        field->Type = kFieldTypeHyperlink;
        field->Instruction = fieldCode;
        const TObjectHandle handle = doc.Fields.Add(std::move(field));
        TMarkItemChange changes[2];
        changes[0] = {handle, link.Start.Par, link.Start.Offset, false, TMarkItemMode::Insert, kSlotLast, 0};
        changes[1] = {handle, link.End.Par, link.End.Offset, true, TMarkItemMode::Insert, kSlotLast, 0};
        auto step = std::make_unique<TMarkItemsOperation>(doc, changes, true);
        // The step is carried out here and only then handed over to be recorded; after the move it
        // can no longer be used.
        step->Redo();
        AddSubOperation(doc, std::move(step));
        // The items take up no character offsets, so link still names the same text after they
        // went in. An empty link has no text to format.
        if (!IsFragmentEmpty(link)) {
            TCompoundFragment none;
            FormatFont(doc, &none, &link, HyperlinkLook(), 0);
        }
    }
    // Read after the loop, when the caret reflects the last edit made. The selection ends up
    // collapsed there.
    const TTextPos end = doc.Caret;
    TPostActions& latest = doc.LatestPostActions();
    latest.Caret = end;
    latest.Selection.SetSingle(end.Par, end.Offset, end.Par, end.Offset);
    doc.MergePostActions();
}

// The range has to be read before the mark is removed, since it is found through the mark's items.
// The formatting to return to is then taken from the paragraph style or from a neighbouring
// position.
void RemoveHyperlink(TDoc& doc, TObjectHandle hyperlink) {
    TFragment range;
    if (!MarkRange(doc, hyperlink, range))
        return;
    RemoveMark(doc, hyperlink);
    TCharFormat restore;
    // A link from paragraph 3, offset 0 to paragraph 5, offset 0 covers paragraphs 3 and 4
    // entirely. No text beside it in those paragraphs can serve as a model, so the paragraph style
    // does.
    const bool wholeParagraphs =
        range.Start.Offset == 0 && range.End.Offset == 0 && range.End.Par > range.Start.Par;
    if (wholeParagraphs) {
        const int32_t style = doc.Par(range.Start.Par).Format[kParStyle];
        ResetCharFormat(restore);
        if (doc.Styles->ValidIndex(style))
            (*doc.Styles)[style].EffectiveFormats(&restore, nullptr, 0);
    } else if (range.Start.Offset > 0) {
        // A link over offsets 4 to 9 reads the format at 4, on the side before it. One that begins
        // its paragraph and ends at 5 reads at 6 instead, on the side behind it.
        doc.PushFlags(kFlagPlainFormats);
        doc.CharFormatInParagraph(range.Start.Par, range.Start.Offset, restore);
        doc.PopFlags();
    } else {
        doc.PushFlags(kFlagPlainFormats);
        doc.CharFormatInParagraph(range.End.Par, range.End.Offset + 1, restore);
        doc.PopFlags();
    }
    TCharFormat look;
    ResetCharFormat(look);
    // Only these two slots are set, so bold, size and other formatting of the link text is left as
    // it is.
    look[kCharUnderline] = restore[kCharUnderline];
    look[kCharColor] = restore[kCharColor];
    if (!IsFragmentEmpty(range)) {
        TCompoundFragment none;
        FormatFont(doc, &none, &range, look, 0);
    }
}

namespace {

// Address "a.html" with location "top" gives "a.html#top"; a link within the document gives just
// "#top".
std::string FullAddressOf(const TField& field) {
    std::string location;
    std::string target = AddressOf(field, &location);
    if (!location.empty())
        target += "#" + location;
    return target;
}

} // namespace

// Makes the same comparison by which ShowHyperlinkAddresses skips a link. A handle without a field
// or a range gives false.
bool HyperlinkShowsOtherThanAddress(TDoc& doc, TObjectHandle hyperlink) {
    const TField* f = doc.Fields.Get(hyperlink);
    TFragment range;
    if (!f || !MarkRange(doc, hyperlink, range))
        return false;
    std::u16string present;
    doc.FragmentTextMulti(range, TDoc::TLineMode::Normal, present);
    return present != Widen(FullAddressOf(*f));
}

// Works from the end of the list, looking up each range just before its edit. Links that already
// show their address are passed over and get no step.
void ShowHyperlinkAddresses(TDoc& doc, const std::vector<TObjectHandle>& hyperlinks) {
    for (auto it = hyperlinks.rbegin(); it != hyperlinks.rend(); ++it) {
        const TField* f = doc.Fields.Get(*it);
        TFragment range;
        if (!f || !MarkRange(doc, *it, range))
            continue;
        const std::string target = FullAddressOf(*f);
        // Only this link is skipped after the message; the others in the list are still handled.
        if (HoldsLastNoteMark(doc, range)) {
            ShowInfo("Sorry, but this action is not possible when the selection includes the last paragraph "
                     "mark of a footnote/endnote.");
            continue;
        }
        std::u16string present;
        doc.FragmentTextMulti(range, TDoc::TLineMode::Normal, present);
        if (present == Widen(target))
            continue;
        TMemory text;
        for (char16_t c : Widen(target))
            text.AppendWord(c);
        // The link's own items step aside while its text is replaced, so that
        // it spans exactly the new text.
        RecordMarkItemStep(doc, *it, range.End.Par, range.End.Offset, true, TMarkItemMode::Remove, 0);
        RecordMarkItemStep(doc, *it, range.Start.Par, range.Start.Offset, false, TMarkItemMode::Remove, 0);
        doc.PushFlags(kFlagPlainInsert);
        doc.PushFlags(kFlagReplaceKeepsHyperlink);
        ReplaceRangeWithText(doc, range.Start, range.End, kInsertUtf16, text);
        doc.PopFlagsN(2);
        const TTextPos end = doc.Caret;
        // The old start still holds, since only text behind it changed, while the end comes from
        // the caret after the replacement. The start goes last among the items at its place and
        // the end first, which keeps both next to the link text.
        RecordMarkItemStep(doc, *it, range.Start.Par, range.Start.Offset, false, TMarkItemMode::Insert, kSlotLast);
        RecordMarkItemStep(doc, *it, end.Par, end.Offset, true, TMarkItemMode::Insert, 0);
    }
}

std::vector<TObjectHandle> BrokenHyperlinks(TDoc& doc) {
    std::vector<TObjectHandle> broken;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        TFragment range;
        if (!f || f->Kind != kFieldOrdinary || f->Type != kFieldTypeHyperlink || !MarkRange(doc, h, range))
            continue;
        if (doc.StoryOfParagraph(range.Start.Par) == kStoryHeadersFooters)
            continue;
        std::string location;
        const std::string address = AddressOf(*f, &location);
        // Only a link without an address names a bookmark of this document. With an address, the
        // location lies in another target and cannot be checked here.
        if (address.empty() && !location.empty() && !BookmarkNameExists(doc, location))
            broken.push_back(h);
    }
    return broken;
}

// Returns false without asking when no link is broken, and also when the user answers anything but
// yes.
bool SelectBrokenHyperlinks(TDoc& doc) {
    const std::vector<TObjectHandle> broken = BrokenHyperlinks(doc);
    if (broken.empty())
        return false;
    if (ShowOptionalMessage(
            "One or several hyperlinks in this document are referring to bookmarks that no longer exist. Would you "
            "like Quillane to select these hyperlinks?\r\rWhen they are selected, you can deactivate, or delete "
            "them all at one go.\r\rIf you want to deal with these hyperlinks one by one, do no forget to format "
            "the multiple selection in any suitable way first so that you do not lose track of the hyperlinks.",
            kMsgConfirm, 38) != kResultYes)
        return false;
    LeaveHeaderFooter(doc);
    TCompoundFragment& selection = doc.Selection;
    // The old selection is emptied and rebuilt with one fragment per broken link. The caret goes
    // to the start of the first.
    selection.SetCount(0);
    TFragment first{};
    for (TObjectHandle h : broken) {
        TFragment range;
        if (!MarkRange(doc, h, range))
            continue;
        if (selection.Count() == 0)
            first = range;
        selection.Insert(selection.Count(), range);
    }
    doc.Caret = first.Start;
    doc.ScrollCaretIntoView(1);
    if (TDocWindow* window = doc.Window())
        window->Invalidate(nullptr);
    RefreshMainWindow();
    return true;
}

// A link without an address is a jump within the document and plays no sound; with neither address
// nor location nothing happens.
void FollowHyperlink(TDoc& doc, TObjectHandle hyperlink) {
    const TField* f = doc.Fields.Get(hyperlink);
    if (!f)
        return;
    std::string location;
    std::string address = AddressOf(*f, &location);
    if (address.empty()) {
        if (!location.empty())
            GoToBookmark(doc, location, false, hyperlink);
        return;
    }
    if (SoundManager())
        SoundManager()->Play(kSoundFollowHyperlink);
    const bool fileTarget = !IsInternetAddress(address) || address.find("file://") != std::string::npos;
    if (!fileTarget) {
        OpenLink(location.empty() ? address : address + "#" + location);
        return;
    }
    const std::string full = ResolveFileTarget(doc, address);
    OpenLink(full);
    if (location.empty())
        return;
    const std::string path = full.rfind("file://", 0) == 0 ? full.substr(7) : full;
    if (TDoc* target = EditingShellHooks().FindOpenDocument(path)) {
        target->Activate();
        GoToBookmark(*target, location, false);
    }
}

// Following the same link again at the current place adds nothing. Any other link discards the
// entries ahead: with A, B, C and Current 0 after two Backs, pushing D leaves A, D and Current 1.
void PushLinkHistory(TDoc& doc, TObjectHandle followedLink) {
    TLinkHistory& h = HistoryOf(doc);
    if (h.Navigating)
        return;
    if (h.Current >= 0 && h.Current < static_cast<int32_t>(h.Entries.size()) &&
        h.Entries[static_cast<size_t>(h.Current)] == followedLink)
        return;
    ++h.Current;
    h.Entries.resize(static_cast<size_t>(h.Current));
    h.Entries.push_back(followedLink);
}

// Searches as LinkBack does but leaves Current alone, so it can be asked at any time.
bool CanLinkBack(TDoc& doc) {
    TLinkHistory& h = HistoryOf(doc);
    for (int32_t i = std::min(h.Current, static_cast<int32_t>(h.Entries.size()) - 1); i >= 0; --i)
        if (IsLive(doc, h.Entries[static_cast<size_t>(i)]))
            return true;
    return false;
}

bool CanLinkForward(TDoc& doc) {
    TLinkHistory& h = HistoryOf(doc);
    // Current is at least -1, so the sum is never negative and the conversion is sound.
    for (size_t i = static_cast<size_t>(h.Current + 1); i < h.Entries.size(); ++i)
        if (IsLive(doc, h.Entries[i]))
            return true;
    return false;
}

// Returns to the start of the link that was followed, not to an earlier caret position. Entries no
// longer live are stepped over but stay in the list, and if none is live Current ends at -1.
void LinkBack(TDoc& doc) {
    LeaveHeaderFooter(doc);
    TLinkHistory& h = HistoryOf(doc);
    h.Current = std::min(h.Current, static_cast<int32_t>(h.Entries.size()) - 1);
    while (h.Current >= 0 && !IsLive(doc, h.Entries[static_cast<size_t>(h.Current)]))
        --h.Current;
    if (h.Current < 0)
        return;
    TFragment range;
    MarkRange(doc, h.Entries[static_cast<size_t>(h.Current)], range);
    doc.SetCaretAt(range.Start.Par, range.Start.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    doc.ScrollCaretIntoView(1);
    --h.Current;
    RefreshMainWindow();
}

// Follows the next live entry once more, in the way its field type asks for.
void LinkForward(TDoc& doc) {
    TLinkHistory& h = HistoryOf(doc);
    size_t next = static_cast<size_t>(h.Current + 1);
    while (next < h.Entries.size() && !IsLive(doc, h.Entries[next]))
        ++next;
    if (next >= h.Entries.size())
        return;
    // Places Current just before the entry to follow, so that the increment at the end lands on it
    // and the dead entries skipped count as behind. If following throws, Forward still has this
    // entry ahead.
    h.Current = static_cast<int32_t>(next) - 1;
    const TObjectHandle mark = h.Entries[next];
    // Cannot be null here: the loop above stopped at an entry that IsLive accepted.
    const TField* f = doc.Fields.Get(mark);
    h.Navigating = true;
    try {
        bool hyperlink = false, other = false;
        std::string bookmark;
        if (f->Type == kFieldTypePageRef) {
            ParsePageRefField(f->Instruction, hyperlink, other, bookmark);
            if (hyperlink)
                GoToBookmark(doc, bookmark, false);
        } else if (f->Type == kFieldTypeNoteRef) {
            ParseNoteRefField(f->Instruction, hyperlink, other, bookmark);
            // Goes from the cross-reference to the note's reference field and from there to the
            // mark around the note's text, where the caret is put.
            const TObjectHandle reference = f->FindReferencedNote(doc.Fields, MarkServicesFor(doc));
            const TField* note = reference ? doc.Fields.Get(reference) : nullptr;
            TFragment text;
            if (hyperlink && note && MarkRange(doc, note->Note, text)) {
                doc.SetCaretAt(text.Start.Par, text.Start.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
                doc.ScrollCaretIntoView(1);
            }
        } else {
            FollowHyperlink(doc, mark);
        }
    } catch (...) {
        // Left set, the flag would make PushLinkHistory ignore every later link in this document.
        h.Navigating = false;
        throw;
    }
    h.Navigating = false;
    ++h.Current;
    RefreshMainWindow();
}

bool IsInLinkHistory(const TDoc& doc, TObjectHandle mark) {
    // Uses find instead of HistoryOf, so that asking does not create a history. Entries ahead of
    // Current count as well, since Forward may still need them.
    const auto it = Histories().find(&doc);
    if (it == Histories().end())
        return false;
    const auto& entries = it->second.Entries;
    return std::find(entries.begin(), entries.end(), mark) != entries.end();
}

void InstallHyperlinkCommands() {
    SetCommandRoutine<kOpRemoveHyperlinkAtCaret>([](TCommandContext& c, const TRemoveHyperlinkAtCaretArgs&) {
        const TObjectHandle link = MarkAtCaret(c.Doc, nullptr, kFieldTypeHyperlink);
        if (link != kNoObject)
            RemoveHyperlink(c.Doc, link);
    });
    SetCommandRoutine<kOpDeactivateHyperlinks>([](TCommandContext& c, const TDeactivateHyperlinksArgs& a) {
        TCompoundFragment selection;
        // Removing links changes items and formatting but no text, so the saved selection and
        // caret still fit afterwards and are given back through the post actions.
        selection.Assign(c.Doc.Selection);
        const TTextPos caret = c.Doc.Caret;
        for (auto it = a.Hyperlinks.rbegin(); it != a.Hyperlinks.rend(); ++it)
            RemoveHyperlink(c.Doc, *it);
        TPostActions& latest = c.Doc.LatestPostActions();
        latest.Caret = caret;
        latest.Selection.Assign(selection);
        c.Doc.MergePostActions();
    });
    SetCommandRoutine<kOpInsertHyperlink>([](TCommandContext& c, const TInsertHyperlinkArgs& a) {
        InsertHyperlink(c.Doc, a.Instruction, a.DisplayText);
    });
    SetCommandRoutine<kOpShowHyperlinkAddresses>([](TCommandContext& c, const TShowHyperlinkAddressesArgs& a) {
        ShowHyperlinkAddresses(c.Doc, a.Hyperlinks);
    });
}
