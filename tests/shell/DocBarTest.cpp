// The document bar alone (its layout, captions, drags and rows, with the
// main window's hooks replaced by recorders), then in the running program.
#include "ProgramTestSupport.h"
#include "document/Document.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/Program.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds the bar mouse positions in its own coordinates and checks the button places, the state it
// reports and the calls it makes on its hooks. Here the hooks just record, so a closed document
// stays on the bar, and Docs keeps its order while the buttons move. Make must come before any use
// of Bar; calling it again replaces the bar but adds to Docs, so Docs[i] matches button i for a
// test's first bar alone. The layout depends on the shared Options(), which SetUp saves and
// TearDown puts back. DocBarProgramTest then checks the bar against the document registry.
class DocBarTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_saved = Options();
        Options().DocBarRows = 1;
        Options().DocBarFileExts = false;
        Options().DragDrop = true;
    }
    void TearDown() override {
        // The bar goes first because its buttons hold plain pointers into Docs. Left to the
        // destructor the order would be the reverse, since Docs is declared after Bar.
        Bar.reset();
        Docs.clear();
        Options() = m_saved;
        SharedServicesTest::TearDown();
    }
    // A bar of the size on the side with one button per name.
    void Make(uint8_t side, int32_t width, int32_t height, const std::vector<std::string>& names) {
        Bar = std::make_unique<TDocBar>();
        Bar->SetBounds(0, 0, width, height);
        Bar->SetSide(side);
        // A bar down a side gets its size again after SetSide, so the width and height under test
        // hold whatever the change of side did to them.
        if (!Bar->Across())
            Bar->SetBounds(0, 0, width, height);
        Bar->Hooks.MoveDocument = [this](int32_t from, int32_t to) { Moves.push_back({from, to}); };
        Bar->Hooks.Close = [this](TDoc& doc) { Closed.push_back(&doc); };
        Bar->Hooks.Activate = [this](TDoc& doc) { Activated.push_back(&doc); };
        for (const std::string& name : names) {
            Docs.push_back(std::make_unique<TDoc>());
            Bar->AddButton(name, "/docs/" + name, Docs.back().get(), "/docs/" + name);
        }
        Bar->Rebuild(false);
    }
    // A press at the button's centre, a drag to the point and a release there.
    void DragButton(int32_t index, int32_t x, int32_t y) {
        const platform::TRect r = Bar->Button(index).Bounds;
        const int32_t cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        Bar->MouseDown(cx, cy);
        Bar->MouseMove(cx + 6, cy);
        Bar->MouseMove(x, y);
        Bar->MouseUp(x, y);
    }

    std::unique_ptr<TDocBar> Bar;
    std::vector<std::unique_ptr<TDoc>> Docs;
    std::vector<std::pair<int32_t, int32_t>> Moves;
    std::vector<TDoc*> Closed, Activated;

private:
    TOptions m_saved;
};

