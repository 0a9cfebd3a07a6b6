// The check state that menus and toolbar buttons show.
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/Toolbars.h"
#include "document/AutoLists.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "foundation/settings/OptionsHolder.h"

#include <algorithm>

namespace {

// The document's state flag for main-text lines not drawn while a header or
// footer is edited.
constexpr int kFlagMainTextHidden = 114;

TCheckState Check(bool on) { return on ? kChecked : kUnchecked; }

// A format slot: checked when non-zero (or equal to a value), mixed when
// undefined.
TCheckState SlotState(int32_t value, bool on) {
    // Callers work out the on argument without looking for the undefined value, so it has to be
    // caught before that argument is used.
    if (value == kUndefinedAttr)
        return kMixed;
    return Check(on);
}

// Both ends belong to the range: 9080 to 9083 covers four commands.
bool InRange(int32_t id, int32_t from, int32_t to) { return id >= from && id <= to; }

// Answers for bullets (9320), numbering (9321) and multilevel lists (9322). An undefined list
// handle gives mixed for all three, while handle 0 or a handle that finds no list gives unchecked.
TCheckState ListState(TDoc& doc, const TParFormat& par, int32_t id) {
    const int32_t handle = par[kParList];
    if (handle == kUndefinedAttr)
        return kMixed;
    const TAutoList* list = handle == 0 ? nullptr : doc.Lists.Get(handle);
    // Tested before the level is read, because it depends on the list alone: a selection with an
    // undefined level in one multilevel list still shows checked here, where 9320 and 9321 show
    // mixed.
    if (id == 9322)
        return Check(list && !list->IsSingleLevel());
    if (!list)
        return kUnchecked;
    const int32_t level = par[kParListLevel];
    if (level == kUndefinedAttr)
        return kMixed;
    return Check(id == 9320 ? list->IsBulletLevel(level) : list->IsNumberedLevel(level));
}

TCheckState FormatState(TDoc* doc, const TCharFormat& ch, const TParFormat& par, int32_t id) {
    // Without a document the answer is unchecked, not mixed, although the caller's slots are then
    // undefined.
    if (!doc)
        return kUnchecked;
    // The offset from 9080 is the alignment value itself, so 9082 is checked when the slot holds
    // 2.
    if (InRange(id, 9080, 9083))
        return SlotState(par[kParAlignment], par[kParAlignment] == id - 9080);
    if (id == 9180 || id == 9200 || id == 9220) {
        // The spacing takes two slots to describe, and one undefined slot is enough to make the
        // state mixed. For 9200 the pair must be multiple 1 and spacing 360; a spacing of 360 with
        // another multiple stays unchecked.
        if (par[kParLineSpacingMultiple] == kUndefinedAttr || par[kParLineSpacing] == kUndefinedAttr)
            return kMixed;
        const int32_t spacing = id == 9180 ? 240 : id == 9200 ? 360 : 480;
        return Check(par[kParLineSpacingMultiple] == 1 && par[kParLineSpacing] == spacing);
    }
    // The order must follow the command ids from 9270 on: 9272 takes index 2, the page break slot.
    // A new entry also needs the range check below widened.
    static constexpr int kParSlots[] = {kParKeepWithNext, kParKeepIntact, kParPageBreakBefore, kParWidowControl,
                                        kParNoSpaceSameStyle};
    if (InRange(id, 9270, 9274))
        return SlotState(par[kParSlots[id - 9270]], par[kParSlots[id - 9270]] != 0);
    if (InRange(id, 9320, 9322))
        return ListState(*doc, par, id);
    struct TCharSlot { int32_t Id; int Slot; };
    // These ids have gaps, so each is stored beside its slot and searched for, not used as an
    // index.
    static constexpr TCharSlot kCharSlots[] = {{12120, kCharBold},        {12140, kCharItalic},
                                               {12170, kCharStrikeout},   {12171, kCharDoubleStrikeout},
                                               {12210, kCharSmallCaps},   {12215, kCharAllCaps},
                                               {12285, kCharShadow}};
    for (const TCharSlot& s : kCharSlots)
        if (s.Id == id)
            return SlotState(ch[s.Slot], ch[s.Slot] != 0);
    if (InRange(id, 12160, 12168))
        return SlotState(ch[kCharUnderline], ch[kCharUnderline] == UnderlineKindOfCommand(id));
    if (id == 12180 || id == 12200)
        return SlotState(ch[kCharScript], ch[kCharScript] == (id == 12180 ? 1 : 2));
    return kUnchecked;
}

} // namespace

