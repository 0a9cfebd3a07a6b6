// The font scaling, page number and note dialogs as their commands run them:
// a script works each form in the user's place and messages are recorded.
#include "commands/CommandManager.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/formatting/InsertSymbolFrm.h"
#include "dialogs/misc/FontScaleForm.h"
#include "dialogs/misc/NoteForms.h"
#include "dialogs/misc/PageNumForms.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "files/RtfWriter.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// A base for the tests below: message boxes answer OK by themselves and leave their text in
// Messages, so a refused input shows up as a count. Documents opened by Open or OpenRtf belong to
// Docs and live until TearDown, which lets a test hold a plain reference for its whole length.
class PageAndNoteDialogsTest : public SharedServicesTest {
protected:
    // Keeps the active-document hook as it stood, because tests that run commands replace it with
    // one that returns their own document.
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_active = DocShellServices().ActiveDocument;
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
    // Clears the process-wide hooks before the documents go. A test's ActiveDocument hook captures
    // a reference to a document in Docs, so it has to be replaced before Docs.clear() destroys
    // that document. The form script may capture locals of a test body that has already returned,
    // and the message hook holds this fixture.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        // The notes dialog leaves its last scope here, for example kApplyWholeDocument after an
        // Apply. Without the reset the value would carry over into the next test.
        NotesApplyTo() = kApplyNone;
        DocShellServices().ActiveDocument = m_active;
        Docs.clear();
        SharedServicesTest::TearDown();
    }
    // A document with a window, as the registry opens one: only such a
    // document keeps undo steps.
    TDoc& Open(const std::string& body) {
        return OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + body + "}");
    }
    // Loads the text from memory and returns the document even if loading failed; the failure is
    // recorded and the test goes on. The options point into the caller's string, which must
    // therefore last for the call.
    TDoc& OpenRtf(const std::string& rtf) {
        // Held by pointer so that earlier references stay good when the vector grows:
        // NoteReferenceFontIsOneStepAndSaved opens a second document while still using the first.
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(doc, o));
        return doc;
    }
    // Presses a dialog button as the user would; the modal result it leaves.
    static uint16_t Press(TStdDlgForm& form, uint8_t kind) {
        // The button's result is set before its click handler runs, so the handler can take it
        // back. A return of 0 thus means that the form refused the input and would stay open. The
        // kind must exist in this form's row: the reduced notes dialog has a null entry for
        // kDlgOK.
        TDlgButton* button = form.ButtonRow->ButtonsByKind[kind];
        form.SetModalResult(button->ModalResult);
        form.DlgButtonClick(button);
        return form.ModalResult();
    }
    // For a test that expects one type of form. The work is copied into the hook, which outlives
    // this call, but what the work itself captures by reference must still exist when the dialog
    // runs. Any other form fails the test and is cancelled, so that its modal run still ends.
    template <class Form>
    static void Script(std::function<uint16_t(Form&)> work) {
        SetDialogFormScript([work](TForm& form) -> uint16_t {
            if (auto* f = dynamic_cast<Form*>(&form))
                return work(*f);
            ADD_FAILURE() << "unexpected form " << form.Text();
            return kResultCancel;
        });
    }
    // Takes the box through open, highlight and accept instead of just setting an index, so that
    // the form reacts as it does to a user; the page number preview, for one, is expected to
    // follow such a choice.
    static void Choose(TComboBox& box, int index) {
        box.DoDropDown();
        box.DoHighlight(index);
        box.DoEndChoice(true);
    }

    std::vector<std::string> Messages;
    std::vector<std::unique_ptr<TDoc>> Docs;

private:
    std::function<TDoc*()> m_active;
};

// --- Proportional font scaling ---------------------------------------------------

