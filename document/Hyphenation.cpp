#include "document/Hyphenation.h"

#include "document/Document.h"
#include "document/Layout.h"
#include "document/Line.h"
#include "document/Paragraph.h"
#include "document/TextPos.h"
#include "document/Words.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <cstring>

namespace {

THyphenationData g_data;

// The word being hyphenated: its points and the offsets of its optional
// hyphens from its start. Layout breaks one paragraph at a time, so one set
// serves.
struct THyphenationState {
    std::vector<int32_t> Points;
    std::vector<int32_t> OptionalHyphens;
    // The room that breaking at the last break opportunity before the word
    // would leave, in twips.
    int32_t Room = 0;
};
THyphenationState g_state;

// The language of a paragraph's characters, read as TDoc::LanguageAt reads it.
// Layout tries the words of a paragraph in order, so each walk resumes where
// the last one stopped, as long as the stream bytes before that point and the
// default language are unchanged: the walk's state there depends on nothing
// else.
class TLanguageCursor {
public:
    int32_t LanguageAt(const TDoc& doc, TPar& par, int32_t offset) {
        par.Normalize();
        const int32_t fallback = doc.DefaultCharFormat[kCharLanguage];
        const int32_t count = par.CharCount();
        if (count == 0)
            return fallback;
        const int32_t target = std::clamp(offset - 1, 0, count - 1);
        if (!Resumes(par, fallback, target)) {
            m_walked.clear();
            m_fallback = fallback;
            m_chars = 0;
            m_language = fallback;
        }
        // The state before each element, so that the next walk starts at a
        // boundary that the bytes before it fix.
        int32_t elementStart = static_cast<int32_t>(m_walked.size());
        int32_t chars = m_chars;
        int32_t language = m_language;
        TStreamWalker walker(par.Stream, elementStart);
        TStreamElement element;
        while (walker.Next(element)) {
            elementStart = element.Offset;
            m_chars = chars;
            m_language = language;
            if (!element.IsItem) {
                if (target < chars + element.Length)
                    break;
                chars += element.Length;
            } else if (IsCharacterKind(element.Kind)) {
                if (target == chars)
                    break;
                ++chars;
            } else if (element.Kind == kCharLanguage) {
                language = static_cast<int32_t>(element.Value);
            }
        }
        const uint8_t* bytes = par.Stream.Data();
        m_walked.insert(m_walked.end(), bytes + m_walked.size(), bytes + std::max<size_t>(m_walked.size(), elementStart));
        return language;
    }

private:
    bool Resumes(const TPar& par, int32_t fallback, int32_t target) const {
        return fallback == m_fallback && target >= m_chars && static_cast<size_t>(par.Stream.Size()) >= m_walked.size() &&
               (m_walked.empty() || std::memcmp(par.Stream.Data(), m_walked.data(), m_walked.size()) == 0);
    }

