// The mouse over pictures, list markers and the band above a page's notes.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "document/DocView.h"
#include "document/Line.h"
#include "document/Page.h"
#include "editing/Operations.h"
#include "platform/Clock.h"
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

class DocObjectMouseTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        platform::SetTickSource([this] { return Now; });
    }
    void TearDown() override {
        platform::SetTickSource({});
        DocWindowTest::TearDown();
    }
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
        Send(doc, TMouseMessage::LeftUp, at, keys & ~TMouseMessage::kLeft);
    }
    static THitInfo Hit(TDoc& doc, TPoint at) {
        THitInfo hit;
        Form(doc).HitTest(at.X, at.Y, hit);
        return hit;
    }
    // The picture's rectangle in window pixels, from a hit in its middle.
    static platform::TRect PictureRect(TDoc& doc) {
        TLine& line = *doc.Par(0).Lines.front();
        const int32_t x = LineOriginX(doc, line) + ZoomedCharX(line, 2) + 10;
        const int32_t y = LineTopY(doc, line) + doc.ApplyZoom(line.Height) - 10;
        const THitInfo hit = Hit(doc, Form(doc).DocToWindow({x, y}));
        EXPECT_TRUE(hit.OnObject);
        const TPoint a = Form(doc).DocToWindow({hit.ObjectRect.Left, hit.ObjectRect.Top});
        const TPoint b = Form(doc).DocToWindow({hit.ObjectRect.Right, hit.ObjectRect.Bottom});
        return {a.X, a.Y, b.X, b.Y};
    }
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
        Send(doc, TMouseMessage::LeftDown, from, TMouseMessage::kLeft);
        Send(doc, TMouseMessage::Move, {from.X + dx, from.Y + dy}, TMouseMessage::kLeft);
        if (release)
            Send(doc, TMouseMessage::LeftUp, {from.X + dx, from.Y + dy}, 0);
    }
    static void Scale(TDocObject* object, int32_t& h, int32_t& v) {
        ASSERT_NE(object, nullptr);
        h = object->HorizontalScale;
        v = object->VerticalScale;
        object->GetScale(h, v);
    }

    uint64_t Now = 100000;
};

TEST_F(DocObjectMouseTest, ThePictureHitGivesItsRectangleAndHandlesOnlyWhenSelected) {
    TDoc& doc = Open(std::string("ab") + kInchPicture + "cd");
    const platform::TRect r = PictureRect(doc);
    EXPECT_EQ(r.Width(), doc.ScaledTwipsToZoomedX(1440, 100));
    EXPECT_EQ(r.Height(), doc.ScaledTwipsToZoomedY(1440, 100));
    const TPoint corner{r.Right - 3, r.Bottom - 3};
    EXPECT_EQ(Hit(doc, corner).Handle, 0) << "an unselected picture has no handles";

    SelectPicture(doc);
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
        Send(doc, TMouseMessage::Move, c.at, 0);
        EXPECT_EQ(Form(doc).MouseCursor(), c.cursor) << c.where;
    }

    // Layout fits an object of uniform scale: it has no handles.
    Picture(doc)->UniformScale = 1;
    EXPECT_EQ(Hit(doc, corner).Handle, 0);
}

TEST_F(DocObjectMouseTest, ResizingByAHandleCommitsTheNewPercentsAsOneStep) {
    TDoc& doc = Open(std::string("ab") + kInchPicture + "cd");
    const platform::TRect r = SelectPicture(doc);
    TDocObject* object = Picture(doc);
    const int32_t half = r.Width() / 2;
    const size_t steps = UndoList(doc).size();

    // Half as wide again by the right edge: the height stays.
    DragHandle(doc, {r.Right - 3, r.Top + r.Height() / 2 - 3}, half, 0, false);
    EXPECT_EQ(GetMainForm()->GetStatusText(), "Picture size: 150% on width, 100% on height");
    Send(doc, TMouseMessage::LeftUp, {r.Right - 3 + half, r.Top + r.Height() / 2 - 3}, 0);
    int32_t h = 0, v = 0;
    Scale(object, h, v);
    EXPECT_EQ(h, 150);
    EXPECT_EQ(v, 100);
    EXPECT_EQ(UndoList(doc).size(), steps + 1);
    EXPECT_FALSE(Form(doc).Has(TDocForm::ResizingPicture));
    EXPECT_TRUE(doc.IsObjectSelected()) << "the resized picture stays selected";
}

TEST_F(DocObjectMouseTest, ACornerKeepsTheProportionsAndTheLimitsHold) {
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
        TDoc& doc = Open(std::string("ab") + kInchPicture + "cd");
        const platform::TRect r = SelectPicture(doc);
        TDocObject* object = Picture(doc);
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
    const size_t steps = UndoList(doc).size();
    DragHandle(doc, {r.Right - 3, r.Bottom - 3}, 0, 0);
    EXPECT_EQ(UndoList(doc).size(), steps);
}

