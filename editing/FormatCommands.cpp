/*
 * Changes character and paragraph formats and applies styles, over a range, a set of fragments or
 * the selection. The stepping, brush, reset and style commands work out formats and pass them to
 * FormatFont and FormatParagraphs, which alone here build undo steps: each step is carried out by
 * its own Redo and then given to the operation in progress. A slot holding kUndefinedAttr means
 * "leave as it is" throughout, and that is how a command limits what it touches. CurCharFormat,
 * together with the pending-format flag, carries a change made at a bare caret over to later
 * calls.
 */
#include "editing/FormatCommands.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "editing/FormatSteps.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/UndoServices.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A highlight value that FormatFont turns into an undefined slot, so that it counts as no change.
constexpr int32_t kNoHighlightChange = static_cast<int32_t>(0xFE000000u);

bool IsBareCaret(const TCompoundFragment& work) { return work.Count() == 1 && IsFragmentEmpty(work.First()); }

// The fragments a command works on: the range when given, else the
// fragments, else the document's selection; normalised. A bare caret of a
// selection stands at the document's caret.
void WorkFragments(const TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                   TCompoundFragment& work) {
    if (range) {
        work.SetCount(1);
        work.SetItem(0, *range);
    } else {
        // Works on a copy, so a command can widen or replace fragments without altering the
        // caller's set or the selection. Fragments passed in that are only a bare caret are moved
        // to the document's caret as well.
        work.Assign(fragments ? *fragments : doc.Selection);
        if (IsBareCaret(work))
            work.SetItem(0, TFragment{doc.Caret, doc.Caret});
    }
    work.Normalize();
}


// Formatting moves no text, so selection and caret are handed on as they stand.
void HandOverSelection(TDoc& doc) {
    TPostActions& latest = doc.LatestPostActions();
    latest.Selection.Assign(doc.Selection);
    latest.Caret = doc.Caret;
    doc.MergePostActions();
}

TFragment Range(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset) {
    TFragment f;
    MakeFragment(startPar, startOffset, endPar, endOffset, f);
    return f;
}

// A fragment may end in the paragraph after the last one: with 5 paragraphs, an end in paragraph 5
// gives 4 here.
int32_t LastPar(const TDoc& doc, const TFragment& f) { return std::min(f.End.Par, doc.ParCount() - 1); }

// --- Paragraph formats ----------------------------------------------------------

// The (slot, value) pairs that give the paragraph the requested format.
std::vector<int32_t> ParagraphPairs(const TParFormat& current, const TParFormat& format) {
    std::vector<int32_t> pairs;
    const bool first = format[kParFirstIndent] != kUndefinedAttr;
    const bool left = format[kParLeftIndent] != kUndefinedAttr;
    // The first-line indent is relative to the left indent, so giving one alone may move the
    // other. With left 500 and first -200 the leftmost edge is at 300. Giving first -300 makes
    // left 600, and the edge stays at 300; giving left 400 instead also makes left 600, which puts
    // the edge at 400. When both are given, both are taken as they are.
    if (first || left) {
        const int32_t f0 = current[kParFirstIndent];
        const int32_t l0 = current[kParLeftIndent];
        int32_t f = f0, l = l0;
        if (first && left) {
            f = format[kParFirstIndent];
            l = format[kParLeftIndent];
        } else if (first) {
            // The leftmost edge of the paragraph stays where it was.
            f = format[kParFirstIndent];
            l = l0 + std::min(f0, 0) - std::min(f, 0);
        } else {
            // The given value places the leftmost edge; a hanging indent is kept.
            l = format[kParLeftIndent] - std::min(f0, 0);
        }
        // Values that are already right give no pair, so a paragraph that would not change gets no
        // record in the undo step.
        if (f != f0)
            pairs.insert(pairs.end(), {kParFirstIndent, f});
        if (l != l0)
            pairs.insert(pairs.end(), {kParLeftIndent, l});
    }
    for (int slot = kParLineSpacing; slot < kParSlotCount; ++slot)
        if (format[slot] != kUndefinedAttr && format[slot] != current[slot])
            pairs.insert(pairs.end(), {slot, format[slot]});
    return pairs;
}

// --- Character formats ------------------------------------------------------------

// Of two attributes that exclude each other the higher slot wins; a set
// attribute turns its partners off.
void ResolveExclusiveAttributes(TCharFormat& f) {
    // Going downward makes the higher slot win: it sets its partner to 0 before the loop reaches
    // that partner, which is then passed over. The partner becomes 0 and not undefined, so the
    // attribute is also switched off in text that already has it. Shadow and outline may stand
    // together.
    for (int slot = kCharSlotCount - 1; slot >= 0; --slot) {
        if (f[slot] <= 0)
            continue;
        switch (slot) {
        case kCharStrikeout: f[kCharDoubleStrikeout] = 0; break;
        case kCharDoubleStrikeout: f[kCharStrikeout] = 0; break;
        case kCharSmallCaps: f[kCharAllCaps] = 0; break;
        case kCharAllCaps: f[kCharSmallCaps] = 0; break;
        case kCharShadow:
        case kCharOutline:
            f[kCharEmboss] = 0;
            f[kCharEngrave] = 0;
            break;
        case kCharEmboss:
            f[kCharShadow] = f[kCharOutline] = f[kCharEngrave] = 0;
            break;
        case kCharEngrave:
            f[kCharShadow] = f[kCharOutline] = f[kCharEmboss] = 0;
            break;
        default: break;
        }
    }
}