TEST_F(DocBarTest, ButtonsAcrossTheBarFollowTheRowsAndTheWidth) {
    struct Case {
        int32_t Rows, Count, Width;
        int32_t ButtonWidth, PerRow, EmptyRows;
        bool Scrolls;
        const char* Why;
    };
    // The expected widths fit the room left after a margin of 3 at both ends. Five buttons in 500
    // get 494 / 5, rounded down to 98. With two arrows of 14 a bar of 400 keeps 366: four buttons
    // get 91, six get 61. One row of 4 out of 30 is under a third, so the places shrink; three
    // rows hold 12 and keep the wide ones.
    for (const Case& c : std::vector<Case>{
             {1, 3, 900, 160, 3, 0, false, "a wide bar: every button 160 wide"},
             {2, 1, 900, 160, 1, 1, false, "two rows, one document: it sits in the second row"},
             {1, 5, 500, 98, 5, 0, false, "narrower buttons share the width"},
             {1, 5, 400, 91, 4, 0, true, "not all fit: a page between the arrows"},
             {1, 30, 400, 61, 6, 0, true, "a page holds a third or less: 60-pixel places"},
             {3, 30, 400, 91, 4, 0, true, "three rows of a page"},
         }) {
        SCOPED_TRACE(c.Why);
        Options().DocBarRows = c.Rows;
        std::vector<std::string> names;
        for (int i = 0; i < c.Count; ++i)
            names.push_back("d" + std::to_string(i) + ".rtf");
        Make(kDocBarBottom, c.Width, 0, names);
        EXPECT_EQ(Bar->Height(), c.Rows * Bar->RowHeight() + 6);
        EXPECT_EQ(Bar->PerRow(), c.PerRow);
        EXPECT_EQ(Bar->EmptyRows(), c.EmptyRows);
        EXPECT_EQ(Bar->Button(0).Bounds.Width(), c.ButtonWidth);
        // Spare rows stay above the buttons: with one document in two rows the button starts one
        // row height plus 3 down.
        EXPECT_EQ(Bar->Button(0).Bounds.Top, c.EmptyRows * Bar->RowHeight() + 3);
        EXPECT_EQ(Bar->PrevButton().Visible, c.Scrolls);
        EXPECT_EQ(Bar->NextButton().Visible, c.Scrolls);
        if (c.Scrolls) {
            EXPECT_FALSE(Bar->PrevButton().Enabled);
            EXPECT_TRUE(Bar->NextButton().Enabled);
            EXPECT_EQ(Bar->Button(0).Bounds.Left, 14 + 3) << "after the back arrow";
        }
    }
}

TEST_F(DocBarTest, ScrollingMovesByAPageLessOneAndEnsureVisibleShowsTheActiveButton) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i)
        names.push_back("d" + std::to_string(i) + ".rtf");
    Make(kDocBarBottom, 400, 0, names);
    const int32_t page = Bar->PerRow();
    Bar->ScrollBy(1);
    // One button of the old page stays in view. Here a page holds 6, so the first step goes to 5,
    // and the end is 30 - 6 = 24 however many more steps follow.
    EXPECT_EQ(Bar->FirstVisible(), page - 1);
    EXPECT_TRUE(Bar->PrevButton().Enabled);
    for (int i = 0; i < 20; ++i)
        Bar->ScrollBy(1);
    EXPECT_EQ(Bar->FirstVisible(), 30 - page) << "never past the last page";
    EXPECT_FALSE(Bar->NextButton().Enabled);
    Bar->SetActive(2, true);
    EXPECT_EQ(Bar->FirstVisible(), 2);
    EXPECT_TRUE(Bar->Button(2).Down && Bar->Button(2).Visible);
    Bar->SetActive(29, false);
    EXPECT_EQ(Bar->FirstVisible(), 2) << "without ensure visible the view stays";
}

TEST_F(DocBarTest, ADownrightBarStacksButtonsAndScrollsThemWhenTheyDoNotFit) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("d" + std::to_string(i) + ".rtf");
    Make(kDocBarLeft, 170, 300, names);
    const int32_t h = Bar->RowHeight();
    EXPECT_EQ(Bar->PerRow(), (300 - 5 - 31) / h);
    ASSERT_TRUE(Bar->PrevButton().Visible);
    EXPECT_EQ(Bar->PrevButton().Caption, "5");
    // Buttons stack from 3 pixels below the back arrow and keep 3 from both sides: 3 to 167 in a
    // width of 170.
    EXPECT_EQ(Bar->Button(0).Bounds, (platform::TRect{3, Bar->PrevButton().Bounds.Height() + 3, 167,
                                                      Bar->PrevButton().Bounds.Height() + 3 + h}));
    EXPECT_EQ(Bar->NextButton().Bounds.Bottom, 297);
    Bar->SetActive(19, true);
    EXPECT_TRUE(Bar->Button(19).Visible);
    EXPECT_FALSE(Bar->Button(0).Visible);

    Make(kDocBarRight, 170, 300, {"a.rtf", "b.rtf"});
    EXPECT_FALSE(Bar->PrevButton().Visible);
    EXPECT_EQ(Bar->Button(1).Bounds.Top, 3 + h);
}

