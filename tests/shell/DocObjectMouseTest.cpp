// The mouse over pictures, list markers and the band above a page's notes.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "document/DocView.h"
#include "document/Line.h"
#include "document/Page.h"
#include "editing/Operations.h"
#include "platform/Clock.h"
#include "platform/EventLoopHooks.h"
#include "platform/Keys.h"
#include "platform/Toolbar.h"
#include "shell/BulletModeForm.h"
#include "shell/HitTest.h"
#include "shell/MainForm.h"

using platform::TMouseMessage;
using platform::TPoint;

namespace {

// A 4 by 4 pixel PNG shown one inch square at 100 percent.
constexpr const char* kInchPicture =
    "{\\pict\\pngblip\\picw4\\pich4\\picwgoal1440\\pichgoal1440 "
    "89504e470d0a1a0a0000000d4948445200000004000000040802000000269309290000001049444154789c63f8cfc000470cc471"
    "00ae930ff1d05f239e0000000049454e44ae426082}";

// Drives the document's form with hand-made mouse messages and checks what hit testing, the
// cursor, the status text and the document report afterwards. Helpers find their points from the
// laid-out lines in document pixels and convert them with DocToWindow, since Send and Hit both
// take window pixels.
class DocObjectMouseTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        // The source reads Now through the captured fixture pointer, so ticks stand still until a
        // test adds to Now. Clicks sent without such a step share one tick.
        platform::SetTickSource([this] { return Now; });
    }
    void TearDown() override {
        // The installed source holds a pointer to this fixture. It is replaced while the fixture
        // still exists, so a tick read later cannot reach a destroyed object.
        platform::SetTickSource({});
        DocWindowTest::TearDown();
    }
    // Hands the message straight to the form's MouseMessage, past the native window. The keys go
    // through as given, so a caller must say itself which buttons and modifiers are down.
    static void Send(TDoc& doc, TMouseMessage::TKind kind, TPoint at, uint32_t keys) {
        TMouseMessage m;
        m.Kind = kind;
        m.X = at.X;
        m.Y = at.Y;
        m.Keys = keys;
        Form(doc).MouseMessage(m);
    }
    static void Click(TDoc& doc, TPoint at, uint32_t keys = TMouseMessage::kLeft) {
        Send(doc, TMouseMessage::LeftDown, at, keys);
        // The release carries the same modifiers with the left button's bit cleared: a press with
        // kLeft | kControl is followed by a release with kControl alone.
        Send(doc, TMouseMessage::LeftUp, at, keys & ~TMouseMessage::kLeft);
    }
    static THitInfo Hit(TDoc& doc, TPoint at) {
        THitInfo hit;
        Form(doc).HitTest(at.X, at.Y, hit);
        return hit;
    }
    // The picture's rectangle in window pixels, from a hit in its middle.
    static platform::TRect PictureRect(TDoc& doc) {
        // The picture must be character 2 of the first paragraph, as in "ab" followed by the
        // picture. The probe point lies 10 pixels right of that character's left edge and 10
        // pixels above the bottom of the line.
        TLine& line = *doc.Par(0).Lines.front();
        const int32_t x = LineOriginX(doc, line) + ZoomedCharX(line, 2) + 10;
        const int32_t y = LineTopY(doc, line) + doc.ApplyZoom(line.Height) - 10;
        const THitInfo hit = Hit(doc, Form(doc).DocToWindow({x, y}));
        EXPECT_TRUE(hit.OnObject);
        // ObjectRect is in document pixels. Both corners are converted, so the result can be
        // passed on to Send and Hit.
        const TPoint a = Form(doc).DocToWindow({hit.ObjectRect.Left, hit.ObjectRect.Top});
        const TPoint b = Form(doc).DocToWindow({hit.ObjectRect.Right, hit.ObjectRect.Bottom});
        return {a.X, a.Y, b.X, b.Y};
    }
    // Hits the picture again at its centre and takes the object from the hit, which works whether
    // or not the picture is selected.
    static TDocObject* Picture(TDoc& doc) {
        const TPoint mid = Centre(PictureRect(doc));
        return Hit(doc, mid).Object;
    }
    static TPoint Centre(const platform::TRect& r) { return {r.Left + r.Width() / 2, r.Top + r.Height() / 2}; }
    // Selects the picture with a click on it.
    static platform::TRect SelectPicture(TDoc& doc) {
        const platform::TRect r = PictureRect(doc);
        Click(doc, Centre(r));
        EXPECT_TRUE(doc.IsObjectSelected());
        return r;
    }
    // Presses on the handle's point, moves by (dx, dy) and, unless told, releases.
    static void DragHandle(TDoc& doc, TPoint from, int32_t dx, int32_t dy, bool release = true) {
        // With release false the button stays down after the move, so a test can look at the state
        // in mid-drag. The caller then has to send the LeftUp itself, at the same end point.
        Send(doc, TMouseMessage::LeftDown, from, TMouseMessage::kLeft);
        Send(doc, TMouseMessage::Move, {from.X + dx, from.Y + dy}, TMouseMessage::kLeft);
        if (release)
            Send(doc, TMouseMessage::LeftUp, {from.X + dx, from.Y + dy}, 0);
    }
    // The percentages come back through references because ASSERT_NE can be used only in a
    // function that returns void. On a null object the failure is recorded and h and v keep the
    // caller's values.
    static void Scale(TDocObject* object, int32_t& h, int32_t& v) {
        ASSERT_NE(object, nullptr);
        h = object->HorizontalScale;
        v = object->VerticalScale;
        // Both values already hold the object's stored percentages here, so they stand wherever
        // GetScale leaves them alone.
        object->GetScale(h, v);
    }

    // The tick that the installed source returns. Tests add 10000 before a click that is to stand
    // apart from the clicks before it.
    uint64_t Now = 100000;
};