// Font values are compared by face alone, so two fonts that differ only in character set count as
// equal.
bool SlotValuesDiffer(int slot, int32_t a, int32_t b) {
    if (slot == kCharFont)
        return FontFaceOf(a) != FontFaceOf(b);
    return a != b;
}

// Whether applying the format to [from, to) of the paragraph changes any
// character: a font of the new face in another character set stays.
bool PieceChanges(TDoc& doc, int32_t p, int32_t from, int32_t to, const TCharFormat& format) {
    TPar& par = doc.Par(p);
    par.Normalize();
    // The stream holds only changes of attributes, so the walk has to begin at the start of the
    // paragraph with the document's default, even when the piece starts further on.
    TCharFormat current = doc.DefaultCharFormat;
    bool changes = false;
    auto check = [&] {
        for (int slot = 0; slot < kCharSlotCount && !changes; ++slot)
            if (format[slot] != kUndefinedAttr && SlotValuesDiffer(slot, current[slot], format[slot]))
                changes = true;
    };
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    int32_t index = 0;
    while (walker.Next(e) && !changes && index < to) {
        if (e.IsItem && IsZeroWidthKind(e.Kind)) {
            if (IsAttributeKind(e.Kind)) {
                current[e.Kind] = static_cast<int32_t>(e.Value);
            }
            continue;
        }
        const int32_t chars = e.IsItem ? 1 : e.Length;
        // A run counts as soon as it reaches past the start of the piece. With from 5, a run over
        // 0 to 4 is passed over and one over 4 to 7 is checked.
        if (index + chars > from)
            check();
        index += chars;
    }
    return changes;
}

bool RangeChanges(TDoc& doc, const TFragment& f, const TCharFormat& format) {
    for (int32_t p = f.Start.Par; p <= LastPar(doc, f); ++p) {
        const int32_t count = doc.Par(p).CharCount();
        const int32_t from = p == f.Start.Par ? f.Start.Offset : 0;
        // When the fragment ends behind the last paragraph, no paragraph equals End.Par and the
        // last one is taken in full.
        const int32_t to = p == f.End.Par ? std::min(f.End.Offset, count) : count;
        if (from < to && PieceChanges(doc, p, from, to, format))
            return true;
    }
    return false;
}

// --- Stepping character attributes ---------------------------------------------

int32_t SteppedValue(int32_t slot, int32_t step, int32_t v) {
    int32_t result = v;
    if (slot == kCharSize) {
        const std::vector<int32_t>& sizes = Options().General.FontSizes;
        // For sizes, -2000 and 2000 move to the next smaller or larger size of the list, values
        // between them are added, and a larger value is a percentage plus 2000: step 2150 on size
        // 24 gives 36. The loops keep the last hit, so the list has to be in ascending order; from
        // 20 in 16, 20, 24 they give 16 or 24. With no further size in the list, the value stays.
        if (step == -2000) {
            for (int32_t s : sizes)
                if (s < v)
                    result = s;
        } else if (step == 2000) {
            for (auto it = sizes.rbegin(); it != sizes.rend(); ++it)
                if (*it > v)
                    result = *it;
        } else if (step >= -1999 && step <= 1999) {
            result = v + step;
        } else {
            result = MulDiv(v, step - 2000, 100);
        }
        return std::clamp(result, 2, 2000);
    }
    if (slot == kCharSpacing)
        return std::clamp(MulDiv(v, 1, 2) * 2 + step, -20000, 20000);
    return std::clamp(v + step, -1000, 1000);
}

// The runs of a paragraph piece over which one slot keeps its value.
struct TSlotRun {
    // Character offsets within the paragraph, To exclusive.
    int32_t From, To, Value;
};

std::vector<TSlotRun> SlotRuns(TDoc& doc, int32_t p, int32_t from, int32_t to, int32_t slot) {
    TPar& par = doc.Par(p);
    par.Normalize();
    std::vector<TSlotRun> runs;
    // As in PieceChanges, the value is followed from the start of the paragraph, and only what
    // lies in [from, to) becomes a run. With from 3, to 10, size 20 up to offset 5 and 24 after
    // it, the runs are 3 to 5 with 20 and 5 to 10 with 24.
    int32_t value = doc.DefaultCharFormat[slot];
    int32_t runStart = from;
    int32_t index = 0;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e) && index < to) {
        if (e.IsItem && IsZeroWidthKind(e.Kind)) {
            if (e.Kind != slot || static_cast<int32_t>(e.Value) == value)
                continue;
            // A change of value before or at the start of the run closes nothing; it only replaces
            // the value the run will have.
            if (index > runStart) {
                runs.push_back({runStart, index, value});
                runStart = index;
            }
            value = static_cast<int32_t>(e.Value);
            continue;
        }
        index += e.IsItem ? 1 : e.Length;
        runStart = std::max(runStart, from);
    }
    const int32_t end = std::min(to, index);
    if (end > runStart)
        runs.push_back({runStart, end, value});
    return runs;
}

