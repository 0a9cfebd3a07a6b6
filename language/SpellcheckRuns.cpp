// The quiet spelling runs over a document: the background check's pieces
// and the check of a range.
#include "language/SpellcheckManager.h"

#include "document/Document.h"
#include "document/Paragraph.h"
#include "language/Spellchecker.h"

#include <algorithm>

namespace {

constexpr int32_t kLanguageNone = 1024;
// A background piece: about this many characters, to the end of a word.
constexpr int32_t kPieceChars = 256;

} // namespace

int32_t TSpellcheckManager::RunSpellcheck(TDoc& doc, int32_t mode, const TFragment* range, TSpellchecker* forced) {
    TSpellProgress& progress = doc.SpellProgress;
    int32_t parIndex = 0, from = 0, to = 0;
    if (mode == kSpellRunBackground) {
        parIndex = progress.Reached.Par;
        if (parIndex < 0 || parIndex >= doc.ParCount())
            return 0;
        from = progress.Reached.Offset;
        to = std::min(from + kPieceChars, doc.Par(parIndex).CharCount() - 1);
    } else if (mode == kSpellRunRange && range) {
        parIndex = range->Start.Par;
        if (parIndex < 0 || parIndex >= doc.ParCount())
            return 0;
        from = range->Start.Offset;
        to = range->End.Par == parIndex ? range->End.Offset : doc.Par(parIndex).CharCount() - 1;
    } else {
        return 0;
    }
    TPar& par = doc.Par(parIndex);
    const int32_t chars = par.CharCount() - 1;
    from = std::clamp(from, 0, std::max(0, chars));
    to = std::clamp(to, from, std::max(0, chars));
    const uint8_t* text = par.PlainText.Data();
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
        const int32_t language = doc.LanguageAt(parIndex, i + 1);
        if (language != kLanguageNone) {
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
        par.AddCheckedRange(from, mode == kSpellRunBackground && to >= chars ? chars + 1 : to);
        if (marksChanged) {
            progress.RepaintFrom = progress.RepaintFrom < 0 ? parIndex : std::min(progress.RepaintFrom, parIndex);
            progress.RepaintTo = std::max(progress.RepaintTo, parIndex);
        }
    }
    if (mode == kSpellRunBackground) {
        if (par.HasMisspellings())
            progress.SeenMisspelling = true;
        if (to >= chars)
            MakeTextPos(parIndex + 1, 0, progress.Reached);
        else
            MakeTextPos(parIndex, to, progress.Reached);
    }
    return misspelt;
}
