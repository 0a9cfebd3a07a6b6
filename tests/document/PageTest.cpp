/*
 * Checks a page's headers and footers (which slot it uses, its label, its measured height and its
 * line positions) and then what painting puts on the device. PageTest builds a two-paragraph
 * document whose pages are placed by hand: a test sets the line count, adds a page, places
 * paragraphs on it and calls the page code directly, without pagination. PagePaintTest adds a
 * small image and a recording device context, so tests can read pixels and learn which line was
 * being painted at each copy. Options and services are shared between tests, so changes to them
 * have to be put back.
 */
#include "document/Document.h"
#include "document/LineDrawing.h"
#include "document/Page.h"
#include "document/Sections.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/Image.h"
#include "support/RecordingDC.h"
#include "support/SharedServicesFixture.h"
#include "support/StreamText.h"
#include "support/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every paragraph, headers and footers too, holds the lines SetLinesPerPar
// gives it, of the test font at 15 points: lines of 20 pixels, laid out for
// real.
class PageTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ResetDocShellServices();
        ResetDocEditingServices();
        ResetPageServices();
        // The program applies the options' scheme at start-up.
        ColorManager()->ApplyOptionsScheme(TColorScheme());
        ASSERT_TRUE(LoadTestFont());
        doc = std::make_unique<TDoc>();
        DocEditingServices().InsertPlainText(*doc, "one\rtwo", TTextPos{0, 0, 0, 0});
        // Every header and footer slot of the first section gets a range.
        doc->ToggleHeaderFooterMode(kNoObject, 0, nullptr);
        // The first toggle enters header editing and this one leaves it, so a test starts with the
        // body being edited and switches the mode itself where it needs to.
        doc->ToggleHeaderFooterMode(kNoObject, 0, nullptr);
        // The toggles refresh the document as the program does; the pages
        // the tests place by hand start from none.
        doc->Pages.clear();
        for (int32_t p = 0; p < doc->ParCount(); ++p)
            doc->Par(p).Lines.clear();
        // Comes after the toggles so that the header and footer paragraphs they made get their
        // line too.
        SetLinesPerPar(1);
        // Wide enough to hold any page the tests place, so nothing is clipped unless a test sets a
        // smaller region.
        doc->UpdateRegion = platform::TRegion(platform::TRect{-10000, -10000, 10000, 10000});
    }
    void TearDown() override {
        // The document goes first, while the services it was built with are still in place.
        doc.reset();
        // Options are reset here and not in the tests, because a failed ASSERT leaves a test body
        // early while TearDown still runs.
        Options().HideWhiteSpace = false;
        Options().MarginBorders = false;
        ResetPageServices();
        ResetDocEditingServices();
        ResetDocShellServices();
        SharedServicesTest::TearDown();
    }

    TSection& First() { return doc->SectionOfParagraph(0); }
    TObjectHandle Slot(int slot) { return First().Slots[static_cast<size_t>(slot)]; }

    TPage& AddPage() {
        // The index is the page count before the page is added, so the first page gets 0. Pages
        // are held by pointer: the reference returned stays good when a later AddPage makes the
        // list grow.
        auto page = std::make_unique<TPage>(doc.get(), doc->PageCount());
        page->PageWidth = kDefaultPageWidth;
        page->PageHeight = kDefaultPageHeight;
        page->LeftMargin = kDefaultSideMargin;
        doc->Pages.push_back(std::move(page));
        return *doc->Pages.back();
    }
    // Gives every paragraph n lines: its items but line breaks stay, its
    // text becomes n characters of the test font separated by line breaks,
    // before its end.
    void SetLinesPerPar(int32_t n) {
        const int32_t font = TestFontEntry();
        for (int32_t p = 0; p < doc->ParCount(); ++p) {
            TPar& par = doc->Par(p);
            // The new content is gathered apart from the paragraph, because the walker is still
            // reading the old stream.
            TStreamText text;
            text.Item(kCharFont, uint32_t(font)).Item(kCharSize, 30);
            TStreamWalker walker(par.Stream);
            TStreamElement e;
            while (walker.Next(e)) {
                // Old text and old line breaks are dropped, so calling this again replaces the
                // line count and does not add to it.
                if (!e.IsItem || (e.Kind == kItemSpecialChar && e.Value == kCodeLineBreak))
                    continue;
                // The new characters must stand before the item that ends the paragraph, which is
                // copied after them. For n = 3 this gives x, break, x, break, x, end: one break
                // fewer than there are lines.
                if (e.Kind == kItemSpecialChar && (e.Value == kCodeParEnd || e.Value == kCodeSectionBreak))
                    for (int32_t i = 0; i < n; ++i) {
                        if (i > 0)
                            text.Special(kCodeLineBreak);
                        text.Text("x");
                    }
                text.Item(e.Kind, e.Value);
            }
            par.SetStream(text.Bytes().data(), int32_t(text.Bytes().size()));
        }
    }

    // Puts a main-text paragraph's lines (laid out now) on the page.
    void PlaceParagraph(TPage& page, int32_t par, int32_t y) {
        TPar& p = doc->Par(par);
        // Lays the paragraph out anew, so line counts have to be set before this call, and
        // pointers to the paragraph's earlier lines are no longer of use.
        p.RebuildLines(true, kDefaultPageWidth - 2 * kDefaultSideMargin);
        for (auto& line : p.Lines) {
            line->Y = y;
            y += line->Height;
            line->SetPage(&page);
            // Lines are appended in the order of the calls, so a test places paragraphs from the
            // top of the page down.
            page.Lines.push_back(line.get());
            page.MainLines.push_back(line.get());
        }
        // Each line's PageSlot is its index in page.Lines, so slots are numbered again once the
        // list has grown.
        page.RenumberSlots();
    }

    // The line being painted while it copies onto the device: TLine::Paint
    // draws a line into the line bitmap and copies that onto the target.
    TLine* LineBeingPainted() const {
        // Goes through the header and footer paragraphs as well, since their lines are painted in
        // the same way. Null means that no line is being painted at the moment.
        for (int32_t p = 0; p < doc->ParCount(); ++p)
            for (const auto& line : doc->Par(p).Lines)
                if (line->PaintFlag)
                    return line.get();
        return nullptr;
    }

    std::unique_ptr<TDoc> doc;
};