// --- Styles -------------------------------------------------------------------------

TFieldInfo InfoOfMark(const TDoc& doc, uint32_t handle) { return doc.Fields.Info(static_cast<TObjectHandle>(handle)); }

bool IsHyperlinkMark(const TFieldInfo& info) { return info.Kind == kFieldOrdinary && info.Type == kFieldTypeHyperlink; }
bool IsTocMark(const TFieldInfo& info) { return info.Kind == kFieldOrdinary && info.Type == kFieldTypeTOC; }
bool IsNoteMark(const TFieldInfo& info) { return info.Kind == kFieldNoteReference || info.Kind == kFieldNoteMark; }

// What surrounds the text: counted up at start items, down at end items.
struct TMarkDepths {
    int32_t Links = 0;
    int32_t Tocs = 0;
    int32_t Notes = 0;
    // A hyperlink inside a table of contents does not count as a link, so a style's colour and
    // underline do reach it.
    bool InLink() const { return Links > 0 && Tocs <= 0; }
    bool InNote() const { return Notes > 0; }
};

TMarkDepths DepthsAt(TDoc& doc, int32_t par) {
    TMarkDepths d;
    // Nothing can be open before the first paragraph.
    if (par <= 0)
        return d;
    const TTextPos pos{par, 0, 0, 0};
    const TFieldTypeSet none;
    // The lookups tell only whether a mark is there, so a depth starts at 0 or 1 even where marks
    // are nested.
    if (doc.MarkAtPosition(pos, nullptr, none, kFieldTypeHyperlink, kFieldOrdinary) != kNoObject)
        d.Links = 1;
    if (doc.MarkAtPosition(pos, nullptr, none, kFieldTypeTOC, kFieldOrdinary) != kNoObject)
        d.Tocs = 1;
    if (doc.MarkAtPosition(pos, nullptr, none, 255, kFieldNoteReference) != kNoObject ||
        doc.MarkAtPosition(pos, nullptr, none, 255, kFieldNoteMark) != kNoObject)
        d.Notes = 1;
    return d;
}

// Which character slots take more than one value over the paragraph's text;
// single spaces and the paragraph mark do not count.
std::array<bool, kCharSlotCount> VaryingSlots(TDoc& doc, TPar& par) {
    std::array<bool, kCharSlotCount> varies{};
    TCharFormat current = doc.DefaultCharFormat;
    TCharFormat first{};
    bool haveFirst = false;
    // Leaves out the paragraph mark, which is the last character.
    const int32_t last = par.CharCount() - 1;
    int32_t index = 0;
    // Each run is compared with the first one only; that is enough, since any second value differs
    // from the first.
    auto seeRun = [&] {
        if (!haveFirst) {
            first = current;
            haveFirst = true;
            return;
        }
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (SlotValuesDiffer(slot, first[slot], current[slot]))
                varies[static_cast<size_t>(slot)] = true;
    };
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (e.IsItem && IsZeroWidthKind(e.Kind)) {
            if (IsAttributeKind(e.Kind))
                current[e.Kind] = static_cast<int32_t>(e.Value);
            continue;
        }
        if (e.IsItem) {
            if (index < last)
                seeRun();
            ++index;
            continue;
        }
        const int32_t chars = std::min(e.Length, last - index);
        // A plain space between two bold words therefore does not make bold a varying slot.
        const bool singleSpace = chars == 1 && par.Stream.Data()[e.Offset] == ' ';
        if (chars > 0 && !singleSpace)
            seeRun();
        index += e.Length;
    }
    return varies;
}

// A stretch of one paragraph with the same link and note state throughout; To is exclusive.
struct TStatePiece {
    int32_t From, To;
    bool InLink, InNote;
};

// The paragraph cut where a hyperlink or a note reference or number starts or
// ends; the depths carry on into the next paragraph.
std::vector<TStatePiece> StatePieces(TPar& par, TMarkDepths& depths) {
    std::vector<TStatePiece> pieces;
    int32_t pieceStart = 0;
    bool link = depths.InLink(), note = depths.InNote();
    int32_t index = 0;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    while (walker.Next(e)) {
        if (e.IsItem && IsRangeMarkKind(e.Kind)) {
            const TFieldInfo info = InfoOfMark(*par.Document, e.Value);
            const int32_t delta = e.Kind == kItemRangeStart ? 1 : -1;
            if (IsHyperlinkMark(info))
                depths.Links = std::max(0, depths.Links + delta);
            else if (IsTocMark(info))
                depths.Tocs = std::max(0, depths.Tocs + delta);
            else if (IsNoteMark(info))
                depths.Notes = std::max(0, depths.Notes + delta);
            else
                continue;
            // A mark that leaves both states as they were, such as a nested link, cuts nothing.
            // Where one link ends and another starts at the same offset, the test for length keeps
            // an empty piece out.
            if (depths.InLink() != link || depths.InNote() != note) {
                if (index > pieceStart)
                    pieces.push_back({pieceStart, index, link, note});
                pieceStart = index;
                link = depths.InLink();
                note = depths.InNote();
            }
            continue;
        }
        if (e.IsItem && IsZeroWidthKind(e.Kind))
            continue;
        index += e.IsItem ? 1 : e.Length;
    }
    // The rest of the paragraph is the last piece, so the pieces cover it without gaps.
    if (index > pieceStart)
        pieces.push_back({pieceStart, index, link, note});
    return pieces;
}

} // namespace

