// The table of contents dialog: its options, the format sources it offers
// from the templates folder, and the command that builds the table.
#include "dialogs/misc/TOCForm.h"

#include "commands/CommandShellServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Styles.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace platform;

// The outer group is left open on purpose. Open and WriteTemplate append the body and the closing
// brace, so this text alone is not a complete RTF file.
const std::string kRtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}";

// A test first calls Open, since PressOK dereferences Doc, and then works the form through a
// script that stands in for the person. Options, templates folder and both dialog hooks are shared
// by the program, so TearDown puts them back.
class TOCFormTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal. Folder takes its own copy, as the array ends with this function.
        char pattern[] = "/tmp/qul-toc-XXXXXX";
        Folder = mkdtemp(pattern);
        m_folder = CommandShellServices().TemplatesFolder;
        // The function captures the fixture, so TearDown must put the saved one back before the
        // fixture is gone.
        CommandShellServices().TemplatesFolder = [this] { return Folder; };
        // OK keeps the dialog's choices in the options, which outlive the test.
        m_savedOptions = Options().Internal.TOC;
    }
    void TearDown() override {
        Options().Internal.TOC = m_savedOptions;
        CommandShellServices().TemplatesFolder = m_folder;
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        Doc.reset();
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }
    TDoc& Open(const std::string& body) {
        const std::string rtf = kRtfHead + body + "}";
        Doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        // The options carry a bare pointer into rtf, so the string has to stay alive and unchanged
        // until OpenDocument returns. The size leaves out the terminating null.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*Doc, o));
        return *Doc;
    }
    void WriteTemplate(const std::string& name, const std::string& styles) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before a form looks for it. The styles argument is a run of stylesheet
        // groups, such as "{\\s1 toc 1;}", placed after Normal.
        std::ofstream(fs::path(Folder) / name) << kRtfHead << "{\\stylesheet{\\s0 Normal;}" << styles << "}\\pard x\\par}";
    }
    // Works the form, presses OK once; whether it closed.
    bool PressOK(const std::function<void(TTOCForm&)>& work) {
        // Stays false if the form never appears, so the final check cannot pass without the script
        // having run.
        bool closed = false;
        SetDialogFormScript([&](TForm& form) -> uint16_t {
            auto& f = dynamic_cast<TTOCForm&>(form);
            work(f);
            // The button handler is called directly, so the result that a click would leave is set
            // beforehand. A handler that refuses the input has to change it, and that is how a
            // dialog kept open is told from a closed one.
            f.SetModalResult(1);
            f.DlgButtonClick(f.ButtonRow->ButtonsByKind[kDlgOK]);
            closed = f.ModalResult() == 1;
            // After a refusal the script answers Cancel, because no person is there to correct the
            // value and try again.
            return closed ? kResultOK : kResultCancel;
        });
        return ShowTOCDialog(*Doc) && closed;
    }

    std::unique_ptr<TDoc> Doc;
    std::string Folder;
    std::vector<std::string> Messages;

private:
    std::function<std::string()> m_folder;
    TGenerateTOC_Options m_savedOptions;
};

TEST_F(TOCFormTest, LevelCountOutsideItsRangeKeepsTheDialogOpen) {
    Open("\\pard x\\par");
    for (const char* typed : {"0", "10"}) {
        SCOPED_TRACE(typed);
        // Emptied for each value so that the count below means one message per refusal, not a
        // running total.
        Messages.clear();
        const TGenerateTOC_Options before = Options().Internal.TOC;
        EXPECT_FALSE(PressOK([&](TTOCForm& f) { f.LevelsUpDnEdt->SetText(typed); }));
        EXPECT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Options().Internal.TOC, before);
    }
    // The same route with 5 goes through, which shows that the refusals came from the values and
    // not from the way the form is worked.
    EXPECT_TRUE(PressOK([](TTOCForm& f) { f.LevelsUpDnEdt->SetText("5"); }));
    EXPECT_EQ(Options().Internal.TOC.Levels, 5);
}

TEST_F(TOCFormTest, WithoutPageNumbersAlignmentAndLeaderRestButKeepTheirValues) {
    Open("\\pard x\\par");
    // Both start as true, so the checks for false fail if the script never runs.
    bool alignEnabled = true, leaderEnabled = true;
    EXPECT_TRUE(PressOK([&](TTOCForm& f) {
        f.LeaderCmbBx->SetItemIndex(2);
        // Choosing an item from code is followed by an explicit change call, while the page number
        // box below relies on SetChecked to raise its own.
        f.ControlChange(f.LeaderCmbBx);
        f.PageNumChkBx->SetChecked(false);
        // Read while the form is alive; it is not available once PressOK returns.
        alignEnabled = f.RightAlignChkBx->Enabled();
        leaderEnabled = f.LeaderCmbBx->Enabled();
    }));
    EXPECT_FALSE(alignEnabled);
    EXPECT_FALSE(leaderEnabled);
    const TGenerateTOC_Options& o = Options().Internal.TOC;
    EXPECT_FALSE(o.PageNum);
    // This test never sets RightAlign, so the expected true comes from the options the dialog
    // started with.
    EXPECT_TRUE(o.RightAlign);
    EXPECT_EQ(o.TabLeader, 2);
}

