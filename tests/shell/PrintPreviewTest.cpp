// The print preview of a document window and turning the pages, run as the
// program runs them: through the command manager, on the main window.
#include "DocWindowTestSupport.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/LanguageCommands.h"
#include "commands/ToolbarSettings.h"
#include "commands/Toolbars.h"
#include "document/Sections.h"
#include "files/SaveDriver.h"
#include "foundation/sound/Sounds.h"

#include <algorithm>

namespace {

constexpr int32_t kCmdChangeOrientation = 265;
constexpr int32_t kCmdUndo = 3840;
constexpr int32_t kCmdHeaderFooter = 7200;
// Sought by Played among the played events; unlike the three numbers above, it isn't a command id
// to hand to Run.
constexpr int32_t kEventTogglePreview = 2100;

// Drives the document through command ids, as a user's choices would arrive, and reads back the
// state left behind. A test that sets options or sends a key directly has to call Settle itself,
// since only Run does it after the action.
class PrintPreviewTest : public DocWindowTest {
protected:
    // Returns only after the refresh, so an expectation on the next line sees the command's
    // effects on toolbars and view already applied.
    void Run(int32_t id) {
        CommandManager().ExecuteCommand(id);
        Settle();
    }
    // The idle refresh that applies the view options of the active document.
    void Settle() {
        // The update comes first, so events it queues are handled by the call below and don't leak
        // into the next step.
        Main->UpdateUI();
        platform::ProcessPendingEvents();
    }
    // Finds the event anywhere in the recorded list; its place and the number of times it was
    // played don't count.
    static bool Played(int32_t event) {
        const std::vector<int32_t>& played = PlayedEvents();
        return std::find(played.begin(), played.end(), event) != played.end();
    }
    // Takes a zero-based paragraph index, not a section index. The ranges are rebuilt before the
    // lookup because a command or an undo may just have changed the sections.
    static int32_t Orientation(TDoc& doc, int32_t par) {
        doc.RebuildSectionRanges();
        return doc.SectionOfParagraph(par).PageParams.Orientation;
    }
    static int32_t Width(TDoc& doc, int32_t par) {
        doc.RebuildSectionRanges();
        return doc.SectionOfParagraph(par).PageParams.PageWidth;
    }
};

TEST_F(PrintPreviewTest, EnteringAndLeavingRestoresViewModeZoomAndScrollPosition) {
    struct Case { uint8_t ViewMode; uint8_t ZoomKind; int32_t Zoom; bool HideWhiteSpace; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kViewDraft, kZoomPercent, 150, false, "draft view at a percent"},
             {kViewPrintLayout, kZoomPageWidth, 100, false, "print layout at page width"},
             {kViewPrintLayout, kZoomPercent, 80, true, "white space hidden"}}) {
        SCOPED_TRACE(c.Why);
        Options().HideWhiteSpace = c.HideWhiteSpace;
        // The preview's zoom kind differs from that of all three cases, so both the switch on
        // entry and the return on leaving are visible.
        Options().Loose.PreviewZoomKind = kZoomWholePage;
        TDoc& doc = Open(Paragraphs(200, "preview text"));
        doc.SetViewMode(c.ViewMode);
        doc.ZoomKind = c.ZoomKind;
        doc.SetZoom(c.Zoom);
        doc.ScrollTo({0, 900});
        // Zoom and position are read back from the document instead of reusing the requested
        // numbers: at page width, for instance, the zoom need not be the 100 asked for.
        const int32_t zoom = doc.Zoom;
        const platform::TPoint scroll = doc.ScrollPos;
        // At position 0 the final scroll comparison would also pass if the preview simply reset
        // the view to the top.
        ASSERT_GT(scroll.Y, 0);

        Run(kCmdPreview);
        ASSERT_TRUE(doc.PrintPreview);
        EXPECT_EQ(doc.ViewMode, kViewPrintLayout) << "the pages as they print";
        EXPECT_EQ(doc.ZoomKind, kZoomWholePage);
        EXPECT_EQ(Options().Loose.PreviewZoomFactor, doc.Zoom) << "the options keep the preview's zoom";
        // In the draft case the document now reports print layout while the options still say
        // draft.
        EXPECT_EQ(Options().ViewMode, c.ViewMode) << "the program-wide view mode stays the document's own";
        EXPECT_EQ(CommandManager().GetCommandState(kCmdPreview), kChecked);
        EXPECT_TRUE(Played(kEventTogglePreview));

        Run(kCmdPreview);
        EXPECT_FALSE(doc.PrintPreview);
        EXPECT_EQ(doc.ViewMode, c.ViewMode);
        EXPECT_EQ(doc.ZoomKind, c.ZoomKind);
        EXPECT_EQ(doc.Zoom, zoom);
        EXPECT_EQ(doc.ScrollPos, scroll);
        // Each case opens its own document, so this one is closed before the next turn.
        Registry().CloseDocument(doc, true);
    }
}

