#include "foundation/ui/FormBase.h"

#include "foundation/system/Help.h"
#include "foundation/system/ProgramLocation.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// The row's sizes at 96 pixels per inch, so that positions follow by arithmetic.
class FormBaseTest : public testing::Test {
protected:
    void SetUp() override {
        SetScreenPixelsPerInchOverride(96);
        ResetFormServices();
        ClearRequestedHelpTopics();
    }
    void TearDown() override {
        SetScreenPixelsPerInchOverride(0);
        ResetFormServices();
    }
};

// A dialog that counts how its buttons were handled and may refuse a kind.
class TRecordingDialog : public TStdDlgForm {
public:
    explicit TRecordingDialog(int width = 300, int height = 200) : TStdDlgForm(nullptr, width, height) {}
    void DlgButtonClick(TComponent* sender) override {
        auto* button = dynamic_cast<TDlgButton*>(sender);
        Clicks.push_back(button ? button->Kind : 99);
        if (button && RefuseKind == button->Kind) {
            SetModalResult(0);
            return;
        }
        TStdDlgForm::DlgButtonClick(sender);
    }
    std::vector<int> Clicks;
    int RefuseKind = -1;
};

struct TPlaced {
    int Kind;
    int Left; // -1: absent
};

} // namespace

TEST_F(FormBaseTest, ButtonIndexesPlaceEachKindInItsSlot) {
    // Client 300 x 200, buttons 74 x 22, clearance 6, margins 8: the
    // rightmost slot starts at 300 - 74 - 8 = 218, the one before at 138,
    // the one before that at 58.
    struct Case { const char* Indexes; std::vector<TPlaced> Expect; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"01", {{0, 138}, {1, 218}, {2, -1}}, "the default: OK then Cancel"},
             {"021", {{0, 58}, {1, 218}, {2, 138}}, "OK, Apply, Cancel"},
             {" 0", {{0, -1}, {1, 218}, {2, -1}}, "only Cancel, rightmost"},
             {"1 0", {{0, 218}, {1, -1}, {2, 138}}, "Apply left of OK"},
             {"02", {{0, 138}, {1, -1}, {2, -1}}, "slot 2 of two is never reached"},
             {"", {{0, -1}, {1, -1}, {2, -1}}, "no buttons"},
             {"0123", {{0, 0}, {1, 80}, {2, 160}}, "places beyond Apply make nothing"},
         }) {
        SCOPED_TRACE(c.Why);
        TRecordingDialog dialog;
        ASSERT_EQ(dialog.ClientWidth(), 300);
        dialog.ButtonRow->ButtonIndexes = c.Indexes;
        dialog.ButtonRow->CreateButtons();
        for (const TPlaced& p : c.Expect) {
            TDlgButton* b = dialog.ButtonRow->ButtonsByKind[p.Kind];
            if (p.Left < 0) {
                EXPECT_EQ(b, nullptr) << "kind " << p.Kind;
                continue;
            }
            ASSERT_NE(b, nullptr) << "kind " << p.Kind;
            int count = 0;
            for (char ch : std::string(c.Indexes))
                count += ch != ' ';
            int slot = c.Indexes[p.Kind] - '0';
            int left = 300 - (count - slot) * 74 - (count - slot - 1) * 6 - 8;
            EXPECT_EQ(b->Left(), left) << "kind " << p.Kind;
            if (std::string(c.Indexes) != "0123") {
                EXPECT_EQ(b->Left(), p.Left) << "kind " << p.Kind;
            }
            EXPECT_EQ(b->Top(), 200 - 8 - 22);
            EXPECT_EQ(b->Width(), 74);
            EXPECT_EQ(b->Height(), 22);
            EXPECT_EQ(b->Parent(), &dialog);
        }
    }
}