    std::vector<uint8_t> m_walked; // the stream bytes before the resume point
    int32_t m_fallback = 0;
    int32_t m_chars = 0;    // the characters before the resume point
    int32_t m_language = 0; // the language there
};
TLanguageCursor g_languages;

constexpr int32_t kNoProofingLanguage = 1024;
constexpr int32_t kPrimaryEnglish = 9;

bool IsApostrophe(uint8_t c) { return c == 39 || c == 96 || c == 145 || c == 146; }

// The language tools' own test; kept here until they exist.
bool IsElisionLanguage(int32_t langId) {
    const int32_t primary = PrimaryLanguage(langId);
    return primary == 12 || primary == 16;
}

bool HasData(int32_t language) { return g_data.HasData && g_data.HasData(language); }

// The apostrophes split words only while the look-up runs, also when it throws.
class TQuotesAsDelimiters {
public:
    TQuotesAsDelimiters() { SuppressDialogQuoteChars(); }
    ~TQuotesAsDelimiters() { RestoreDialogQuoteChars(); }
    TQuotesAsDelimiters(const TQuotesAsDelimiters&) = delete;
    TQuotesAsDelimiters& operator=(const TQuotesAsDelimiters&) = delete;
};

// A layout length as twips, rounded half up.
int32_t LayoutToTwips(const TDoc& doc, int32_t v) {
    const int32_t t = doc.PixelsToTwips(v);
    return t >= 0 ? (t + 4) / 8 : -((-t + 4) / 8);
}

bool ZoneAllows(const TDoc& doc, int32_t room) {
    return doc.HyphenationZone == 0 || doc.HyphenationZone < room;
}

// A paragraph of the document's list, not a list marker or a loose one.
bool IsDocumentParagraph(const TPar& par) {
    const TDoc* doc = par.Document;
    return doc && par.Index >= 0 && par.Index < doc->ParCount() && &doc->Par(par.Index) == &par;
}

bool IsManualTarget(const TDoc& doc, const TPar& par, const TLine& line) {
    return doc.Flag(kFlagManualHyphenation) && doc.HyphTargetPar == par.Index &&
           doc.HyphTargetLine == line.LineIndex;
}

uint8_t CharAt(const TPar& par, int32_t index) {
    if (index < 0 || index >= par.CharCount())
        return 0;
    return par.PlainText().Data()[index];
}

// The lines directly above this one all end at hyphenation points, as many
// as the document allows in a row.
bool ConsecutiveLimitReached(const TDoc& doc, const TPar& par, const TLine& line) {
    const int32_t limit = doc.ConsecutiveHyphenLimit;
    if (limit <= 0)
        return false;
    if (line.LineIndex < limit || line.LineIndex > par.LineCount())
        return false;
    for (int32_t i = line.LineIndex - limit; i < line.LineIndex; ++i)
        if (!par.Lines[static_cast<size_t>(i)]->Hyphenated)
            return false;
    return true;
}

// English drops a possessive "'s" and reads a final "n'" as "ng".
void TrimEnglishEnding(std::string& text) {
    const size_t n = text.size();
    if (n >= 2 && IsApostrophe(static_cast<uint8_t>(text[n - 2])) && (text[n - 1] == 's' || text[n - 1] == 'S')) {
        text.resize(n - 2);
        return;
    }
    if (n == 0 || !IsApostrophe(static_cast<uint8_t>(text[n - 1])))
        return;
    if (n >= 2 && (text[n - 2] == 'n' || text[n - 2] == 'N'))
        text[n - 1] = 'g';
    else
        text.resize(n - 1);
}

// Tries one word; true when the pass starts.
bool TryWord(TDoc& doc, TPar& par, const TLine& line, int32_t pos, TTextSpan span, bool mayHoldLink,
             int32_t lineEnd, int32_t lastBreakAt, bool manual) {
    const int32_t start = span.Pos.Offset;
    const int32_t end = start + span.Length;
    if (span.Length <= 1 || start >= lineEnd || end <= lastBreakAt)
        return false;
    if (mayHoldLink) {
        TTextPos startPos;
        MakeTextPos(par.Index, start, startPos);
        TTextSpan link;
        doc.LinkAt(startPos, link);
        if (link.Length > 0 && link.Pos.Offset < end && start < link.Pos.Offset + link.Length)
            return false;
    }
    if (!manual) {
        // An optional hyphen the writer put in the word decides alone.
        const int32_t to = std::min(end, lineEnd);
        for (int32_t i = std::max(start + 1, line.FirstChar); i < to; ++i)
            if (CharAt(par, i) == kCodeOptionalHyphen)
                return false;
    }
    const int32_t language = g_languages.LanguageAt(doc, par, std::min(start + 1, par.CharCount()));
    doc.HyphLanguage = language;
    if (language == kNoProofingLanguage)
        return false;

    bool candidate = false;
    if (manual) {
        const int32_t onLine = std::min(end, lineEnd) - std::max(start, line.FirstChar);
        candidate = span.Length >= 4 && onLine >= 2 && ZoneAllows(doc, g_state.Room);
        doc.SetFlag(kFlagHyphenationCandidate, candidate);
    }

    if (IsElisionLanguage(language)) {
        TQuotesAsDelimiters quotes;
        TTextPos at;
        MakeTextPos(par.Index, pos, at);
        doc.WordAt(at, span);
        doc.HyphWordStart = span.Pos.Offset;
        doc.HyphWordLength = span.Length;
    }
    std::string text;
    doc.SpanText(span, text);
    if (PrimaryLanguage(language) == kPrimaryEnglish)
        TrimEnglishEnding(text);

    g_state.Points.clear();
    g_state.OptionalHyphens.clear();
    if (HasData(language)) {
        if (text.empty() || static_cast<int32_t>(text.size()) > kMaxHyphenatedWordLength) {
            if (manual)
                doc.SetFlag(kFlagHyphenationCandidate, false);
        } else if (g_data.Hyphenate) {
            g_state.Points = g_data.Hyphenate(language, text);
        }
    }
    bool pass = !g_state.Points.empty();
    if (pass && !doc.HyphenateCaps && UpperCaseForLanguage(UserDefaultLangId(), text) == text)
        pass = false;
    if (manual && doc.Flag(kFlagHyphenationCandidate))
        pass = true;
    if (!pass)
        return false;
    for (int32_t i = span.Pos.Offset; i < span.Pos.Offset + span.Length; ++i)
        if (CharAt(par, i) == kCodeOptionalHyphen)
            g_state.OptionalHyphens.push_back(i - span.Pos.Offset);
    return true;
}

} // namespace