TEST_F(PageTest, AreaLabels) {
    struct Case {
        uint8_t DifferentFirst, OddEven;
        int32_t PageIndex;
        bool BeginsSection;
        int Slot;
        const char* Expected;
    };
    // Page numbers are one more than PageIndex: index 2 is page 3 and takes the odd label, index 3
    // is page 4 and takes the even one. The plain header slot is called "Odd Page Header" only
    // where odd and even pages differ.
    for (const Case& c : std::vector<Case>{
             {1, 0, 0, true, kSlotFirstHeader, "First Page Header"},
             {1, 0, 0, true, kSlotFirstFooter, "First Page Footer"},
             {1, 0, 1, false, kSlotHeader, "Header"},
             {1, 1, 1, false, kSlotEvenHeader, "Even Page Header"},
             {0, 1, 2, false, kSlotHeader, "Odd Page Header"},
             {0, 1, 3, false, kSlotEvenFooter, "Even Page Footer"},
             {0, 0, 0, true, kSlotFooter, "Footer"},
         }) {
        SCOPED_TRACE(c.Expected);
        First().PageParams.DifferentFirstPage = c.DifferentFirst;
        First().PageParams.DifferentOddEven = c.OddEven;
        doc->Pages.clear();
        // A case that places paragraph 1 must not find paragraph 0 still laid out by the case
        // before it.
        doc->Par(0).Lines.clear();
        // Adds PageIndex + 1 pages, so that the last one, the page under test, has the index the
        // case asks for.
        for (int32_t i = 0; i <= c.PageIndex; ++i)
            AddPage();
        TPage& page = *doc->Pages.back();
        // Paragraph 0 starts the section, so a page holding it begins the section; paragraph 1
        // alone makes it a later page.
        PlaceParagraph(page, c.BeginsSection ? 0 : 1, 100);
        (IsHeaderSlot(c.Slot) ? page.Header : page.Footer) = Slot(c.Slot);
        // Starts out true, so the check below also shows that AreaLabel writes the value.
        bool same = true;
        EXPECT_EQ(page.AreaLabel(Slot(c.Slot), same), c.Expected);
        EXPECT_FALSE(same);
    }
}

