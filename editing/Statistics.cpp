/*
 * Counts words, characters, sentences, lines, pages, notes and pictures over parts of a document,
 * and formats the totals for a message box. TCounter does the counting: Run splits fragments into
 * segments of single paragraphs, and the list members carry the last entry from one segment to the
 * next so that a shared item is not counted twice. Quiet counting leaves out pagination and
 * progress, and CountWholeParagraphs stores its results in the paragraphs for reuse. A separate
 * backward walk finds the language that most paragraphs begin with.
 */
#include "editing/Statistics.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Words.h"
#include "editing/Marks.h"
#include "editing/UndoServices.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace {

constexpr int32_t kEventStatistics = 2160;
// The general message box shows no icon for a kind past the four named ones.
constexpr uint8_t kMsgNoIcon = 4;

// A list that only refuses a repeat of its last entry: a page, line, word or
// sentence met by two adjacent fragments or segments counts once.
template <typename T> class TLastEntryList {
public:
    // Only neighbouring repeats are refused: 3, 3, 4, 3 counts as three entries. Callers must
    // therefore add items in document order.
    void Add(const T& value) {
        // The count is tested first because m_last starts as a zero value; without that test, page
        // 0 or a word at {0, 0} would be refused as a repeat.
        if (m_count > 0 && m_last == value)
            return;
        m_last = value;
        ++m_count;
    }
    int32_t Count() const { return m_count; }

private:
    T m_last{};
    int32_t m_count = 0;
};

using TPair = std::pair<int32_t, int32_t>;

// Codes below 12, 16, 17 and 22 to 31 are not counted as characters.
bool IsCountable(uint8_t c) { return (c >= 12 && c <= 15) || (c >= 18 && c <= 21) || c >= 32; }
bool IsSpace(uint8_t c) {
    return c == kCodeNoBreakSpace || c == kCodeEnSpace || c == kCodeEmSpace || c == kCodeQuarterEmSpace || c == ' ';
}

// Run clears the statistics but not the lists, so a counter serves one Run;
// CountFragmentStatistics makes a new one for each call.
class TCounter {
public:
    TCounter(TDoc& doc, TDocStatistics& statistics, TStatisticsDetail detail)
        : m_doc(doc), m_stats(statistics), m_detail(detail) {}

    bool Quiet() const { return m_detail == TStatisticsDetail::Quiet; }
    bool Detailed() const { return m_detail == TStatisticsDetail::Full; }

    void Run(const TCompoundFragment& fragments) {
        m_stats = TDocStatistics{};
        const int32_t count = fragments.Count();
        if (count == 0)
            return;
        if (!Quiet()) {
            // Pagination comes first, because CountFragment reads page numbers from the positions
            // it resolves.
            m_doc.RepaginateAll();
            m_firstPar = fragments.Item(0).Start.Par;
            // The progress range covers the paragraphs from the first fragment's start to the last
            // one's end. Paragraphs 10 to 14 give a length of 5, and CountSegment reports 0 to 4.
            UndoServices().StartProgress(fragments.Item(count - 1).End.Par - m_firstPar + 1,
                                         "Preparing statistics...");
            TTextPos end = fragments.Item(count - 1).End;
            m_doc.ResolvePosition(end, true);
        }
        for (int32_t i = 0; i < count; ++i)
            CountFragment(fragments.Item(i));
        m_stats.Words = m_words.Count();
        // A quiet run ends with words, both character totals and pictures filled; the other totals
        // keep their initial values.
        if (Quiet())
            return;
        m_stats.Pages = m_pages.Count();
        m_stats.Paragraphs = m_paragraphs.Count();
        m_stats.Lines = m_lines.Count();
        m_stats.Sentences = m_sentences.Count();
        CountNotes(fragments);
        m_stats.FileSize = FileSize();
        m_stats.Format = m_doc.DocFormat;
        UndoServices().EndProgress(true);
    }

