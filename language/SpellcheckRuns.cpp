// The quiet spelling runs over a document: the background check's pieces
// and the check of a range.
#include "language/SpellcheckManager.h"

#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/base/Memory.h"
#include "foundation/settings/OptionsHolder.h"
#include "language/Spellchecker.h"

#include <algorithm>

namespace {

// Words in this language are skipped by the run: they are neither judged nor counted as lacking a
// checker.
constexpr int32_t kLanguageNone = 1024;
// The name of the undo step of a spelling replacement.
constexpr uint8_t kSpellcheckOperationName = 39;
// A background piece: about this many characters, to the end of a word.
constexpr int32_t kPieceChars = 256;

} // namespace

// Both quiet modes reduce to one stretch of one paragraph, widened to whole words and walked word
// by word. The result counts the misspelt words met in this call only; an interactive run reports
// 0 whatever it finds, as does a mode or paragraph index that cannot be served.
int32_t TSpellcheckManager::RunSpellcheck(TDoc& doc, int32_t mode, const TFragment* range, TSpellchecker* forced) {
    if (mode == kSpellRunInteractive) {
        RunInteractiveSpellcheck(doc);
        return 0;
    }
    TSpellProgress& progress = doc.SpellProgress;
    int32_t parIndex = 0, from = 0, to = 0;
    if (mode == kSpellRunBackground) {
        parIndex = progress.Reached.Par;
        if (parIndex < 0 || parIndex >= doc.ParCount())
            return 0;
        from = progress.Reached.Offset;
        // CharCount() includes the paragraph's closing character, hence the minus 1. With 1000
        // characters of text and Reached.Offset 0, the piece aims at 256 and is then stretched to
        // the end of the word it cuts.
        to = std::min(from + kPieceChars, doc.Par(parIndex).CharCount() - 1);
    } else if (mode == kSpellRunRange && range) {
        parIndex = range->Start.Par;
        if (parIndex < 0 || parIndex >= doc.ParCount())
            return 0;
        from = range->Start.Offset;
        // A range that runs on into another paragraph is cut at the end of its first one.
        to = range->End.Par == parIndex ? range->End.Offset : doc.Par(parIndex).CharCount() - 1;
    } else {
        return 0;
    }
    TPar& par = doc.Par(parIndex);
    const int32_t chars = par.CharCount() - 1;
    from = std::clamp(from, 0, std::max(0, chars));
    // Clamped against the already clamped start, so the stretch can be empty but never reversed.
    // An empty paragraph gives 0 to 0 and the word loop does not run.
    to = std::clamp(to, from, std::max(0, chars));
    const uint8_t* text = par.PlainText().Data();
    // Words are whole: a piece starts at a word's start and ends at one's end.
    while (from > 0 && !par.IsWordDelimiter(text[from - 1], from - 1))
        --from;
    while (to < chars && !par.IsWordDelimiter(text[to], to))
        ++to;

    const bool record = forced == nullptr;
    int32_t misspelt = 0;
    bool marksChanged = false;
    std::string word;
    for (int32_t i = from; i < to;) {
        if (par.IsWordDelimiter(text[i], i)) {
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < to && !par.IsWordDelimiter(text[end], end))
            ++end;
        // The exemption for the word being typed holds only while m_pendingDoc is null; once that
        // is set, the word is judged like its neighbours.
        const int32_t language = doc.LanguageAt(parIndex, i + 1);
        // The word being typed is judged once the user has left it.
        const bool typing = progress.PendingWordSet && !m_pendingDoc && progress.PendingWord.Start.Par == parIndex &&
                            progress.PendingWord.Start.Offset == i;
        if (language != kLanguageNone && !typing) {
            TSpellchecker* checker = forced;
            if (!checker && HasSpellchecker(language))
                checker = FindSpellchecker(language, true);
            if (!checker) {
                if (mode == kSpellRunBackground)
                    progress.SeenNoChecker = true;
            } else {
                TFragment wordRange;
                MakeFragment(parIndex, i, parIndex, end, wordRange);
                GetSpellcheckText(doc, wordRange, language, word);
                if (checker->CheckWord(word, &wordRange, true, nullptr, language) == kWordMisspelt) {
                    ++misspelt;
                    if (record) {
                        // Comparing the counts shows whether the call really added a mark, so
                        // rechecking words whose marks leave the count as it was asks for no
                        // repaint.
                        const int32_t before = par.MisspellingCount();
                        par.AddMisspelling(i, end - i, 0);
                        marksChanged |= par.MisspellingCount() != before;
                    }
                }
            }
        }
        i = end;
    }
    if (record) {
        // A background piece that reaches the end also covers the closing character: with 10
        // characters of text it records up to 11, while a range run stops at 10.
        par.AddCheckedRange(from, mode == kSpellRunBackground && to >= chars ? chars + 1 : to);
        if (marksChanged) {
            // A negative RepaintFrom means nothing is waiting for repaint. Otherwise the span only
            // grows: 4 to 6 joined by paragraph 2 becomes 2 to 6.
            progress.RepaintFrom = progress.RepaintFrom < 0 ? parIndex : std::min(progress.RepaintFrom, parIndex);
            progress.RepaintTo = std::max(progress.RepaintTo, parIndex);
        }
    }
    if (mode == kSpellRunBackground) {
        // Asks the whole paragraph, so marks left by earlier pieces count too.
        if (par.HasMisspellings())
            progress.SeenMisspelling = true;
        // After the last paragraph Reached.Par equals ParCount(), and the next background call
        // returns 0 at its bounds check.
        if (to >= chars)
            MakeTextPos(parIndex + 1, 0, progress.Reached);
        else
            MakeTextPos(parIndex, to, progress.Reached);
    }
    return misspelt;
}

