/*
 * Applies the typing corrections at one position of one paragraph: replacement pairs, capitals,
 * quotes, spaces, superscripts, links, lists and two language rules. AutoCorrectTyping wraps the
 * caller's position in a TRun and goes through the requested kinds in ascending order, so a later
 * rule reads the text an earlier one left, and an edit before the position moves it for the next
 * rule. Tests run mostly on the one-byte plain text, while new text is written as UTF-16. The
 * report and the run states are process-wide: the report is cleared at the start of a pass, and a
 * run state of 2 switches a kind off. AutoCorrectAfterSeparator serves a typed character and
 * AutoCorrectRuleAt a single requested rule; both finish by storing the caret and merging the post
 * actions.
 */
#include "language/AutocorrectEngine.h"

#include "document/AutoLists.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "document/Words.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/Hyperlinks.h"
#include "editing/ListCommands.h"
#include "editing/ObjectMemory.h"
#include "editing/OperationEntry.h"
#include "editing/Primitives.h"
#include "editing/Typing.h"
#include "editing/WordContext.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "language/AutocorrectData.h"
#include "language/Collation.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "platform/Environment.h"
#include "platform/Keyboard.h"
#include "platform/LocaleInfo.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

// One report serves the whole process. AutoCorrectTyping resets it, so its contents last until the
// next pass, and after the two passes of AutoCorrectAfterSeparator it describes the second one.
TAutocorrectAt_Report& AutocorrectReport() {
    static TAutocorrectAt_Report report;
    return report;
}

