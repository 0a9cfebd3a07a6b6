/*
 * Finds the parsed search pattern in the document's text by backtracking. SearchFrom walks the
 * positions in either direction, passes over those the first character rules out and hands the
 * rest to TryAt; MatchAt tries one given position. TryAt sends the pattern tree through
 * MatchSequence, MatchRepeat and MatchOnce, each of which receives a continuation for what must
 * match after it, so that a token can try another length when something later fails. Pattern,
 * format and options are read from shared variables, and the ranges of a successful attempt are
 * copied from the frame into the search state.
 */
#include "editing/PatternMatcher.h"

#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/PaperSizes.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/system/UserActivity.h"
#include "platform/Controls.h"
#include "platform/Environment.h"
#include "platform/Locale.h"

#include <algorithm>
#include <array>

namespace {

TSearchHooks g_hooks;
uint64_t g_lastResponsive = 0;

// Gives every hook a callable default, so the matcher can call them without testing for empty
// ones.
void InstallDefaults(TSearchHooks& hooks) {
    hooks.StopRequested = [] { return false; };
    hooks.KeepResponsive = [] { platform::ProcessPendingEvents(); };
    hooks.UpdateProgress = [](int32_t) {};
}

// Fills the hooks during static initialization. It has to stay below g_hooks, because the objects
// of one source file are initialized in the order of their definitions.
struct THooksInit {
    THooksInit() { InstallDefaults(g_hooks); }
} g_hooksInit;

// Characters that loose comparison takes as one.
int LooseClass(char16_t c) {
    // Two characters of the same class other than 0 match in loose comparison: the straight quote
    // 34 and 0x201C are both in class 3. Class 0 means that the character belongs to no class and
    // is compared by its collation key.
    switch (c) {
    case 32: case kCodeNoBreakSpace: case kCodeEnSpace: case kCodeEmSpace: case kCodeQuarterEmSpace:
    case 0x00A0: case 0x2002: case 0x2003: case 0x2005:
        return 1;
    case 45: case kCodeNonBreakingHyphen: case kCodeEmDash: case kCodeEnDash: case 0x00AD:
    case 0x2010: case 0x2011: case 0x2013: case 0x2014: case 0x2015:
        return 2;
    case 34: case 171: case 187: case 0x201C: case 0x201D: case 0x201E:
        return 3;
    case 39: case 96: case 0x2018: case 0x2019:
        return 4;
    default:
        return 0;
    }
}

const std::string& UserTag() {
    // Asked for once and then kept, so a locale changed while the program runs has no effect on
    // comparisons.
    static const std::string tag = platform::UserLocaleTag();
    return tag;
}

// Both helpers keep just the first code unit of the mapped text.
char16_t Lowered(char16_t c) { return platform::LowerCase(std::u16string_view(&c, 1), UserTag())[0]; }
char16_t Raised(char16_t c) { return platform::UpperCase(std::u16string_view(&c, 1), UserTag())[0]; }

// Inside note text the story alone decides. Elsewhere the field of the note mark is looked up, and
// a mark without a field counts as a footnote.
bool IsNoteOfKind(TDoc& doc, int32_t par, int32_t offset, bool endnote) {
    const int story = doc.StoryOfParagraph(par);
    if (story == kStoryFootnotes)
        return !endnote;
    if (story == kStoryEndnotes)
        return endnote;
    TTextPos pos;
    pos.Par = par;
    pos.Offset = offset;
    const TObjectHandle mark = doc.MarkAtPosition(pos, nullptr, {}, 255, kFieldNoteReference);
    if (const TField* field = mark != kNoObject ? doc.Fields.Get(mark) : nullptr) {
        const TField* note = field->Note != kNoObject ? doc.Fields.Get(field->Note) : nullptr;
        // The kind is read from the note the mark refers to; the mark's own value serves when
        // there is no such note.
        return (note ? note->Endnote : field->Endnote) == (endnote ? 1 : 0);
    }
    return !endnote;
}

// What one SearchFrom or MatchAt works with.
struct TFrame {
    TDoc& Doc;
    const TSearchScope& Scope;
    bool Backward;
    // Read in backward searches alone, where each repetition of a token must begin before it.
    TTextPos Limit;
    bool Exact;
    bool SearchChars = false;
    bool SearchPars = false;
    TCharFormat Chars{};
    TParFormat Pars{};
    // Where the current attempt began. MatchRepeat needs it to recognize a leading run; the story
    // beside it keeps a match from crossing into another story.
    TTextPos AttemptStart{};
    int AttemptStory = 0;
    TFragment Body{};
    // The starts and ends of the root's children on the match being tried.
    std::vector<TTextPos> ChildStart{}, ChildEnd{};
};

char16_t CharAt(TDoc& doc, const TTextPos& pos) {
    // The wide text is a cache that may be missing or out of date, so it is built on demand. The
    // offset must lie inside the paragraph.
    TPar& par = doc.Par(pos.Par);
    if (!(par.Flags & TPar::kWideTextValid) || !par.WideText())
        par.BuildWideText();
    return par.WideChar(pos.Offset);
}

bool ParFormatMatches(TFrame& f, int32_t par) {
    if (!f.SearchPars)
        return true;
    const TParFormat& have = f.Doc.Par(par).Format;
    for (int s = 0; s < kParSlotCount; ++s) {
        if (f.Pars[s] == kUndefinedAttr)
            continue;
        if (s == kParFirstIndent || s == kParLeftIndent || s == kParRightIndent) {
            // Indents are compared after conversion to the measure unit, so two values that come
            // out the same there count as equal.
            if (TwipsToMeasureUnit(f.Pars[s]) != TwipsToMeasureUnit(have[s]))
                return false;
        } else if (f.Pars[s] != have[s]) {
            return false;
        }
    }
    return true;
}

bool CharFormatMatches(TFrame& f, int32_t par, int32_t offset) {
    if (!f.SearchChars)
        return true;
    const TCharFormat have = FormatOfChar(f.Doc, par, offset);
    for (int s = 0; s < kCharSlotCount; ++s) {
        const int32_t want = f.Chars[s];
        if (want == kUndefinedAttr)
            continue;
        if (s == kCharFont) {
            // Different font values still match when they name the same face.
            if (want != have[s] && !SameFontFace(want, have[s]))
                return false;
        } else if (s == kCharHighlight && want == kColorAnyHighlight) {
            // The search for any highlight accepts every color except the automatic one.
            if (have[s] == kColorAuto)
                return false;
        } else if (want != have[s]) {
            return false;
        }
    }
    return true;
}

// Moves a position past a paragraph's end into the next paragraph of the
// attempt's story and body; false when the text ends there.
bool StepIntoNextParagraph(TFrame& f, TTextPos& pos) {
    if (pos.Offset < f.Doc.Par(pos.Par).CharCount())
        return true;
    const int32_t next = pos.Par + 1;
    // The position is left unchanged on failure, which callers that ignore the result rely on.
    if (next >= f.Doc.ParCount() || f.Doc.StoryOfParagraph(next) != f.AttemptStory || next > f.Body.End.Par)
        return false;
    pos.Par = next;
    pos.Offset = 0;
    return true;
}

bool IsSeparatorAt(TDoc& doc, int32_t par, int32_t offset) {
    const TPar& p = doc.Par(par);
    return p.IsWordDelimiter(p.PlainText().Data()[offset], offset);
}

// Anchors look at the characters on both sides of a position and consume none. In "ab cd", with
// the space as delimiter, words start at offsets 0 and 3, and one ends at 2.
bool AnchorMatches(TFrame& f, uint8_t kind, const TTextPos& pos) {
    const TPar& par = f.Doc.Par(pos.Par);
    const bool hasBefore = pos.Offset > 0;
    const bool hasHere = pos.Offset < par.CharCount();
    switch (kind) {
    case kTokenWordStart:
        return (!hasBefore || IsSeparatorAt(f.Doc, pos.Par, pos.Offset - 1)) && hasHere &&
               !IsSeparatorAt(f.Doc, pos.Par, pos.Offset);
    case kTokenWordEnd:
        return hasBefore && !IsSeparatorAt(f.Doc, pos.Par, pos.Offset - 1) &&
               (!hasHere || IsSeparatorAt(f.Doc, pos.Par, pos.Offset));
    default:
        return pos.Offset == 0;
    }
}

bool SingleMatches(TFrame& f, const TToken& t, const TTextPos& pos) {
    const char16_t c = CharAt(f.Doc, pos);
    if (t.Kind == kTokenChar)
        return CharMatches(f.Doc, t.Code, c, f.Exact || t.FromCaretCode, pos.Par, pos.Offset);
    bool hit = false;
    for (size_t r = t.Ranges.size(); r-- > 0 && !hit;) {
        // A range packs its first code into the low 16 bits and its last into the high ones:
        // 0x007A0061 stands for a to z.
        const uint16_t first = static_cast<uint16_t>(t.Ranges[r] & 0xFFFF);
        const uint16_t last = static_cast<uint16_t>(t.Ranges[r] >> 16);
        const bool exact = f.Exact || t.RangeExact[r];
        if (c >= first && c <= last) {
            hit = true;
        } else if (!exact && last - first > 64) {
            // A wide range compares the character's other cases by order
            // rather than trying each code of the range.
            const char16_t lower = Lowered(c), upper = Raised(c);
            hit = (lower >= first && lower <= last) || (upper >= first && upper <= last);
        } else {
            // The counter has 32 bits so that a range ending at 0xFFFF comes to an end instead of
            // wrapping to 0.
            for (uint32_t code = first; code <= last && !hit; ++code)
                hit = CharMatches(f.Doc, static_cast<uint16_t>(code), c, exact, pos.Par, pos.Offset);
        }
    }
    // Negation is applied after all ranges were tried, so the character must be outside every one
    // of them.
    return t.Kind == kTokenNegatedSet ? !hit : hit;
}

// Continuations: what must still match after a token for the match to hold.
struct TCont {
    virtual bool operator()(const TTextPos& end) const = 0;

protected:
    // Protected and not virtual: continuations live on the stack and are not deleted through this
    // base.
    ~TCont() = default;
};
template <typename F>
struct TContOf final : TCont {
    explicit TContOf(F fn) : Fn(std::move(fn)) {}
    bool operator()(const TTextPos& end) const override { return Fn(end); }
    F Fn;
};
template <typename F>
TContOf<F> Cont(F fn) {
    return TContOf<F>(std::move(fn));
}

// Declared early because the matching functions are mutually recursive: a group in MatchOnce
// starts a new sequence.
bool MatchSequence(TFrame& f, TToken& seq, size_t index, const TTextPos& pos, int depth, const TCont& k);

// MatchOnce treats a requested stop as a mismatch, so running attempts unwind through their
// ordinary returns.
bool Stopped() {
    // The clock is read every 256 calls: reading it costs more than a match step.
    static uint32_t calls = 0;
    if ((++calls & 255) == 0 && TickCount() - g_lastResponsive >= 1000)
        KeepResponsive();
    return g_hooks.StopRequested();
}

// The group's last text, compared character by character from pos.
bool MatchReference(TFrame& f, const TToken& group, TTextPos pos, bool inContext, const TCont& k) {
    // Two positions advance side by side, one through the group's matched text and one through the
    // text being tried. An empty group ends the loop at once, and the reference then matches
    // without consuming anything.
    TTextPos src = group.MatchStart;
    while (src < group.MatchEnd) {
        if (src.Offset >= f.Doc.Par(src.Par).CharCount()) {
            ++src.Par;
            src.Offset = 0;
            continue;
        }
        if (!StepIntoNextParagraph(f, pos))
            return false;
        const char16_t want = CharAt(f.Doc, src);
        const char16_t have = CharAt(f.Doc, pos);
        const bool same = f.Exact ? want == have : CharMatches(f.Doc, want, have, false, pos.Par, pos.Offset);
        if (!same)
            return false;
        if (!inContext && (!ParFormatMatches(f, pos.Par) || !CharFormatMatches(f, pos.Par, pos.Offset)))
            return false;
        ++pos.Offset;
        ++src.Offset;
    }
    if (!InSearchScope(f.Scope, pos))
        return false;
    return k(pos);
}

// One repetition of a token at pos.
bool MatchOnce(TFrame& f, TToken& t, TTextPos pos, bool inContext, int depth, const TCont& k) {
    if (Stopped())
        return false;
    // Anchors come before the step into the next paragraph, because a word end can lie at the very
    // end of a paragraph, a position that the step would leave.
    if (t.IsAnchor())
        return AnchorMatches(f, t.Kind, pos) && k(pos);
    if (!StepIntoNextParagraph(f, pos))
        return false;
    if (f.Backward && pos >= f.Limit)
        return false;
    if (t.Kind == kTokenSequence) {
        // The group's range is set before the continuation runs, since later references read it
        // there. If the rest fails, the previous range comes back, so that another attempt does
        // not see text from the abandoned one.
        const TTextPos oldStart = t.MatchStart, oldEnd = t.MatchEnd;
        const bool ok = MatchSequence(f, t, 0, pos, depth + 1, Cont([&](const TTextPos& end) {
                                          t.MatchStart = pos;
                                          t.MatchEnd = end;
                                          return k(end);
                                      }));
        if (!ok) {
            t.MatchStart = oldStart;
            t.MatchEnd = oldEnd;
        }
        return ok;
    }
    if (t.Kind == kTokenGroupRef) {
        const TToken* group = FindPatternRoot.Groups.at(static_cast<size_t>(t.GroupNumber));
        return MatchReference(f, *group, pos, inContext, k);
    }
    // The last character of a paragraph is not skipped, so the offset stays valid for the
    // comparison below even if a hyphen stands there.
    while (SkipOptionalHyphens && pos.Offset < f.Doc.Par(pos.Par).CharCount() - 1 &&
           CharAt(f.Doc, pos) == kCodeOptionalHyphen)
        ++pos.Offset;
    // Tokens in the context outside the bars must match as text but are free of the format
    // conditions.
    if (!inContext && (!ParFormatMatches(f, pos.Par) || !CharFormatMatches(f, pos.Par, pos.Offset)))
        return false;
    if (!SingleMatches(f, t, pos))
        return false;
    TTextPos end = pos;
    ++end.Offset;
    if (!InSearchScope(f.Scope, end))
        return false;
    return k(end);
}

// Repetitions from `count` on: greedy tokens try one more first and give
// back one at a time, lazy ones stop first and grow one at a time, so the
// token nearest to a failure changes first.
bool MatchRepeat(TFrame& f, TToken& t, const TTextPos& start, const TTextPos& pos, int32_t count,
                 bool inContext, int depth, const TCont& k) {
    // A leading run of any characters takes at most one, outside a default pattern.
    const bool firstCharRule = t.IsAnyChar() && !t.Greedy && t.Maximum == kUnbounded && t.Minimum <= 1 &&
                               !DefaultPatternUsed && start == f.AttemptStart;
    // With the rule, a leading lazy run followed by "b" fails at offset 0 of "aab", as it may take
    // just one character, and matches "ab" from offset 1. Without it the match would be the whole
    // "aab".
    const bool canMore = count < t.Maximum && !(firstCharRule && count >= 1);
    const auto more = [&] {
        return MatchOnce(f, t, pos, inContext, depth, Cont([&](const TTextPos& end) {
                             // A repetition that consumed nothing cannot go on repeating.
                             if (end == pos && count + 1 > t.Minimum)
                                 return false;
                             return MatchRepeat(f, t, start, end, count + 1, inContext, depth, k);
                         }));
    };
    const auto stop = [&] {
        if (count < t.Minimum)
            return false;
        // Set before the rest is tried. A later attempt with another count overwrites it, so after
        // a success it holds the count that led to the match.
        t.RepeatCount = count;
        return k(pos);
    };
    // A greedy "a" of at most 3, followed by "ab", takes three characters of "aaab", fails, gives
    // one back and matches with two.
    if (t.Greedy)
        return (canMore && more()) || stop();
    return stop() || (canMore && more());
}

bool MatchSequence(TFrame& f, TToken& seq, size_t index, const TTextPos& pos, int depth, const TCont& k) {
    // All children have matched, so the decision passes to whatever follows this sequence.
    if (index == seq.Children.size())
        return k(pos);
    TToken& child = *seq.Children[index];
    bool inContext = false;
    if (depth == 0) {
        const int32_t i = static_cast<int32_t>(index);
        // Bars count children and apply to the root alone. With four children and bars at 1 and 3,
        // children 0 and 3 are context, and 1 and 2 are the text to select.
        inContext = (seq.FirstBar != kNoBar && i < seq.FirstBar) || (seq.SecondBar != kNoBar && i >= seq.SecondBar);
    }
    TTextPos start = pos;
    // Moves the start to where the text really begins, so that a child's range does not open at
    // the end of the paragraph before. At the end of the text the position stays, and a child that
    // may be absent can still match nothing.
    if (!child.IsAnchor())
        StepIntoNextParagraph(f, start);
    return MatchRepeat(f, child, start, start, 0, inContext, depth, Cont([&](const TTextPos& end) {
                           if (depth == 0) {
                               // Written each time the child matches, before the following
                               // children are tried. Retries overwrite the entry, so on success
                               // the lists describe the path that matched.
                               f.ChildStart[index] = start;
                               f.ChildEnd[index] = end;
                           }
                           return MatchSequence(f, seq, index + 1, end, depth, k);
                       }));
}

void PrepareFrame(TFrame& f) {
    f.Chars = FindFormat.Chars;
    f.Pars = FindFormat.Pars;
    if (!FindFormat.StyleName.empty()) {
        const int32_t style = f.Doc.Styles ? f.Doc.Styles->IndexOfName(FindFormat.StyleName) : -1;
        f.Pars[kParStyle] = style >= 0 ? style : kUndefinedAttr;
    }
    // Both flags are computed after the style slot is filled, so that a search for a style alone
    // still checks paragraphs.
    f.SearchChars = !IsCharFormatUndefined(f.Chars);
    f.SearchPars = !IsParFormatUndefined(f.Pars);
    // MatchSequence writes these by child index, so they need one entry per child of the root
    // before the first attempt.
    f.ChildStart.assign(FindPatternRoot.Children.size(), {});
    f.ChildEnd.assign(FindPatternRoot.Children.size(), {});
    f.Body = f.Doc.BodyRange();
}

// Skips optional hyphens forward from a child's start, as matching did.
TTextPos PastOptionalHyphens(TDoc& doc, TTextPos pos, const TTextPos& end) {
    while (pos < end && pos.Offset < doc.Par(pos.Par).CharCount() && CharAt(doc, pos) == kCodeOptionalHyphen)
        ++pos.Offset;
    return pos;
}

// Tries the root at pos; on success fills the range to select.
bool TryAt(TFrame& f, const TTextPos& pos, TSearchResult& result, TFragment& whole) {
    TToken& root = FindPatternRoot;
    f.AttemptStart = pos;
    f.AttemptStory = f.Doc.StoryOfParagraph(pos.Par);
    TTextPos rootEnd;
    // The last continuation of the chain. Refusing an empty match here, not after the call, lets
    // the tokens go on and try longer lengths.
    const bool matched = MatchSequence(f, root, 0, pos, 0, Cont([&](const TTextPos& end) {
                                           // A match in which every child matched nothing is none.
                                           bool empty = true;
                                           for (size_t i = 0; i < root.Children.size() && empty; ++i)
                                               empty = f.ChildStart[i] == f.ChildEnd[i];
                                           if (empty)
                                               return false;
                                           rootEnd = end;
                                           return true;
                                       }));
    if (!matched)
        return false;
    // Index 0 exists at this point: without children the check above finds the match empty and
    // refuses it.
    const TTextPos rootStart = PastOptionalHyphens(f.Doc, f.ChildStart[0], rootEnd);
    if (!InSearchScope(f.Scope, rootStart) || !InSearchScope(f.Scope, rootEnd))
        return false;
    const int32_t n = static_cast<int32_t>(root.Children.size());
    TTextPos from = rootStart, to = rootEnd;
    // The selection runs from the start of child FirstBar to the end of child SecondBar - 1, while
    // rootStart and rootEnd keep the context as well. A bar behind the last child has no range of
    // its own, so the end of the match stands in.
    if (root.FirstBar != kNoBar)
        from = root.FirstBar >= n ? rootEnd : f.ChildStart[static_cast<size_t>(root.FirstBar)];
    if (root.SecondBar != kNoBar && root.SecondBar > 0)
        to = f.ChildEnd[static_cast<size_t>(root.SecondBar - 1)];
    if (SkipOptionalHyphens) {
        from = PastOptionalHyphens(f.Doc, from, to);
        while (to > from && to.Offset > 0) {
            TTextPos before = to;
            --before.Offset;
            if (CharAt(f.Doc, before) != kCodeOptionalHyphen)
                break;
            to = before;
        }
        // Offset 0 of a paragraph is rewritten as the end of the paragraph before.
        if (to.Offset == 0 && to.Par > from.Par) {
            --to.Par;
            to.Offset = f.Doc.Par(to.Par).CharCount();
        }
    }
    if (from >= to)
        return false;
    result.Found = true;
    result.Start = from;
    result.End = to;
    whole.Start = rootStart;
    whole.End = rootEnd;
    return true;
}

// Answers per character for the first token, when the pattern starts with
// a plain character: lets a search for a word skip the positions that cannot
// start it without trying the pattern. Null when no such filter applies.
struct TFirstCharFilter {
    uint16_t Code = 0;
    bool Exact = false;
    // One answer per UTF-16 code unit: -1 for not yet asked, 0 for cannot start a match, 1 for
    // can.
    std::vector<int8_t> Known;
};

TFirstCharFilter* FirstCharFilter(TFrame& f) {
    const TToken& root = FindPatternRoot;
    if (root.Children.empty() || root.FirstBar != kNoBar)
        return nullptr;
    const TToken& first = *root.Children[0];
    // A first token that may be absent would let a match begin with another character, so the
    // filter needs a minimum of at least 1.
    if (first.Kind != kTokenChar || first.Minimum < 1 || first.Code < 32 || f.SearchChars || f.SearchPars)
        return nullptr;
    // Loose comparison costs a collation lookup, so the answers are kept.
    static TFirstCharFilter filter;
    const bool exact = f.Exact || first.FromCaretCode;
    // The table outlives a search and is cleared when the code or the exactness differs. There is
    // one table, so a filter obtained earlier changes with it.
    if (filter.Known.empty() || filter.Code != first.Code || filter.Exact != exact) {
        filter.Known.assign(0x10000, -1);
        filter.Code = first.Code;
        filter.Exact = exact;
    }
    return &filter;
}

bool Rejects(TFrame& f, TFirstCharFilter& filter, char16_t c, int32_t par, int32_t offset) {
    // The matcher may skip an optional hyphen before the first character, so a position holding
    // one must still be tried.
    if (c == kCodeOptionalHyphen)
        return false;
    int8_t& known = filter.Known[c];
    if (known < 0)
        known = CharMatches(f.Doc, filter.Code, c, filter.Exact, par, offset) ? 1 : 0;
    return known == 0;
}

void KeepMatch(const TFrame& f, TSearchState& state, const TFragment& whole) {
    state.LastMatch = whole;
    // Also shrinks the list, so that no ranges of an earlier pattern with more children remain.
    state.ChildRanges.resize(f.ChildStart.size());
    for (size_t i = 0; i < f.ChildStart.size(); ++i)
        state.ChildRanges[i] = {f.ChildStart[i], f.ChildEnd[i]};
}

} // namespace