TEST_F(PageTest, SecondSectionInheritsHeaderSameAsPrevious) {
    InsertSectionBreakAt(*doc, TTextPos{1, 0, 0, 0});
    doc->RebuildSectionRanges();
    ASSERT_EQ(doc->SectionCount(), 2);
    // Read from the rebuilt ranges, as inserting the break may change which paragraph the second
    // section starts with.
    const int32_t secondPar = doc->SectionRanges()[1]->FirstPar;
    TSection& second = *doc->SectionRanges()[1];
    // Leaves the section without headers or footers of its own, so what the state gets below can
    // only be inherited.
    second.Slots = {};

    AddPage();
    TPageHeaderFooterState state;
    state.Document = doc.get();
    state.PageIndex = 1;
    state.NextPar = secondPar;
    StartPageHeaderFooter(state);
    EXPECT_EQ(state.Header, Slot(kSlotHeader)) << "the first section's header";
    EXPECT_EQ(state.Footer, Slot(kSlotFooter));

    TPage& page = AddPage();
    PlaceParagraph(page, secondPar, 100);
    page.Header = state.Header;
    bool same = false;
    EXPECT_EQ(page.AreaLabel(page.Header, same), "Section 2 Header");
    EXPECT_TRUE(same);
    // The same header belongs to the first section here: the label names section 1, and there is
    // no section before it to be the same as.
    TPage& first = *doc->Pages[0];
    PlaceParagraph(first, 0, 100);
    first.Header = Slot(kSlotHeader);
    EXPECT_EQ(first.AreaLabel(first.Header, same), "Section 1 Header");
    EXPECT_FALSE(same);
}

TEST_F(PageTest, StartPageChoosesSlots) {
    struct Case {
        uint8_t DifferentFirst, OddEven;
        int32_t PageIndex, NextPar;
        int HeaderSlot, FooterSlot;
        const char* Why;
    };
    // The state says where the page stands, so no page has to be made. NextPar 0 is the section's
    // first paragraph; PageIndex 1 means page 2, an even one.
    for (const Case& c : std::vector<Case>{
             {1, 0, 0, 0, kSlotFirstHeader, kSlotFirstFooter, "the page begins the section"},
             {1, 0, 1, 1, kSlotHeader, kSlotFooter, "a later page of the section"},
             {0, 1, 1, 1, kSlotEvenHeader, kSlotEvenFooter, "an even page number"},
             {0, 1, 2, 1, kSlotHeader, kSlotFooter, "an odd page number"},
         }) {
        SCOPED_TRACE(c.Why);
        First().PageParams.DifferentFirstPage = c.DifferentFirst;
        First().PageParams.DifferentOddEven = c.OddEven;
        TPageHeaderFooterState state;
        state.Document = doc.get();
        state.PageIndex = c.PageIndex;
        state.NextPar = c.NextPar;
        StartPageHeaderFooter(state);
        EXPECT_EQ(state.Header, Slot(c.HeaderSlot));
        EXPECT_EQ(state.Footer, Slot(c.FooterSlot));
    }
    doc->SetViewMode(kViewDraft);
    TPageHeaderFooterState state;
    state.Document = doc.get();
    // A value left from a page before, to show that starting a page clears it even where there are
    // no headers.
    state.HeaderExtra = 5;
    StartPageHeaderFooter(state);
    EXPECT_EQ(state.Header, kNoObject) << "draft view has no headers";
    EXPECT_EQ(state.HeaderExtra, 0);
}

