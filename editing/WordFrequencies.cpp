#include "editing/WordFrequencies.h"

#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/Operations.h"
#include "editing/PatternMatcher.h"
#include "editing/Statistics.h"
#include "editing/UndoServices.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "platform/Environment.h"
#include "platform/Locale.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace {

constexpr int32_t kProgressTotal = 410;
constexpr int32_t kMaxPhraseWords = 33; // a word and up to 32 joined to it
constexpr int32_t kEnglish = 9;

// --- Per document ----------------------------------------------------------------

struct TDocFrequencies {
    std::unique_ptr<TWordFrequencyList> List;
    uint32_t LastSerial = 0;
    uint32_t RedoSerial = 0;
    int32_t Builds = 0;
};

std::unordered_map<const TDoc*, TDocFrequencies>& States() {
    static std::unordered_map<const TDoc*, TDocFrequencies> states;
    static const bool observing = [] {
        TDoc::AddDestroyObserver([](TDoc& doc) { States().erase(&doc); });
        return true;
    }();
    (void)observing;
    return states;
}

void InstallHookDefaults(TWordFrequencyHooks& hooks) {
    hooks.IsUnwanted = [](int32_t, const std::string&) { return false; };
}

// --- The words of the text ------------------------------------------------------

uint8_t FoldCase(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222 && c != 215))
        return static_cast<uint8_t>(c + 32);
    switch (c) {
    case 138: return 154;
    case 140: return 156;
    case 142: return 158;
    case 159: return 255;
    default: return c;
    }
}

std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(FoldCase(static_cast<uint8_t>(c)));
    return out;
}

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Phrase keys to group indexes, by open addressing: the keys are mixed
// already, so their low bits choose the slot. The build asks this several
// times for each phrase it keeps.
class TKeyTable {
public:
    // Adds the key unless it is there; the first value stays.
    void Insert(uint64_t key, int32_t value) {
        if (key == 0) {
            if (!m_hasZero)
                m_zeroValue = value;
            m_hasZero = true;
            return;
        }
        if ((m_size + 1) * 2 > m_keys.size())
            Grow();
        size_t slot = key & m_mask;
        while (m_keys[slot] != 0) {
            if (m_keys[slot] == key)
                return;
            slot = (slot + 1) & m_mask;
        }
        m_keys[slot] = key;
        m_values[slot] = value;
        ++m_size;
    }
    // The key's value, or -1.
    int32_t Find(uint64_t key) const {
        if (key == 0)
            return m_hasZero ? m_zeroValue : -1;
        if (m_keys.empty())
            return -1;
        for (size_t slot = key & m_mask; m_keys[slot] != 0; slot = (slot + 1) & m_mask)
            if (m_keys[slot] == key)
                return m_values[slot];
        return -1;
    }
    bool Contains(uint64_t key) const { return Find(key) >= 0; }

private:
    void Grow() {
        std::vector<uint64_t> keys = std::move(m_keys);
        std::vector<int32_t> values = std::move(m_values);
        const size_t capacity = std::max<size_t>(1024, keys.size() * 2);
        m_keys.assign(capacity, 0);
        m_values.assign(capacity, 0);
        m_mask = capacity - 1;
        m_size = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != 0)
                Insert(keys[i], values[i]);
    }

    std::vector<uint64_t> m_keys; // 0 marks a free slot
    std::vector<int32_t> m_values;
    size_t m_mask = 0;
    size_t m_size = 0;
    bool m_hasZero = false;
    int32_t m_zeroValue = -1;
};

using TKeyedRun = std::pair<uint64_t, int32_t>; // a run's key and its first token

