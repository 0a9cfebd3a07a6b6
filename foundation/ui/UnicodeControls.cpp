/*
 * Converts between a control's items and a wide string list, in order, with each data word held as
 * an object pointer.
 */
#include "foundation/ui/UnicodeControls.h"

#include <vector>

using namespace platform;

namespace {

// Only the pointer values are copied, as integers, not the objects they point to.
std::vector<TListItem> ItemsOf(const TWideStringList& list) {
    std::vector<TListItem> items;
    items.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        items.push_back({list.GetString(i), reinterpret_cast<intptr_t>(list.GetObject(i))});
    return items;
}

} // namespace

void TComboBoxW::GetWideItems(TWideStringList& list) const {
    // Entries already in the caller's list are dropped, not merged.
    list.Clear();
    for (const TListItem& item : Items())
        list.AddObject(item.Text, reinterpret_cast<void*>(item.Data));
}

void TComboBoxW::SetWideItems(const TWideStringList& list) { SetItems(ItemsOf(list)); }

void TListBoxW::SetWideItems(const TWideStringList& list) { SetItems(ItemsOf(list)); }