TEST_F(PageTest, MeasureHeaderFooter) {
    // Header distance 720 twips = 48 pixels, top margin 96; page 1056 pixels
    // high, of which 80 % is 845.
    struct Case {
        int32_t Lines;
        int32_t Extra;
        int32_t Kept; // lines that keep their height
        const char* Why;
    };
    // Extra is how far the header reaches below the top margin. One line ends at 48 + 20 = 68,
    // inside the 96, which gives 0; five end at 148, which gives 52. The 80 % limit counts the
    // lines alone: 42 take 840 pixels and fit within 845, a 43rd would make 860.
    for (const Case& c : std::vector<Case>{{1, 0, 1, "within the margin"},
                                           {5, 48 + 100 - 96, 5, "reaching into the body"},
                                           {50, 48 + 42 * 20 - 96, 42, "past 80 % the rest gets no height"}}) {
        SCOPED_TRACE(c.Why);
        SetLinesPerPar(c.Lines);
        TPageHeaderFooterState state;
        state.Document = doc.get();
        state.PageIndex = 3;
        EXPECT_EQ(MeasureHeaderFooter(state, kSlotHeader), c.Extra);
        EXPECT_EQ(state.Header, Slot(kSlotHeader));
        const TPar& par = doc->Par(doc->Fields.Get(Slot(kSlotHeader))->StartPar);
        ASSERT_EQ(par.LineCount(), c.Lines);
        for (int32_t i = 0; i < c.Lines; ++i)
            EXPECT_EQ(par.Lines[static_cast<size_t>(i)]->Height, i < c.Kept ? 20 : 0) << "line " << i;
    }
}

TEST_F(PageTest, MeasureUpdatesFieldsForThePageAndRestoresState) {
    int32_t calls = 0;
    // Runs in the middle of the measuring, where the state lent to field results can be seen:
    // PageIndex 4 shows as page number 5, with the section and four flags set.
    PageServices().UpdateFields = [&](TDoc& d) {
        ++calls;
        EXPECT_EQ(d.FieldPageNumber, 5);
        EXPECT_EQ(d.FieldPageSection, &d.SectionOfParagraph(0));
        EXPECT_TRUE(d.Flag(kFlagHeaderFooterLayout));
        EXPECT_TRUE(d.Flag(kFlagFieldsKeepSelection));
        EXPECT_TRUE(d.Flag(kFlagNoSpellRestart));
        EXPECT_TRUE(d.Flag(kFlagKeepNoteOrder));
        // Moves the caret on purpose, so that the comparison after the call shows it was put back.
        d.Caret = TTextPos{1, 2, 0, 0};
        // True reports that a field result changed, which is what makes the mark index be rebuilt
        // once below.
        return true;
    };
    int32_t rebuilt = 0;
    PageServices().RebuildMarksIndex = [&](TDoc&) { ++rebuilt; };
    const TTextPos caret = doc->Caret;
    TPageHeaderFooterState state;
    state.Document = doc.get();
    state.PageIndex = 4;
    MeasureHeaderFooter(state, kSlotFooter);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rebuilt, 1) << "a changed field result rebuilds the mark index";
    EXPECT_TRUE(doc->Caret == caret);
    EXPECT_FALSE(doc->Flag(kFlagHeaderFooterLayout));
    EXPECT_FALSE(doc->Flag(kFlagFieldsKeepSelection));
    EXPECT_EQ(doc->FieldPageSection, nullptr);
    // An empty stack shows that each saved set of flags was taken off again, including the two
    // flags not checked one by one.
    EXPECT_TRUE(doc->FlagStack().empty());

    doc->SetFlag(kFlagNoHeadersFooters, true);
    EXPECT_EQ(MeasureHeaderFooter(state, kSlotFooter), 0);
    EXPECT_EQ(state.Footer, kNoObject) << "kFlagNoHeadersFooters: no footer";
    // Still one call: with headers and footers switched off, their fields are not updated either.
    EXPECT_EQ(calls, 1);
}

