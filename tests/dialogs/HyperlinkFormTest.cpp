// The hyperlink dialog on small documents: its checks of the target, the
// questions it asks, and the one operation it runs.
#include "dialogs/misc/HyperlinkForm.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace platform;

// Holds one document at a time and runs the real dialog on it. Open loads the document, Answers
// queues the replies to message boxes, PressOK drives the form, and Links and Instruction read
// back what the dialog did to the document.
class HyperlinkFormTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            // Replies are used up in the order they were queued, and once the queue is empty the
            // reply is OK. The check comes first because front() on an empty deque is undefined.
            const uint16_t answer = Answers.empty() ? kResultOK : Answers.front();
            if (!Answers.empty())
                Answers.pop_front();
            return TMessageAnswer(answer);
        });
    }
    // The script left by PressOK refers to locals that no longer exist, so it is cleared first.
    // The document is released before the base takes down the shared services.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        Doc.reset();
        SharedServicesTest::TearDown();
    }
    // Wraps the body in a minimal RTF shell with one font and loads it from memory. The returned
    // reference holds until the next Open or TearDown, since both destroy the document.
    TDoc& Open(const std::string& body) {
        const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + body + "}";
        Doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        // Points into the local string, which therefore has to live until OpenDocument has
        // returned.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Doc, o));
        return *Doc;
    }
    // Types the target, presses OK once; whether the dialog closed.
    bool PressOK(const std::string& target, const std::function<void(THyperlinkForm&)>& work = nullptr,
                 bool edit = false) {
        bool closed = false;
        // The same script serves a form that the dialog opens on top of itself, so the type is
        // tested first: a form of another class is counted as a chooser and cancelled.
        SetDialogFormScript([&](TForm& form) -> uint16_t {
            if (dynamic_cast<THyperlinkForm*>(&form) == nullptr) {
                ++ChooserRuns;
                return kResultCancel;
            }
            auto& f = dynamic_cast<THyperlinkForm&>(form);
            // Set before work runs, so work sees the form with the target filled in and can still
            // change it.
            f.TargetEdt->SetText(target);
            if (work)
                work(f);
            // The result is set first and the handler called after it, so a refusal shows as the
            // handler having taken the 1 away; if it is still there, the checks have passed.
            f.SetModalResult(1);
            f.DlgButtonClick(f.ButtonRow->ButtonsByKind[kDlgOK]);
            closed = f.ModalResult() == 1;
            return closed ? kResultOK : kResultCancel;
        });
        ShowHyperlinkDialog(*Doc, edit);
        return closed;
    }
    std::vector<TObjectHandle> Links() {
        std::vector<TObjectHandle> links;
        for (TObjectHandle h : Doc->FieldsByStart()) {
            const TField* f = Doc->Fields.Get(h);
            TFragment range;
            // A field counts as a link when its range can also be found in the document; an entry
            // in the table alone is not enough.
            if (f && f->Kind == kFieldOrdinary && f->Type == kFieldTypeHyperlink && MarkRange(*Doc, h, range))
                links.push_back(h);
        }
        return links;
    }
    // The handle has to come from Links, which skips those without a field; the result of Get is
    // used here without a check.
    std::string Instruction(TObjectHandle h) { return Doc->Fields.Get(h)->Instruction; }

    std::unique_ptr<TDoc> Doc;
    std::vector<std::string> Messages;
    std::deque<uint16_t> Answers;
    // Adds up over all PressOK calls of a test and is not reset between them.
    int ChooserRuns = 0;
};

