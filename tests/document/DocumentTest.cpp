/*
 * Checks the document core through its public state: defaults, flags and their stack, story
 * indexes, unit and zoom arithmetic, untitled names, saving state and what becomes of the window
 * on destruction. Most tests build a headless document; those about windows, zoom to fit or
 * repainting build one with a window and read what the recording window noted. Outside behaviour
 * is steered by replacing callbacks in DocShellServices, often with lambdas that capture locals of
 * the test by reference. The fixture therefore resets those services on both sides of each test,
 * inside the base fixture's own set-up and tear-down.
 */
#include "document/Document.h"
#include "foundation/settings/OptionsHolder.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
class DocumentTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ResetDocShellServices();
    }
    void TearDown() override {
        ResetDocShellServices();
        SharedServicesTest::TearDown();
    }
};

TEST_F(DocumentTest, NewDocumentHasOneParagraphSectionAndDefaults) {
    TDoc doc;
    EXPECT_EQ(doc.ParCount(), 1);
    EXPECT_EQ(doc.Par(0).CharCount(), 1) << "only its end character";
    EXPECT_EQ(doc.StoryCounts, (std::array<int32_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(doc.Zoom, 100);
    EXPECT_EQ(doc.ViewMode, kViewPrintLayout);
    EXPECT_TRUE(doc.Selection.IsCaretOnly());
    EXPECT_EQ(doc.Caret, (TTextPos{0, 0, 0, 0}));
    // Section ranges start out stale in a new document, so they are rebuilt before any section is
    // asked for.
    doc.RebuildSectionRanges();
    ASSERT_EQ(doc.SectionCount(), 1);
    const TSection& s = doc.SectionOfParagraph(0);
    // Twips, 1440 to the inch: 8.5 by 11 inches, with 1.25 inches at the left and 1 inch at the
    // top.
    EXPECT_EQ(s.PageParams.PageWidth, 12240);
    EXPECT_EQ(s.PageParams.PageHeight, 15840);
    EXPECT_EQ(s.PageParams.LeftMargin, 1800);
    EXPECT_EQ(s.PageParams.TopMargin, 1440);
    EXPECT_EQ(s.Format.BreakKind, kBreakNextPage);
    EXPECT_EQ(doc.FootnoteRefFormat[kCharScript], 1);
    EXPECT_EQ(doc.FootnoteRefFormat[kCharBold], kUndefinedAttr);
    // INT32_MIN in the paragraph marks a find start that is not set; EnsureFindStart replaces it
    // with the caret.
    EXPECT_EQ(doc.FindStart.First().Start.Par, INT32_MIN);
}

TEST_F(DocumentTest, CreationSetsFlagsByWindow) {
    struct Case { THeadless Headless; bool Window, NoWindow, Headless56, HasWindow57; };
    for (const Case& c : {Case{THeadless::No, true, false, false, true}, Case{THeadless::Yes, false, true, true, false}}) {
        SCOPED_TRACE(c.Window ? "with window" : "headless");
        TDoc doc(c.Headless);
        EXPECT_EQ(doc.Window() != nullptr, c.Window);
        EXPECT_EQ(doc.Flag(kFlagNoWindow), c.NoWindow);
        EXPECT_EQ(doc.Flag(kFlagHeadless), c.Headless56);
        EXPECT_EQ(doc.Flag(kFlagHasWindow), c.HasWindow57);
        for (int n : {kFlagSectionRangesStale, kFlagColumnWidthsStale, kFlagMarksStale, kFlagHeadingsStale})
            EXPECT_TRUE(doc.Flag(n)) << n;
        EXPECT_FALSE(doc.Flag(kFlagUnderConstruction));
        // An empty stack shows that flags pushed while constructing were all popped again.
        EXPECT_TRUE(doc.FlagStack().empty());
    }
}

TEST_F(DocumentTest, HeadlessDocumentNeverAsksForAWindow) {
    int asked = 0;
    DocShellServices().CreateDocWindow = [&asked](TDoc&) {
        ++asked;
        return std::make_unique<TRecordingDocWindow>();
    };
    TDoc doc(THeadless::Yes);
    doc.SetZoom(150);
    doc.SetViewMode(kViewDraft);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(doc.Window(), nullptr);
}

TEST_F(DocumentTest, DocumentNumbersCountUp) {
    TDoc a(THeadless::Yes);
    TDoc b(THeadless::Yes);
    EXPECT_EQ(b.DocumentNumber, a.DocumentNumber + 1);
}

TEST_F(DocumentTest, FlagStackRestoresExactly) {
    TDoc doc(THeadless::Yes);
    doc.SetFlag(kFlagScrollSilently, false);
    doc.PushFlags(kFlagScrollSilently);
    doc.PushFlags(kFlagScrollSilently);
    // An entry is the flag's number, plus 65536 if the flag was on before the push. The first push
    // had already turned it on, so the second entry carries the addition.
    EXPECT_EQ(doc.FlagStack().back(), kFlagScrollSilently + 65536);
    doc.PopFlags();
    EXPECT_TRUE(doc.Flag(kFlagScrollSilently)) << "the inner pop restores the set value";
    doc.PopFlags();
    EXPECT_FALSE(doc.Flag(kFlagScrollSilently));

    doc.SetFlag(kFlagNoSpellRestart, true);
    doc.PushFlagsOff(kFlagNoSpellRestart);
    doc.PushFlags(kFlagKeepSelection);
    doc.PushFlags(kFlagNoSpellRestart);
    EXPECT_TRUE(doc.Flag(kFlagNoSpellRestart));
    // Entries must be undone last first. The flag goes on, off, on; popping restores off, then the
    // selection flag, then on. Undoing in push order would leave it off.
    doc.PopFlagsN(3);
    EXPECT_TRUE(doc.Flag(kFlagNoSpellRestart));
    EXPECT_FALSE(doc.Flag(kFlagKeepSelection));
    EXPECT_TRUE(doc.FlagStack().empty());
}

TEST_F(DocumentTest, FlagMisuseIsRefused) {
    TDoc doc(THeadless::Yes);
    EXPECT_THROW(doc.PopFlags(), std::logic_error) << "regression: a pop without a push read below the stack";
    // The count is the first number past the valid flags, so this tests the upper bound and -1 the
    // lower.
    EXPECT_THROW(doc.PushFlags(kDocFlagCount), std::out_of_range);
    EXPECT_THROW(doc.Flag(-1), std::out_of_range);
}

TEST_F(DocumentTest, StoriesMapIndexes) {
    TDoc doc(THeadless::Yes);
    // Indexes run through all stories in one sequence. Paragraph 0 exists already, so main text
    // holds 0 and 1, endnotes 2 and headers 3.
    doc.InsertParagraph(1, kStoryMain);
    doc.InsertParagraph(2, kStoryEndnotes);
    doc.InsertParagraph(3, kStoryHeadersFooters);
    EXPECT_EQ(doc.StoryCounts, (std::array<int32_t, 4>{2, 0, 1, 1}));
    struct Case { int32_t Index; int Story; };
    // Index 2 skips the empty footnote story, and an index past the end falls into the last story
    // instead of failing.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{3, 3}, Case{40, 3}})
        EXPECT_EQ(doc.StoryOfParagraph(c.Index), c.Story) << c.Index;
    // The first index is the sum of the counts before the story (2), the last is first + count -
    // 1. Last + 1 is thus the place to insert even in an empty story.
    EXPECT_EQ(doc.StoryFirstParagraph(kStoryFootnotes), 2);
    EXPECT_EQ(doc.StoryLastParagraph(kStoryFootnotes), 1) << "empty story: one before its first";
    EXPECT_EQ(doc.Par(3).Index, 3);
    EXPECT_TRUE(doc.IsParagraphInactive(3)) << "header text outside header editing";
    EXPECT_FALSE(doc.IsParagraphInactive(0));
    doc.PrintPreview = true;
    EXPECT_FALSE(doc.IsParagraphInactive(3));
}

TEST_F(DocumentTest, UnitConversionsRoundHalfUp) {
    TDoc doc(THeadless::Yes);
    // At 96 pixels per inch a pixel is 15 twips.
    EXPECT_EQ(doc.TwipsToPixels(1440), 96);
    EXPECT_EQ(doc.TwipsToPixels(7), 0);   // 0.47
    EXPECT_EQ(doc.TwipsToPixels(8), 1);   // 0.53
    EXPECT_EQ(doc.TwipsToPixels(15), 1);  // exactly 1
    EXPECT_EQ(doc.PixelsToTwips(1), 15);
    EXPECT_EQ(doc.ScaledTwipsToPixels(1440, 50), 48);
    // Sizes are in half-points: 24 is 12 points, or 12 * 96 / 72 = 16 pixels. Negative, as Windows
    // fonts take a character height rather than a cell height.
    EXPECT_EQ(doc.FontSizeToLogHeight(24), -16);
    EXPECT_EQ(doc.FontSizeToLogHeight(21), -14); // 13.999.. rounds to 14
    doc.SetZoom(10);
    EXPECT_EQ(doc.ScaleCache().ZoomedPpiX, 10);  // 9.6 rounds up
    EXPECT_EQ(doc.FontSizeToZoomedLogHeight(1), -3) << "never smaller than 3 pixels";
    EXPECT_EQ(doc.ApplyZoom(5), 1);  // 0.5 rounds up
    EXPECT_EQ(doc.ApplyZoom(4), 0);
    doc.SetZoom(100);
    EXPECT_EQ(doc.ApplyZoom(1234), 1234);
    // 2000000000 * 96 does not fit in 32 bits, so the product needs a wider type before the
    // division. The zoom must be back at 100 for this value.
    EXPECT_EQ(doc.TwipsToZoomedX(2000000000), 133333333) << "no overflow in 32 bits";
}

TEST_F(DocumentTest, ZoomForKindStaysInRange) {
    TDoc doc;
    auto* window = static_cast<TRecordingDocWindow*>(doc.Window());
    doc.RebuildSectionRanges();
    // The page is 816 by 1056 pixels at 100 percent, and 20 pixels of the client area are set
    // aside. A width of 10 leaves -10 and is held at 10 percent; a height of 548 gives 528 * 100 /
    // 1056 = 50, which wins over the 100 the width allows. The percent kind ignores the client
    // rectangle.
    struct Case { uint8_t Kind; platform::TRect Client; int32_t Expected; };
    for (const Case& c : {Case{kZoomPageWidth, {0, 0, 836, 600}, 100},  // (836-20)*100/816
                          Case{kZoomPageWidth, {0, 0, 10, 10}, 10},     // narrower than 20 pixels
                          Case{kZoomPageWidth, {0, 0, 100000, 600}, 500},
                          Case{kZoomWholePage, {0, 0, 836, 1076}, 100}, // page 816 x 1056 fits
                          Case{kZoomWholePage, {0, 0, 836, 548}, 50},   // height limits
                          Case{kZoomPercent, {0, 0, 10, 10}, 100}}) {
        SCOPED_TRACE(c.Kind);
        window->SetClientRect(c.Client);
        doc.ZoomKind = c.Kind;
        EXPECT_EQ(doc.ComputeZoomForKind(), c.Expected);
    }
}

TEST_F(DocumentTest, ZoomWithWindowRepaintsAndClamps) {
    TDoc doc;
    auto* window = static_cast<TRecordingDocWindow*>(doc.Window());
    // Drops the calls recorded during construction, so the last one comes from SetZoom.
    window->Calls.clear();
    doc.SetZoom(1000);
    EXPECT_EQ(doc.Zoom, 500);
    EXPECT_EQ(window->Calls.back(), "Invalidate all");
    // The section's pixel metrics follow the clamped zoom: 816 * 5 = 4080.
    EXPECT_EQ(doc.SectionOfParagraph(0).PageParams.ZoomedPixels[0], 4080);
    EXPECT_TRUE(doc.FlagStack().empty());
}

TEST_F(DocumentTest, UntitledNamesCountUpSkipOpenOnesAndWrap) {
    std::set<std::string> open;
    DocShellServices().IsDocumentOpen = [&open](const std::string& path, const TDoc*) { return open.count(path) > 0; };
    TDoc doc(THeadless::Yes);
    const std::string folder = GetDocumentFolder();
    // Doc01 is open, so the first call takes 02 and leaves the index at 3 for the next.
    Options().NewDoc_Index = 1;
    open.insert(folder + "Doc01.rtf");
    EXPECT_EQ(doc.MakeUntitledFileName(), folder + "Doc02.rtf");
    EXPECT_EQ(doc.MakeUntitledFileName(), folder + "Doc03.rtf");
    Options().NewDoc_Index = 99;
    EXPECT_EQ(doc.MakeUntitledFileName(), folder + "Doc99.rtf");
    EXPECT_EQ(doc.MakeUntitledFileName(), folder + "Doc02.rtf") << "after 99 comes 01, which is open";
    doc.DocFormat = 2;
    Options().NewDoc_Index = 5;
    EXPECT_EQ(doc.MakeUntitledFileName(), folder + "Doc05.docx");
}

TEST_F(DocumentTest, UntitledNamesUseTheTryNumberOnceAllTwoDigitNamesAreTaken) {
    std::set<std::string> tried;
    DocShellServices().IsDocumentOpen = [&tried](const std::string& path, const TDoc*) {
        tried.insert(path);
        // Reports every name as open until 100 different ones were tried. Doc01 to Doc99 make 99,
        // so only a name outside that range is accepted. Being a set, it does not count repeats.
        return tried.size() < 100;
    };
    TDoc doc(THeadless::Yes);
    Options().NewDoc_Index = 1;
    EXPECT_EQ(doc.MakeUntitledFileName(), GetDocumentFolder() + "Doc100.rtf");
}

TEST_F(DocumentTest, PasswordIsWipedAndNeverCopied) {
    TDoc doc(THeadless::Yes);
    doc.Password.Assign("secret");
    EXPECT_EQ(doc.Password.Reveal(), "secret");
    doc.Password.Assign("other");
    EXPECT_EQ(doc.Password.Reveal(), "other");
    doc.Password.Clear();
    EXPECT_TRUE(doc.Password.Empty());
    // Checked at compile time: a copy would keep the text in a second place that Clear does not
    // reach.
    static_assert(!std::is_copy_constructible_v<TSecretText>);
}

TEST_F(DocumentTest, ModifiedAndSaving) {
    TDoc doc(THeadless::Yes);
    // The exact comparison below must not see calls made by the constructor.
    DocShellServices().Calls.clear();
    doc.SetModified(true);
    doc.SetModified(true);
    EXPECT_EQ(DocShellServices().Calls, std::vector<std::string>{"InvalidateUI"}) << "only a change refreshes";
    EXPECT_TRUE(doc.NeedsSaving());
    // The document is still modified; the clip store flag alone overrides that.
    doc.SetFlag(kFlagIsClipStore, true);
    EXPECT_FALSE(doc.NeedsSaving());
    doc.BeginSensitiveOperation();
    EXPECT_EQ(DocShellServices().SensitiveCount, 1);
    doc.EndSensitiveOperation();
    EXPECT_EQ(DocShellServices().SensitiveCount, 0);
}

TEST_F(DocumentTest, DestructionDetachesOrFreesTheWindow) {
    struct Case { bool FreeFlag; bool Detached; };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        std::unique_ptr<TDocWindow> kept;
        // The sink is static and refers to this iteration's local, so it is replaced at the end of
        // the loop body before that local goes away.
        TDoc::DetachedWindowSink() = [&kept](std::unique_ptr<TDocWindow> w) { kept = std::move(w); };
        {
            // The inner scope runs the destructor before the checks. With the flag off the window
            // reaches the sink; with it on the sink gets nothing and `kept` stays null.
            TDoc doc;
            doc.SetFlag(kFlagFreeWindow, c.FreeFlag);
        }
        EXPECT_EQ(kept != nullptr, c.Detached);
        if (kept) {
            EXPECT_TRUE(static_cast<TRecordingDocWindow*>(kept.get())->Detached);
        }
        TDoc::DetachedWindowSink() = [](std::unique_ptr<TDocWindow>) {};
    }
}

TEST_F(DocumentTest, FindStartFollowsTheCaret) {
    TDoc doc(THeadless::Yes);
    doc.Caret = TTextPos{0, 0, 0, 0};
    doc.EnsureFindStart();
    EXPECT_EQ(doc.FindStart.First().Start.Par, 0);
    doc.ResetFindStart();
    EXPECT_EQ(doc.FindStart.First().Start.Par, INT32_MIN);
}
} // namespace
