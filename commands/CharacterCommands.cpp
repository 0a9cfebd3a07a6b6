/*
 * Carries out the character formatting commands and the picture, section and Format Brush commands
 * on the active document, in two handlers that tell commands apart by number. A character command
 * usually fills a sparse TCharFormat, where kUndefinedAttr leaves an attribute alone, and one
 * operation then applies it to the selection. While the brush tool is on and a toolbar shows the
 * command's format, the result goes into the manager's brush store instead. Commands that need no
 * such format run their own operation or open a control. The section panel's commands work on the
 * section highlighted there, not on the caret's.
 */
#include "commands/CharacterCommands.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandShellServices.h"
#include "commands/Toolbars.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/SectionCommands.h"
#include "foundation/dialogs/ChooseLang.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/Languages.h"

#include <algorithm>

namespace {

constexpr int32_t kEventBold = 4200;
constexpr int32_t kEventItalic = 4220;
constexpr int32_t kEventUnderline = 4240;
constexpr int32_t kEventFormatBrushApplied = 10080;
constexpr int32_t kCmdEditHeaderFooter = 7200;
constexpr int32_t kCmdInsertSectionBreak = 15670, kCmdEditPaletteFormat = 15810;
constexpr int32_t kCmdUnderlineColor = 12150;

constexpr int32_t kHelpFont = 9000;
constexpr int32_t kHelpFontBrush = 9100;
constexpr int32_t kHelpLanguage = 16000;

// Font dialog flag: undefined values may be chosen.
constexpr uint8_t kFontDlgUndefinedAllowed = 1;
// Operation 2's flag word: the selection is removed once the format is applied.
constexpr uint8_t kRemoveSelection = 1;

// The step of predefined sizes: operation 3 reads ±2000 as "to the next size
// of the list", and 2000 + n as scaling by n percent.
constexpr int32_t kNextPredefinedSize = 2000;

// Both ends belong to the range: 12160 to 12168 takes in nine ids.
bool InRange(int32_t id, int32_t from, int32_t to) { return id >= from && id <= to; }

// Either hook may be unset, so both are tested before the service is asked about the id.
bool IsDocumentDialog(int32_t id) {
    const TCommandDialogServices& s = CommandDialogServices();
    return s.HasDocumentDialog && s.RunDocumentDialog && s.HasDocumentDialog(id);
}

bool BrushMode() { return TypingServices().MouseToolMode() == kMouseToolFormatBrush; }

// The switched attributes and the slot each clears when it comes on.
struct TSwitchRow {
    int32_t Id;
    int Slot;
    int Clears1;
    int Clears2;
    // 0 plays no sound.
    int32_t Sound;
};
// Marks an unused Clears field; being negative, it cannot be mistaken for a slot's index.
constexpr int kNone = -1;
// The two strikeouts clear each other, and so do small caps and all caps. Shadow clears emboss and
// engrave, which have no row here that would clear shadow in return.
constexpr TSwitchRow kSwitchRows[] = {
    {12120, kCharBold, kNone, kNone, kEventBold},
    {12140, kCharItalic, kNone, kNone, kEventItalic},
    {12170, kCharStrikeout, kCharDoubleStrikeout, kNone, 0},
    {12171, kCharDoubleStrikeout, kCharStrikeout, kNone, 0},
    {12210, kCharSmallCaps, kCharAllCaps, kNone, 0},
    {12215, kCharAllCaps, kCharSmallCaps, kNone, 0},
    {12285, kCharShadow, kCharEmboss, kCharEngrave, 0},
};

// Attributes changed by a relative step. The present value is not read here; the operation gets
// the slot and the step and works out the result.
struct TStepRow {
    int32_t Id;
    int Slot;
    int32_t Step;
};
constexpr TStepRow kStepRows[] = {
    {12220, kCharSize, -2},
    {12240, kCharSize, 2},
    {12260, kCharSize, -kNextPredefinedSize},
    {12280, kCharSize, kNextPredefinedSize},
    {12340, kCharSpacing, -2},
    {12360, kCharSpacing, 2},
    {12380, kCharVerticalOffset, 1},
    {12400, kCharVerticalOffset, -1},
};

class TCharacterCommandHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager& manager, int32_t id) override;
    bool Handles(int32_t id) const override;