TEST_F(HyperlinkFormTest, TargetChecksAskBeforeInserting) {
    struct Case {
        std::string Target;
        std::deque<uint16_t> Answers;
        bool Closed;
        std::string Asked; // a part of the one message shown; empty for none
        const char* Why;
    };
    // In /tmp/notes#2.txt the split at # gives the file /tmp/notes and the bookmark 2.txt, the two
    // names the question must quote. In /tmp/100%.txt the characters after the percent sign are
    // ".t", not hexadecimal digits, so no question is asked.
    for (const Case& c : std::vector<Case>{
             {"", {}, false, "Please specify the file", "an empty target"},
             {"/tmp/notes#2.txt", {kResultNo}, false, "bookmark named \"2.txt\" within a document called \"/tmp/notes\"",
              "a file name holding #"},
             {"/tmp/notes#2.txt", {kResultYes}, true, "looks like a filename", "yes goes on"},
             {"http://example.com/page#part", {}, true, "", "a web address may hold #"},
             {"/tmp/my%20file.txt", {kResultNo}, false, "(\"%20\")", "hexadecimal encoding inside the name"},
             {"/tmp/myfile%20", {}, true, "", "the last three characters are not examined"},
             {"/tmp/100%.txt", {}, true, "", "no two hexadecimal digits"}}) {
        SCOPED_TRACE(c.Why);
        // A fresh document for each row, so a link inserted by an accepted row does not count in
        // the next one.
        Open("\\pard Text\\par");
        Messages.clear();
        Answers = c.Answers;
        EXPECT_EQ(PressOK(c.Target), c.Closed);
        if (c.Asked.empty()) {
            EXPECT_TRUE(Messages.empty());
        } else {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_NE(Messages[0].find(c.Asked), std::string::npos) << Messages[0];
        }
        EXPECT_EQ(Links().size(), c.Closed ? 1u : 0u);
    }
}

TEST_F(HyperlinkFormTest, MissingBookmarkOffersTheBookmarkList) {
    Open("\\pard {\\*\\bkmkstart There}Text{\\*\\bkmkend There}\\par");
    // No leaves the dialog open and brings up the chooser, which the script cancels, so the press
    // counts as refused. With Yes, below, the link goes in although the bookmark does not exist.
    Answers = {kResultNo};
    EXPECT_FALSE(PressOK("#Nowhere"));
    EXPECT_EQ(ChooserRuns, 1) << "No opens the bookmark chooser at once";
    Answers = {kResultYes};
    EXPECT_TRUE(PressOK("#Nowhere"));
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_NE(Instruction(Links()[0]).find("\\l \"Nowhere\""), std::string::npos) << Instruction(Links()[0]);
    // Messages pile up over the calls, so the two questions asked so far have to go before
    // checking that the third press asks none.
    Messages.clear();
    EXPECT_TRUE(PressOK("#there")) << "bookmarks compare without case";
    EXPECT_TRUE(Messages.empty());
}

TEST_F(HyperlinkFormTest, InsertedLinkTakesTheDisplayTextAndUndoes) {
    TDoc& doc = Open("\\pard Text\\par");
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    EXPECT_TRUE(PressOK("http://example.com/", [](THyperlinkForm& f) {
        EXPECT_EQ(f.Text(), "Insert Hyperlink");
        EXPECT_FALSE(f.DeactivateBtn->Visible());
        f.TextEdt->SetText("Example");
        f.ScreenTipEdt->SetText("Tip");
    }));
    ASSERT_EQ(Links().size(), 1u);
    // The expected text comes from the same builder, so this checks which values the dialog passes
    // on, not the syntax of the field.
    EXPECT_EQ(doc.Fields.Get(Links()[0])->Instruction,
              BuildHyperlinkField("http://example.com/", "", "Tip"));
    std::u16string text;
    TFragment range;
    ASSERT_TRUE(MarkRange(doc, Links()[0], range));
    doc.FragmentTextW(range, TDoc::TLineMode::SingleLine, text);
    EXPECT_EQ(text, u"Example");
    Undo(doc);
    EXPECT_TRUE(Links().empty());
}