TSearchHooks& SearchHooks() { return g_hooks; }
void ResetSearchHooks() { InstallDefaults(g_hooks); }

void KeepResponsive() {
    // The time is noted before the hook runs, so the interval until the next call counts from the
    // start of this one.
    g_lastResponsive = TickCount();
    g_hooks.KeepResponsive();
}

// Tests go from cheap to costly: pattern codes, equality, loose classes and at last collation
// keys. Exact comparison ends after equality.
bool CharMatches(TDoc& doc, uint16_t code, char16_t c, bool exact, int32_t par, int32_t offset) {
    switch (code) {
    // Any character short of the ends of paragraphs and sections, so that
    // '?' and '*' stay within a paragraph; ^p matches those.
    case kPatAnyChar: return c != kCodeParEnd && c != kCodeSectionBreak;
    case kPatDigit: return c >= u'0' && c <= u'9';
    case kPatLetter: return c >= 32 && platform::IsLetterChar(c);
    // A letter counts as upper case when lowering changes it, so digits are neither upper nor
    // lower.
    case kPatUpper: return c >= 32 && Lowered(c) != c;
    case kPatLower: return c >= 32 && Raised(c) != c;
    case kPatFootnoteMark: return c == kCodeNoteMark && IsNoteOfKind(doc, par, offset, false);
    case kPatEndnoteMark: return c == kCodeNoteMark && IsNoteOfKind(doc, par, offset, true);
    default: break;
    }
    if (c == code)
        return true;
    if (exact)
        return false;
    const int cls = LooseClass(code);
    // Once the pattern's character has a class, the class alone decides and collation is not
    // asked.
    if (cls != 0)
        return cls == LooseClass(c);
    if (code < 32 || c < 32 || LooseClass(c) != 0)
        return false;
    return platform::LooseCharKey(code, UserTag()) == platform::LooseCharKey(c, UserTag());
}