// Sorts runs by key and token. The runs come in token order, so a stable
// sort by key alone gives that order: four passes of a 16-bit radix sort,
// much faster than comparisons on the million runs of a long document.
void SortRuns(std::vector<TKeyedRun>& runs, std::vector<TKeyedRun>& buffer) {
    if (runs.size() < 4096) {
        std::sort(runs.begin(), runs.end());
        return;
    }
    buffer.resize(runs.size());
    std::vector<uint32_t> starts(65536);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const TKeyedRun& run : runs)
            ++starts[(run.first >> shift) & 0xFFFF];
        uint32_t total = 0;
        for (uint32_t& start : starts) {
            const uint32_t count = start;
            start = total;
            total += count;
        }
        for (const TKeyedRun& run : runs)
            buffer[starts[(run.first >> shift) & 0xFFFF]++] = run;
        runs.swap(buffer);
    }
}

struct TToken {
    int32_t Par = 0;
    int32_t Start = 0;
    int32_t End = 0;
    int32_t Word = 0; // case-folded text id; 0 for the empty text of a link
    int32_t Text = 0; // the text as written
    int32_t SeparatorBefore = 0;
    int32_t SeparatorAfter = 0;
    int32_t SentenceStart = 0;
    int32_t SentenceEnd = 0; // one past the sentence's last token
    bool IsNumber = false;
};

class TInterned {
public:
    TInterned() { Id(""); }
    int32_t Id(const std::string& text) {
        auto [it, added] = m_ids.try_emplace(text, static_cast<int32_t>(m_texts.size()));
        if (added)
            m_texts.push_back(text);
        return it->second;
    }
    const std::string& Text(int32_t id) const { return m_texts[static_cast<size_t>(id)]; }
    int32_t Count() const { return static_cast<int32_t>(m_texts.size()); }

private:
    std::unordered_map<std::string, int32_t> m_ids;
    std::vector<std::string> m_texts;
};

bool HoldsDash(const std::string& separator) { return separator.find('-') != std::string::npos; }
bool EndsPhrases(const std::string& separator) { return separator.find_first_of("\"()[]{}") != std::string::npos; }

struct EStopped {};

// One entry before the final list: its occurrences are token ranges.
struct TGroup {
    int32_t FirstToken = 0; // of the first occurrence
    int32_t Words = 1;
    std::vector<int32_t> Starts; // the first token of each occurrence, in text order
    bool Phrase = false;
    bool IsNumber = false;
    bool Dropped = false;
    bool Unwanted = false;
    uint64_t Key = 0;
    std::string Text;
};

class TBuilder {
public:
    explicit TBuilder(TDoc& doc) : m_doc(doc) {}

    std::unique_ptr<TWordFrequencyList> Run() {
        UndoServices().StartProgress(kProgressTotal, "Retrieving word frequencies... Press Esc to cancel.");
        try {
            CollectTokens();
            FindGroups();
            CheckStop();
            SortGroups();
            UndoServices().UpdateProgress(300);
            CheckStop();
            auto list = std::make_unique<TWordFrequencyList>();
            list->Language = DominantLanguage(m_doc);
            DropEntries(list->Language);
            Fill(*list);
            UndoServices().EndProgress(true);
            return list;
        } catch (const EStopped&) {
            UndoServices().EndProgress(false);
            return nullptr;
        }
    }

private:
    void CheckStop() {
        TSearchHooks& hooks = SearchHooks();
        if (hooks.KeepResponsive)
            hooks.KeepResponsive();
        if (hooks.StopRequested && hooks.StopRequested())
            throw EStopped();
    }

