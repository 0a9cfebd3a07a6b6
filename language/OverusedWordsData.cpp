/*
 * Holds, per primary language, the built-in and the user's word groups, the ignored pairs and the
 * unwanted words, and answers whether words belong together. GetOverusedLangData is the entry
 * point: it first unpacks the user's block from the settings, once, then finds or creates the
 * language's data and loads its groups from a cache file or a resource. Groups are comma-separated
 * lines, and an index maps a word to its line number. Searches are binary, so lists and indexes
 * must stay sorted by the Compare of the same language data.
 */
#include "language/OverusedWordsData.h"

#include "language/Inflection.h"

#include "editing/WordFrequencies.h"
#include "foundation/base/Seams.h"
#include "foundation/base/ZlibStream.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "language/AutocorrectData.h"
#include "language/Collation.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The low ten bits of a language id, as in 0x409 & 0x3FF = 9.
constexpr int32_t kEnglish = 9;
// A cache or settings block beyond these sizes is not ours: the English
// groups inflate to about 2 MB.
constexpr size_t kMaxCacheFile = size_t{32} << 20;
constexpr size_t kMaxInflated = size_t{64} << 20;

// Owns the data. Each item sits behind its own pointer, so references handed out stay valid when
// the vector grows.
std::vector<std::unique_ptr<TOverusedWords_LangData>>& DataList() {
    static std::vector<std::unique_ptr<TOverusedWords_LangData>> list;
    return list;
}

// The same items as plain pointers in the same order; CreateData and FreeOverusedLangData change
// both lists together.
std::vector<TOverusedWords_LangData*>& DataView() {
    static std::vector<TOverusedWords_LangData*> view;
    return view;
}

bool g_used = false;

// Maps regional variants to one set of tables: 0x809 and plain 9 both become 0x409.
int32_t PrimaryLcid(int32_t lang) { return (lang & 0x3FF) | 0x400; }

TOverusedWords_LangData* FindData(int32_t lang) {
    for (auto& d : DataList())
        if (d->Lang == lang)
            return d.get();
    return nullptr;
}

// Drops empty lines, which is also why CR LF needs no special case: the LF merely ends an empty
// line. It reads back what JoinLines writes.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!line.empty())
                lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is emptied before the next line
            // is gathered.
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The sort is stable, so equal words keep the order of their groups and FindInIndex meets the
// earliest one first.
void SortIndex(const TOverusedWords_LangData& data, TWordGroupIndex& index) {
    std::stable_sort(index.begin(), index.end(), [&](const TWordGroupEntry& a, const TWordGroupEntry& b) {
        return data.Compare(a.Word, b.Word) < 0;
    });
}

void AddLineToIndex(TWordGroupIndex& index, const std::string& line, int32_t group) {
    for (std::string& word : SplitGroupLine(line))
        if (!word.empty())
            index.push_back({std::move(word), group});
}