TEST_F(HyperlinkFormTest, SelectionWithATabFixesTheDisplayText) {
    TDoc& doc = Open("\\pard one\\tab two\\par");
    // Covers the whole text: "one", the tab and "two" make 3 + 1 + 3 = 7 characters.
    doc.SetSelection(0, 0, TDoc::kSelReplace, 7, 0);
    // Both start as the opposite of what is expected, so the test fails if the callback does not
    // run.
    bool fixed = false, enabled = true;
    EXPECT_TRUE(PressOK("http://example.com/", [&](THyperlinkForm& f) {
        fixed = f.DisplayTextFixed();
        enabled = f.TextEdt->Enabled();
        // The placeholder is for show: the link must wrap the selected text, tab included, and not
        // put this string into the document.
        EXPECT_EQ(f.TextEdt->Text(), "<<< Current document selection >>>");
    }));
    EXPECT_TRUE(fixed);
    EXPECT_FALSE(enabled);
    ASSERT_EQ(Links().size(), 1u);
    std::u16string text;
    TFragment range;
    ASSERT_TRUE(MarkRange(doc, Links()[0], range));
    doc.FragmentTextW(range, TDoc::TLineMode::Normal, text);
    EXPECT_EQ(text, u"one\ttwo");
}

TEST_F(HyperlinkFormTest, EditingChangesTheTargetInOneStep) {
    TDoc& doc = Open("\\pard Text\\par");
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ASSERT_TRUE(PressOK("http://old.example/", [](THyperlinkForm& f) { f.TextEdt->SetText("Link"); }));
    ASSERT_EQ(Links().size(), 1u);
    const std::string before = Instruction(Links()[0]);
    // The link text starts at offset 4, right after "Text", so offset 5 lies inside it and the
    // dialog finds a link to edit.
    doc.SetCaretAt(0, 5, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    std::string shownTarget;
    EXPECT_TRUE(PressOK(
        "http://new.example/",
        [&](THyperlinkForm& f) {
            EXPECT_EQ(f.Text(), "Edit Hyperlink");
            EXPECT_EQ(f.TextEdt->Text(), "Link");
        },
        true));
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Instruction(Links()[0]), BuildHyperlinkField("http://new.example/", "", ""));
    Undo(doc);
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Instruction(Links()[0]), before);
}