bool HyphenateOverflowingWord(TLine& line, int32_t count, int32_t lastBreak) {
    if (!line.Par || !IsDocumentParagraph(*line.Par))
        return false;
    TPar& par = *line.Par;
    TDoc& doc = *par.Document;
    const bool manual = IsManualTarget(doc, par, line);
    if (par.Format[kParNoHyphenation] != 0 || (!doc.AutoHyphenation && !manual) ||
        ConsecutiveLimitReached(doc, par, line))
        return false;
    if (line.Positions.empty())
        return false;
    lastBreak = std::clamp(lastBreak, 0, static_cast<int32_t>(line.Positions.size()) - 1);
    g_state.Room = LayoutToTwips(doc, line.AvailWidth - line.Positions[static_cast<size_t>(lastBreak)]);

    const int32_t lineEnd = line.FirstChar + count;
    const int32_t lastBreakAt = line.FirstChar + lastBreak;
    int32_t pos = lineEnd;
    for (;;) {
        TTextPos at;
        MakeTextPos(par.Index, pos, at);
        TTextSpan span;
        bool mayHoldLink = true;
        WordAtForHyphenation(doc, at, span, mayHoldLink);
        doc.HyphWordStart = span.Pos.Offset;
        doc.HyphWordLength = span.Length;
        if (TryWord(doc, par, line, pos, span, mayHoldLink, lineEnd, lastBreakAt, manual))
            return true;
        if (manual)
            return false;
        // The word before, when only delimiters that allow no break stand
        // between the two.
        const int32_t start = span.Pos.Offset;
        if (start <= lastBreakAt || start > pos || !WordDelimiterChars[CharAt(par, start - 1)])
            return false;
        int32_t previous = start - 1;
        while (previous > lastBreakAt && WordDelimiterChars[CharAt(par, previous - 1)])
            --previous;
        if (previous >= pos)
            return false;
        pos = previous;
    }
}

bool IsHyphenationBreak(const TLine& line, uint8_t code) {
    if (code == kCodeOptionalHyphen || !line.Par || !line.Par->Document)
        return false;
    const TDoc& doc = *line.Par->Document;
    const int32_t offset = line.FirstChar + line.CharCount - doc.HyphWordStart;
    if (offset < 0)
        return false;
    const auto hyphensBefore = std::count_if(g_state.OptionalHyphens.begin(), g_state.OptionalHyphens.end(),
                                             [&](int32_t p) { return p < offset; });
    const int32_t chars = offset + 1 - static_cast<int32_t>(hyphensBefore);
    if (std::find(g_state.Points.begin(), g_state.Points.end(), chars) == g_state.Points.end())
        return false;
    return ZoneAllows(doc, g_state.Room);
}

// Manual hyphenation shows the hyphen while it looks for the break in the word.
bool TestsWithHyphen(const TLine& line, uint8_t) {
    if (!line.Par || !line.Par->Document)
        return false;
    const TDoc& doc = *line.Par->Document;
    if (!IsManualTarget(doc, *line.Par, line) || !doc.Flag(kFlagHyphenationCandidate))
        return false;
    const int32_t index = line.FirstChar + line.CharCount;
    return index >= doc.HyphWordStart && index < doc.HyphWordStart + doc.HyphWordLength - 1;
}

void AddLineEndHyphen(TLine& line) {
    if (!line.Par || !line.Par->Document || line.Positions.empty())
        return;
    const TPar& par = *line.Par;
    const TDoc& doc = *par.Document;
    const bool optional = line.CharCount > 0 && CharAt(par, line.FirstChar + line.CharCount - 1) == kCodeOptionalHyphen;
    if (line.Hyphenated || (optional && !IsManualTarget(doc, par, line)))
        line.Positions.back() += LayoutByteWidth('-');
}

// Where the examined line breaks inside the candidate word, in the word's
// characters without its optional hyphens.
void ReportPlainBreak(TLine& line, int32_t count) {
    if (!line.Par || !line.Par->Document)
        return;
    TDoc& doc = *line.Par->Document;
    if (!IsManualTarget(doc, *line.Par, line) || !doc.Flag(kFlagHyphenationCandidate))
        return;
    const int32_t offset = line.FirstChar + count - doc.HyphWordStart;
    const auto hyphensBefore = std::count_if(g_state.OptionalHyphens.begin(), g_state.OptionalHyphens.end(),
                                             [&](int32_t p) { return p < offset; });
    doc.HyphBreakIndex = offset - static_cast<int32_t>(hyphensBefore);
    // A hyphen needs at least two of the word's characters before it.
    if (doc.HyphBreakIndex < 2)
        doc.SetFlag(kFlagHyphenationCandidate, false);
}

THyphenationData& HyphenationData() { return g_data; }
void ResetHyphenationData() { g_data = THyphenationData{}; }