private:
    // False when the row ends the command.
    bool Run(TCommandManager& manager, TDoc& doc, int32_t id, bool brush, const TCharFormat& current,
             TCharFormat& format, uint8_t& flags);
};

// The font dialog, font scaling, default language and underline colour commands are handled only
// while their service is set, so Execute and Run call services without testing them again. A new
// id has to be known both here and in Execute or Run.
bool TCharacterCommandHandler::Handles(int32_t id) const {
    if (id == 12000)
        return bool(CommandDialogServices().ShowFontFormatDialog);
    if (id == 12300)
        return bool(CommandDialogServices().AskFontScaleFactor);
    if (InRange(id, 12160, 12168))
        return true;
    if (id == 12445)
        return bool(CommandDialogServices().ShowDefaultLanguage);
    if (id == kCmdUnderlineColor)
        return bool(CommandDialogServices().OpenColorPalette);
    for (const TSwitchRow& row : kSwitchRows)
        if (row.Id == id)
            return true;
    for (const TStepRow& row : kStepRows)
        if (row.Id == id)
            return true;
    switch (id) {
    case 12020: case 12040: case kCmdFontList: case kCmdFontSizeList: case 12100: case 12180: case 12200:
    case 12310: case 12320: case kCmdLanguage: case kCmdApplyHighlight: case kCmdApplyFontColor: case 12600:
        return true;
    default: return false;
    }
}

void TCharacterCommandHandler::Execute(TCommandManager& manager, int32_t id) {
    // Clearing the language history needs no document, so it comes before the test for an active
    // one.
    if (id == 12600) {
        GetLangManager().ClearHistory();
        return;
    }
    TDoc* doc = manager.ActiveDoc();
    if (!doc)
        return;
    if (id == 12445) {
        CommandDialogServices().ShowDefaultLanguage(*doc);
        return;
    }
    if (id == kCmdUnderlineColor) {
        ToolbarManager().OpenCommandDropDown(id);
        return;
    }
    // The two conditions differ: the present values come from the brush whenever its tool is on,
    // but the result goes to the brush only if a toolbar also shows this command's format.
    const bool brush = BrushMode() && ToolbarManager().ShowsFormat(id);
    const TCharFormat current = BrushMode() ? manager.FormatBrush.Chars : doc->CurCharFormat;
    TCharFormat format;
    ResetCharFormat(format);
    // The brush store is replaced as a whole further down, so its change starts from the stored
    // format. A change to the document starts empty and carries only what the command sets.
    if (brush)
        format = manager.FormatBrush.Chars;
    uint8_t flags = 0;
    if (!Run(manager, *doc, id, brush, current, format, flags))
        return;
    if (brush) {
        // Only the store changes here, not the document's text; the toolbars and the brush's style
        // name are then brought up to date.
        manager.FormatBrush.Chars = format;
        CommandShellServices().InvalidateUI();
        manager.RepaintToolbars();
        manager.UpdateBrushStyleName();
        return;
    }
    // Attributes the document already shows at the selection drop out: if the font dialog returns
    // italic and the text is italic, the operation carries no italic change.
    ClearEqualCharAttrs(format, doc->CurCharFormat);
    // A language that came along, for instance from the brush store, is not applied; kCmdLanguage
    // runs its own operation for that.
    format[kCharLanguage] = kUndefinedAttr;
    // The operation gets bare pointers, so the fragments and the format have to live until it
    // returns.
    std::unique_ptr<TCompoundFragment> fragments = doc->SelectionFragments();
    ExecuteCommand(*doc, TFormatCharactersArgs{fragments.get(), nullptr, &format, flags});
}