TEST_F(DocBarTest, LongCaptionsAreCutWithAnEllipsisAndExtensionsDroppedUnlessWanted) {
    const std::string longName = "A rather long document name that cannot fit.docx";
    Make(kDocBarBottom, 900, 0, {longName, "b.rtf", "c.rtf"});
    const std::string& caption = Bar->Button(0).Caption;
    ASSERT_GE(caption.size(), 3u);
    EXPECT_EQ(caption.substr(caption.size() - 3), "...");
    // Of the 160 pixels 45 are kept from the text, which leaves 115 for the part before the dots.
    EXPECT_LE(Bar->TextWidth(caption.substr(0, caption.size() - 3)), 160 - 45);
    EXPECT_EQ(longName.rfind(caption.substr(0, caption.size() - 3), 0), 0u);
    EXPECT_EQ(Bar->Button(1).Caption, "b");
    EXPECT_EQ(Bar->Button(1).Hint, "/docs/b.rtf");

    Options().DocBarFileExts = true;
    Make(kDocBarBottom, 900, 0, {"b.rtf"});
    EXPECT_EQ(Bar->Button(0).Caption, "b.rtf");

    // File names are UTF-8: the cut keeps whole letters, and the letters
    // are measured as the letters they are.
    std::string accented;
    for (int i = 0; i < 40; ++i)
        accented += "\xC3\x9C"; // U+00DC
    Options().DocBarFileExts = false;
    Make(kDocBarBottom, 900, 0, {accented + ".rtf"});
    const std::string& cut = Bar->Button(0).Caption;
    ASSERT_GT(cut.size(), 3u);
    // Each letter takes two bytes, so an odd length here would mean that the cut split one. The
    // three dots take one byte each and are removed first.
    const std::string kept = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(kept.size() % 2, 0u) << "a letter cut in half";
    EXPECT_EQ(Utf8ToWide(kept), std::u16string(kept.size() / 2, u'\u00DC'));
    EXPECT_EQ(Bar->TextWidth("\xC3\x9C"), Bar->TextWidth("U")) << "one letter, not two full-width signs";
}

TEST_F(DocBarTest, DraggingAButtonMovesItClosesItFarAwayAndIgnoresItsOwnSlots) {
    Make(kDocBarTop, 900, 0, {"a.rtf", "b.rtf", "c.rtf"});
    const platform::TRect b1 = Bar->Button(1).Bounds;
    // A point just inside the left of the next button means the gap between the two, where the
    // dragged button already is, so no move is reported.
    DragButton(0, b1.Left + 2, b1.Top + 5);
    EXPECT_TRUE(Moves.empty()) << "the slot right after itself";
    DragButton(0, Bar->Button(0).Bounds.Left + 20, b1.Top + 5);
    EXPECT_TRUE(Moves.empty()) << "its own slot";
    EXPECT_TRUE(Activated.empty()) << "a drag is no click";

    TDoc* a = Docs[0].get();
    const platform::TRect b2 = Bar->Button(2).Bounds;
    DragButton(0, b2.Right - 5, b2.Top + 5);
    ASSERT_EQ(Moves.size(), 1u);
    // The target index counts with the button already taken out: a, b, c becomes b, c, a and the
    // move is 0 to 2.
    EXPECT_EQ(Moves[0], std::make_pair(0, 2));
    EXPECT_EQ(Bar->IndexOfDoc(a), 2);

    // Pixel rows start at 0, so Height() + 8 is the ninth below the bar and Height() + 10 the
    // eleventh. The limit lies between them.
    DragButton(2, 50, Bar->Height() + 8);
    EXPECT_TRUE(Closed.empty()) << "9 pixels below the bar: nothing";
    DragButton(2, 50, Bar->Height() + 10);
    EXPECT_EQ(Closed, std::vector<TDoc*>{a}) << "11 pixels below: the document closes";

    const platform::TRect c = Bar->Button(1).Bounds;
    Bar->MouseDown(c.Left + 10, c.Top + 5);
    Bar->MouseUp(c.Left + 10, c.Top + 5);
    // After the move the buttons run b, c, a while Docs is still a, b, c, so button 1 belongs to
    // Docs[2].
    EXPECT_EQ(Activated, std::vector<TDoc*>{Docs[2].get()});
}