    // The text's words, paragraph by paragraph from the last of the endnotes.
    void CollectTokens() {
        int32_t last = m_doc.StoryLastParagraph(kStoryEndnotes);
        if (last < 0 || last >= m_doc.ParCount())
            last = m_doc.ParCount() - 1;
        std::vector<std::vector<TToken>> byParagraph(static_cast<size_t>(last + 1));
        std::vector<int32_t> separators;
        for (int32_t p = last; p >= 0; --p) {
            if (p % 50 == 0) {
                CheckStop();
                UndoServices().UpdateProgress((last - p) * 100 / std::max(1, last));
            }
            std::vector<TToken>& tokens = byParagraph[static_cast<size_t>(p)];
            m_doc.Par(p).WalkSentenceWords([&](const TSentenceWords& sentence) {
                const int32_t first = static_cast<int32_t>(tokens.size());
                const int32_t end = first + static_cast<int32_t>(sentence.Words.size());
                separators.clear();
                for (const std::string& separator : sentence.Separators)
                    separators.push_back(Separator(separator));
                for (size_t i = 0; i < sentence.Words.size(); ++i) {
                    const TWordEntry& w = sentence.Words[i];
                    TToken t;
                    t.Par = p;
                    t.Start = w.Start;
                    t.End = w.End;
                    t.IsNumber = w.IsNumber;
                    const std::string& text = sentence.Texts[i];
                    t.Text = m_texts.Id(text);
                    if (static_cast<size_t>(t.Text) >= m_wordOfText.size())
                        m_wordOfText.push_back(text.empty() ? 0 : m_words.Id(Folded(text)));
                    t.Word = m_wordOfText[static_cast<size_t>(t.Text)];
                    t.SeparatorBefore = separators[i];
                    t.SeparatorAfter = separators[i + 1];
                    t.SentenceStart = first;
                    t.SentenceEnd = end;
                    tokens.push_back(t);
                }
            });
        }
        size_t total = 0;
        for (const auto& tokens : byParagraph)
            total += tokens.size();
        m_tokens.reserve(total);
        for (auto& tokens : byParagraph) {
            const int32_t base = static_cast<int32_t>(m_tokens.size());
            for (TToken& t : tokens) {
                t.SentenceStart += base;
                t.SentenceEnd += base;
                m_tokens.push_back(t);
            }
        }
    }

    int32_t Separator(const std::string& text) {
        // Most separators are the one blank: compared, not looked up.
        if (m_lastSeparator >= 0 && text == m_separators.Text(m_lastSeparator))
            return m_lastSeparator;
        const int32_t id = m_separators.Id(text);
        m_lastSeparator = id;
        // Ids are handed out in turn, so a new one is the next place.
        if (static_cast<size_t>(id) >= m_dash.size()) {
            m_dash.push_back(HoldsDash(text));
            m_endsPhrases.push_back(EndsPhrases(text));
        }
        return id;
    }

    uint64_t WordKey(int32_t k) const {
        return Mix(static_cast<uint64_t>(static_cast<uint32_t>(m_keyParts[static_cast<size_t>(k)])) + 1);
    }
    uint64_t Extend(uint64_t key, int32_t k) const { return Mix(key * 31 + m_keyParts[static_cast<size_t>(k)]); }
    bool MayStart(int32_t k) const { return !(m_flags[k] & kDashBefore); }
    // Whether the phrase of tokens k .. j extends by token j + 1.
    bool MayJoin(int32_t k, int32_t j) const {
        return j + 1 < m_sentenceEnd[k] && j + 1 - k < kMaxPhraseWords && !(m_flags[j + 1] & kEndsPhrasesBefore);
    }
    bool EndsPhraseEntry(int32_t j) const { return !(m_flags[j] & kDashAfter); }

    // What the phrase search reads of each token, packed small: it reads them
    // in the order of the phrase keys, all over the text.
    void PackTokens() {
        const size_t n = m_tokens.size();
        m_flags.assign(n, 0);
        m_sentenceStart.resize(n);
        m_sentenceEnd.resize(n);
        m_keyParts.resize(n);
        m_places.resize(n);
        for (size_t k = 0; k < n; ++k) {
            const TToken& t = m_tokens[k];
            uint8_t flags = 0;
            if (m_dash[t.SeparatorBefore])
                flags |= kDashBefore;
            if (m_dash[t.SeparatorAfter])
                flags |= kDashAfter;
            if (m_endsPhrases[t.SeparatorBefore])
                flags |= kEndsPhrasesBefore;
            if (t.IsNumber)
                flags |= kNumber;
            m_flags[k] = flags;
            m_sentenceStart[k] = t.SentenceStart;
            m_sentenceEnd[k] = t.SentenceEnd;
            m_keyParts[k] = static_cast<uint64_t>(t.SeparatorBefore) << 32 | static_cast<uint32_t>(t.Word);
            m_places[k] = {t.Par, t.Start, t.End};
        }
    }

