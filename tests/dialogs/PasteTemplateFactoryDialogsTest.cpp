// The Paste Special, Apply Document Template and Factory Settings dialogs,
// worked by a script in the person's place; messages are recorded.
#include "commands/CommandDialogServices.h"
#include "dialogs/misc/ApplyTemplateForm.h"
#include "dialogs/misc/FactorySettingsForm.h"
#include "dialogs/misc/PasteSpecialForm.h"
#include "dialogs/styles/StyleShellServices.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/ClipboardServices.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clipboard.h"
#include "platform/Controls.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Wraps the body in the smallest RTF shell that loads, so a test passes just the groups and text
// it cares about. A failed load is reported with EXPECT because ASSERT needs a function returning
// void; the caller then still gets the document, in whatever state the load left it.
std::unique_ptr<TDoc> OpenRtf(const std::string& body) {
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + body + "}";
    // Not headless: such documents keep no undo history.
    auto doc = std::make_unique<TDoc>(THeadless::No);
    TDocOpeningOptions o;
    o.Source = kSourceMemory;
    o.Format = kFormatRtf;
    // The options take a bare pointer and a length, so rtf has to stay alive and unchanged until
    // OpenDocument has returned.
    o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
    o.Length = static_cast<int32_t>(rtf.size());
    EXPECT_TRUE(OpenDocument(*doc, o));
    return doc;
}

// A clipboard that holds the formats a test gives it; it stands in for the
// desktop's, which the dialogs library's tests do not have.
class TFakeClipboard final : public TClipboardService {
public:
    // Keeps a reference to the test's own set rather than a copy, so a test can change the held
    // formats after the clipboard has been installed, even while a dialog is open.
    explicit TFakeClipboard(std::set<int32_t>& formats) : m_formats(formats) {}
    bool Open(int32_t) override { return m_open = true; }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    bool HasFormat(int32_t format) const override { return m_formats.count(format) != 0; }
    // One held format is enough to count as rich content; an empty set means an empty clipboard.
    TClipContentKind ContentKind() const override { return m_formats.empty() ? kClipNothing : kClipRich; }
    int32_t Locale() const override { return 0; }
    bool PastingHistoryItem() const override { return false; }
    int32_t HistoryItemFormat() const override { return 0; }
    // Pasting is refused here: the tests go as far as the choice of a format and do not put
    // content into a document.
    bool PasteInto(int32_t, bool, TMemory&, int32_t&, int32_t&) override { return false; }

private:
    std::set<int32_t>& m_formats;
    bool m_open = false;
};

// Shared ground for the three dialogs. SetUp replaces the message box with a recorder, Script
// supplies the person's actions for the next dialog, and TearDown takes back these hooks and the
// options that tests overwrite.
class PasteTemplateFactoryDialogsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        Saved = Options();
        // Answer is read when a message is shown, not when the handler is installed, so a test may
        // change it between two dialogs.
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    void TearDown() override {
        // The script, the message handler, the clipboard and the style services can hold
        // references to the fixture or its members, so they are dropped while those members still
        // exist. The options follow, before the base fixture closes down.
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        SetClipboardService(nullptr);
        ResetStyleShellServices();
        Options() = Saved;
        SharedServicesTest::TearDown();
    }
    // Arranges what happens when a dialog of type Form is shown: work acts on the controls first,
    // then the button of the given kind is clicked and the form's result is returned. With
    // kNoButtonClicked, work has to close the form itself. The script stays installed until
    // another replaces it or TearDown clears it.
    template <class Form>
    void Script(std::function<void(Form&)> work, uint8_t kind) {
        // Both values are captured by copy, because Script has returned long before the dialog
        // runs them.
        SetDialogFormScript([work, kind](TForm& form) -> uint16_t {
            // Casting to a reference throws std::bad_cast when a different form is shown, so a
            // wrong dialog fails the test instead of being worked blindly.
            auto& f = dynamic_cast<Form&>(form);
            if (work)
                work(f);
            if (kind != kNoButtonClicked)
                f.ButtonRow->ButtonsByKind[kind]->Click();
            return f.ModalResult();
        });
    }
    static std::vector<std::u16string> Texts(const TListBox& box) {
        std::vector<std::u16string> texts;
        for (int i = 0; i < box.ItemCount(); ++i)
            texts.push_back(box.ItemText(i));
        return texts;
    }

    TOptions Saved;
    // Texts of the messages shown so far, in order; a test that loops clears it between rounds.
    std::vector<std::string> Messages;
    uint16_t Answer = kResultOK;
    // Formats the fake clipboard reports. The fake refers to this set, so TearDown removes the
    // fake before the set is destroyed.
    std::set<int32_t> Clip;
};