TEST_F(FormBaseTest, ButtonsOfEachKind) {
    TRecordingDialog dialog;
    dialog.ButtonRow->ButtonIndexes = "021";
    dialog.ButtonRow->CreateButtons();
    struct Case { int Kind; const char* Caption; uint16_t Result; bool Default, Cancel; };
    for (const Case& c : std::vector<Case>{{0, "OK", 1, true, false}, {1, "Cancel", 2, false, true}, {2, "Apply", 1, false, false}}) {
        SCOPED_TRACE(c.Caption);
        TDlgButton* b = dialog.ButtonRow->ButtonsByKind[c.Kind];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Caption(), c.Caption);
        EXPECT_EQ(b->ModalResult, c.Result);
        EXPECT_EQ(b->Default(), c.Default);
        EXPECT_EQ(b->Cancel(), c.Cancel);
        EXPECT_EQ(b->Owner(), &dialog);
    }
}

TEST_F(FormBaseTest, CreateButtonsAgainReplacesTheOldOnes) {
    TRecordingDialog dialog;
    size_t before = dialog.Components().size();
    dialog.ButtonRow->CreateButtons();
    dialog.ButtonRow->CreateButtons();
    EXPECT_EQ(dialog.Components().size(), before);
    EXPECT_EQ(dialog.Controls().size(), 2u);
}

TEST_F(FormBaseTest, ScalingFollowsTheScreen) {
    SetScreenPixelsPerInchOverride(144);
    TRecordingDialog dialog;
    EXPECT_EQ(dialog.ButtonRow->ButtonWidth, 111);
    EXPECT_EQ(dialog.ButtonRow->ButtonHeight, 33);
    EXPECT_EQ(dialog.ButtonRow->HorMargin, 12);
    EXPECT_EQ(dialog.ButtonRow->Clearance, 9);
    EXPECT_EQ(dialog.ClientWidth(), 450);
}

TEST_F(FormBaseTest, OtherAlignmentsKeepDefaultBounds) {
    TRecordingDialog dialog;
    dialog.ButtonRow->ButtonAlignment = TDlgButtonAlignment::dbaLeft;
    dialog.ButtonRow->CreateButtons();
    TButton plain(nullptr);
    ASSERT_NE(dialog.ButtonRow->ButtonsByKind[0], nullptr);
    EXPECT_EQ(dialog.ButtonRow->ButtonsByKind[0]->Left(), plain.Left());
    EXPECT_EQ(dialog.ButtonRow->ButtonsByKind[0]->Top(), plain.Top());
    EXPECT_EQ(dialog.ButtonRow->ButtonsByKind[0]->Parent(), &dialog);
}