// Tries the switch table, the step table and the underline range before the single ids. A path
// returning true leaves applying format and flags to Execute; one returning false has done its own
// work, was cancelled or has nothing to apply.
bool TCharacterCommandHandler::Run(TCommandManager& manager, TDoc& doc, int32_t id, bool brush,
                                   const TCharFormat& current, TCharFormat& format, uint8_t& flags) {
    for (const TSwitchRow& row : kSwitchRows) {
        if (row.Id != id)
            continue;
        const int32_t value = current[row.Slot];
        // For the document this is a plain switch: 0 ^ 1 gives 1 and 1 ^ 1 gives 0, and an
        // undefined value becomes 1. The brush goes round three states, undefined to 1, 1 to 0 and
        // 0 to undefined, so that it can again leave the attribute alone.
        if (value == kUndefinedAttr)
            format[row.Slot] = 1;
        else if (brush && value == 0)
            format[row.Slot] = kUndefinedAttr;
        else
            format[row.Slot] = value ^ 1;
        // Only switching on clears the rivals: all caps coming on sets small caps to 0, while all
        // caps going off leaves small caps untouched.
        if (format[row.Slot] == 1) {
            if (row.Clears1 != kNone)
                format[row.Clears1] = 0;
            if (row.Clears2 != kNone)
                format[row.Clears2] = 0;
        }
        if (row.Sound)
            PlayEvent(row.Sound);
        return true;
    }
    for (const TStepRow& row : kStepRows)
        if (row.Id == id) {
            // A step is relative and format holds values, so the operation runs here at once, on
            // the document even while the brush tool is on.
            ExecuteCommand(doc, TStepCharAttributeArgs{row.Slot, row.Step});
            return false;
        }
    if (InRange(id, 12160, 12168)) {
        const int32_t kind = UnderlineKindOfCommand(id);
        const int32_t value = current[kCharUnderline];
        // All kinds share one slot, so a new kind replaces the old one and the same kind again
        // removes the underline: with 3 present, 3 gives 0 and 1 gives 1. In the brush, 0 first
        // becomes undefined, and the next command sets the kind.
        if (value == kUndefinedAttr)
            format[kCharUnderline] = kind;
        else if (brush && value == 0)
            format[kCharUnderline] = kUndefinedAttr;
        else
            format[kCharUnderline] = value == kind ? 0 : kind;
        PlayEvent(kEventUnderline);
        return true;
    }
    switch (id) {
    case 12000: {
        // The dialog edits a full copy of the present values; for the document, Execute afterwards
        // drops those that did not change.
        format = current;
        format[kCharLanguage] = kUndefinedAttr;
        const bool brushOn = BrushMode();
        return CommandDialogServices().ShowFontFormatDialog(format, brushOn ? kFontDlgUndefinedAllowed : 0,
                                                            brushOn ? kHelpFontBrush : kHelpFont);
    }
    case 12020:
        // The store is filled from the document here, so false keeps Execute from applying
        // anything.
        manager.FormatBrush.Chars = doc.CurCharFormat;
        manager.CharFormatCopied = true;
        CommandShellServices().InvalidateUI();
        manager.UpdateBrushStyleName();
        return false;
    // The stored format takes Execute's usual way, so its language and whatever the text already
    // has are left out when it goes to the document.
    case 12040: format = manager.FormatBrush.Chars; return true;
    case kCmdFontList: ToolbarManager().OpenToolbarControl(kCmdFontValue); return false;
    case kCmdFontSizeList: ToolbarManager().OpenToolbarControl(kCmdFontSizeValue); return false;
    case 12100: manager.ExecuteCommandWithParam(kCmdFontValue, TVarCommand_Param("Symbol")); return false;
    case 12180:
    case 12200: {
        // Both commands share one slot: 12200 on text with value 1 gives 2, and 12200 once more
        // gives 0.
        const int32_t script = id == 12180 ? 1 : 2;
        const int32_t value = current[kCharScript];
        if (brush && value == 0)
            format[kCharScript] = kUndefinedAttr;
        else
            format[kCharScript] = value == script ? 0 : script;
        return true;
    }
    case 12300: {
        int32_t percent = 0;
        // An answer of 150 percent is sent as 2150, which keeps scaling apart from the small steps
        // of the table. Nothing runs unless the service returns true.
        if (CommandDialogServices().AskFontScaleFactor(percent))
            ExecuteCommand(doc, TStepCharAttributeArgs{kCharSize, kNextPredefinedSize + percent});
        return false;
    }
    case 12310: ExecuteCommand(doc, TShrinkPageCountArgs{}); return false;
    case 12320: {
        std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
        ExecuteCommand(doc, TResetToStyleFormatArgs{fragments.get(), nullptr, 1});
        return false;
    }
    case kCmdLanguage: {
        int32_t language = doc.CurCharFormat[kCharLanguage];
        if (!ChooseLanguage(language, kChooseLangAddNone, "Language", kHelpLanguage))
            return false;
        // The change needs its own operation, since Execute empties the language slot. If the
        // chosen language is the one already shown, the change ends up empty and no operation
        // runs.
        TCharFormat change;
        ResetCharFormat(change);
        change[kCharLanguage] = language;
        ClearEqualCharAttrs(change, doc.CurCharFormat);
        if (IsCharFormatUndefined(change))
            return false;
        std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
        ExecuteCommand(doc, TFormatCharactersArgs{fragments.get(), nullptr, &change, 0});
        return false;
    }
    case kCmdApplyHighlight: {
        const int32_t color = Options().Internal.HiliteCol;
        // A selection that already has this colour gets kAutoColor, so repeating the command takes
        // the highlight off. Without a selection the colour is always set.
        format[kCharHighlight] = doc.HasSelection() && doc.CurCharFormat[kCharHighlight] == color ? kAutoColor : color;
        flags = kRemoveSelection;
        return true;
    }
    case kCmdApplyFontColor: {
        const int32_t color = Options().Internal.FontCol;
        const bool selection = doc.HasSelection();
        // Switches like the highlight, but an existing selection is kept, so that the same command
        // can be given again to take the colour back.
        format[kCharColor] = selection && doc.CurCharFormat[kCharColor] == color ? kAutoColor : color;
        if (!selection)
            flags = kRemoveSelection;
        return true;
    }
    default: return false;
    }
}

