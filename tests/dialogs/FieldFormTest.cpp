// The field dialog on small documents: the switch texts it composes, the
// entries it refuses and the bookmarks it makes for note references.
#include "dialogs/misc/FieldForm.h"

#include "commands/CommandManager.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "editing/Bookmarks.h"
#include "editing/EditOperations.h"
#include "editing/Marks.h"
#include "editing/NoteCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include "commands/CommandShellServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Drives the field dialog through a script that stands in for the user. One document is open at a
// time, and Run passes it to the dialog together with the field kind and texts, which the dialog
// changes in place.
class FieldFormTest : public SharedServicesTest {
protected:
    void TearDown() override {
        // The script and the remembered entry are global. A script may hold references to a
        // finished test's locals, and a remembered entry would carry over into the next test's
        // form.
        SetDialogFormScript(nullptr);
        RememberedFieldEntry() = 0;
        Doc.reset();
        SharedServicesTest::TearDown();
    }
    TDoc& Open(const std::string& body) {
        const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + body + "}";
        // Opening again destroys the previous document, so references from an earlier Open in the
        // same test are no longer valid.
        Doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Doc, o));
        return *Doc;
    }
    // Works the form and presses OK; the dialog's answer.
    bool Run(uint8_t& kind, std::vector<std::string>& texts, const std::function<void(TFieldForm&)>& work) {
        // The script keeps its own copy of work and stays installed until another replaces it or
        // TearDown clears it. The cast to a reference throws if some other form comes up.
        SetDialogFormScript([work](TForm& form) -> uint16_t {
            auto& f = dynamic_cast<TFieldForm&>(form);
            work(f);
            f.SetModalResult(1);
            f.DlgButtonClick(f.ButtonRow->ButtonsByKind[kDlgOK]);
            // The result is read back after the click instead of being taken as 1, so a change
            // made by the form's own button handling reaches the dialog.
            return f.ModalResult();
        });
        return ShowFieldDialog(*Doc, kind, texts);
    }
    // Sets the selection and then runs the click handler directly, as a user's click would, so
    // that whatever the form derives from the choice is brought up to date.
    static void Pick(TListBox& box, int index) {
        box.SetItemIndex(index);
        if (box.OnClick)
            box.OnClick(&box);
    }
    std::unique_ptr<TDoc> Doc;
};

TEST_F(FieldFormTest, NewFieldsGetTheirSwitches) {
    Open("\\pard Text\\par");
    struct Case {
        int Entry;
        std::function<void(TFieldForm&)> Work;
        uint8_t Kind;
        std::string Switches;
    };
    // Entries are finer than field types: 6 and 7 are both file names and differ only in the \p
    // switch. Entry 18 appears twice to show that the number format adds its switch ahead of
    // MERGEFORMAT.
    for (const Case& c : std::vector<Case>{
             {6, nullptr, kFieldTypeFileName, "\\* MERGEFORMAT"},
             {7, nullptr, kFieldTypeFileName, "\\p \\* MERGEFORMAT"},
             {9, nullptr, kFieldTypeFileSize, "\\k \\* Arabic \\* MERGEFORMAT"},
             {18, nullptr, kFieldTypePage, "\\* MERGEFORMAT"},
             {18, [](TFieldForm& f) { Pick(*f.NumberLstBx, 4); }, kFieldTypePage, "\\* ROMAN \\* MERGEFORMAT"},
             {0, [](TFieldForm& f) { Pick(*f.CaseLstBx, 1); }, kFieldTypeTitle, "\\* Upper \\* MERGEFORMAT"},
             // No heading style in the document: none is preselected.
             {22, [](TFieldForm& f) { f.SearchCmbBx->SetItemIndex(1); }, kFieldTypeStyleRef, "\\l \\* MERGEFORMAT"}}) {
        SCOPED_TRACE(c.Entry);
        // Kind 255 with one empty text is how these tests ask for a new field; an existing field
        // passes its own type and instruction.
        uint8_t kind = 255;
        std::vector<std::string> texts{""};
        ASSERT_TRUE(Run(kind, texts, [&](TFieldForm& f) {
            // Each case picks its entry explicitly, so the entry remembered from the case before
            // does not decide the outcome.
            Pick(*f.FieldLstBx, c.Entry);
            // An empty std::function throws when called, and several cases have no extra work.
            if (c.Work)
                c.Work(f);
        }));
        EXPECT_EQ(kind, c.Kind);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.Switches);
        EXPECT_EQ(RememberedFieldEntry(), c.Entry);
    }
}