TEST_F(PageTest, LayoutHeaderFooterStacksLines) {
    SetLinesPerPar(3);
    TPage& page = AddPage();
    PlaceParagraph(page, 0, 100);
    page.Header = Slot(kSlotHeader);
    page.Footer = Slot(kSlotFooter);
    page.LayoutHeaderFooter(page.Header);
    page.LayoutHeaderFooter(page.Footer);
    page.LayoutHeaderFooter(page.Footer); // again: replaces its lines
    // Three body, three header and three footer lines. Had the repeated footer call added to its
    // lines, there would be 12.
    ASSERT_EQ(page.Lines.size(), 9u);
    // Header lines from the header distance down, footer lines ending 48
    // pixels above the page bottom.
    const std::vector<int32_t> ys{48, 68, 88, 1056 - 48 - 60, 1056 - 48 - 40, 1056 - 48 - 20};
    for (size_t i = 0; i < ys.size(); ++i) {
        EXPECT_EQ(page.Lines[3 + i]->Y, ys[i]) << "line " << i;
        EXPECT_EQ(page.Lines[3 + i]->Page, &page);
        EXPECT_EQ(page.Lines[3 + i]->Column, -1);
        EXPECT_EQ(page.Lines[3 + i]->PageSlot, static_cast<int32_t>(3 + i));
    }
}

TEST_F(PageTest, DrawingAnotherPageKeepsTheEditedHeader) {
    TPage& edited = AddPage();
    PlaceParagraph(edited, 0, 100);
    TPage& other = AddPage();
    PlaceParagraph(other, 1, 100);
    const TObjectHandle header = Slot(kSlotHeader);
    // Both pages show the same header range, whose paragraph has one set of lines, so drawing it
    // on one page must not disturb the lines that belong to the other.
    edited.Header = other.Header = header;
    doc->ToggleHeaderFooterMode(header, 0, nullptr);
    edited.LayoutHeaderFooter(header);
    // The header has one line, and laying it out put that line after the body line.
    TLine* editedLine = edited.Lines.back();
    const TPar& par = doc->Par(doc->Fields.Get(header)->StartPar);

    std::vector<TLine*> painted;
    platform::TImage image(100, 100, platform::TImageFormat::Argb32);
    TRecordingDC dc(&image);
    dc.OnCopy = [&](const platform::TRect&) { painted.push_back(LineBeingPainted()); };
    int32_t top = 0, bottom = 0;
    other.DrawHeaderFooter(dc, 0, 1000, header, top, bottom);
    ASSERT_EQ(painted.size(), 1u);
    // The painted pointer is only compared, never followed: the line laid out for the other page
    // need not exist any more.
    EXPECT_NE(painted[0], editedLine) << "laid out anew for the other page";
    // The page's top is passed as 1000; the header starts 48 pixels below it and its one line is
    // 20 high.
    EXPECT_EQ(top, 1000 + 48);
    EXPECT_EQ(bottom, 1000 + 48 + 20);
    EXPECT_EQ(par.Lines.front().get(), editedLine) << "the edited range got its lines back";
    EXPECT_EQ(editedLine->Page, &edited);
    EXPECT_EQ(other.Lines.size(), 1u) << "the header lines left the other page";

    painted.clear();
    edited.DrawHeaderFooter(dc, 0, 0, header, top, bottom);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], editedLine) << "the edited page draws its own lines";
    EXPECT_EQ(edited.Lines.back(), editedLine);

    // With white space hidden the header is not drawn, and kNothingDrawn in top says so. TearDown
    // puts the option back.
    Options().HideWhiteSpace = true;
    other.DrawHeaderFooter(dc, 0, 0, header, top, bottom);
    EXPECT_EQ(top, kNothingDrawn);
    doc->ToggleHeaderFooterMode(kNoObject, 0, nullptr);
}

