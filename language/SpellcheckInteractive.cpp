// The Spelling run: every word of the selection, or of the document from the
// caret on and then from its start, is judged, and each misspelt or doubled
// word is put to the user in the Spelling dialog.
#include "language/SpellcheckManager.h"

#include "document/CharFormats.h"
#include "document/DocFlags.h"
#include "document/DocView.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "foundation/dialogs/ChooseLang.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/Languages.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectManager.h"
#include "language/SpellcheckDialog.h"
#include "language/Spellchecker.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Language value of text that carries no language. CheckNextWord counts such words but looks for
// no checker for them, not even a forced one.
constexpr int32_t kNoLanguage = 1024;
constexpr uint8_t kMessageSelectionDone = 14;
constexpr uint8_t kMessageHeaderSelectionDone = 29;
constexpr uint8_t kMessageBodyDone = 30;
constexpr uint8_t kMessageHeaderFooterDone = 31;
constexpr uint8_t kMessageComplete = 48;
constexpr int32_t kHelpChooseLanguage = 16000;

// Word results of one judgement.
enum TWordVerdict { kVerdictCorrect = 0, kVerdictReplace = 1, kVerdictLeave = 2, kVerdictStop = 3 };

// One pass over the document, made for a single Run call. Its counters, the languages warned about
// and the last word judged start afresh with every object, so checking again takes a new one.
// CheckRanges walks the ranges, CheckNextWord deals with one word, Judge gets the verdict and
// Replace changes the text.
class TInteractiveRun {
public:
    TInteractiveRun(TSpellcheckManager& manager, TDoc& doc) : m_manager(manager), m_doc(doc) {}

    void Run();
    bool WholeDocumentRequested() const { return m_wholeDocument; }
    // Every word seen was in no language: the user is to choose one.
    bool NeedsLanguage() const { return m_needsLanguage; }

private:
    void CheckRanges(std::vector<TFragment> ranges);
    void CheckNextWord(TTextPos& pos, const TFragment& range);
    int32_t Judge(const std::string& text, const TTextSpan& span, TSpellchecker& checker, int32_t language,
                  bool doubled, const std::vector<std::string>* doubledSuggestions);
    void Replace(TTextSpan& span, const std::string& text);
    // Selects the word asked about where the user sees it before a question.
    void ShowWord(int32_t par, int32_t from, int32_t to);
    void CheckDoubled(const TTextSpan& word, const std::string& text, TSpellchecker& checker, int32_t language,
                      TTextPos& pos);
    std::vector<TFragment> Widened(std::vector<TFragment> ranges) const;
    void CheckHeadersAndFooters(bool startedInHeader);
    void EditHeaderFooter(TObjectHandle story, int32_t page);

    TSpellcheckManager& m_manager;
    TDoc& m_doc;
    bool m_stopped = false;
    bool m_needsLanguage = false;
    bool m_wholeDocument = false;
    int32_t m_changes = 0;
    int32_t m_wordsSeen = 0;
    int32_t m_wordsWithoutLanguage = 0;
    // Languages the user was already told have no checker, so that the warning comes once per
    // language in a run and not at every word.
    std::vector<int32_t> m_missing;
    // The word judged last, for the doubled-word test. A length of 0 means it is not known, and
    // CheckDoubled then looks for the neighbour in the text itself.
    TTextSpan m_previous{};
    std::string m_previousText;
    // Carries the new text from Judge to Replace. For a doubled word CheckDoubled sets it before
    // calling Judge, which then leaves it as it is.
    std::string m_replacement;
    std::vector<std::string> m_suggestions;
    // Points at the list CheckRanges is walking, so that Replace can shift its offsets; null at
    // other times.
    std::vector<TFragment>* m_ranges = nullptr;
};

bool Before(const TTextPos& a, const TTextPos& b) { return CompareTextPos(a, b) < 0; }

struct TGoOnQuestion {
    const char* Text;
    uint8_t Number;
};

// One of two optional questions, as the run stands in a header or footer or not.
bool AskToGoOn(bool inHeaderFooter, const TGoOnQuestion& headerFooter, const TGoOnQuestion& other) {
    const TGoOnQuestion& q = inHeaderFooter ? headerFooter : other;
    return ShowOptionalMessage(q.Text, kMsgConfirm, q.Number) == kResultYes;
}

