/*
 * Runs each editing command by number as one undoable operation. Callers hand over arguments,
 * whose code picks a table row and a routine registered earlier. The run marks the document busy,
 * lets the routine make its changes inside an open operation, then refreshes and commits when
 * there is something to keep. Some codes then start a second command joined to the first for undo,
 * and others show a message once the document is no longer busy, so the entry can be re-entered
 * from within itself.
 */
#include "editing/OperationEntry.h"

#include "document/Document.h"
#include "document/Page.h"
#include "document/PostActions.h"
#include "editing/FieldUpdates.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "editing/ShellHooks.h"
#include "editing/StyleSteps.h"
#include "editing/Typing.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

// --- The table -----------------------------------------------------------------

namespace {

// Rows in code order; EditOperationInfo checks the order once.
constexpr std::array<TEditOperationInfo, kEditOperationCount> kOperations{{
    {0, "change page settings", "0: page settings, 0x80000000 keeps a field; 1: range of the sections", 1, true},
    {1, "format paragraphs", "fragments, range; 2: paragraph format", 5, false},
    {2, "format characters", "fragments, range; 2: character format; 3: byte flags (bit 0 leaves an empty selection)", 9, false},
    {3, "change a character attribute by steps", "0: integer slot; 1: integer step", 9, false},
    {4, "format brush", "0: character format; 1: paragraph format; 2: string, style name or empty", 10, false},
    {5, "shrink page count", "none", 4, true},
    {6, "format tabs", "0: tab-change record", 6, false},
    {7, "reset to the style's formatting", "fragments, range; 2: byte, non-zero for characters", 5, false},
    {8, "step a paragraph attribute", "fragments, range; 2: byte step kind 0 to 7; 3: integer amount", 5, false},
    {9, "apply style", "0: integer style index; 1: byte, non-zero applies the style's formats in full", 7, false},
    {10, "format the style list", "0: style list info", 7, false},
    {11, "update style", "0: integer style index", 28, true},
    {12, "insert a content stream at the caret", "0: content stream; 1: integer paragraph breaks; 2: 16-bit flags", 15, false},
    {13, "text input", "0: memory with the text; 1: 16-bit flags", 15, false},
    {14, "paste from the Rezudi Dude", "none", 13, false},
    {15, "delete text", "fragments, range; 2: record; 3: 16-bit flags", 20, false},
    {16, "replace a range by text", "0: start; 1: end; 2: memory with the text; 3: 16-bit flags", 15, false},
    {17, "drag and drop move", "0: object; 1, 2, 3: records; 4: 16-bit flags", 21, false},
    {18, "duplicate text", "0: object; 1, 2, 3: records; 4: 16-bit flags", 24, false},
    {19, "join paragraphs", "0, 1: integers", 25, false},
    {20, "split paragraphs", "0, 1: integers", 26, false},
    {21, "sort paragraphs", "0: integer first paragraph; 1: integer last paragraph; 2: byte options", 27, false},
    {22, "move paragraphs", "0: integer", 61, false},
    {23, "format pictures", "0: record; 1: list", 37, false},
    {24, "convert case, keyboard layout or character set", "fragments, range; 2: byte kind 0 to 7; 3: 16-bit flags; 4: object or null", 29, false},
    {25, "change default language", "0: integer", 41, false},
    {26, "Click and Type formatting", "0: record", 42, false},
    {27, "AutoCorrect after a typed character", "0: byte, the character; 1: record, the position", 43, false},
    {28, "one AutoCorrect option at a position", "0: object, the position; 1: byte, the option number", 43, false},
    {29, "format sections", "0, 1: records", 44, false},
    {30, "add bookmark", "0: string, the name", 45, false},
    {31, "delete bookmark", "0: string, the name", 45, false},
    {32, "change the text of a mark", "0: record; 1: string", 0, false},
    {33, "remove the hyperlink at the caret", "none", 46, false},
    {34, "deactivate hyperlinks", "none", 47, false},
    {35, "insert hyperlink", "0, 1: strings", 46, false},
    {36, "show hyperlink addresses", "none", 46, false},
    {37, "table of contents", "0: options", 48, false},
    {38, "remove table of contents", "none", 50, false},
    {39, "insert field", "0: byte field kind; 1: string instruction", 49, false},
    {40, "update fields", "0: list of fields or null; 1: range; 2: set of field kinds (12 bytes)", 51, false},
    {41, "remove fields", "none", 50, false},
    {42, "change section break", "0: integer; 1: byte", 52, false},
    {43, "Same as Previous", "none", 54, false},
    {44, "merge two sections", "0, 1: records", 44, false},
    {45, "insert symbol", "0: integer; 1: string; 2: byte", 16, false},
    {46, "page numbers", "0: record", 55, false},
    {47, "envelope", "0, 1: strings; 2: byte", 56, false},
    {48, "hyphenation", "0: record", 59, false},
    {49, "change field properties", "0: list; 1: byte; 2: object", 51, false},
    {50, "apply a list", "0: record", 60, false},
    {51, "take the selection out of its lists", "none", 60, false},
    {52, "remove a list", "0: object", 60, false},
    {53, "start a new list", "0: object", 60, false},
    {54, "convert list numbers to text", "0: object", 60, false},
    {55, "reduce picture colours", "0: byte", 37, false},
    {56, "change the list number size", "0: byte", 60, false},
    {57, "format a list definition", "0, 1: records", 60, false},
    {58, "insert a note", "0: record", 62, false},
    {59, "convert notes", "0: record", 62, false},
}};

// Rows are found by position, without a look at Code, so a row in the wrong place gives a command
// another's name and view setting. This test covers just the last row; a new row goes at the index
// equal to its code.
static_assert(kOperations[kOpConvertNotes].Code == kOpConvertNotes);
static_assert(kOperations[kOpInputText].NameIndex == 15);

// Held inside the function so that it exists as soon as a first caller registers a routine, even
// one running during static initialisation in another source file.
std::array<TCommandRoutine, kEditOperationCount>& Routines() {
    static std::array<TCommandRoutine, kEditOperationCount> routines;
    return routines;
}

void RecreateCaret(TDoc& doc) {
    if (TDocWindow* window = doc.Window())
        window->RecreateCaret();
}

} // namespace