TEST_F(DocObjectMouseTest, ThePictureHitGivesItsRectangleAndHandlesOnlyWhenSelected) {
    TDoc& doc = Open(std::string("ab") + kInchPicture + "cd");
    const platform::TRect r = PictureRect(doc);
    // The picture asks for 1440 twips, one inch, each way. The expected size goes through the
    // document's own conversion, so the check holds at the current zoom.
    EXPECT_EQ(r.Width(), doc.ScaledTwipsToZoomedX(1440, 100));
    EXPECT_EQ(r.Height(), doc.ScaledTwipsToZoomedY(1440, 100));
    // The same point is hit before and after the selection, so the change from handle 0 to handle
    // 8 can come only from selecting the picture.
    const TPoint corner{r.Right - 3, r.Bottom - 3};
    EXPECT_EQ(Hit(doc, corner).Handle, 0) << "an unselected picture has no handles";

    SelectPicture(doc);
    // The handle numbers agree with a count row by row around the frame: 1 and 3 in the top
    // corners, 5 at the right, 7 and 8 along the bottom. Opposite corners share a cursor, so
    // top-left and bottom-right both expect 4 while top-right expects 2.
    struct Case {
        const char* where;
        TPoint at;
        uint8_t handle;
        int32_t cursor;
    } cases[] = {
        {"bottom-right", corner, 8, 4},
        {"top-left", {r.Left + 2, r.Top + 2}, 1, 4},
        {"right middle", {r.Right - 3, r.Top + r.Height() / 2 - 3}, 5, 5},
        {"bottom middle", {r.Left + r.Width() / 2, r.Bottom - 3}, 7, 3},
        {"top-right", {r.Right - 3, r.Top + 2}, 3, 2},
        {"inside", Centre(r), 0, 1},
    };
    for (const Case& c : cases) {
        const THitInfo hit = Hit(doc, c.at);
        EXPECT_TRUE(hit.OnObject) << c.where;
        EXPECT_EQ(hit.Handle, c.handle) << c.where;
        // The form's cursor is read after a move with no button down. The hit test just before it
        // is a separate query that returns its result in hit.
        Send(doc, TMouseMessage::Move, c.at, 0);
        EXPECT_EQ(Form(doc).MouseCursor(), c.cursor) << c.where;
    }

    // Layout fits an object of uniform scale: it has no handles.
    Picture(doc)->UniformScale = 1;
    // The picture is still selected and this corner gave handle 8 above, so the 0 here is the
    // effect of UniformScale.
    EXPECT_EQ(Hit(doc, corner).Handle, 0);
}