TEST_F(PrintPreviewTest, PreviewHasItsToolbarMouseModeAndViewOptions) {
    Open("text");
    TLooseSettings& o = Options().Loose;
    // The last values, 0 here and 3 for the preview, are the mouse modes. Being different, they
    // let CurrentMouseMode() show which of the two sets is in force.
    o.ViewFlags = TViewFlags{true, true, 3, true, 0};
    o.PreviewViewFlags = TViewFlags{true, true, 2, true, 3};
    // The flags were written straight into the options, with no command to apply them.
    Settle();
    ASSERT_EQ(CurrentMouseMode(), 0);
    Run(kCmdPreview);
    // ShownSlots() holds one bit per toolbar, so the mask singles out this toolbar whatever others
    // are shown.
    EXPECT_EQ(ToolbarManager().ShownSlots() & (1 << kToolbarPreview), 1 << kToolbarPreview);
    EXPECT_EQ(ToolbarManager().ShownSlots() & (1 << kToolbarStandard), 0);
    EXPECT_EQ(CurrentMouseMode(), 3) << "the magnifying glass of the preview";
    EXPECT_TRUE(CommandManager().IsCommandEnabled(kCmdMagnifierOrViruDodo));
    Run(kCmdMagnifierOrViruDodo);
    EXPECT_EQ(o.PreviewViewFlags.MouseMode, 1) << "Viru Dodo kept as the preview's mouse mode";
    Run(6060);
    EXPECT_FALSE(o.PreviewViewFlags.Ruler);

    Run(kCmdPreview);
    EXPECT_EQ(CurrentMouseMode(), 0) << "normal editing has its own mouse mode";
    EXPECT_TRUE(o.ViewFlags.Ruler) << "the preview's ruler is its own";
    // Checks the flags actually in force, where the line above checks the stored ones.
    EXPECT_TRUE(AppliedViewFlags.Ruler);
    EXPECT_EQ(ToolbarManager().ShownSlots() & (1 << kToolbarPreview), 0);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(kCmdMagnifierOrViruDodo));

    // The expected mode is 1, chosen by the command during the first preview, and not the 3 set at
    // the start.
    Run(kCmdPreview);
    EXPECT_EQ(CurrentMouseMode(), 1) << "the preview remembers its mouse mode";
    Run(kCmdPreview);
}

// The two modes exclude each other: starting either one ends the other, and both are never on
// together.
TEST_F(PrintPreviewTest, HeaderFooterEditingEndsBeforeThePreviewAndStartingItEndsThePreview) {
    TDoc& doc = Open("body");
    Run(kCmdHeaderFooter);
    ASSERT_TRUE(doc.IsEditingHeaderFooter());
    Run(kCmdPreview);
    EXPECT_TRUE(doc.PrintPreview);
    EXPECT_FALSE(doc.IsEditingHeaderFooter());

    Run(kCmdHeaderFooter);
    EXPECT_FALSE(doc.PrintPreview);
    EXPECT_TRUE(doc.IsEditingHeaderFooter());
    EXPECT_EQ(doc.ViewMode, kViewPrintLayout);
    Run(kCmdHeaderFooter);
}