    // Words, and phrases of two words or more that occur at least twice:
    // a phrase repeats only where its first words repeat, so each length
    // extends only the repeated sequences of the length before.
    void FindGroups() {
        PackTokens();
        const int32_t n = static_cast<int32_t>(m_tokens.size());
        std::vector<int32_t> wordGroups(static_cast<size_t>(m_words.Count()), -1);
        for (int32_t k = 0; k < n; ++k) {
            const TToken& t = m_tokens[k];
            if (t.Word == 0)
                continue;
            int32_t& group = wordGroups[static_cast<size_t>(t.Word)];
            if (group < 0) {
                group = static_cast<int32_t>(m_groups.size());
                TGroup g;
                g.FirstToken = k;
                g.Key = WordKey(k);
                m_groups.push_back(std::move(g));
            }
            TGroup& g = m_groups[static_cast<size_t>(group)];
            g.Starts.push_back(k);
            g.IsNumber = g.IsNumber || t.IsNumber;
        }

        // The key of the phrase that starts at each token, of the current
        // length; a token whose phrase did not repeat drops out for good.
        std::vector<uint64_t> keys(static_cast<size_t>(n));
        std::vector<uint8_t> repeated(static_cast<size_t>(n), 0);
        m_repeatedWords.assign(static_cast<size_t>(n), 0);
        std::vector<TKeyedRun> level;
        std::vector<TKeyedRun> buffer;
        level.reserve(static_cast<size_t>(n));
        // Runs after a "-" start no phrase, but they count as repeated runs
        // for the search of longer phrases. A one-word run's key is its
        // word's, so counting the words finds the repeated ones unsorted.
        CheckStop();
        std::vector<int32_t> wordCounts(static_cast<size_t>(m_words.Count()), 0);
        for (const TToken& t : m_tokens)
            ++wordCounts[static_cast<size_t>(t.Word)];
        for (int32_t k = 0; k < n; ++k) {
            uint64_t& key = keys[static_cast<size_t>(k)];
            key = WordKey(k);
            if (wordCounts[static_cast<size_t>(m_tokens[k].Word)] < 2)
                continue;
            m_repeatedWords[static_cast<size_t>(k)] = 1;
            if (!MayJoin(k, k))
                continue;
            key = Extend(key, k + 1);
            level.emplace_back(key, k);
        }
        for (int32_t words = 2; !level.empty(); ++words) {
            CheckStop();
            SortRuns(level, buffer);
            for (size_t i = 0; i < level.size();) {
                size_t j = i;
                while (j < level.size() && level[j].first == level[i].first)
                    ++j;
                if (j - i >= 2) {
                    AddPhraseGroup(level, i, j, words);
                    for (size_t r = i; r < j; ++r) {
                        repeated[static_cast<size_t>(level[r].second)] = 1;
                        m_repeatedWords[static_cast<size_t>(level[r].second)] = static_cast<uint8_t>(words);
                    }
                }
                i = j;
            }
            // Extended in text order, which reads the tokens in sequence.
            level.clear();
            for (int32_t k = 0; k < n; ++k) {
                if (!repeated[static_cast<size_t>(k)])
                    continue;
                repeated[static_cast<size_t>(k)] = 0;
                if (!MayJoin(k, k + words - 1))
                    continue;
                uint64_t& key = keys[static_cast<size_t>(k)];
                key = Extend(key, k + words);
                level.emplace_back(key, k);
            }
        }
    }