// --- Painting into a memory device context ---------------------------------------

class PagePaintTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // At 25 % the page is smaller than the image on both sides, so tests can also look at
        // pixels beyond its edges.
        doc->SetZoom(25); // a letter page is 204 x 264 pixels
        image = platform::TImage(300, 300, platform::TImageFormat::Argb32);
        // A colour that marks untouched pixels; At reads it as 0x010203, without the alpha byte.
        image.Fill(0xFF010203);
        // Made after the image, which it draws on. A test that replaces the image makes a new
        // device context as well.
        dc = std::make_unique<TRecordingDC>(&image);
    }
    uint32_t At(int32_t x, int32_t y) const { return image.Pixel(x, y) & 0xFFFFFF; }
    // Palette colours have red in the low byte, so tests pass them through Argb before comparing
    // them with pixels: 0x112233 becomes 0x332211.
    uint32_t Color(int element) const {
        return static_cast<uint32_t>(ColorManager()->CurrentPalette().Color(element)) & 0xFFFFFF;
    }
    // Pixels of the colour in the rectangle.
    int32_t Count(const platform::TRect& r, uint32_t rgb) const {
        // The right and bottom edges are left out, so {29, 60, 30, 200} is one column of 140
        // pixels.
        int32_t n = 0;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                n += At(x, y) == rgb;
        return n;
    }
    // Pixels of any other colour: text is drawn smoothed.
    int32_t CountOther(const platform::TRect& r, uint32_t rgb) const {
        return r.Width() * r.Height() - Count(r, rgb);
    }
    // A BGR colour as the image stores it (0xRRGGBB).
    static uint32_t Argb(uint32_t bgr) { return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

    // Declared before dc, which points at it: members are destroyed in reverse order, so the
    // device context goes first.
    platform::TImage image;
    std::unique_ptr<TRecordingDC> dc;
};