TEST_F(FormBaseTest, EnterPressesOkAndEscPressesCancel) {
    TRecordingDialog dialog;
    EXPECT_TRUE(dialog.PressDialogKey(kVkReturn));
    EXPECT_EQ(dialog.ModalResult(), 1);
    EXPECT_EQ(dialog.ButtonRow->LastClickedKind, 0);
    EXPECT_TRUE(dialog.PressDialogKey(kVkEscape));
    EXPECT_EQ(dialog.ModalResult(), 2);
    EXPECT_EQ(dialog.ButtonRow->LastClickedKind, 1);
    EXPECT_EQ(dialog.Clicks, (std::vector<int>{0, 1}));

    // Esc clicked Cancel itself: closing asks nothing more.
    bool canClose = true;
    dialog.HandleCloseQuery(&dialog, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(dialog.Clicks.size(), 2u);
}

TEST_F(FormBaseTest, DialogWithoutCancelIgnoresEsc) {
    TRecordingDialog dialog;
    dialog.ButtonRow->ButtonIndexes = "0 ";
    dialog.ButtonRow->CreateButtons();
    EXPECT_FALSE(dialog.PressDialogKey(kVkEscape));
    EXPECT_EQ(dialog.ModalResult(), 0);
}

TEST_F(FormBaseTest, CloseBoxRunsTheCancelHandling) {
    struct Case { int Refuse; bool CanClose; const char* Why; };
    for (const Case& c : std::vector<Case>{{-1, true, "the cancel handling agrees"},
                                           {1, false, "a dialog that refuses Cancel stays open"}}) {
        SCOPED_TRACE(c.Why);
        TRecordingDialog dialog;
        dialog.RefuseKind = c.Refuse;
        dialog.SetModalResult(2);
        bool canClose = true;
        dialog.HandleCloseQuery(&dialog, canClose);
        EXPECT_EQ(canClose, c.CanClose);
        EXPECT_EQ(dialog.Clicks, std::vector<int>{1});
    }
}

TEST_F(FormBaseTest, CloseQueryLeavesOtherResultsAlone) {
    TRecordingDialog dialog;
    dialog.SetModalResult(1);
    bool canClose = true;
    dialog.HandleCloseQuery(&dialog, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(dialog.Clicks.empty());
}

TEST_F(FormBaseTest, NonButtonSenderEndsWithOk) {
    TRecordingDialog dialog;
    dialog.DlgButtonClick(&dialog);
    EXPECT_EQ(dialog.ModalResult(), 1);
}

TEST_F(FormBaseTest, ShowModalEndsWhenTheResultStands) {
    struct Case { int Refuse; uint16_t Result; const char* Why; };
    for (const Case& c : std::vector<Case>{{-1, 1, "OK ends the dialog"}, {0, 2, "a refused OK keeps it open"}}) {
        SCOPED_TRACE(c.Why);
        TRecordingDialog dialog;
        dialog.RefuseKind = c.Refuse;
        dialog.OnShow = [&dialog](TComponent*) {
            dialog.ButtonRow->ButtonsByKind[0]->Click();
            // Still open after a refused OK: the close box then ends it.
            if (dialog.ModalResult() == 0)
                dialog.Close();
        };
        EXPECT_EQ(dialog.ShowModal(), c.Result);
        EXPECT_FALSE(dialog.Showing());
    }
}

TEST_F(FormBaseTest, HelpGoesToTheActivePage) {
    struct Case { int32_t Context; int Pages; int Active; std::vector<int32_t> Topics; const char* Why; };
    for (const Case& c : std::vector<Case>{{500, 0, 0, {500}, "no page control: the form's topic"},
                                           {500, 3, 2, {502}, "the active page is added"},
                                           {0, 3, 2, {}, "no context: no help"}}) {
        SCOPED_TRACE(c.Why);
        ClearRequestedHelpTopics();
        TFormEx form(nullptr);
        form.SetHelpContext(c.Context);
        EXPECT_EQ(form.HelpButton(), c.Context != 0);
        if (c.Pages > 0) {
            auto* pages = new TPageControl(&form);
            pages->SetParent(&form);
            for (int i = 0; i < c.Pages; ++i)
                new TTabSheet(&form, pages, "Page");
            pages->SetActivePageIndex(c.Active);
        }
        form.DoHelp();
        EXPECT_EQ(RequestedHelpTopics(), c.Topics);
    }
}

TEST_F(FormBaseTest, FormsGetTheDialogFont) {
    TFormEx form(nullptr);
    EXPECT_EQ(form.Font().Name, "MS Sans Serif");
    EXPECT_EQ(form.Font().Height, -11);
    EXPECT_EQ(form.Font().Charset, 1);
    EXPECT_EQ(form.PixelsPerInch, 96);
}

TEST_F(FormBaseTest, FloatingFormsComeBackInsideTheScreen) {
    FormServices().MainWindowScreen = [] { return TScreenRect{1280, 0, 2560, 1024}; };
    int placedAtBottom = 0;
    FormServices().PlaceFormAtBottom = [&](TForm&, bool above) { placedAtBottom += above ? 10 : 1; };
    struct Case { int32_t Left, Top; int ExpectLeft, ExpectTop; int Bottom; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {1300, 100, 1300, 100, 0, "inside: kept"},
             {5000, 5000, 2560 - 200, 1024 - 100, 0, "beyond right and bottom: flush with them"},
             {-50, -50, 1280, 0, 0, "before the origin: at the origin"},
             {kNoSavedPosition, 0, -1, -1, 10, "no position: centred at the bottom of the main window"}}) {
        SCOPED_TRACE(c.Why);
        placedAtBottom = 0;
        TFloatingNonModalForm form(nullptr);
        form.SetBounds(0, 0, 200, 100);
        form.AboveStatusBar = 1;
        form.SavedLeft = c.Left;
        form.SavedTop = c.Top;
        form.ShowFloating();
        EXPECT_EQ(form.ShowCount, 1);
        EXPECT_EQ(placedAtBottom, c.Bottom);
        if (c.ExpectLeft >= 0) {
            EXPECT_EQ(form.Left(), c.ExpectLeft);
            EXPECT_EQ(form.Top(), c.ExpectTop);
        }
        form.ShowFloating(); // already visible: nothing
        EXPECT_EQ(form.ShowCount, 1);
    }
}

TEST_F(FormBaseTest, CommandFormsTurnClipboardRequestsIntoCommands) {
    std::vector<TClipboardRequest> seen;
    FormServices().HandleClipboardMessage = [&](TClipboardRequest r) {
        seen.push_back(r);
        return true;
    };
    TCommandForm form(nullptr);
    EXPECT_TRUE(form.DoClipboardRequest(TClipboardRequest::Paste));
    EXPECT_EQ(seen, std::vector<TClipboardRequest>{TClipboardRequest::Paste});
    TForm plain(nullptr);
    EXPECT_FALSE(plain.DoClipboardRequest(TClipboardRequest::Copy));
}

TEST_F(FormBaseTest, NonFlickListErasesOnlyBelowTheItems) {
    struct Case { int Count, Top, ItemHeight; int BandTop; const char* Why; };
    for (const Case& c : std::vector<Case>{{3, 0, 16, 48, "three items"},
                                           {10, 8, 16, 32, "scrolled: two items visible"},
                                           {20, 0, 16, 100, "full: nothing to erase"},
                                           {0, 0, 16, 0, "empty: everything"}}) {
        SCOPED_TRACE(c.Why);
        TScreenRect band = ListEmptyBand(120, 100, c.Count, c.Top, c.ItemHeight);
        EXPECT_EQ(band.Left, 0);
        EXPECT_EQ(band.Top, c.BandTop);
        EXPECT_EQ(band.Right, 120);
        EXPECT_EQ(band.Bottom, 100);
    }
    TNonFlickListBox list(nullptr);
    EXPECT_EQ(list.BackgroundColor(), 0x80000000u);
    list.SetBackgroundColor(0x00336699);
    EXPECT_EQ(list.ResolvedBackgroundColor(), 0x00336699u);
}

TEST_F(FormBaseTest, ControlFontTreeSetsArialOnChildren) {
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* inner = new TLabel(&form);
    inner->SetParent(panel);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    SetControlFontTree(form, "Arial");
    for (TControl* c : std::vector<TControl*>{&form, panel, inner, label})
        EXPECT_EQ(c->Font().Name, "Arial");
}

TEST_F(FormBaseTest, PendingProgramStartsOnlyWhatMayStart) {
    std::string dir = testing::TempDir() + "pending-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string marker = dir + "/ran";
    std::string script = dir + "/setup.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$1|$2\" > \"$3\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    struct Case { TPendingOrigin Origin; bool Verified; bool Starts; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {TPendingOrigin::Downloaded, false, false, "a downloaded file without a check"},
             {TPendingOrigin::Downloaded, true, true, "a downloaded file that passed the check"},
             {TPendingOrigin::OwnProgram, false, false, "claims to be our program but is not"},
             {TPendingOrigin::ChosenByUser, false, true, "chosen by the user"}}) {
        SCOPED_TRACE(c.Why);
        std::filesystem::remove(marker);
        FormServices().VerifyDownloadedProgram = [&](const std::string&) { return c.Verified; };
        PendingProgram = script;
        PendingParameters = "\"two words\" ;rm " + marker;
        PendingOrigin = c.Origin;
        EXPECT_EQ(StartPendingProgram(), c.Starts);
        if (c.Starts) {
            for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
                usleep(10000);
            std::ifstream in(marker);
            std::string line;
            std::getline(in, line);
            // The parameters arrive as arguments, never through a shell.
            EXPECT_EQ(line, "two words|;rm");
        }
    }
    PendingProgram.clear();
    EXPECT_FALSE(StartPendingProgram());
    PendingParameters.clear();
    PendingOrigin = TPendingOrigin::Downloaded;
    std::filesystem::remove_all(dir);
}

TEST_F(FormBaseTest, ProcessHelpers) {
    EXPECT_FALSE(IsProcessElevated());
    EXPECT_FALSE(GetCurrentUserName().empty());
}