TEST_F(PageAndNoteDialogsTest, FontScaleFactorIsAskedCheckedAndRemembered) {
    // LastAfter is the remembered factor after the run. Each case starts from 200, so 200 there
    // means that nothing was stored.
    struct Case {
        const char* Typed;
        uint8_t Button;
        bool Answer;
        int32_t LastAfter;
        size_t Messages;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"150", kDlgOK, true, 150, 0, "a factor is taken and remembered"},
             {"100", kDlgOK, false, 100, 0, "100 changes nothing but is remembered"},
             {"0", kDlgOK, false, 200, 1, "below the range keeps the dialog open"},
             {"1001", kDlgOK, false, 200, 1, "above the range keeps the dialog open"},
             {"300", kDlgCancel, false, 200, 0, "cancel keeps the previous factor"}}) {
        SCOPED_TRACE(c.Why);
        Options().Internal.LastFntScaleFactor = 200;
        Messages.clear();
        int32_t shownAtStart = 0;
        // A refused factor leaves the result at 0 and the form open, so the script then cancels to
        // end the run. Typing 0 gives one message from OK, then Cancel, an answer of false and a
        // remembered factor that is still 200.
        Script<TScaleFontForm>([&](TScaleFontForm& f) -> uint16_t {
            shownAtStart = f.PercentageUpDnEdt->Value();
            f.PercentageUpDnEdt->SetText(c.Typed);
            const uint16_t result = Press(f, c.Button);
            return result == 0 ? Press(f, kDlgCancel) : result;
        });
        int32_t percent = -1;
        EXPECT_EQ(AskFontScaleFactor(percent), c.Answer);
        EXPECT_EQ(shownAtStart, 200);
        // The 150 row is the one that answers true, so the value can be written out here. After a
        // false answer the out parameter is not looked at.
        if (c.Answer) {
            EXPECT_EQ(percent, 150);
        }
        EXPECT_EQ(Options().Internal.LastFntScaleFactor, c.LastAfter);
        EXPECT_EQ(Messages.size(), c.Messages);
    }
}

TEST_F(PageAndNoteDialogsTest, FontScalingCommandScalesTheSelectionInOneStep) {
    TDoc& doc = Open("\\pard\\fs24 Scale me\\par");
    // Covers characters 0 to 4, the word "Scale", and leaves " me" outside.
    doc.SetSelection(0, 0, 0, 5, 0);
    DocShellServices().ActiveDocument = [&doc] { return &doc; };
    Script<TScaleFontForm>([](TScaleFontForm& f) {
        f.PercentageUpDnEdt->SetText("150");
        return Press(f, kDlgOK);
    });
    ASSERT_TRUE(CommandManager().IsCommandEnabled(12300));
    CommandManager().ExecuteCommand(12300);
    // \fs24 is 24 half-points, and 24 * 150 / 100 = 36. Character 6, the "m", lies past the
    // selection and has to keep 24.
    EXPECT_EQ(FormatOfChar(doc, 0, 0)[kCharSize], 36);
    EXPECT_EQ(FormatOfChar(doc, 0, 6)[kCharSize], 24);
    // A single Undo must bring the size back, so the command may not spread its change over
    // several steps.
    Undo(doc);
    EXPECT_EQ(FormatOfChar(doc, 0, 0)[kCharSize], 24);
}

// --- Page numbers ------------------------------------------------------------------