    // The quiet counts of one whole paragraph, as Run counts it among others.
    TPar::TTextCounts CountParagraph(int32_t p) {
        m_stats = TDocStatistics{};
        // CountWholeParagraphs uses one counter for many paragraphs, so the word list starts anew
        // here; otherwise each count would include the paragraphs before it. The caller sets the
        // Key of the result.
        m_words = {};
        CountSegment(p, 0, m_doc.Par(p).CharCount());
        TPar::TTextCounts counts;
        counts.Words = m_words.Count();
        counts.CharsWithoutSpaces = m_stats.CharsWithoutSpaces;
        counts.CharsWithSpaces = m_stats.CharsWithSpaces;
        return counts;
    }

private:
    void CountFragment(TFragment f) {
        // A fragment outside the document or with its end before its start is skipped without an
        // error.
        if (f.Start.Par < 0 || f.End.Par >= m_doc.ParCount() || f.End < f.Start)
            return;
        if (!Quiet()) {
            m_doc.ResolvePosition(f.Start, false);
            m_doc.ResolvePosition(f.End, true);
            // Both end pages are included. Fragments on pages 2 to 3 and 3 to 4 give three pages,
            // as the second 3 is refused.
            for (int32_t page = f.Start.Page; page <= f.End.Page; ++page)
                m_pages.Add(page);
        }
        if (f.Start.Par == f.End.Par) {
            CountSegment(f.Start.Par, f.Start.Offset, f.End.Offset);
            return;
        }
        // A longer fragment is cut into the tail of its first paragraph, the whole paragraphs
        // between and the head of its last.
        CountSegment(f.Start.Par, f.Start.Offset, m_doc.Par(f.Start.Par).CharCount());
        for (int32_t p = f.Start.Par + 1; p < f.End.Par; ++p)
            CountSegment(p, 0, m_doc.Par(p).CharCount());
        CountSegment(f.End.Par, 0, f.End.Offset);
    }

    void CountSegment(int32_t p, int32_t s, int32_t e) {
        const TPar& par = m_doc.Par(p);
        // The end is limited first, as it is the upper bound for the start.
        e = std::min(e, par.CharCount());
        s = std::clamp(s, 0, e);
        if (!Quiet())
            UndoServices().UpdateProgress(p - m_firstPar);
        if (Detailed()) {
            // The paragraph is counted even if the segment is empty, such as when a fragment ends
            // at offset 0.
            m_paragraphs.Add(p);
            CountLines(par, p, s, e);
        }
        CountWords(p, s, e);
        // Local sums: the text's bytes may alias the statistics' fields.
        const uint8_t* text = par.PlainText().Data();
        int32_t withSpaces = 0, withoutSpaces = 0, pictures = 0;
        for (int32_t i = s; i < e; ++i) {
            const uint8_t c = text[i];
            if (IsCountable(c)) {
                ++withSpaces;
                if (!IsSpace(c))
                    ++withoutSpaces;
            } else if (c == kCodePicture) {
                ++pictures;
            }
        }
        m_stats.CharsWithSpaces += withSpaces;
        m_stats.CharsWithoutSpaces += withoutSpaces;
        m_stats.Pictures += pictures;
        if (Detailed())
            CountSentences(p, s, e);
    }

    void CountLines(const TPar& par, int32_t p, int32_t s, int32_t e) {
        // A negative line means there is nothing to count here, so the paragraph adds no lines.
        const int32_t first = par.LineOfChar(s, -1, false);
        if (first < 0)
            return;
        // An end at a line's start belongs to the line before, unless that
        // line ends with a break.
        const int32_t last = std::max(first, par.LineOfChar(e, first, false));
        for (int32_t line = first; line <= last; ++line)
            m_lines.Add({p, line});
    }

