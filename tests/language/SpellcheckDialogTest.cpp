/*
 * Runs the spell check over small documents and compares the text, the undo list, the messages and
 * the caret with what is expected. Load or LoadRtf fills m_doc and writes the lexicons and the
 * package for its language, Answers installs a script that replies to the dialogs, and
 * RunSpellcheck then drives both. The words shown collect in m_shown, which lets a test compare
 * the order of the questions with the order of the text. Other tests leave the run out, fill a
 * TSpellingQuestion by hand and work the form that SpellcheckForm returns. TearDown removes the
 * script and that form between tests.
 */
#include "SpellFolder.h"

#include "document/DocScript.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/Operations.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/ChooseLang.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/Languages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/FormBase.h"
#include "language/SpellcheckDialog.h"
#include "platform/Toolbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Gives a paragraph's text without its last byte, which is not part of the words: for "cat" four
// bytes are stored and three returned. Should the stored text be empty, max keeps the length at 0,
// since -1 cast to size_t would ask for a huge string.
std::string ParText(const TDoc& doc, int32_t par) {
    const TMemory& t = doc.Par(par).PlainText();
    return std::string(reinterpret_cast<const char*>(t.Data()), static_cast<size_t>(std::max(0, t.Size() - 1)));
}

// The Spelling run over small documents; the dialog is worked by a script
// that stands in for the user, one answer per word shown.
class SpellingRunTest : public SpellFolderTest {
protected:
    // The script captures this fixture, or locals of the test body, so it is taken out before they
    // can be reached again. SpellcheckForm hands out one form until it is freed, so freeing it
    // here lets the next test start with a newly made one. The base class is torn down last.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        FreeSpellcheckForm();
        SpellFolderTest::TearDown();
    }
    // The text goes between the quotes of the script as it is, so it must hold no quote of its
    // own.
    void Load(const std::string& text) {
        BuildDocumentFromScript("par\ntext \"" + text + "\"\n", m_doc);
        // The script does not name a language, so the one the document reports for its first
        // character is used for the lexicons and the package. Tests that depend on English words
        // ask English() afterwards and skip if it is another.
        m_language = m_doc.LanguageAt(0, 1);
        NoBuiltEnglish();
        Lexicon("english.zlx", {"the", "cat", "sat", "on", "mat", "house"}, m_language);
        Lexicon("us.zlx", {"color"}, m_language);
        Package("en.qsc", m_language);
        // The run begins at the caret, so it is put at the very start; a test that wants another
        // starting point moves it after Load.
        MakeTextPos(0, 0, m_doc.Caret);
    }
    // An English document read from RTF; its words are in language 1033.
    void LoadRtf(const std::string& body) {
        // The prefix makes 1033 the default language, and a \lang in the body overrides it, which
        // is how a test gets text marked 1024.
        const std::string rtf = "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0 Times New Roman;}}" + body + "}";
        TDocOpeningOptions open;
        open.Source = kSourceMemory;
        open.Format = kFormatRtf;
        // The options hold a raw pointer into rtf, so that string has to stay alive until
        // OpenDocument returns.
        open.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        open.Length = static_cast<int32_t>(rtf.size());
        ASSERT_TRUE(OpenDocument(m_doc, open));
        m_doc.RebuildSectionRanges();
        m_doc.UpdateSectionPixelMetrics();
        // Set rather than read from the document, so the lexicons and the package stay English
        // even when the body carries language 1024.
        m_language = 1033;
        NoBuiltEnglish();
        Lexicon("english.zlx", {"the", "cat", "sat", "on", "mat", "head", "foot"}, m_language);
        Lexicon("us.zlx", {"color"}, m_language);
        Package("en.qsc", m_language);
        MakeTextPos(0, 0, m_doc.Caret);
    }
    // Each entry answers one dialog: it may work the form, then returns the
    // modal result.
    void Answers(std::vector<std::function<uint16_t(TSpellcheckForm&)>> answers) {
        // The answers are kept in a member because the script runs later, from inside
        // RunSpellcheck, when the parameter is gone.
        m_answers = std::move(answers);
        SetDialogFormScript([this](platform::TForm& f) -> uint16_t {
            // A cast to a reference throws if another kind of form is opened, so a test that also
            // expects the language form installs a script of its own.
            auto& form = dynamic_cast<TSpellcheckForm&>(f);
            // The word is recorded before the answer is looked up, so dialog n takes answer n - 1.
            // With two answers a third dialog makes the size 3, which is more than 2: it is
            // cancelled and the run ends, but the unexpected word still stands in m_shown for the
            // test to find.
            m_shown.push_back(WideToUtf8(form.MisspeltWordEdt->WideText()));
            if (m_shown.size() > m_answers.size())
                return kResultCancel;
            return m_answers[m_shown.size() - 1](form);
        });
    }
    // Works a button by its tag and returns the modal result it left, as the script must. Of the
    // tags used here, 0 changes this occurrence, 1 changes the later ones too, 2 goes on without a
    // change, 5 adds to a dictionary and 7 cancels.
    static uint16_t Click(TSpellcheckForm& form, int tag) {
        form.ButtonClick(tag);
        return form.ModalResult();
    }
    bool English() const { return m_language == 1033 || m_language == 2057; }

    TDoc m_doc; // not headless: its changes are recorded for Undo
    int32_t m_language = 0;
    std::vector<std::function<uint16_t(TSpellcheckForm&)>> m_answers;
    // One entry for each dialog shown, in the order asked; its size also picks the next answer.
    std::vector<std::string> m_shown;
};