// --- FormatParagraphs ---------------------------------------------------------------

void FormatParagraphs(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                      const TParFormat& format) {
    if (IsParFormatUndefined(format))
        return;
    TCompoundFragment work;
    WorkFragments(doc, fragments, range, work);
    for (int32_t i = 0; i < work.Count(); ++i) {
        const TFragment f = work.Item(i);
        doc.MarkParagraphDirty(f.Start.Par);
        // One step per fragment, with a record for each paragraph that changes.
        auto step = std::make_unique<TFormatParsOperation>(doc);
        for (int32_t p = f.Start.Par; p <= LastPar(doc, f); ++p) {
            const std::vector<int32_t> pairs = ParagraphPairs(doc.Par(p).Format, format);
            // AddRecord takes the number of pairs, which is half the number of values.
            if (!pairs.empty())
                step->AddRecord(p, pairs.data(), static_cast<int32_t>(pairs.size() / 2));
        }
        // A fragment that already has the format adds nothing to undo.
        if (step->IsEmpty())
            continue;
        // Redo makes the change itself, so doing the command and redoing it run the same code. The
        // step is handed over only afterwards, as the move gives it away.
        step->Redo();
        AddSubOperation(doc, std::move(step));
    }
    HandOverSelection(doc);
}

// --- FormatFont ---------------------------------------------------------------------

namespace {

// The default takes no notice of the language and uses the document's own word division.
void InstallDefaults(TFormatWordServices& services) {
    services.WordAtInLanguage = [](TDoc& doc, const TTextPos& pos, int32_t, TTextSpan& span) { doc.WordAt(pos, span); };
}

} // namespace

// Made at first use and shared by all callers, who get a reference through which the routine can
// be replaced; ResetFormatWordServices puts the default back.
TFormatWordServices& FormatWordServices() {
    static TFormatWordServices services = [] {
        TFormatWordServices s;
        InstallDefaults(s);
        return s;
    }();
    return services;
}

void ResetFormatWordServices() { InstallDefaults(FormatWordServices()); }

void FormatFont(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                const TCharFormat& format, uint8_t flags) {
    // A copy, because exclusive attributes and pending slots are filled in below.
    TCharFormat f = format;
    if (f[kCharHighlight] == kNoHighlightChange)
        f[kCharHighlight] = kUndefinedAttr;
    if (IsCharFormatUndefined(f))
        return;
    ResolveExclusiveAttributes(f);
    TCompoundFragment work;
    WorkFragments(doc, fragments, range, work);
    // A bare caret formats the word around it ("FmtWithoutSel", or while the
    // language is changed), or the mark of an empty paragraph.
    if (IsBareCaret(work) && (Options().FmtWithoutSel || doc.Flag(kFlagChangingLanguage))) {
        const TTextPos caret = work.First().Start;
        // Text taking a language is split into words by that language's rules.
        TTextSpan word;
        if (f[kCharLanguage] != kUndefinedAttr)
            FormatWordServices().WordAtInLanguage(doc, caret, f[kCharLanguage], word);
        else
            doc.WordAt(caret, word);
        const int32_t wordStart = word.Pos.Offset;
        const int32_t wordEnd = wordStart + word.Length;
        // While the language is changed, a caret at either edge of the word counts as inside it.
        // For a word over offsets 4 to 9, a caret at 4 formats the word in that case, but
        // otherwise only a caret at 5 to 8 does.
        const bool anywhere = doc.Flag(kFlagChangingLanguage) && f[kCharLanguage] != kUndefinedAttr;
        const bool inside = word.Length > 0 && (anywhere ? caret.Offset >= wordStart && caret.Offset <= wordEnd
                                                         : caret.Offset > wordStart && caret.Offset < wordEnd);
        if (inside)
            work.SetItem(0, Range(caret.Par, wordStart, caret.Par, wordEnd));
        else if (doc.Par(caret.Par).CharCount() <= 1)
            work.SetItem(0, Range(caret.Par, 0, caret.Par, 1));
    }
    // Still a bare caret: only the format that typing will use changes.
    if (IsBareCaret(work)) {
        // The text is untouched, so there is no undo step here and no selection to hand over.
        for (int slot = 0; slot < kCharSlotCount; ++slot)
            if (f[slot] != kUndefinedAttr)
                doc.CurCharFormat[slot] = f[slot];
        if (doc.Flag(kFlagPagesLaidOut))
            doc.SetFlag(kFlagPendingFormatChanged, true);
        return;
    }
    // What an earlier change at the caret set fills the slots this format
    // leaves open; each fragment that changes gets a step of its own.
    if (doc.Flag(kFlagPendingFormatChanged))
        FillUndefinedCharAttrs(f, doc.CurCharFormat);
    for (int32_t i = 0; i < work.Count(); ++i) {
        const TFragment fragment = work.Item(i);
        // Fragments that are empty or already look as asked make no step, which keeps undo free of
        // steps without effect.
        if (IsFragmentEmpty(fragment) || !RangeChanges(doc, fragment, f))
            continue;
        auto step = std::make_unique<TFormatFontOperation>(doc);
        step->StartParagraph = fragment.Start.Par;
        step->StartOffset = fragment.Start.Offset;
        step->EndParagraph = LastPar(doc, fragment);
        // A fragment that ends behind the last paragraph is cut to that paragraph's full length,
        // so the step names only paragraphs that exist.
        step->EndOffset = fragment.End.Par > step->EndParagraph ? doc.Par(step->EndParagraph).CharCount()
                                                                : fragment.End.Offset;
        step->NewFormat = f;
        step->Redo();
        AddSubOperation(doc, std::move(step));
    }
    TPostActions& latest = doc.LatestPostActions();
    // With this flag, the selection handed on is empty; the caret is handed on in either case.
    if (flags & kFormatFontEmptySelection)
        latest.Selection.Clear();
    else
        latest.Selection.Assign(doc.Selection);
    latest.Caret = doc.Caret;
    doc.MergePostActions();
}