TEST_F(DocObjectMouseTest, ResizingByAHandleCommitsTheNewPercentsAsOneStep) {
    TDoc& doc = Open(std::string("ab") + kInchPicture + "cd");
    const platform::TRect r = SelectPicture(doc);
    // Taken before the drag and read again after it, so the test also relies on the resize
    // changing this object in place.
    TDocObject* object = Picture(doc);
    const int32_t half = r.Width() / 2;
    // Counted after the selecting click, so the comparison at the end covers the drag alone.
    const size_t steps = UndoList(doc).size();

    // Half as wide again by the right edge: the height stays.
    DragHandle(doc, {r.Right - 3, r.Top + r.Height() / 2 - 3}, half, 0, false);
    // The status text follows the drag while the button is still down. For a picture 96 pixels
    // wide, half is 48, and 144 of 96 pixels gives the 150%.
    EXPECT_EQ(GetMainForm()->GetStatusText(), "Picture size: 150% on width, 100% on height");
    // The frame of the new size shows over the view: every other pixel of
    // its top edge inverted, the white page beside the picture among them.
    TDocForm& form = Form(doc);
    ASSERT_TRUE(form.FrameShown);
    EXPECT_TRUE(form.Native().HasMark(TDocForm::kMarkResizeFrame));
    // The frame is drawn as part of painting, so a paint has to run before the shown pixels are
    // fetched.
    form.Native().PaintNow();
    const platform::TImage shown = form.Native().ShownPixels();
    const platform::TPoint frameTopLeft = form.DocToWindow({form.FrameLeft, form.FrameTop});
    const platform::TPoint frameBottomRight = form.DocToWindow({form.FrameRight, form.FrameBottom});
    // The frame has the old width plus the dragged distance. Its corners are held in document
    // pixels and are converted before they are compared with the window rectangle.
    EXPECT_EQ(frameBottomRight.X - frameTopLeft.X, r.Width() + half);
    int32_t inverted = 0, beside = 0;
    // Sampling starts 2 pixels past the picture's old right edge and stops 2 pixels short of the
    // frame's new one, so just the top edge over white page is read. Inverted white is black once
    // the mask has dropped the highest byte. With half at 48 there are 44 samples, of which at
    // least 21 must be black; the 1 taken off allows for where the alternation starts.
    for (int32_t x = r.Right + 2; x < frameBottomRight.X - 2; ++x, ++beside)
        inverted += (shown.Pixel(x, frameTopLeft.Y) & 0xFFFFFF) == 0;
    EXPECT_GE(inverted, beside / 2 - 1);
    // Releases at the point of the last move, so the committed size is the one the status text and
    // the frame have shown.
    Send(doc, TMouseMessage::LeftUp, {r.Right - 3 + half, r.Top + r.Height() / 2 - 3}, 0);
    EXPECT_FALSE(form.Native().HasMark(TDocForm::kMarkResizeFrame));
    int32_t h = 0, v = 0;
    Scale(object, h, v);
    EXPECT_EQ(h, 150);
    EXPECT_EQ(v, 100);
    // Press, move and release together add a single undo step. The moves on the way record none of
    // their own.
    EXPECT_EQ(UndoList(doc).size(), steps + 1);
    EXPECT_FALSE(Form(doc).Has(TDocForm::ResizingPicture));
    EXPECT_TRUE(doc.IsObjectSelected()) << "the resized picture stays selected";
}

TEST_F(DocObjectMouseTest, ACornerKeepsTheProportionsAndTheLimitsHold) {
    // The first row drags sideways only and still expects 150 both ways, because a corner handle
    // makes the height follow the width. The other two rows go far past the limits and expect
    // exactly 1000 and 5 percent.
    struct Case {
        const char* why;
        int32_t dx, dy;
        int32_t h, v;
        const char* status;
    } cases[] = {
        {"corner, wider only", 48, 0, 150, 150, "Picture size: 150% on width, 150% on height"},
        {"far out", 5000, 5000, 1000, 1000, "Picture size: 1000% on width, 1000% on height"},
        {"far in", -5000, -5000, 5, 5, "Picture size: 5% on width, 5% on height"},
    };
    for (const Case& c : cases) {
        // Each case opens a new document, so every drag starts from an unscaled picture and not
        // from the result of the case before.
        TDoc& doc = Open(std::string("ab") + kInchPicture + "cd");
        const platform::TRect r = SelectPicture(doc);
        TDocObject* object = Picture(doc);
        // The 48 in the table is a marker, not a distance: it is replaced by half of the picture's
        // real width, which gives 150% at whatever zoom is in use. The values 5000 and -5000 are
        // used as they stand.
        const int32_t dx = c.dx == 48 ? r.Width() / 2 : c.dx;
        DragHandle(doc, {r.Right - 3, r.Bottom - 3}, dx, c.dy, false);
        EXPECT_EQ(GetMainForm()->GetStatusText(), c.status) << c.why;
        Send(doc, TMouseMessage::LeftUp, {r.Right - 3 + dx, r.Bottom - 3 + c.dy}, 0);
        int32_t h = 0, v = 0;
        Scale(object, h, v);
        EXPECT_EQ(h, c.h) << c.why;
        EXPECT_EQ(v, c.v) << c.why;
    }
}