TEST_F(HyperlinkFormTest, EditedDisplayTextReplacesTheResultInTheSameStep) {
    TDoc& doc = Open("\\pard Text\\par");
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ASSERT_TRUE(PressOK("http://old.example/", [](THyperlinkForm& f) { f.TextEdt->SetText("Link"); }));
    // Taken after the link was inserted, so the bound at the end concerns what the edit adds to
    // the undo list.
    const size_t steps = UndoList(doc).size();
    doc.SetCaretAt(0, 5, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    EXPECT_TRUE(PressOK("http://new.example/", [](THyperlinkForm& f) { f.TextEdt->SetText("Other"); }, true));
    ASSERT_EQ(Links().size(), 1u);
    std::u16string text;
    TFragment range;
    ASSERT_TRUE(MarkRange(doc, Links()[0], range));
    doc.FragmentTextW(range, TDoc::TLineMode::Normal, text);
    EXPECT_EQ(text, u"Other");
    EXPECT_EQ(Instruction(Links()[0]), BuildHyperlinkField("http://new.example/", "", ""));
    Undo(doc);
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(Instruction(Links()[0]), BuildHyperlinkField("http://old.example/", "", ""));
    // The range is looked up again, because undo changed the text from five characters to four and
    // the earlier range no longer fits.
    ASSERT_TRUE(MarkRange(doc, Links()[0], range));
    text.clear();
    doc.FragmentTextW(range, TDoc::TLineMode::Normal, text);
    EXPECT_EQ(text, u"Link") << "one undo takes both back";
    EXPECT_LE(UndoList(doc).size(), steps + 2);
}

TEST_F(HyperlinkFormTest, CancelPutsTheCaretAfterAFoundAddress) {
    TDoc& doc = Open("\\pard see www.example.com now\\par");
    // Offset 6 is inside the address, which starts at 4 after "see " and is 15 characters long, so
    // it ends at 19, where the caret must be after the cancel.
    doc.SetCaretAt(0, 6, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    std::string target;
    // PressOK would overwrite the target, so this test installs a script of its own that reads
    // what the dialog filled in.
    SetDialogFormScript([&](TForm& form) -> uint16_t {
        target = dynamic_cast<THyperlinkForm&>(form).TargetEdt->Text();
        return kResultCancel;
    });
    EXPECT_FALSE(ShowHyperlinkDialog(doc, false));
    EXPECT_EQ(target, "www.example.com");
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Offset, 19);
    EXPECT_TRUE(Links().empty());
}

// A bookmark of a file that is not open: the file is read without a window
// and the target names the file and the bookmark.
TEST_F(HyperlinkFormTest, BookmarkFromAnotherDocumentNamesTheFile) {
    Open("\\pard Text\\par");
    // Has to be a writable array: mkdtemp replaces the X characters in place and returns a pointer
    // to the same buffer.
    char pattern[] = "/tmp/qul-link-XXXXXX";
    const std::string folder = std::string(::mkdtemp(pattern)) + "/";
    const std::string marked = folder + "marked.rtf", plain = folder + "plain.rtf";
    // The temporary stream closes at the end of the statement, so the file is fully written before
    // the dialog reads it.
    std::ofstream(marked) << "{\\rtf1 {\\*\\bkmkstart Intro}Intro{\\*\\bkmkend Intro}\\par}";
    std::ofstream(plain) << "{\\rtf1 Nothing marked\\par}";
    std::vector<std::string> offered;
    std::string chosenFile;
    // Captures the name by reference, so each row can answer with another file without installing
    // the script again.
    SetFileDialogScript([&chosenFile](const TFileDialogRequest&) {
        TFileDialogAnswer answer;
        answer.Ok = true;
        answer.Files = {chosenFile};
        return answer;
    });
    struct Case { std::string File; std::string Target; size_t Messages; const char* Why; };
    for (const Case& c : std::vector<Case>{{plain, "", 1, "no bookmarks: told so"},
                                           {marked, marked + "#Intro", 0, "the file and the chosen bookmark"}}) {
        SCOPED_TRACE(c.Why);
        chosenFile = c.File;
        Messages.clear();
        std::string target;
        SetDialogFormScript([&](TForm& form) -> uint16_t {
            if (auto* f = dynamic_cast<THyperlinkForm*>(&form)) {
                EXPECT_TRUE(f->OtherDocBtn->Enabled());
                // With relative paths off, the target must hold the full path, which is what the
                // row expects.
                f->RelativeChkBx->SetChecked(false);
                // The file dialog and the chooser run inside this click, the chooser through this
                // same script, so the target can be read as soon as it returns.
                f->OtherDocBtn->Click();
                target = f->TargetEdt->Text();
                return kResultCancel;
            }
            // The bookmark chooser: the first name is taken.
            auto& chooser = dynamic_cast<TStdDlgForm&>(form);
            // The chooser is known here only as a standard dialog, so its list is found by walking
            // its components.
            for (TComponent* component : chooser.Components())
                if (auto* list = dynamic_cast<TListBox*>(component)) {
                    for (int i = 0; i < list->ItemCount(); ++i)
                        offered.push_back(WideToUtf8(list->ItemText(i)));
                    list->SetItemIndex(0);
                }
            return kResultOK;
        });
        ShowHyperlinkDialog(*Doc, false);
        EXPECT_EQ(Messages.size(), c.Messages);
        if (c.Messages) {
            EXPECT_EQ(Messages[0], "Sorry but this document contains no bookmarks.");
        }
        EXPECT_EQ(target, c.Target);
    }
    // Collected over both rows: the single entry comes from the marked file, and the plain one
    // must have offered nothing.
    EXPECT_EQ(offered, std::vector<std::string>{"Intro"});
    // TearDown does not clear this hook, and its script refers to a local of this test, so it has
    // to be removed here.
    SetFileDialogScript(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