// --- StepFontAttribute --------------------------------------------------------------

void StepFontAttribute(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range, int32_t slot,
                       int32_t step) {
    if (slot < 0 || slot >= kCharSlotCount)
        return;
    // Every slot but the stepped one stays undefined, so the other attributes are not touched.
    TCharFormat f;
    ResetCharFormat(f);
    TCompoundFragment work;
    WorkFragments(doc, fragments, range, work);
    // A defined value serves as the one starting value for all the text; an undefined one makes
    // each run start from its own.
    const int32_t pending = doc.CurCharFormat[slot];
    if (IsBareCaret(work)) {
        // With no current value at the caret, there is nothing to step from.
        if (pending == kUndefinedAttr)
            return;
        f[slot] = SteppedValue(slot, step, pending);
        FormatFont(doc, &work, nullptr, f, 0);
        return;
    }
    for (int32_t i = 0; i < work.Count(); ++i) {
        const TFragment fragment = work.Item(i);
        if (pending != kUndefinedAttr) {
            f[slot] = SteppedValue(slot, step, pending);
            // When the step leads nowhere, as at the largest size, the new value equals the
            // current one; its slot is then cleared and FormatFont returns at once.
            TCharFormat g = f;
            for (int s = 0; s < kCharSlotCount; ++s)
                if (g[s] == doc.CurCharFormat[s])
                    g[s] = kUndefinedAttr;
            FormatFont(doc, nullptr, &fragment, g, 0);
            continue;
        }
        for (int32_t p = fragment.Start.Par; p <= LastPar(doc, fragment); ++p) {
            const int32_t count = doc.Par(p).CharCount();
            const int32_t from = p == fragment.Start.Par ? fragment.Start.Offset : 0;
            const int32_t to = p == fragment.End.Par ? std::min(fragment.End.Offset, count) : count;
            if (from >= to)
                continue;
            // The runs are all found before the first is formatted, and formatting moves no
            // characters, so their offsets stay right. With a step of 2, runs of size 20 and 24
            // become 22 and 26 and keep their difference.
            for (const TSlotRun& run : SlotRuns(doc, p, from, to, slot)) {
                TCharFormat g = f;
                g[slot] = SteppedValue(slot, step, run.Value);
                const TFragment r = Range(p, run.From, p, run.To);
                FormatFont(doc, nullptr, &r, g, 0);
            }
        }
    }
}

// --- ApplyFormatBrush ----------------------------------------------------------------

void ApplyFormatBrush(TDoc& doc, const TCharFormat& charFormat, const TParFormat& parFormat,
                      const std::string& styleName) {
    // A null result is allowed: WorkFragments then falls back to the selection.
    const std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    // A style the document has is applied in full and alone, and the two formats are ignored. An
    // unknown name falls through to them.
    if (!styleName.empty() && doc.Styles) {
        const int32_t index = doc.Styles->IndexOfName(styleName);
        if (index >= 0) {
            ApplyStyle(doc, fragments.get(), nullptr, index, true, nullptr, nullptr);
            return;
        }
    }
    FormatFont(doc, &doc.Selection, nullptr, charFormat, 0);
    if (!IsParFormatUndefined(parFormat))
        FormatParagraphs(doc, fragments.get(), nullptr, parFormat);
}

// --- ResetToStyleFormat ---------------------------------------------------------------