TEST_F(DocObjectMouseTest, AResizeThatChangesNothingRecordsNothing) {
    TDoc& doc = Open(std::string("ab") + kInchPicture + "cd");
    const platform::TRect r = SelectPicture(doc);
    // Counted once the picture is selected. The drag that follows presses, moves by nothing and
    // releases, so the size it would commit equals the present one and the count must stay.
    const size_t steps = UndoList(doc).size();
    DragHandle(doc, {r.Right - 3, r.Bottom - 3}, 0, 0);
    EXPECT_EQ(UndoList(doc).size(), steps);
}

// Three items of one list, then plain text.
std::string ListTable() {
    // Level 0 numbers in decimals and level 1 in lowercase letters, each followed by a period. The
    // override ties \ls1, which the paragraphs of ListBody name, to list id 1. This text belongs
    // in the header, so tests pass it as the second argument of Open.
    return "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
           "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01.;}"
           "{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid1}}"
           "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
}
std::string ListBody() {
    // Gives paragraphs 0 and 2 at level 0, paragraph 1 at level 1 and paragraph 3 outside the
    // list; the tests count on these indexes. Each \pard is needed because paragraph properties
    // carry over a \par in RTF: without the last one, "Plain" would be a list item too.
    return "\\ls1\\ilvl0\\fi-360\\li720 One\\par\\pard\\plain\\f0\\fs24\\ls1\\ilvl1\\fi-360\\li1440 Two\\par"
           "\\pard\\plain\\f0\\fs24\\ls1\\ilvl0\\fi-360\\li720 Three\\par\\pard\\plain\\f0\\fs24 Plain";
}

// Adds points measured leftwards from a paragraph's text, where the list markers stand, and a view
// of which paragraphs the form holds as marked.
class ListMarkerMouseTest : public DocObjectMouseTest {
protected:
    // The window point `dx` pixels left of the paragraph's text start.
    static TPoint LeftOfText(TDoc& doc, int32_t par, int32_t dx) {
        TLine& line = *doc.Par(par).Lines.front();
        // Starts from the left edge of character 0 and goes dx pixels left, 4 pixels below the top
        // of the paragraph's first line so the point falls inside that line.
        return Form(doc).DocToWindow({LineOriginX(doc, line) + ZoomedCharX(line, 0) - dx, LineTopY(doc, line) + 4});
    }
    // Returns a copy, so a result stays as it was even when a later click changes the form's list.
    static std::vector<int32_t> Marked(TDoc& doc) { return Form(doc).MarkedListParagraphs; }
};

TEST_F(ListMarkerMouseTest, TheMarkerIsHitBesideTheTextWithTheCloserThreshold) {
    TDoc& doc = Open(ListBody(), ListTable());
    // Checked first, because without a laid-out marker the distances below would measure nothing.
    ASSERT_TRUE(doc.Par(0).Lines.front()->ShowsListMarker());
    // The markers hang 360 twips left of the text, which is 24 pixels at 96 dpi and 100 percent
    // zoom. So 8 pixels falls on the marker and 30 falls beyond it, though both count as the
    // selection bar.
    struct Case {
        int32_t dx;
        uint8_t area;
        bool marker;
    } cases[] = {
        {5, kHitText, false},         // within 5 pixels beside a marker: the text
        {8, kHitSelectionBar, true},  // on the marker
        {30, kHitSelectionBar, false}, // left of the marker
    };
    for (const Case& c : cases) {
        const THitInfo hit = Hit(doc, LeftOfText(doc, 0, c.dx));
        EXPECT_EQ(hit.Area, c.area) << c.dx;
        EXPECT_EQ(hit.OnListMarker, c.marker) << c.dx;
    }
    Send(doc, TMouseMessage::Move, LeftOfText(doc, 0, 8), 0);
    EXPECT_EQ(Form(doc).MouseCursor(), 46);
    // A paragraph without a list keeps the 10-pixel bar.
    EXPECT_EQ(Hit(doc, LeftOfText(doc, 3, 8)).Area, kHitText);
}