// --- Paste Special -------------------------------------------------------------------------

TEST_F(PasteTemplateFactoryDialogsTest, PasteSpecialListsTheHeldFormatsInTableOrderAndRemembersTheChoice) {
    SetClipboardService(std::make_unique<TFakeClipboard>(Clip));
    // Four formats are held but three rows are expected below: HTML gets no row of its own. The
    // rows are compared in order, so a change in the dialog's table order shows up here too.
    Clip = {kClipFormatBitmap, kClipFormatRichText, kClipFormatUnicodeText, kClipFormatHtml};
    Options().Internal.PasteSpec_Fmt = kClipFormatRichText;
    Script<TPasteSpecialForm>(
        [](TPasteSpecialForm& f) {
            EXPECT_EQ(Texts(*f.FormatList),
                      (std::vector<std::u16string>{u"Plain UNICODE Text", u"Rich Text Format", u"Bitmap"}));
            EXPECT_EQ(f.FormatList->ItemIndex(), 1) << "the remembered format";
            // Moves from row 1, the remembered Rich Text, to row 2, Bitmap. After OK the same
            // value must come back through the out parameter and be stored in the options.
            f.FormatList->SetItemIndex(2);
        },
        kDlgOK);
    int32_t format = 0;
    ASSERT_TRUE(ShowPasteSpecialDialog(format));
    EXPECT_EQ(format, kClipFormatBitmap);
    EXPECT_EQ(Options().Internal.PasteSpec_Fmt, kClipFormatBitmap);
}

TEST_F(PasteTemplateFactoryDialogsTest, PasteSpecialFollowsClipboardChangesAndPassesThemOn) {
    SetClipboardService(std::make_unique<TFakeClipboard>(Clip));
    int earlierViewer = 0;
    // Installed before the dialog opens, so that the form finds a handler already in place and has
    // something to pass the change on to.
    SetClipboardChangeHandler([&earlierViewer] { ++earlierViewer; });
    Script<TPasteSpecialForm>(
        [this, &earlierViewer](TPasteSpecialForm& f) {
            EXPECT_EQ(f.FormatList->ItemCount(), 0);
            EXPECT_FALSE(f.ButtonRow->ButtonsByKind[kDlgOK]->Enabled()) << "an empty clipboard";
            Clip = {kClipFormatText};
            // The fake clipboard announces nothing by itself, so the script calls the current
            // handler after changing Clip. That one call must both refill the list and reach the
            // earlier viewer, taking its count from 0 to 1.
            ClipboardChangeHandler()();
            EXPECT_EQ(Texts(*f.FormatList), (std::vector<std::u16string>{u"Plain Text"}));
            EXPECT_EQ(f.FormatList->ItemIndex(), 0) << "the first, without the remembered one";
            EXPECT_TRUE(f.ButtonRow->ButtonsByKind[kDlgOK]->Enabled());
            EXPECT_EQ(earlierViewer, 1);
        },
        kDlgCancel);
    // A marker value: after Cancel the out parameter must be left as it was, so 77 has to survive
    // the call.
    int32_t format = 77;
    EXPECT_FALSE(ShowPasteSpecialDialog(format));
    EXPECT_EQ(format, 77);
    // The earlier viewer has its place back.
    ClipboardChangeHandler()();
    EXPECT_EQ(earlierViewer, 2);
    // The handler refers to a local variable of this test and must be gone before that variable
    // is.
    SetClipboardChangeHandler(nullptr);
}

// --- Apply Document Template ------------------------------------------------------------------