TEST_F(PagePaintTest, FillsThePageAndPaintsLinesInTheUpdateRegion) {
    TPage& page = AddPage();
    PlaceParagraph(page, 0, 200);
    PlaceParagraph(page, 1, 800);
    std::vector<int32_t> painted;
    dc->OnCopy = [&](const platform::TRect&) { painted.push_back(LineBeingPainted()->Par->Index); };
    // With the page's top at 10, the lines at 200 and 800 are drawn at 10 + 50 = 60 and 10 + 200 =
    // 210 at 25 %, so a region ending at 150 takes in just the first.
    doc->UpdateRegion = platform::TRegion(platform::TRect{0, 0, 300, 150});
    page.Paint(*dc, 10, kAllParagraphs, 10);
    EXPECT_EQ(painted, std::vector<int32_t>{0}) << "the second line is outside the update region";
    const uint32_t background = Argb(Color(kSchemePageBackground));
    EXPECT_EQ(At(11, 11), background) << "the header area";
    EXPECT_EQ(At(100, 30), background);
    EXPECT_EQ(At(5, 5), 0x010203u) << "outside the page";
    EXPECT_EQ(At(100, 250), 0x010203u) << "outside the update region";
    EXPECT_EQ(At(250, 100), 0x010203u) << "right of the page";

    doc->UpdateRegion = platform::TRegion(platform::TRect{0, 0, 300, 300});
    painted.clear();
    page.Paint(*dc, 10, kAllParagraphs, 10);
    EXPECT_EQ(painted, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(At(100, 250), background) << "below the last line";
    // The page covers rows 10 to 10 + 264 - 1 = 273, and row 274 keeps the old colour.
    EXPECT_EQ(At(100, 273), background) << "down to the page bottom";
    EXPECT_EQ(At(100, 274), 0x010203u);
}

TEST_F(PagePaintTest, ExtendedLastLineIsPaintedWithItsFlag) {
    TPage& page = AddPage();
    PlaceParagraph(page, 0, 200);
    PlaceParagraph(page, 1, 220);
    page.MainLines.back()->ExtendedRepaint = 1;
    std::vector<bool> flags;
    // The flag is read during each copy, as it is set just for the extended line and is off again
    // after painting.
    dc->OnCopy = [&](const platform::TRect&) { flags.push_back(doc->Flag(kFlagExtendedLastLine)); };
    page.Paint(*dc, 0, kAllParagraphs, 0);
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
    EXPECT_FALSE(doc->Flag(kFlagExtendedLastLine));
}

TEST_F(PagePaintTest, ALastLinePastTheBodyBottomLeavesNoRowUnpainted) {
    // Regression: a last line reaching past the body's bottom (its space
    // after, its extra rows) is cut there, and the fill below began after the
    // line, so the rows between kept what was there before.
    doc->SetZoom(100); // the letter page is 816 x 1056 pixels, its body ends at 960
    image = platform::TImage(820, 1060, platform::TImageFormat::Argb32);
    image.Fill(0xFF010203);
    dc = std::make_unique<TRecordingDC>(&image);
    auto* window = dynamic_cast<TRecordingDocWindow*>(doc->Window());
    // Stops the test here if the window is of another kind, as the cast then gives null.
    ASSERT_NE(window, nullptr);
    window->SetClientRect({0, 0, 820, 1060});
    TPage& page = AddPage();
    PlaceParagraph(page, 0, 200);
    // The line runs from 950 to 970, across the body's bottom at 960.
    PlaceParagraph(page, 1, 950);
    page.MainLines.back()->ExtendedRepaint = 1;
    page.Paint(*dc, 0, kAllParagraphs, 0);
    const uint32_t background = Argb(Color(kSchemePageBackground));
    // Column 400 lies far to the right of the single character at the 120-pixel margin, so each
    // row from above the body's end to the page's last should show plain background.
    for (int32_t y = 955; y < 1056; ++y)
        ASSERT_EQ(At(400, y), background) << y;
}

TEST_F(PagePaintTest, PrintPreviewLeavesOutWhatThePrinterCannotReach) {
    // A fake printer on top whose left edge reaches only two inches in:
    // the text at the 1.25-inch margin lies outside.
    const TLineDrawingServices saved = LineDrawingServices();
    LineDrawingServices().PrinterMinMargins = [](int32_t, int32_t, bool) { return TPrinterMinMargins{2880, 0, 0, 0}; };
    doc->SetZoom(100);
    image = platform::TImage(820, 400, platform::TImageFormat::Argb32);
    dc = std::make_unique<TRecordingDC>(&image);
    TPage& page = AddPage();
    PlaceParagraph(page, 0, 200);
    const uint32_t background = Argb(Color(kSchemePageBackground));
    // From the text edge, 1.25 inches or 120 pixels, to the 2880 twips (192 pixels) the printer
    // can reach, over the height of the one line.
    const platform::TRect margin{120, 200, 192, 220};
    // The run without preview shows that text does appear in this area, so finding none in preview
    // means something.
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "print preview" : "print layout");
        doc->PrintPreview = preview;
        image.Fill(0xFF010203);
        page.Paint(*dc, 0, kAllParagraphs, 0);
        EXPECT_EQ(CountOther(margin, background) > 0, !preview);
    }
    doc->PrintPreview = false;
    LineDrawingServices() = saved;
}

TEST_F(PagePaintTest, PaintingFromAParagraphStartsOneLineBefore) {
    TPage& page = AddPage();
    // Comes before the paragraphs are placed, since that is when their lines are laid out.
    SetLinesPerPar(2);
    PlaceParagraph(page, 0, 200);
    PlaceParagraph(page, 1, 240);
    std::vector<TLine*> painted;
    dc->OnCopy = [&](const platform::TRect&) { painted.push_back(LineBeingPainted()); };
    page.Paint(*dc, 0, 1, 0);
    // The second line of paragraph 0 and both lines of paragraph 1.
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted[0], page.Lines[1]);
}

