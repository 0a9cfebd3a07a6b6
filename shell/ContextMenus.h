#pragma once

#include "foundation/ui/Menus.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <vector>

// The parts a document window's context menu is composed of, in the order
// they are joined; each is the menu resource of that name.
enum TContextPart : uint32_t {
    kPartClipboard = 0x1,   // "CLIPBRD"
    kPartTextFormat = 0x2,  // "TXTFMT"
    kPartObject = 0x4,      // "OBJ"
    kPartField = 0x8,       // "FIELD"
    kPartHyperlink = 0x10,  // "HLINK"
    kPartContents = 0x20,   // "TOC"
    kPartNoteRef = 0x40,    // "NOTEREF"
    kPartNote = 0x80,       // "NOTE"
    kPartList = 0x100,      // "LIST"
};
constexpr int kContextPartCount = 9;
const char* ContextPartMenuName(int part);

// The menus of the parts in the set, in their order, with a null entry for
// each separator: none before the first part, before "HLINK" after "FIELD",
// or before "TOC" after "FIELD" or "HLINK", which read as one group.
std::vector<TMenu*> ContextMenuSlots(uint32_t parts);

// Joins copies of the menus' items into one pop-up menu (a null entry gives
// a separator), has the command manager set their states and shows it at
// the screen point, kept off the exclusion band's rows. Choosing an item
// runs its command.
TMenuView& ShowCompositePopup(const std::vector<TMenu*>& slots, platform::TPoint screen,
                              const platform::TRect* exclusion);
// Marks an item of a slot menu as an entry made at run time, which the
// next composed pop-up shows as it is and never runs as a command.
void MarkMenuEntry(const TMenuItem& item);

// The pop-up shown last; null before the first.
TMenuView* LastCompositePopup();
TMenu* LastCompositeMenu();

// Enabled and checked states of the items from the command manager. Items
// without a command (submenus, separators, the entries a menu makes at run
// time) keep theirs, and an item whose rule is "shown while its command can
// run" is hidden otherwise.
void UpdateContextMenuStates(TMenuItem& item);