const TEditOperationInfo& EditOperationInfo(uint8_t code) {
    if (code >= kEditOperationCount)
        throw std::out_of_range("no editing operation has this code");
    return kOperations[code];
}

// The table's name is the fallback; four kinds of arguments choose a more exact one. A text
// conversion adds its kind to 29, so kind 3 gives 32 and the kinds 0 to 7 take up names 29 to 36,
// just below the 37 of pictures. A style list without Info counts as having no new styles and gets
// 7.
uint8_t OperationNameIndex(const TCommandArgs& args) {
    if (const auto* reset = args.Get<TResetToStyleFormatArgs>())
        return reset->Characters != 0 ? 9 : 5;
    if (const auto* step = args.Get<TStepParAttributeArgs>())
        return step->Kind == 6 || step->Kind == 7 ? 60 : 5;
    if (const auto* styles = args.Get<TFormatStyleListArgs>())
        return styles->Info && styles->Info->NewStyles ? 8 : 7;
    if (const auto* convert = args.Get<TConvertTextArgs>())
        return static_cast<uint8_t>(29 + convert->Kind);
    return kOperations[args.Code()].NameIndex;
}

void SetCommandRoutine(uint8_t code, TCommandRoutine routine) {
    if (code >= kEditOperationCount)
        throw std::out_of_range("no editing operation has this code");
    Routines()[code] = std::move(routine);
}

// Unlike SetCommandRoutine this accepts a code past the table and answers with an empty routine,
// so the caller has to test the result before calling it. For a valid code the reference is to the
// live slot and shows later registrations.
const TCommandRoutine& CommandRoutine(uint8_t code) {
    static const TCommandRoutine none;
    return code < kEditOperationCount ? Routines()[code] : none;
}

void ResetCommandRoutines() {
    for (TCommandRoutine& routine : Routines())
        routine = nullptr;
}

// --- The entry -----------------------------------------------------------------

