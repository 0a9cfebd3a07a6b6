/*
 * Packs and unpacks sorted lexicons, plain word lists and the completion cache, working on whole
 * files held in memory. A lexicon is a fixed header plus a zlib stream in which an entry after the
 * first stores how many leading bytes it shares with the entry before, so entries can be rebuilt
 * only in sequence from the start. Its reader and writer mirror each other, as do those of the
 * cache, and a change of layout has to be made on both sides. Readers check the sizes in a header
 * against the data before they split it.
 */
#include "language/LexiconFormat.h"

#include "foundation/base/ZlibStream.h"
#include "language/Collation.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Builds the value byte by byte, so p needs no alignment and the machine's byte order does not
// matter: 02 4C E5 BF gives 0xBFE54C02.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

bool Fail(std::string* error, const char* why) {
    if (error)
        *error = why;
    return false;
}

// zlib level 6 for the cache; the program's other streams keep their own level.
std::string Deflate(const std::string& data, int level) {
    // compressBound gives the worst-case length; compress2 then overwrites size with the length
    // really used, and the resize cuts off the rest. A zlib failure yields an empty string.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), level) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

} // namespace

// An entry runs up to Index[i + 1], closing zero included, so whatever follows the word and its
// zero is corrections. "teh" with "the" stored at 0 takes 8 bytes, and 0 + 3 + 1 = 4 is below 8; a
// plain "cat" compares 4 with 4. i must be below Count().
bool TCompressedLexicon::HasCorrectionList(uint32_t i) const {
    return HasCorrections && Index[i] + Word(i).size() + 1 < Index[i + 1];
}

// The views point into Text, so they hold only while the lexicon lives and its text stays
// unchanged.
std::vector<std::string_view> TCompressedLexicon::Corrections(uint32_t i) const {
    std::vector<std::string_view> result;
    if (!HasCorrectionList(i))
        return result;
    size_t at = Index[i] + Word(i).size() + 1;
    // The entry's closing zero. The loop lets at reach it, so that an empty last correction still
    // counts as one.
    const size_t end = Index[i + 1] - 1;
    while (at <= end) {
        const size_t zero = Text.find('\0', at);
        const size_t stop = zero == std::string::npos || zero > end ? end : zero;
        result.emplace_back(Text.data() + at, stop - at);
        at = stop + 1;
    }
    return result;
}

bool IsCompressedLexiconHeader(const uint8_t* data, size_t size) {
    return size >= kLexiconHeaderSize && Le32(data) == kLexiconMagic;
}