    void CountWords(int32_t p, int32_t s, int32_t e) {
        // One reading of the paragraph serves every step of the walk.
        const TParagraphWords words(m_doc, p);
        // A word start on the paragraph's last character, or after it, ends the walk.
        const int32_t lastChar = m_doc.Par(p).CharCount() - 1;
        // The next word start after `from`, or -1 at a stop.
        auto nextStart = [&](int32_t from) {
            // A result that does not lie beyond `from` also counts as a stop, which keeps the loop
            // from running forever.
            const int32_t next = words.NextWordStart(from);
            return next < 0 || next >= e || next >= lastChar || next <= from ? -1 : next;
        };
        // A segment may begin inside a word. The word is recorded by its own start, not by `s`: if
        // a word covers offsets 4 to 8 and two fragments meet at 6, both add {p, 4} and it counts
        // once.
        auto [start, length] = words.WordAt(s);
        if (length > 0 && start + length > s && start < e)
            m_words.Add({p, start});
        if (length == 0)
            start = s;
        for (;;) {
            int32_t n = nextStart(start);
            if (n < 0)
                return;
            // A next start that is not beyond the current word's end is passed over. With a word
            // at 0 of length 6 and a next start of 4, the search is repeated from 6.
            if (start + length >= n) {
                n = nextStart(start + length);
                if (n < 0)
                    return;
            }
            const auto [wordStart, wordLength] = words.WordAt(n);
            if (wordLength > 0)
                m_words.Add({p, wordStart});
            // The walk goes on from the word found, never backwards.
            start = std::max(n, wordStart);
            // The length is cut to what remains after `start`, so that their sum is still the
            // word's end. If n is 10 and the word is at 8 with length 6, the walk holds start 10
            // and length 4, which ends at 14.
            length = wordLength > 0 ? wordStart + wordLength - start : 0;
        }
    }

    void CountSentences(int32_t p, int32_t s, int32_t e) {
        const int32_t lastChar = m_doc.Par(p).CharCount() - 1;
        if (s >= lastChar)
            return;
        TTextPos pos{p, s, 0, 0};
        bool examined = false;
        int32_t examinedStart = 0;
        for (;;) {
            TFragment sentence;
            m_doc.SentenceAt(pos, sentence);
            const int32_t start = sentence.Start.Offset;
            const int32_t end = sentence.End.Offset;
            // The walk ends at an empty sentence, at one that does not start later than the one
            // before, or at one that lies wholly outside the segment. A sentence that only
            // overlaps the segment is counted by its own start, so adjacent fragments within it
            // count it once.
            if (end <= start || (examined && start <= examinedStart) || start >= e || end <= s)
                return;
            examined = true;
            examinedStart = start;
            std::string text;
            m_doc.FragmentText(sentence, text);
            // A sentence without text is not counted, but the walk goes on behind it.
            if (!text.empty())
                m_sentences.Add({p, start});
            TTextPos next;
            m_doc.NextWordStart(sentence.End, next);
            // Sentences are counted for one paragraph at a time, so a next word in another
            // paragraph ends the walk.
            if (next.Par != p)
                return;
            pos = next;
        }
    }

    void CountNotes(const TCompoundFragment& fragments) {
        std::vector<TObjectHandle> references;
        CollectMarks(m_doc, fragments, kFieldNoteReference, references);
        for (TObjectHandle handle : references) {
            const TField* reference = m_doc.Fields.Get(handle);
            // Whether it is an endnote is stored in the note, not in the reference. A reference
            // whose note cannot be found counts as a footnote, and a handle that finds no
            // reference counts as nothing.
            const TField* note = reference ? m_doc.Fields.Get(reference->Note) : nullptr;
            if (note && note->Endnote)
                ++m_stats.Endnotes;
            else if (reference)
                ++m_stats.Footnotes;
        }
    }

    int32_t FileSize() const {
        if (m_doc.FileName.empty())
            return 0;
        std::error_code error;
        const auto size = std::filesystem::file_size(m_doc.FileName, error);
        if (error)
            return 0;
        // The size is capped before the cast, so a file of 3,000,000,000 bytes is reported as
        // 2,147,483,647 instead of wrapping to a negative number.
        return static_cast<int32_t>(std::min<uintmax_t>(size, INT32_MAX));
    }

    TDoc& m_doc;
    TDocStatistics& m_stats;
    TStatisticsDetail m_detail;
    int32_t m_firstPar = 0;
    TLastEntryList<int32_t> m_pages;
    TLastEntryList<int32_t> m_paragraphs;
    TLastEntryList<TPair> m_lines;
    TLastEntryList<TPair> m_words;
    TLastEntryList<TPair> m_sentences;
};

