// The columns dialog on small documents, worked by a script in the user's place.
#include "dialogs/formatting/ColumnsForm.h"

#include "commands/CommandManager.h"
#include "document/ColumnGeometry.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace platform;

// The tests open a small RTF document, run the dialog with a script in place of the user, and
// compare the section formats before and after. Checks on the form itself sit inside the script,
// as the form is at hand just while the script runs.
class ColumnsFormTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
        // The scope is a setting that outlives a dialog, so it is put back here; otherwise the
        // scope left by one test would decide where the next one applies its columns.
        ColumnsApplyTo() = kApplyWholeDocument;
    }
    // The scripts are dropped first, as the message script holds `this`, and the document goes
    // before the shared services are taken down.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        Doc.reset();
        SharedServicesTest::TearDown();
    }
    TDoc& Open(const std::string& body) {
        const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + body + "}";
        Doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        // The options point into the local string, which dies when this function returns, so the
        // text has to be read in full during OpenDocument.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Doc, o));
        return *Doc;
    }
    // Works the form, then presses OK (or Cancel when `work` says so).
    bool Run(const std::function<bool(TColumnEditForm&)>& work, bool thisSectionOnly = false) {
        // `work` is captured by value because the script stays installed after Run has returned.
        // The script hands back the modal result as the OK handler leaves it: 1 when the entries
        // are accepted, 0 when they are refused and the form would stay open.
        SetDialogFormScript([work](TForm& form) -> uint16_t {
            auto& f = dynamic_cast<TColumnEditForm&>(form);
            if (!work(f))
                return kResultCancel;
            TDlgButton* ok = f.ButtonRow->ButtonsByKind[kDlgOK];
            f.SetModalResult(1);
            f.DlgButtonClick(ok);
            return f.ModalResult();
        });
        return ShowColumnsDialog(*Doc, thisSectionOnly);
    }
    // Twips pass through the edit's own unit and number format, so the text is in the form that
    // edit shows; 2880 twips are two inches.
    static void Type(TUpDownEdit& edit, int32_t twips) { edit.SetText(edit.FormatValue(TwipsToMeasureUnit(twips))); }

    std::unique_ptr<TDoc> Doc;
    std::vector<std::string> Messages;
};

TEST_F(ColumnsFormTest, ChosenColumnsAreAppliedAsOneUndoStep) {
    TDoc& doc = Open("\\pard One\\par\\pard Two\\par");
    EXPECT_TRUE(Run([](TColumnEditForm& f) {
        f.ColCountUpDownEdit->SetText("3");
        f.LineBetweenChkBx->SetChecked(true);
        return true;
    }));
    const TSectionFormat& format = doc.SectionOfParagraph(0).Format;
    EXPECT_EQ(format.ColumnCount, 3);
    EXPECT_EQ(format.LineBetween, 1);
    EXPECT_EQ(doc.ViewMode, kViewPrintLayout);
    Undo(doc);
    // The section is looked up again after Undo instead of being read through `format`, which was
    // taken before it.
    EXPECT_EQ(doc.SectionOfParagraph(0).Format.ColumnCount, 1);
}

TEST_F(ColumnsFormTest, CancelLeavesTheDocument) {
    TDoc& doc = Open("\\pard One\\par");
    EXPECT_FALSE(Run([](TColumnEditForm& f) {
        f.ColCountUpDownEdit->SetText("2");
        return false;
    }));
    EXPECT_EQ(doc.SectionOfParagraph(0).Format.ColumnCount, 1);
    EXPECT_FALSE(CanUndo(doc));
}

TEST_F(ColumnsFormTest, CountChangesFollowTheLayoutRules) {
    Open("\\pard\\cols2 One\\par");
    Run([](TColumnEditForm& f) {
        // Typing 1 loads the One preset.
        f.ColCountUpDownEdit->SetText("1");
        EXPECT_EQ(f.Format().ColumnCount, 1);
        EXPECT_EQ(f.Format().EqualWidth, 1);
        EXPECT_EQ(f.Format().Spacing, 720);
        EXPECT_EQ(f.MatchingPreset(), 0);
        EXPECT_FALSE(f.EqualWidthChkBx->Visible());

        // Individual widths, then more columns: all four take the equal geometry.
        f.ColCountUpDownEdit->SetText("2");
        // Equal widths have to be off before the typing: with them on, a width typed in the first
        // row changes the common spacing as well and stands for all columns.
        f.EqualWidthChkBx->SetChecked(false);
        Type(*f.WidthEdits[0], 2880);
        EXPECT_EQ(f.Format().Columns[0].Width, 2880);
        f.ColCountUpDownEdit->SetText("4");
        // Column 1 serves as the yardstick, which keeps the page's text width out of the test;
        // column 0, typed as 2880 above, has to match it too.
        const int32_t equal = f.Format().Columns[1].Width;
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(f.Format().Columns[size_t(n)].Width, equal) << n;
        // Fewer columns keep the widths of those that remain.
        Type(*f.WidthEdits[0], 1440);
        f.ColCountUpDownEdit->SetText("3");
        EXPECT_EQ(f.Format().Columns[0].Width, 1440);
        EXPECT_EQ(f.Format().Columns[1].Width, equal);
        return false;
    });
}