namespace {

// Code 40 as a second operation that one undo takes back with the first.
void RunJoinedFieldUpdate(TDoc& doc, const TFragment& range, const TFieldTypeSet& types, uint8_t name) {
    TUndoStore& store = UndoStoreOf(doc);
    // The commit inside the nested command takes this name and clears it, so it has to be set
    // before the call.
    store.UndoNameOverride = name;
    // A changed serial shows that the nested command committed an entry; only then is the last
    // entry in the undo list the update and may be joined. With no commit the last entry is still
    // the first command's.
    const uint32_t before = LastOperationSerial(doc);
    const TFragment target = range;
    ExecuteCommand(doc, TUpdateFieldsArgs{&target, KindsOfFieldTypes(types)});
    if (LastOperationSerial(doc) != before)
        UndoList(doc).back()->JoinedWithPrevious = 1;
    else
        store.UndoNameOverride = kNoNameOverride;
}

// The sections whose page numbers changed: the edited header's page, the
// selection's sections or the caret's, to the end of their last paragraph.
TFragment PageNumberSectionsRange(TDoc& doc) {
    doc.RebuildSectionRanges();
    int32_t firstPar = doc.Caret.Par;
    int32_t lastPar = doc.Caret.Par;
    if (doc.IsEditingHeaderFooter() && doc.EditedPage < doc.PageCount()) {
        const TSection* s = doc.Pages[static_cast<size_t>(doc.EditedPage)]->Section();
        firstPar = lastPar = s ? s->FirstPar : 0;
    } else if (doc.HasSelection()) {
        firstPar = doc.Selection.First().Start.Par;
        lastPar = doc.Selection.First().End.Par;
    }
    const int32_t lastMain = doc.StoryLastParagraph(kStoryMain);
    // Paragraph numbers past the main story are pulled back to its last paragraph; with main text
    // ending at 40, a caret at 43 counts as 40.
    const TSection& first = doc.SectionOfParagraph(std::min(firstPar, lastMain));
    const TSection& last = doc.SectionOfParagraph(std::min(lastPar, lastMain));
    const int32_t end = std::min(last.LastPar, lastMain);
    // The end is the place before the last character: 12 characters give offset 11, and an empty
    // paragraph gives 0 instead of -1.
    return TFragment{{first.FirstPar, 0, 0, 0}, {end, std::max(0, doc.Par(end).CharCount() - 1), 0, 0}};
}

// Runs while the document is still marked busy and after the first operation has its undo entry,
// which the joined updates need. pendingBefore is the current character format as it was before
// the routine ran.
void RunFollowUpsAfterCommit(TDoc& doc, TCommandContext& context, const TCharFormat& pendingBefore) {
    switch (context.Code) {
    case kOpFormatCharacters:
    case kOpSetDefaultLanguage:
        DocEditingServices().RestartBackgroundSpellcheck(doc);
        break;
    case kOpInsertSymbol: {
        // Typing goes on in the format used before the symbol.
        TOptions& options = Options();
        const bool saved = options.FmtWithoutSel;
        options.FmtWithoutSel = false;
        // The routine is called directly, not through ExecuteCommand, so this path opens no
        // operation and commits no undo entry. The option is off for the call and put back on both
        // ways out, by return and by exception.
        if (const TCommandRoutine& formatFont = Routines()[kOpFormatCharacters]) {
            TCompoundFragment selection;
            selection.Assign(doc.Selection);
            const TCharFormat format = pendingBefore;
            const TCommandArgs args = TFormatCharactersArgs{&selection, nullptr, &format, 0};
            TCommandContext inner{doc, args};
            try {
                formatFont(inner);
            } catch (...) {
                options.FmtWithoutSel = saved;
                throw;
            }
        }
        options.FmtWithoutSel = saved;
        break;
    }
    case kOpInsertField: {
        const TObjectHandle field = HandleOfField(doc, context.NewField);
        TFragment range;
        if (!field || !MarkRange(doc, field, range))
            break;
        TFieldTypeSet types;
        types.set(context.NewField->Type);
        RunJoinedFieldUpdate(doc, range, types, 49);
        // The update may have changed the length of the field's text, so its range is looked up
        // again. The caret goes to its end, and the newest undo entry, the update or else the
        // insertion, remembers that place.
        if (MarkRange(doc, field, range)) {
            UndoList(doc).back()->CaretAfter = TTextPos{range.End.Par, range.End.Offset, 0, 0};
            doc.SetCaretAt(range.End.Par, range.End.Offset, 0, TDoc::kNoLineHint);
        }
        break;
    }
    case kOpTableOfContents: {
        if (context.HeadingsFound == 0)
            break;
        // The character before the caret, which may end the paragraph before.
        TTextPos before = doc.Caret;
        // With the caret at paragraph 5, offset 0, after a paragraph of 8 characters, this gives
        // paragraph 4, offset 7. At offset 3 it gives 2, and at the very start of the document the
        // position stays.
        if (before.Offset > 0)
            --before.Offset;
        else if (before.Par > 0)
            before = TTextPos{before.Par - 1, doc.Par(before.Par - 1).CharCount() - 1, 0, 0};
        TFragment range;
        if (doc.MarkAtPosition(before, &range, {}, kFieldTypeTOC, kFieldOrdinary) == kNoObject)
            break;
        // Page references show numbers that depend on the layout, which the new table has just
        // changed, so pages are settled before the update.
        doc.RepaginateAll();
        TFieldTypeSet types;
        types.set(kFieldTypePageRef);
        RunJoinedFieldUpdate(doc, range, types, 48);
        break;
    }
    case kOpPageNumbers: {
        TFieldTypeSet types;
        types.set(kFieldTypePage);
        types.set(kFieldTypePageRef);
        RunJoinedFieldUpdate(doc, PageNumberSectionsRange(doc), types, 55);
        break;
    }
    default:
        break;
    }
}

// The paragraphs after `first` up to `last` whose text equals that of the
// paragraph before them, byte for byte.
std::vector<int32_t> DuplicateParagraphs(const TDoc& doc, int32_t first, int32_t last) {
    std::vector<int32_t> found;
    last = std::min(last, doc.ParCount() - 1);
    // Only neighbours are compared, which relies on the sort having put equal texts next to each
    // other. Texts A, A, B, B, B in paragraphs 3 to 7 yield 4, 6 and 7, so the first of each run
    // is left out. Starting at 1 or above keeps p - 1 valid.
    for (int32_t p = std::max(first + 1, 1); p <= last; ++p) {
        const TMemory& a = doc.Par(p - 1).PlainText();
        const TMemory& b = doc.Par(p).PlainText();
        // Two empty paragraphs count as equal, and the size test spares memcmp a pointer to no
        // data.
        if (a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0))
            found.push_back(p);
    }
    return found;
}