uint64_t MixKey(uint64_t h, uint64_t value) {
    // Each value is mixed into the result so far, so the order of the calls is part of the key.
    h = (h ^ value) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

uint64_t MixTable(uint64_t h, const TCharTable& table) {
    // The table is read in eight-byte words; the assertion makes sure no bytes are left over at
    // its end. Copying each word out avoids any demand on the table's alignment.
    static_assert(sizeof(TCharTable) % sizeof(uint64_t) == 0);
    for (size_t i = 0; i < sizeof(TCharTable); i += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, table.data() + i, sizeof word);
        h = MixKey(h, word);
    }
    return h;
}

// What a paragraph's word count depends on besides its own content: the
// delimiter tables (the spell checker and the language change them), whether
// web addresses are single words, and the document's default font, which
// decides how characters from 128 on read. Never 0.
uint64_t WordRulesKey(const TDoc& doc) {
    uint64_t h = 0x243F6A8885A308D3ull;
    h = MixTable(h, WordDelimiterChars);
    h = MixTable(h, WordDelimiterCharsNoSpace);
    h = MixTable(h, ObjectCodeChars);
    h = MixKey(h, Options().TreatURLsAsWords ? 1 : 0);
    h = MixKey(h, static_cast<uint32_t>(doc.DefaultCharFormat[kCharFont]));
    // Setting the lowest bit keeps the key from being 0, so a paragraph whose stored key is 0 is
    // always recounted.
    return h | 1;
}

std::string Grouped(int32_t value) { return FormatGroupedNumber(value); }

const char* FormatName(int32_t format) {
    static const char* const kNames[] = {"Rich Text Format", "MS Word DOC",        "MS Word DOCX", "OpenDocument ODF",
                                         "Encrypted Document", "Windows Write", "Plain Text"};
    // The names are indexed by the format number, so their order must follow those numbers. Any
    // other number gives an empty name.
    return format >= 0 && format < 7 ? kNames[format] : "";
}

std::string DateTimeText(TDateTime value) {
    std::string text;
    FormatShortDateTime(text, value);
    return text;
}

} // namespace

void CountFragmentStatistics(TDoc& doc, const TCompoundFragment& fragments, TDocStatistics& statistics,
                             TStatisticsDetail detail) {
    TCounter(doc, statistics, detail).Run(fragments);
}

void CountStatistics(TDoc& doc, TDocStatistics& statistics, TStatisticsDetail detail) {
    TCompoundFragment fragments;
    if (doc.HasSelection()) {
        fragments.Assign(doc.Selection);
    } else {
        // Without a selection, the count runs to the last paragraph of the endnotes, or to the
        // document's last paragraph if that story gives no valid one.
        int32_t last = doc.StoryLastParagraph(kStoryEndnotes);
        if (last < 0 || last >= doc.ParCount())
            last = doc.ParCount() - 1;
        fragments.SetSingle(0, 0, last, doc.Par(last).CharCount());
    }
    CountFragmentStatistics(doc, fragments, statistics, detail);
}

TStatisticsCounts CountStatistics(TDoc& doc, const TFragment& range) {
    TCompoundFragment fragments;
    fragments.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
    TDocStatistics statistics;
    // The quiet detail lets a caller count a range without repaginating or showing progress. The
    // document's own selection plays no part.
    CountFragmentStatistics(doc, fragments, statistics, TStatisticsDetail::Quiet);
    return {statistics.Words, statistics.CharsWithoutSpaces};
}

// Words are recorded per paragraph, so the stored counts can simply be added up. The range is
// limited to existing paragraphs, and an empty one gives zero totals.
TTextCounts CountWholeParagraphs(TDoc& doc, int32_t first, int32_t last) {
    TTextCounts total;
    first = std::max(first, 0);
    last = std::min(last, doc.ParCount() - 1);
    if (first > last)
        return total;
    const uint64_t key = WordRulesKey(doc);
    TDocStatistics scratch;
    TCounter counter(doc, scratch, TStatisticsDetail::Quiet);
    for (int32_t p = first; p <= last; ++p) {
        TPar& par = doc.Par(p);
        // The key covers the word rules but not the text, so this test alone does not notice an
        // edit. Counts stored under other rules are replaced here.
        if (par.TextCounts.Key != key) {
            par.TextCounts = counter.CountParagraph(p);
            par.TextCounts.Key = key;
        }
        total.Words += par.TextCounts.Words;
        total.CharsWithoutSpaces += par.TextCounts.CharsWithoutSpaces;
        total.CharsWithSpaces += par.TextCounts.CharsWithSpaces;
    }
    return total;
}