TEST_F(ColumnsFormTest, EqualWidthsEditOnlyTheFirstRow) {
    Open("\\pard One\\par");
    Run([](TColumnEditForm& f) {
        f.ColCountUpDownEdit->SetText("3");
        EXPECT_EQ(f.Format().EqualWidth, 1);
        EXPECT_TRUE(f.WidthEdits[0]->Enabled());
        EXPECT_TRUE(f.SpacingEdits[0]->Enabled());
        EXPECT_FALSE(f.WidthEdits[1]->Enabled());
        EXPECT_FALSE(f.SpacingEdits[1]->Enabled());
        EXPECT_FALSE(f.SpacingEdits[2]->Visible()) << "the last column has no spacing";
        // A width recomputes the common spacing from the text width.
        const int32_t textWidth = TPageParams{}.TextWidth;
        Type(*f.WidthEdits[0], 2880);
        // Three columns have two gaps, so what the three widths leave over is halved: a text width
        // of 9360 would give (9360 - 8640) / 2 = 360.
        EXPECT_EQ(f.Format().Spacing, (textWidth - 2880 * 3) / 2);
        return false;
    });
}

// The selection spans two sections with 2 and 3 columns, so the form's count is undefined and its
// edit is empty. Ticking the line alone must then write the line and leave the undefined count
// out, or both sections would end up with the same number of columns.
TEST_F(ColumnsFormTest, MixedSectionsShowNoCount) {
    TDoc& doc = Open("\\sectd\\cols2\\pard One\\sect\\sectd\\cols3\\pard Two\\par");
    ASSERT_EQ(doc.SectionOfParagraph(1).Format.ColumnCount, 3);
    doc.SetSelection(0, 0, 0, 2, 1);
    EXPECT_TRUE(Run([](TColumnEditForm& f) {
        EXPECT_TRUE(f.ColCountUpDownEdit->Empty());
        EXPECT_FALSE(f.WidthEdits[0]->Visible());
        EXPECT_FALSE(f.WidthLabel->Visible());
        EXPECT_EQ(f.Format().ColumnCount, kUndefinedAttr);
        f.LineBetweenChkBx->SetChecked(true);
        return true;
    }));
    EXPECT_EQ(doc.SectionOfParagraph(0).Format.ColumnCount, 2) << "each section keeps its count";
    EXPECT_EQ(doc.SectionOfParagraph(1).Format.ColumnCount, 3);
    EXPECT_EQ(doc.SectionOfParagraph(1).Format.LineBetween, 1);
}

TEST_F(ColumnsFormTest, SectionPanelScopeIsThisSectionAndNotRemembered) {
    TDoc& doc = Open("\\pard One\\par");
    // This value differs from the scope the dialog is forced to use, so the last check would
    // notice if the dialog stored its own scope.
    ColumnsApplyTo() = kApplyThisPointForward;
    EXPECT_TRUE(Run(
        [](TColumnEditForm& f) {
            EXPECT_EQ(f.ApplyToCmbBx->ItemCount(), 1);
            EXPECT_EQ(f.ApplyTo(), kApplyThisSection);
            EXPECT_FALSE(f.ApplyToCmbBx->Enabled());
            f.ColCountUpDownEdit->SetText("2");
            return true;
        },
        true));
    EXPECT_EQ(doc.SectionOfParagraph(0).Format.ColumnCount, 2);
    EXPECT_EQ(ColumnsApplyTo(), kApplyThisPointForward);
}

TEST_F(ColumnsFormTest, InvalidEntryKeepsTheDialogOpen) {
    Open("\\pard One\\par");
    // The start value 99 shows whether the script ran at all. The click begins with modal result
    // 1, and the refusal of 65 sets it to 0; the script then cancels, since nobody is there to
    // correct the entry.
    uint16_t result = 99;
    SetDialogFormScript([&](TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TColumnEditForm&>(form);
        f.ColCountUpDownEdit->SetText("65");
        f.SetModalResult(1);
        f.DlgButtonClick(f.ButtonRow->ButtonsByKind[kDlgOK]);
        result = f.ModalResult();
        return kResultCancel;
    });
    EXPECT_FALSE(ShowColumnsDialog(*Doc));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(ColumnsFormTest, ColumnsCommandOpensTheDialog) {
    TDoc& doc = Open("\\pard One\\par");
    // The command finds its document through this hook. The old hook is put back after the
    // command, because the new one refers to a document that this fixture destroys.
    const auto active = DocShellServices().ActiveDocument;
    DocShellServices().ActiveDocument = [&doc] { return &doc; };
    SetDialogFormScript([](TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TColumnEditForm&>(form);
        f.LoadPreset(1);
        f.SetModalResult(1);
        f.DlgButtonClick(f.ButtonRow->ButtonsByKind[kDlgOK]);
        return f.ModalResult();
    });
    EXPECT_TRUE(CommandManager().IsCommandEnabled(15600));
    CommandManager().ExecuteCommand(15600);
    DocShellServices().ActiveDocument = active;
    EXPECT_EQ(doc.SectionOfParagraph(0).Format.ColumnCount, 2);
}

// With a gap of 720 in a text width of 9360, 8640 is left for the columns: 2880 for the narrow one
// and 5760 for the wide one. Preset 3 has the narrow column first, preset 4 the wide one.
TEST(ColumnPresetsTest, SidePresetsSplitTheTextWidth) {
    TPageParams page;
    page.TextWidth = 9360;
    const auto presets = ColumnPresets(page);
    EXPECT_EQ(presets[3].Columns[0].Width, (9360 - 720) / 3);
    EXPECT_EQ(presets[3].Columns[1].Width, (9360 - 720) * 2 / 3);
    EXPECT_EQ(presets[4].Columns[0].Width, (9360 - 720) * 2 / 3);
    EXPECT_EQ(presets[4].Columns[0].SpaceAfter, 720);
}

} // namespace