// Both ends of a fragment belong to the scope, because the position behind a match's last
// character may equal the fragment's end. With a mode other than 0 and no fragments, nothing is in
// scope.
bool InSearchScope(const TSearchScope& scope, const TTextPos& pos) {
    if (scope.Mode == 0)
        return true;
    for (int32_t i = 0; i < scope.Fragments.Count(); ++i) {
        const TFragment fr = scope.Fragments.Item(i);
        if (pos >= fr.Start && pos <= fr.End)
            return true;
    }
    return false;
}

void NormalizePosition(const TDoc& doc, TTextPos& pos) {
    // The end of the last paragraph has no next paragraph to move to and stays as it is.
    if (pos.Offset >= doc.Par(pos.Par).CharCount() && pos.Par + 1 < doc.ParCount()) {
        ++pos.Par;
        pos.Offset = 0;
    }
}

// The caller's position is moved along: on success it stays where the matching attempt began,
// otherwise the walk has left the range and Found remains unset.
void SearchFrom(TDoc& doc, TSearchState& state, TTextPos& pos, const TTextPos& limit, TSearchResult& result,
                int32_t progressBase, bool showProgress) {
    result = {};
    TFrame f{doc, state.Scope, FindOptions.Backward, limit, FindOptions.ExactMatch};
    PrepareFrame(f);
    const bool whole = state.Scope.Mode == 0 || state.Scope.Fragments.Count() == 0;
    const int32_t firstPar = whole ? f.Body.Start.Par : state.Scope.Fragments.First().Start.Par;
    const int32_t lastPar = whole ? f.Body.End.Par : state.Scope.Fragments.Last().End.Par;
    TFirstCharFilter* filter = FirstCharFilter(f);
    while (f.Backward ? pos.Par >= firstPar : pos.Par <= lastPar) {
        if (pos.Par < 0 || pos.Par >= doc.ParCount())
            break;
        // Going backward into an empty paragraph gives offset 0 - 1 = -1, which must not be tried.
        bool tryHere = pos.Offset >= 0;
        if (filter && tryHere) {
            TPar& par = doc.Par(pos.Par);
            if (!(par.Flags & TPar::kWideTextValid) || !par.WideText())
                par.BuildWideText();
            const int32_t count = par.CharCount();
            if (!f.Backward) {
                const TMemory* wide = par.WideText();
                const uint8_t* units = wide ? wide->Data() : nullptr;
                const int32_t unitCount = wide ? std::min(count, wide->Size() / 2) : 0;
                const int8_t* known = filter->Known.data();
                int32_t o = pos.Offset;
                for (; o < unitCount; ++o) {
                    // Each unit is put together from two bytes, the low one first: 0x41 and 0x00
                    // give the letter A.
                    const char16_t c = static_cast<char16_t>(units[2 * o] | units[2 * o + 1] << 8);
                    const int8_t answer = known[c];
                    if (answer == 0 && c != kCodeOptionalHyphen)
                        continue;
                    // An answer not known yet is worked out and stored by Rejects, so the next
                    // occurrence of the character takes the short path above.
                    if (answer == 1 || !Rejects(f, *filter, c, pos.Par, o))
                        break;
                }
                pos.Offset = o;
                if (pos.Offset >= count) {
                    // No character left in this paragraph can start a match. Moving to the last
                    // one makes the code below go on to the next paragraph.
                    pos.Offset = std::max(0, count - 1);
                    tryHere = false;
                }
            } else if (pos.Offset < count) {
                tryHere = !Rejects(f, *filter, par.WideChar(pos.Offset), pos.Par, pos.Offset);
            }
        }
        TFragment match;
        if (tryHere && TryAt(f, pos, result, match)) {
            KeepMatch(f, state, match);
            return;
        }
        result = {};
        if (!f.Backward) {
            if (pos.Offset < doc.Par(pos.Par).CharCount() - 1) {
                ++pos.Offset;
                continue;
            }
            ++pos.Par;
            pos.Offset = 0;
            g_hooks.UpdateProgress(pos.Par - firstPar);
        } else {
            if (--pos.Offset >= 0)
                continue;
            if (--pos.Par < 0)
                break;
            pos.Offset = doc.Par(pos.Par).CharCount() - 1;
            // Backward progress counts down from the base: with base 100, first paragraph 10 and
            // current paragraph 40 it reports 70.
            if (showProgress)
                g_hooks.UpdateProgress(progressBase - (pos.Par - firstPar));
        }
    }
}

bool MatchAt(TDoc& doc, TSearchState& state, const TTextPos& start, TSearchResult& result) {
    result = {};
    // The option for backward searching is left out on purpose of the frame: with Backward false,
    // the empty limit is not consulted.
    TFrame f{doc, state.Scope, false, {}, FindOptions.ExactMatch};
    PrepareFrame(f);
    TFragment whole;
    // A failed attempt leaves the last match and the child ranges in the state as they were.
    if (!TryAt(f, start, result, whole))
        return false;
    KeepMatch(f, state, whole);
    return true;
}