TEST_F(ListMarkerMouseTest, ClicksOnMarkersSelectOneLevelOrTheWholeList) {
    TDoc& doc = Open(ListBody(), ListTable());
    // A click marks the one paragraph and selects it whole.
    Click(doc, LeftOfText(doc, 0, 8));
    // The steps of this test build on each other: each click starts from the marks that the one
    // before has left.
    EXPECT_TRUE(doc.Flag(kFlagListMarkerSelection));
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0}));
    ASSERT_EQ(doc.Selection.Count(), 1);
    // The selection's end offset equals the paragraph's character count, so the paragraph is
    // covered to its end.
    EXPECT_EQ(doc.Selection.Item(0).End.Offset, doc.Par(0).CharCount());
    // Ctrl+click adds another, and takes it away again.
    Click(doc, LeftOfText(doc, 2, 8), TMouseMessage::kLeft | TMouseMessage::kControl);
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(doc.Selection.Count(), 2);
    // The same Ctrl+click acts as a toggle: paragraph 2 was added by the last one and is taken out
    // by this one, while paragraph 0 stays.
    Click(doc, LeftOfText(doc, 2, 8), TMouseMessage::kLeft | TMouseMessage::kControl);
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0}));

    // A double click marks the list's paragraphs of the same level.
    Send(doc, TMouseMessage::LeftDouble, LeftOfText(doc, 0, 8), TMouseMessage::kLeft);
    // LeftDouble stands in place of the second press, so it needs a release of its own before the
    // next click.
    Send(doc, TMouseMessage::LeftUp, LeftOfText(doc, 0, 8), 0);
    // Paragraph 1 belongs to the same list but has level 1, so the double click passes over it.
    // The third click, at the same tick, takes it in.
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0, 2}));
    // The third click marks every paragraph of the list.
    Click(doc, LeftOfText(doc, 0, 8));
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0, 1, 2}));

    // A click into the text ends bullet selection.
    Now += 10000;
    TLine& plain = *doc.Par(3).Lines.front();
    Click(doc, Form(doc).DocToWindow({LineOriginX(doc, plain) + ZoomedCharX(plain, 2), LineTopY(doc, plain) + 4}));
    EXPECT_FALSE(doc.Flag(kFlagListMarkerSelection));
    EXPECT_TRUE(Marked(doc).empty());
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Par, 3);
}

TEST_F(ListMarkerMouseTest, AMarkerClickInsideTheSelectionMarksItsListedParagraphs) {
    TDoc& doc = Open(ListBody(), ListTable());
    // The selection runs from the first item into the plain paragraph, and the click then lands on
    // the marker of paragraph 1, inside it.
    doc.SetSelection(0, 1, 0, 2, 3);
    Click(doc, LeftOfText(doc, 1, 8));
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0, 1, 2})) << "the plain paragraph has no marker to mark";
    // The single selection has become one range for each marked paragraph.
    EXPECT_EQ(doc.Selection.Count(), 3);
}

// The list tools that bullet selection shows.
class BulletModeWindowTest : public ListMarkerMouseTest {
protected:
    // The floating windows go at the end, as the program's shutdown frees them.
    void TearDown() override {
        FreeWindowServices();
        ListMarkerMouseTest::TearDown();
    }
    static TBulletModeForm* Shown() {
        // Pending events run first, so a show or hide that is still queued counts. Null means
        // either that the window was never made or that it is hidden; BulletModeForm() tells the
        // two apart.
        platform::ProcessPendingEvents();
        TBulletModeForm* form = BulletModeForm();
        return form && form->Showing() ? form : nullptr;
    }
    // Finds a button by its Tag. An unknown id is recorded as a test failure and gives null.
    static platform::TToolButton* Button(TBulletModeForm& form, int32_t id) {
        for (platform::TToolButton* b : form.ImageButtons)
            if (b->Tag == id)
                return b;
        ADD_FAILURE() << "no button " << id;
        return nullptr;
    }
    // The screen x where the paragraph's first line starts.
    static int32_t LineStartOnScreen(TDoc& doc, int32_t par) {
        TLine& line = *doc.Par(par).Lines.front();
        // Only X is used from the converted point, so the 0 passed for Y has no effect on the
        // result.
        return Form(doc).Native().ClientToScreen(Form(doc).DocToWindow({LineOriginX(doc, line), 0})).X;
    }
};

