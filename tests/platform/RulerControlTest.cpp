/*
 * Checks the ruler's two directions of traffic: pictures handed in through SetFace, and mouse
 * events handed out through OnMouse. The repaint tests use a shown ruler whose paint handler
 * itself calls SetFace, so a face that always requested a paint would keep the event loop busy for
 * ever. They count paints over a fixed idle period, after first letting the paints caused by
 * showing the window run out.
 */
#include "platform/RulerControl.h"

#include "platform/EventLoopHooks.h"
#include "platform/Forms.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::TMouseMessage;

TEST(RulerControlTest, FaceIsTheRenderedPictureCopiedOnce) {
    platform::TRulerControl ruler(nullptr);
    ruler.SetBounds(0, 0, 40, 24);
    // A picture larger than the ruler, as the shared off-screen bitmaps are.
    platform::TImage picture(64, 32, platform::TImageFormat::Argb32);
    // One pixel differs at (39, 23), the far corner of a 40 by 24 copy, so a copy one row or
    // column short would show.
    picture.Fill(0xFF102030);
    picture.SetPixel(39, 23, 0xFFFF0000);
    ruler.SetFace(picture, 40, 24);
    const platform::TImage face = ruler.Face();
    ASSERT_EQ(face.Width(), 40);
    ASSERT_EQ(face.Height(), 24);
    // The mask drops the alpha byte: only the colour is compared.
    EXPECT_EQ(face.Pixel(0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(face.Pixel(39, 23) & 0xFFFFFF, 0xFF0000u) << "the last pixel of the copied part";
    ruler.SetFace(picture, 100, 100);
    EXPECT_EQ(ruler.Face().Width(), 64) << "never more than the picture holds";
}

TEST(RulerControlTest, ToolkitEventsArriveAsMouseMessages) {
    platform::TRulerControl ruler(nullptr);
    ruler.SetBounds(0, 0, 200, 24);
    std::vector<TMouseMessage> seen;
    ruler.OnMouse = [&](const TMouseMessage& m) { seen.push_back(m); };
    struct Case {
        TMouseMessage::TKind Kind;
        uint32_t Keys;
    };
    // The button is part of the key state while it is down, so the LeftUp row carries Shift alone.
    const std::vector<Case> cases{{TMouseMessage::LeftDown, TMouseMessage::kLeft | TMouseMessage::kAlt},
                                  {TMouseMessage::Move, TMouseMessage::kLeft},
                                  {TMouseMessage::LeftUp, TMouseMessage::kShift},
                                  {TMouseMessage::LeftDouble, TMouseMessage::kLeft | TMouseMessage::kControl},
                                  {TMouseMessage::RightDown, TMouseMessage::kRight}};
    for (const Case& c : cases) {
        TMouseMessage m;
        m.Kind = c.Kind;
        m.X = 17;
        m.Y = 9;
        m.Keys = c.Keys;
        platform::SendMouseToControl(ruler, m);
    }
    // Stops the test here on a mismatch, because the loop below indexes both lists together. The
    // event loop is not run first, so messages must arrive during the send itself.
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].Kind, cases[i].Kind);
        EXPECT_EQ(seen[i].Keys, cases[i].Keys);
        EXPECT_EQ(seen[i].X, 17);
        EXPECT_EQ(seen[i].Y, 9);
    }
}

// A shown ruler whose owner renders a face from each paint, as the document
// window's rulers do.
struct TShownRuler {
    // Declared before Ruler so that it is destroyed after it: the child goes before its parent.
    platform::TForm Form{nullptr};
    platform::TRulerControl Ruler{nullptr};
    platform::TImage Picture{40, 24, platform::TImageFormat::Argb32};
    int Paints = 0;

    TShownRuler() {
        Picture.Fill(0xFF808080);
        Ruler.SetParent(&Form);
        Ruler.SetBounds(0, 0, 40, 24);
        // The handler captures this, so the object must stay where it was built.
        Ruler.OnPaint = [this] {
            ++Paints;
            Ruler.SetFace(Picture, 40, 24);
        };
        // Shown last, so the parent, bounds and handler are in place for the first paint.
        Form.Show();
    }
    // The paints that events queued within a quarter second bring.
    int PaintsWhileIdle() {
        const int before = Paints;
        for (int i = 0; i < 25; ++i)
            platform::ProcessEventsWaiting(10);
        return Paints - before;
    }
};

TEST(RulerControlTest, PaintingNeverAsksForAnotherPaint) {
    TShownRuler shown;
    // Uses up the paints that showing the form brings, so the second count starts from rest.
    shown.PaintsWhileIdle();
    ASSERT_GT(shown.Paints, 0) << "the shown ruler was never painted";
    EXPECT_EQ(shown.PaintsWhileIdle(), 0) << "regression: each paint's face asked for the next paint";
}

TEST(RulerControlTest, OnlyAChangedFaceAsksForAPaint) {
    TShownRuler shown;
    shown.PaintsWhileIdle();
    struct Case {
        uint32_t Fill;
        int Paints;
        const char* Why;
    };
    // The rows build on each other: the third expects no paint only because the second has already
    // set that face.
    for (const Case& c : std::vector<Case>{{0xFF808080, 0, "the face shown, handed over again"},
                                           {0xFF102030, 1, "another face"},
                                           {0xFF102030, 0, "that face again"}}) {
        SCOPED_TRACE(c.Why);
        platform::TImage picture(40, 24, platform::TImageFormat::Argb32);
        picture.Fill(c.Fill);
        // Must change before events run. Otherwise the paint brought by SetFace would hand the old
        // picture back, which is a changed face again and asks for one more paint.
        shown.Picture = picture; // what the owner renders from now on
        shown.Ruler.SetFace(picture, 40, 24);
        EXPECT_EQ(shown.PaintsWhileIdle(), c.Paints);
    }
    EXPECT_EQ(shown.Ruler.Face().Pixel(5, 5) & 0xFFFFFF, 0x102030u);
}

} // namespace