TEST_F(PageAndNoteDialogsTest, PageNumbersDialogStartsFromTheFactorySettings) {
    const TPageNumPlacement fresh = StoredPageNumPlacement();
    // The values are position, alignment and first page. The first two are combo box indexes: 1
    // shows as the footer and 2 as Right, and the 1 at the end is a ticked box.
    EXPECT_EQ(fresh, (TPageNumPlacement{1, 2, 1}));
    TPageNumPlacement placement = fresh;
    // Both start as the opposite of what is expected, so the checks after the dialog fail if the
    // script never ran.
    bool facingRight = true, facingOutside = false;
    Script<TPageNumForm>([&](TPageNumForm& f) {
        EXPECT_EQ(f.PositionCmbBx->ItemText(f.PositionCmbBx->ItemIndex()), u"Bottom of page (Footer)");
        EXPECT_EQ(f.AlignmentCmbBx->ItemText(f.AlignmentCmbBx->ItemIndex()), u"Right");
        EXPECT_TRUE(f.FirstPageChkBx->Checked());
        facingRight = f.FacingPreview();
        const TImage one = f.PreviewImg->Render();
        Choose(*f.AlignmentCmbBx, 4);
        facingOutside = f.FacingPreview();
        EXPECT_FALSE(one == f.PreviewImg->Render()) << "the preview follows the alignment";
        Choose(*f.PositionCmbBx, 0);
        f.FirstPageChkBx->SetChecked(false);
        return Press(f, kDlgOK);
    });
    EXPECT_TRUE(ShowPageNumbersDialog(placement));
    EXPECT_FALSE(facingRight);
    EXPECT_TRUE(facingOutside);
    EXPECT_EQ(placement, (TPageNumPlacement{0, 4, 0}));

    // Second run: a choice is made and then cancelled. The caller's record must come back
    // untouched, so the form may write to it on OK but not while the user is choosing.
    TPageNumPlacement kept = fresh;
    Script<TPageNumForm>([&](TPageNumForm& f) {
        Choose(*f.AlignmentCmbBx, 0);
        return Press(f, kDlgCancel);
    });
    EXPECT_FALSE(ShowPageNumbersDialog(kept));
    EXPECT_EQ(kept, fresh);
}

TEST_F(PageAndNoteDialogsTest, FormatChangeThroughPageNumbersSurvivesCancel) {
    TDoc& doc = Open("\\pard Text\\par");
    DocShellServices().ActiveDocument = [&doc] { return &doc; };
    std::string cancelCaption;
    // One script serves both forms. Clicking FmtBtn opens the format dialog inside the click, so
    // the hook is entered again before the outer call goes on; Script<TPageNumForm> would report
    // that inner form as unexpected.
    SetDialogFormScript([&](TForm& form) -> uint16_t {
        if (auto* format = dynamic_cast<TPgnFmtForm*>(&form)) {
            Choose(*format->FormatCmbBx, 4);
            return Press(*format, kDlgOK);
        }
        auto& numbers = dynamic_cast<TPageNumForm&>(form);
        numbers.FmtBtn->Click();
        // Read after the inner dialog was confirmed. By then the number format is in the document
        // and this button can no longer take everything back, hence "Close" as its caption.
        cancelCaption = numbers.ButtonRow->ButtonsByKind[kDlgCancel]->Caption();
        Choose(*numbers.AlignmentCmbBx, 0);
        return Press(numbers, kDlgCancel);
    });
    TPageNumPlacement placement = StoredPageNumPlacement();
    const TPageNumPlacement before = placement;
    EXPECT_FALSE(ShowPageNumbersDialog(placement));
    EXPECT_EQ(placement, before);
    EXPECT_EQ(cancelCaption, "Close");
    // The format change is a step of its own in the document: it survives the Cancel that drops
    // the new alignment, and one Undo returns it to 0.
    EXPECT_EQ(doc.SectionOfParagraph(0).PageNumberFormat, 4);
    Undo(doc);
    EXPECT_EQ(doc.SectionOfParagraph(0).PageNumberFormat, 0);
}