TEST_F(PagePaintTest, LabelsWhileEditingHeaders) {
    doc->SetZoom(50); // 408 x 528; text width 288 pixels
    image = platform::TImage(450, 560, platform::TImageFormat::Argb32);
    image.Fill(0xFF010203);
    dc = std::make_unique<TRecordingDC>(&image);
    TPage& page = AddPage();
    PlaceParagraph(page, 0, 200);
    page.Header = Slot(kSlotHeader);
    page.Footer = Slot(kSlotFooter);
    const uint32_t text = Argb(Color(kSchemeAutoText));
    const uint32_t background = Argb(Color(kSchemePageBackground));
    // The header label sits just above the header text (24 pixels down at 50 %).
    const platform::TRect labelBand{60, 0, 348, 24};

    page.Paint(*dc, 0, kAllParagraphs, 0);
    // Checked first, so that the pixels found after the toggle must come from editing the header.
    EXPECT_EQ(CountOther(labelBand, background), 0) << "no label while the body is edited";

    doc->ToggleHeaderFooterMode(page.Header, 0, nullptr);
    page.Paint(*dc, 0, kAllParagraphs, 0);
    EXPECT_GT(CountOther(labelBand, background), 10) << "the header label";
    EXPECT_GT(Count({59, 24, 62, 40}, text), 0) << "the dashed frame at the left text edge";

    // Margins that leave a text width narrower than the label.
    image.Fill(0xFF010203);
    // The margins leave 12240 - 2 * 5900 = 440 twips of text width, about 15 pixels at 50 %.
    First().PageParams.LeftMargin = 5900;
    First().PageParams.RightMargin = 5900;
    // Margins were changed in twips, and layout in pixels follows them only after this call.
    doc->UpdateSectionPixelMetrics();
    page.Paint(*dc, 0, kAllParagraphs, 0);
    EXPECT_EQ(CountOther({0, 0, 408, 22}, background), 0) << "a label wider than the text is not drawn";
    doc->ToggleHeaderFooterMode(kNoObject, 0, nullptr);
}

TEST_F(PagePaintTest, MarginBordersDrawDottedGuides) {
    Options().MarginBorders = true;
    TPage& page = AddPage();
    PlaceParagraph(page, 0, 200);
    page.Paint(*dc, 0, kAllParagraphs, 0);
    // At 25 % the left text edge is 30 pixels in: the guide lies at x = 29.
    const uint32_t border = Argb(Color(kSchemePageMarginBorder));
    // The guide is dotted, so just a part of the 140 rows has the colour. The text line is drawn
    // from 50 to 55, above the rows counted.
    EXPECT_GT(Count({29, 60, 30, 200}, border), 20);
    // A column inside the text serves as contrast: the border colour belongs to the guide and is
    // not spread over the page.
    EXPECT_EQ(Count({40, 60, 41, 200}, border), 0);
}

} // namespace

// A line freed while a page lists it (its paragraph content freed with an
// undo step) leaves the page's lists, so the page never holds a freed line.
TEST(PageLinesTest, AFreedLineLeavesItsPage) {
    // Declared before the lines, so it outlives them: when the test ends, the kept line is freed
    // while the page it names still exists.
    TPage page(nullptr, 0);
    auto kept = std::make_unique<TLine>(nullptr);
    auto freed = std::make_unique<TLine>(nullptr);
    for (TLine* line : {kept.get(), freed.get()}) {
        // The line has to know its page, as that is how freeing it can find the lists to leave.
        line->SetPage(&page);
        page.Lines.push_back(line);
        page.MainLines.push_back(line);
    }
    freed.reset();
    EXPECT_EQ(page.Lines, std::vector<TLine*>{kept.get()});
    EXPECT_EQ(page.MainLines, std::vector<TLine*>{kept.get()});
}