void ResetToStyleFormat(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                        bool characters) {
    if (!doc.Styles)
        return;
    TCompoundFragment work;
    WorkFragments(doc, fragments, range, work);
    // Takes the style from the first paragraph of the run, so callers have to pass runs whose
    // paragraphs share one style.
    auto apply = [&](const TFragment& run) {
        const int32_t index = doc.Par(run.Start.Par).Format[kParStyle];
        if (!doc.Styles->ValidIndex(index))
            return;
        TCharFormat c;
        TParFormat p;
        (*doc.Styles)[index].EffectiveFormats(&c, &p, kEffectiveListIndents);
        if (characters)
            FormatFont(doc, nullptr, &run, c, 0);
        else
            FormatParagraphs(doc, nullptr, &run, p);
    };
    for (int32_t i = 0; i < work.Count(); ++i) {
        const TFragment f = work.Item(i);
        const int32_t last = LastPar(doc, f);
        if (f.Start.Par >= last) {
            apply(f);
            continue;
        }
        int32_t runStart = f.Start.Par;
        // Goes one past the last paragraph so that the final run is closed too; the test of p
        // comes first, so that paragraph is never read. With styles A, A, B in paragraphs 2 to 4,
        // the run 2 to 3 is applied at p = 4 and paragraph 4 at p = 5.
        for (int32_t p = f.Start.Par + 1; p <= last + 1; ++p) {
            if (p <= last && doc.Par(p).Format[kParStyle] == doc.Par(runStart).Format[kParStyle])
                continue;
            const int32_t endPar = p - 1;
            // Only the outer runs keep the fragment's own start and end; a limit between two runs
            // falls on whole paragraphs.
            const TTextPos start = runStart == f.Start.Par ? f.Start : TTextPos{runStart, 0, 0, 0};
            const TTextPos end = endPar == last && endPar == f.End.Par
                                     ? f.End
                                     : TTextPos{endPar, doc.Par(endPar).CharCount(), 0, 0};
            apply(TFragment{start, end});
            runStart = p;
        }
    }
}

// --- StepParagraphAttribute -----------------------------------------------------------

namespace {

// Kinds go in pairs, less and more: 0 and 1 for indents, 2 and 3 for space before, 4 and 5 for
// space after, and the rest for list levels. Paragraphs that agree here can be stepped together
// from one starting value.
bool SameKindAttribute(const TParFormat& a, const TParFormat& b, int32_t kind) {
    switch (kind) {
    case 0:
    case 1: return a[kParFirstIndent] == b[kParFirstIndent] && a[kParLeftIndent] == b[kParLeftIndent];
    case 2:
    case 3: return a[kParSpaceBefore] == b[kParSpaceBefore];
    case 4:
    case 5: return a[kParSpaceAfter] == b[kParSpaceAfter];
    default: return a[kParList] == b[kParList] && a[kParListLevel] == b[kParListLevel];
    }
}

// Automatic space goes straight to 0; a number loses 60 but stops at 0, so 100 gives 40 and 40
// gives 0.
int32_t LessSpace(int32_t v) { return v == kAutoParSpace ? 0 : std::max(0, v - 60); }

// The indents a paragraph moved to another list level takes: those of every
// other paragraph already there when they all agree, else the level's own.
void IndentsForLevel(TDoc& doc, TAutoListHandle list, int32_t level, int32_t first, int32_t last,
                     TParFormat& format) {
    bool found = false, agree = true;
    int32_t f = 0, l = 0;
    for (int32_t p = 0; p < doc.ParCount() && agree; ++p) {
        // The paragraphs being moved are left out, as their indents still belong to the old level.
        if (p >= first && p <= last)
            continue;
        const TParFormat& pf = doc.Par(p).Format;
        if (pf[kParList] != list || pf[kParListLevel] != level)
            continue;
        if (!found) {
            f = pf[kParFirstIndent];
            l = pf[kParLeftIndent];
            found = true;
        } else if (pf[kParFirstIndent] != f || pf[kParLeftIndent] != l) {
            agree = false;
        }
    }
    if (found && agree) {
        format[kParFirstIndent] = f;
        format[kParLeftIndent] = l;
        return;
    }
    const TAutoList* def = doc.Lists.Get(list);
    const TListLevel* levelDef = def ? def->UsedLevel(level) : nullptr;
    // Without a definition both indents stay undefined, so the paragraphs keep theirs.
    if (!levelDef)
        return;
    format[kParFirstIndent] = levelDef->LevelParFormat[kParFirstIndent];
    format[kParLeftIndent] = levelDef->LevelParFormat[kParLeftIndent];
}

} // namespace

