/*
 * Checks a document window's two rulers by feeding them mouse messages and comparing the outcome
 * with hand-worked twip and pixel values. A test usually opens an RTF body through OpenRuled,
 * which brings both rulers up to date, then picks points relative to the ruler's TextArea and
 * PageStrip. Hits, hints and cursors are read from the ruler itself, while the result of a
 * finished drag or click is read back from the document's page, section, paragraph or undo data.
 * Options, the current tab kind and the recorded messages are shared beyond one test, so fixture
 * and tests set what they depend on. A change made straight to the document needs Refresh, or the
 * window's own refresh, before the ruler's geometry is read again.
 */
#include "DocWindowTestSupport.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "document/ColumnGeometry.h"
#include "document/Sections.h"
#include "document/TabManager.h"
#include "editing/Operations.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/Bitmaps.h"
#include "platform/Cursor.h"
#include "platform/EventLoopHooks.h"
#include "platform/RulerControl.h"
#include "shell/Ruler.h"

#include <functional>
#include <string>
#include <vector>

using platform::TMouseMessage;

namespace {

// Letter pages with one-inch margins at 100 % and 96 pixels per inch: an
// inch is 96 pixels, the text part 9360 twips (624 pixels) wide.
platform::TColorRef SchemeColorRef(int element) {
    // The top byte is masked off so that the result can be compared with a colour built from a
    // pixel, which carries three channels and nothing above them.
    return static_cast<platform::TColorRef>(ColorManager()->CurrentPalette().Color(element)) & 0xFFFFFF;
}

// Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Going through
// platform::Rgb puts them in the order of a TColorRef and drops the alpha: 0xFF102030 becomes
// Rgb(0x10, 0x20, 0x30).
platform::TColorRef Rgb(const platform::TImage& image, int32_t x, int32_t y) {
    const uint32_t p = image.Pixel(x, y);
    return platform::Rgb(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}

// The width of 12240 less two margins of 1440 leaves the 9360 twips of text; at 15 twips a pixel
// that is 624 pixels. Tests append further section words to this string, and a later word
// overrides an earlier one, as \margr2880 does in the mirrored margins test.
const char* const kInchMargins = "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440";

class RulerTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        Options().General.Measurements = 1; // inches
        // The tab kind is global and moves on with each click on the switch box. It is put back to
        // 0 before and after a test, or a test that leaves it at 1 would make the next one add
        // centred stops.
        SetCurrentRulerTabKind(0);
    }
    void TearDown() override {
        SetCurrentRulerTabKind(0);
        DocWindowTest::TearDown();
    }

    // Passing a section string replaces the inch margins altogether, so callers that want columns
    // as well put kInchMargins in front of their own words.
    TDoc& OpenRuled(const std::string& body, const std::string& section = kInchMargins) {
        TDoc& doc = Open(body, section);
        Refresh(doc);
        return doc;
    }
    // Needed after a test changes zoom, view mode, options or selection directly: positions taken
    // from TextArea or PageStrip before it may still describe the earlier layout.
    static void Refresh(TDoc& doc) {
        for (TRuler* r : {Form(doc).HorizontalRuler(), Form(doc).VerticalRuler()}) {
            r->Reset();
            r->Update();
        }
    }
    static TRuler& Ruler(TDoc& doc) { return *Form(doc).HorizontalRuler(); }
    static TRuler& VerRuler(TDoc& doc) { return *Form(doc).VerticalRuler(); }
    // The middle of the strip keeps clear of the indent markers, which sit at its upper and lower
    // rims. A point at this height therefore meets margins, edges, text or column gaps even where
    // a marker has the same x.
    static int32_t Mid(TRuler& r) { return (r.PageStrip.Top + r.PageStrip.Bottom) / 2; }

    // Calls the ruler's handler directly, so the effect can be checked between two messages of one
    // drag. Coordinates are the ruler's own; the way through the toolkit has its own test at the
    // end.
    static void Send(TRuler& r, TMouseMessage::TKind kind, int32_t x, int32_t y, uint32_t keys = 0) {
        TMouseMessage m;
        m.Kind = kind;
        m.X = x;
        m.Y = y;
        m.Keys = keys;
        r.MouseMessage(m);
    }
    // The pointer jumps to the target in one move, so snapping and limits are judged from that
    // single position. The left button is in the keys of the press and the move but no longer in
    // those of the release, whereas modifiers such as Alt stay in all three.
    static void Drag(TRuler& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t keys = 0) {
        Send(r, TMouseMessage::LeftDown, x0, y0, TMouseMessage::kLeft | keys);
        Send(r, TMouseMessage::Move, x1, y1, TMouseMessage::kLeft | keys);
        Send(r, TMouseMessage::LeftUp, x1, y1, keys);
    }
    static void Click(TRuler& r, int32_t x, int32_t y) {
        Send(r, TMouseMessage::LeftDown, x, y, TMouseMessage::kLeft);
        Send(r, TMouseMessage::LeftUp, x, y, 0);
    }

    // Gives positions in twips, in the table's order, and an empty list when the paragraph has no
    // tab table. A stop packs its position and its type into one number, hence the unpacking.
    static std::vector<int32_t> Stops(TDoc& doc, int32_t par) {
        std::vector<int32_t> out;
        if (const TTabTable* t = TabManager()->Table(doc.Par(par).Format[kParTabTable]))
            for (uint32_t w : t->Stops())
                out.push_back(TabStopPosition(w));
        return out;
    }
    // Reads what the document holds, which can differ from the ruler's State().Page: during a drag
    // the ruler shows the new margin first, and on a mirrored page it shows left and right
    // exchanged.
    static TPageParams Page(TDoc& doc) {
        TPageParams p;
        doc.GetPageParams(p);
        return p;
    }
    // Cuts each UTF-16 unit down to one char, which is right for plain ASCII such as the hint and
    // guide texts compared here.
    static std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
};