TEST_F(BulletModeWindowTest, AMarkerClickShowsTheListToolsAndTheLastMarkerGoingHidesThem) {
    TDoc& doc = Open(ListBody(), ListTable());
    EXPECT_EQ(BulletModeForm(), nullptr) << "made on first use";
    Click(doc, LeftOfText(doc, 0, 8));
    TBulletModeForm* form = Shown();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption(), "Bullets & Numbers");
    std::vector<int32_t> tags;
    for (platform::TToolButton* b : form->ImageButtons)
        tags.push_back(b->Tag);
    // Compares the order of the buttons as well as their presence.
    EXPECT_EQ(tags, (std::vector<int32_t>{9340, 9371, 9350, 9534, 9530, 8050, 9341, 9370, 9351, 9535, 9531, 9532}));
    // Beside the line when it fits left of it, else above it.
    const int32_t start = LineStartOnScreen(doc, 0);
    // The window's right edge may reach to 10 pixels before the line, with one pixel of tolerance.
    // For a line starting at 400 and a window 200 wide, Left may be at most 191.
    if (form->Left() >= 0)
        EXPECT_LE(form->Left() + form->Width(), start - 10 + 1);
    else
        ADD_FAILURE() << "a negative left is never kept";
    EXPECT_TRUE(Button(*form, 9535)->Enabled()) << "a marked item can lose its number";

    // Ctrl+click adds and removes markers with the window kept; without a
    // marker left the window goes.
    Click(doc, LeftOfText(doc, 2, 8), TMouseMessage::kLeft | TMouseMessage::kControl);
    // The pointer is compared, so this checks that the very same window stays up while markers are
    // added.
    EXPECT_EQ(Shown(), form);
    Click(doc, LeftOfText(doc, 2, 8), TMouseMessage::kLeft | TMouseMessage::kControl);
    Click(doc, LeftOfText(doc, 0, 8), TMouseMessage::kLeft | TMouseMessage::kControl);
    EXPECT_TRUE(Marked(doc).empty());
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(doc.Flag(kFlagListMarkerSelection));

    // A click into the text ends the mode and with it the window.
    Now += 10000;
    Click(doc, LeftOfText(doc, 0, 8));
    ASSERT_NE(Shown(), nullptr);
    Now += 10000;
    TLine& plain = *doc.Par(3).Lines.front();
    Click(doc, Form(doc).DocToWindow({LineOriginX(doc, plain) + ZoomedCharX(plain, 2), LineTopY(doc, plain) + 4}));
    EXPECT_EQ(Shown(), nullptr);
    // After hiding, showing and hiding again the pointer is unchanged: closing the window hides it
    // and the next marker click uses it again.
    EXPECT_EQ(BulletModeForm(), form) << "made once";
}

TEST_F(BulletModeWindowTest, WithoutRoomLeftOfTheLineTheWindowGoesAboveIt) {
    // Puts the main window at the screen's left edge, so a line near the left of the page is also
    // near the left of the screen.
    Main->Frame().SetNormalBounds(0, 0, 1000, 800);
    platform::ProcessPendingEvents();
    // A narrow left margin puts the line start near the screen's left edge.
    TDoc& doc = Open("\\par\\par\\par\\par " + ListBody(), ListTable() + "\\margl200");
    // Paragraph 4 is the first list item, because four empty paragraphs come before the list. They
    // push it down the page, which leaves height above it for the window.
    Click(doc, LeftOfText(doc, 4, 8));
    TBulletModeForm* form = Shown();
    ASSERT_NE(form, nullptr);
    TLine& line = *doc.Par(4).Lines.front();
    const platform::TPoint start =
        Form(doc).Native().ClientToScreen(Form(doc).DocToWindow({LineOriginX(doc, line), LineTopY(doc, line)}));
    // The case needs a window that would start left of the screen. Otherwise it would be placed
    // beside the line and the checks below would not apply.
    ASSERT_LT(start.X - 10 - form->Width(), 0) << "the fixture leaves no room on the left";
    EXPECT_EQ(form->Left(), start.X - 10);
    // The window's bottom edge ends 10 pixels above the line: with the line at 300 and a window 40
    // high, Top is 250.
    EXPECT_EQ(form->Top(), start.Y - form->Height() - 10);
}