void OfferToSelectDuplicates(TDoc& doc, const TCommandContext& context) {
    const TSortParagraphsArgs& sort = context.Args.Of<kOpSortParagraphs>();
    const std::vector<int32_t> duplicates = DuplicateParagraphs(doc, sort.First, sort.Last);
    if (duplicates.empty())
        return;
    if (ShowOptionalMessage("The current selection includes several paragraphs with identical text. "
                            "Would you like Quillane to select all the duplicate items?",
                            kMsgConfirm, 43) != kResultYes)
        return;
    doc.SetCaretAt(duplicates.front(), 0, 0, TDoc::kNoLineHint);
    TCompoundFragment& selection = doc.Selection;
    selection.SetCount(0);
    for (int32_t p : duplicates) {
        TFragment fragment;
        MakeFragment(p, 0, p, doc.Par(p).CharCount(), fragment);
        selection.Insert(selection.Count(), fragment);
    }
    selection.Normalize();
    doc.UpdateSelectionFormats();
    DocShellServices().InvalidateUI();
    if (TDocWindow* window = doc.Window())
        window->Invalidate(nullptr);
}

// Runs once the document has left its operation, so the message boxes wait for the user with no
// command half done, and the bookmark deletions start as runs of their own.
void RunActionsAfterLeaving(TDoc& doc, TCommandContext& context) {
    switch (context.Code) {
    case kOpFormatCharacters:
    case kOpStepCharAttribute:
    case kOpResetToStyleFormat:
        if (doc.Flag(kFlagPendingFormatChanged)) {
            RecreateCaret(doc);
            DocShellServices().InvalidateUI();
        }
        break;
    case kOpSortParagraphs:
        if (context.SortFoundDuplicates)
            OfferToSelectDuplicates(doc, context);
        break;
    case kOpTableOfContents:
        if (context.HeadingsFound == 0)
            ShowInfo("Quillane found no paragraph associated with \"Heading\" styles in this document.\r"
                     "The Table Of Contents for this document could not be created.\r\r"
                     "Note: Quillane scans for \"Heading\" styles starting from current cursor position\r"
                     "down to end of documents, or till another Table Of Contents is encountered.\r"
                     "You might need to re-position the cursor to a proper location,\r"
                     "or create \"Heading\" style associations for this document.");
        break;
    case kOpRemoveTableOfContents: {
        if (context.CollectedBookmarks.empty())
            break;
        if (ShowOptionalMessage("Quillane is removing a Table of Contents.\r\r"
                                "Would you like the corresponding bookmarks to be removed too?",
                                kMsgConfirm, 16) != kResultYes)
            break;
        for (const std::string& name : context.CollectedBookmarks) {
            // The name is set again on each pass because a commit clears it. Joining each deletion
            // to the entry before it lets one undo bring back the table and its bookmarks: three
            // committed deletions give three joined entries after the removal.
            UndoStoreOf(doc).UndoNameOverride = 50;
            const uint32_t before = LastOperationSerial(doc);
            ExecuteCommand(doc, TDeleteBookmarkArgs{name});
            if (LastOperationSerial(doc) != before)
                UndoList(doc).back()->JoinedWithPrevious = 1;
        }
        break;
    }
    default:
        break;
    }
}