// Works from the particular to the general: single ids in the switch, then id ranges whose offset
// is the option's value, then zoom commands, and last the formats. An id that none of them knows
// ends as unchecked in FormatState. The shell functions called here are not tested for being
// empty, so whoever replaces their defaults must install callable ones.
TCheckState TCommandManager::GetCommandState(int32_t id) {
    TDoc* doc = ActiveDoc();
    const TOptions& o = Options();
    const int32_t mouseMode = TypingServices().MouseToolMode();
    const TCommandShellServices& shell = CommandShellServices();
    switch (id) {
    case kCmdPreview: return Check(doc && doc->PrintPreview);
    case 825: return Check(o.Flags2 & (1u << 7));
    case 828: return Check(o.Flags2 & (1u << 8));
    case 875: return Check(doc && doc->AutoHyphenation != 0);
    case 3485: return Check(shell.RezudiDudeCollects());
    case 3486: return Check(o.RezudiDudeCollectsPlainText);
    // 4534 stands for sort value 0 and 4535 for 1, so exactly one is checked while the option
    // holds either.
    case 4534: case 4535: return Check(o.Internal.BkmkSort == id - 4534);
    case 6000: return Check(o.SpecSymbols);
    case 6020: return Check(o.MarginBorders);
    case 6060: return Check(AppliedViewFlags.Ruler);
    case 6065: return Check(AppliedViewFlags.VerRuler);
    // The value 3 means both bars, so it checks this command and the next; 1 checks only this one
    // and 2 only the next.
    case 6080: return Check(AppliedViewFlags.ScrollBars == 1 || AppliedViewFlags.ScrollBars == 3);
    case 6081: return Check(AppliedViewFlags.ScrollBars == 2 || AppliedViewFlags.ScrollBars == 3);
    case 6100: return Check(o.DocBar);
    case 6130: return Check(o.FlatDocBar);
    case 6131: return Check(o.DocBarFileExts);
    case 6140: return Check(AppliedViewFlags.StatusBar);
    case 6250: return Check(ToolbarManager().Settings.LargeButtons);
    case 6270: return Check(ToolbarManager().Settings.DropDownMenus);
    case 6280: return Check(ToolbarManager().Settings.ComboBoxHints);
    case 6400: return Check(shell.RezudiDudeVisible());
    case 6500: return Check(o.ControlBoard);
    case kCmdFullScreen: return Check(shell.FullScreen());
    case 7200: return Check(doc && doc->IsEditingHeaderFooter());
    // The flag counts only while a header or footer is being edited; left set outside that, it
    // does not check the command.
    case 7300: return Check(doc && doc->IsEditingHeaderFooter() && doc->Flag(kFlagMainTextHidden));
    case 7340: {
        // The edited header or footer is inherited from an earlier section.
        if (!doc || !doc->IsEditingHeaderFooter())
            return kUnchecked;
        const TSection* section = SectionOfEditedPage(*doc);
        if (!section)
            return kUnchecked;
        const THeaderFooterSlots& slots = section->Slots;
        // Being in none of the section's own slots is what marks it as inherited; a match in any
        // slot gives unchecked.
        return Check(std::find(slots.begin(), slots.end(), doc->EditedHeaderFooter) == slots.end());
    }
    case 8100: return Check(doc && doc->ViewMode == kViewDraft);
    case 8101: return Check(doc && doc->ViewMode == kViewPrintLayout);
    case 8110: return Check(o.HideWhiteSpace);
    case kCmdPaletteFormatBrush: return Check(mouseMode == kMouseToolFormatBrush);
    case 90401: return Check(o.Internal.SideBySide_SyncScroll);
    // The comparison with id == 90403 turns the two commands into 0 and 1, so 90402 is checked for
    // orientation 0 and 90403 for 1.
    case 90402: case 90403: return Check(o.Internal.SideBySide_Orientation == (id == 90403));
    default: break;
    }
    if (InRange(id, kCmdMouseModeBase, kCmdPickFormat))
        return Check(mouseMode == id - kCmdMouseModeBase);
    if (InRange(id, 4230, 4241))
        return Check(o.Internal.NavObjType == id - 4230);
    // The offset also indexes Slots, so the range must not outgrow that array: 6042 reads
    // Slots[2].
    if (InRange(id, 6040, 6042))
        return Check(ToolbarManager().Settings.Slots[size_t(id - 6040)].Visible);
    if (InRange(id, 6120, 6125))
        return Check(o.DocBarAlign == id - 6120);
    if (InRange(id, 6520, 6528))
        return Check(o.DocMap_Lvls == id - 6520);
    if (InRange(id, 6560, 6564))
        return Check(o.DocMap_FntSize == id - 6560);
    uint8_t zoomKind = 0;
    int32_t percent = 0;
    // The percentage is compared only for kZoomPercent; for other kinds a matching kind is enough,
    // whatever percentage the document has now.
    if (ZoomOfCommand(id, zoomKind, percent))
        return Check(doc && doc->ZoomKind == zoomKind && (zoomKind != kZoomPercent || doc->Zoom == percent));
    // The formats the buttons compare with: the Format Brush's own while it
    // is active, else the selection's; all undefined without a document.
    TCharFormat ch{};
    TParFormat par{};
    // The braces above leave zeros, which would read as formats that are defined and off, so both
    // sets are filled with the undefined value.
    ch.Slot.fill(kUndefinedAttr);
    par.Slot.fill(kUndefinedAttr);
    // The brush supplies character formats only. The paragraph slots stay undefined on this path,
    // so a paragraph command that came through here would show mixed. Commands for which
    // ShowsFormat is false keep following the selection even while the brush is active.
    if (mouseMode == kMouseToolFormatBrush && ToolbarManager().ShowsFormat(id)) {
        ch = TypingServices().FormatBrush();
    } else if (doc) {
        ch = doc->CurCharFormat;
        par = doc->CurParFormat;
    }
    return FormatState(doc, ch, par, id);
}