// Little-endian reading that fails instead of running past the end.
struct TReader {
    // Held by reference, so the vector must outlive the reader. Pos does not pass its size, which
    // keeps the subtractions below from wrapping.
    const std::vector<uint8_t>& Bytes;
    size_t Pos = 0;
    bool Ok = true;
    // Takes one to four bytes. After the first failure Ok stays false and further reads give zero
    // or an empty text, so callers can read several fields and test once.
    uint32_t Read(int size) {
        if (!Ok || Bytes.size() - Pos < static_cast<size_t>(size)) {
            Ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= static_cast<uint32_t>(Bytes[Pos + static_cast<size_t>(i)]) << (8 * i);
        Pos += static_cast<size_t>(size);
        return v;
    }
    std::string Text(size_t length) {
        if (!Ok || Bytes.size() - Pos < length) {
            Ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(Bytes.data() + Pos), length);
        Pos += length;
        return s;
    }
};

void Put(std::vector<uint8_t>& out, uint32_t v, int size) {
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Hands the settings block over to the language data on the first call; the flag turns later calls
// into no-ops.
void UnpackPending() {
    TOptionsHolder& h = OptionsHolder();
    if (h.Flags & TOptionsHolder::kLangDataUnpacked)
        return;
    h.Flags |= TOptionsHolder::kLangDataUnpacked;
    std::vector<uint8_t> block = std::move(h.LangCustomData);
    h.LangCustomData.clear();
    UnpackOverusedCustomData(block);
}

// Adds a language without its built-in groups; callers follow up with LoadLangResources. Lang has
// to be set before SortList, because Compare chooses its tables by it.
TOverusedWords_LangData& CreateData(int32_t lang) {
    auto data = std::make_unique<TOverusedWords_LangData>();
    data->Lang = lang;
    if (lang == kEnglish) {
        data->DefaultIgnoredPairs = kDefaultEnglishIgnoredPairs;
        data->IgnoredPairs = SplitLines(data->DefaultIgnoredPairs);
    }
    data->SortList(data->IgnoredPairs);
    DataList().push_back(std::move(data));
    // Read back from the list, since data was moved from in the line above.
    DataView().push_back(DataList().back().get());
    return *DataList().back();
}

} // namespace

// --- The data of one language ---------------------------------------------------

int TOverusedWords_LangData::Compare(std::string_view a, std::string_view b) const {
    const int c = LangTables(PrimaryLcid(Lang)).Compare(a, b);
    if (c != 0)
        return c;
    // The tables end a text at a zero byte; longer texts sort after.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void TOverusedWords_LangData::SortList(std::vector<std::string>& list) const {
    std::stable_sort(list.begin(), list.end(), [&](const std::string& a, const std::string& b) {
        return Compare(a, b) < 0;
    });
}

// Needs a list already ordered by SortList of the same data, or the binary search can miss an
// entry.
bool TOverusedWords_LangData::ListHolds(const std::vector<std::string>& list, std::string_view text) const {
    auto it = std::lower_bound(list.begin(), list.end(), text,
                               [&](const std::string& a, std::string_view b) { return Compare(a, b) < 0; });
    return it != list.end() && Compare(*it, text) == 0;
}

// Pairs are stored as "w1,w2" in one order, so both orders are looked up.
bool TOverusedWords_LangData::IsIgnoredPair(std::string_view w1, std::string_view w2) const {
    std::string pair(w1);
    pair += ',';
    pair += w2;
    if (ListHolds(IgnoredPairs, pair))
        return true;
    pair.assign(w2);
    pair += ',';
    pair += w1;
    return ListHolds(IgnoredPairs, pair);
}

// Compares the ignored pairs as sorted text, so a different order is no change, while an added or
// removed pair is. PackOverusedCustomData leaves out languages for which this is true.
bool TOverusedWords_LangData::AtDefaults() const {
    return CustInflGroups.empty() && CustHomoGroups.empty() && UnwantedWords.empty() &&
           JoinLines(IgnoredPairs) == [&] {
               std::vector<std::string> defaults = SplitLines(DefaultIgnoredPairs);
               SortList(defaults);
               return JoinLines(defaults);
           }();
}

// Rebuilds both custom indexes and also rewrites CustInflGroups, joining a line to an earlier one
// that shares a word. "run,ran" and "ran,runs" become the single group "run,ran,ran,runs", with
// four index entries for group 0.
void TOverusedWords_LangData::BuildCustomIndexes() {
    CustInflIndex.clear();
    for (size_t i = 0; i < CustInflGroups.size();) {
        std::vector<std::string> words = SplitGroupLine(CustInflGroups[i]);
        int32_t target = static_cast<int32_t>(i);
        for (const std::string& word : words) {
            if (word.empty())
                continue;
            // Searches the index while it is still being built, so it holds only words of earlier
            // groups and a hit gives a target below i.
            const size_t found = FindInIndex(*this, CustInflIndex, word);
            if (found < CustInflIndex.size()) {
                target = CustInflIndex[found].Group;
                break;
            }
        }
        if (target != static_cast<int32_t>(i)) {
            // Shares a word with an earlier group: one group of both.
            CustInflGroups[static_cast<size_t>(target)] += ',' + CustInflGroups[i];
            // The target lies before i, so erasing shifts no group number already in the index. i
            // stays put, as the next line has moved into its place.
            CustInflGroups.erase(CustInflGroups.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
        for (std::string& word : words) {
            if (word.empty())
                continue;
            TWordGroupEntry entry{std::move(word), target};
            // Inserted in sorted position rather than sorted at the end, because the next group's
            // FindInIndex needs the order at once.
            auto at = std::upper_bound(CustInflIndex.begin(), CustInflIndex.end(), entry,
                                       [&](const TWordGroupEntry& a, const TWordGroupEntry& b) {
                                           return Compare(a.Word, b.Word) < 0;
                                       });
            CustInflIndex.insert(at, std::move(entry));
        }
    }
    // Homophone groups are not joined: a word may stand in several, and GroupsOf collects them
    // all. With no search in between, one sort at the end is enough.
    CustHomoIndex.clear();
    for (size_t i = 0; i < CustHomoGroups.size(); ++i)
        AddLineToIndex(CustHomoIndex, CustHomoGroups[i], static_cast<int32_t>(i));
    SortIndex(*this, CustHomoIndex);
}

// Keeps empty parts: "a,,b" gives three and an empty line gives one, so callers skip the empty
// ones themselves.
std::vector<std::string> SplitGroupLine(std::string_view line) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        parts.emplace_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

// --- The global list ----------------------------------------------------------------

TOverusedWords_LangData& GetOverusedLangData(int32_t language) {
    g_used = true;
    const int32_t lang = language & 0x3FF;
    // Must come before FindData: unpacking may create this very language, and creating it first
    // would load its groups without the user's data.
    UnpackPending();
    if (TOverusedWords_LangData* data = FindData(lang))
        return *data;
    TOverusedWords_LangData& data = CreateData(lang);
    data.SortList(data.UnwantedWords);
    LoadLangResources(data);
    return data;
}

bool OverusedLangDataUsed() { return g_used; }

const std::vector<TOverusedWords_LangData*>& LoadedOverusedLangData() { return DataView(); }

// Ends the life of each item, so references and pointers obtained earlier become invalid. The view
// goes first, as its pointers lead into the list.
void FreeOverusedLangData() {
    DataView().clear();
    DataList().clear();
    g_used = false;
}

// --- The user's data in the settings ----------------------------------------------

std::vector<uint8_t> PackOverusedCustomData() {
    std::vector<uint8_t> records;
    for (const auto& data : DataList()) {
        if (data->AtDefaults())
            continue;
        Put(records, static_cast<uint32_t>(data->Lang), 4);
        for (const std::vector<std::string>* list :
             {&data->CustInflGroups, &data->CustHomoGroups, &data->IgnoredPairs, &data->UnwantedWords}) {
            const std::string text = JoinLines(*list);
            Put(records, static_cast<uint32_t>(text.size()), 4);
            records.insert(records.end(), text.begin(), text.end());
        }
    }
    // With nothing to save the block is empty rather than a compressed nothing, and unpacking
    // returns at once on an empty block.
    if (records.empty())
        return {};
    return ZlibCompress(records.data(), records.size());
}

// Replaces a language's lists with those of its record. Records before a damaged one stay applied.
void UnpackOverusedCustomData(const std::vector<uint8_t>& block) {
    if (block.empty())
        return;
    std::vector<uint8_t> bytes;
    if (!ZlibDecompress(block.data(), block.size(), bytes, kMaxInflated))
        return;
    TReader in{bytes};
    while (in.Ok && in.Pos < bytes.size()) {
        const int32_t lang = static_cast<int32_t>(in.Read(4) & 0x3FF);
        std::string texts[4];
        for (std::string& text : texts)
            text = in.Text(in.Read(4));
        // The four texts are read in full before the data is touched, so a record cut short
        // changes nothing.
        if (!in.Ok)
            break;
        TOverusedWords_LangData* data = FindData(lang);
        if (!data)
            data = &CreateData(lang);
        data->CustInflGroups = SplitLines(texts[0]);
        data->CustHomoGroups = SplitLines(texts[1]);
        data->IgnoredPairs = SplitLines(texts[2]);
        data->SortList(data->IgnoredPairs);
        if (lang == kEnglish)
            data->DefaultIgnoredPairs = kDefaultEnglishIgnoredPairs;
        data->UnwantedWords = SplitLines(texts[3]);
        data->SortList(data->UnwantedWords);
        // Loading the resources ends in BuildCustomIndexes too. If built-in groups are already
        // present, only the custom indexes need rebuilding.
        if (data->InflIndex.empty() && data->HomoIndex.empty())
            LoadLangResources(*data);
        else
            data->BuildCustomIndexes();
    }
}

// --- The built-in groups and their cache ------------------------------------------

std::vector<uint8_t> EncodeGroupCache(const std::vector<std::string>& groups, const TWordGroupIndex& index) {
    std::vector<uint8_t> out;
    Put(out, 0, 4);
    Put(out, static_cast<uint32_t>(groups.size()), 4);
    for (const std::string& line : groups) {
        const size_t length = std::min<size_t>(line.size(), 0xFFFF);
        Put(out, static_cast<uint32_t>(length), 2);
        out.insert(out.end(), line.begin(), line.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // The count stands before the entries, so it is taken in a pass of its own with the same
    // length test as the writing loop.
    size_t count = 0;
    for (const TWordGroupEntry& e : index)
        count += e.Word.size() <= 255 ? 1 : 0;
    Put(out, static_cast<uint32_t>(count), 4);
    for (const TWordGroupEntry& e : index) {
        if (e.Word.size() > 255)
            continue;
        Put(out, static_cast<uint32_t>(e.Word.size()), 1);
        out.insert(out.end(), e.Word.begin(), e.Word.end());
        Put(out, static_cast<uint32_t>(e.Group), 4);
    }
    return out;
}

// Reads the layout of EncodeGroupCache, passing over the first four bytes. On false both outputs
// are empty.
bool DecodeGroupCache(const std::vector<uint8_t>& bytes, std::vector<std::string>& groups, TWordGroupIndex& index) {
    groups.clear();
    index.clear();
    TReader in{bytes};
    in.Read(4);
    const uint32_t groupCount = in.Read(4);
    // Every group takes at least its two length bytes.
    if (!in.Ok || groupCount > (bytes.size() - in.Pos) / 2)
        return false;
    groups.reserve(groupCount);
    for (uint32_t g = 0; g < groupCount && in.Ok; ++g)
        groups.push_back(in.Text(in.Read(2)));
    const uint32_t entryCount = in.Read(4);
    // An entry takes at least five bytes, one for the length and four for the group, so 100
    // remaining bytes allow 20 entries. Tested before the reserve, which a wrong count would
    // otherwise inflate.
    if (!in.Ok || entryCount > (bytes.size() - in.Pos) / 5) {
        groups.clear();
        return false;
    }
    index.reserve(entryCount);
    for (uint32_t e = 0; e < entryCount && in.Ok; ++e) {
        std::string word = in.Text(in.Read(1));
        const uint32_t group = in.Read(4);
        // Keeps the group numbers usable as positions in groups.
        if (group >= groupCount)
            in.Ok = false;
        index.push_back({std::move(word), static_cast<int32_t>(group)});
    }
    // Bytes left over count as damage, just like bytes missing.
    if (!in.Ok || in.Pos != bytes.size()) {
        groups.clear();
        index.clear();
        return false;
    }
    return true;
}

// Takes the groups from the cache file if it decodes and is in order, otherwise from the resource,
// and then writes the cache anew. An empty cacheName means no cache at all.
std::vector<std::string> LoadWordGroups(TWordGroupIndex& index, const TOverusedWords_LangData& data,
                                        const std::string& resource, const std::string& cacheName) {
    std::vector<std::string> groups;
    index.clear();
    bool usable = false;
    const std::string cachePath = cacheName.empty() ? std::string() : GetDataFolder(0) + cacheName;
    if (!cachePath.empty()) {
        std::ifstream file(cachePath, std::ios::binary);
        if (file) {
            std::vector<uint8_t> packed;
            char buffer[65536];
            // Stops at most one buffer past the limit; the size test below then rejects the file.
            // gcount keeps the short last read exact.
            while (file && packed.size() <= kMaxCacheFile) {
                file.read(buffer, sizeof buffer);
                packed.insert(packed.end(), buffer, buffer + file.gcount());
            }
            std::vector<uint8_t> bytes;
            if (packed.size() <= kMaxCacheFile && ZlibDecompress(packed.data(), packed.size(), bytes, kMaxInflated) &&
                bytes.size() > 4) {
                usable = DecodeGroupCache(bytes, groups, index);
                // A list out of order would make every search miss.
                for (size_t i = 1; usable && i < index.size(); ++i)
                    usable = data.Compare(index[i - 1].Word, index[i].Word) <= 0;
                // Emptying both sends the code on to the resource below, with nothing of the
                // rejected cache mixed in.
                if (!usable) {
                    groups.clear();
                    index.clear();
                }
            }
        }
    }
    if (index.empty()) {
        LoadWordListResource(groups, resource);
        // The lines are expanded before they are indexed, since the index takes its words from the
        // lines as they stand.
        ExpandPrefixCompressedGroups(groups);
        for (size_t i = 0; i < groups.size(); ++i)
            AddLineToIndex(index, groups[i], static_cast<int32_t>(i));
        SortIndex(data, index);
    }
    // Written only when the groups came from the resource, and not when that gave no words.
    if (!cachePath.empty() && !index.empty() && !usable) {
        const std::vector<uint8_t> bytes = EncodeGroupCache(groups, index);
        const std::vector<uint8_t> packed = ZlibCompress(bytes.data(), bytes.size());
        platform::WriteFileAtomically(cachePath, std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
    }
    return groups;
}

// For language 9 the names are "INFLECTEDFORMS_9", "HOMOPHONES_9" and the cache "infl9.tmp".
void LoadLangResources(TOverusedWords_LangData& data) {
    const std::string number = std::to_string(data.Lang);
    data.InflGroups = LoadWordGroups(data.InflIndex, data, "INFLECTEDFORMS_" + number, "infl" + number + ".tmp");
    // The returned lines are dropped: SameHomophoneGroup compares group numbers and needs just the
    // index.
    LoadWordGroups(data.HomoIndex, data, "HOMOPHONES_" + number, "");
    data.BuildCustomIndexes();
}

// --- Searches ---------------------------------------------------------------------

size_t FindInIndex(const TOverusedWords_LangData& data, const TWordGroupIndex& index, std::string_view word) {
    auto it = std::lower_bound(index.begin(), index.end(), word, [&](const TWordGroupEntry& e, std::string_view w) {
        return data.Compare(e.Word, w) < 0;
    });
    if (it == index.end() || data.Compare(it->Word, word) != 0)
        return index.size();
    return static_cast<size_t>(it - index.begin());
}

// Appends the forms of the first group found, the word itself included, each tagged with object.
// index and groups must belong together, as the group number is a position in groups.
void InflectedFormsOf(const TOverusedWords_LangData& data, std::string_view word, int32_t object,
                      std::vector<std::pair<std::string, int32_t>>& target, const TWordGroupIndex& index,
                      const std::vector<std::string>& groups) {
    const size_t found = FindInIndex(data, index, word);
    if (found >= index.size())
        return;
    const size_t group = static_cast<size_t>(index[found].Group);
    if (group >= groups.size())
        return;
    for (std::string& form : SplitGroupLine(groups[group]))
        if (!form.empty())
            target.emplace_back(std::move(form), object);
}

namespace {

// Equal words lie side by side in the sorted index, so the walk starts at the first and ends at
// the first different word. A missing word gives an empty result.
std::vector<int32_t> GroupsOf(const TOverusedWords_LangData& data, std::string_view word, const TWordGroupIndex& index) {
    std::vector<int32_t> result;
    for (size_t i = FindInIndex(data, index, word); i < index.size() && data.Compare(index[i].Word, word) == 0; ++i)
        result.push_back(index[i].Group);
    return result;
}

} // namespace

// True when the words have at least one group in common; a word outside the index shares none, not
// even with itself.
bool SameHomophoneGroup(const TOverusedWords_LangData& data, std::string_view w1, std::string_view w2,
                        const TWordGroupIndex& index) {
    const std::vector<int32_t> first = GroupsOf(data, w1, index);
    if (first.empty())
        return false;
    for (int32_t g : GroupsOf(data, w2, index))
        if (std::find(first.begin(), first.end(), g) != first.end())
            return true;
    return false;
}

bool SameWord(const TOverusedWords_LangData& data, std::string_view w1, std::string_view w2) {
    return data.Compare(w1, w2) == 0;
}

// --- Word relations -----------------------------------------------------------

bool AreGroupedForms(const std::string& a, const std::string& b, int32_t language) {
    TOverusedWords_LangData& data = GetOverusedLangData(language);
    const std::string key = a + "/" + b;
    auto cached = std::lower_bound(data.PairCache.begin(), data.PairCache.end(), key,
                                   [](const std::pair<std::string, bool>& e, const std::string& k) { return e.first < k; });
    if (cached != data.PairCache.end() && cached->first == key)
        return cached->second;
    bool answer = SameWord(data, a, b);
    // Each index is judged on its own, because group 3 of the user's groups has nothing to do with
    // group 3 of the built-in ones.
    for (const TWordGroupIndex* index : {&data.CustInflIndex, &data.InflIndex}) {
        if (answer)
            break;
        const std::vector<int32_t> first = GroupsOf(data, a, *index);
        for (int32_t g : GroupsOf(data, b, *index))
            if (std::find(first.begin(), first.end(), g) != first.end())
                answer = true;
    }
    // cached still marks the sorted place for the key, since nothing in between has changed
    // PairCache.
    data.PairCache.insert(cached, {key, answer});
    return answer;
}

void AddInflectionBaseForms(const std::string& word, int32_t language, int32_t object,
                            std::vector<std::pair<std::string, int32_t>>& list) {
    TOverusedWords_LangData& data = GetOverusedLangData(language);
    std::vector<TInflectedForm> forms;
    // Calls the overload that fills TInflectedForm items, not this function again. Of its forms,
    // those found in the built-in index are left out below.
    AddInflectionBaseForms(word, language, object, forms);
    for (TInflectedForm& form : forms)
        if (FindInIndex(data, data.InflIndex, form.Form) >= data.InflIndex.size())
            list.emplace_back(std::move(form.Form), form.Object);
}

// --- Start-up -----------------------------------------------------------------------

void InstallOverusedWordsData() {
    WordFrequencyHooks().IsUnwanted = [](int32_t language, const std::string& text) {
        return GetOverusedLangData(language).IsUnwanted(text);
    };
    SetOverusedWordsDataPacker([] { return PackOverusedCustomData(); });
    RecordSeams({"TWordFrequencyHooks.IsUnwanted", "SetOverusedWordsDataPacker"});
}
