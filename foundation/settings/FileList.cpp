#include "foundation/settings/FileList.h"

#include "foundation/settings/SettingsStorage.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/system/Files.h"

#include <filesystem>
#include <system_error>

namespace {
std::string EntryName(int index) { return std::string(1, static_cast<char>('A' + index)); }
} // namespace

TFileList::TFileList(bool isFolderList) : IsFolderList(isFolderList) {}

void TFileList::Load(TSettingsStorage& store) {
    Items.clear();
    int count = store.ReadInteger("Count", 0, kMaxFileListEntries, 0);
    for (int n = count - 1; n >= 0; --n) {
        std::string name = DecodeStoredFileName(store.ReadString(EntryName(n), ""));
        if (!name.empty())
            Items.insert(Items.begin(), name);
    }
    if (IsFolderList)
        Locked = store.ReadBool("Locked", false);
}

void TFileList::Save(TSettingsStorage& store) const {
    // A registry key keeps old values, so a shorter list would leave the
    // entries of a longer earlier one behind.
    if (auto* registry = dynamic_cast<TRegistryEx*>(&store))
        for (int n = 0; n < kMaxFileListEntries; ++n)
            registry->DeleteValue(EntryName(n));
    size_t count = std::min<size_t>(Items.size(), kMaxFileListEntries);
    store.WriteInteger("Count", static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i)
        store.WriteString(EntryName(static_cast<int>(i)), EncodeStoredFileName(Items[i]));
    if (IsFolderList)
        store.WriteBool("Locked", Locked);
}

void TFileList::Add(const std::string& fullName, int docsToKeep) {
    if (Locked)
        return;
    bool found = false;
    for (auto it = Items.begin(); it != Items.end(); ++it) {
        if (SamePath(*it, fullName)) {
            Items.erase(it);
            found = true;
            break;
        }
    }
    if (!found)
        Trim(docsToKeep - 1);
    if (docsToKeep > 0)
        Items.insert(Items.begin(), fullName);
}

void TFileList::Trim(int maximum) {
    if (Locked)
        return;
    while (!Items.empty() && static_cast<int>(Items.size()) > maximum)
        Items.pop_back();
}

void TFileList::RemoveMissing() {
    std::vector<std::string> kept;
    for (const std::string& item : Items) {
        bool keep;
        if (IsFolderList) {
            keep = IsRemovableDrive(item) || FolderExists(item);
        } else {
            std::error_code ec;
            keep = std::filesystem::exists(item, ec);
        }
        if (keep)
            kept.push_back(item);
    }
    Items = std::move(kept);
}