TEST_F(PageAndNoteDialogsTest, PageNumberingFormatDialogEditsFormatAndStart) {
    struct Case {
        // What the user does before pressing OK. The form is built anew for each case from the
        // same given record.
        std::function<void(TPgnFmtForm&)> Work;
        TPageNumbering Expected;
        bool Answer;
        size_t Messages;
        const char* Why;
    };
    // The bytes above the low one are the caller's and stay.
    const TPageNumbering given{0x0300 | 2, -1};
    // A start of -1 means that numbering continues, which is why ContinueRBtn is checked at first.
    // The low byte of 0x0302 is the combo index 2, and choosing item 3 gives 0x0303 with the
    // 0x0300 kept. Typing 7 switches to a restart without touching the radio button, while
    // checking the restart button alone starts at 1. 40000 is refused with one message, and the
    // Cancel that follows leaves the record as given.
    for (const Case& c : std::vector<Case>{
             {[](TPgnFmtForm&) {}, given, true, 0, "OK without a change leaves the record"},
             {[](TPgnFmtForm& f) { Choose(*f.FormatCmbBx, 3); }, {0x0300 | 3, -1}, true, 0, "format"},
             {[](TPgnFmtForm& f) { f.StartUpDnEdt->SetText("7"); }, {0x0302, 7}, true, 0, "typing restarts"},
             {[](TPgnFmtForm& f) { f.RestartRBtn->SetChecked(true); }, {0x0302, 1}, true, 0, "restart at 1"},
             {[](TPgnFmtForm& f) { f.StartUpDnEdt->SetText("40000"); }, given, false, 1, "out of range"}}) {
        SCOPED_TRACE(c.Why);
        Messages.clear();
        Script<TPgnFmtForm>([&](TPgnFmtForm& f) -> uint16_t {
            EXPECT_EQ(f.FormatCmbBx->ItemText(0), u"1, 2, 3, 4, 5, 6, 7, ...");
            EXPECT_TRUE(f.ContinueRBtn->Checked());
            c.Work(f);
            const uint16_t result = Press(f, kDlgOK);
            return result == 0 ? Press(f, kDlgCancel) : result;
        });
        TPageNumbering numbering = given;
        EXPECT_EQ(ShowPageNumberFormatDialog(numbering), c.Answer);
        EXPECT_EQ(numbering.Format, c.Expected.Format);
        EXPECT_EQ(numbering.Start, c.Expected.Start);
        EXPECT_EQ(Messages.size(), c.Messages);
    }
}

// --- Notes -------------------------------------------------------------------------

TEST_F(PageAndNoteDialogsTest, NotesDialogKeepsEachKindsSettings) {
    TDoc& doc = Open("\\pard Text\\par");
    // The fields run position, number format, start number, restart. Endnotes start at 1 in format
    // 2, the small Roman numerals, so the start edit has to show "i" once they are selected.
    TNoteSettings footnotes{kNotesBottomOfPage, 0, 1, 0}, endnotes{kNotesEndOfDocument, 2, 1, 0};
    TInsertNote_Options options;
    std::array<TCharFormat, 2> formats{doc.FootnoteRefFormat, doc.EndnoteRefFormat};
    uint8_t applyTo = kApplyNone;
    int endnoteNumberingItems = 0;
    Script<TFootnoteFrm>([&](TFootnoteFrm& f) {
        EXPECT_EQ(f.NumberingCmbBx->ItemCount(), 3);
        EXPECT_FALSE(f.ConvertBtn->Enabled()) << "no notes to convert";
        // Restart and start number are entered while footnotes are shown. Switching to endnotes
        // must put these values aside before it loads the other kind; otherwise the 5 would be
        // lost or end up with the endnotes.
        Choose(*f.NumberingCmbBx, 2);
        f.StartUpDnEdt->SetText("5");
        f.EndnoteRBtn->SetChecked(true);
        endnoteNumberingItems = f.NumberingCmbBx->ItemCount();
        EXPECT_FALSE(f.FtnLocCmbBx->Enabled());
        EXPECT_EQ(f.StartUpDnEdt->Text(), "i") << "the endnotes' own start in their format";
        return Press(f, kDlgApply);
    });
    EXPECT_EQ(ShowNotesDialog(doc, footnotes, endnotes, false, options, formats, applyTo), kNotesApply);
    EXPECT_EQ(endnoteNumberingItems, 2) << "no restart each page for endnotes";
    EXPECT_EQ(footnotes.Restart, 2);
    EXPECT_EQ(footnotes.StartNumber, 5);
    EXPECT_EQ(endnotes.Restart, 0);
    // Endnotes were on show when Apply was pressed, so the story is 2, although the settings of
    // both kinds come back.
    EXPECT_EQ(options.Story, 2);
    // The scope went in as kApplyNone and the script chose none, so the dialog itself settles on
    // the whole document and remembers that for its next run.
    EXPECT_EQ(applyTo, kApplyWholeDocument);
    EXPECT_EQ(NotesApplyTo(), kApplyWholeDocument);
}

