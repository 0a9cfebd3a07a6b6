#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the family list takes from each face it lists, kept in a file between
// starts, so that a start opens only the faces that are new or changed since.
namespace platform {

struct TListedFaceTraits {
    // An outline face in an sfnt file that opened; a face that is not is left
    // out of the list, and that is remembered too.
    bool Listed = false;
    std::vector<int32_t> Charsets;
    uint8_t PitchAndFamily = 0;
    bool Symbol = false;
    bool operator==(const TListedFaceTraits&) const = default;
};

class TFaceTraitsCache {
public:
    // Reads the file. One that is missing, damaged, truncated, foreign or of
    // another version gives an empty cache; an empty name keeps no file.
    explicit TFaceTraitsCache(std::string file);

    // The traits of face `index` of a font file: the kept ones while the
    // file's size and modification time are those they were read at, else
    // those `read` gives, which are kept. A font file that cannot be looked
    // at is read every time.
    TListedFaceTraits Traits(const std::string& path, int32_t index, const std::function<TListedFaceTraits()>& read);

    // Replaces the file, atomically, when a face was read or a kept one was
    // not asked for: it then holds exactly the faces asked for. True when the
    // file needed nothing or was written; a folder that cannot be written
    // only means that the next start reads the faces again.
    bool Save();

private:
    struct TStamp {
        uint64_t Size = 0;
        int64_t ModifiedNs = 0;
        bool operator==(const TStamp&) const = default;
    };
    struct TEntry {
        TStamp Stamp;
        TListedFaceTraits Traits;
    };
    using TKey = std::pair<std::string, int32_t>;

    // False when the bytes are not a whole cache file of this version.
    static bool Parse(std::string_view bytes, std::map<TKey, TEntry>& entries);

    std::string m_file;
    std::map<TKey, TEntry> m_kept; // as read from the file
    std::map<TKey, TEntry> m_used; // what this listing asked for
    bool m_changed = false;
};

} // namespace platform