TEST_F(SpellingRunTest, ChangesAreOneUndoStepAndTheRunReportsThem) {
    Load("teh cat sat on teh mat");
    if (!English())
        GTEST_SKIP() << "the script's text is not in English";
    // The count is taken after loading, so the assertion below measures what the run itself adds.
    const size_t undoBefore = UndoList(m_doc).size();
    Answers({[](TSpellcheckForm& f) {
                 f.RplcWithEdt->SetWideText(u"the");
                 return Click(f, 0);
             },
             [](TSpellcheckForm& f) {
                 f.RplcWithEdt->SetWideText(u"the");
                 return Click(f, 0);
             }});
    GetSpellcheckManager().RunSpellcheck(m_doc, kSpellRunInteractive, nullptr);
    EXPECT_EQ(m_shown, (std::vector<std::string>{"teh", "teh"}));
    EXPECT_EQ(ParText(m_doc, 0), "the cat sat on the mat");
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_NE(ShownMessages().back().Text.find("2 change(s) made."), std::string::npos);
    // Two words were changed and the list grows by two entries, the last of them named
    // "spellcheck". The single Undo below still has to restore both words, so the entries belong
    // to one step.
    ASSERT_EQ(UndoList(m_doc).size(), undoBefore + 2);
    EXPECT_EQ(OperationNames[UndoList(m_doc).back()->NameIndex], std::string("spellcheck"));
    Undo(m_doc);
    EXPECT_EQ(ParText(m_doc, 0), "teh cat sat on teh mat") << "one Undo takes back every change of the run";
}

// Before the question the word is selected as the user's selection would be:
// its range is repainted, so the dialog's own loop shows it selected.
TEST_F(SpellingRunTest, TheWordAskedAboutIsSelectedAndRepainted) {
    Load("the cat teh mat");
    if (!English())
        GTEST_SKIP() << "the script's text is not in English";
    auto* window = dynamic_cast<TRecordingDocWindow*>(m_doc.Window());
    ASSERT_NE(window, nullptr) << "a document without a window gets a recording one";
    // Whatever loading left to be repainted is dealt with first and the record is then emptied, so
    // an Invalidate found later comes from the run.
    m_doc.RefreshAfterChange();
    window->Calls.clear();
    std::vector<std::string> callsBeforeQuestion;
    TFragment selected{};
    Answers({[&](TSpellcheckForm&) {
        // Calls and selection are copied while the question is open, because the run goes on after
        // the answer and may change both.
        callsBeforeQuestion = window->Calls;
        selected = m_doc.Selection.First();
        return kResultCancel;
    }});
    GetSpellcheckManager().RunSpellcheck(m_doc, kSpellRunInteractive, nullptr);
    // In "the cat teh mat" the word teh takes offsets 8 to 10, so the end of the selection, 11, is
    // the offset just after it.
    EXPECT_EQ(selected.Start.Offset, 8);
    EXPECT_EQ(selected.End.Offset, 11);
    EXPECT_TRUE(std::any_of(callsBeforeQuestion.begin(), callsBeforeQuestion.end(),
                            [](const std::string& call) { return call.starts_with("Invalidate"); }))
        << "the selection is painted before the question";
}

