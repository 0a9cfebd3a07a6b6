// Insert Page Numbers as a command on documents opened from short RTF texts;
// the dialog is confirmed by a script with the stored placement.
#include "commands/CommandManager.h"
#include "dialogs/misc/PageNumForms.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Forms.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The fixture runs the real command against a document held in memory. Open loads the text and
// makes that document the active one, a test stores a placement, the form script confirms the
// dialog, and PageFields reads back what was inserted. Messages gathers the text of the message
// boxes, so an empty vector means the command raised no objection.
class InsertPageNumbersTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // The options outlive a single test, so the copy taken here is put back by TearDown.
        Saved = Options();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
        // The cast is to a reference, so a form of another type throws std::bad_cast instead of
        // being confirmed by mistake.
        SetDialogFormScript([](platform::TForm& form) -> uint16_t {
            auto& f = dynamic_cast<TStdDlgForm&>(form);
            f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
            return f.ModalResult();
        });
    }
    // The order matters. The message hook captures this fixture and the shell services hold a raw
    // pointer to the document, so both are cleared before Doc is destroyed.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        ResetDocShellServices();
        Doc.reset();
        Options() = Saved;
        SharedServicesTest::TearDown();
    }
    TDoc& Open(const std::string& body) {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}" + body + "}";
        Doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        // The buffer points into the local string, so it is valid only until Open returns.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Doc, o));
        TDoc* doc = Doc.get();
        // The lambda copies a raw pointer, which is good for as long as Doc owns this document. A
        // second call to Open would install a new lambda for the new document.
        DocShellServices().ActiveDocument = [doc] { return doc; };
        return *Doc;
    }
    // The PAGE fields of the headers and footers, with their paragraphs' alignment.
    std::vector<std::pair<int32_t, int32_t>> PageFields() {
        std::vector<std::pair<int32_t, int32_t>> found;
        for (TObjectHandle h : Doc->FieldsByStart()) {
            const TField* f = Doc->Fields.Get(h);
            TFragment range;
            // A field counts only when its range can be found, since the paragraph number and
            // alignment are read from the start of that range.
            if (f && f->Kind == kFieldOrdinary && f->Type == kFieldTypePage && MarkRange(*Doc, h, range))
                found.push_back({range.Start.Par, Doc->Par(range.Start.Par).Format[kParAlignment]});
        }
        return found;
    }

    TOptions Saved;
    std::unique_ptr<TDoc> Doc;
    std::vector<std::string> Messages;
};

TEST_F(InsertPageNumbersTest, CentredFootersGetAPageFieldAndOneUndoTakesAllBack) {
    TDoc& doc = Open("\\pard Body\\par");
    TPageNumPlacement placement;
    placement.Position = 1;
    // The same value is expected later in the paragraph format of each field found.
    placement.Alignment = 1;
    placement.FirstPage = 0;
    StorePageNumPlacement(placement);
    CommandManager().ExecuteCommand(15750);
    EXPECT_TRUE(Messages.empty());
    const auto fields = PageFields();
    ASSERT_FALSE(fields.empty());
    for (const auto& [par, alignment] : fields) {
        // Body text starts at paragraph 0, before the headers and footers, so a field inserted
        // into the body would fail here.
        EXPECT_GE(par, doc.StoryFirstParagraph(kStoryHeadersFooters));
        EXPECT_EQ(alignment, 1);
    }
    // The stored FirstPage of 0 turns into a section flag of 1: the two have opposite senses.
    EXPECT_EQ(doc.SectionOfParagraph(0).PageParams.DifferentFirstPage, 1) << "the first page shows no number";
    Undo(doc);
    EXPECT_TRUE(PageFields().empty()) << "one step takes the numbers and the new ranges back";
    // One Undo has run, so an empty undo history proves that the command recorded a single step.
    EXPECT_FALSE(CanUndo(doc));
    EXPECT_EQ(doc.SectionOfParagraph(0).PageParams.DifferentFirstPage, 0);
}

TEST_F(InsertPageNumbersTest, AHeaderWithOtherTextIsRefusedAndLeftAlone) {
    TDoc& doc = Open("{\\header Chapter one\\par}\\pard Body\\par");
    TPageNumPlacement placement;
    placement.Position = 0;
    StorePageNumPlacement(placement);
    // The count is taken after opening, so the comparison at the end does not depend on whether
    // opening recorded steps.
    const size_t before = UndoList(doc).size();
    CommandManager().ExecuteCommand(15750);
    ASSERT_EQ(Messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins and leaves the rest of its wording free.
    EXPECT_EQ(Messages[0].rfind("This document contains one or more nonempty headers or footers.", 0), 0u);
    EXPECT_TRUE(PageFields().empty());
    EXPECT_EQ(UndoList(doc).size(), before);
}

} // namespace