// Checks the header, inflates the stream, replays the records, then merges the first-byte ranges.
// After false the lexicon may hold a partial result.
bool ReadCompressedLexicon(std::string_view file, TCompressedLexicon& lexicon, std::string* error) {
    lexicon = TCompressedLexicon{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    if (!IsCompressedLexiconHeader(bytes, file.size()))
        return Fail(error, "no lexicon header");
    const uint32_t count = Le32(bytes + 4);
    const uint32_t streamSize = Le32(bytes + 8);
    const uint32_t textSize = Le32(bytes + 12);
    lexicon.Lcid = Le32(bytes + 16);
    lexicon.HasCorrections = bytes[20] != 0;
    // Comes before the inflating and the reserves below, which take their sizes from the header.
    if (streamSize > kMaxLexiconBytes || textSize > kMaxLexiconBytes)
        return Fail(error, "sizes beyond the limit");
    // Every entry holds at least one byte and its zero.
    if (uint64_t{count} * 2 > textSize || (count == 0) != (textSize == 0))
        return Fail(error, "entry count does not fit the text size");
    std::vector<uint8_t> stream;
    if (!ZlibDecompress(bytes + kLexiconHeaderSize, file.size() - kLexiconHeaderSize, stream, streamSize))
        return Fail(error, "damaged zlib stream");
    if (stream.size() != streamSize)
        return Fail(error, "inflated length differs from the header");

    const TLangTables& tables = LangTables(static_cast<int32_t>(lexicon.Lcid));
    lexicon.First.fill(kNoEntry);
    lexicon.Last.fill(kNoEntry);
    lexicon.Index.reserve(count + 1);
    lexicon.Text.reserve(textSize);
    std::string& text = lexicon.Text;
    size_t prevStart = 0, prevLength = 0;
    size_t at = 0;
    while (at < stream.size()) {
        if (lexicon.Index.size() >= count)
            return Fail(error, "more entries than the header counts");
        const size_t start = text.size();
        if (lexicon.Index.empty()) {
            const uint8_t* end = static_cast<const uint8_t*>(std::memchr(&stream[at], kEntryEnd, stream.size() - at));
            if (!end || end == &stream[at])
                return Fail(error, "first entry without its end byte");
            const size_t n = static_cast<size_t>(end - &stream[at]);
            text.append(reinterpret_cast<const char*>(&stream[at]), n);
            at += n + 1;
        } else {
            size_t shared = 0;
            // A byte below 0x40 is the shared count; a higher one is already suffix text and means
            // nothing is shared. After "walk", the record 04 'e' 'd' 7F gives "walked".
            if (stream[at] < 0x40)
                shared = stream[at++];
            if (shared > prevLength)
                return Fail(error, "shared prefix longer than the entry before");
            // The end byte is looked for from the second suffix byte on.
            if (at + 1 >= stream.size())
                return Fail(error, "record without its end byte");
            const uint8_t* end =
                static_cast<const uint8_t*>(std::memchr(&stream[at + 1], kEntryEnd, stream.size() - at - 1));
            if (!end)
                return Fail(error, "record without its end byte");
            size_t suffix = static_cast<size_t>(end - &stream[at]);
            // A zero before the end byte changes the case of the copied first letter. After
            // "polish", the record 06 00 7F copies six bytes and gives "Polish" with an empty
            // suffix.
            const bool flipCase = stream[at + suffix - 1] == 0x00;
            if (flipCase)
                --suffix;
            // Tested before copying, with one byte for the closing zero, so this record cannot
            // outgrow the reserved text.
            if (text.size() + shared + suffix + 1 > textSize)
                return Fail(error, "entries longer than the text size");
            text.append(text, prevStart, shared);
            if (flipCase && shared > 0) {
                const uint8_t c = static_cast<uint8_t>(text[start]);
                text[start] = static_cast<char>(tables.IsUpper(c) ? tables.ToLower(c) : tables.ToUpper(c));
            }
            text.append(reinterpret_cast<const char*>(&stream[at]), suffix);
            at += static_cast<size_t>(end - &stream[at]) + 1;
        }
        if (text.size() + 1 > textSize)
            return Fail(error, "entries longer than the text size");
        prevStart = start;
        prevLength = text.size() - start;
        text.push_back('\0');
        const uint8_t first = static_cast<uint8_t>(text[start]);
        const int32_t number = static_cast<int32_t>(lexicon.Index.size());
        if (lexicon.First[first] == kNoEntry)
            lexicon.First[first] = number;
        lexicon.Last[first] = number;
        lexicon.Index.push_back(static_cast<uint32_t>(start));
    }
    // The loop tests only for too much; a stream that ends too early is caught here.
    if (lexicon.Index.size() != count || text.size() != textSize)
        return Fail(error, "entry count or text size differs from the header");
    // The closing offset gives the last entry an Index[i + 1] like the others, which Corrections
    // relies on.
    lexicon.Index.push_back(static_cast<uint32_t>(text.size()));

    // Gives both cases of a letter one common range: with 'A' at 10 to 20 and 'a' at 5 to 25, both
    // get 5 to 25. If one case has no entries, it takes the other's range.
    for (int b = 32; b < 256; ++b) {
        const uint8_t up = tables.ToUpper(static_cast<uint8_t>(b));
        const uint8_t low = tables.ToLower(static_cast<uint8_t>(b));
        if (up == low || (b != up && b != low))
            continue;
        int32_t first = lexicon.First[up], last = lexicon.Last[up];
        if (lexicon.First[low] != kNoEntry) {
            first = first == kNoEntry ? lexicon.First[low] : std::min(first, lexicon.First[low]);
            last = last == kNoEntry ? lexicon.Last[low] : std::max(last, lexicon.Last[low]);
        }
        lexicon.First[up] = lexicon.First[low] = first;
        lexicon.Last[up] = lexicon.Last[low] = last;
    }
    // One byte replaces another, so the offsets in Index stay valid.
    if (lexicon.HasCorrections)
        std::replace(text.begin(), text.end(), '\t', '\0');
    return true;
}

// Compares each entry with the one before, once exactly and once with the first letter's case
// changed, and stores whichever shares more. Entries need at least one byte; ReadCompressedLexicon
// refuses an empty first one.
std::string WriteCompressedLexicon(const std::vector<std::string>& entries, const TLangTables& tables,
                                   bool hasCorrections) {
    std::string stream;
    size_t textSize = 0;
    const std::string* prev = nullptr;
    for (const std::string& entry : entries) {
        textSize += entry.size() + 1;
        if (!prev) {
            stream += entry;
            stream.push_back(static_cast<char>(kEntryEnd));
            prev = &entry;
            continue;
        }
        // At most 63, since the reader takes a byte of 0x40 or more for suffix text.
        const size_t limit = std::min<size_t>({prev->size(), entry.size(), 0x3F});
        size_t plain = 0;
        while (plain < limit && (*prev)[plain] == entry[plain])
            ++plain;
        size_t flipped = 0;
        const uint8_t p0 = static_cast<uint8_t>((*prev)[0]);
        const uint8_t flip = tables.IsUpper(p0) ? tables.ToLower(p0) : tables.ToUpper(p0);
        if (limit > 0 && flip != p0 && static_cast<uint8_t>(entry[0]) == flip) {
            flipped = 1;
            while (flipped < limit && (*prev)[flipped] == entry[flipped])
                ++flipped;
        }
        const bool useFlip = flipped > plain;
        // "run" after "run" shares 3, is cut back to 2 and is written as 02 'n' 7F.
        size_t shared = useFlip ? flipped : plain;
        // A suffix holds at least one byte; the case flag counts as one.
        if (!useFlip && shared == entry.size())
            --shared;
        // A zero count may be dropped, except before a byte below 0x40, which would itself be read
        // as a count: "7up" sharing nothing becomes 00 '7' 'u' 'p' 7F.
        const bool countByte = shared > 0 || static_cast<uint8_t>(entry[0]) < 0x40;
        if (countByte)
            stream.push_back(static_cast<char>(shared));
        stream.append(entry, shared);
        if (useFlip)
            stream.push_back('\0');
        stream.push_back(static_cast<char>(kEntryEnd));
        prev = &entry;
    }
    std::string file;
    PutLe32(file, kLexiconMagic);
    PutLe32(file, static_cast<uint32_t>(entries.size()));
    PutLe32(file, static_cast<uint32_t>(stream.size()));
    PutLe32(file, static_cast<uint32_t>(textSize));
    PutLe32(file, static_cast<uint32_t>(tables.Lcid()));
    // The flag and three filler bytes complete kLexiconHeaderSize: 5 * 4 + 1 + 3 = 24.
    file.push_back(hasCorrections ? 1 : 0);
    file.append(3, '\0');
    file += Deflate(stream, 9);
    return file;
}

std::vector<std::string> ParseWordList(std::string_view text, bool& removed) {
    removed = false;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            // The empty rest after a final line end is no line of the file.
            if (!(line.empty() && end == text.size()))
                removed = true;
        } else {
            lines.emplace_back(line);
        }
        if (end == text.size())
            break;
        // CR LF is one line end, while CR CR is two with an empty line between, which sets
        // removed.
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string JoinWordList(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

bool ReadCacheHeader(std::string_view file, TCacheHeader& header) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    if (file.size() <= kCacheHeaderSize || Le32(bytes) != kCacheMagic)
        return false;
    header.WordTextSize = Le32(bytes + 4);
    header.WordCountBytes = Le32(bytes + 8);
    header.SequenceTextSize = Le32(bytes + 12);
    header.SequenceCountBytes = Le32(bytes + 16);
    return true;
}

namespace {

// Count n belongs to item n, so both numbers must agree. The caller has already checked that
// textSize and countBytes lie within the expanded data.
bool SplitCacheList(const uint8_t* text, uint32_t textSize, const uint8_t* counts, uint32_t countBytes,
                    std::vector<std::pair<std::string, uint32_t>>& list) {
    if (textSize == 0 || text[textSize - 1] != 0 || countBytes % 4)
        return false;
    const std::string_view all(reinterpret_cast<const char*>(text), textSize - 1);
    std::vector<std::string_view> items;
    // A text of just its zero is an empty list, not one empty item, and so goes with no count
    // bytes.
    if (!all.empty()) {
        size_t at = 0;
        for (;;) {
            const size_t end = all.find("\r\n", at);
            items.push_back(all.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
            if (end == std::string_view::npos)
                break;
            at = end + 2;
        }
    }
    if (items.size() != countBytes / 4)
        return false;
    list.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        list.emplace_back(std::string(items[i]), Le32(counts + 4 * i));
    return true;
}

} // namespace

bool ReadCompletionCache(std::string_view file, TCompletionCache& cache) {
    cache = TCompletionCache{};
    TCacheHeader h;
    if (!ReadCacheHeader(file, h))
        return false;
    // Summed in 64 bits, because four 32-bit fields could wrap to a small total and pass the
    // limit.
    const uint64_t total = uint64_t{h.WordTextSize} + h.WordCountBytes + h.SequenceTextSize + h.SequenceCountBytes;
    if (total > kMaxLexiconBytes)
        return false;
    std::vector<uint8_t> data;
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    if (!ZlibDecompress(bytes + kCacheHeaderSize, file.size() - kCacheHeaderSize, data, total) ||
        data.size() != total)
        return false;
    const uint8_t* p = data.data();
    // The order is word text, word counts, sequence text, sequence counts; the exact total checked
    // above keeps the pointers inside data.
    bool ok = SplitCacheList(p, h.WordTextSize, p + h.WordTextSize, h.WordCountBytes, cache.Words);
    p += h.WordTextSize + h.WordCountBytes;
    ok = ok && SplitCacheList(p, h.SequenceTextSize, p + h.SequenceTextSize, h.SequenceCountBytes, cache.Sequences);
    if (!ok)
        cache = TCompletionCache{};
    return ok;
}

// The sizes include separators and the closing zero: "a" and "bc" take 1 + 2 + 2 + 1 = 6 text
// bytes and 2 * 4 = 8 count bytes.
std::string WriteCompletionCache(const TCompletionCache& cache) {
    std::string data;
    std::string texts[2];
    const std::vector<std::pair<std::string, uint32_t>>* lists[2] = {&cache.Words, &cache.Sequences};
    for (int k = 0; k < 2; ++k) {
        for (size_t i = 0; i < lists[k]->size(); ++i) {
            if (i)
                texts[k] += "\r\n";
            texts[k] += (*lists[k])[i].first;
        }
        data += texts[k];
        data.push_back('\0');
        for (const auto& [word, count] : *lists[k])
            PutLe32(data, count);
    }
    std::string file;
    PutLe32(file, kCacheMagic);
    PutLe32(file, static_cast<uint32_t>(texts[0].size() + 1));
    PutLe32(file, static_cast<uint32_t>(cache.Words.size() * 4));
    PutLe32(file, static_cast<uint32_t>(texts[1].size() + 1));
    PutLe32(file, static_cast<uint32_t>(cache.Sequences.size() * 4));
    file += Deflate(data, 6);
    return file;
}