TEST_F(BulletModeWindowTest, AnotherDocumentComingForwardHidesTheWindow) {
    TDoc& first = Open("Plain");
    TDoc& doc = Open(ListBody(), ListTable());
    Click(doc, LeftOfText(doc, 0, 8));
    ASSERT_NE(Shown(), nullptr);
    Main->UpdateUI();
    EXPECT_NE(Shown(), nullptr) << "the refresh keeps it for the document that selects markers";
    ASSERT_TRUE(Registry().ActivateDocument(first.FileName));
    // Activating the other document is followed by a refresh, and it is after this refresh that
    // the window and the marks must be gone.
    Main->UpdateUI();
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(doc.Flag(kFlagListMarkerSelection)) << "the document behind leaves the mode";
    EXPECT_TRUE(Marked(doc).empty());
}

TEST_F(BulletModeWindowTest, ClosingTheWindowEndsBulletSelection) {
    TDoc& doc = Open(ListBody(), ListTable());
    struct Case {
        std::function<void(TBulletModeForm&)> Close;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {[](TBulletModeForm& f) { platform::SendKeyToWidget(f.Widget(), 'A', 0); }, "a key is pressed"},
             {[](TBulletModeForm& f) { platform::SendKeyToWidget(f.Widget(), platform::kVkEscape, 0); }, "Esc is pressed"},
             {[](TBulletModeForm& f) { f.Close(); }, "its close box is pressed"},
             {[](TBulletModeForm& f) { f.DoActivate(false); }, "it loses the focus to another window"}}) {
        SCOPED_TRACE(c.Why);
        // Every round clicks the same marker. Without the step in time, the click could join those
        // of the round before and count as a double or third click, which marks other paragraphs.
        Now += 10000;
        Click(doc, LeftOfText(doc, 0, 8));
        Now += 10000;
        Click(doc, LeftOfText(doc, 2, 8), TMouseMessage::kLeft | TMouseMessage::kControl);
        TBulletModeForm* form = Shown();
        ASSERT_NE(form, nullptr);
        // Two ranges must exist before the close, so that finding no selection afterwards shows a
        // real collapse.
        ASSERT_EQ(doc.Selection.Count(), 2);
        c.Close(*form);
        EXPECT_EQ(Shown(), nullptr);
        EXPECT_FALSE(doc.Flag(kFlagListMarkerSelection));
        EXPECT_TRUE(Marked(doc).empty());
        EXPECT_FALSE(doc.HasSelection()) << "the selection collapses to the caret";
    }
}

TEST_F(BulletModeWindowTest, CtrlKeepsTheWindowAndAButtonClickDoesNotCloseIt) {
    TDoc& doc = Open(ListBody(), ListTable());
    Click(doc, LeftOfText(doc, 0, 8));
    TBulletModeForm* form = Shown();
    ASSERT_NE(form, nullptr);
    // Takes the same way in as the 'A' and Esc keys, which do end bullet selection, so the
    // difference lies in the key alone.
    platform::SendKeyToWidget(form->Widget(), platform::kVkControlKey, platform::ssCtrl);
    EXPECT_EQ(Shown(), form) << "Ctrl goes with marker clicks";
    EXPECT_TRUE(doc.Flag(kFlagListMarkerSelection));

    // A command that shows something of its own takes the focus while it
    // runs: the window stays.
    form->InButtonClick = true;
    // The same loss of focus closes the window when InButtonClick is false. The flag is set by
    // hand here, in place of a command that runs from a button.
    form->DoActivate(false);
    form->InButtonClick = false;
    EXPECT_EQ(Shown(), form);
}

TEST_F(BulletModeWindowTest, DemotingFromTheWindowActsOnTheMarkedItemsAsOneUndoStep) {
    TDoc& doc = Open(ListBody(), ListTable());
    Click(doc, LeftOfText(doc, 0, 8));
    Click(doc, LeftOfText(doc, 2, 8), TMouseMessage::kLeft | TMouseMessage::kControl);
    TBulletModeForm* form = Shown();
    ASSERT_NE(form, nullptr);
    // Demoting indents the item and moves its line to the right, so the position is noted first to
    // show that the window does not follow it there.
    const int32_t left = form->Left();
    const size_t steps = UndoList(doc).size();
    platform::TToolButton* demote = Button(*form, 9341);
    ASSERT_TRUE(demote && demote->Enabled());
    demote->Click();
    EXPECT_EQ(Shown(), form) << "the items are still listed";
    EXPECT_EQ(doc.Par(0).Format[kParListLevel], 1);
    // This item was at level 1 from the start; had the command reached it, it would be at 2.
    EXPECT_EQ(doc.Par(1).Format[kParListLevel], 1) << "not marked";
    EXPECT_EQ(doc.Par(2).Format[kParListLevel], 1);
    EXPECT_LE(form->Left(), left) << "the window moves no further right";
    EXPECT_EQ(UndoList(doc).size(), steps + 1);
    // Takes the marked items back to level 0 as a step of its own, so the undo below has two steps
    // behind it and must revert just this one.
    Button(*form, 9340)->Click();
    EXPECT_EQ(doc.Par(0).Format[kParListLevel], 0);
    EXPECT_EQ(doc.Par(2).Format[kParListLevel], 0);
    CommandManager().ExecuteCommand(3840);
    EXPECT_EQ(doc.Par(0).Format[kParListLevel], 1) << "undo takes back the promotion only";
    EXPECT_EQ(doc.Par(2).Format[kParListLevel], 1);
}