    void AddPhraseGroup(const std::vector<TKeyedRun>& level, size_t from, size_t to,
                        int32_t words) {
        TGroup g;
        g.Phrase = true;
        g.Words = words;
        g.Key = level[from].first;
        for (size_t r = from; r < to; ++r) {
            const int32_t k = level[r].second;
            if (!MayStart(k) || !EndsPhraseEntry(k + words - 1))
                continue;
            g.Starts.push_back(k);
            for (int32_t m = k; m < k + words && !g.IsNumber; ++m)
                g.IsNumber = (m_flags[m] & kNumber) != 0;
        }
        if (g.Starts.size() < 2)
            return;
        g.FirstToken = g.Starts.front();
        m_phraseGroups.Insert(g.Key, static_cast<int32_t>(m_groups.size()));
        m_groups.push_back(std::move(g));
    }

    std::string TextOf(int32_t k, int32_t words) const {
        std::string text = m_texts.Text(m_tokens[k].Text);
        for (int32_t m = k + 1; m < k + words; ++m) {
            text += m_separators.Text(m_tokens[m].SeparatorBefore);
            text += m_texts.Text(m_tokens[m].Text);
        }
        return text;
    }

    void SortGroups() {
        const std::string tag = platform::UserLocaleTag();
        std::vector<std::string> keys(m_groups.size());
        for (size_t g = 0; g < m_groups.size(); ++g) {
            TGroup& group = m_groups[g];
            group.Text = TextOf(group.FirstToken, group.Words);
            keys[g] = platform::CollationKey(AnsiToWide(group.Text, 1252), tag, platform::TCaseSense::Insensitive);
        }
        // By key, equal keys in group order. Phrases share their first words,
        // so the keys' first 24 bytes are held beside the index: they settle
        // most comparisons without reading the strings.
        struct TSortEntry {
            std::array<uint64_t, 3> Prefix;
            int32_t Group;
        };
        std::vector<TSortEntry> order(m_groups.size());
        for (size_t g = 0; g < m_groups.size(); ++g) {
            const std::string& key = keys[g];
            TSortEntry& entry = order[g];
            for (size_t part = 0; part < 3; ++part) {
                uint64_t value = 0;
                for (size_t i = part * 8; i < part * 8 + 8; ++i)
                    value = value << 8 | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0);
                entry.Prefix[part] = value;
            }
            entry.Group = static_cast<int32_t>(g);
        }
        std::sort(order.begin(), order.end(), [&](const TSortEntry& a, const TSortEntry& b) {
            if (a.Prefix != b.Prefix)
                return a.Prefix < b.Prefix;
            const int compared = keys[static_cast<size_t>(a.Group)].compare(keys[static_cast<size_t>(b.Group)]);
            return compared != 0 ? compared < 0 : a.Group < b.Group;
        });
        m_order.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            m_order[i] = order[i].Group;
    }

    // Whether a longer repeated phrase of E's first sentence holds every
    // occurrence of E in its occurrence of the same rank. Such a phrase
    // repeats, and so does every run of words inside it: the walk to the
    // left ends at the first start from which the words up to E's end do not
    // repeat, and the walk to the right at the first end that does not.
    bool HeldByLongerPhrase(const TGroup& e) const {
        const int32_t k0 = e.FirstToken;
        const int32_t j0 = k0 + e.Words - 1;
        const int32_t sentenceStart = m_sentenceStart[static_cast<size_t>(k0)];
        for (int32_t i = k0; i >= sentenceStart && j0 - i < kMaxPhraseWords; --i) {
            const int32_t repeatedWords = m_repeatedWords[static_cast<size_t>(i)];
            if (repeatedWords < j0 - i + 1)
                return false;
            if (!MayStart(i))
                continue;
            uint64_t key = WordKey(i);
            for (int32_t j = i; j < j0; ++j)
                key = Extend(key, j + 1);
            for (int32_t j = j0;;) {
                if (j > j0 || i < k0) {
                    const int32_t found = m_phraseGroups.Find(key);
                    if (found >= 0 && Holds(m_groups[static_cast<size_t>(found)], e))
                        return true;
                }
                if (!MayJoin(i, j) || repeatedWords < j + 2 - i)
                    break;
                key = Extend(key, ++j);
            }
        }
        return false;
    }

    bool Holds(const TGroup& q, const TGroup& e) const {
        if (q.Dropped || q.Starts.size() < e.Starts.size() || q.Words <= e.Words)
            return false;
        for (size_t r = 0; r < e.Starts.size(); ++r) {
            const TPlace& qs = m_places[static_cast<size_t>(q.Starts[r])];
            const TPlace& qe = m_places[static_cast<size_t>(q.Starts[r] + q.Words - 1)];
            const TPlace& es = m_places[static_cast<size_t>(e.Starts[r])];
            const TPlace& ee = m_places[static_cast<size_t>(e.Starts[r] + e.Words - 1)];
            const bool startOk = qs.Par < es.Par || (qs.Par == es.Par && qs.Start <= es.Start);
            const bool endOk = qe.Par > ee.Par || (qe.Par == ee.Par && qe.End >= ee.End);
            if (!startOk || !endOk)
                return false;
        }
        return true;
    }

    void DropEntries(int32_t language) {
        const int32_t count = static_cast<int32_t>(m_order.size());
        for (int32_t index = count - 1; index >= 0; --index) {
            TGroup& e = m_groups[static_cast<size_t>(m_order[static_cast<size_t>(index)])];
            if (WordFrequencyHooks().IsUnwanted(language, e.Text)) {
                e.Unwanted = true;
            } else if (e.Phrase && (e.Starts.size() < 2 || RejectsPhrase(e.Text, language))) {
                e.Dropped = true;
            } else if (e.Phrase && HeldByLongerPhrase(e)) {
                e.Dropped = true;
            }
            if (index % 50 == 0) {
                CheckStop();
                UndoServices().UpdateProgress(300 + (count - index) * 100 / std::max(1, count));
            }
        }
    }

    void Fill(TWordFrequencyList& list) {
        size_t entries = 0;
        size_t occurrences = 0;
        for (const TGroup& group : m_groups)
            if (!group.Dropped) {
                ++entries;
                occurrences += group.Starts.size();
            }
        list.Entries.reserve(entries);
        list.Occurrences.reserve(occurrences);
        for (int32_t g : m_order) {
            TGroup& group = m_groups[static_cast<size_t>(g)];
            if (group.Dropped)
                continue;
            list.Entries.push_back({std::move(group.Text), static_cast<int32_t>(list.Occurrences.size())});
            for (size_t r = 0; r < group.Starts.size(); ++r) {
                // The occurrences lie all over the text: ask for the tokens
                // a few occurrences ahead.
                if (r + 8 < group.Starts.size())
                    __builtin_prefetch(&m_places[static_cast<size_t>(group.Starts[r + 8])]);
                const TPlace& first = m_places[static_cast<size_t>(group.Starts[r])];
                const TPlace& last = m_places[static_cast<size_t>(group.Starts[r] + group.Words - 1)];
                TWordOccurrence o;
                o.Paragraph = first.Par;
                o.Start = first.Start;
                o.End = last.Par == first.Par ? last.End : first.End;
                o.IsNumber = group.IsNumber ? 1 : 0;
                o.IsPhrase = group.Phrase ? 1 : 0;
                if (r == 0) {
                    o.Unwanted = group.Unwanted ? 1 : 0;
                    o.Count = static_cast<int32_t>(group.Starts.size());
                }
                list.Occurrences.push_back(o);
            }
        }
    }

    TDoc& m_doc;
    std::vector<TToken> m_tokens;
    TInterned m_words;
    TInterned m_texts;
    std::vector<int32_t> m_wordOfText{0}; // by text id; text 0 is the empty one
    TInterned m_separators;
    int32_t m_lastSeparator = -1;
    // By separator id; id 0 is the empty separator, which the interning
    // holds from the start.
    std::vector<bool> m_dash{false};
    std::vector<bool> m_endsPhrases{false};
    std::vector<TGroup> m_groups;
    static constexpr uint8_t kDashBefore = 1;
    static constexpr uint8_t kDashAfter = 2;
    static constexpr uint8_t kEndsPhrasesBefore = 4;
    static constexpr uint8_t kNumber = 8;
    std::vector<uint8_t> m_flags;        // by token
    // Where a token stands, packed small for the reading of occurrences.
    struct TPlace {
        int32_t Par = 0;
        int32_t Start = 0;
        int32_t End = 0;
    };
    std::vector<int32_t> m_sentenceStart; // by token
    std::vector<int32_t> m_sentenceEnd;  // by token
    std::vector<uint64_t> m_keyParts;    // by token: its separator before and its word, as a key extends
    std::vector<TPlace> m_places;        // by token
    // By token: the most words of a run from it that occurs twice or more.
    // Runs extend only while they repeat, so every shorter run from the
    // token repeats as well.
    std::vector<uint8_t> m_repeatedWords;
    TKeyTable m_phraseGroups;
    std::vector<int32_t> m_order;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<uint8_t>(a[i])) != FoldCase(static_cast<uint8_t>(b[i])))
            return false;
    return true;
}

} // namespace