void StepParagraphAttribute(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                            int32_t kind, int32_t amount) {
    if (kind < 0 || kind > 7)
        return;
    TCompoundFragment work;
    WorkFragments(doc, fragments, range, work);
    struct TGroup {
        // Both paragraphs belong to the group.
        int32_t First, Last;
    };
    for (int32_t i = 0; i < work.Count(); ++i) {
        const TFragment f = work.Item(i);
        const int32_t last = LastPar(doc, f);
        std::vector<TGroup> groups;
        for (int32_t p = f.Start.Par; p <= last; ++p) {
            // Indents and spacing are limited by the section's page size, so a group of these
            // kinds may not run across a section start. List levels have no such limit.
            const bool startsSection = kind <= 5 && p > 0 && &doc.SectionOfParagraph(p) != &doc.SectionOfParagraph(p - 1);
            if (groups.empty() || startsSection ||
                !SameKindAttribute(doc.Par(groups.back().First).Format, doc.Par(p).Format, kind))
                groups.push_back({p, p});
            else
                groups.back().Last = p;
        }
        for (const TGroup& g : groups) {
            // Stands for the whole group, whose paragraphs all have the same value for this kind.
            const TParFormat& first = doc.Par(g.First).Format;
            const TPageParams& page = doc.FirstSectionOfSequence(g.First).PageParams;
            const int32_t w = page.TextWidth;
            // Growing space stops at four tenths of the page height: 6400 for a height of 16000.
            const int32_t roomLimit = page.PageHeight * 4 / 10;
            TParFormat format;
            ResetParFormat(format);
            const TFragment groupRange = Range(g.First, 0, g.Last, doc.Par(g.Last).CharCount());
            switch (kind) {
            case 0: {
                const int32_t fi = first[kParFirstIndent];
                int32_t l = first[kParLeftIndent] + amount;
                // A hanging first line must not pass the margin. With first -300, left 400 and
                // amount -200, the sum of 200 is raised to 300 and the edge lands at 0.
                l = std::max(l, fi < 0 ? -fi : 0);
                l = std::min(l, w);
                // Both indents are given, although only the left one moves, so that ParagraphPairs
                // takes them as they are instead of working one out from the other.
                format[kParFirstIndent] = fi;
                format[kParLeftIndent] = l;
                break;
            }
            case 1: {
                // The left indent moves while the first line stays in place. With left 400, first
                // 0 and amount 200, left becomes 600 and first -200, so the first line still
                // starts at 400.
                const int32_t edge = first[kParLeftIndent] + first[kParFirstIndent];
                const int32_t l = std::clamp(first[kParLeftIndent] + amount, 0, std::max(w, 0));
                format[kParFirstIndent] = edge - l;
                format[kParLeftIndent] = l;
                break;
            }
            case 2: format[kParSpaceBefore] = LessSpace(first[kParSpaceBefore]); break;
            case 3: {
                const int32_t v = first[kParSpaceBefore];
                // Automatic space has no number to add to and becomes 340; other values grow by 60
                // up to the limit.
                format[kParSpaceBefore] = v == kAutoParSpace ? 340 : std::min(roomLimit, v + 60);
                break;
            }
            case 4: format[kParSpaceAfter] = LessSpace(first[kParSpaceAfter]); break;
            case 5: {
                const int32_t v = first[kParSpaceAfter];
                format[kParSpaceAfter] = v == kAutoParSpace ? std::min(roomLimit, 340) : std::min(roomLimit, v + 60);
                break;
            }
            default: {
                const TAutoListHandle list = first[kParList];
                const int32_t level = first[kParListLevel];
                const TAutoList* def = list != kNoAutoList && list != kUndefinedAttr ? doc.Lists.Get(list) : nullptr;
                // Levels run from 0 to 8. A group without a list of several levels, or already at
                // the end it would move towards, is left alone: continue goes to the next group
                // and skips the formatting below.
                if (!def || def->IsSingleLevel() || (kind == 6 && level <= 0) || (kind == 7 && level >= 8))
                    continue;
                const int32_t delta = kind == 6 ? -1 : 1;
                const int32_t styleIndex = first[kParStyle];
                // When the style itself carries the list, the level belongs to the style, so the
                // group takes the style of the neighbouring level. If there is none, the group
                // stays as it is.
                if (doc.Styles && doc.Styles->ValidIndex(styleIndex) && (*doc.Styles)[styleIndex].HasList()) {
                    const TStyle& style = (*doc.Styles)[styleIndex];
                    const int32_t target = doc.Styles->IndexOfListLevel(style.ParFormat[kParList],
                                                                        style.ParFormat[kParListLevel] + delta);
                    if (target >= 0)
                        ApplyStyle(doc, nullptr, &groupRange, target, true, nullptr, nullptr);
                    continue;
                }
                format[kParListLevel] = level + delta;
                IndentsForLevel(doc, list, level + delta, g.First, g.Last, format);
                break;
            }
            }
            FormatParagraphs(doc, nullptr, &groupRange, format);
        }
    }
}

// --- ApplyStyle --------------------------------------------------------------------------