void BuildStatisticsMessage(TDoc& doc, const TDocStatistics& s, std::string& text, std::string& caption) {
    const std::string fileSize =
        doc.FileName.empty() ? std::string("(unsaved document)") : Grouped(s.FileSize) + " bytes";
    text = "Words: " + Grouped(s.Words) + "\rSentences: " + Grouped(s.Sentences) +
           "\rChar. (without spaces): " + Grouped(s.CharsWithoutSpaces) +
           "\rChar. (with spaces): " + Grouped(s.CharsWithSpaces) + "\rParagraphs: " + Grouped(s.Paragraphs) +
           "\rLines: " + Grouped(s.Lines) + "\rFootnotes: " + std::to_string(s.Footnotes) +
           "\rEndnotes: " + std::to_string(s.Endnotes) + "\rPictures: " + Grouped(s.Pictures) +
           "\r\r           Global Statistics:\r\rFile size: " + fileSize + "\rFormat: " + FormatName(s.Format);
    if (doc.ViewMode == kViewPrintLayout)
        text = "Pages: " + Grouped(s.Pages) + "\r" + text;

    std::vector<std::string> info;
    info.push_back("Created: " + DateTimeText(doc.Props.Created));
    // The line is left out if the document has no save time or if that time equals the creation
    // time.
    if (doc.Props.Saved != 0 && doc.Props.Saved != doc.Props.Created)
        info.push_back("Modified: " + DateTimeText(doc.Props.Saved));
    if (!doc.Flag(kFlagUntitled)) {
        // The author stands in if no last saver is recorded; if both are empty, the line is
        // dropped.
        const std::string& by = doc.Props.LastSavedBy.empty() ? doc.Props.Author : doc.Props.LastSavedBy;
        if (!by.empty())
            info.push_back("Last saved by: " + by);
    }
    if (doc.Props.Printed != 0)
        info.push_back("Last printed: " + DateTimeText(doc.Props.Printed));
    std::string joined;
    for (const std::string& line : info)
        joined += (joined.empty() ? "" : "\r") + line;
    text += "\r\r" + joined;

    if (doc.HasSelection()) {
        // This line is put in front after the page count was, so a selection's message begins with
        // its fragments, then pages if shown, then words.
        text = "Selected fragments: " + std::to_string(doc.Selection.Count()) + "\r" + text;
        caption = "Selection Statistics";
    } else if (doc.IsEditingHeaderFooter()) {
        caption = "Header/Footer Statistics";
    } else {
        caption = "Document Statistics";
    }
}

void ShowStatistics(TDoc& doc) {
    TDocStatistics statistics;
    CountStatistics(doc, statistics, TStatisticsDetail::Full);
    std::string text;
    std::string caption;
    BuildStatisticsMessage(doc, statistics, text, caption);
    PlayEvent(kEventStatistics);
    // The caption is passed through the shared dialog settings, so it must be set before the box
    // is shown.
    MessageDlgInfo().Caption = caption;
    ShowMessageBox(text, kMsgNoIcon, kButtonsOK);
}

int32_t DominantLanguage(const TDoc& doc) {
    int32_t last = doc.StoryLastParagraph(kStoryEndnotes);
    if (last < 0 || last >= doc.ParCount())
        last = doc.ParCount() - 1;
    // Per language: its count, and when the backward walk first met it.
    std::map<int32_t, std::pair<int32_t, int32_t>> counts;
    int32_t order = 0;
    for (int32_t p = last; p >= 0; --p) {
        // Each paragraph gives one vote, for the language at its first character. The order value
        // advances at every paragraph but is stored only when a language is new.
        auto [it, added] = counts.try_emplace(doc.LanguageAt(p, 0), 0, order++);
        ++it->second.first;
    }
    int32_t best = 0;
    int32_t bestCount = -1;
    int32_t bestOrder = -1;
    for (const auto& [language, entry] : counts)
        if (entry.first > bestCount || (entry.first == bestCount && entry.second > bestOrder)) {
            best = language;
            bestCount = entry.first;
            bestOrder = entry.second;
        }
    return best;
}