// A paragraph's count includes its closing character, so only a count above 1 means there is text.
// Without such a paragraph Run does not ask about headers and footers.
bool HasHeaderFooterText(const TDoc& doc) {
    const int32_t last = std::min(doc.StoryLastParagraph(kStoryHeadersFooters), doc.ParCount() - 1);
    for (int32_t p = doc.StoryFirstParagraph(kStoryHeadersFooters); p <= last; ++p)
        if (doc.Par(p).CharCount() > 1)
            return true;
    return false;
}

// Moves both ends of each range out to word boundaries, then joins ranges that meet and drops
// empty ones. In "hello world" a selection from 8 to 9 becomes 6 to 11, so the whole second word
// is judged and not a piece of it.
std::vector<TFragment> TInteractiveRun::Widened(std::vector<TFragment> ranges) const {
    for (TFragment& f : ranges) {
        const TPar& first = m_doc.Par(f.Start.Par);
        while (f.Start.Offset > 0 && !WordDelimiterChars[first.PlainText().Data()[f.Start.Offset - 1]])
            --f.Start.Offset;
        const TPar& last = m_doc.Par(f.End.Par);
        while (f.End.Offset < last.CharCount() - 1 && !WordDelimiterChars[last.PlainText().Data()[f.End.Offset]])
            ++f.End.Offset;
    }
    // Only neighbours are compared, so the ranges must come in document order. Two selections
    // inside one word widen to the same range and are joined here, or the word would be asked
    // about twice. Going from the back keeps the indexes still to be visited valid after an erase.
    for (size_t i = ranges.size(); i-- > 1;) {
        if (!Before(ranges[i - 1].End, ranges[i].Start)) {
            // A later range that lies wholly inside the earlier one must not shorten it.
            if (Before(ranges[i - 1].End, ranges[i].End))
                ranges[i - 1].End = ranges[i].End;
            ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // The last range stays even when it is empty, so a list that had ranges does not end up with
    // none.
    while (ranges.size() > 1) {
        const auto empty = std::find_if(ranges.begin(), ranges.end(),
                                        [](const TFragment& f) { return CompareTextPos(f.Start, f.End) == 0; });
        if (empty == ranges.end())
            break;
        ranges.erase(empty);
    }
    return ranges;
}

void TInteractiveRun::Run() {
    // Read before any checking, because ShowWord and Replace set the selection and so the document
    // no longer tells where the user started.
    const bool selection = m_doc.HasSelection();
    const TTextPos caret = m_doc.Caret;
    const bool startedInHeader = m_doc.IsEditingHeaderFooter();
    const TFragment body = m_doc.BodyRange();
    std::vector<TFragment> ranges;
    if (selection) {
        for (int32_t i = 0; i < m_doc.Selection.Count(); ++i)
            ranges.push_back(m_doc.Selection.Item(i));
    } else {
        ranges.push_back({caret, body.End});
    }
    ranges = Widened(ranges);
    CheckRanges(ranges);

    // What the first pass left out: the rest of the document, or for a
    // selection the text around it when the user wants it checked.
    const auto rest = [&] {
        // The complement within the body: with the caret at 100 in a body from 0 to 500, the first
        // pass covers 100 to 500 and this yields 0 to 100. Empty pieces are left out, so an empty
        // result means nothing remains to ask about.
        TCompoundFragment list;
        list.SetCount(static_cast<int32_t>(ranges.size()));
        for (size_t i = 0; i < ranges.size(); ++i)
            list.SetItem(static_cast<int32_t>(i), ranges[i]);
        m_doc.ComplementFragments(list, body);
        std::vector<TFragment> out;
        for (int32_t i = 0; i < list.Count(); ++i)
            if (CompareTextPos(list.Item(i).Start, list.Item(i).End) != 0)
                out.push_back(list.Item(i));
        return out;
    };
    // Without a selection the run goes on from the start unasked. With one, the user is asked
    // first, and a single-word run ends after its word.
    if (!m_stopped && !selection) {
        CheckRanges(rest());
    } else if (!m_stopped && selection && !m_manager.SingleWordRun) {
        const std::vector<TFragment> others = rest();
        if (!others.empty()) {
            const bool inHeader = m_doc.StoryOfParagraph(caret.Par) == kStoryHeadersFooters;
            if (AskToGoOn(inHeader,
                          {"Quillane has finished checking the current selection. Would you like to spellcheck the "
                           "remainder of this header/footer?",
                           kMessageHeaderSelectionDone},
                          {"Quillane has finished checking the current selection. Would you like to spellcheck the "
                           "remainder of this document?",
                           kMessageSelectionDone}))
                CheckRanges(others);
        }
    }
    if (!m_stopped && !m_manager.SingleWordRun && HasHeaderFooterText(m_doc)) {
        if (AskToGoOn(startedInHeader,
                      {"Quillane has finished checking the active header/footer. Would you like to spellcheck the "
                       "other headers/footers of this document now?",
                       kMessageHeaderFooterDone},
                      {"Quillane has finished checking the body of this document. Would you like to spellcheck its "
                       "headers and footers now?",
                       kMessageBodyDone}))
            CheckHeadersAndFooters(startedInHeader);
    }
    // Done ahead of the returns below, so "change all" answers end with this run even when the
    // user cancelled it.
    for (const auto& checker : m_manager.Checkers())
        checker->ClearChangeAll();
    // After a cancel the last word asked about stays selected, and no closing message appears.
    if (m_stopped || m_manager.SingleWordRun)
        return;
    // With no words seen at all the run counts as complete. Otherwise, if not one word had a
    // language, it ends without a message, and RunInteractiveSpellcheck asks for a language and
    // starts over.
    if (m_wordsSeen > 0 && m_wordsSeen == m_wordsWithoutLanguage) {
        m_needsLanguage = true;
        return;
    }
    m_doc.PlaceCaret(caret, TDoc::kCaretClearSelection);
    m_doc.ScrollCaretIntoView(0);
    std::string text = "Spellchecking complete.\r" + std::to_string(m_changes) + " change(s) made.";
    if (m_wordsWithoutLanguage > 0)
        text += "\r\rCaution! All text fragments with no specific language coding have been skipped over by the "
                "spellchecker.\rIf you wish Quillane to check over such uncoded fragments of text, please select "
                "them first, then apply the appropriate language coding to them.\rLaunch spellchecking again.";
    ShowOptionalMessage(text, kMsgInformation, kMessageComplete);
}

// Edits the given header or footer, leaving the one edited before.
void TInteractiveRun::EditHeaderFooter(TObjectHandle story, int32_t page) {
    if (m_doc.EditedHeaderFooter == story)
        return;
    if (m_doc.IsEditingHeaderFooter())
        m_doc.ToggleHeaderFooterMode(kNoObject, m_doc.EditedPage, nullptr);
    m_doc.ToggleHeaderFooterMode(story, page, nullptr);
}

// Every header, then every footer that a page shows, each once; the one the
// run started in was checked already.
void TInteractiveRun::CheckHeadersAndFooters(bool startedInHeader) {
    const TObjectHandle remembered = startedInHeader ? m_doc.EditedHeaderFooter : kNoObject;
    const int32_t rememberedPage = m_doc.EditedPage;
    if (!startedInHeader) {
        TTextPos start;
        MakeTextPos(0, 0, start);
        m_doc.PlaceCaret(start, TDoc::kCaretClearSelection);
    }
    // Starting with kNoObject in the set makes the insert below fail for pages that have no header
    // or footer, so they need no test of their own.
    std::set<TObjectHandle> seen{kNoObject};
    for (const bool headers : {true, false}) {
        for (int32_t p = 0; !m_stopped; ++p) {
            // Pages may not all be laid out yet. Asking for p + 1 of them before the comparison
            // with the page count keeps the loop from ending early at the last page laid out so
            // far.
            if (!m_doc.Flag(kFlagPaginationComplete))
                PaginateToPageCount(m_doc, p + 1);
            if (p >= m_doc.PageCount())
                break;
            const TPage& page = *m_doc.Pages[size_t(p)];
            const TObjectHandle story = headers ? page.Header : page.Footer;
            if (!seen.insert(story).second || story == remembered)
                continue;
            EditHeaderFooter(story, p);
            // If the switch did not take effect, the edited range would belong to another story,
            // so this one is passed over.
            if (m_doc.EditedHeaderFooter != story)
                continue;
            CheckRanges(Widened({m_doc.EditedHeaderFooterRange()}));
        }
    }
    // Reached after a cancel too: the user gets back to the header or footer the run started in,
    // or out of header and footer editing if it started in the body.
    if (startedInHeader)
        EditHeaderFooter(remembered, rememberedPage);
    else if (m_doc.IsEditingHeaderFooter())
        m_doc.ToggleHeaderFooterMode(kNoObject, m_doc.EditedPage, nullptr);
}

// Takes the list by value, since Replace rewrites its offsets in place. The end of the range is
// read anew on each turn, so a word that grows or shrinks moves the point where the loop stops.
void TInteractiveRun::CheckRanges(std::vector<TFragment> ranges) {
    m_ranges = &ranges;
    for (size_t i = 0; i < ranges.size(); ++i) {
        TTextPos pos = ranges[i].Start;
        while (!m_stopped && Before(pos, ranges[i].End))
            CheckNextWord(pos, ranges[i]);
    }
    m_ranges = nullptr;
}

// Judges the word at pos and moves pos past it; unless the run is stopped, each way out must move
// pos, or CheckRanges would not end.
void TInteractiveRun::CheckNextWord(TTextPos& pos, const TFragment& range) {
    TTextSpan span;
    int32_t language = 0;
    bool address = false;
    m_manager.ExtractWordAt(m_doc, pos, span, language, &address);
    // Offsets at or behind the closing character lead to the next paragraph: with a count of 12,
    // offset 11 becomes offset 0 one paragraph on. In the document's last paragraph pos jumps to
    // the range's end, which ends the loop.
    const auto advance = [&](int32_t offset) {
        if (offset >= m_doc.Par(pos.Par).CharCount() - 1 && pos.Par + 1 < m_doc.ParCount())
            MakeTextPos(pos.Par + 1, 0, pos);
        else if (offset >= m_doc.Par(pos.Par).CharCount() - 1)
            pos = range.End;
        else
            MakeTextPos(pos.Par, offset, pos);
    };
    if (span.Length <= 0) {
        advance(pos.Offset + 1);
        return;
    }
    const int32_t end = span.Pos.Offset + span.Length;
    // The word found starts before pos, so it was passed already or lies partly outside. Taking at
    // least one step keeps the loop going when the word ends exactly at pos.
    if (span.Pos.Offset < pos.Offset) {
        advance(std::max(end, pos.Offset + 1));
        return;
    }
    // Addresses are skipped before the count, so they have no part in deciding whether the whole
    // text lacks a language.
    if (address) {
        advance(end + 1);
        return;
    }
    ++m_wordsSeen;
    TSpellchecker* checker = nullptr;
    if (language == kNoLanguage)
        ++m_wordsWithoutLanguage;
    else if (m_manager.ForcedChecker())
        checker = m_manager.ForcedChecker();
    else
        checker = m_manager.FindSpellchecker(language, true);
    if (!checker) {
        if (language != kNoLanguage && std::find(m_missing.begin(), m_missing.end(), language) == m_missing.end()) {
            ShowWord(span.Pos.Par, span.Pos.Offset, end);
            ShowWarning("No spellchecker is installed for language " + GetLangManager().LanguageName(language) + ".");
            m_missing.push_back(language);
        }
        advance(end);
        return;
    }
    TFragment wordRange;
    MakeFragment(span.Pos.Par, span.Pos.Offset, span.Pos.Par, end, wordRange);
    std::string text;
    GetSpellcheckText(m_doc, wordRange, language, text);
    int32_t suffixStart = 0, suffixLength = 0;
    if (!text.empty())
        FindOrdinalSuffix(AutocorrectManager().LangOptions(language), text, span.Pos.Offset, suffixStart, suffixLength);
    // List numbers and words with an ordinal suffix are not put to the checker, nor is a word
    // whose text comes back empty.
    if (text.empty() || m_doc.IsListNumberToken(span, text) || suffixLength > 0) {
        advance(end + 1);
        return;
    }
    switch (Judge(text, span, *checker, language, false, nullptr)) {
    case kVerdictReplace:
        Replace(span, m_replacement);
        text = m_replacement;
        // Replace has already set the new length. A word at 10 that grows from 5 to 7 characters
        // continues at 18, where the old end would give 16.
        advance(span.Pos.Offset + span.Length + 1);
        break;
    case kVerdictStop:
        m_stopped = true;
        return;
    default:
        advance(end + 1);
        break;
    }
    // Runs after the word's own verdict and with its replacement, so a correction that now repeats
    // the word before it is noticed too.
    if (!m_stopped && (SpellOptions() & kSpellReportDoubled))
        CheckDoubled(span, text, *checker, language, pos);
}

// Asks the checker first and the user only if needed. For a doubled pair the lookup is skipped,
// since CheckDoubled has made it, and the result stays misspelt so that the question is put.
int32_t TInteractiveRun::Judge(const std::string& text, const TTextSpan& span, TSpellchecker& checker,
                               int32_t language, bool doubled, const std::vector<std::string>* doubledSuggestions) {
    TFragment range;
    MakeFragment(span.Pos.Par, span.Pos.Offset, span.Pos.Par, span.Pos.Offset + span.Length, range);
    int32_t result = kWordMisspelt;
    if (!doubled) {
        result = checker.CheckWord(text, nullptr, true, &m_suggestions, language);
        if (result == kWordMisspelt)
            result = checker.CheckWordInContext(m_doc, range, language, &m_suggestions, text);
        m_replacement = m_suggestions.empty() ? std::string() : m_suggestions.front();
    }
    if (result == kWordCorrect)
        return kVerdictCorrect;
    // The user has answered for this word before, so the first suggestion goes in without a
    // question.
    if (result == kWordInChangeAll) {
        m_doc.SetSelection(span.Pos.Par, span.Pos.Offset, TDoc::kSelReplace, span.Pos.Offset + span.Length, span.Pos.Par);
        return kVerdictReplace;
    }
    ShowWord(span.Pos.Par, span.Pos.Offset, span.Pos.Offset + span.Length);
    TSpellingQuestion question;
    question.Checker = &checker;
    question.Language = language;
    question.Word = text;
    question.Replacement = m_replacement;
    question.Suggestions = doubled && doubledSuggestions ? *doubledSuggestions : m_suggestions;
    question.Doubled = doubled;
    question.SingleWord = m_manager.SingleWordRun;
    const int32_t answer = ShowSpellingDialog(question);
    // Passed on ahead of the cancel test, so the request reaches the manager whatever the answer
    // was.
    if (question.WholeDocumentRequested)
        m_manager.WholeDocumentRequested = true;
    if (answer == kSpellAnswerCancel)
        return kVerdictStop;
    if (answer == kSpellAnswerReplace) {
        m_replacement = question.Replacement;
        return kVerdictReplace;
    }
    // Any other answer leaves the text alone, and the caller steps over the word as if it were
    // correct.
    return kVerdictCorrect;
}

void TInteractiveRun::ShowWord(int32_t par, int32_t from, int32_t to) {
    // A selection set as the user's would be: the old and the new ranges are
    // repainted and the toolbars follow the word's format; the dialog's own
    // loop then paints them before the user answers.
    m_doc.SetSelection(par, from, 0, to, par);
    m_doc.ScrollCaretIntoView(0);
    if (DocShellServices().InvalidateUI)
        DocShellServices().InvalidateUI();
}

void TInteractiveRun::Replace(TTextSpan& span, const std::string& text) {
    m_doc.SetSelection(span.Pos.Par, span.Pos.Offset, TDoc::kSelReplace, span.Pos.Offset + span.Length, span.Pos.Par);
    // The last argument is false for the first change of the run and true for later ones, so the
    // count must go up after this call.
    m_manager.ReplaceSelectedWord(m_doc, text, m_changes > 0);
    ++m_changes;
    // Later positions of the paragraph move with the change of length.
    const int32_t oldEnd = span.Pos.Offset + span.Length;
    // A word at 10 that grows from 5 to 7 characters has old end 15 and delta 2, so a range end at
    // 40 in this paragraph moves to 42. Offsets before 15 and other paragraphs stay.
    const int32_t delta = static_cast<int32_t>(text.size()) - span.Length;
    if (m_ranges)
        for (TFragment& f : *m_ranges)
            for (TTextPos* p : {&f.Start, &f.End})
                if (p->Par == span.Pos.Par && p->Offset >= oldEnd)
                    p->Offset += delta;
    span.Length = static_cast<int32_t>(text.size());
}

void TInteractiveRun::CheckDoubled(const TTextSpan& word, const std::string& text, TSpellchecker& checker,
                                   int32_t language, TTextPos& pos) {
    // The remembered word is of use only if it stands earlier in the same paragraph. Otherwise the
    // spaces before the word are crossed: in "the the" the offset goes from 4 to 3, and the word
    // is looked up at 2.
    if (m_previous.Length <= 0 || m_previous.Pos.Par != word.Pos.Par || m_previous.Pos.Offset >= word.Pos.Offset) {
        m_previous = {};
        const TPar& par = m_doc.Par(word.Pos.Par);
        int32_t offset = word.Pos.Offset;
        while (offset > 0 && par.PlainText().Data()[offset - 1] == ' ')
            --offset;
        if (offset < word.Pos.Offset && offset > 0) {
            TTextPos before;
            MakeTextPos(word.Pos.Par, offset - 1, before);
            int32_t previousLanguage = 0;
            m_manager.ExtractWordAt(m_doc, before, m_previous, previousLanguage);
        }
    }
    TTextSpan current = word;
    current.Length = static_cast<int32_t>(text.size());
    std::string phrase, wordText, previousText;
    if (m_previous.Length > 0 && IsDoubledWord(m_doc, m_previous, current, phrase, wordText, previousText)) {
        int32_t result = kWordMisspelt;
        // The pair is looked up as one phrase, so a repetition the checker accepts, by itself or
        // in context, is not reported.
        checker.Lookup(phrase, nullptr, result, nullptr, language);
        TFragment pair;
        MakeFragment(m_previous.Pos.Par, m_previous.Pos.Offset, current.Pos.Par, current.Pos.Offset + current.Length,
                     pair);
        if (result == kWordMisspelt)
            result = checker.CheckWordInContext(m_doc, pair, language, nullptr, phrase);
        if (result != kWordCorrect) {
            TTextSpan pairSpan;
            pairSpan.Pos = m_previous.Pos;
            // From the start of the first word to the end of the second: words of 3 letters at 0
            // and 4 give a length of 7.
            pairSpan.Length = current.Pos.Offset + current.Length - m_previous.Pos.Offset;
            m_replacement = previousText;
            const std::vector<std::string> single{previousText};
            switch (Judge(phrase, pairSpan, checker, language, true, &single)) {
            case kVerdictReplace:
                Replace(pairSpan, m_replacement);
                // The caller had set pos for the longer text, so it is set again behind the word
                // that remains. With m_previous cleared, the next word looks back for itself, and
                // a third repetition is still found.
                MakeTextPos(pairSpan.Pos.Par, pairSpan.Pos.Offset + pairSpan.Length, pos);
                m_previous = {};
                return;
            case kVerdictStop:
                m_stopped = true;
                return;
            default:
                break;
            }
        }
    }
    m_previous = current;
}

} // namespace

namespace {

// Gives the selection, or the whole body without one, the language the user
// chooses; false when the user cancels.
bool AskAndApplyLanguage(TDoc& doc) {
    ShowInfo("No specific language coding could be found for any fragment of this document.\rPlease specify which "
             "language you wish Quillane to use.");
    // Without a language used before, nothing is preselected.
    const std::vector<int32_t>& recent = GetLangManager().History();
    // The most recent language is offered first. With no history this stays the no-language value,
    // which the test below refuses if the user leaves it unchanged.
    int32_t language = recent.empty() ? ::kNoLanguage : recent.front();
    if (!ChooseLanguage(language, kChooseLangOkIsChoice, "Language", kHelpChooseLanguage) ||
        language == ::kNoLanguage || language == kNoLanguage)
        return false;
    // Language is the one property set after the reset, as the change is meant to carry nothing
    // else into the text.
    TCharFormat change;
    ResetCharFormat(change);
    change[kCharLanguage] = language;
    TCompoundFragment ranges;
    if (doc.HasSelection()) {
        ranges.Assign(doc.Selection);
    } else {
        const TFragment body = doc.BodyRange();
        ranges.SetSingle(body.Start.Par, body.Start.Offset, body.End.Par, body.End.Offset);
    }
    ExecuteCommand(doc, TFormatCharactersArgs{&ranges, nullptr, &change, 0});
    return true;
}

} // namespace

// Returns false only if a run is already under way, and true after a run, even one the user
// cancelled.
bool TSpellcheckManager::RunInteractiveSpellcheck(TDoc& doc) {
    if (m_busy)
        return false;
    WholeDocumentRequested = false;
    for (;;) {
        m_busy = true;
        // Pushed and popped around the run alone. Both exits pop it and clear m_busy, and the
        // language question below comes when neither is in force.
        doc.PushFlags(kFlagWritingInProgress);
        TInteractiveRun run(*this, doc);
        try {
            run.Run();
        } catch (...) {
            doc.PopFlags();
            m_busy = false;
            throw;
        }
        doc.PopFlags();
        m_busy = false;
        if (!run.NeedsLanguage() || !AskAndApplyLanguage(doc))
            return true;
    }
}