TEST_F(FieldFormTest, DatePictureIsExpandedAndEscaped) {
    Open("\\pard Text\\par");
    uint8_t kind = 255;
    std::vector<std::string> texts{""};
    ASSERT_TRUE(Run(kind, texts, [](TFieldForm& f) { Pick(*f.FieldLstBx, 13); }));
    EXPECT_EQ(kind, kFieldTypeDate);
    // Finding the text at position 0 with rfind is a prefix test. Only the opening \@ and quote
    // and the closing quote with MERGEFORMAT are fixed; the date picture between them is left
    // open.
    EXPECT_EQ(texts[0].rfind("\\@ \"", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("\" \\* MERGEFORMAT"), std::string::npos) << texts[0];
}

TEST_F(FieldFormTest, EditedStyleReferencesKeepTheirOwnStyles) {
    TDoc& doc = Open("{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}\\pard Text\\par");
    (void)doc;
    uint8_t kind = kFieldTypeStyleRef;
    // Existing fields go in as full instructions, keyword included, and come back as arguments
    // only.
    std::vector<std::string> texts{"STYLEREF \"heading 1\"", "STYLEREF \"heading 2\""};
    ASSERT_TRUE(Run(kind, texts, [](TFieldForm& f) {
        EXPECT_EQ(f.Entry(), 22);
        // With two different styles no single item can be shown, so nothing is selected. OK
        // without a choice must then keep each field's own style instead of giving both the same
        // one.
        EXPECT_EQ(f.StyleLstBx->ItemIndex(), -1) << "the styles differ";
    }));
    ASSERT_EQ(texts.size(), 2u);
    // The name comes back as "Heading 1" although the field and the style sheet spell it in lower
    // case.
    EXPECT_EQ(texts[0], "\"Heading 1\" \\* MERGEFORMAT");
    EXPECT_EQ(texts[1], "\"Heading 2\" \\* MERGEFORMAT");
}

TEST_F(FieldFormTest, PresetFollowsTheFieldsText) {
    Open("\\pard Text\\par");
    uint8_t kind = kFieldTypeFileName;
    std::vector<std::string> texts{"FILENAME \\p"};
    int entry = -1;
    ASSERT_TRUE(Run(kind, texts, [&](TFieldForm& f) { entry = f.Entry(); }));
    // The \p switch decides the preset: the type alone would fit entry 6 as well.
    EXPECT_EQ(entry, 7);
    kind = kFieldTypePage;
    texts = {"PAGE \\* roman"};
    int number = -1;
    ASSERT_TRUE(Run(kind, texts, [&](TFieldForm& f) { number = f.NumberLstBx->ItemIndex(); }));
    // The format's letter case matters: "roman" selects item 3, while item 4 gave "ROMAN" in the
    // switch table above.
    EXPECT_EQ(number, 3);
    EXPECT_EQ(texts[0], "\\* roman \\* MERGEFORMAT");
}

TEST_F(FieldFormTest, PageReferenceNeedsABookmark) {
    Open("\\pard Text\\par");
    uint8_t kind = 255;
    std::vector<std::string> texts{""};
    // Starts as true, so the false expected below can only have come from the form.
    bool enabled = true;
    // With no bookmark in the document OK is disabled, and pressing it anyway must not make the
    // dialog succeed.
    EXPECT_FALSE(Run(kind, texts, [&](TFieldForm& f) {
        Pick(*f.FieldLstBx, 21);
        enabled = f.ButtonRow->ButtonsByKind[kDlgOK]->Enabled();
    }));
    EXPECT_FALSE(enabled);

    // The same entry works once a bookmark exists. The test picks none, so "Here" in the result
    // comes from the form's own preselection, and the ticked box adds \h after it.
    Open("\\pard {\\*\\bkmkstart Here}Text{\\*\\bkmkend Here}\\par");
    ASSERT_TRUE(Run(kind, texts, [&](TFieldForm& f) {
        Pick(*f.FieldLstBx, 21);
        f.HyperlinkChkBx->SetChecked(true);
    }));
    EXPECT_EQ(kind, kFieldTypePageRef);
    EXPECT_EQ(texts[0], "\"Here\" \\h \\* MERGEFORMAT");
}

TEST_F(FieldFormTest, NoteReferenceMakesTheLowestFreeBookmark) {
    // _Ref2 is taken beforehand to tell the lowest free number from the next higher one: the first
    // gives _Ref1, the second would give _Ref3.
    TDoc& doc = Open("\\pard {\\*\\bkmkstart _Ref2}Text{\\*\\bkmkend _Ref2}\\par");
    // Position 4 is right after "Text", where the note is inserted.
    doc.SetCaretAt(0, 4, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TInsertNote_Options options;
    ExecuteCommand(doc, TInsertNoteArgs{&options});
    uint8_t kind = 255;
    std::vector<std::string> texts{""};
    ASSERT_TRUE(Run(kind, texts, [](TFieldForm& f) {
        Pick(*f.FieldLstBx, kEntryNoteReference);
        EXPECT_FALSE(f.ButtonRow->ButtonsByKind[kDlgOK]->Enabled()) << "no note chosen yet";
        ASSERT_EQ(f.NoteLstBx->ItemCount(), 1);
        Pick(*f.NoteLstBx, 0);
    }));
    EXPECT_EQ(kind, kFieldTypeNoteRef);
    EXPECT_EQ(texts[0], "\"_Ref1\" \\* MERGEFORMAT");
    // The bookmark has to be in the document too, not just named in the switches, or the reference
    // would point at nothing.
    EXPECT_TRUE(BookmarkNameExists(doc, "_Ref1"));
    // A second reference to the same note reuses its bookmark.
    texts = {""};
    // Making a new bookmark here would give _Ref3, as 1 and 2 are both in use by now.
    ASSERT_TRUE(Run(kind, texts, [](TFieldForm& f) {
        Pick(*f.FieldLstBx, kEntryNoteReference);
        Pick(*f.NoteLstBx, 0);
    }));
    EXPECT_EQ(texts[0], "\"_Ref1\" \\* MERGEFORMAT");
}

TEST_F(FieldFormTest, InsertFieldCommandInsertsOneUndoableField) {
    TDoc& doc = Open("\\pard Text\\par");
    const auto active = DocShellServices().ActiveDocument;
    // The command finds its document through this hook. The lambda refers to the local doc, so the
    // saved hook is put back once the command has run.
    DocShellServices().ActiveDocument = [&doc] { return &doc; };
    // The command opens the dialog itself, so the script is installed directly instead of through
    // Run.
    SetDialogFormScript([](TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TFieldForm&>(form);
        Pick(*f.FieldLstBx, 15);
        f.SetModalResult(1);
        f.DlgButtonClick(f.ButtonRow->ButtonsByKind[kDlgOK]);
        return f.ModalResult();
    });
    ASSERT_TRUE(CommandManager().IsCommandEnabled(3630));
    CommandManager().ExecuteCommand(3630);
    DocShellServices().ActiveDocument = active;
    // Marks an undo step took out of the text stay in the table without a range.
    auto pageCounts = [&doc] {
        int n = 0;
        for (TObjectHandle h : doc.FieldsByStart()) {
            const TField* f = doc.Fields.Get(h);
            TFragment range;
            // Adds 1 only for an ordinary page-count field that still has a range in the text; a
            // handle in the table is not enough.
            n += f && f->Kind == kFieldOrdinary && f->Type == kFieldTypeNumPages && MarkRange(doc, h, range);
        }
        return n;
    };
    EXPECT_EQ(pageCounts(), 1);
    for (TObjectHandle h : doc.FieldsByStart())
        if (const TField* f = doc.Fields.Get(h); f && f->Type == kFieldTypeNumPages) {
            // The dialog's texts carry no keyword, so the command has to put it in front. The
            // blank in the prefix makes sure it stands apart from the switches.
            EXPECT_EQ(f->Instruction.rfind("NUMPAGES ", 0), 0u) << "the keyword, which a file keeps: " << f->Instruction;
        }
    Undo(doc);
    // One Undo takes the whole field out again.
    EXPECT_EQ(pageCounts(), 0);
}

// The fields under the context menu come from the document window's hit
// test, which the shell makes; a fake on top hands over the document's.
TEST_F(FieldFormTest, ModifyFieldChangesEveryFieldUnderTheMenuAsOneStep) {
    // The backslash is escaped twice, once for C++ and once for RTF, so the first field's
    // instruction reads NUMPAGES \* roman. The second has no switches, which lets the test tell
    // the two apart afterwards.
    TDoc& doc = Open("\\pard {\\field{\\*\\fldinst NUMPAGES \\\\* roman}{\\fldrslt i}} and "
                     "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par");
    std::vector<uint32_t> fields;
    for (TObjectHandle h : doc.FieldsByStart())
        if (const TField* f = doc.Fields.Get(h); f && f->Kind == kFieldOrdinary)
            fields.push_back(h);
    ASSERT_EQ(fields.size(), 2u);
    // The handles are copied into the fake, so it does not depend on the local vector.
    CommandShellServices().ContextFields = [fields](TDoc&) { return fields; };
    const auto active = DocShellServices().ActiveDocument;
    DocShellServices().ActiveDocument = [&doc] { return &doc; };
    SetDialogFormScript([](TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TFieldForm&>(form);
        EXPECT_EQ(f.Entry(), 15) << "the first field's kind is preset";
        // Entry 16 is the word count. One choice in the dialog has to change the type of both
        // fields.
        Pick(*f.FieldLstBx, 16);
        f.SetModalResult(1);
        f.DlgButtonClick(f.ButtonRow->ButtonsByKind[kDlgOK]);
        return f.ModalResult();
    });
    CommandManager().ExecuteCommand(4930);
    DocShellServices().ActiveDocument = active;
    // Removes the fake context fields; like the active-document hook, they are shared state that
    // other tests would see.
    ResetCommandShellServices();
    for (uint32_t h : fields) {
        EXPECT_EQ(doc.Fields.Get(h)->Type, kFieldTypeNumWords);
        EXPECT_EQ(doc.Fields.Get(h)->Instruction.rfind("NUMWORDS", 0), 0u) << doc.Fields.Get(h)->Instruction;
    }
    // Changing the type replaces the keyword but keeps what followed it in the first field.
    EXPECT_NE(doc.Fields.Get(fields[0])->Instruction.find("roman"), std::string::npos) << "its switches stay";
    // A single Undo must return both fields to page counts; one step per field would leave one of
    // them changed.
    Undo(doc);
    for (uint32_t h : fields)
        EXPECT_EQ(doc.Fields.Get(h)->Type, kFieldTypeNumPages);
}

TEST(FieldArgumentTextTest, TheKeywordGoes) {
    EXPECT_EQ(FieldArgumentText("PAGE \\* roman"), "\\* roman");
    // Blanks before the keyword and between it and the argument go too, while the rest is kept as
    // written.
    EXPECT_EQ(FieldArgumentText("  REF  Here \\h"), "Here \\h");
    // A keyword alone leaves nothing, and empty input is accepted and stays empty.
    EXPECT_EQ(FieldArgumentText("PAGE"), "");
    EXPECT_EQ(FieldArgumentText(""), "");
}

} // namespace