TEST_F(RulerTest, HorizontalHitKinds) {
    TDoc& doc = OpenRuled("Text");
    TRuler& r = Ruler(doc);
    const int32_t L = r.TextArea.Left, R = r.TextArea.Right, y = Mid(r), bottom = r.PageStrip.Bottom;
    // The offsets below are counted in pixels from these edges, so a different scale or margin
    // should stop the test here and not show up as a row of wrong kinds.
    ASSERT_EQ(R - L, 624);
    ASSERT_EQ(L - r.PageStrip.Left, 96);
    struct Case {
        int32_t X, Y;
        uint8_t Kind;
        const char* Why;
    };
    // The paragraph has no indents, so the first-line, hanging and left markers all stand at x = L
    // and the height alone tells them apart: 4 is the first line, bottom - 3 the hanging marker,
    // bottom + 2 the box.
    for (const Case& c : std::vector<Case>{
             {5, 5, kRulerHitTabSwitch, "the switch box"},
             {r.PageStrip.Left + 40, y, kRulerHitLeftMargin, "left margin"},
             {L - 2, y, kRulerHitLeftEdge, "3-pixel band left of the text"},
             {L + 200, y, kRulerHitText, "text part"},
             {R + 1, y, kRulerHitRightEdge, "3-pixel band right of the text"},
             {R + 40, y, kRulerHitRightMargin, "right margin"},
             {L, 4, kRulerHitFirstIndent, "first-line marker above the strip"},
             {L, bottom - 3, kRulerHitHangingIndent, "upper part of the left pair"},
             {L, bottom + 2, kRulerHitLeftIndent, "lower part: the box"},
             {R, bottom - 3, kRulerHitRightIndent, "right marker"},
             {L + 200, 1, kRulerHitOutsideStrip, "above the strip over the text"},
             {L + 200, 22, kRulerHitOutsideStrip, "below the strip over the text"},
             {r.PageStrip.Right + 20, y, kRulerHitNone, "past the page"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(r.HitTest(c.X, c.Y).Kind, c.Kind);
    }
    // The offset is the signed distance from the edge to the pointer. A drag takes it off again,
    // so an edge caught two pixels beside its place does not jump when the pointer starts to move.
    EXPECT_EQ(r.HitTest(L - 2, y).Offset, -2);
}

TEST_F(RulerTest, CursorsOverTheEdges) {
    TDoc& doc = OpenRuled("Text", std::string(kInchMargins) + "\\cols2\\colsx720");
    TRuler& r = Ruler(doc);
    TRuler& v = VerRuler(doc);
    const int32_t vx = (v.PageStrip.Left + v.PageStrip.Right) / 2;
    struct Case {
        TRuler* Ruler;
        int32_t X, Y;
        platform::TCursorId Cursor;
        const char* Why;
    };
    // Moves without a button set the cursor. The first column is 4320 twips or 288 pixels wide, so
    // 287 lies one pixel before its end, within reach of the gap's left edge.
    for (const Case& c : std::vector<Case>{
             {&r, r.TextArea.Left - 2, Mid(r), platform::crSizeWE, "left margin edge"},
             {&r, r.TextArea.Right + 1, Mid(r), platform::crSizeWE, "right margin edge"},
             {&r, r.TextArea.Left + 287, Mid(r), platform::crSizeWE, "column gap edge"},
             {&r, r.TextArea.Left + 100, Mid(r), platform::crArrow, "text part"},
             {&v, vx, v.TextArea.Top - 2, platform::crSizeNS, "top margin edge"},
             {&v, vx, v.TextArea.Top + 40, platform::crArrow, "vertical text part"}}) {
        SCOPED_TRACE(c.Why);
        Send(*c.Ruler, TMouseMessage::Move, c.X, c.Y);
        EXPECT_EQ(platform::ControlCursor(c.Ruler->Control()), c.Cursor);
    }
}

TEST_F(RulerTest, DraftViewHasNoMarginKinds) {
    TDoc& doc = OpenRuled("Text");
    doc.SetViewMode(kViewDraft);
    Refresh(doc);
    TRuler& r = Ruler(doc);
    // In the page view this point answers as the left margin and the next one as its edge. Draft
    // view must refuse both, so that no margin drag can begin there.
    EXPECT_EQ(r.HitTest(r.PageStrip.Left + 40, Mid(r)).Kind, kRulerHitNone);
    EXPECT_EQ(r.HitTest(r.TextArea.Left - 2, Mid(r)).Kind, kRulerHitNone);
    EXPECT_EQ(r.HitTest(r.TextArea.Left + 200, Mid(r)).Kind, kRulerHitText);
}

TEST_F(RulerTest, VerticalHitKinds) {
    TDoc& doc = OpenRuled("Text");
    TRuler& v = VerRuler(doc);
    const int32_t x = (v.PageStrip.Left + v.PageStrip.Right) / 2;
    // The top margin of 1440 twips is 96 pixels, so 40 pixels below the strip's top is well inside
    // it; 20 pixels above the strip's end is likewise inside the bottom margin.
    ASSERT_EQ(v.TextArea.Top - v.PageStrip.Top, 96);
    EXPECT_EQ(v.HitTest(x, v.PageStrip.Top + 40).Kind, kRulerHitTopMargin);
    EXPECT_EQ(v.HitTest(x, v.TextArea.Top - 2).Kind, kRulerHitTopEdge);
    EXPECT_EQ(v.HitTest(x, v.TextArea.Top + 50).Kind, kRulerHitText);
    EXPECT_EQ(v.HitTest(x, v.TextArea.Bottom + 1).Kind, kRulerHitBottomEdge);
    EXPECT_EQ(v.HitTest(x, v.PageStrip.Bottom - 20).Kind, kRulerHitBottomMargin);
}

// Two columns of 4320 twips (288 pixels) with 720 (48 pixels) between them;
// the gap's rectangle reaches 2 pixels past each side.
TEST_F(RulerTest, ColumnGapKinds) {
    struct Case {
        const char* Section;
        int32_t Dx;
        uint8_t Kind;
        const char* Why;
    };
    const std::string base = kInchMargins;
    // The gap covers 288 to 336 pixels from the text's left, and 286 to 338 with its reach. So 286
    // and 287 fall on the left side, 337 on the right, and 312 is the exact middle, where unequal
    // columns carry the drag box.
    for (const Case& c : std::vector<Case>{
             {"\\cols2\\colsx720", 287, kRulerHitGapLeft, "equal: left side"},
             {"\\cols2\\colsx720", 310, kRulerHitGap, "equal: anywhere in the middle"},
             {"\\cols2\\colsx720", 312, kRulerHitGap, "equal: no drag box"},
             {"\\cols2\\colsx720", 337, kRulerHitGapRight, "equal: right side"},
             {"\\cols2\\colno1\\colw4320\\colsr720\\colno2\\colw4320", 312, kRulerHitGapBox, "unequal: drag box"},
             {"\\cols2\\colno1\\colw4320\\colsr720\\colno2\\colw4320", 300, kRulerHitGap, "unequal: beside the box"},
             {"\\cols2\\colno1\\colw4320\\colsr720\\colno2\\colw4320", 286, kRulerHitGapLeft, "unequal: left side"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenRuled("Text", base + c.Section);
        TRuler& r = Ruler(doc);
        ASSERT_EQ(r.State().Column, 0);
        const TRulerHit hit = r.HitTest(r.TextArea.Left + c.Dx, Mid(r));
        EXPECT_EQ(hit.Kind, c.Kind);
        EXPECT_EQ(hit.Column, 0);
        // Closing the document ends the case, so the next one starts from a fresh document and not
        // from the edits or caret of this one.
        Registry().CloseDocument(doc, true);
    }
}

TEST_F(RulerTest, SnapsToHalfSubdivisionsHalvesToEven) {
    TDoc& doc = OpenRuled("Text");
    TRuler& r = Ruler(doc);
    struct Case {
        int32_t Unit, V, Previous, Expected;
        const char* Why;
    };
    constexpr int32_t none = TRuler::kNone;
    // With inches the value is first rounded to a sixteenth, then to hundredths: 135 / 90 is 1.5,
    // which goes to 2, or 0.125 inch, kept as 0.13 and so 187 twips. A previous value wins when it
    // is nearer: 100 is 5 away from 95 but 14 away from 86. In centimetres, 600 / 70.875 is about
    // 8.5 but below it, so 8 eighths or 567 twips.
    for (const Case& c : std::vector<Case>{
             // Sixteenths of an inch (90 twips) kept to whole hundredths: 0.06" is 86 twips.
             {1, 100, none, 86, "one sixteenth"},
             {1, 135, none, 187, "1.5 sixteenths: to the even 2 (0.13\")"},
             {1, 45, none, 0, "0.5 sixteenths: to the even 0"},
             {1, 225, none, 187, "2.5 sixteenths: to the even 2"},
             {1, 100, 95, 95, "the previous value lies nearer"},
             {1, 100, 200, 86, "the grid lies nearer"},
             {0, 567, none, 567, "a centimetre"},
             {0, 600, none, 567, "an eighth of a centimetre is 70.875 twips"},
             {0, 30, none, 0, "below half an eighth"}}) {
        SCOPED_TRACE(c.Why);
        Options().General.Measurements = c.Unit;
        Refresh(doc);
        EXPECT_EQ(r.SnapToGrid(c.V, c.Previous, false), c.Expected);
    }
}

TEST_F(RulerTest, LeftMarginStopsBeforeTheRightAndReachesTheEdge) {
    struct Case {
        int32_t Dx; // from the text part's left
        uint32_t Keys;
        int32_t Expected;
        const char* Why;
    };
    // A pixel is 15 twips, so 7 pixels ask for 1440 + 105 = 1545. That is nearest to 17
    // sixteenths, 1.0625 inch, kept as 1.06 and so 1526; with Alt the 1545 stands. The moves of
    // 2000 and -400 pixels go far beyond both limits.
    for (const Case& c : std::vector<Case>{
             {2000, 0, 12240 - 1440 - 180, "stops 180 twips before the right margin"},
             {-400, 0, 0, "past the page edge is 0"},
             {7, 0, 1526, "snapped to a sixteenth (1.06\")"},
             {7, TMouseMessage::kAlt, 1545, "Alt follows the pointer"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenRuled("Text");
        TRuler& r = Ruler(doc);
        const int32_t undo = doc.UndoPos;
        // The press is one pixel left of the margin, inside the edge's band. The expected values
        // hold only because this one-pixel offset is not added to the margin.
        const int32_t x = r.TextArea.Left - 1;
        Drag(r, x, Mid(r), x + c.Dx, Mid(r), c.Keys);
        EXPECT_EQ(Page(doc).LeftMargin, c.Expected);
        EXPECT_EQ(Page(doc).RightMargin, 1440);
        EXPECT_EQ(doc.UndoPos, undo + 1) << "one undo step";
        EXPECT_FALSE(r.Dragging());
        Registry().CloseDocument(doc, true);
    }
}

TEST_F(RulerTest, MirrorMarginsOnTheSecondPageMoveTheOutsideMargin) {
    TDoc& doc = OpenRuled("One\\page Two", std::string(kInchMargins) + "\\margmirror\\margr2880");
    ASSERT_GE(doc.PageCount(), 2);
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    // The caret goes behind the page break because the ruler describes the caret's page. On the
    // first page the margins are not exchanged and the checks below would mean nothing.
    CaretAt(doc, last, doc.Par(last).CharCount() - 1);
    Refresh(doc);
    TRuler& r = Ruler(doc);
    ASSERT_EQ(r.State().PageIndex, 1);
    EXPECT_EQ(r.State().Page.LeftMargin, 2880) << "the outside margin is on the left";
    int32_t again = 0;
    EXPECT_EQ(Narrow(r.HintText(r.PageStrip.Left + 20, Mid(r), again)), "Page outside margin (2\")");
    EXPECT_EQ(Narrow(r.HintText(r.TextArea.Right + 1, Mid(r), again)), "Change page inside margin");
    // 48 pixels are 720 twips, so the outside margin grows from 2880 to 3600. It is dragged at the
    // left of this page but must be stored as the document's right margin, with the inside margin
    // left at 1440.
    Drag(r, r.TextArea.Left - 1, Mid(r), r.TextArea.Left - 1 + 48, Mid(r));
    EXPECT_EQ(Page(doc).RightMargin, 3600);
    EXPECT_EQ(Page(doc).LeftMargin, 1440);
    EXPECT_EQ(Page(doc).MirrorMargins, 1) << "the commit keeps the page's flags";
}

TEST_F(RulerTest, EscapeDiscardsADrag) {
    TDoc& doc = OpenRuled("Text");
    TRuler& r = Ruler(doc);
    const int32_t undo = doc.UndoPos;
    const int32_t x = r.TextArea.Left - 1;
    Send(r, TMouseMessage::LeftDown, x, Mid(r), TMouseMessage::kLeft);
    Send(r, TMouseMessage::Move, x + 96, Mid(r), TMouseMessage::kLeft);
    // Before the release the ruler already shows the dragged value: 96 pixels add 1440 to the
    // margin of 1440.
    EXPECT_EQ(r.State().Page.LeftMargin, 2880);
    Press(doc, platform::kVkEscape);
    EXPECT_FALSE(r.Dragging());
    EXPECT_EQ(r.State().Page.LeftMargin, 1440) << "the ruler shows the document again";
    // The button is still down when Escape ends the drag, so its release arrives later. It must
    // not commit the discarded margin or leave an undo step.
    Send(r, TMouseMessage::LeftUp, x + 96, Mid(r), 0);
    EXPECT_EQ(Page(doc).LeftMargin, 1440);
    EXPECT_EQ(doc.UndoPos, undo);
}

// While a marker is dragged its guide lies over the view, a dotted line at
// the marker's place that inverts three pixels of every eight, until the
// view paints on its own (as before it scrolls) or the drag ends.
TEST_F(RulerTest, TheGuideLineLiesOverTheViewWhileAMarkerIsDragged) {
    struct Case {
        bool Vertical;
        const char* Why;
    };
    for (const Case& c : {Case{false, "the left margin, across the view"}, Case{true, "the top margin, down it"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenRuled("Text");
        TDocForm& form = Form(doc);
        TRuler& r = c.Vertical ? VerRuler(doc) : Ruler(doc);
        const int32_t x = c.Vertical ? (r.PageStrip.Left + r.PageStrip.Right) / 2 : r.TextArea.Left - 1;
        const int32_t y = c.Vertical ? r.TextArea.Top - 1 : Mid(r);
        Send(r, TMouseMessage::LeftDown, x, y, TMouseMessage::kLeft);
        Send(r, TMouseMessage::Move, c.Vertical ? x : x + 96, c.Vertical ? y + 48 : y, TMouseMessage::kLeft);
        ASSERT_TRUE(r.Dragging());
        const uint32_t key = c.Vertical ? TDocForm::kMarkVerticalRulerGuides : TDocForm::kMarkRulerGuides;
        ASSERT_TRUE(form.Native().HasMark(key));
        form.Native().PaintNow();
        const platform::TImage shown = form.Native().ShownPixels();
        ASSERT_FALSE(shown.IsNull());
        // GuidePos is counted from the ruler's own corner, while the captured pixels are the
        // window's, so the ruler's place in the window is added.
        const int32_t at = (c.Vertical ? r.Top() : r.Left()) + r.GuidePos;
        // What the view shows under the guide: a paint of its own, which
        // takes the drag's feedback off.
        const platform::TRect view = form.ViewRect();
        // This comparison picture has to be painted after the shown pixels were captured, because
        // PaintView takes the guide away; the check after the loop relies on exactly that.
        platform::TImage under(view.Right, view.Bottom, platform::TImageFormat::Argb32);
        auto dc = platform::CreateMemoryDC(&under);
        doc.SetPaintRegion(view);
        doc.PaintView(dc.get());
        const int32_t from = c.Vertical ? view.Left : view.Top, to = c.Vertical ? view.Right : view.Bottom;
        for (int32_t along = from; along < to; ++along) {
            const int32_t px = c.Vertical ? along : at, py = c.Vertical ? at : along;
            // Counted from the view's start, pixels 0 to 2 are inverted, 3 to 7 are plain, and 8
            // begins the next dash. The exclusive or with 0x00FFFFFF flips the three colour
            // channels and leaves alpha alone.
            const bool inverted = (along - from) % 8 < 3;
            ASSERT_EQ(shown.Pixel(px, py), inverted ? under.Pixel(px, py) ^ 0x00FFFFFFu : under.Pixel(px, py))
                << px << "," << py;
        }
        EXPECT_FALSE(form.Native().HasMark(key));
        Send(r, TMouseMessage::LeftUp, c.Vertical ? x : x + 96, c.Vertical ? y + 48 : y, 0);
        EXPECT_FALSE(form.Native().HasMark(key)) << "released";
        Registry().CloseDocument(doc, true);
    }
}

// The user-interface refresh after a resize, a zoom or a page arrangement
// shows the rulers for the page where it now lies.
TEST_F(RulerTest, TheRefreshFollowsTheViewUnderTheRulers) {
    TDoc& doc = OpenRuled(Paragraphs(80, "Text"));
    TDocForm& form = Form(doc);
    struct Case {
        const char* Why;
        std::function<void()> Change;
    };
    // The cases run in order on one document, each starting from the view the one before left
    // behind. Returning to a percentage, for instance, is tested from the two-page arrangement.
    for (const Case& c : std::vector<Case>{
             {"zoom", [&] { doc.SetZoom(150); }},
             {"two pages", [&] { doc.SetZoomMode(kZoomTwoPages); }},
             {"back to a percentage", [&] { doc.SetZoomMode(kZoomPercent); }},
             {"resize", [&] {
                  Main->Frame().SetClientSize(760, 640);
                  // The new size must reach the window before UpdateUI runs; otherwise the rulers
                  // could be compared with a view that has not been laid out yet.
                  platform::ProcessPendingEvents();
              }}}) {
        SCOPED_TRACE(c.Why);
        c.Change();
        // The window's own refresh is called here in place of the fixture's Refresh, because the
        // point is that it brings the rulers along without help.
        Main->UpdateUI();
        for (TRuler* r : {&Ruler(doc), &VerRuler(doc)}) {
            const TRulerState& shown = r->State();
            platform::TRect page;
            doc.PageRect(shown.PageIndex, page);
            EXPECT_EQ(shown.Zoom, doc.Zoom);
            EXPECT_EQ(shown.PageRect, page);
            EXPECT_EQ(shown.ViewRect, form.ViewRect());
            EXPECT_EQ(shown.Scroll, doc.ScrollPos);
        }
    }
}

// Past the ruler's end the view scrolls by 5/9 of the overshoot a tick, and
// the drag follows from the pushed point.
TEST_F(RulerTest, DraggingPastTheRulerScrollsTheView) {
    TDoc& doc = OpenRuled("Text");
    // At four times the size the page is much wider than the view, which gives the view room to
    // scroll sideways.
    doc.SetZoom(400);
    Refresh(doc);
    TRuler& r = Ruler(doc);
    TDocForm& form = Form(doc);
    const int32_t before = doc.ScrollPos.X;
    const int32_t x = r.TextArea.Left - 1;
    ASSERT_EQ(r.HitTest(x, Mid(r)).Kind, kRulerHitLeftEdge);
    Send(r, TMouseMessage::LeftDown, x, Mid(r), TMouseMessage::kLeft);
    Send(r, TMouseMessage::Move, r.Width() + 45, Mid(r), TMouseMessage::kLeft);
    ASSERT_EQ(form.DraggedRuler(), &r);
    EXPECT_TRUE(doc.IsMouseTracking()) << "a ruler drag tracks the mouse";
    // A 1 ms tick compounds the growing step so fast that the margin flies
    // to the page's end; the ruler ticks at the text drags' frame.
    EXPECT_EQ(form.Native().DragTimerInterval(), TDocForm::kDragTimerMs);
    const int32_t margin = r.MarginNew;
    // The timer's handler is called by hand so that exactly one tick runs. The pointer is 45
    // pixels past the end, and 5/9 of that is the 25 pixels expected. The pointer itself does not
    // move, so a growing margin comes from the scrolling alone.
    form.DragTimer();
    EXPECT_EQ(doc.ScrollPos.X, before + 25);
    EXPECT_GT(r.MarginNew, margin) << "the margin follows the scrolled view";
    Press(doc, platform::kVkEscape);
    EXPECT_EQ(form.DraggedRuler(), nullptr);
}

TEST_F(RulerTest, HeaderEditingMovesTheHeaderDistance) {
    TDoc& doc = OpenRuled("{\\header Head}Body");
    TSection& section = doc.SectionOfParagraph(doc.StoryFirstParagraph(kStoryMain));
    const TObjectHandle header = section.Slots[kSlotHeader];
    ASSERT_NE(header, kNoObject);
    doc.ToggleHeaderFooterMode(header, 0, nullptr);
    ASSERT_TRUE(doc.IsEditingHeaderFooter());
    Refresh(doc);
    TRuler& v = VerRuler(doc);
    ASSERT_TRUE(v.State().EditingHeader);
    // While the header is edited, the ruler's upper part measures the header distance, 720 twips
    // or 48 pixels, and not the page's top margin of 1440.
    EXPECT_EQ(v.TextArea.Top - v.PageStrip.Top, 48) << "the header band starts at the header distance";
    const int32_t x = (v.PageStrip.Left + v.PageStrip.Right) / 2;
    int32_t again = 0;
    EXPECT_EQ(Narrow(v.HintText(x, v.PageStrip.Top + 10, again)), "Top margin (0.5\")");
    // 24 pixels are 360 twips, so the header distance goes from 720 to 1080. The top margin must
    // stay at 1440, although the same edge moves it while the body is edited.
    Drag(v, x, v.TextArea.Top - 1, x, v.TextArea.Top - 1 + 24);
    const TPageParams& p = doc.FirstSectionOfSequence(0).PageParams;
    EXPECT_EQ(p.HeaderDistance, 1080);
    EXPECT_EQ(p.TopMargin, 1440);
}

// The footer's band ends at the footer distance; its top edge moves the
// bottom margin, which never comes inside the footer.
TEST_F(RulerTest, FooterEditingMovesTheBottomMarginAndTheFooterDistance) {
    struct Case {
        bool TopEdge;
        int32_t Dy;
        int32_t Bottom, Footer;
        const char* Why;
    };
    // Moving up enlarges the distance from the page's bottom: 24 pixels turn 1440 into 1800 for
    // the margin, or 720 into 1080 for the footer. Moving the top edge down by 48 pixels would
    // give 720, level with the footer distance, and is refused, so the margin keeps its 1440.
    for (const Case& c : std::vector<Case>{
             {true, -24, 1800, 720, "the top edge moves the bottom margin"},
             {true, 48, 1440, 720, "not into the footer"},
             {false, -24, 1440, 1080, "the bottom edge moves the footer distance"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenRuled("{\\footer Foot}Body");
        const TObjectHandle footer = doc.SectionOfParagraph(doc.StoryFirstParagraph(kStoryMain)).Slots[kSlotFooter];
        ASSERT_NE(footer, kNoObject);
        doc.ToggleHeaderFooterMode(footer, 0, nullptr);
        Refresh(doc);
        TRuler& v = VerRuler(doc);
        ASSERT_TRUE(v.State().EditingFooter);
        EXPECT_EQ(v.PageStrip.Bottom - v.TextArea.Bottom, 48) << "the band ends at the footer distance";
        const int32_t x = (v.PageStrip.Left + v.PageStrip.Right) / 2;
        const int32_t y = c.TopEdge ? v.TextArea.Top - 1 : v.TextArea.Bottom + 1;
        ASSERT_EQ(v.HitTest(x, y).Kind, c.TopEdge ? kRulerHitTopEdge : kRulerHitBottomEdge);
        Drag(v, x, y, x, y + c.Dy);
        const TPageParams& p = doc.FirstSectionOfSequence(0).PageParams;
        EXPECT_EQ(p.BottomMargin, c.Bottom);
        EXPECT_EQ(p.FooterDistance, c.Footer);
        Registry().CloseDocument(doc, true);
    }
}

TEST_F(RulerTest, HiddenWhiteSpaceHasNoVerticalMargins) {
    // Set before the document opens, so that its first layout and the rulers' first update already
    // leave the margins out.
    Options().HideWhiteSpace = true;
    TDoc& doc = OpenRuled("Text");
    TRuler& v = VerRuler(doc);
    EXPECT_TRUE(v.TopMarginArea.IsEmpty());
    EXPECT_TRUE(v.BottomMarginArea.IsEmpty());
    int32_t again = 0;
    const int32_t x = (v.PageStrip.Left + v.PageStrip.Right) / 2;
    EXPECT_EQ(v.HitTest(x, v.PageStrip.Top + 2).Kind, kRulerHitNone);
    EXPECT_TRUE(v.HintText(x, v.PageStrip.Top + 2, again).empty());
}

TEST_F(RulerTest, ClickingAddsTabStops) {
    TDoc& doc = OpenRuled("Text");
    TRuler& r = Ruler(doc);
    const int32_t y = r.PageStrip.Top + 2; // above the stops' glyphs
    const int32_t undo = doc.UndoPos;
    // 96 pixels are 1440 twips, which lies on the grid of sixteenths, so the stop lands exactly
    // there.
    Click(r, r.TextArea.Left + 96, y);
    EXPECT_EQ(Stops(doc, 0), std::vector<int32_t>{1440});
    EXPECT_EQ(doc.UndoPos, undo + 1);
    Click(r, r.TextArea.Left + 96, y);
    EXPECT_EQ(Stops(doc, 0), std::vector<int32_t>{1440}) << "no second stop at a stop's place";
    EXPECT_EQ(doc.UndoPos, undo + 1);
    // One pixel is 15 twips, which snaps to 0. A stop at the very start of the text is not added,
    // and the click must leave the table as it was.
    Click(r, r.TextArea.Left + 1, y);
    EXPECT_EQ(Stops(doc, 0), std::vector<int32_t>{1440}) << "nothing at 0";
    // The switch picks the kind the next click adds.
    Click(r, 5, 5);
    EXPECT_EQ(CurrentRulerTabKind(), 1);
    Click(r, r.TextArea.Left + 192, y);
    // The second stop's type can be read from the table itself, which Stops drops. The click at
    // 192 pixels added 2880 twips, behind 1440, so the new stop has index 1.
    const TTabTable* t = TabManager()->Table(doc.Par(0).Format[kParTabTable]);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Count(), 2);
    EXPECT_EQ(TabStopType(t->Stop(1)), kTabCenter);
}

TEST_F(RulerTest, TheFiftyFirstStopIsRefused) {
    std::string tabs;
    for (int k = 1; k <= 50; ++k)
        tabs += "\\tx" + std::to_string(k * 150);
    // The fifty stops run from 150 to 7500 twips. The click below, at 600 pixels or 9000 twips, is
    // beyond them all, so it is refused for the count and not because a stop is already there.
    TDoc& doc = OpenRuled(tabs + " Text");
    ASSERT_EQ(Stops(doc, 0).size(), 50u);
    TRuler& r = Ruler(doc);
    ClearShownMessages();
    Click(r, r.TextArea.Left + 600, r.PageStrip.Top + 2);
    EXPECT_EQ(Stops(doc, 0).size(), 50u);
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_EQ(ShownMessages().back().Text, "The Number of Tab Positions in a Tab Table cannot exceed 50.");
    // Moving one of them keeps fifty.
    const int32_t stop = r.TextArea.Left + 10; // 150 twips
    // 500 pixels take the first stop to about 7650 twips, past the last one at 7500, so it meets
    // no other stop. A move that counted as an addition would run into the limit.
    Drag(r, stop, r.TextArea.Bottom - 2, stop + 500, r.TextArea.Bottom - 2);
    EXPECT_EQ(Stops(doc, 0).size(), 50u);
}

TEST_F(RulerTest, DraggingTabStops) {
    struct Case {
        int32_t ToDx, ToY;
        std::vector<int32_t> Expected;
        const char* Why;
    };
    // The stop is caught two pixels to its right, and that offset does not count. 192 pixels add
    // 2880 to 1440, giving 4320, and the table comes out sorted. At y = 80 the pointer is off the
    // ruler, which removes the stop even with x unchanged; landing on 2880 would merge two stops,
    // so nothing changes.
    for (const Case& c : std::vector<Case>{
             {96 * 2, 12, {2880, 4320}, "moved along the ruler"},
             {0, 80, {2880}, "dragged down off the ruler: removed"},
             {96, 12, {1440, 2880}, "onto the other stop: stays"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenRuled("\\tx1440\\tx2880 Text");
        TRuler& r = Ruler(doc);
        const int32_t x = r.TextArea.Left + 96 + 2, y = r.TextArea.Bottom - 2;
        ASSERT_EQ(r.HitTest(x, y).Kind, kRulerHitTabStop);
        Drag(r, x, y, x + c.ToDx, c.ToY);
        EXPECT_EQ(Stops(doc, 0), c.Expected);
        Registry().CloseDocument(doc, true);
    }
}

// Left indent 1440, first line 720 further left: the first line at 720.
TEST_F(RulerTest, IndentMarkers) {
    struct Case {
        uint8_t Kind;
        int32_t Dx;
        int32_t Left, First, Right;
        const char* Why;
    };
    // The first-line value is relative to the left indent, and 48 pixels are 720 twips. The
    // hanging marker moves the left indent to 2160 and keeps the first line at 720, hence -1440.
    // The box keeps -720, so the first line moves along to 1440. The first-line marker alone goes
    // from 720 to 1440, which is 0 relative to the left indent.
    for (const Case& c : std::vector<Case>{
             {kRulerHitHangingIndent, 48, 2160, -1440, 0, "hanging: the first line stays"},
             {kRulerHitLeftIndent, 48, 2160, -720, 0, "left box: both move"},
             {kRulerHitFirstIndent, 48, 1440, 0, 0, "first line alone"},
             {kRulerHitRightIndent, -48, 1440, -720, 720, "right indent"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenRuled("\\li1440\\fi-720 Text");
        TRuler& r = Ruler(doc);
        const int32_t L = r.TextArea.Left, B = r.PageStrip.Bottom;
        int32_t x = L + 96, y = B - 3;
        if (c.Kind == kRulerHitLeftIndent)
            y = B + 2;
        if (c.Kind == kRulerHitFirstIndent)
            x = L + 48, y = 4;
        if (c.Kind == kRulerHitRightIndent)
            x = r.TextArea.Right;
        // Hanging marker and box share one x, a few pixels apart in height. The check makes sure
        // that the intended one is dragged, since both end with the same left indent.
        ASSERT_EQ(r.HitTest(x, y).Kind, c.Kind);
        const int32_t undo = doc.UndoPos;
        Drag(r, x, y, x + c.Dx, y);
        const TParFormat& f = doc.Par(0).Format;
        EXPECT_EQ(f[kParLeftIndent], c.Left);
        EXPECT_EQ(f[kParFirstIndent], c.First);
        EXPECT_EQ(f[kParRightIndent], c.Right);
        EXPECT_EQ(doc.UndoPos, undo + 1);
        Registry().CloseDocument(doc, true);
    }
}

TEST_F(RulerTest, MixedIndentsStartFromTheCaretParagraphAndApplyToAll) {
    TDoc& doc = OpenRuled("\\li720\\fi360 One\\par\\pard\\plain\\f0\\fs24\\li1440 Two");
    // The selection spans both paragraphs, whose left indents are 720 and 1440. The ruler has no
    // common value to show and must take one paragraph's as the start of a drag.
    doc.SetSelection(0, 0, TDoc::kSelReplace, 3, 1);
    Refresh(doc);
    TRuler& r = Ruler(doc);
    ASSERT_EQ(r.State().ParFormat[kParLeftIndent], kUndefinedAttr);
    int32_t again = 0;
    const int32_t x = r.TextArea.Left + 48, y = r.PageStrip.Bottom + 2;
    EXPECT_EQ(Narrow(r.HintText(x, y, again)),
              "Left indent (0.5\") (selected paragraphs have not the same value of left indent each)");
    ASSERT_EQ(r.HitTest(x, y).Kind, kRulerHitLeftIndent);
    // The drag starts from the first paragraph's 720 and adds 720. Both paragraphs then receive
    // 1440 together with the first-line indent of 360, which the second did not have before.
    Drag(r, x, y, x + 48, y);
    EXPECT_EQ(r.State().ParFormat[kParLeftIndent], 1440) << "after the commit the ruler shows the document";
    for (int32_t p : {0, 1}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(doc.Par(p).Format[kParLeftIndent], 1440);
        EXPECT_EQ(doc.Par(p).Format[kParFirstIndent], 360);
    }
}

TEST_F(RulerTest, EqualColumnsChangeOnlyTheSpacing) {
    TDoc& doc = OpenRuled("Text", std::string(kInchMargins) + "\\cols2\\colsx720");
    TRuler& r = Ruler(doc);
    const int32_t x = r.TextArea.Left + 287;
    ASSERT_EQ(r.HitTest(x, Mid(r)).Kind, kRulerHitGapLeft);
    const int32_t undo = doc.UndoPos;
    // Equal columns must stay equal, so the gap grows on both sides: 24 pixels or 360 twips at one
    // edge add 720 to the spacing, making 1440.
    Drag(r, x, Mid(r), x - 24, Mid(r));
    const TSectionFormat& f = doc.SectionOfParagraph(0).Format;
    EXPECT_EQ(f.ColumnCount, 2);
    EXPECT_EQ(f.EqualWidth, 1);
    EXPECT_EQ(f.Spacing, 1440);
    EXPECT_EQ(doc.UndoPos, undo + 1) << "one undo step";
    Undo(doc);
    EXPECT_EQ(doc.SectionOfParagraph(0).Format.Spacing, 720);
}

TEST_F(RulerTest, TheDragBoxKeepsHalfAnInchPerColumn) {
    struct Case {
        int32_t ToDx;
        int32_t First, Second;
        const char* Hint;
        const char* Why;
    };
    // The two widths add up to 8640 twips, and the drag only shares them out anew. Moving 300
    // pixels left would take 4500 from a column of 4320, so it stops at 720, half an inch, and the
    // other gets 7920, which is 5.5 inches.
    for (const Case& c : std::vector<Case>{{-300, 720, 7920, "0.5\"     5.5\"", "the first column"},
                                           {400, 7920, 720, "5.5\"     0.5\"", "the second"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenRuled("Text", std::string(kInchMargins) + "\\cols2\\colno1\\colw4320\\colsr720\\colno2\\colw4320");
        TRuler& r = Ruler(doc);
        const int32_t x = r.TextArea.Left + 312;
        ASSERT_EQ(r.HitTest(x, Mid(r)).Kind, kRulerHitGapBox);
        // Remembered before the drag, because the commit applies a section format and must change
        // the column widths without touching how the section begins.
        const int32_t breakKind = doc.SectionOfParagraph(0).Format.BreakKind;
        Send(r, TMouseMessage::LeftDown, x, Mid(r), TMouseMessage::kLeft);
        Send(r, TMouseMessage::Move, x + c.ToDx, Mid(r), TMouseMessage::kLeft);
        EXPECT_EQ(Narrow(r.GuideText), c.Hint) << "both widths, five blanks apart";
        Send(r, TMouseMessage::LeftUp, x + c.ToDx, Mid(r), 0);
        const TSectionFormat& f = doc.SectionOfParagraph(0).Format;
        EXPECT_EQ(f.Columns[0].Width, c.First);
        EXPECT_EQ(f.Columns[1].Width, c.Second);
        EXPECT_EQ(f.BreakKind, breakKind) << "the section keeps its break kind";
        Registry().CloseDocument(doc, true);
    }
}

TEST_F(RulerTest, UnchangedUpdateDoesNotRender) {
    TDoc& doc = OpenRuled("Text");
    TRuler& r = Ruler(doc);
    // The count is taken after OpenRuled has rendered. Two updates without a change must add
    // nothing, and one after a zoom exactly one, which also shows that the skipping does not
    // swallow real changes.
    const int32_t renders = r.RenderCount();
    r.Update();
    r.Update();
    EXPECT_EQ(r.RenderCount(), renders);
    doc.SetZoom(50);
    r.Update();
    EXPECT_EQ(r.RenderCount(), renders + 1);
}

// The document window's message loop left alone for a quarter second.
void Idle() {
    // Many short turns are used because a paint that asks for another one only shows up when the
    // loop gets round to the later request.
    for (int i = 0; i < 25; ++i)
        platform::ProcessEventsWaiting(10);
}

TEST_F(RulerTest, IdleWindowRendersNoRuler) {
    TDoc& doc = OpenRuled("Text");
    ASSERT_TRUE(Ruler(doc).Visible() && VerRuler(doc).Visible());
    Form(doc).Invalidate(nullptr);
    // The first idle spell lets the requested paint and anything left from opening the window
    // finish. Only then is the count taken, so renders during the second spell can only come from
    // the rulers themselves.
    Idle();
    const int32_t renders = Ruler(doc).RenderCount() + VerRuler(doc).RenderCount();
    Idle();
    EXPECT_EQ(Ruler(doc).RenderCount() + VerRuler(doc).RenderCount(), renders)
        << "regression: each paint of a ruler asked for the next";
}

TEST_F(RulerTest, RulersFollowTheFormatDialogsOnceTheWindowRefreshes) {
    TDoc& doc = OpenRuled("Text");
    Main->StartupInProgress = false; // the idle work waits for the start-up's end
    Idle();
    // A fake on top: the Paragraph dialog answers OK with a left indent of an inch.
    TCommandDialogServices& dialogs = CommandDialogServices();
    const auto saved = dialogs.ShowParagraphFormatDialog;
    dialogs.ShowParagraphFormatDialog = [](TParFormat& format, const TPageParams&, uint8_t, int32_t) {
        format[kParLeftIndent] = 1440;
        return true;
    };
    CommandManager().ExecuteCommand(9000);
    // The dialog table is shared, so the real entry returns right after the command and before the
    // check, which may leave the test early.
    dialogs.ShowParagraphFormatDialog = saved;
    ASSERT_EQ(doc.Par(0).Format[kParLeftIndent], 1440);
    // Refresh is deliberately not called: the window's idle work has to notice the changed
    // paragraph and bring the ruler up to date.
    Idle();
    EXPECT_EQ(Ruler(doc).State().ParFormat[kParLeftIndent], 1440) << "the ruler kept the indent of before";

    // What the Page Settings dialog applies after OK: two-inch side margins.
    TSectionSettings settings;
    // Starts from the document's present parameters, so that the paper size and other values are
    // applied back unchanged and only the margins differ.
    doc.GetPageParams(settings.PageParams);
    settings.PageParams.LeftMargin = settings.PageParams.RightMargin = 2880;
    settings.PageParams.TopMargin = 2160;
    ASSERT_TRUE(ApplySectionFormatting(doc, kApplyWholeDocument, nullptr, settings, kApplyPageSettings));
    Idle();
    EXPECT_EQ(Ruler(doc).State().Page.LeftMargin, 2880) << "the ruler kept the margins of before";
    EXPECT_EQ(VerRuler(doc).State().Page.TopMargin, 2160);
}

// A fake on top: every block's handler writes down what it runs, with the value.
class TRecordingCommands final : public TCommandHandler {
public:
    explicit TRecordingCommands(std::vector<std::pair<int32_t, int32_t>>& ran) : m_ran(ran) {}
    // Records -1 as the value of a command that was run without a parameter; the expected lists
    // below use the same mark.
    void Execute(TCommandManager&, int32_t id) override { m_ran.push_back({id, -1}); }
    void ExecuteWithParam(TCommandManager&, int32_t id, const TVarCommand_Param& p) override {
        m_ran.push_back({id, p.number});
    }

private:
    std::vector<std::pair<int32_t, int32_t>>& m_ran;
};

TEST_F(RulerTest, DoubleClicksRunTheirCommands) {
    std::vector<std::pair<int32_t, int32_t>> ran;
    // Handlers are replaced for all blocks, since the commands a double click may run are spread
    // over several. Nothing real is executed, so no dialog opens during the test.
    for (int b = 0; b < kCommandBlockCount; ++b)
        CommandManager().SetHandler(TCommandBlock(b), std::make_unique<TRecordingCommands>(ran));
    TDoc& doc = OpenRuled("\\tx1440 Text", std::string(kInchMargins) + "\\cols2\\colsx720");
    TRuler& r = Ruler(doc);
    const int32_t L = r.TextArea.Left, y = Mid(r);
    using TRan = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        int32_t X, Y;
        TRan Expected;
        const char* Why;
    };
    // The tabs command carries the index of the stop under the pointer: 0 for the one at 96
    // pixels, kNone where there is no stop. The other commands come without a parameter.
    for (const Case& c : std::vector<Case>{
             {L + 150, y, {{209100, TRuler::kNone}}, "text part: the tabs dialog"},
             {L + 97, r.TextArea.Bottom - 2, {{209100, 0}}, "a stop: the tabs dialog with it"},
             {L + 150, 1, {{209100, TRuler::kNone}}, "above the strip"},
             {L, r.PageStrip.Bottom + 2, {{9000, -1}}, "a marker: the paragraph format"},
             {L + 310, y, {{15600, -1}}, "a column gap"},
             {r.PageStrip.Left + 20, y, {{260, -1}}, "the margin: page settings"},
             {r.PageStrip.Right + 20, y, {{260, -1}}, "nothing: page settings"}}) {
        SCOPED_TRACE(c.Why);
        ran.clear();
        Send(r, TMouseMessage::LeftDouble, c.X, c.Y, TMouseMessage::kLeft);
        EXPECT_EQ(ran, c.Expected);
    }
    ran.clear();
    Send(r, TMouseMessage::LeftDouble, 5, 5, TMouseMessage::kLeft);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(CurrentRulerTabKind(), 1) << "the switch advances as a click does";
}

// --- Drawing ----------------------------------------------------------------------------

TEST_F(RulerTest, LabelsStayApartAtQuarterZoom) {
    TDoc& doc = OpenRuled("Text");
    Options().General.Measurements = 0;
    doc.SetZoom(25);
    Refresh(doc);
    TRuler& r = Ruler(doc);
    // The step is in hundredths of the unit. At 25 % a centimetre is about 9.4 pixels, too little
    // for the minimum of 16, so the labels go to every second one at about 19 pixels. At 100 % it
    // is about 38 pixels and each centimetre fits.
    EXPECT_EQ(r.ScaleStep, 200) << "every second centimetre";
    EXPECT_GE(r.ScaleStepPixels, 16);
    doc.SetZoom(100);
    Refresh(doc);
    EXPECT_EQ(r.ScaleStep, 100);
    EXPECT_EQ(r.Subdivisions, 4);
}

TEST_F(RulerTest, DrawsTabGlyphsAndTheDraggedStop) {
    TDoc& doc = OpenRuled("\\tx1440 Text");
    TRuler& r = Ruler(doc);
    const platform::TColorRef ink = SchemeColorRef(kSchemeRulerTabPosition);
    const platform::TColorRef grey = SchemeColorRef(kSchemeRulerGrayedTabPosition);
    // The left tab's glyph is an L: its stem stands at the stop's x and its foot runs right along
    // the last row of the text area. The probes rely on this shape, so a + 4 and four rows up lies
    // in the empty corner.
    const int32_t a = r.TextArea.Left + 96, bottom = r.TextArea.Bottom - 1;
    platform::TImage face = r.Control().Face();
    EXPECT_EQ(Rgb(face, a, bottom), ink) << "the stem";
    EXPECT_EQ(Rgb(face, a + 5, bottom), ink) << "the foot";
    EXPECT_NE(Rgb(face, a + 4, bottom - 4), ink) << "inside the corner";

    // The press is one pixel right of the stop, and the move goes 96 pixels from there. The
    // dragged glyph therefore appears at a + 96, without the extra pixel.
    Send(r, TMouseMessage::LeftDown, a + 1, bottom, TMouseMessage::kLeft);
    Send(r, TMouseMessage::Move, a + 1 + 96, bottom, TMouseMessage::kLeft);
    face = r.Control().Face();
    EXPECT_EQ(Rgb(face, a, bottom), grey) << "greyed at its old place";
    EXPECT_EQ(Rgb(face, a + 96 + 4, bottom), ink) << "normal at the new one";
    Send(r, TMouseMessage::Move, a + 1 + 96, 80, TMouseMessage::kLeft);
    face = r.Control().Face();
    EXPECT_EQ(Rgb(face, a, bottom), grey);
    EXPECT_NE(Rgb(face, a + 96 + 4, bottom), ink) << "dragged off: only the grey one";
    Press(doc, platform::kVkEscape);
}

// The shared off-screen bitmaps only grow: a tall vertical ruler and wide
// lines sharing one grew it to the whole window's area.
TEST_F(RulerTest, LinesAndTheVerticalRulerDrawInBitmapsOfTheirOwnShape) {
    TDoc& doc = OpenRuled("A line of text\\par and another one");
    // The forced paint makes the text lines use their shared bitmap; the Refresh after it renders
    // the vertical ruler into the other one. Without both steps the sizes compared below could
    // date from earlier drawing.
    Form(doc).Native().Invalidate(nullptr);
    Form(doc).Native().PaintNow();
    Refresh(doc);
    const TRuler& vertical = VerRuler(doc);
    // A ruler this tall gives the last check its meaning: a quarter of it is still more than a
    // line of text needs, but far less than a bitmap grown to the ruler's height.
    ASSERT_GT(vertical.Height(), 300);
    const TServiceBitmap& lines = *ServiceBitmap();
    const TServiceBitmap& tall = *ServiceBitmap2();
    EXPECT_EQ(tall.Width(), vertical.Width());
    EXPECT_EQ(tall.Height(), vertical.Height());
    EXPECT_LT(lines.Height(), vertical.Height() / 4);
}

TEST_F(RulerTest, MixedIndentsDrawGreyMarkers) {
    TDoc& doc = OpenRuled("\\li720 One\\par\\pard\\plain\\f0\\fs24\\li1440 Two");
    TRuler& r = Ruler(doc);
    auto inkAt = [&](TDoc&) {
        const platform::TImage face = r.Control().Face();
        // The left box's frame: its bottom row at the marker's position.
        return Rgb(face, r.TextArea.Left + 48, r.PageStrip.Bottom + 5);
    };
    // With the caret in the first paragraph the indent of 720 twips, 48 pixels, is certain and
    // drawn black. Once the selection takes in the second with 1440, the marker stays at the same
    // place but turns grey.
    EXPECT_EQ(inkAt(doc), platform::Rgb(0, 0, 0));
    doc.SetSelection(0, 0, TDoc::kSelReplace, 3, 1);
    Refresh(doc);
    EXPECT_EQ(inkAt(doc), platform::Rgb(128, 128, 128));
}

TEST_F(RulerTest, HintTexts) {
    TDoc& doc = OpenRuled("\\li1440\\fi-720\\tx2880 Text", std::string(kInchMargins) + "\\cols2\\colno1\\colw4320\\colsr720\\colno2\\colw4320");
    TRuler& r = Ruler(doc);
    TRuler& v = VerRuler(doc);
    const int32_t L = r.TextArea.Left, y = Mid(r), B = r.PageStrip.Bottom;
    const int32_t vx = (v.PageStrip.Left + v.PageStrip.Right) / 2;
    struct Case {
        TRuler* Ruler;
        int32_t X, Y;
        const char* Text;
    };
    // Areas name their value and edges the action a drag would perform. The first line stands at
    // 1440 - 720 = 720 twips, so at L + 48, and its negative indent is called an outdent with a
    // positive size. Plain text, as at L + 250, has no hint.
    for (const Case& c : std::vector<Case>{
             {&r, 5, 5, "Tab selector switch"},
             {&r, r.PageStrip.Left + 20, y, "Page left margin (1\")"},
             {&r, L - 2, y, "Change page left margin"},
             {&r, r.TextArea.Right + 1, y, "Change page right margin"},
             {&r, r.TextArea.Right + 20, y, "Page right margin (1\")"},
             {&r, L + 48, 4, "First line outdent (0.5\")"},
             {&r, L + 96, B - 3, "Left indent (1\")"},
             {&r, L + 192 + 2, r.TextArea.Bottom - 2, "Tab position (2\")"},
             {&r, L + 300, y, "Column spacing: 0.5\""},
             {&r, L + 287, y, "Change column spacing"},
             {&r, L + 312, y, "Resize columns"},
             {&r, L + 250, y, ""},
             {&v, vx, v.PageStrip.Top + 20, "Top margin (1\")"},
             {&v, vx, v.TextArea.Top - 2, "Change top margin"},
             {&v, vx, v.TextArea.Bottom + 1, "Change bottom margin"}}) {
        SCOPED_TRACE(c.Text);
        int32_t again = 0;
        EXPECT_EQ(Narrow(c.Ruler->HintText(c.X, c.Y, again)), c.Text);
    }
}

// The toolkit's own mouse events reach the ruler.
TEST_F(RulerTest, ToolkitEventsAddAStop) {
    TDoc& doc = OpenRuled("Text");
    TRuler& r = Ruler(doc);
    TMouseMessage m;
    m.X = r.TextArea.Left + 96;
    m.Y = r.PageStrip.Top + 2;
    m.Kind = TMouseMessage::LeftDown;
    m.Keys = TMouseMessage::kLeft;
    // Unlike Send, this enters through the control, so it also covers the conversion of toolkit
    // events into the ruler's messages. The result must equal that of a direct click at 96 pixels.
    platform::SendMouseToControl(r.Control(), m);
    m.Kind = TMouseMessage::LeftUp;
    m.Keys = 0;
    platform::SendMouseToControl(r.Control(), m);
    EXPECT_EQ(Stops(doc, 0), std::vector<int32_t>{1440});
}

} // namespace