// "Symbol..." makes the custom mark one character of the chosen font;
// typing makes it plain text again.
TEST_F(PageAndNoteDialogsTest, NotesDialogTakesASymbolAsTheCustomMark) {
    TDoc& doc = Open("\\pard Text\\par");
    // The chooser opens with this font. The script changes neither the font nor the language, so
    // both must come back with the mark; the character code is replaced by the one typed below.
    Options().Internal.Ftn_CustomMarkFont = "Liberation Serif";
    Options().Internal.Ftn_CustMarkSymb = 0x41;
    Options().Internal.Ftn_CustomMarkLang = 1031;
    for (const bool typedAfter : {false, true}) {
        SCOPED_TRACE(typedAfter ? "typed over" : "chosen");
        TNoteSettings footnotes{kNotesBottomOfPage, 0, 1, 0}, endnotes{kNotesEndOfDocument, 2, 1, 0};
        TInsertNote_Options options;
        std::array<TCharFormat, 2> formats{doc.FootnoteRefFormat, doc.EndnoteRefFormat};
        uint8_t applyTo = kApplyNone;
        std::string shownFace, pickerFace;
        // Serves the notes dialog and the symbol chooser that its button opens, which enters this
        // hook a second time while the outer call waits in Click().
        SetDialogFormScript([&](TForm& form) -> uint16_t {
            if (auto* picker = dynamic_cast<TInsertSymbolForm*>(&form)) {
                pickerFace = picker->CharMap->FaceName;
                // The edit takes the code in decimal: 8224 is U+2020, the dagger expected as the
                // custom mark.
                picker->CodeEdt->SetWideText(u"8224");
                picker->InsertBtnClick();
                return picker->ModalResult();
            }
            auto& f = dynamic_cast<TFootnoteFrm&>(form);
            EXPECT_TRUE(f.SymbolBtn->Visible());
            f.SymbolBtn->Click();
            // Read before anything is typed, because typing puts the edit's own font back and the
            // chosen face would no longer show.
            shownFace = f.CustomMarkEdt->Font().Name;
            EXPECT_TRUE(f.SymbolChosen());
            if (typedAfter) {
                // Changing the text is enough to drop the symbol. The mark is then plain text, so
                // SymbolFont must come back empty, or "**" would be set in the symbol's font.
                f.CustomMarkEdt->SetWideText(u"**");
                EXPECT_FALSE(f.SymbolChosen());
                EXPECT_NE(f.CustomMarkEdt->Font().Name, "Liberation Serif") << "back to the edit's own font";
            }
            return Press(f, kDlgOK);
        });
        ASSERT_EQ(ShowNotesDialog(doc, footnotes, endnotes, false, options, formats, applyTo), kNotesInsert);
        EXPECT_EQ(pickerFace, "Liberation Serif") << "the chooser starts at the remembered symbol";
        EXPECT_EQ(shownFace, "Liberation Serif");
        EXPECT_EQ(Options().Internal.Ftn_CustMarkSymb, 8224) << "remembered";
        if (typedAfter) {
            EXPECT_EQ(options.CustomMark, u"**");
            EXPECT_EQ(options.SymbolFont, "");
        } else {
            EXPECT_EQ(options.CustomMark, u"\u2020");
            EXPECT_EQ(options.SymbolFont, "Liberation Serif");
            EXPECT_EQ(options.Language, 1031);
        }
    }
    // The script captured locals of the loop body, which are gone by now, so it is removed before
    // any more work on forms. The chooser is then released by its own call.
    SetDialogFormScript(nullptr);
    FreeInsertSymbolForm();
}