// --- Pictures, sections and the Format Brush ------------------------------------------

class TPictureSectionCommandHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager& manager, int32_t id) override {
        TDoc* doc = manager.ActiveDoc();
        if (!doc)
            return;
        // Dialogs are asked first: an id the dialog service claims never reaches the branches
        // below.
        if (IsDocumentDialog(id)) {
            CommandDialogServices().RunDocumentDialog(id, *doc);
            return;
        }
        if (id == kCmdInsertSectionBreak || id == kCmdEditPaletteFormat) {
            ToolbarManager().OpenCommandDropDown(id);
            return;
        }
        if (IsSectionPanelCommand(id)) {
            RunSectionPanelCommand(manager, *doc, id);
            CommandShellServices().InvalidateUI();
            return;
        }
        // The distance from the first id of a range is the operation's argument: 15053 passes 3,
        // and 15652 passes 2 for the section break at the caret's paragraph.
        if (InRange(id, 15050, 15057))
            ExecuteCommand(*doc, TReducePictureColorsArgs{uint8_t(id - 15050)});
        else if (InRange(id, 15650, 15653))
            ExecuteCommand(*doc, TChangeSectionBreakArgs{doc->Caret.Par, uint8_t(id - 15650)});
        else if (id == 15550)
            ApplyFormatBrush(manager, *doc);
        CommandShellServices().InvalidateUI();
    }
    bool Handles(int32_t id) const override {
        return InRange(id, 15050, 15057) || InRange(id, 15650, 15653) || id == 15550 || IsDocumentDialog(id) ||
               IsSectionPanelCommand(id) || id == kCmdInsertSectionBreak || id == kCmdEditPaletteFormat;
    }