TEST_F(BulletModeWindowTest, RemovingTheNumbersClosesTheWindowAndUndoBringsThemBack) {
    TDoc& doc = Open(ListBody(), ListTable());
    Click(doc, LeftOfText(doc, 0, 8));
    TBulletModeForm* form = Shown();
    ASSERT_NE(form, nullptr);
    // Kept to show that undo restores the very same list value, not merely some list.
    const uint32_t list = doc.Par(0).Format[kParList];
    Button(*form, 9535)->Click();
    EXPECT_EQ(doc.Par(0).Format[kParList], 0u);
    EXPECT_NE(doc.Par(1).Format[kParList], 0u) << "not marked";
    EXPECT_EQ(Shown(), nullptr) << "a marked paragraph left its list";
    EXPECT_FALSE(doc.Flag(kFlagListMarkerSelection));
    CommandManager().ExecuteCommand(3840);
    EXPECT_EQ(doc.Par(0).Format[kParList], list);
}

class NoteBandMouseTest : public DocObjectMouseTest {};

TEST_F(NoteBandMouseTest, TheBandAboveTheNotesIsOutsideAndItsGapBelongsToTheText) {
    TDoc& doc = Open("Text{\\super\\chftn{\\footnote\\pard\\plain\\f0\\fs24{\\super\\chftn} Note}} more");
    ASSERT_FALSE(doc.Pages.empty());
    TPage& page = *doc.Pages[0];
    ASSERT_FALSE(page.FootnoteLines.empty());
    TLine& note = *page.FootnoteLines.front();
    // Without a band above the note there would be nothing to hit.
    ASSERT_GT(note.TopExtra(), 0);
    const int32_t top = LineTopY(doc, note);
    // From the line's top downwards come first the gap, then the band, then the note's text. Both
    // heights are scaled by the zoom because the points below are in zoomed document pixels.
    const int32_t gap = doc.ApplyZoom(note.TopExtra2()), band = doc.ApplyZoom(note.TopExtra());
    const int32_t x = LineOriginX(doc, note) + 4;
    auto at = [&](int32_t dy) { return Hit(doc, Form(doc).DocToWindow({x, top + dy})); };

    const THitInfo onBand = at(gap + 1);
    EXPECT_EQ(onBand.Area, kHitOutside);
    EXPECT_TRUE(onBand.OnNoteBand);
    EXPECT_EQ(onBand.NoteBandLine, &note);
    if (gap > 1) {
        // The gap is probed only when it is at least 2 pixels high; for a gap of 6 the point lies
        // 3 below the line's top.
        const THitInfo inGap = at(gap / 2);
        EXPECT_FALSE(inGap.OnNoteBand);
        EXPECT_EQ(doc.StoryOfParagraph(inGap.CaretPos.Par), kStoryMain);
    }
    // Below 70 % of the band the note's own text begins.
    const THitInfo onText = at(gap + band * 7 / 10 + 1);
    // For a gap of 6 and a band of 20 the point is 21 below the line's top. That is still inside
    // the band's height, which ends at 26, yet it already counts as note text.
    EXPECT_NE(onText.Area, kHitOutside);
    EXPECT_EQ(doc.StoryOfParagraph(onText.CaretPos.Par), kStoryFootnotes);

    // A double click on the band goes to the note's first line.
    Send(doc, TMouseMessage::LeftDouble, Form(doc).DocToWindow({x, top + gap + 1}), TMouseMessage::kLeft);
    EXPECT_EQ(doc.Caret.Par, note.Par->Index);
}

} // namespace