TEST_F(TOCFormTest, FormatSourcesAreTemplatesWithTocStylesAndSetTheLook) {
    // Both levels share a right tab with dots, giving leader 1. In the next file the levels
    // disagree on the leader, giving -1; plain.rtf has a toc style without a tab, and none.rtf has
    // no toc style and must not be listed.
    WriteTemplate("dots.rtf", "{\\s1\\tqr\\tldot\\tx8000 toc 1;}{\\s2\\tqr\\tldot\\tx8000 toc 2;}");
    WriteTemplate("mixed.rtf", "{\\s1\\tqr\\tldot\\tx8000 toc 1;}{\\s2\\tqr\\tlhyph\\tx8000 toc 2;}");
    WriteTemplate("plain.rtf", "{\\s1 toc 1;}");
    WriteTemplate("none.rtf", "{\\s1 heading 1;}");
    Open("\\pard x\\par");
    // The opposite of what dots.rtf should give, so true and 1 can only come from choosing that
    // source. Later cases start from the options the case before them stored: plain.rtf begins
    // with RightAlign true and must turn it off.
    Options().Internal.TOC.RightAlign = false;
    Options().Internal.TOC.TabLeader = 0;
    struct Case {
        const char* Source;
        bool RightAlign;
        int8_t Leader;
    };
    for (const Case& c : std::vector<Case>{{"dots.rtf", true, 1}, {"mixed.rtf", true, -1}, {"plain.rtf", false, -1}}) {
        SCOPED_TRACE(c.Source);
        std::vector<std::string> sources;
        EXPECT_TRUE(PressOK([&](TTOCForm& f) {
            sources = f.FormatSources();
            for (int i = 0; i < f.SourceCmbBx->ItemCount(); ++i)
                if (f.SourceCmbBx->ItemText(i) == std::u16string(c.Source, c.Source + std::strlen(c.Source))) {
                    // The item is found by its text, so the test does not depend on where the box
                    // puts it. Widening the name char by char works because the names are plain
                    // ASCII.
                    f.SourceCmbBx->SetItemIndex(i);
                    f.SourceChange(f.SourceCmbBx);
                }
        }));
        EXPECT_EQ(sources, (std::vector<std::string>{"dots.rtf", "mixed.rtf", "plain.rtf"}));
        EXPECT_EQ(Options().Internal.TOC.Template, c.Source);
        EXPECT_EQ(Options().Internal.TOC.RightAlign, c.RightAlign);
        // The -1 has two uses in the case list: for mixed.rtf it is the expected leader, for
        // plain.rtf it means the leader is not checked.
        if (c.Leader != -1 || std::string(c.Source) == "mixed.rtf") {
            EXPECT_EQ(Options().Internal.TOC.TabLeader, c.Leader);
        }
    }
}

TEST_F(TOCFormTest, CommandBuildsTheTableAsOneStep) {
    // The heading 1 paragraph gives the table something to list.
    TDoc& doc = Open("{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}\\pard x\\par\\pard\\s1 Chapter\\par");
    doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    const int32_t before = doc.ParCount();
    SetDialogFormScript([](TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TTOCForm&>(form);
        f.SetModalResult(1);
        f.DlgButtonClick(f.ButtonRow->ButtonsByKind[kDlgOK]);
        return f.ModalResult();
    });
    RunTableOfContentsCommand(doc);
    EXPECT_GT(doc.ParCount(), before);
    Undo(doc);
    // A single Undo has to bring the count all the way back; a command recorded as several steps
    // would leave some of the added paragraphs.
    EXPECT_EQ(doc.ParCount(), before);
}

} // namespace

namespace {

// Rows of the preview that hold anything but the page's background.
int32_t InkedRows(const platform::TImage& image) {
    // The corner pixel is taken as the background, so the count holds only while nothing is drawn
    // there.
    const uint32_t background = image.Pixel(0, 0);
    int32_t rows = 0;
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            if (image.Pixel(x, y) != background) {
                ++rows;
                // One differing pixel is enough, so a row counts once however much it holds.
                break;
            }
    return rows;
}

// The preview is a table built from nine sample headings with the options
// in the dialog; fewer levels show fewer entries.
TEST_F(TOCFormTest, PreviewShowsASampleTableThatFollowsTheLevels) {
    Open("\\pard x\\par");
    TGenerateTOC_Options options;
    options.Levels = 9;
    options.ShowTitle = false;
    // The form is built but not shown, so no script is needed and the preview must already exist
    // after construction.
    TTOCForm form(*Doc, options);
    ASSERT_NE(form.PreviewImage(), nullptr);
    EXPECT_EQ(form.PreviewImage()->Width(), form.PreviewBox->Width());
    EXPECT_EQ(form.PreviewImage()->Height(), form.PreviewBox->Height() * 2);
    const int32_t nine = InkedRows(*form.PreviewImage());
    form.LevelsUpDnEdt->SetText("1");
    form.ControlChange(form.LevelsUpDnEdt);
    const int32_t one = InkedRows(*form.PreviewImage());
    EXPECT_GT(nine, one) << "eight entries fewer";
    // Guards the comparison above, which an empty one-level preview would also satisfy.
    EXPECT_GT(one, 0);
    EXPECT_EQ(Doc->ParCount(), 1) << "the document stays as it was";
}

// The preview is drawn as on paper: field shading, which the screen shows
// over the table's entries and page numbers, leaves it as it is.
TEST_F(TOCFormTest, PreviewIsDrawnWithoutFieldShading) {
    Open("\\pard x\\par");
    TGenerateTOC_Options options;
    options.Levels = 3;
    options.ShowTitle = true;
    // Kept by hand, since the fixture restores just the table of contents options.
    const uint8_t saved = Options().FldShading;
    std::vector<platform::TImage> previews;
    for (uint8_t shading : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        Options().FldShading = shading;
        TTOCForm form(*Doc, options);
        ASSERT_NE(form.PreviewImage(), nullptr);
        // The image is copied because the form that owns the preview ends with this pass of the
        // loop.
        previews.push_back(*form.PreviewImage());
    }
    Options().FldShading = saved;
    EXPECT_TRUE(previews[1] == previews[0]);
    EXPECT_TRUE(previews[2] == previews[0]);
}

} // namespace