namespace {

constexpr int32_t kEnglish = 9;
constexpr int32_t kSpanish = 10;
constexpr int32_t kFrench = 12;
constexpr char16_t kNoBreakSpaceW = 0x00A0;

// One state per kind, zero at the start. AutoCorrectTyping skips a kind whose state is 2.
std::array<uint8_t, kAutocorrectKindCount>& RunStates() {
    static std::array<uint8_t, kAutocorrectKindCount> states{};
    return states;
}

bool IsAlnumW(char16_t c) { return u_isalnum(c) != 0; }
bool IsDigitW(char16_t c) { return c >= '0' && c <= '9'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// The tab is not among these codes; callers that want it to count as blank test kCodeTab as well.
bool IsSpaceCode(uint8_t c) { return c == 12 || (c >= 19 && c <= 21) || c == 32; }
bool IsQuoteChar(uint8_t c) {
    return c == '"' || c == '\'' || c == '`' || c == 132 || c == 145 || c == 146 || c == 147 || c == 148 ||
           c == 171 || c == 187;
}

// One run of the rules at one position of one paragraph.
struct TRun {
    TDoc& Doc;
    // A reference to the caller's position: what a rule adds or takes away before it shows up
    // there directly, and the next rule of the pass starts from the moved value.
    TTextPos& Pos;
    int32_t LanguageId;
    TAutocorrectMode Mode;
    TAutocorrectLangOptions& Options;
    const TLangTables& Tables;
    bool Changed = false;

    TPar& Par() { return Doc.Par(Pos.Par); }
    // The pointer is fetched anew at each call, so a read after an edit sees the current text. A
    // pointer kept across Replace or DeleteText may be stale.
    const uint8_t* Text() { return Par().PlainText().Data(); }
    // The text's end: before the paragraph's end character.
    int32_t End() {
        TPar& p = Par();
        const int32_t n = p.CharCount();
        const uint8_t* t = p.PlainText().Data();
        // For five letters and a paragraph end the count is 6 and the result 5; without an end
        // code the count itself is the end.
        return n > 0 && (t[n - 1] == kCodeParEnd || t[n - 1] == kCodeSectionBreak) ? n - 1 : n;
    }
    // Gives 0 outside the text, so rules can look at neighbours without range checks.
    // IsTokenBoundary counts this 0 as a boundary.
    uint8_t At(int32_t k) { return k >= 0 && k < End() ? Text()[k] : 0; }
    // `from` must not lie behind `to`: a negative difference would become a huge size_t.
    std::string Bytes(int32_t from, int32_t to) {
        return std::string(reinterpret_cast<const char*>(Text()) + from, static_cast<size_t>(to - from));
    }
    // One UTF-16 unit per character, so an index into the result plus `from` is again a paragraph
    // offset. The replacement rule computes its range on that basis.
    std::u16string Wide(int32_t from, int32_t to) {
        std::u16string w;
        for (int32_t k = from; k < to; ++k)
            w.push_back(Doc.CharAtWide(Pos.Par, k));
        return w;
    }
    bool SymbolFontAt(int32_t offset) {
        TCharFormat f;
        // The format of the character at an offset is asked for at offset + 1, here as in
        // FormatRange. Rules leave symbol-font text alone, because its codes choose pictures and
        // not letters.
        Doc.CharFormatInParagraph(Pos.Par, offset + 1, f);
        return FontEntryCharset(f[kCharFont]) == kSymbolCharset;
    }
    // The word before the position as [start, end): back over separators,
    // then over the word.
    void WordBefore(int32_t pos, int32_t& start, int32_t& end, bool apostrophes = false) {
        // With "the end. " and position 9 the first loop steps over the space and the full stop to
        // end = 7, the second to start = 4. If there are just separators, both come out as 0, so
        // callers have to expect an empty word.
        int32_t k = std::min(pos, End());
        while (k > 0 && IsAutocorrectSeparator(Text()[k - 1], apostrophes))
            --k;
        end = k;
        while (k > 0 && !IsAutocorrectSeparator(Text()[k - 1], apostrophes))
            --k;
        start = k;
    }
    TTextPos PosAt(int32_t offset) {
        TTextPos p;
        MakeTextPos(Pos.Par, offset, p);
        return p;
    }
    // The range becomes the text; the position follows.
    void Replace(int32_t from, int32_t to, const std::u16string& text) {
        TMemory m;
        // The insert mode kInsertUtf16 gets its units as byte pairs, low byte first.
        for (char16_t c : text) {
            m.AppendByte(static_cast<uint8_t>(c & 0xFF));
            m.AppendByte(static_cast<uint8_t>(c >> 8));
        }
        ReplaceRangeWithText(Doc, PosAt(from), PosAt(to), kInsertUtf16, m);
        // With [5, 8) replaced by four characters, position 9 becomes 9 + 4 - 3 = 10. A position
        // before `to` stays. An insertion has from equal to to, so a position exactly at that
        // point moves behind the new text.
        if (Pos.Offset >= to)
            Pos.Offset += static_cast<int32_t>(text.size()) - (to - from);
        Changed = true;
    }
    // The byte is a code of the language's code page and is widened through it before it is
    // stored.
    void ReplaceByte(int32_t at, uint8_t c) { Replace(at, at + 1, AnsiToWide(std::string(1, static_cast<char>(c)), Tables.CodePage())); }
    // Sets one attribute over a range; true when that changed anything.
    bool FormatRange(int32_t from, int32_t to, int slot, int32_t value) {
        TCharFormat f;
        // The remaining slots are undefined, so the command carries a value for the one attribute
        // and leaves the others as they are.
        FillUndefined(reinterpret_cast<uint32_t*>(f.Slot.data()), kCharSlotCount);
        f[slot] = value;
        bool changes = false;
        // Looks for the first character that differs before issuing a command, so text already
        // formatted this way gets no further edit.
        for (int32_t k = from; k < to && !changes; ++k) {
            TCharFormat current;
            Doc.CharFormatInParagraph(Pos.Par, k + 1, current);
            changes = current[slot] != value;
        }
        if (!changes)
            return false;
        TFragment range;
        MakeFragment(Pos.Par, from, Pos.Par, to, range);
        FormatFont(Doc, nullptr, &range, f, kFormatFontEmptySelection);
        Changed = true;
        return true;
    }
    // The word a rule changes, for the decision window.
    void AutocorrectWord(int32_t from, int32_t to) { AutocorrectReport().Word = Bytes(from, to); }
    // A character without case, such as a digit or an apostrophe, comes back unchanged, so whole
    // words can be passed through it.
    char16_t CaseInverted(char16_t c) { return u_isupper(c) ? static_cast<char16_t>(u_tolower(c)) : static_cast<char16_t>(u_toupper(c)); }
};

// --- Exception matching ---------------------------------------------------------------

bool HasCapitalisedPart(const TLangTables& t, std::string_view w) {
    // Splits at spaces, apostrophes and hyphens and looks for one part that starts with a capital
    // and has no further capital. "jean-Paul" qualifies through "Paul", and a single capital
    // counts as a part too; "NATO" and "McDonald" do not qualify.
    size_t k = 0;
    while (k < w.size()) {
        size_t e = k;
        while (e < w.size() && w[e] != ' ' && w[e] != '\'' && w[e] != '-')
            ++e;
        if (e > k && t.IsUpper(static_cast<uint8_t>(w[k]))) {
            bool restLower = true;
            for (size_t i = k + 1; i < e; ++i)
                if (t.IsUpper(static_cast<uint8_t>(w[i])))
                    restLower = false;
            if (restLower)
                return true;
        }
        k = e + 1;
    }
    return false;
}

bool HasUpper(const TLangTables& t, std::string_view w) {
    return std::any_of(w.begin(), w.end(), [&](char c) { return t.IsUpper(static_cast<uint8_t>(c)); });
}
bool HasLower(const TLangTables& t, std::string_view w) {
    return std::any_of(w.begin(), w.end(), [&](char c) { return t.IsLower(static_cast<uint8_t>(c)); });
}

bool MatchesEntry(const TAutocorrectLangOptions& o, std::string_view w, std::string_view e) {
    // `w` is the typed word and `e` the listed entry, and the two are not interchangeable: the
    // case of the entry decides which cases of the word are accepted. The equal lengths also let
    // the accent loop below use one index for both.
    if (w.size() != e.size())
        return false;
    if (w == e)
        return true;
    const TLangTables& t = AutocorrectTables(o);
    std::string ue = t.Upper(e);
    const std::string uw = t.Upper(w);
    if (o.Language == kFrench && LangOptionOn(o, kFrenchUnaccentedCapitals)) {
        // A capital typed without its accent has to match the accented entry. For the entry "été"
        // and the typed "Eté", the entry's capitals "ÉTÉ" become "ETÉ" at the first place, which
        // equals the word in capitals. Letters typed small still need their accents.
        for (size_t i = 0; i < w.size(); ++i)
            if (t.IsUpper(static_cast<uint8_t>(w[i])))
                RemoveCapitalAccents(&ue[i], &ue[i], 1);
    }
    if (ue != uw)
        return false;
    // An entry without capitals accepts every case: "etc" also covers "Etc" and "ETC".
    if (!HasUpper(t, e))
        return true;
    // An entry with capitals is stricter. "Monday" accepts "MONDAY", which has no small letter,
    // but not "monday". "NATO" has no capitalised part, so it matches nothing but itself, through
    // the equality test above.
    return HasCapitalisedPart(t, e) && (HasCapitalisedPart(t, w) || !HasLower(t, w));
}

// --- Kind 0: replace text ------------------------------------------------------------------

struct TCandidate {
    // -1 means that no pair has been found yet; the first match then wins whatever its length.
    int32_t Index = -1;
    std::string Key;
    // Listed is the value as the list holds it, markers included. Value is the text to insert,
    // with no-break spaces put in and the superscript marker taken out. Typed is the matched text
    // with its apostrophes made straight.
    std::u16string Listed, Value, Typed;
    // Index into Value at which the raised part begins, -1 if there is none.
    int32_t SuperAt = -1;
    int32_t TryEnd = 0; // characters dropped at the window's end
    bool Exact = false;
};

bool FindReplacementIn(TRun& r, const std::u16string& window, int32_t fractionLength, TCandidate& best) {
    TAutocorrectLangOptions& o = r.Options;
    // Finds the best pair for text that ends at the window's end. It first collects the lengths at
    // which a key may start, then looks each candidate up in the list and keeps the longest key.
    const int32_t L = static_cast<int32_t>(window.size());
    if (L == 0)
        return false;
    // The last character is often the separator just typed. The candidates are then tried with it,
    // for keys that end in punctuation, and without it.
    const bool endsWithPunct = !IsAlnumW(window.back());
    std::vector<int32_t> lengths;
    int32_t len = 0;
    // Collects the starts a key may have, so that no key matches the tail of a longer word. For "a
    // teh " the lengths are 1, 4, 5 and 6: the space, "teh " as a whole, then the space before it
    // and the "a".
    while (len < L) {
        ++len;
        const char16_t first = window[static_cast<size_t>(L - len)];
        if (IsAlnumW(first)) {
            bool digitStart = IsDigitW(first);
            while (len < L) {
                const char16_t next = window[static_cast<size_t>(L - len - 1)];
                // A digit to the left of a letter ends the stretch: "12km" gives "km" first and
                // "12km" next, so a unit can be matched right behind its number.
                if (!IsAlnumW(next) || (IsDigitW(next) && !digitStart))
                    break;
                ++len;
                digitStart = IsDigitW(next);
            }
        }
        lengths.push_back(len);
        // One more than the longest key leaves room for the typed separator.
        if (len >= o.LongestKey + 1 || len >= L)
            break;
    }
    const uint32_t cp = r.Tables.CodePage();
    bool found = false;
    for (int32_t n : lengths) {
        std::u16string cand = window.substr(static_cast<size_t>(L - n));
        for (char16_t& c : cand)
            if (c == 96 || c == 8216 || c == 8217)
                c = 39;
        std::string cand8;
        WideToAnsi(cand, cp, cand8);
        // A candidate that equals the end of a listed exception is passed over; longer candidates
        // are still tried.
        if (IsListedExceptionTail(o, cand8))
            continue;
        for (int drop = 0; drop < (endsWithPunct ? 2 : 1); ++drop) {
            const std::string tryKey = cand8.substr(0, cand8.size() - static_cast<size_t>(drop));
            const std::u16string tryWide = cand.substr(0, cand.size() - static_cast<size_t>(drop));
            if (tryKey.empty())
                continue;
            // FirstIndex and LastIndex give the stretch of the list to search for a first byte in
            // small letters; kNoIndex means there is nothing to search.
            const uint8_t b = r.Tables.ToLower(static_cast<uint8_t>(tryKey[0]));
            if (o.FirstIndex[b] == TAutocorrectLangOptions::kNoIndex)
                continue;
            const std::string probe = tryKey + "\t";
            for (int32_t i = o.FirstIndex[b]; i <= o.LastIndex[b]; ++i) {
                const TReplaceText_Pair pair = GetPair(o, i);
                // Equality in the language's collation is just the first sieve. A key not typed
                // exactly still has to pass MatchesEntry below.
                if (r.Tables.Compare(pair.Key + "\t", probe) != 0)
                    continue;
                std::u16string v = pair.Wide;
                // The no-break markers are resolved before the superscript marker is looked up. In
                // the other order the index would still count marker characters and the raised
                // part would start too late.
                for (size_t at; (at = v.find(kValueNoBreakSpace)) != std::u16string::npos;)
                    v.replace(at, kValueNoBreakSpace.size(), 1, kNoBreakSpaceW);
                int32_t superAt = -1;
                if (const size_t at = v.find(kValueSuperscript); at != std::u16string::npos) {
                    superAt = static_cast<int32_t>(at);
                    v.erase(at, kValueSuperscript.size());
                }
                const bool exact = tryKey == pair.Key;
                if (!exact) {
                    if (!MatchesEntry(o, tryKey, pair.Key))
                        continue;
                    std::string v8;
                    WideToAnsi(v, cp, v8);
                    // A pair that merely changes case applies to the exact key. With "monday"
                    // listed as "Monday", a typed "MONDAY" was meant as it stands and is left.
                    if (superAt < 0 && r.Tables.SameText(v8, pair.Key) && v8 != pair.Key)
                        continue;
                }
                const int32_t keyLength = static_cast<int32_t>(pair.Key.size());
                // The longer key wins; at equal length an exact match replaces an inexact one, and
                // otherwise the earlier find stays.
                const bool wins = keyLength > static_cast<int32_t>(best.Key.size()) ||
                                  (keyLength == static_cast<int32_t>(best.Key.size()) && !best.Exact && exact) ||
                                  best.Index < 0;
                // Behind a typed fraction the key has to be as long as the fraction. For 1/2 that
                // is three characters, so a key for the denominator alone cannot break it up.
                if (!wins || (fractionLength > 0 && keyLength != fractionLength))
                    continue;
                best = TCandidate{i, pair.Key, pair.Wide, v, tryWide, superAt, drop, exact};
                found = true;
            }
        }
    }
    if (!found)
        return false;
    // A pair whose value is what was typed changes nothing.
    if (best.Key.size() == best.Listed.size() && best.Listed == best.Typed)
        return false;
    return true;
}

void RunReplaceText(TRun& r) {
    if (!Options().ReplTxt)
        return;
    const int32_t pos = std::min(r.Pos.Offset, r.End());
    // A key can reach back 64 characters at most, the typed separator included.
    const int32_t from = std::max(0, pos - 64);
    int32_t numStart, numLength, denStart, denLength;
    int32_t fractionLength = 0;
    // From the numerator's first digit to the denominator's last: 1/2 gives 3. It stays 0 when no
    // fraction ends here, which lifts the length condition in FindReplacementIn.
    if (FindFraction(r.Doc, r.Pos.Par, pos, numStart, numLength, denStart, denLength))
        fractionLength = denStart + denLength - numStart;
    TCandidate c;
    if (!FindReplacementIn(r, r.Wide(from, pos), fractionLength, c))
        return;
    // A decision of 2 for this key switches off the one pair, as a run state of 2 does for a whole
    // kind.
    if (auto it = r.Options.RunDecisions.find(c.Key); it != r.Options.RunDecisions.end() && it->second == 2)
        return;
    // The dropped separator stays in the text. For "a teh " with position 6 and one dropped
    // character, end is 5 and start is 5 - 3 = 2. The key's byte count serves as its character
    // count.
    const int32_t end = pos - c.TryEnd;
    const int32_t start = end - static_cast<int32_t>(c.Key.size());
    if (start < 0 || r.SymbolFontAt(start))
        return;
    std::u16string v = c.Value;
    std::string v8;
    WideToAnsi(v, r.Tables.CodePage(), v8);
    // An exactly typed key takes its value as listed, and so does a value that equals the key but
    // for case. In other cases, and for a value with a raised part, the typed case is carried
    // over: with "teh" listed as "the", "TEH" gives "THE" and "Teh" gives "The".
    const bool adapt = !(c.SuperAt < 0 && (c.Exact || r.Tables.SameText(v8, c.Key)));
    if (adapt && !v.empty()) {
        const bool typedHasLower = std::any_of(c.Typed.begin(), c.Typed.end(), [](char16_t ch) { return u_islower(ch); });
        if (!typedHasLower) {
            for (char16_t& ch : v)
                ch = static_cast<char16_t>(u_toupper(ch));
        } else if (!c.Typed.empty() && u_isupper(c.Typed[0])) {
            v[0] = static_cast<char16_t>(u_toupper(v[0]));
        }
    }
    // The value goes in after the typing, where the quotes rule would not see its apostrophes, so
    // they are made typographic here.
    if (r.Options.AllowQuotes)
        std::replace(v.begin(), v.end(), char16_t(39), char16_t(8217));
    TAutocorrectAt_Report& report = AutocorrectReport();
    report.Index = c.Index;
    report.Key = c.Key;
    report.ListedValue = c.Listed;
    report.ProcessedValue = v;
    report.TypedText = c.Typed;
    report.Start = start;
    // Start and End describe the text after the replacement, so End counts the new value and not
    // the typed key.
    report.End = start + static_cast<int32_t>(v.size());
    report.Word = c.Key;
    // Equal text is not written again, but the code goes on, because the superscript below may
    // still have to be set.
    if (r.Wide(start, end) != v)
        r.Replace(start, end, v);
    const bool superscriptFollows = c.SuperAt >= 0 && c.Listed.find(kValueSuperscript) + 2 < c.Listed.size();
    if (superscriptFollows) {
        int32_t superEnd = static_cast<int32_t>(v.size());
        // A blank at the value's end is not raised: with "1er " and SuperAt 1, just "er" gets the
        // attribute.
        if (!v.empty() && (v.back() == ' ' || v.back() == kNoBreakSpaceW))
            --superEnd;
        report.SuperStart = start + c.SuperAt;
        report.SuperEnd = start + superEnd;
        if (report.SuperEnd > report.SuperStart)
            r.FormatRange(report.SuperStart, report.SuperEnd, kCharScript, 1);
    }
}

// --- Kinds 1 to 3: capitals ---------------------------------------------------------------------

bool IsOrdinalWord(TRun& r, const std::string& word) {
    // The offset 0 is enough here, because the caller needs the length of the suffix and not its
    // place.
    int32_t s = 0, n = 0;
    FindOrdinalSuffix(r.Options, word, 0, s, n);
    return n > 0;
}

void RunInitialCaps(TRun& r) {
    if (!Options().IniCaps)
        return;
    int32_t start, end;
    r.WordBefore(r.Pos.Offset, start, end);
    std::string word = r.Bytes(start, end);
    // The part before the apostrophe is judged alone. "TV's" shrinks to "TV", which is too short
    // for the rule and keeps its capitals.
    if (const size_t apostrophe = word.find_first_of("'\x92"); apostrophe != std::string::npos)
        word.resize(apostrophe);
    const TLangTables& t = r.Tables;
    // Two capitals and at least one more character are needed: "THe" qualifies, "TV" does not. The
    // length test also keeps the loop below from starting under index 2.
    if (word.size() <= 2 || !t.IsUpper(static_cast<uint8_t>(word[0])) || !t.IsUpper(static_cast<uint8_t>(word[1])))
        return;
    if (IsOrdinalWord(r, word))
        return;
    // A further capital or a digit marks an abbreviation or a code, which stays as it is.
    for (size_t i = word.size() - 1; i >= 2; --i)
        if (IsDigit(static_cast<uint8_t>(word[i])) || t.IsUpper(static_cast<uint8_t>(word[i])))
            return;
    // The spelling checker is asked last, for words that passed the other tests. A word it accepts
    // with both capitals is not changed.
    if (r.SymbolFontAt(start) || IsListedException(r.Options, word) || IsAcceptedBySpellchecker(word, r.LanguageId))
        return;
    r.AutocorrectWord(start, end);
    // Just the second letter is rewritten, so "THe" becomes "The" and the rest of the word keeps
    // its formatting.
    r.Replace(start + 1, start + 2, std::u16string(1, r.CaseInverted(r.Doc.CharAtWide(r.Pos.Par, start + 1))));
}

void RunCapsLock(TRun& r) {
    if (!Options().CapsLock)
        return;
    // During typing the key itself has to be on; otherwise a word like "hELLO" is taken as
    // intended. An explicit run judges by the text alone.
    if (r.Mode == TAutocorrectMode::Typing && platform::CurrentInputState().CapsLock != platform::TLockState::On)
        return;
    int32_t start, end;
    r.WordBefore(r.Pos.Offset, start, end);
    std::string word;
    // The tests skip apostrophes, but the range that is rewritten keeps them. When it holds
    // "dON'T", the tests see "dONT" and the text becomes "Don't".
    for (char c : r.Bytes(start, end))
        if (c != '\'' && c != '\x92')
            word += c;
    const TLangTables& t = r.Tables;
    if (word.size() <= 1 || IsDigit(static_cast<uint8_t>(word[0])) || !t.IsLower(static_cast<uint8_t>(word[0])))
        return;
    // A small first letter with nothing but capitals after it is the pattern left by a shifted
    // first letter under Caps Lock. One small letter or digit further on ends the rule.
    for (size_t i = 1; i < word.size(); ++i)
        if (!t.IsUpper(static_cast<uint8_t>(word[i])))
            return;
    if (r.SymbolFontAt(start) || IsListedException(r.Options, word) || IsAcceptedBySpellchecker(word, r.LanguageId))
        return;
    r.AutocorrectWord(start, end);
    std::u16string inverted = r.Wide(start, end);
    for (char16_t& c : inverted)
        c = r.CaseInverted(c);
    r.Replace(start, end, inverted);
    // The key was on by accident: what follows is typed in the right case.
    if (r.Mode == TAutocorrectMode::Typing)
        platform::SwitchCapsLockOff();
}

void RunCapSentence(TRun& r) {
    if (!Options().CapSent)
        return;
    int32_t start, end;
    r.WordBefore(r.Pos.Offset, start, end);
    if (start >= end)
        return;
    const std::string word = r.Bytes(start, end);
    const char16_t first = r.Doc.CharAtWide(r.Pos.Par, start);
    // A word with a capital inside, such as "iPhone", keeps its small first letter.
    if (HasUpper(r.Tables, word) || !u_isalpha(first))
        return;
    TTextSpan span{r.PosAt(start), end - start};
    // A list mark, a listed word and text inside a link have to keep their spelling, even at the
    // start of a sentence.
    if (r.Doc.IsListNumberToken(span, word) || IsListedException(r.Options, word) || IsInLink(r.Par(), start))
        return;
    if (r.SymbolFontAt(start) || !r.Doc.IsSentenceStart(r.PosAt(start)))
        return;
    r.AutocorrectWord(start, end);
    r.Replace(start, start + 1, std::u16string(1, static_cast<char16_t>(u_toupper(first))));
}

// --- Kind 4: quotes ---------------------------------------------------------------------------------

bool IsClosingQuotePos(TRun& r, int32_t q) {
    // Decides whether the quote at `q` closes. The order of the tests matters: the characters
    // directly before it come first, and the search for an earlier quote is used when they settle
    // nothing.
    const uint8_t* t = r.Text();
    const uint8_t quote = t[q];
    // In French a quote right after an apostrophe opens, as in l'"ami". Without this test the
    // context check below could take it for a closing one.
    if (r.Options.Language == kFrench && q > 0 && (t[q - 1] == 39 || t[q - 1] == 145 || t[q - 1] == 146))
        return false;
    TWordContext context;
    ClassifyWordContext(r.Doc, r.Pos.Par, q, context, &r.Options);
    if (q > 0 && (context.Before == kContextClosing || context.Before == kContextWord))
        return true;
    if (q > 0 && t[q - 1] == quote)
        return true;
    if (quote == '\'') {
        // For a single quote the nearest typographic one to the left decides: after an opening 145
        // this one closes, and after a 146, or with neither, it opens.
        for (int32_t k = q - 1; k >= 0; --k) {
            if (t[k] == 146)
                return false;
            if (t[k] == 145)
                return true;
        }
        return false;
    }
    // Behind a blank or an opening bracket a double quote starts something new.
    if (q > 0 && (IsSpaceCode(t[q - 1]) || t[q - 1] == '(' || t[q - 1] == '[' || t[q - 1] == '{'))
        return false;
    // Goes back to the nearest quote that the language's set counts as opening or closing. An
    // opening one is still waiting for its partner, so this one closes; 145 is left out as a
    // single quote.
    for (int32_t k = q - 1; k >= 0; --k) {
        if (!IsQuoteChar(t[k]))
            continue;
        if (IsOpeningQuote(r.Options, t[k]) && t[k] != 145)
            return true;
        if (IsClosingQuote(r.Options, t[k]))
            return false;
    }
    return false;
}

void RunQuotes(TRun& r) {
    TAutocorrectLangOptions& o = r.Options;
    if (!o.AllowQuotes)
        return;
    const int32_t pos = std::min(r.Pos.Offset, r.End());
    // An apostrophe that stands for left-out digits or letters: '99, 'em.
    int32_t start, end;
    r.WordBefore(pos, start, end);
    // The word has to end at the position or one character before it, so that a word further back
    // is not touched, and a character must stand before it.
    if (start < end && end >= pos - 1 && start > 0) {
        const uint8_t before = r.At(start - 1);
        const uint8_t after = r.At(end);
        const std::string word = r.Bytes(start, end);
        const bool number = std::all_of(word.begin(), word.end(), [](char c) { return IsDigit(static_cast<uint8_t>(c)); });
        // When the apostrophe of '99 was typed, it may have become an opening 145, so both forms
        // are accepted and turned into 146. A single quote behind the word means that it is really
        // quoted, and it is left. "em" counts in English alone.
        if ((before == 39 || before == 145) && after != 39 && after != 146 &&
            (number || (o.Language == kEnglish && r.Tables.Lower(word) == "em"))) {
            r.AutocorrectWord(start, end);
            r.ReplaceByte(start - 1, 146);
            return;
        }
    }
    if (pos <= 0)
        return;
    const uint8_t straight = r.At(pos - 1);
    if (straight != '"' && straight != '\'')
        return;
    const bool closing = IsClosingQuotePos(r, pos - 1);
    const std::array<uint8_t, 4> table = TypographicQuotes(o.Quotes);
    // The table holds double opening, double closing, single opening and single closing. A closing
    // straight double quote therefore takes entry 1, a closing single one entry 3.
    const uint8_t quote = straight == '"' ? table[closing ? 1 : 0] : table[closing ? 3 : 2];
    std::string replacement(1, static_cast<char>(quote));
    bool spaceAdded = false;
    if (Options().RmvSpcs) {
        // With quote set 3 the two guillemets change places before the lookup, so SepL and SepR
        // are read under the other sign's code.
        auto swapped = [&](uint8_t c) -> uint8_t {
            if (o.Quotes == 3 && (c == 171 || c == 187))
                return c == 171 ? 187 : 171;
            return c;
        };
        const char space = static_cast<char>(o.NonbrSpcs ? 160 : 32);
        // A zero in SepL for an opening sign, or in SepR for a closing one, adds a space on the
        // inner side of the quote: behind the opening sign, before the closing one.
        if (IsOpeningSign(o, quote) && o.SepL[swapped(quote)] == 0) {
            replacement += space;
            spaceAdded = true;
        } else if (IsClosingSign(o, quote)) {
            // In quote set 2 the closing sign can be 147, whose spacing is kept under 148.
            const uint8_t tested = o.Quotes == 2 && quote == 147 ? 148 : swapped(quote);
            if (o.SepR[tested] == 0) {
                replacement.insert(replacement.begin(), space);
                spaceAdded = true;
            }
        }
    }
    TAutocorrectAt_Report& report = AutocorrectReport();
    report.StraightQuote = straight;
    report.NewQuote = quote;
    report.Word = std::string(1, static_cast<char>(straight));
    // A no-break space of the text is its own code; 160 is the typed form.
    std::u16string wide = AnsiToWide(replacement, 1252);
    // With an added space two characters replace one. The position is not before `to`, so Replace
    // moves it on by one.
    r.Replace(pos - 1, pos, wide);
    (void)spaceAdded;
}

// --- Kind 5: spare spaces ------------------------------------------------------------------------------

bool IsBreakCode(uint8_t c) { return c >= 2 && c <= 8; }

void RunSpareSpaces(TRun& r) {
    if (!Options().RmvSpcs)
        return;
    const int32_t end = r.End();
    const int32_t p = std::min(r.Pos.Offset, end);
    // [j, k) is the stretch to delete. It starts empty at the position, and an empty stretch at
    // the end means there is nothing to do.
    int32_t j = p, k = p;
    if (p < end && IsBreakCode(r.At(p))) {
        // Before a break nothing blank is wanted.
        while (j > 0 && (r.At(j - 1) == ' ' || r.At(j - 1) == kCodeTab || r.At(j - 1) == 16))
            --j;
    } else {
        while (j > 0 && r.At(j - 1) == ' ')
            --j;
        while (k < end && r.At(k) == ' ')
            ++k;
        // Spaces that reach a break belong to the branch above, which runs when the position is at
        // the break itself.
        if (k < end && IsBreakCode(r.At(k)))
            return;
        const uint8_t sentenceEnd = j > 0 ? r.At(j - 1) : 0;
        // Two spaces behind a sentence end are kept: with three, j moves up by 2 and one is
        // deleted; with two, j reaches k and the rule ends.
        if (r.Options.TwoSentSpcs && k - j > 1 && (sentenceEnd == '.' || sentenceEnd == '!' || sentenceEnd == '?'))
            j += 2;
        TWordContext before, at;
        ClassifyWordContext(r.Doc, r.Pos.Par, j, before, &r.Options);
        ClassifyWordContext(r.Doc, r.Pos.Par, k, at, &r.Options);
        // Between two words one space has to stay. In "a  b", j goes from 1 to 2 and k is 3, so
        // one of the two goes. If the text on one side is neither a word nor a fitting sign, the
        // whole stretch goes.
        if (j < k && (before.Before == kContextClosing || before.Before == kContextWord)) {
            if (at.After == kContextOpening || at.After == kContextWord)
                ++j;
        }
    }
    if (j >= k)
        return;
    TAutocorrectAt_Report& report = AutocorrectReport();
    report.SpacesStart = j;
    report.SpacesEnd = k;
    report.Word = r.Bytes(j, k);
    DeleteText(r.Doc, nullptr, r.PosAt(j), 0, r.PosAt(k));
    // A position behind the deleted stretch moves back by its length, and one inside it goes to
    // its start, so that it still points to the same place in the text.
    if (r.Pos.Offset >= k)
        r.Pos.Offset -= k - j;
    else if (r.Pos.Offset > j)
        r.Pos.Offset = j;
    r.Changed = true;
}

// --- Kind 6: missing spaces ---------------------------------------------------------------------------

// A digit, one of , . / or the user's decimal separator, then a digit: the
// character at the offset is inside a number such as 1,000 or 3.14.
bool IsNumberSeparatorAt(TRun& r, int32_t at) {
    const uint8_t c = r.At(at);
    // The user's decimal separator is read once, at the first call, and kept for the life of the
    // process.
    static const std::string decimal = platform::LocaleDecimalSeparator(platform::UserLocaleTag());
    const bool separator = c == ',' || c == '.' || c == '/' || (decimal.size() == 1 && c == uint8_t(decimal[0]));
    return separator && at > 0 && IsDigit(r.At(at - 1)) && at + 1 < r.End() && IsDigit(r.At(at + 1));
}

// The 0 that At gives outside the text is a boundary too, which ends the loops of IsExceptedToken
// at both ends of the paragraph.
bool IsTokenBoundary(uint8_t c) { return c == 0 || IsSpaceCode(c) || IsBreakCode(c) || c == kCodeTab; }

// Whether the character at the offset belongs to a token that is right as it
// is: a word the spell checker takes (abbreviations with their full stops),
// an address, or an entry of the other exceptions, whole or stripped of
// separators at its ends.
bool IsExceptedToken(TRun& r, int32_t at) {
    int32_t from = at, to = at + 1;
    while (from > 0 && !IsTokenBoundary(r.At(from - 1)))
        --from;
    while (to < r.End() && !IsTokenBoundary(r.At(to)))
        ++to;
    std::string token = r.Bytes(from, to);
    // An address is full of signs that take no space, so it is left before any word inside it is
    // looked at.
    if (token.find("://") != std::string::npos || token.find('@') != std::string::npos || token.starts_with("www."))
        return true;
    // Cuts a word out of the token that may contain full stops. For "(e.g." with the offset on the
    // first full stop, the bracket is skipped and "e.g." goes to the checker. The word has to
    // reach over the offset on both sides, or the sign does not belong to it.
    int32_t wordFrom = from;
    while (wordFrom < at && IsAutocorrectSeparator(r.At(wordFrom)))
        ++wordFrom;
    int32_t wordTo = wordFrom;
    while (wordTo < to && (!IsAutocorrectSeparator(r.At(wordTo)) || r.At(wordTo) == '.'))
        ++wordTo;
    if (wordFrom < at && wordTo > at && IsAcceptedBySpellchecker(r.Bytes(wordFrom, wordTo), r.LanguageId))
        return true;
    // Tests the token and then its shorter forms, taking separators off the end first and the
    // front after that: "(km/h)," is tested as "(km/h)", "(km/h" and "km/h" too. Each turn
    // shortens the token or leaves the loop.
    while (!token.empty()) {
        if (IsListedException(r.Options, token))
            return true;
        if (IsAutocorrectSeparator(uint8_t(token.back())))
            token.pop_back();
        else if (IsAutocorrectSeparator(uint8_t(token.front())))
            token.erase(token.begin());
        else
            break;
    }
    AutocorrectReport().Word = r.Bytes(from, to);
    return false;
}

void RunMissingSpaces(TRun& r) {
    TAutocorrectLangOptions& o = r.Options;
    if (!Options().RmvSpcs)
        return;
    const int32_t p = std::min(r.Pos.Offset, r.End());
    if (p < 1)
        return;
    // The sign to judge stands before the position. Signs that are blank themselves, number
    // separators such as the one in 3.14, and accepted tokens end the rule here.
    const uint8_t s = r.At(p - 1);
    if (!IsAutocorrectSeparator(s) || s == '\'' || IsSpaceCode(s) || IsBreakCode(s) || s == kCodeTab ||
        IsNumberSeparatorAt(r, p - 1) || IsExceptedToken(r, p - 1))
        return;
    TWordContext atS, atP;
    // Two gaps are classified: atS is the one before the sign, atP the one behind it.
    ClassifyWordContext(r.Doc, r.Pos.Par, p - 1, atS, &o);
    ClassifyWordContext(r.Doc, r.Pos.Par, p, atP, &o);
    auto opensOrWord = [](uint8_t c) { return c == kContextOpening || c == kContextWord; };
    auto closesOrWord = [](uint8_t c) { return c == kContextClosing || c == kContextWord; };
    bool before = closesOrWord(atS.Before) && opensOrWord(atS.After);
    // A bracket that opens a suffix, as in "file(s)", stays joined to its word.
    if (before && s == '(') {
        int32_t wordEnd = p;
        while (wordEnd < r.End() && !IsAutocorrectSeparator(r.At(wordEnd)))
            ++wordEnd;
        const std::string text(reinterpret_cast<const char*>(r.Text()), static_cast<size_t>(r.End()));
        if (IsParenthesizedSuffix(text, p, wordEnd - p, r.Bytes(p, wordEnd), r.LanguageId))
            before = false;
    }
    // A space is added behind the sign when a character that is no separator follows directly; at
    // the paragraph's end nothing is added, as the next character is not yet known.
    const bool after = p < r.End() && !IsAutocorrectSeparator(r.At(p)) && closesOrWord(atP.Before) &&
                       opensOrWord(atP.After);
    if (!before && !after)
        return;
    const bool opening = IsOpeningSign(o, s);
    TAutocorrectAt_Report& report = AutocorrectReport();
    report.Word = r.Bytes(std::max(0, p - 2), std::min(r.End(), p + 1));
    report.SpaceBefore = before;
    report.SpaceAfter = after;
    // The returns above come before these calls, so the two pushes meet the two pops below.
    r.Doc.PushFlags(kFlagPlainInsert);
    r.Doc.PushFlags(kFlagCommandInsert);
    // The space behind the sign goes in first. One put in before the sign would shift it and make
    // `p` wrong for the second insertion.
    if (after)
        r.Replace(p, p, std::u16string(1, o.NonbrSpcs && opening ? kNoBreakSpaceW : u' '));
    if (before)
        r.Replace(p - 1, p - 1,
                  std::u16string(1, o.NonbrSpcs && atS.AfterNeither && !opening ? kNoBreakSpaceW : u' '));
    r.Doc.PopFlags();
    r.Doc.PopFlags();
}

// --- Kind 7: no-break spaces -----------------------------------------------------------------------------

void RunNoBreakSpaces(TRun& r) {
    TAutocorrectLangOptions& o = r.Options;
    if (!Options().RmvSpcs || !o.NonbrSpcs)
        return;
    const int32_t p = std::min(r.Pos.Offset, r.End());
    // The space to judge stands before the position, and `at` is the character behind that space.
    if (p < 1 || r.At(p - 1) != ' ')
        return;
    const uint8_t at = r.At(p);
    bool replace = false;
    // Three cases bind a space to its sign: it follows an opening sign, it precedes a closing one,
    // or it precedes another separator that has text before the space. In the last case a straight
    // quote counts if it would close.
    if (p - 1 > 0 && IsOpeningSign(o, r.At(p - 2))) {
        replace = true;
    } else if (p < r.End() && IsClosingSign(o, at)) {
        replace = true;
    } else if (p < r.End() && IsAutocorrectSeparator(at) && !IsOpeningSign(o, at)) {
        TWordContext space, next;
        ClassifyWordContext(r.Doc, r.Pos.Par, p - 1, space, &o);
        ClassifyWordContext(r.Doc, r.Pos.Par, p, next, &o);
        replace = space.Before != kContextBlank && next.After != kContextBlank && next.AfterNeither &&
                  ((at != '"' && at != '\'') || IsClosingQuotePos(r, p));
    }
    if (!replace)
        return;
    AutocorrectReport().Word = r.Bytes(p - 1, std::min(p + 1, r.End()));
    r.Doc.PushFlags(kFlagPlainInsert);
    // One character replaces one, so the position keeps its offset.
    r.Replace(p - 1, p, std::u16string(1, kNoBreakSpaceW));
    r.Doc.PopFlags();
}

// --- Kinds 8 to 10: formatting ---------------------------------------------------------------------------

void RunOrdinals(TRun& r) {
    if (!Options().SuperscriptOrdinals)
        return;
    int32_t start, end;
    r.WordBefore(r.Pos.Offset, start, end);
    if (start >= end || r.SymbolFontAt(start))
        return;
    int32_t suffixStart = 0, suffixLength = 0;
    // The word's offset is passed along so that suffixStart comes back as a paragraph offset, as
    // FormatRange needs it.
    FindOrdinalSuffix(r.Options, r.Bytes(start, end), start, suffixStart, suffixLength);
    if (suffixLength == 0)
        return;
    r.AutocorrectWord(start, end);
    r.FormatRange(suffixStart, suffixStart + suffixLength, kCharScript, 1);
}

void RunFractions(TRun& r) {
    if (!Options().ScriptFract)
        return;
    int32_t numStart, numLength, denStart, denLength;
    if (!FindFraction(r.Doc, r.Pos.Par, r.Pos.Offset, numStart, numLength, denStart, denLength))
        return;
    if (r.SymbolFontAt(numStart))
        return;
    AutocorrectReport().Word = r.Bytes(numStart, denStart + denLength);
    // Formatting moves no characters, so the offsets found once hold for the three calls. For
    // "3/4" at offset 0 the 3 is raised, the 4 lowered and the slash at offset 1 set in italics.
    r.FormatRange(numStart, numStart + numLength, kCharScript, 1);
    r.FormatRange(denStart, denStart + denLength, kCharScript, 2);
    r.FormatRange(denStart - 1, denStart, kCharItalic, 1);
}

std::string HyperlinkTarget(const std::string& address) {
    if (StartsWithAsciiNoCase(address, "www."))
        return "http://" + address;
    if (address.find("://") != std::string::npos || address.find('@') != std::string::npos)
        return address;
    static const char* const kPrefixes[] = {"ftp", "http", "https", "gopher", "mailto", "news", "nntp",
                                            "telnet", "wais", "file", "prospero"};
    // Covers host names that begin with a protocol's name and a full stop, such as "ftp."; they
    // are returned without a prefix.
    for (const char* p : kPrefixes)
        if (StartsWithAsciiNoCase(address, std::string(p) + "."))
            return address;
    if (HasUrlScheme(address))
        return address;
    return "http://" + address;
}

void RunHyperlinks(TRun& r) {
    if (!Options().FmtURL)
        return;
    int32_t start, end;
    r.WordBefore(r.Pos.Offset, start, end);
    if (start >= end)
        return;
    TTextSpan span;
    r.Doc.WebAddressAt(r.PosAt(start), span);
    // The address is looked up from the word's start but has bounds of its own, and they have to
    // lie in this paragraph for the offsets below to be valid.
    if (span.Length <= 0 || span.Pos.Par != r.Pos.Par)
        return;
    const int32_t from = span.Pos.Offset, to = from + span.Length;
    const std::string address = r.Bytes(from, to);
    if (IsListedException(r.Options, address) || r.SymbolFontAt(from))
        return;
    TFragment range;
    MakeFragment(r.Pos.Par, from, r.Pos.Par, to, range);
    // An address that is already a link is left, or each further separator would wrap it again. A
    // mark at its end stops the rule as well.
    if (HyperlinkSpanning(r.Doc, range) != kNoObject || IsMarkItemAt(r.Doc, r.Pos.Par, to))
        return;
    AutocorrectReport().Word = address;
    const int32_t before = r.Par().CharCount();
    r.Doc.PushFlags(kFlagKeepSelection);
    // InsertHyperlink works on the selection, so the address is selected for the call and the
    // selection is cleared right after. The flag covers this stretch and is taken back below.
    r.Doc.SetSelection(r.Pos.Par, from, TDoc::kSelReplace | TDoc::kSelNoUIRefresh, to, r.Pos.Par);
    InsertHyperlink(r.Doc, BuildHyperlinkField(HyperlinkTarget(address), "", ""), address);
    r.Doc.ClearSelection(TDoc::kSelNoUIRefresh);
    r.Doc.PopFlags();
    // The field can add characters to the paragraph; the change in its count moves the position
    // behind them.
    r.Pos.Offset += r.Par().CharCount() - before;
    r.Changed = true;
}

// --- Kind 11: typed bullets and numbers become lists ---------------------------------------------

TAutoListGallerySource& GallerySource() {
    // Empty until SetAutoListGallerySource provides a function. The three list builders test it
    // before the call and give up without it.
    static TAutoListGallerySource source;
    return source;
}

bool IsListSeparator(uint8_t c) { return c == ' ' || c == kCodeTab; }

// The picture whose item stands at the paragraph's first character.
TObjectHandle PictureAtStart(TRun& r) {
    if (r.At(0) != kCodePicture)
        return kNoObject;
    // Starts in the stream at the first character and passes over other items to the picture. A
    // plain element or a character item met first means there is no picture to use.
    TStreamWalker walker(r.Par().Stream, r.Par().StreamOffsetOfChar(0));
    TStreamElement e;
    while (walker.Next(e)) {
        if (!e.IsItem)
            return kNoObject;
        if (e.Kind == kItemPicture)
            return r.Doc.Objects.Get(e.Value) ? static_cast<TObjectHandle>(e.Value) : kNoObject;
        if (IsCharacterKind(e.Kind))
            return kNoObject;
    }
    return kNoObject;
}

// A bulleted list whose bullet is a copy of the small picture at the
// paragraph's start (the picture in the text goes, and the undo step that
// keeps it frees it with the step); null when the start is no such picture.
// `typed` is the count of characters the picture and its separator take.
std::unique_ptr<TAutoList> ListForTypedPicture(TRun& r, int32_t& typed) {
    // The separator behind the picture is optional, but a letter or digit has to follow, so a
    // picture standing alone is not turned into a bullet.
    typed = IsListSeparator(r.At(1)) ? 2 : 1;
    if (typed >= r.End() || !IsAlnumW(r.Doc.CharAtWide(r.Pos.Par, typed)))
        return nullptr;
    TDocObject* picture = r.Doc.Objects.Get(PictureAtStart(r));
    if (!picture || picture->UniformScale)
        return nullptr;
    int32_t horizontal = 100, vertical = 100;
    picture->GetScale(horizontal, vertical);
    // The limit holds for the scaled size: a width of 2880 at 50 percent gives 1440 and passes.
    // The 64-bit product keeps a large picture from overflowing.
    if (int64_t(picture->Width) * horizontal / 100 > 1440 || int64_t(picture->Height) * vertical / 100 > 1440)
        return nullptr;
    if (!GallerySource())
        return nullptr;
    const TDoc* owner = nullptr;
    // The argument 0 asks for bulleted lists, and ListForTypedNumber passes 1 for numbered ones.
    // `owner` receives the document the gallery's lists belong to, which the copy needs.
    std::vector<std::unique_ptr<TAutoList>> gallery = GallerySource()(0, owner);
    if (gallery.empty())
        return nullptr;
    // The gallery's own picture is cleared first, so that the copy does not refer to it; the typed
    // picture takes its place below.
    gallery.front()->Levels[0].PictureBullet = kNoObject;
    std::unique_ptr<TAutoList> list = CopyListIntoDocument(*gallery.front(), owner, r.Doc);
    list->Levels[0].PictureBullet = CopyObject(r.Doc, *picture);
    return list;
}

// A bulleted list for the typed bullet at the paragraph's start; null when
// the start is no typed bullet.
std::unique_ptr<TAutoList> ListForTypedBullet(TRun& r, const TDoc*& owner) {
    const int32_t end = r.End();
    // The shortest case is three characters: the bullet, a separator and a letter or digit. A line
    // such as "- - -" is therefore no list.
    if (end < 3 || !IsListSeparator(r.At(1)) || !IsAlnumW(r.Doc.CharAtWide(r.Pos.Par, 2)))
        return nullptr;
    for (int32_t k = 0; k < end; ++k)
        if (IsBreakCode(r.At(k)))
            return nullptr;
    const uint8_t first = r.At(0);
    const char16_t wide = r.Doc.CharAtWide(r.Pos.Par, 0);
    // The Unicode private use area is where symbol characters are kept, so one of them counts as a
    // bullet even in a text font.
    const bool privateUse = first == kCodeWideChar && wide >= 0xE000 && wide <= 0xF8FF;
    const bool symbol = r.SymbolFontAt(0);
    if (!privateUse && !symbol && first != kCodeEmDash && first != kCodeEnDash && first != '*' && first != '-' &&
        first != '>')
        return nullptr;
    // The gallery is copied only once the start is a typed bullet.
    if (!GallerySource())
        return nullptr;
    std::vector<std::unique_ptr<TAutoList>> gallery = GallerySource()(0, owner);
    if (gallery.empty())
        return nullptr;
    // The list is handed over uncopied and still belongs to `owner`. RunAutoLists first looks for
    // an equal list in the document and copies this one if there is none.
    std::unique_ptr<TAutoList> list = std::move(gallery.front());
    TListLevel& level = list->Levels[0];
    // A typed character takes the place of a gallery picture; "*" keeps
    // the gallery's bullet, picture or not.
    if (first != '*')
        level.PictureBullet = kNoObject;
    if (privateUse || symbol) {
        level.LevelText = std::u16string(1, wide);
        TCharFormat at;
        r.Doc.CharFormatInParagraph(r.Pos.Par, 1, at);
        const TCharFormat& defaults = DefaultCharFormat();
        // Carries over just the attributes that are set and differ from the defaults, so the
        // bullet keeps its symbol font without overriding the rest of the gallery's format.
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (at[slot] != kUndefinedAttr && at[slot] != defaults[slot])
                level.MarkerFormat[slot] = at[slot];
    } else if (first == kCodeEmDash) {
        level.LevelText = u"\u2014";
    } else if (first == '-') {
        level.LevelText = u"-";
    } else if (first == kCodeEnDash) {
        level.LevelText = u"\u2013";
    } else if (first == '>') {
        // This character shows as a bullet in a symbol font, so the font has to be set together
        // with it.
        level.LevelText = u"\uF0D8";
        level.MarkerFormat[kCharFont] = FontManager().FontIndex("Wingdings", kSymbolCharset,
                                                               TFontManager::TShortening::No);
    }
    return list;
}

// The list a typed number continues or starts; none when the start is no
// typed number.
TAutoListHandle ListForTypedNumber(TRun& r) {
    int32_t gap = -1;
    // A mark can have up to 12 characters, with its separator at offset 12 at the latest. A
    // separator at offset 0 means there is no mark.
    for (int32_t k = 0; k < r.End() && k <= 12; ++k)
        if (IsListSeparator(r.At(k))) {
            gap = k;
            break;
        }
    if (gap < 1)
        return kNoAutoList;
    std::u16string levelText;
    std::vector<TListMarkerCandidate> candidates;
    // One mark can have several readings, each with its own format and number; the text around the
    // number has to match in the search below.
    if (!ParseTypedListMarker(r.Wide(0, gap), levelText, candidates) || candidates.empty())
        return kNoAutoList;
    TDoc& doc = r.Doc;
    // An earlier list of the story whose next number is the typed one goes on.
    const int story = doc.StoryOfParagraph(r.Pos.Par);
    // Counts the paragraphs each list already has before this one. A list that starts at 1 and has
    // three of them expects 1 + 3 = 4, so a typed 4 continues it.
    std::map<TAutoListHandle, int32_t> usedBefore;
    for (int32_t p = doc.StoryFirstParagraph(story); p < r.Pos.Par; ++p) {
        const int32_t handle = doc.Par(p).Format[kParList];
        if (doc.Lists.Get(handle))
            ++usedBefore[handle];
    }
    // Goes backwards so that the nearest fitting list wins. Lists with several levels or tied to a
    // style are passed over.
    for (int32_t p = r.Pos.Par - 1; p >= doc.StoryFirstParagraph(story); --p) {
        const TAutoListHandle handle = doc.Par(p).Format[kParList];
        const TAutoList* list = doc.Lists.Get(handle);
        if (!list || !list->IsSingleLevel() || StyleUsesList(doc, handle))
            continue;
        const TListLevel& level = list->Levels[0];
        if (!IsNumberedFormat(level.NumberFormat) || level.LevelText != levelText)
            continue;
        for (const TListMarkerCandidate& c : candidates)
            if (c.Format == level.NumberFormat && level.StartNumber + usedBefore[handle] == c.Start)
                return handle;
    }
    const TListMarkerCandidate* chosen = nullptr;
    // A new list may start at 1 or, failing that, at 0. A typed 5 with no list to continue stays
    // plain text.
    for (int32_t wanted : {1, 0}) {
        for (const TListMarkerCandidate& c : candidates)
            if (!chosen && c.Start == wanted)
                chosen = &c;
    }
    if (!chosen || !GallerySource())
        return kNoAutoList;
    const TDoc* owner = nullptr;
    std::vector<std::unique_ptr<TAutoList>> gallery = GallerySource()(1, owner);
    if (gallery.empty())
        return kNoAutoList;
    size_t pick = 0;
    auto matches = [&](size_t i, bool withText) {
        const TListLevel& l = gallery[i]->Levels[0];
        return l.NumberFormat == chosen->Format && (!withText || l.LevelText == levelText);
    };
    // Picks the model in three steps: the gallery's first list if format and text agree, else the
    // first one where both agree, else the first with the same format. If that fails too, the
    // first list is used.
    if (!matches(0, true)) {
        size_t i = 0;
        while (i < gallery.size() && !matches(i, true))
            ++i;
        if (i == gallery.size())
            for (i = 0; i < gallery.size() && !matches(i, false); ++i) {
            }
        pick = i < gallery.size() ? i : 0;
    }
    std::unique_ptr<TAutoList> list = CopyListIntoDocument(*gallery[pick], owner, doc);
    TListLevel& level = list->Levels[0];
    // Start, format and text come from what was typed, so the gallery contributes the rest of the
    // level's settings.
    level.StartNumber = chosen->Start;
    level.NumberFormat = chosen->Format;
    level.LevelText = levelText;
    return doc.Lists.Add(std::move(list));
}

void RunAutoLists(TRun& r) {
    if (!Options().AutoLists)
        return;
    TDoc& doc = r.Doc;
    const int32_t par = r.Pos.Par;
    const int32_t end = r.End();
    // The rule needs the position at the paragraph's end and a paragraph that is in no list yet,
    // so a finished item is not converted twice.
    if (r.Pos.Offset != end || end < 2 || doc.Lists.Get(doc.Par(par).Format[kParList]) ||
        IsMarkItemAt(doc, par, r.Pos.Offset))
        return;
    TAutoListHandle handle = kNoAutoList;
    bool bullet = false;
    int32_t pictureTyped = 0;
    // Taken before any deletion, because the position is later corrected by the characters lost
    // since this point.
    const int32_t before = doc.Par(par).CharCount();
    if (std::unique_ptr<TAutoList> list = ListForTypedPicture(r, pictureTyped)) {
        AutocorrectReport().Word = r.Bytes(0, pictureTyped);
        // The copy for the bullet already exists by now, so the typed picture and its separator
        // can leave the text.
        DeleteText(doc, nullptr, r.PosAt(0), 0, r.PosAt(pictureTyped));
        handle = FindEqualUnstyledList(doc, *list);
        // An equal list is used again instead of adding a second one. The picture copied for the
        // new list then has no owner and is deleted.
        if (handle != kNoAutoList)
            DeleteObject(doc, list->Levels[0].PictureBullet);
        else
            handle = doc.Lists.Add(std::move(list));
    } else {
        const TDoc* owner = nullptr;
        if (std::unique_ptr<TAutoList> typedList = ListForTypedBullet(r, owner)) {
            bullet = true;
            handle = FindEqualUnstyledList(doc, *typedList, owner);
            if (handle == kNoAutoList)
                handle = doc.Lists.Add(CopyListIntoDocument(*typedList, owner, doc));
        }
        // The number is tried last, when the start was neither a picture nor a bullet.
        if (handle == kNoAutoList)
            handle = ListForTypedNumber(r);
        if (handle == kNoAutoList)
            return;
        AutocorrectReport().Word = r.Bytes(0, std::min(end, 2));
    }
    const bool typing = r.Mode == TAutocorrectMode::Typing;
    TCompoundFragment work;
    work.SetSingle(par, 0, par, before);
    ApplyList(doc, handle, &work);
    // The list takes the bullet's place even where the list command would
    // keep it (a private-use character in a text font).
    if (bullet && doc.Par(par).CharCount() == before)
        DeleteText(doc, nullptr, r.PosAt(0), 0, r.PosAt(2));
    // If the mark took three characters, the count drops by 3 and the position goes back by 3.
    r.Pos.Offset -= before - doc.Par(par).CharCount();
    // The paragraph the typed break opened continues the list.
    if (typing && par + 1 < doc.ParCount() && doc.StoryOfParagraph(par + 1) == doc.StoryOfParagraph(par)) {
        work.SetSingle(par + 1, 0, par + 1, doc.Par(par + 1).CharCount());
        ApplyList(doc, handle, &work);
    }
    r.Changed = true;
}

// --- Language rules ------------------------------------------------------------------------------------

void RunLanguageOption0(TRun& r) {
    int32_t start, end;
    r.WordBefore(r.Pos.Offset, start, end);
    if (start >= end)
        return;
    const std::string word = r.Bytes(start, end);
    if (IsListedException(r.Options, word))
        return;
    if (r.Options.Language == kSpanish) {
        std::string number, suffix;
        bool roman = false;
        // Just the Spanish endings "a" and "o" qualify, one letter behind a number.
        if (!SplitOrdinal(word, false, number, roman, suffix) || suffix.size() != 1 ||
            (suffix[0] != 'a' && suffix[0] != 'o'))
            return;
        r.AutocorrectWord(start, end);
        // The last letter alone is replaced: "1a" becomes 1ª with code 170, "1o" becomes 1º with
        // code 186.
        r.ReplaceByte(end - 1, suffix[0] == 'a' ? 170 : 186);
    } else if (r.Options.Language == kFrench) {
        const std::string ligatures = ApplyLigatures(r.Options, word);
        if (ligatures == word)
            return;
        r.AutocorrectWord(start, end);
        r.Replace(start, end, AnsiToWide(ligatures, r.Tables.CodePage()));
    }
}

void RunLanguageOption1(TRun& r) {
    if (r.Options.Language != kFrench)
        return;
    int32_t start, end;
    r.WordBefore(r.Pos.Offset, start, end);
    const std::string word = r.Bytes(start, end);
    // Numbers of up to four digits stay together, so a year such as 2005 is not split. This test
    // ends the rule for an empty word as well.
    if (word.size() <= 4 || !std::all_of(word.begin(), word.end(), [](char c) { return IsDigit(static_cast<uint8_t>(c)); }) ||
        IsListedException(r.Options, word))
        return;
    std::u16string grouped;
    for (size_t i = 0; i < word.size(); ++i) {
        // A space goes in where a multiple of three digits remains. In 12345 that is at i = 2,
        // with 5 - 2 = 3 left, which gives 12 345.
        if (i > 0 && (word.size() - i) % 3 == 0)
            grouped.push_back(kNoBreakSpaceW);
        grouped.push_back(static_cast<char16_t>(word[i]));
    }
    r.AutocorrectWord(start, end);
    r.Replace(start, end, grouped);
}

} // namespace

// Returns a reference, so callers can set the state as well. The kind is used as an index without
// a check and has to lie between 0 and kAutocorrectKindCount - 1.
uint8_t& AutocorrectRunState(int32_t kind) { return RunStates()[static_cast<size_t>(kind)]; }
void ClearAutocorrectRunStates() { RunStates().fill(0); }

bool IsListedException(const TAutocorrectLangOptions& o, const std::string& word) {
    const TLangTables& t = AutocorrectTables(o);
    // The words have to agree in the language's comparison and then in the case rules of
    // MatchesEntry.
    for (const std::string& e : o.OtherEx)
        if (t.SameText(e, word) && MatchesEntry(o, word, e))
            return true;
    return false;
}

bool IsListedExceptionTail(const TAutocorrectLangOptions& o, const std::string& word) {
    // Compares the word with an equally long piece at the entry's end: for the entry "a.m." the
    // candidate "m." matches. Replacing such a piece would spoil the exception before it is seen
    // whole.
    for (auto it = o.OtherEx.rbegin(); it != o.OtherEx.rend(); ++it)
        if (it->size() >= word.size() && MatchesEntry(o, word, std::string_view(*it).substr(it->size() - word.size())))
            return true;
    return false;
}

bool IsAcceptedBySpellchecker(const std::string& word, int32_t languageId) {
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(languageId, true);
    if (!checker)
        return false;
    uint16_t& options = SpellOptions();
    const uint16_t saved = options;
    // The options are shared with the rest of the program. The four lowest bits are cleared for
    // this one check, and the saved value is put back on both ways out, by return and by
    // exception.
    options = static_cast<uint16_t>(options & ~0x000F);
    int32_t result = 1;
    try {
        result = checker->CheckWord(word, nullptr, false, nullptr, languageId);
    } catch (...) {
        options = saved;
        throw;
    }
    options = saved;
    return result == 0;
}

bool FindFraction(TDoc& doc, int32_t par, int32_t offset, int32_t& numStart, int32_t& numLength, int32_t& denStart,
                  int32_t& denLength) {
    TPar& p = doc.Par(par);
    const uint8_t* t = p.PlainText().Data();
    int32_t n = p.CharCount();
    if (n > 0 && (t[n - 1] == kCodeParEnd || t[n - 1] == kCodeSectionBreak))
        --n;
    // The fraction ends one character before the position.
    const int32_t denEnd = std::min(offset, n) - (offset <= n && offset > 0 && offset - 1 < n && !IsDigit(t[offset - 1]) ? 1 : 0);
    int32_t k = denEnd;
    while (k > 0 && IsDigit(t[k - 1]))
        --k;
    // The results are written as the search goes on, so they can hold values even when the
    // function returns false; use them after true alone.
    denStart = k;
    denLength = denEnd - k;
    if (denLength == 0 || k == 0 || t[k - 1] != '/')
        return false;
    int32_t j = k - 1;
    const int32_t numEnd = j;
    while (j > 0 && IsDigit(t[j - 1]))
        --j;
    numStart = j;
    numLength = numEnd - j;
    // Something like "/2" and a numerator of a single 0 are no fractions.
    if (numLength == 0 || (numLength == 1 && t[numStart] == '0'))
        return false;
    // Accepts a position one character behind the denominator, or right at it when the text ends
    // there, so that a number still being typed in mid-text is not taken.
    if (offset != denEnd + 1 && !(offset == denEnd && denEnd == n))
        return false;
    auto edgeBefore = [](uint8_t c) {
        return c == 12 || (c >= 19 && c <= 21) || c == 32 || c == '(' || c == '[' || c == '{' || IsQuoteChar(c);
    };
    auto edgeAfter = [](uint8_t c) {
        return c == 12 || (c >= 19 && c <= 21) || c == 32 || c == ')' || c == ',' || c == ']' || c == '}' ||
               IsQuoteChar(c);
    };
    // The signs allowed on both sides keep dates out: in 1/2/2005 a slash stands before the 2, and
    // in "1/2/" one stands behind it.
    if (numStart > 0 && !edgeBefore(t[numStart - 1]))
        return false;
    if (denEnd < n && !edgeAfter(t[denEnd]))
        return false;
    const std::string text(reinterpret_cast<const char*>(t) + numStart, static_cast<size_t>(denEnd - numStart));
    // The exceptions are those of the language at the numerator, which may differ from the
    // language of the run.
    return !IsListedException(GetAutocorrectLangOptions(doc.LanguageAt(par, numStart)), text);
}

void AutoCorrectTyping(TDoc& doc, TTextPos& position, uint16_t kinds, int32_t languageId, TAutocorrectMode mode) {
    TAutocorrectLangOptions& options = GetAutocorrectLangOptions(languageId);
    TRun run{doc, position, languageId, mode, options, AutocorrectTables(options)};
    AutocorrectReport() = TAutocorrectAt_Report{};
    // The order is part of the behaviour: replacements come before capitals and quotes, and lists
    // after the text rules, so each works on the result of the ones before.
    for (int32_t k = 0; k < kAutocorrectKindCount; ++k) {
        if (!(kinds & AcBit(k)) || AutocorrectRunState(k) == 2)
            continue;
        // Checked before every rule, because an earlier one may have changed the document's
        // paragraphs.
        if (position.Par < 0 || position.Par >= doc.ParCount())
            return;
        switch (k) {
        case kAcReplaceText: RunReplaceText(run); break;
        case kAcInitialCaps: RunInitialCaps(run); break;
        case kAcCapsLock: RunCapsLock(run); break;
        case kAcCapSentence: RunCapSentence(run); break;
        case kAcQuotes: RunQuotes(run); break;
        case kAcSpareSpaces: RunSpareSpaces(run); break;
        case kAcMissingSpaces: RunMissingSpaces(run); break;
        case kAcNoBreakSpaces: RunNoBreakSpaces(run); break;
        case kAcOrdinals: RunOrdinals(run); break;
        case kAcFractions: RunFractions(run); break;
        case kAcHyperlinks: RunHyperlinks(run); break;
        case kAcAutoLists: RunAutoLists(run); break;
        // The two language kinds also need their option to be on for this language; what they do
        // depends on the language as well.
        case kAcLangOption0:
            if (LangOptionOn(options, 0))
                RunLanguageOption0(run);
            break;
        case kAcLangOption1:
            if (LangOptionOn(options, 1))
                RunLanguageOption1(run);
            break;
        default: break;
        }
    }
}

void AutoCorrectAfterSeparator(TDoc& doc, uint8_t c, const TTextPos& positionIn) {
    if (positionIn.Par < 0 || positionIn.Par >= doc.ParCount())
        return;
    // Bit k stands for kind k. Missing are kind 3, which gets a pass of its own below, and kinds 5
    // to 7, the spacing rules.
    uint16_t mask = 0x7F17;
    // Links wait for a character that ends an address. After a full stop or a slash the address
    // may still go on.
    static constexpr uint8_t kLinkEnders[] = {9, 11, 12, 13, 15, 32, 150, 151};
    if (std::find(std::begin(kLinkEnders), std::end(kLinkEnders), c) == std::end(kLinkEnders))
        mask &= static_cast<uint16_t>(~AcBit(kAcHyperlinks));
    // Lists are made when the paragraph is finished, with code 13.
    if (c != 13)
        mask &= static_cast<uint16_t>(~AcBit(kAcAutoLists));
    TTextPos position = positionIn;
    // Taken before the rules run, since their edits may move the document's caret.
    const TTextPos caret = doc.Caret;
    TPar& p = doc.Par(position.Par);
    const uint8_t* t = p.PlainText().Data();
    const int32_t at = std::min(position.Offset, p.CharCount());
    int32_t k = at;
    while (k > 0 && !IsSpaceCode(t[k - 1]))
        --k;
    // The text back to the last blank is tested before the rules run, because the pointer `t`
    // belongs to the unchanged text. An address keeps its small first letter below.
    const bool addressTyped = k < at && HasUrlScheme(std::string(reinterpret_cast<const char*>(t) + k, static_cast<size_t>(at - k)));

    // The edits below can change the format for the next typed character, so it is saved here and
    // put back at the end.
    const TCharFormat typing = doc.CurCharFormat;
    // The word's start is found before the first pass. Its end is measured afterwards, since the
    // rules may make the word longer or shorter.
    int32_t wordStart = at;
    while (wordStart > 0 && IsAutocorrectSeparator(t[wordStart - 1]))
        --wordStart;
    while (wordStart > 0 && !IsAutocorrectSeparator(t[wordStart - 1]))
        --wordStart;
    // The language set for typing comes first; without one the language of the text at this place
    // is used.
    const int32_t language = typing[kCharLanguage] > 0 ? typing[kCharLanguage] : doc.LanguageAt(position.Par, at);
    const int32_t lengthBefore = doc.Par(position.Par).CharCount();
    AutoCorrectTyping(doc, position, mask, language, TAutocorrectMode::Typing);

    // Kind 3 judges the finished word, after the other rules rewrote it.
    TPar& q = doc.Par(position.Par);
    const uint8_t* u = q.PlainText().Data();
    int32_t wordEnd = wordStart;
    while (wordEnd < q.CharCount() && !IsAutocorrectSeparator(u[wordEnd]) && u[wordEnd] != kCodeParEnd)
        ++wordEnd;
    if (wordEnd > wordStart && !addressTyped && c != '@') {
        TTextPos after = position;
        // One behind the word's end, as if its separator had just been typed, so that WordBefore
        // finds this word. The difference from `before` carries a shift over to the real position.
        after.Offset = wordEnd + 1;
        const int32_t before = after.Offset;
        AutoCorrectTyping(doc, after, AcBit(kAcCapSentence), language, TAutocorrectMode::Typing);
        position.Offset += after.Offset - before;
    }
    const bool changed = doc.Par(position.Par).CharCount() != lengthBefore || !doc.Flag(kFlagOperationCommitted);
    (void)changed;
    doc.CurCharFormat = typing;
    TPostActions& latest = doc.LatestPostActions();
    TTextPos placed = caret;
    if (caret.Par == position.Par) {
        // For codes 11, 12 and 15 the caret goes one character further than the corrected
        // position. After 13 the caret keeps the place it had before the rules ran.
        placed.Offset = position.Offset + ((c == 11 || c == 12 || c == 15) ? 1 : 0);
        if (c == 13)
            placed = caret;
    }
    latest.Caret = placed;
    doc.MergePostActions();
}

void AutoCorrectRuleAt(TDoc& doc, const TTextPos& positionIn, int32_t kind) {
    // The kind serves as a bit number and as an index into the run states, so it is checked before
    // both uses.
    if (kind < 0 || kind >= kAutocorrectKindCount || positionIn.Par < 0 || positionIn.Par >= doc.ParCount())
        return;
    TTextPos position = positionIn;
    // In Explicit mode the Caps Lock key is neither asked nor switched off, and a new list is not
    // extended to the next paragraph. A run state of 2 still blocks the rule.
    AutoCorrectTyping(doc, position, AcBit(kind), doc.LanguageAt(position.Par, position.Offset),
                      TAutocorrectMode::Explicit);
    TPostActions& latest = doc.LatestPostActions();
    latest.Caret = position;
    doc.MergePostActions();
}

// Replaces the source for the whole process; an empty one turns the building of new lists off.
void SetAutoListGallerySource(TAutoListGallerySource source) { GallerySource() = std::move(source); }

void InstallAutocorrectEngine() {
    // Connects the two commands to the functions above. A command without a position does nothing,
    // and the Option argument of the second is the kind.
    SetCommandRoutine<kOpAutoCorrectTypedChar>([](TCommandContext& c, const TAutoCorrectTypedCharArgs& a) {
        if (a.Position)
            AutoCorrectAfterSeparator(c.Doc, a.Char, *a.Position);
    });
    SetCommandRoutine<kOpAutoCorrectOption>([](TCommandContext& c, const TAutoCorrectOptionArgs& a) {
        if (a.Position)
            AutoCorrectRuleAt(c.Doc, *a.Position, a.Option);
    });
}