class ApplyTemplateTest : public PasteTemplateFactoryDialogsTest {
protected:
    void SetUp() override {
        PasteTemplateFactoryDialogsTest::SetUp();
        // The document differs from the sources in each thing the tests look at: width 12240
        // against 9000 or 15000, left margin 1800 against 2000, and style Plain against Fancy.
        Doc = OpenRtf("{\\stylesheet{\\s0 Normal;}{\\s1\\b Plain;}}\\paperw12240\\margl1800 text\\par");
        // The same path is the last entry of the list served below, which gives the dialog an
        // entry to leave out.
        Doc->FileName = "/home/u/own.rtf";
        TStyleShellServices& s = StyleShellServices();
        s.TemplatesFolder = [] { return std::string("/t/"); };
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test: "/t/Wide.rtf" passes and "/home/t/x.rtf" does not.
        s.IsInTemplatesFolder = [](const std::string& path) { return path.rfind("/t/", 0) == 0; };
        // Wide is served before Narrow, while the dialog is expected to show Letters/Narrow.rtf
        // first. In the tests below row 0 therefore means width 9000 and row 1 means 15000.
        s.ListTemplatesAndDocuments = [](std::vector<std::string>& list) {
            list = {"/t/Wide.rtf", "/t/Letters/Narrow.rtf", "/home/u/own.rtf"};
        };
        // Each request reads the source afresh; the dialog frees it.
        s.GetTemplateDocument = [this](const std::string& name) -> TDoc* {
            // The name arrives relative to the templates folder, "Wide.rtf" rather than
            // "/t/Wide.rtf". Recording it lets a test tell which sources were read and how often.
            Requested.push_back(name);
            const std::string width = name == "Wide.rtf" ? "15000" : "9000";
            return OpenRtf("{\\stylesheet{\\s0 Normal;}{\\s1\\i Fancy;}}\\paperw" + width + "\\margl2000 x\\par")
                .release();
        };
    }
    void TearDown() override {
        // The document goes first, while the services set up for it are still in place.
        Doc.reset();
        PasteTemplateFactoryDialogsTest::TearDown();
    }
    int32_t PageWidth() const { return Doc->SectionRanges().front()->PageParams.PageWidth; }
    bool HasStyle(const std::string& name) const { return Doc->Styles->IndexOfName(name) >= 0; }

    std::unique_ptr<TDoc> Doc;
    std::vector<std::string> Requested;
};

TEST_F(ApplyTemplateTest, ListsTemplatesByRelativePathWithoutTheDocumentItself) {
    Options().Internal.ApplyTemplatePreview = false;
    // Built directly and never shown, so no script is needed; the constructor alone has to fill
    // the list and choose the first row.
    TApplyTemplateForm form(*Doc);
    EXPECT_EQ(Texts(*form.SourceLstBx),
              (std::vector<std::u16string>{u"Template \"Letters/Narrow.rtf\"", u"Template \"Wide.rtf\""}));
    EXPECT_EQ(form.SourceLstBx->ItemIndex(), 0);
    EXPECT_TRUE(Requested.empty()) << "nothing is read without a preview";
}

TEST_F(ApplyTemplateTest, PreviewAppliesEachSourceInTurnAsOneStepAndCancelRestores) {
    Options().Internal.ApplyTemplatePreview = true;
    // Later checks compare with this count instead of a fixed number, so they hold whatever
    // opening the document left in the undo list.
    const size_t before = UndoList(*Doc).size();
    Script<TApplyTemplateForm>(
        [this, before](TApplyTemplateForm& f) {
            // The script starts after the form has opened, so the preview of row 0 is already in
            // the document: width 9000.
            EXPECT_TRUE(f.Applied());
            EXPECT_EQ(PageWidth(), 9000);
            f.SourceLstBx->SetItemIndex(1);
            // Click stands for the person's click on the newly chosen row. The width goes from
            // 9000 to 15000 while the undo list stays at before + 1, so the first preview must
            // have been withdrawn before the second was applied.
            f.SourceLstBx->Click();
            EXPECT_EQ(PageWidth(), 15000);
            EXPECT_TRUE(HasStyle("Fancy"));
            EXPECT_EQ(UndoList(*Doc).size(), before + 1) << "one step however many previews";
            EXPECT_FALSE(CanRedo(*Doc));
        },
        kDlgCancel);
    EXPECT_FALSE(ShowApplyTemplateDialog(*Doc));
    // Cancel has to bring back the page setup and the styles alike, and leave the undo list at its
    // earlier length.
    EXPECT_EQ(PageWidth(), 12240);
    EXPECT_FALSE(HasStyle("Fancy"));
    EXPECT_TRUE(HasStyle("Plain"));
    EXPECT_EQ(UndoList(*Doc).size(), before);
    EXPECT_FALSE(CanRedo(*Doc)) << "a taken-back preview leaves no redo";
}