// --- Replacing a word -----------------------------------------------------------

void TSpellcheckManager::ReplaceSelectedWord(TDoc& doc, const std::string& text, bool chainToPrevious) {
    TMemory bytes;
    bytes.Append(text.data(), static_cast<int32_t>(text.size()));
    doc.PushFlags(kFlagPlainInsert);
    doc.PushFlags(kFlagKeepCollapsedMarks);
    doc.PushFlags(kFlagReplaceKeepsHyperlink);
    // A reference to the shared option, so the change is visible beyond this function and has to
    // be undone on the exception path as well.
    bool& replaceSelection = Options().ReplaceSel;
    const bool savedReplace = replaceSelection;
    replaceSelection = true;
    TUndoStore& store = UndoStoreOf(doc);
    store.UndoNameOverride = kSpellcheckOperationName;
    const uint32_t before = LastOperationSerial(doc);
    try {
        ExecuteCommand(doc, TInputTextArgs{&bytes, 0});
    } catch (...) {
        replaceSelection = savedReplace;
        store.UndoNameOverride = kNoNameOverride;
        doc.PopFlagsN(3);
        throw;
    }
    replaceSelection = savedReplace;
    doc.PopFlagsN(3);
    // An unchanged serial means the command recorded no operation. The name override is withdrawn,
    // and returning here keeps an older step at the back of the undo list from being joined by
    // mistake.
    if (LastOperationSerial(doc) == before) {
        store.UndoNameOverride = kNoNameOverride;
        return;
    }
    // All replacements of one run go back with one Undo.
    if (chainToPrevious)
        UndoList(doc).back()->JoinedWithPrevious = 1;
}

void TSpellcheckManager::ReplaceCheckedWord(TDoc& doc, const TTextSpan& word, bool doubled,
                                            const std::string& text) {
    if (word.Length <= 0 || word.Pos.Par < 0 || word.Pos.Par >= doc.ParCount() ||
        word.Pos.Offset + word.Length >= doc.Par(word.Pos.Par).CharCount())
        return;
    const int32_t endPar = word.Pos.Par, startPar = word.Pos.Par;
    int32_t start = word.Pos.Offset;
    const int32_t end = start + word.Length;
    if (doubled) {
        // The pair becomes its first word.
        const TPar& par = doc.Par(startPar);
        // For a doubled pair, `word` is the second one. In "the  the" it starts at 5; skipping the
        // spaces gives 3, WordAt at 2 finds the first word at 0, and the selection becomes 0 to 8.
        while (start > 0 && par.PlainText().Data()[start - 1] == ' ')
            --start;
        TTextPos pos;
        MakeTextPos(startPar, std::max(0, start - 1), pos);
        TTextSpan previous;
        doc.WordAt(pos, previous);
        start = previous.Pos.Offset;
    }
    doc.SetSelection(startPar, start, TDoc::kSelReplace, end, endPar);
    ReplaceSelectedWord(doc, text, false);
    if (DocEditingServices().RestartBackgroundSpellcheck)
        DocEditingServices().RestartBackgroundSpellcheck(doc);
}