TEST_F(PageAndNoteDialogsTest, NotesDialogRefusesStartOutsideItsRange) {
    TDoc& doc = Open("\\pard Text\\par");
    // One value for each end of the range: 1 is the lowest start, so 0 is just below it, and 16384
    // is too high.
    for (const char* typed : {"0", "16384"}) {
        SCOPED_TRACE(typed);
        Messages.clear();
        TNoteSettings footnotes{kNotesBottomOfPage, 0, 1, 0}, endnotes{kNotesEndOfDocument, 2, 1, 0};
        TInsertNote_Options options;
        std::array<TCharFormat, 2> formats{};
        uint8_t applyTo = kApplyNone;
        // A value that no button leaves here, so that a script that never pressed OK cannot pass
        // for a refusal, which is 0.
        uint16_t first = 99;
        Script<TFootnoteFrm>([&](TFootnoteFrm& f) {
            f.StartUpDnEdt->SetText(typed);
            first = Press(f, kDlgOK);
            return Press(f, kDlgCancel);
        });
        EXPECT_EQ(ShowNotesDialog(doc, footnotes, endnotes, false, options, formats, applyTo), kNotesCancelled);
        EXPECT_EQ(first, 0);
        // One message for the refused OK and none for the Cancel after it: leaving the dialog must
        // not check the start number again.
        EXPECT_EQ(Messages.size(), 1u);
        EXPECT_EQ(footnotes.StartNumber, 1);
    }
}

TEST_F(PageAndNoteDialogsTest, ReducedNotesDialogOnlyAppliesOrCancels) {
    TDoc& doc = Open("\\pard Text\\par");
    TNoteSettings footnotes{kNotesBottomOfPage, 0, 1, 0}, endnotes{kNotesEndOfDocument, 2, 1, 0};
    TInsertNote_Options options;
    std::array<TCharFormat, 2> formats{};
    uint8_t applyTo = kApplyThisSection;
    Script<TFootnoteFrm>([&](TFootnoteFrm& f) {
        // The fifth argument, true, asks for the reduced form. Its OK entry is null, so scripts
        // for it must press kDlgApply, which carries the caption "OK" but still ends as
        // kNotesApply.
        EXPECT_EQ(f.ButtonRow->ButtonsByKind[kDlgOK], nullptr) << "no Insert";
        EXPECT_EQ(f.ButtonRow->ButtonsByKind[kDlgApply]->Caption(), "OK");
        EXPECT_FALSE(f.ApplyToCmbBx->Visible());
        Choose(*f.FtnLocCmbBx, 1);
        return Press(f, kDlgApply);
    });
    EXPECT_EQ(ShowNotesDialog(doc, footnotes, endnotes, true, options, formats, applyTo), kNotesApply);
    EXPECT_EQ(footnotes.Position, kNotesBeneathText);
    // With the scope box hidden the caller's value has to pass through unchanged, unlike in the
    // full dialog, where kApplyNone comes back as the whole document.
    EXPECT_EQ(applyTo, kApplyThisSection) << "the panel's scope stays";
}