private:
    // 15675 stands outside the range because 15670, which lies between, opens a drop-down instead;
    // widening the range would catch it.
    static bool IsSectionPanelCommand(int32_t id) { return InRange(id, 15660, 15664) || id == 15675; }

    // The section highlighted in the control board's sections panel; null when none.
    static TSection* HighlightedSection(TDoc& doc) {
        // The ranges are rebuilt before the panel's index is used, so that it is looked up in the
        // present sections. A negative index or one past the end gives null.
        doc.RebuildSectionRanges();
        const int32_t index = CommandShellServices().HighlightedSection();
        const auto& sections = doc.SectionRanges();
        return index >= 0 && index < int32_t(sections.size()) ? sections[size_t(index)] : nullptr;
    }

    static void FocusDocument(TDoc& doc) {
        if (TDocWindow* window = doc.Window())
            window->SetFocus();
    }

    static void RunSectionPanelCommand(TCommandManager& manager, TDoc& doc, int32_t id) {
        // Header and footer editing is left before the section is looked up and the caret moves,
        // even when no section turns out to be highlighted.
        if (doc.IsEditingHeaderFooter())
            manager.ExecuteCommand(kCmdEditHeaderFooter);
        TSection* section = HighlightedSection(doc);
        if (!section)
            return;
        const auto& sections = doc.SectionRanges();
        // The section was taken from this same list, so the search finds it and the index is
        // valid.
        const size_t index = size_t(std::find(sections.begin(), sections.end(), section) - sections.begin());
        switch (id) {
        case 15660:
        case 15675: {
            // Going to the section the caret is in keeps it where it is.
            const bool inside = doc.Caret.Par >= section->FirstPar && doc.Caret.Par <= section->LastPar;
            // 15660 goes to the section's start only from outside it, 15675 from anywhere. The
            // flag covers just the placing of the caret and is popped before the scroll, which may
            // have to move the view.
            doc.PushFlags(kFlagKeepView);
            if (id == 15660 && inside)
                doc.SetCaretAt(doc.Caret.Par, doc.Caret.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
            else
                doc.SetCaretAt(section->FirstPar, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
            doc.PopFlags();
            doc.ScrollCaretIntoView(1);
            FocusDocument(doc);
            break;
        }
        case 15661: {
            const int32_t last = section->LastPar;
            // The end offset is the last paragraph's full character count, so the selection
            // reaches to the very end of the section.
            doc.SetSelection(section->FirstPar, 0, TDoc::kSelReplace, doc.Par(last).CharCount(), last);
            doc.ScrollCaretIntoView(1);
            doc.UpdateSelectionFormats();
            FocusDocument(doc);
            break;
        }
        case 15662:
            // The earlier section is passed first in both merges. The first section has none
            // before it and the last none after it, and then nothing happens.
            if (index > 0)
                ExecuteCommand(doc, TMergeSectionsArgs{sections[index - 1], section});
            break;
        case 15663:
            if (index + 1 < sections.size())
                ExecuteCommand(doc, TMergeSectionsArgs{section, sections[index + 1]});
            break;
        case 15664: {
            // A changed serial shows that an operation really ran; if the deletion did nothing, no
            // sound is played.
            const uint32_t before = LastOperationSerial(doc);
            DeleteSection(doc, *section);
            if (LastOperationSerial(doc) != before)
                PlayEvent(kEventDelete);
            FocusDocument(doc);
            break;
        }
        default: break;
        }
    }

    static void ApplyFormatBrush(TCommandManager& manager, TDoc& doc) {
        const TFormatBrushStore& brush = manager.FormatBrush;
        // The operation reads the manager's own store through pointers, and it comes before the
        // caret moves because it works on the selection.
        ExecuteCommand(doc, TFormatBrushArgs{&brush.Chars, &brush.Pars, brush.StyleName});
        if (!manager.HasState(kCmdStateBrushAtOnce))
            doc.CaretToSelectionStart();
        PlayEvent(kEventFormatBrushApplied);
    }
};

} // namespace

// The handler has no fields of its own: what lasts between commands lies in the manager, the
// services and the document.
std::unique_ptr<TCommandHandler> MakeCharacterCommandHandler() { return std::make_unique<TCharacterCommandHandler>(); }

std::unique_ptr<TCommandHandler> MakePictureSectionCommandHandler() {
    return std::make_unique<TPictureSectionCommandHandler>();
}