// Null arguments stand for a code above 59, which runs nothing.
void RunEntry(TDoc& doc, const TCommandArgs* args) {
    // The document is marked busy before anything of the command runs.
    doc.BeginSensitiveOperation();
    doc.SetFlag(kFlagEditOperationRunning, true);
    doc.SetFlag(kFlagOperationRunning, true);
    doc.SetFlag(kFlagOperationCommitted, false);
    doc.SetFlag(kFlagCaretToRecreate, false);

    std::optional<TCommandContext> context;
    if (args)
        context.emplace(doc, *args);
    // Copied before the routine, which may change the current format; the symbol follow-up needs
    // the earlier one.
    const TCharFormat pendingBefore = doc.CurCharFormat;

    // One undoable operation takes every change the routine makes.
    auto op = std::make_unique<TOperation>(doc, static_cast<uint8_t>(0));
    BeginOperation(doc, op.get());
    bool scroll = true;
    try {
        if (context) {
            op->NameIndex = OperationNameIndex(*args);
            scroll = !kOperations[context->Code].KeepsView;
            if (const TCommandRoutine& routine = Routines()[context->Code])
                routine(*context);
        }
    } catch (...) {
        // The steps already applied are taken back (each is self-inverting),
        // so a failed command leaves no half change behind; the sensitive
        // operation stays entered for the emergency save of the exception hook.
        EndOperation(doc);
        // A second failure while undoing is swallowed so that the throw below passes on the
        // routine's own exception.
        try {
            op->Undo();
        } catch (...) {
        }
        op.reset();
        throw;
    }

    EndOperation(doc);

    // A window resized while the routine ran is refreshed as a whole.
    if (doc.Flag(kFlagResizedDuringOperation)) {
        // Done even if the operation turns out empty, as the window has still changed size.
        doc.LatestPostActions().FullRefresh = true;
        doc.MergePostActions();
        EditingShellHooks().WindowResizedDuringOperation(doc);
    }

    // Only an operation that changed something is refreshed and kept for undo.
    if (!op->IsEmpty() && !doc.Flag(kFlagHeadless)) {
        // A headless document skips this block: its changes stay, with no refresh, undo entry or
        // follow-up.
        op->Finish();
        // The flag spans both refresh and commit for the commands whose table row keeps the view:
        // page settings, page shrinking and style update.
        if (!scroll)
            doc.PushFlags(kFlagKeepView);
        doc.RefreshAfterChange();
        TUndoStore& store = UndoStoreOf(doc);
        // A name left by an outer command wins over the table's and serves once. A page number
        // command thus labels its field update 55 in place of 51.
        if (store.UndoNameOverride != kNoNameOverride) {
            op->NameIndex = store.UndoNameOverride;
            store.UndoNameOverride = kNoNameOverride;
        }
        CommitOperation(doc, std::move(op));
        if (!scroll)
            doc.PopFlags();
        doc.SetFlag(kFlagOperationCommitted, true);
        doc.SetFlag(kFlagKeyboardLayoutChanged, false);
        doc.SetFlag(kFlagMarksStale, true);

        if (context)
            RunFollowUpsAfterCommit(doc, *context, pendingBefore);
        // A joined update passes through this same function and clears the flag at its start, so
        // it is set again once the follow-ups are done.
        doc.SetFlag(kFlagOperationCommitted, true);
    }
    op.reset();

    doc.EndSensitiveOperation();
    doc.SetFlag(kFlagEditOperationRunning, false);
    doc.SetFlag(kFlagResizedDuringOperation, false);
    doc.SetFlag(kFlagOperationRunning, false);

    // What must wait until the operation is left: the code's own actions, the
    // caret, the toolbars.
    if (context)
        RunActionsAfterLeaving(doc, *context);
    if (doc.Flag(kFlagCaretToRecreate)) {
        TDocWindow* window = doc.Window();
        if (window && window->ShouldShowCaret())
            window->RecreateCaret();
    }
    EditingShellHooks().UpdateToolbars();
}