TEST_F(PageAndNoteDialogsTest, InsertNoteCommandInsertsWithItsSettingsAsOneStep) {
    TDoc& doc = Open("\\pard Text\\par");
    // Behind the last letter of "Text", where the command puts the note's mark.
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    Script<TFootnoteFrm>([&](TFootnoteFrm& f) {
        Choose(*f.NumFmtCmbBx, 2); // i, ii, iii
        return Press(f, kDlgOK);
    });
    RunInsertNoteCommand(doc);
    ASSERT_EQ(NotesOfStory(doc, kStoryFootnotes).size(), 1u);
    EXPECT_EQ(doc.SectionOfParagraph(0).Footnotes.NumberFormat, 2);
    EXPECT_EQ(Options().Internal.NoteKind, 1);
    // One Undo has to remove the note and also return the number format from 2 to 0, so the
    // command must group both changes.
    Undo(doc);
    EXPECT_TRUE(NotesOfStory(doc, kStoryFootnotes).empty());
    EXPECT_EQ(doc.SectionOfParagraph(0).Footnotes.NumberFormat, 0) << "the settings go with the note";
}

// "Font..." edits the reference format of the kind shown, previewed on the
// start number as the dialog shows it; the font dialog's Cancel keeps it.
TEST_F(PageAndNoteDialogsTest, NotesFontButtonEditsTheShownKindsReferenceFormat) {
    TDoc& doc = Open("\\pard Text\\par");
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed ? "font dialog confirmed" : "font dialog cancelled");
        // The endnotes start at 3 in format 2, which reads "iii". The footnotes have another start
        // and another format, so a sample taken from the wrong kind would be noticed.
        TNoteSettings footnotes{kNotesBottomOfPage, 0, 1, 0}, endnotes{kNotesEndOfDocument, 2, 3, 0};
        TInsertNote_Options options;
        const std::array<TCharFormat, 2> before{doc.FootnoteRefFormat, doc.EndnoteRefFormat};
        std::array<TCharFormat, 2> formats = before;
        uint8_t applyTo = kApplyNone;
        std::u16string sample;
        bool greyBold = false, superscript = false;
        SetDialogFormScript([&](TForm& form) -> uint16_t {
            if (auto* font = dynamic_cast<TFontFormatForm*>(&form)) {
                // Fetched while the font dialog is open, since the sample text is cleared together
                // with it.
                sample = FontPreviewText();
                // Grey stands for kUndefinedAttr: the reference format says nothing about bold.
                // Ticking the box makes it 1, but that reaches the format only if this dialog is
                // confirmed.
                greyBold = font->BoldChkBx->State() == TCheckBoxState::Grayed;
                superscript = font->SupChkBx->Checked();
                font->BoldChkBx->SetChecked(true);
                return Press(*font, confirmed ? kDlgOK : kDlgCancel);
            }
            auto& f = dynamic_cast<TFootnoteFrm&>(form);
            // The kind is switched first, because the font button edits the format of the kind on
            // show. Endnotes are entry 1 of the array and footnotes entry 0.
            f.EndnoteRBtn->SetChecked(true);
            EXPECT_TRUE(f.FontBtn->Enabled());
            f.FontBtn->Click();
            return Press(f, kDlgApply);
        });
        ASSERT_EQ(ShowNotesDialog(doc, footnotes, endnotes, false, options, formats, applyTo), kNotesApply);
        EXPECT_EQ(sample, u"iii") << "the start number in the endnotes' format";
        EXPECT_TRUE(FontPreviewText().empty()) << "the sample goes with the font dialog";
        EXPECT_TRUE(greyBold) << "the reference format leaves bold to the text";
        EXPECT_TRUE(superscript);
        // The notes dialog is applied in both rounds, so the answer to the inner font dialog alone
        // decides whether bold is 1 or still undefined.
        EXPECT_EQ(formats[1][kCharBold], confirmed ? 1 : kUndefinedAttr);
        EXPECT_EQ(formats[1][kCharScript], 1);
        EXPECT_TRUE(CharAttrsEqual(formats[0], before[0])) << "footnotes keep theirs";
    }
}