// Three items of one list, then plain text.
std::string ListTable() {
    return "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
           "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01.;}"
           "{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid1}}"
           "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
}
std::string ListBody() {
    return "\\ls1\\ilvl0\\fi-360\\li720 One\\par\\pard\\plain\\f0\\fs24\\ls1\\ilvl1\\fi-360\\li1440 Two\\par"
           "\\pard\\plain\\f0\\fs24\\ls1\\ilvl0\\fi-360\\li720 Three\\par\\pard\\plain\\f0\\fs24 Plain";
}

class ListMarkerMouseTest : public DocObjectMouseTest {
protected:
    // The window point `dx` pixels left of the paragraph's text start.
    static TPoint LeftOfText(TDoc& doc, int32_t par, int32_t dx) {
        TLine& line = *doc.Par(par).Lines.front();
        return Form(doc).DocToWindow({LineOriginX(doc, line) + ZoomedCharX(line, 0) - dx, LineTopY(doc, line) + 4});
    }
    static std::vector<int32_t> Marked(TDoc& doc) { return Form(doc).MarkedListParagraphs; }
};

TEST_F(ListMarkerMouseTest, TheMarkerIsHitBesideTheTextWithTheCloserThreshold) {
    TDoc& doc = Open(ListBody(), ListTable());
    ASSERT_TRUE(doc.Par(0).Lines.front()->ShowsListMarker());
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
    EXPECT_TRUE(doc.Flag(kFlagListMarkerSelection));
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0}));
    ASSERT_EQ(doc.Selection.Count(), 1);
    EXPECT_EQ(doc.Selection.Item(0).End.Offset, doc.Par(0).CharCount());
    // Ctrl+click adds another, and takes it away again.
    Click(doc, LeftOfText(doc, 2, 8), TMouseMessage::kLeft | TMouseMessage::kControl);
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(doc.Selection.Count(), 2);
    Click(doc, LeftOfText(doc, 2, 8), TMouseMessage::kLeft | TMouseMessage::kControl);
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0}));

    // A double click marks the list's paragraphs of the same level.
    Send(doc, TMouseMessage::LeftDouble, LeftOfText(doc, 0, 8), TMouseMessage::kLeft);
    Send(doc, TMouseMessage::LeftUp, LeftOfText(doc, 0, 8), 0);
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
    doc.SetSelection(0, 1, 0, 2, 3);
    Click(doc, LeftOfText(doc, 1, 8));
    EXPECT_EQ(Marked(doc), (std::vector<int32_t>{0, 1, 2})) << "the plain paragraph has no marker to mark";
    EXPECT_EQ(doc.Selection.Count(), 3);
}

class NoteBandMouseTest : public DocObjectMouseTest {};

TEST_F(NoteBandMouseTest, TheBandAboveTheNotesIsOutsideAndItsGapBelongsToTheText) {
    TDoc& doc = Open("Text{\\super\\chftn{\\footnote\\pard\\plain\\f0\\fs24{\\super\\chftn} Note}} more");
    ASSERT_FALSE(doc.Pages.empty());
    TPage& page = *doc.Pages[0];
    ASSERT_FALSE(page.FootnoteLines.empty());
    TLine& note = *page.FootnoteLines.front();
    ASSERT_GT(note.TopExtra, 0);
    const int32_t top = LineTopY(doc, note);
    const int32_t gap = doc.ApplyZoom(note.TopExtra2), band = doc.ApplyZoom(note.TopExtra);
    const int32_t x = LineOriginX(doc, note) + 4;
    auto at = [&](int32_t dy) { return Hit(doc, Form(doc).DocToWindow({x, top + dy})); };

    const THitInfo onBand = at(gap + 1);
    EXPECT_EQ(onBand.Area, kHitOutside);
    EXPECT_TRUE(onBand.OnNoteBand);
    EXPECT_EQ(onBand.NoteBandLine, &note);
    if (gap > 1) {
        const THitInfo inGap = at(gap / 2);
        EXPECT_FALSE(inGap.OnNoteBand);
        EXPECT_EQ(doc.StoryOfParagraph(inGap.CaretPos.Par), kStoryMain);
    }
    // Below 70 % of the band the note's own text begins.
    const THitInfo onText = at(gap + band * 7 / 10 + 1);
    EXPECT_NE(onText.Area, kHitOutside);
    EXPECT_EQ(doc.StoryOfParagraph(onText.CaretPos.Par), kStoryFootnotes);

    // A double click on the band goes to the note's first line.
    Send(doc, TMouseMessage::LeftDouble, Form(doc).DocToWindow({x, top + gap + 1}), TMouseMessage::kLeft);
    EXPECT_EQ(doc.Caret.Par, note.Par->Index);
}

} // namespace