void ApplyStyle(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range, int32_t styleIndex,
                bool full, const TCharFormat* charFormat, const TParFormat* parFormat) {
    if (!doc.Styles || !doc.Styles->ValidIndex(styleIndex))
        return;
    TCompoundFragment work;
    WorkFragments(doc, fragments, range, work);
    const int32_t mainCount = doc.StoryCounts[kStoryMain];
    // Shown only for work that starts at the document's first paragraph.
    const bool progress = doc.Flag(kFlagStyleProgress) && work.First().Start.Par == 0;
    if (progress)
        UndoServices().StartProgress(mainCount, "Performing apply style ...");
    // In full: a holds only the slots the style itself defines, b and p are
    // its complete formats.
    const TStyle& style = (*doc.Styles)[styleIndex];
    TCharFormat a, b;
    TParFormat p;
    if (full) {
        style.EffectiveFormats(&a, nullptr, kEffectiveFromUndefined);
        style.EffectiveFormats(&b, nullptr, 0);
        style.EffectiveFormats(nullptr, &p, kEffectiveListIndents);
        // A format given by the caller replaces the style's values, but a still comes from the
        // style and decides which varying slots are overwritten.
        if (charFormat)
            b = *charFormat;
        if (parFormat)
            p = *parFormat;
        // With the flag set, FormatFont would fill the slots left open below from the typing
        // format, and links and notes would lose what is being kept for them.
        doc.SetFlag(kFlagPendingFormatChanged, false);
    }
    // The style index goes with the paragraph format, given or not.
    p[kParStyle] = styleIndex;
    // In full, character formats go piece by piece: links keep their colour
    // and underline, note marks their script, and a slot that varies within
    // the paragraph keeps varying unless the style defines it.
    int32_t done = 0;
    for (int32_t i = 0; i < work.Count(); ++i) {
        const TFragment f = work.Item(i);
        // Otherwise only the style index changes, and the paragraphs' other formats stay.
        if (!full) {
            TParFormat only;
            ResetParFormat(only);
            only[kParStyle] = styleIndex;
            FormatParagraphs(doc, nullptr, &f, only);
            continue;
        }
        // Found once per fragment; StatePieces then updates it paragraph by paragraph, so the
        // paragraphs have to be visited in order.
        TMarkDepths depths = DepthsAt(doc, f.Start.Par);
        for (int32_t par = f.Start.Par; par <= LastPar(doc, f); ++par) {
            TPar& paragraph = doc.Par(par);
            paragraph.Normalize();
            // Has to be read before FormatFont changes the paragraph. In a plain paragraph with
            // one bold word, bold varies and the word keeps it unless the style defines bold; in a
            // paragraph that is bold throughout, nothing varies and the style's value is applied.
            const std::array<bool, kCharSlotCount> varies = VaryingSlots(doc, paragraph);
            TCharFormat base = b;
            for (int slot = 0; slot < kCharSlotCount; ++slot)
                if (varies[static_cast<size_t>(slot)] && a[slot] == kUndefinedAttr)
                    base[slot] = kUndefinedAttr;
            // Pieces cover the whole paragraph, so character formats reach all of it even when the
            // fragment holds only a part.
            for (const TStatePiece& piece : StatePieces(paragraph, depths)) {
                TCharFormat g = base;
                if (piece.InLink) {
                    g[kCharColor] = kUndefinedAttr;
                    g[kCharUnderline] = kUndefinedAttr;
                }
                if (piece.InNote)
                    g[kCharScript] = kUndefinedAttr;
                const TFragment r = Range(par, piece.From, par, piece.To);
                FormatFont(doc, nullptr, &r, g, 0);
            }
            if (progress)
                UndoServices().UpdateProgress(++done);
        }
        // The paragraph format goes over the fragment as one step and brings the style index with
        // it.
        FormatParagraphs(doc, nullptr, &f, p);
    }
    if (progress && work.Last().End.Par >= mainCount - 1)
        UndoServices().EndProgress(true);
}

// --- Installation --------------------------------------------------------------------------

void InstallFormattingCommands() {
    // A missing format makes this routine and the next do nothing.
    SetCommandRoutine<kOpFormatParagraphs>([](TCommandContext& c, const TFormatParagraphsArgs& a) {
        if (a.Format)
            FormatParagraphs(c.Doc, a.Fragments, a.Range, *a.Format);
    });
    SetCommandRoutine<kOpFormatCharacters>([](TCommandContext& c, const TFormatCharactersArgs& a) {
        if (a.Format)
            FormatFont(c.Doc, a.Fragments, a.Range, *a.Format, a.Flags);
    });
    // Passes neither fragments nor range, so stepping always works on the selection.
    SetCommandRoutine<kOpStepCharAttribute>([](TCommandContext& c, const TStepCharAttributeArgs& a) {
        StepFontAttribute(c.Doc, nullptr, nullptr, a.Slot, a.Step);
    });
    SetCommandRoutine<kOpFormatBrush>([](TCommandContext& c, const TFormatBrushArgs& a) {
        // Formats the caller leaves out are replaced by ones with no slot set, which change
        // nothing.
        TCharFormat noChars;
        TParFormat noPars;
        ResetCharFormat(noChars);
        ResetParFormat(noPars);
        ApplyFormatBrush(c.Doc, a.Chars ? *a.Chars : noChars, a.Pars ? *a.Pars : noPars, a.StyleName);
    });
    SetCommandRoutine<kOpResetToStyleFormat>([](TCommandContext& c, const TResetToStyleFormatArgs& a) {
        ResetToStyleFormat(c.Doc, a.Fragments, a.Range, a.Characters != 0);
    });
    SetCommandRoutine<kOpStepParAttribute>([](TCommandContext& c, const TStepParAttributeArgs& a) {
        StepParagraphAttribute(c.Doc, a.Fragments, a.Range, a.Kind, a.Amount);
    });
    // Like character stepping, this works on the selection.
    SetCommandRoutine<kOpApplyStyle>([](TCommandContext& c, const TApplyStyleArgs& a) {
        ApplyStyle(c.Doc, nullptr, nullptr, a.Style, a.Full != 0, nullptr, nullptr);
    });
}