// Through the command: the new reference format reaches the document and
// its references with the settings as one undo step, and the RTF keeps it.
TEST_F(PageAndNoteDialogsTest, NoteReferenceFontIsOneStepAndSaved) {
    TDoc& doc = Open("\\pard Text\\par");
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TInsertNote_Options endnote;
    // The endnote is inserted directly, without the dialog, so that a reference already exists
    // when its format is changed later.
    endnote.Story = 2;
    ExecuteCommand(doc, TInsertNoteArgs{&endnote});
    // Reads the document anew at each call, so the same check serves before the command, after it
    // and after Undo.
    auto referenceBold = [&doc] {
        TCharFormat f;
        doc.CharFormatInParagraph(0, 5, f); // the mark after "Text"
        return f[kCharBold];
    };
    ASSERT_EQ(referenceBold(), 0);
    // Counted after the endnote went in, so that the difference below belongs to the dialog
    // command alone.
    const size_t steps = UndoList(doc).size();
    // Opens the dialog on endnotes, which is why the script can click the font button without
    // switching the kind first.
    Options().Internal.NoteKind = 2;
    SetDialogFormScript([&](TForm& form) -> uint16_t {
        if (auto* font = dynamic_cast<TFontFormatForm*>(&form)) {
            font->BoldChkBx->SetChecked(true);
            return Press(*font, kDlgOK);
        }
        auto& f = dynamic_cast<TFootnoteFrm&>(form);
        f.FontBtn->Click();
        return Press(f, kDlgApply);
    });
    RunInsertNoteCommand(doc);
    EXPECT_EQ(doc.EndnoteRefFormat[kCharBold], 1);
    EXPECT_EQ(doc.FootnoteRefFormat[kCharBold], kUndefinedAttr);
    EXPECT_EQ(referenceBold(), 1) << "the existing reference takes the new format";
    EXPECT_EQ(UndoList(doc).size(), steps + 1);

    // Written before the Undo below, while the document still holds the bold reference format.
    const std::string rtf = WriteRtfToString(doc);
    TDoc& reread = OpenRtf(rtf);
    EXPECT_EQ(reread.EndnoteRefFormat[kCharBold], 1);
    EXPECT_EQ(reread.EndnoteRefFormat[kCharScript], 1);
    EXPECT_NE(reread.FootnoteRefFormat[kCharBold], 1);

    // The single step must take back both the stored reference format and the bold of the mark
    // already in the text.
    Undo(doc);
    EXPECT_EQ(doc.EndnoteRefFormat[kCharBold], kUndefinedAttr);
    EXPECT_EQ(referenceBold(), 0);
}

TEST_F(PageAndNoteDialogsTest, ConvertNotesOffersWhatTheDocumentHolds) {
    TDoc& doc = Open("\\pard Text\\par");
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TInsertNote_Options options;
    options.Story = 1;
    ExecuteCommand(doc, TInsertNoteArgs{&options});
    ASSERT_EQ(NotesOfStory(doc, kStoryFootnotes).size(), 1u);
    // With one footnote and no endnote just one direction makes sense, so it is preselected and
    // the script can press OK at once. Swapping needs notes of both kinds.
    Script<TConvertNotesForm>([&](TConvertNotesForm& f) {
        EXPECT_TRUE(f.ToEndnotesRBtn->Enabled());
        EXPECT_TRUE(f.ToEndnotesRBtn->Checked());
        EXPECT_FALSE(f.ToFootnotesRBtn->Enabled());
        EXPECT_FALSE(f.SwapRBtn->Enabled());
        return Press(f, kDlgOK);
    });
    EXPECT_TRUE(ShowConvertNotesDialog(doc));
    EXPECT_TRUE(NotesOfStory(doc, kStoryFootnotes).empty());
    EXPECT_EQ(NotesOfStory(doc, kStoryEndnotes).size(), 1u);
    // Takes back the conversion but not the insertion before it: the note is a footnote again, not
    // gone.
    Undo(doc);
    EXPECT_EQ(NotesOfStory(doc, kStoryFootnotes).size(), 1u);
}

} // namespace