TEST_F(SpellingRunTest, ChangeAllReplacesLaterOccurrencesWithoutAsking) {
    Load("teh cat sat on teh mat");
    if (!English())
        GTEST_SKIP() << "the script's text is not in English";
    Answers({[](TSpellcheckForm& f) {
        f.RplcWithEdt->SetWideText(u"the");
        return Click(f, 1);
    }});
    GetSpellcheckManager().RunSpellcheck(m_doc, kSpellRunInteractive, nullptr);
    // One answer was supplied. Had the second "teh" been asked about, it would have been recorded
    // as well and then cancelled, giving a size of 2.
    EXPECT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(ParText(m_doc, 0), "the cat sat on the mat");
}

TEST_F(SpellingRunTest, CancelStopsWithoutTheClosingMessageAndChangesNothing) {
    Load("cat teh mat");
    Answers({[](TSpellcheckForm& f) { return Click(f, 7); }});
    // Messages from before the run are dropped, so the list is empty afterwards only if the run
    // showed none.
    ClearShownMessages();
    GetSpellcheckManager().RunSpellcheck(m_doc, kSpellRunInteractive, nullptr);
    EXPECT_EQ(ParText(m_doc, 0), "cat teh mat");
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(SpellingRunTest, FromMidDocumentTheRunWrapsToTheStart) {
    Load("teh cat sat on mta");
    if (!English())
        GTEST_SKIP() << "the script's text is not in English";
    // Offset 8 is the start of "sat", so "mta" at 15 comes first and "teh" at 0 only after the run
    // has wrapped round.
    MakeTextPos(0, 8, m_doc.Caret);
    Answers({[](TSpellcheckForm& f) { return Click(f, 2); }, [](TSpellcheckForm& f) { return Click(f, 2); }});
    GetSpellcheckManager().RunSpellcheck(m_doc, kSpellRunInteractive, nullptr);
    EXPECT_EQ(m_shown, (std::vector<std::string>{"mta", "teh"}));
    EXPECT_EQ(m_doc.Caret.Offset, 8) << "the caret returns where the run started";
}

TEST_F(SpellingRunTest, MenuSuggestionReplacesTheWordOrThePair) {
    struct Case {
        const char* Text;
        int32_t Start, Length;
        bool Doubled;
        const char* Replacement;
        const char* After;
    };
    // In the first case the span 2, 6 covers "housse". In the second, 5, 3 covers only the second
    // "the", yet the replacement takes in the first one and both spaces between them, leaving "the
    // cat". In the third, a length of 9 runs past the three letters of "cat", and the call must
    // leave text and undo list alone.
    for (const Case& c : std::vector<Case>{{"a housse here", 2, 6, false, "house", "a house here"},
                                           {"the  the cat", 5, 3, true, "the", "the cat"},
                                           {"cat", 0, 9, false, "x", "cat"}}) {
        SCOPED_TRACE(c.After);
        // A new document for each case, so the undo list starts empty and can be compared with
        // exactly one entry.
        TDoc doc;
        BuildDocumentFromScript("par\ntext \"" + std::string(c.Text) + "\"\n", doc);
        TTextSpan word;
        MakeTextPos(0, c.Start, word.Pos);
        word.Length = c.Length;
        GetSpellcheckManager().ReplaceCheckedWord(doc, word, c.Doubled, c.Replacement);
        EXPECT_EQ(ParText(doc, 0), c.After);
        if (std::string(c.Text) != c.After) {
            ASSERT_EQ(UndoList(doc).size(), 1u);
            EXPECT_EQ(OperationNames[UndoList(doc).back()->NameIndex], std::string("spellcheck"));
        } else {
            EXPECT_TRUE(UndoList(doc).empty()) << "a span beyond the paragraph changes nothing";
        }
    }
}

// The buttons' tool tips quote the word as written in the document.
TEST_F(SpellingRunTest, HintsShowTheWordAsWritten) {
    // Only the lexicons and the package are wanted from this; the word shown comes from the
    // question filled in below.
    Load("cafx");
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(m_language, true);
    ASSERT_NE(checker, nullptr);
    TSpellingQuestion question;
    question.Checker = checker;
    question.Language = m_language;
    // Words in a question are single bytes of the code page. The byte E8 has to reach the edit as
    // U+00E8 and the UTF-8 hint as the two bytes C3 A8.
    question.Word = "caf\xE8";
    question.Replacement = "caf\xE9";
    question.Suggestions = {"caf\xE9"};
    TSpellcheckForm& form = SpellcheckForm();
    form.Prepare(question);
    EXPECT_EQ(form.MisspeltWordEdt->WideText(), u"caf\u00E8");
    EXPECT_EQ(platform::ControlHint(*form.ChangeBtn),
              "Replace current document occurrence of \"caf\xC3\xA8\" with \"caf\xC3\xA9\"");
    EXPECT_EQ(platform::ControlHint(*form.IgnoreBtn), "Ignore current document occurrence of \"caf\xC3\xA8\"");
    EXPECT_EQ(platform::ControlHint(*form.AddToLexBtn), "") << "no user dictionary chosen";
}

TEST_F(SpellingRunTest, DialogShowsTheWordItsSuggestionsAndHints) {
    Load("housse");
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(m_language, true);
    ASSERT_NE(checker, nullptr);
    TSpellingQuestion question;
    question.Checker = checker;
    question.Language = m_language;
    question.Word = "housse";
    question.Replacement = "house";
    question.Suggestions = {"house"};
    TSpellcheckForm& form = SpellcheckForm();
    form.Prepare(question);
    EXPECT_EQ(form.MisspeltWordLbl->Caption(), "&Missing from the dictionary:");
    EXPECT_TRUE(form.SuggestLstBx->Enabled());
    EXPECT_EQ(form.SuggestLstBx->ItemIndex(), 0);
    EXPECT_EQ(form.Hint(form.ChangeBtn), "Replace current document occurrence of \"housse\" with \"house\"");
    EXPECT_EQ(form.Hint(form.IgnoreAllBtn), "Ignore all document occurrences of \"housse\"");
    EXPECT_EQ(form.Hint(form.AddToLexBtn), "") << "no user dictionary chosen";
    EXPECT_TRUE(form.IgnoreBtn->Enabled());

    // The same question is changed and prepared again, and what is not reset carries over:
    // SingleWord, set here, is still true in the doubled-word step. Each Prepare must therefore
    // replace everything the one before it put on the form.
    question.Suggestions.clear();
    question.Replacement.clear();
    question.SingleWord = true;
    form.Prepare(question);
    EXPECT_FALSE(form.SuggestLstBx->Enabled());
    // The placeholder is a list item like the others, so a count of 1 does not mean there is a
    // suggestion; the disabled box tells the two apart.
    ASSERT_EQ(form.SuggestLstBx->ItemCount(), 1);
    EXPECT_EQ(WideToUtf8(form.SuggestLstBx->ItemText(0)), "(no suggestions)");
    EXPECT_FALSE(form.IgnoreBtn->Enabled()) << "the single-word run cannot ignore";

    question.Doubled = true;
    question.Word = "the the";
    question.Replacement = "the";
    form.Prepare(question);
    EXPECT_EQ(form.MisspeltWordLbl->Caption(), "&Doubled words:");
    // Suggestions is still empty at this point, so the single item does not come from there; for
    // doubled words the list offers the one word that is to remain.
    ASSERT_EQ(form.SuggestLstBx->ItemCount(), 1);
    EXPECT_EQ(WideToUtf8(form.SuggestLstBx->ItemText(0)), "the");
}

// A fake placement stands in for the main window's: the dialog asks to sit
// on the status bar's top once, when it is made.
TEST_F(SpellingRunTest, DialogIsPlacedAboveTheStatusBarWhenMade) {
    const auto saved = FormServices().PlaceFormAtBottom;
    std::vector<std::pair<platform::TForm*, bool>> placed;
    FormServices().PlaceFormAtBottom = [&](platform::TForm& form, bool aboveStatusBar) {
        placed.emplace_back(&form, aboveStatusBar);
    };
    // Placement happens when the form is made, so a form left from earlier is freed first;
    // otherwise nothing would be recorded.
    FreeSpellcheckForm();
    TSpellcheckForm& form = SpellcheckForm();
    SpellcheckForm();
    // The service is shared and the fake refers to the local vector. It is put back before the
    // ASSERT, which returns from the test at once when it fails.
    FormServices().PlaceFormAtBottom = saved;
    ASSERT_EQ(placed.size(), 1u) << "kept for later runs, placed once";
    EXPECT_EQ(placed[0].first, &form);
    EXPECT_TRUE(placed[0].second);
}

TEST_F(SpellingRunTest, AddingAReplacementWithoutTextAsksForIt) {
    Load("housse");
    TSpellingQuestion question;
    question.Checker = GetSpellcheckManager().FindSpellchecker(m_language, true);
    question.Language = m_language;
    question.Word = "housse";
    TSpellcheckForm& form = SpellcheckForm();
    form.Prepare(question);
    ClearShownMessages();
    // The question has no replacement, so there is no word to add. The click shows a message and
    // leaves the modal result at none, so the user can type one and press again.
    form.ButtonClick(5);
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_EQ(ShownMessages().back().Text, "Please specify the word you want added to the dictionary.");
    EXPECT_EQ(form.ModalResult(), kResultNone) << "the dialog stays open";
}

TEST_F(SpellingRunTest, SingleWordChangeAllOffersTheWholeDocument) {
    Load("housse");
    TSpellingQuestion question;
    question.Checker = GetSpellcheckManager().FindSpellchecker(m_language, true);
    question.Language = m_language;
    question.Word = "housse";
    question.SingleWord = true;
    TSpellcheckForm& form = SpellcheckForm();
    form.Prepare(question);
    // Answer is the reply to message boxes, here the offer to check the whole document.
    Answer = kResultYes;
    form.ButtonClick(1);
    // The form writes into the question it was prepared with, so that object has to outlive the
    // clicks. The dialog closes as cancelled, and this flag alone tells the caller that the user
    // said yes.
    EXPECT_TRUE(question.WholeDocumentRequested);
    EXPECT_EQ(form.ModalResult(), kResultCancel);
}

// Headers and footers are checked after the body when the user agrees; the
// body's caret and view come back afterwards.
class HeaderFooterRunTest : public SpellingRunTest, public testing::WithParamInterface<bool> {};

TEST_P(HeaderFooterRunTest, HeadersAndFootersFollowTheBody) {
    const bool agreed = GetParam();
    LoadRtf("{\\header\\pard\\lang1033 the hed\\par}{\\footer\\pard\\lang1033 fot\\par}"
            "\\pard\\lang1033 the cat sat on the mta\\par");
    // Answer replies to the message box between body and headers, while the list passed to Answers
    // replies to the spelling dialogs. Three replies are given in both cases; with No only the
    // first is used.
    Answer = agreed ? kResultYes : kResultNo;
    Answers({[](TSpellcheckForm& f) { return Click(f, 2); }, [](TSpellcheckForm& f) { return Click(f, 2); },
             [](TSpellcheckForm& f) { return Click(f, 2); }});
    ClearShownMessages();
    GetSpellcheckManager().RunSpellcheck(m_doc, kSpellRunInteractive, nullptr);
    const std::vector<std::string> shown =
        agreed ? std::vector<std::string>{"mta", "hed", "fot"} : std::vector<std::string>{"mta"};
    EXPECT_EQ(m_shown, shown);
    ASSERT_GE(ShownMessages().size(), 2u);
    EXPECT_EQ(ShownMessages()[0].Text, "Quillane has finished checking the body of this document. Would you like "
                                       "to spellcheck its headers and footers now?");
    EXPECT_NE(ShownMessages().back().Text.find("Spellchecking complete."), std::string::npos);
    EXPECT_FALSE(m_doc.IsEditingHeaderFooter()) << "the header view is left again";
    EXPECT_EQ(m_doc.Caret.Par, 0);
    EXPECT_EQ(m_doc.Caret.Offset, 0);
}

// The last argument names the two instances Yes and No in the test's output, where Google Test
// would otherwise number them 0 and 1.
INSTANTIATE_TEST_SUITE_P(Answers, HeaderFooterRunTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Yes" : "No"; });

TEST_F(SpellingRunTest, StartedInAHeaderTheOthersFollowAndItStaysEdited) {
    LoadRtf("{\\header\\pard\\lang1033 the hed\\par}{\\footer\\pard\\lang1033 fot\\par}"
            "\\pard\\lang1033 the cat mta\\par");
    // Opens the header for editing, so the run starts there and not in the body.
    m_doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    ASSERT_TRUE(m_doc.IsEditingHeaderFooter());
    // The run has to leave this header to reach "fot" in the footer, so the handle is kept to see
    // that it comes back.
    const TObjectHandle header = m_doc.EditedHeaderFooter;
    Answer = kResultYes;
    Answers({[](TSpellcheckForm& f) { return Click(f, 2); }, [](TSpellcheckForm& f) { return Click(f, 2); }});
    ClearShownMessages();
    GetSpellcheckManager().RunSpellcheck(m_doc, kSpellRunInteractive, nullptr);
    EXPECT_EQ(m_shown, (std::vector<std::string>{"hed", "fot"})) << "the body is not part of a header's run";
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_EQ(ShownMessages()[0].Text, "Quillane has finished checking the active header/footer. Would you like to "
                                       "spellcheck the other headers/footers of this document now?");
    EXPECT_EQ(m_doc.EditedHeaderFooter, header) << "the header the run started in is edited again";
}

// Text in no language: the user names one, it is given to the whole body as
// one undo step, and the run starts again.
TEST_F(SpellingRunTest, TextWithoutALanguageAsksForOne) {
    LoadRtf("\\pard\\lang1024 the cat teh\\par");
    // The history is shared by the whole program, so languages chosen in earlier tests must go for
    // the list to open with nothing selected.
    GetLangManager().ClearHistory();
    const size_t undoBefore = UndoList(m_doc).size();
    std::vector<std::string> forms;
    // Two kinds of form are expected here, first the one for the language and then the spelling
    // dialog, so the script tells them apart by a pointer cast that gives null for the wrong one.
    SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
        if (auto* choose = dynamic_cast<TChooseLangForm*>(&f)) {
            forms.push_back("language");
            EXPECT_EQ(choose->LangLstBx->ItemIndex(), -1) << "no language used before: none preselected";
            const auto& items = choose->LangLstBx->Items();
            // Each item keeps its language id as data, so 1033 is found by id and the test does
            // not depend on the order of the list.
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].Data == 1033)
                    choose->LangLstBx->SetItemIndex(static_cast<int>(i));
            return kResultOK;
        }
        auto& spelling = dynamic_cast<TSpellcheckForm&>(f);
        forms.push_back(WideToUtf8(spelling.MisspeltWordEdt->WideText()));
        return Click(spelling, 2);
    });
    ClearShownMessages();
    GetSpellcheckManager().RunSpellcheck(m_doc, kSpellRunInteractive, nullptr);
    EXPECT_EQ(forms, (std::vector<std::string>{"language", "teh"}));
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_EQ(ShownMessages()[0].Text, "No specific language coding could be found for any fragment of this "
                                       "document.\rPlease specify which language you wish Quillane to use.");
    EXPECT_EQ(m_doc.LanguageAt(0, 1), 1033);
    EXPECT_EQ(UndoList(m_doc).size(), undoBefore + 1);

    // Cancelled, the text keeps no language and nothing else is asked.
    LoadRtf("\\pard\\lang1024 the cat teh\\par");
    forms.clear();
    // The first half left 1033 in the history, so the form now has it selected without any help. A
    // spelling dialog would fail this cast, which also shows that nothing follows the cancelled
    // question.
    SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
        forms.push_back("asked");
        auto& choose = dynamic_cast<TChooseLangForm&>(f);
        EXPECT_EQ(choose.SelectedLanguage(), 1033) << "the language used last";
        return kResultCancel;
    });
    GetSpellcheckManager().RunSpellcheck(m_doc, kSpellRunInteractive, nullptr);
    EXPECT_EQ(forms.size(), 1u);
    EXPECT_EQ(m_doc.LanguageAt(0, 1), 1024);
    // Cleared again so that 1033 does not stay preselected for later tests.
    GetLangManager().ClearHistory();
}

} // namespace