TEST_F(PrintPreviewTest, EscapeLeavesThePreviewOnceTheMouseModeIsNormal) {
    TDoc& doc = Open("text");
    Options().Loose.PreviewViewFlags.MouseMode = 0;
    Run(kCmdPreview);
    ASSERT_TRUE(doc.PrintPreview);
    // The key goes to the document without passing through Run, hence the separate Settle.
    Press(doc, platform::kVkEscape);
    Settle();
    EXPECT_FALSE(doc.PrintPreview);
}

TEST_F(PrintPreviewTest, SavingInPreviewWritesTheDocumentsOwnZoom) {
    TDoc& doc = Open("text");
    doc.ZoomKind = kZoomPercent;
    doc.SetZoom(130);
    Run(kCmdPreview);
    // If the preview happened to stand at 130 too, finding that number in the file would prove
    // nothing.
    ASSERT_NE(doc.Zoom, 130);
    const int32_t previewZoom = doc.Zoom;
    TMemory out;
    TDocSavingOptions options;
    options.Format = kFormatRtf;
    options.Target = kTargetMemory;
    options.MemoryTarget = &out;
    ASSERT_EQ(WriteDocumentFile(doc, options), kSaveDone);
    // The length is passed explicitly because the memory block need not end in a zero byte.
    const std::string rtf(reinterpret_cast<const char*>(out.Data()), out.Size());
    EXPECT_NE(rtf.find("\\viewscale130"), std::string::npos);
    EXPECT_EQ(doc.Zoom, previewZoom) << "the preview keeps its zoom";
    Run(kCmdPreview);
    EXPECT_EQ(doc.Zoom, 130);
}

// Follows the orientations of three one-paragraph sections: 0,0,0 becomes 0,1,0 with the caret in
// the second, then 1,0,0 with the first two selected. Two undos lead back the same way.
TEST_F(PrintPreviewTest, ChangePageOrientationTurnsTheChosenSectionsAsOneStep) {
    TDoc& doc = Open("one\\sect two\\sect three");
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 3);
    ASSERT_TRUE(CommandManager().IsCommandEnabled(kCmdChangeOrientation));

    // A caret: its own section.
    CaretAt(doc, 1, 1);
    Run(kCmdChangeOrientation);
    EXPECT_EQ(Orientation(doc, 0), 0);
    EXPECT_EQ(Orientation(doc, 1), 1);
    EXPECT_EQ(Width(doc, 1), 15840) << "the page turns";
    EXPECT_EQ(Orientation(doc, 2), 0);

    // A selection over two sections: both, whole.
    doc.SetSelection(0, 1, TDoc::kSelReplace, 1, 1);
    Run(kCmdChangeOrientation);
    EXPECT_EQ(Orientation(doc, 0), 1);
    EXPECT_EQ(Orientation(doc, 1), 0) << "each section turns from where it was";
    EXPECT_EQ(Orientation(doc, 2), 0);
    EXPECT_EQ(doc.SectionCount(), 3) << "no section break is added";

    // A single undo brings back both sections turned by the last command, giving 0,1,0 again.
    Run(kCmdUndo);
    EXPECT_EQ(Orientation(doc, 0), 0);
    EXPECT_EQ(Orientation(doc, 1), 1);
    Run(kCmdUndo);
    EXPECT_EQ(Orientation(doc, 1), 0);
    EXPECT_EQ(Width(doc, 1), 12240);
}

TEST_F(PrintPreviewTest, ChangePageOrientationOfAOneSectionDocument) {
    TDoc& doc = Open("only\\par text");
    doc.SetSelection(0, 1, TDoc::kSelReplace, 2, 0);
    Run(kCmdChangeOrientation);
    EXPECT_EQ(Orientation(doc, 0), 1);
    // Measured at the second paragraph, which shares the only section with the first.
    EXPECT_EQ(Width(doc, 1), 15840);
    doc.RebuildSectionRanges();
    EXPECT_EQ(doc.SectionCount(), 1) << "the whole document, not the selected text";
    Run(kCmdUndo);
    EXPECT_EQ(Orientation(doc, 0), 0);
    // With the turn undone nothing is left to undo, so the command recorded no second step.
    EXPECT_FALSE(CommandManager().IsCommandEnabled(3840)) << "one step";
}

} // namespace