// Turns a code known only at run time into an argument type fixed at compile time: the pack builds
// one maker per code, and index 19 makes the default arguments of code 19. The unary plus turns
// each lambda into a plain function pointer so that all fit in one array. The code has to be below
// the table's size.
template <size_t... Code> TCommandArgs EmptyArgs(uint8_t code, std::index_sequence<Code...>) {
    static constexpr std::array<TCommandArgs (*)(), sizeof...(Code)> kMake{
        +[] { return TCommandArgs(TCommandArgsOf<Code>{}); }...};
    return kMake[code]();
}

} // namespace

void ExecuteCommand(TDoc& doc, const TCommandArgs& args) { RunEntry(doc, &args); }

void ExecuteCommand(TDoc& doc, uint8_t code) {
    // An unknown code still goes through the entry, with its flags and toolbar update, but no
    // routine runs.
    if (code >= kEditOperationCount) {
        RunEntry(doc, nullptr);
        return;
    }
    const TCommandArgs args = EmptyArgs(code, std::make_index_sequence<kEditOperationCount>{});
    RunEntry(doc, &args);
}

// --- Shell hooks ------------------------------------------------------------------

namespace {

// Each hook gets a callable that does nothing or answers false or null, so callers need no test
// first; calling an empty std::function throws.
void InstallShellDefaults(TEditingShellHooks& h) {
    h.OverwriteMode = [] { return false; };
    h.SelectPastedText = [] { return false; };
    h.WindowResizedDuringOperation = [](TDoc&) {};
    h.UpdateToolbars = [] {};
    h.InsertFilesAtCaret = [](TDoc&, const std::vector<std::string>&) {};
    h.TemplateDocument = [](TDoc&, const std::string&) { return std::shared_ptr<TDoc>(); };
    h.DocumentFromRtf = [](const std::string&) { return std::unique_ptr<TDoc>(); };
    h.FindOpenDocument = [](const std::string&) -> TDoc* { return nullptr; };
    h.GatherSelection = [](TDoc&, bool, TMemory&, int32_t&) { return false; };
}

} // namespace

TEditingShellHooks& EditingShellHooks() {
    static TEditingShellHooks hooks = [] {
        TEditingShellHooks h;
        InstallShellDefaults(h);
        return h;
    }();
    return hooks;
}

// Overwrites the hooks inside the same shared object, so references taken earlier stay valid.
void ResetEditingShellHooks() { InstallShellDefaults(EditingShellHooks()); }

void InstallOperationEntry() { InstallTypingCommands(); }