bool RejectsPhrase(const std::string& phrase, int32_t language) {
    if ((language & 0x3FF) != kEnglish)
        return false;
    size_t first = phrase.size();
    size_t last = std::string::npos;
    for (size_t i = 0; i < phrase.size(); ++i)
        if (WordDelimiterChars[static_cast<uint8_t>(phrase[i])]) {
            first = std::min(first, i);
            last = i;
        }
    const std::string_view firstWord = std::string_view(phrase).substr(0, first);
    const std::string_view lastWord =
        last == std::string::npos ? std::string_view(phrase) : std::string_view(phrase).substr(last + 1);
    for (const char* word : {"a", "and", "or", "that", "the", "to"}) {
        if (EqualsIgnoringCase(firstWord, word)) {
            const bool toAndBlank = std::string_view(word) == "to" && first < phrase.size() && phrase[first] == ' ';
            if (!toAndBlank || phrase.find(' ', first + 1) == std::string::npos)
                return true;
        }
        if (EqualsIgnoringCase(lastWord, word))
            return true;
    }
    return false;
}

const TWordFrequencyList* WordFrequencies(TDoc& doc) {
    TDocFrequencies& state = States()[&doc];
    const uint32_t lastSerial = LastOperationSerial(doc);
    const uint32_t redoSerial = NextRedoSerial(doc);
    if (state.List && state.LastSerial == lastSerial && state.RedoSerial == redoSerial)
        return state.List.get();
    state.List.reset();
    ++state.Builds;
    state.List = TBuilder(doc).Run();
    state.LastSerial = lastSerial;
    state.RedoSerial = redoSerial;
    return state.List.get();
}

void ForEachWordFrequencyList(const std::function<void(TWordFrequencyList& list)>& visit) {
    for (auto& [doc, state] : States())
        if (state.List)
            visit(*state.List);
}

void MarkAllWordFrequenciesStale() {
    for (auto& [doc, state] : States())
        state.List.reset();
}

int32_t WordFrequencyBuildCount(const TDoc& doc) {
    auto found = States().find(&doc);
    return found == States().end() ? 0 : found->second.Builds;
}

TWordFrequencyHooks& WordFrequencyHooks() {
    static TWordFrequencyHooks hooks = [] {
        TWordFrequencyHooks h;
        InstallHookDefaults(h);
        return h;
    }();
    return hooks;
}

void ResetWordFrequencyHooks() { InstallHookDefaults(WordFrequencyHooks()); }