TEST_F(DocBarTest, TheCloseButtonOfTheHoveredButtonClosesItsDocument) {
    Make(kDocBarBottom, 900, 0, {"a.rtf", "b.rtf"});
    const platform::TRect r = Bar->Button(1).Bounds;
    Bar->MouseMove(r.Left + 10, r.Top + 5);
    ASSERT_TRUE(Bar->CloseButtonVisible());
    const platform::TRect close = Bar->CloseButtonBounds();
    EXPECT_EQ(close.Top, r.Top + 2);
    EXPECT_EQ(close.Right, r.Right - 2);
    Bar->MouseMove(close.Left + 2, close.Top + 2);
    EXPECT_TRUE(Bar->CloseButtonVisible()) << "the close button lies on the hot button";
    Bar->MouseDown(close.Left + 2, close.Top + 2);
    EXPECT_EQ(Closed, std::vector<TDoc*>{Docs[1].get()});
    EXPECT_FALSE(Bar->CloseButtonVisible());

    // The hook did not remove the button, so it can be hovered again. CheckHotButton then gets a
    // position beyond it, for a pointer that left without a further MouseMove.
    Bar->MouseMove(r.Left + 10, r.Top + 5);
    Bar->CheckHotButton(r.Right + 50, r.Top);
    EXPECT_FALSE(Bar->CloseButtonVisible()) << "the pointer left";
}

TEST_F(DocBarTest, DraggingTheInnerEdgeSetsOneToFiveRows) {
    Make(kDocBarBottom, 900, 0, {"a.rtf"});
    // On a bottom bar the inner edge is the top one, so a press at y 0 grabs it.
    Bar->MouseDown(10, 0);
    ASSERT_TRUE(Bar->Resizing());
    Bar->MouseMove(10, -400);
    EXPECT_EQ(Options().DocBarRows, 5);
    EXPECT_EQ(Bar->Height(), 5 * Bar->RowHeight() + 6);
    Bar->MouseMove(10, Bar->Height() + 100);
    EXPECT_EQ(Options().DocBarRows, 1);
    Bar->MouseUp(10, 0);
    EXPECT_FALSE(Bar->Resizing());
}