TEST_F(ApplyTemplateTest, WithoutPreviewOkAppliesTheChosenSourceOnceAndUndoTakesItBack) {
    Options().Internal.ApplyTemplatePreview = false;
    const size_t before = UndoList(*Doc).size();
    Script<TApplyTemplateForm>([](TApplyTemplateForm& f) { f.SourceLstBx->SetItemIndex(1); }, kDlgOK);
    ASSERT_TRUE(ShowApplyTemplateDialog(*Doc));
    // Row 0 was selected on opening, but without a preview it must not be read; the single request
    // is for the source confirmed with OK.
    EXPECT_EQ(Requested, (std::vector<std::string>{"Wide.rtf"}));
    EXPECT_EQ(PageWidth(), 15000);
    EXPECT_EQ(Doc->SectionRanges().front()->PageParams.LeftMargin, 2000);
    EXPECT_TRUE(HasStyle("Fancy"));
    EXPECT_EQ(UndoList(*Doc).size(), before + 1);
    // One Undo has to take back the page setup and the styles together, as the template went in as
    // one step.
    Undo(*Doc);
    EXPECT_EQ(PageWidth(), 12240);
    EXPECT_FALSE(HasStyle("Fancy"));
}

TEST_F(ApplyTemplateTest, TurningThePreviewOffTakesItBackAndIsRemembered) {
    Options().Internal.ApplyTemplatePreview = true;
    Script<TApplyTemplateForm>(
        [this](TApplyTemplateForm& f) {
            // Unchecking the box is enough to withdraw the preview; the script clicks nothing else
            // before it checks the width.
            f.PreviewChkBx->SetChecked(false);
            EXPECT_FALSE(f.Applied());
            EXPECT_EQ(PageWidth(), 12240);
        },
        kDlgCancel);
    EXPECT_FALSE(ShowApplyTemplateDialog(*Doc));
    // The choice is kept although the dialog was cancelled: Cancel gives up the template, not the
    // preview setting.
    EXPECT_FALSE(Options().Internal.ApplyTemplatePreview);
}

// --- Factory Settings ---------------------------------------------------------------------------

TEST_F(PasteTemplateFactoryDialogsTest, SwitchingToFactorySettingsAsksFirst) {
    struct Case {
        uint16_t Answer;
        uint16_t Result;
    };
    // Yes closes the dialog with its own result. No leaves it open, so the script cancels it and
    // the expected result is 2.
    for (const Case& c : {Case{kResultYes, kResultSwitchToFactory}, Case{kResultNo, 2}}) {
        SCOPED_TRACE(c.Answer);
        Answer = c.Answer;
        Messages.clear();
        Script<TFactSettingsForm>(
            [](TFactSettingsForm& f) {
                f.SwitchBtn->Click();
                // A result of 0 means the form is still open. After Yes it is already set, and
                // Cancel must not be clicked over it.
                if (f.ModalResult() == 0)
                    f.ButtonRow->ButtonsByKind[kDlgCancel]->Click();
            },
            kNoButtonClicked);
        EXPECT_EQ(ShowFactorySettingsDialog(), c.Result);
        // Exactly one question is expected in each round, whichever answer it gets.
        EXPECT_EQ(Messages, (std::vector<std::string>{
                                "Are you sure that you want to switch to factory settings of Quillane?"}));
    }
}

TEST_F(PasteTemplateFactoryDialogsTest, TheTestCopyNeitherLoadsNorSavesSettings) {
    const std::vector<std::string> args = TestCopyArguments();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], "-dls");
    EXPECT_EQ(args[2], "-dss");
    TFactSettingsForm form;
    EXPECT_EQ(form.ButtonRow->ButtonsByKind[kDlgCancel]->Caption(), "Close");
    // ButtonsByKind holds a null pointer for a button the row does not have; this form offers
    // Close in the Cancel place and no OK.
    EXPECT_EQ(form.ButtonRow->ButtonsByKind[kDlgOK], nullptr);
}

} // namespace