TEST_F(DocBarTest, SomethingDraggedOverAButtonOnlyPointsAtItsDocument) {
    Make(kDocBarBottom, 900, 0, {"a.rtf", "b.rtf"});
    std::vector<TDoc*> over;
    std::vector<std::pair<bool, bool>> ended;
    Bar->Hooks.DragOverButton = [&](TDoc* doc) {
        over.push_back(doc);
        // The hook itself keeps DragOverDoc up to date. With it set, three DragOver calls over the
        // same button give one entry in the list.
        Bar->DragOverDoc = doc;
    };
    Bar->Hooks.DragEnded = [&](bool dropped, bool files) { ended.push_back({dropped, files}); };
    const platform::TRect r = Bar->Button(1).Bounds;
    platform::TBoxDragInfo drag;
    drag.X = r.Left + 5;
    drag.Y = r.Top + 5;
    drag.CanCopy = drag.CanMove = true;
    using E = platform::TBoxDropEffect;
    EXPECT_EQ(Bar->DragOver(drag), E::Move);
    drag.Ctrl = true;
    EXPECT_EQ(Bar->DragOver(drag), E::Copy) << "Ctrl copies";
    drag.Shift = true;
    EXPECT_EQ(Bar->DragOver(drag), E::Move);
    EXPECT_EQ(over, std::vector<TDoc*>{Docs[1].get()}) << "told once per document";
    drag.X = 899;
    EXPECT_EQ(Bar->DragOver(drag), E::None) << "no button there";
    Options().DragDrop = false;
    drag.X = r.Left + 5;
    EXPECT_EQ(Bar->DragOver(drag), E::None) << "drag and drop is off";
    Bar->Drop(drag);
    // The end is reported even with drag and drop off, and once: DragOver results of None do not
    // count as an end.
    EXPECT_EQ(ended, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

// --- In the program -----------------------------------------------------------------

class DocBarProgramTest : public ProgramTest {
protected:
    std::string Write(const std::string& name) {
        const std::string path = m_runtime + "/" + name;
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before the program opens it.
        std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi " << name << "\\par}";
        return path;
    }
};

TEST_F(DocBarProgramTest, TheBarFollowsTheRegistryAndItsDragsReorderAndCloseDocuments) {
    RecordMessages();
    const std::vector<std::string> files{Write("one.rtf"), Write("two.rtf"), Write("three.rtf")};
    TProgramHooks hooks;
    bool ran = false;
    // Runs inside the program's loop. A failed ASSERT leaves just this lambda, so the flag set
    // first tells whether the hook was called at all.
    hooks.InLoop = [&] {
        ran = true;
        TMainForm& form = *GetMainForm();
        TDocDispatcher& registry = *GetDocDispatcher();
        form.UpdateUI();
        TDocBar& bar = form.DocBar();
        ASSERT_EQ(bar.ButtonCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bar.Button(i).Doc, registry.Documents()[size_t(i)].get());
        EXPECT_EQ(bar.Button(0).Caption, "one");
        EXPECT_EQ(bar.ActiveIndex(), bar.IndexOfDoc(registry.ActiveDocument()));

        // Kept to follow the document through the reorder. Once it is closed the pointer serves as
        // an address to look up and must not be followed.
        TDoc* first = registry.Documents()[0].get();
        const platform::TRect last = bar.Button(2).Bounds;
        const platform::TRect r = bar.Button(0).Bounds;
        bar.MouseDown(r.Left + 10, r.Top + 5);
        bar.MouseMove(r.Left + 20, r.Top + 5);
        bar.MouseUp(last.Right - 3, last.Top + 5);
        EXPECT_EQ(registry.Documents()[2].get(), first) << "the registry takes the bar's order";

        const platform::TRect moved = bar.Button(2).Bounds;
        bar.MouseDown(moved.Left + 10, moved.Top + 5);
        bar.MouseMove(moved.Left + 20, moved.Top + 5);
        bar.MouseUp(moved.Left + 10, -200);
        EXPECT_EQ(registry.Count(), 2) << "dropped far away: closed";
        EXPECT_FALSE(registry.IsRegistered(first));
        form.UpdateUI();
        EXPECT_EQ(bar.ButtonCount(), 2);

        // Resting on another document's button brings it forward after a second.
        TDoc* other = bar.Button(0).Doc == registry.ActiveDocument() ? bar.Button(1).Doc : bar.Button(0).Doc;
        const platform::TRect b = bar.Button(bar.IndexOfDoc(other)).Bounds;
        platform::TBoxDragInfo text;
        text.X = b.Left + 5;
        text.Y = b.Top + 5;
        text.CanCopy = true;
        EXPECT_EQ(bar.DragOver(text), platform::TBoxDropEffect::Copy);
        EXPECT_TRUE(form.IsTimerRunning(kTimerDocBarHover));
        // Calling the handler by hand replaces the second's wait. It stops the timer, and the
        // document is in front once idle work has run.
        form.OnTimer(kTimerDocBarHover);
        EXPECT_FALSE(form.IsTimerRunning(kTimerDocBarHover));
        form.DoIdleWork();
        EXPECT_EQ(registry.ActiveDocument(), other);
        bar.DragOver(text);
        bar.Drop(text);
        form.DoIdleWork();
        // The second idle pass checks that the refusal is shown once and not repeated.
        form.DoIdleWork();
        EXPECT_EQ(std::count_if(Shown.begin(), Shown.end(),
                                [](const std::string& m) { return m.rfind("Sorry, but you cannot drop", 0) == 0; }),
                  1);
        while (registry.Count() > 0)
            registry.CloseDocument(*registry.Documents().back(), true);
        // Closing the form ends the loop, so RunProgram can return its 0.
        form.Close();
    };
    std::vector<std::string> args{"quillane"};
    args.insert(args.end(), files.begin(), files.end());
    args.insert(args.end(), {"-dls", "-dss"});
    EXPECT_EQ(RunProgram(args, hooks), 0);
    EXPECT_TRUE(ran);
}

} // namespace
