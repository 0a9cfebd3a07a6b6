// The Picture dialog on pictures built in code, worked by a script in the
// person's place; messages are recorded.
#include "dialogs/misc/PictureFormatForm.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/NumericInput.h"
#include "platform/Controls.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// A red picture of 3 x 2 pixels.
const char* const kPngHex = "89504e470d0a1a0a0000000d49484452000000030000000208020000001216f14d0000001049444154789c63f8cfc000"
                            "410c70160041d205fb87f0b9480000000049454e44ae426082";

// Fixture for the Picture dialog. OpenPictures loads a document, Pictures and Records collect what
// the dialog is given, and Script supplies the person's actions. The dialog works on the records;
// the document's own pictures change in the test that runs the whole command.
class PictureFormatFormTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        Saved = Options();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
    void TearDown() override {
        // The message handler refers to this fixture, so both hooks are removed while its members
        // still exist.
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        Options() = Saved;
        // The document is released before the base fixture takes down the shared services.
        Doc.reset();
        SharedServicesTest::TearDown();
    }
    // Two pictures side by side, given by their 100% sizes in twips.
    TDoc& OpenPictures(const std::vector<std::pair<int, int>>& sizes) {
        // The text becomes "x", the pictures, then "y", so the pictures sit between ordinary
        // characters and begin at offset 1.
        std::string body = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}x";
        // Each picture has the same 3 x 2 pixels and the same bytes; what varies is the goal size,
        // which the dialog treats as 100%.
        for (auto [w, h] : sizes)
            body += "{\\pict\\pngblip\\picw3\\pich2\\picwgoal" + std::to_string(w) + "\\pichgoal" +
                    std::to_string(h) + " " + kPngHex + "}";
        body += "y}";
        Doc = std::make_unique<TDoc>(THeadless::No);
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // A bare pointer into body, which must stay unchanged until OpenDocument has returned.
        o.Buffer = reinterpret_cast<const uint8_t*>(body.data());
        o.Length = static_cast<int32_t>(body.size());
        EXPECT_TRUE(OpenDocument(*Doc, o));
        // Selects exactly the pictures, each taking one position: with two of them the range runs
        // from offset 1 to 3, leaving out "x" and "y". RunFormatPictureCommand is given nothing
        // but the document, so it depends on this selection.
        Doc->Selection.SetSingle(0, 1, 0, 1 + int32_t(sizes.size()));
        Doc->Caret = TTextPos{0, 1 + int32_t(sizes.size()), 0, 0};
        return *Doc;
    }
    // Lists the document's objects in handle order. Handles start at 1 and End is one past the
    // last; a handle without an object gives null and is skipped. The pointers stay owned by the
    // document.
    std::vector<TDocObject*> Pictures() const {
        std::vector<TDocObject*> list;
        for (TObjectHandle h = 1; h < TObjectHandle(Doc->Objects.End()); ++h)
            if (TDocObject* o = Doc->Objects.Get(h))
                list.push_back(o);
        return list;
    }
    // Takes a copy of each picture's display format, in the same order as the pictures, so
    // records[i] belongs to pictures[i].
    static std::vector<TObjectDisplayFormat> Records(const std::vector<TDocObject*>& pictures) {
        std::vector<TObjectDisplayFormat> records;
        for (TDocObject* p : pictures)
            records.push_back(DisplayFormatOf(*p));
        return records;
    }
    // Runs work on the open form, then clicks one button, OK unless told otherwise. The values are
    // captured by copy because the dialog opens after Script has returned.
    void Script(std::function<void(TObjectFormatForm&)> work, uint8_t kind = kDlgOK) {
        SetDialogFormScript([work, kind](TForm& form) -> uint16_t {
            auto& f = dynamic_cast<TObjectFormatForm&>(form);
            if (work)
                work(f);
            f.ButtonRow->ButtonsByKind[kind]->Click();
            return f.ModalResult();
        });
    }

    TOptions Saved;
    std::unique_ptr<TDoc> Doc;
    std::vector<std::string> Messages;
};

TEST_F(PictureFormatFormTest, TypingAWidthWithTheAspectLockedScalesBothWays) {
    OpenPictures({{1440, 720}});
    std::vector<TDocObject*> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    std::vector<TObjectDisplayFormat> records = Records(pictures);
    Script([](TObjectFormatForm& f) {
        EXPECT_EQ(f.Caption(), "Picture");
        EXPECT_EQ(f.HScaleEdt->Text(), "100%");
        EXPECT_TRUE(f.WidthEdt->Enabled());
        f.LockChkBx->SetChecked(true);
        // The text is made by the edit's own formatter from a converted value, so the test holds
        // in whatever unit of measure the options select.
        f.WidthEdt->SetText(f.WidthEdt->FormatValue(TwipsToMeasureUnit(2880)));
        // With the aspect locked, doubling the width from 1440 to 2880 must double the height from
        // 720 to 1440 at once, before OK is clicked.
        EXPECT_EQ(f.HeightEdt->Text(), f.HeightEdt->FormatValue(TwipsToMeasureUnit(1440)));
    });
    ASSERT_TRUE(ShowPictureFormatDialog(pictures, records));
    // 2880 of 1440 twips is 200%, and the locked aspect carries the same figure to the vertical
    // scale.
    EXPECT_EQ(records[0].HorizontalScale, 200);
    EXPECT_EQ(records[0].VerticalScale, 200);
    EXPECT_EQ(records[0].UniformScale, 1);
}

TEST_F(PictureFormatFormTest, PicturesOfDifferentSizesKeepTheSizeEditsEmptyButScale) {
    OpenPictures({{1440, 720}, {2000, 1000}});
    std::vector<TDocObject*> pictures = Pictures();
    std::vector<TObjectDisplayFormat> records = Records(pictures);
    // The vertical scales are now 100 and 50 while the horizontal ones are both 100, so one scale
    // edit has a common value to show and the other has none.
    records[1].VerticalScale = 50; // the pictures differ in one scale
    Script([](TObjectFormatForm& f) {
        EXPECT_EQ(f.Caption(), "Pictures (2)");
        EXPECT_TRUE(f.WidthEdt->Text().empty());
        // With 1440 and 2000 twips there is no single width to edit, so the size edits are off and
        // scaling is the way left to resize both.
        EXPECT_FALSE(f.WidthEdt->Enabled());
        EXPECT_TRUE(f.VScaleEdt->Text().empty()) << "a mixed scale shows nothing";
        EXPECT_TRUE(f.HScaleEdt->Enabled());
        // Typed without a percent sign, though the edit displays one; both forms have to be
        // understood.
        f.HScaleEdt->SetText("150");
    });
    ASSERT_TRUE(ShowPictureFormatDialog(pictures, records));
    EXPECT_EQ(records[0].HorizontalScale, 150);
    EXPECT_EQ(records[1].HorizontalScale, 150);
    EXPECT_EQ(records[0].VerticalScale, 100) << "a mixed scale stays each picture's own";
    EXPECT_EQ(records[1].VerticalScale, 50);
}

TEST_F(PictureFormatFormTest, FitToPageTurnsTheSizeAndScaleEditsOff) {
    OpenPictures({{1440, 720}});
    std::vector<TDocObject*> pictures = Pictures();
    std::vector<TObjectDisplayFormat> records = Records(pictures);
    Script([](TObjectFormatForm& f) {
        f.FitChkBx->SetChecked(true);
        EXPECT_FALSE(f.WidthEdt->Enabled());
        EXPECT_FALSE(f.HScaleEdt->Enabled());
        EXPECT_FALSE(f.LockChkBx->Enabled());
    });
    ASSERT_TRUE(ShowPictureFormatDialog(pictures, records));
    // The choice travels as one bit in Flag, so it is tested with a mask and other bits may be set
    // beside it.
    EXPECT_NE(records[0].Flag & kObjectPagePicture, 0);
}

TEST_F(PictureFormatFormTest, AnInvalidScaleIsReportedAndKeepsTheDialogOpen) {
    OpenPictures({{1440, 720}});
    std::vector<TDocObject*> pictures = Pictures();
    std::vector<TObjectDisplayFormat> records = Records(pictures);
    // Starts at a value that the check below does not accept, so a script that never ran cannot
    // pass for a form that stayed open.
    uint16_t firstResult = 99;
    // Written out instead of using Script, because two buttons are clicked in one showing and the
    // result between them matters.
    SetDialogFormScript([&firstResult](TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TObjectFormatForm&>(form);
        // 2 lies below the lower limit of 5, so OK must report it and refuse to close.
        f.HScaleEdt->SetText("2");
        f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        firstResult = f.ModalResult();
        f.ButtonRow->ButtonsByKind[kDlgCancel]->Click();
        return f.ModalResult();
    });
    EXPECT_FALSE(ShowPictureFormatDialog(pictures, records));
    // 0 means that OK did not close the form; the Cancel after it did.
    EXPECT_EQ(firstResult, 0);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "The number must be between 5% and 1000%.");
    EXPECT_EQ(records[0].HorizontalScale, 100);
}

TEST_F(PictureFormatFormTest, InfoNamesTheKindsAndCountsAndTheSharedPixelSize) {
    OpenPictures({{1440, 720}, {1440, 720}});
    std::vector<TDocObject*> pictures = Pictures();
    std::vector<TObjectDisplayFormat> records = Records(pictures);
    {
        // Each form is built without being shown and lives in its own block, so the next one reads
        // the pictures' kinds afresh.
        TObjectFormatForm form(pictures, records);
        EXPECT_EQ(form.FormatLbl->Caption(), "Graphic format: PNG");
        // The size is summed over the pictures: kPngHex has 146 hex digits, which makes 73 bytes
        // for one picture and 146 for the two.
        EXPECT_EQ(form.FileSizeLbl->Caption(), "Total graphic file size: 146 bytes");
        EXPECT_TRUE(form.PixelsLbl->Visible());
        EXPECT_EQ(form.PixelsLbl->Caption(), "Original size in pixels: 3 x 2");
    }
    // The kind is the dialog's whole business here: the second picture is
    // called a JPEG, and a metafile would hide the pixel size.
    pictures[1]->Picture->Kind = kImageJpeg;
    {
        TObjectFormatForm form(pictures, records);
        // The order is not that of the pictures: JPEG belongs to the second one and is named
        // first. Counts appear once there is more than one kind.
        EXPECT_EQ(form.FormatLbl->Caption(), "Graphic formats: JPEG (1), PNG (1)");
    }
    pictures[1]->Picture->Kind = kImageMetafile;
    {
        TObjectFormatForm form(pictures, records);
        EXPECT_EQ(form.FormatLbl->Caption(), "Graphic formats: PNG (1), metafile (1)");
        EXPECT_FALSE(form.PixelsLbl->Visible());
    }
}

TEST_F(PictureFormatFormTest, TheCommandIsOneUndoStepAndCancelChangesNothing) {
    TDoc& doc = OpenPictures({{1440, 720}, {1440, 720}});
    const size_t before = UndoList(doc).size();
    // The same edit is made twice, first cancelled and then confirmed, so the two outcomes differ
    // by the button alone.
    Script([](TObjectFormatForm& f) { f.HScaleEdt->SetText("300"); }, kDlgCancel);
    EXPECT_FALSE(RunFormatPictureCommand(doc));
    EXPECT_EQ(UndoList(doc).size(), before);
    Script([](TObjectFormatForm& f) { f.HScaleEdt->SetText("300"); });
    ASSERT_TRUE(RunFormatPictureCommand(doc));
    // Two pictures are changed, yet the undo list grows by one.
    EXPECT_EQ(UndoList(doc).size(), before + 1);
    // The pictures are looked up again after the command and again after Undo, so no pointer is
    // held across a change to the document.
    for (TDocObject* p : Pictures())
        EXPECT_EQ(p->HorizontalScale, 300);
    Undo(doc);
    for (TDocObject* p : Pictures())
        EXPECT_EQ(p->HorizontalScale, 100);
}

// A plain function without options or dialogs, so it needs no fixture. The values cover zero, both
// sides of the first separator (999 and 1000) and a number with two separators.
TEST(PictureFormatText, ThousandsSeparators) {
    EXPECT_EQ(WithThousandsSeparators(0), "0");
    EXPECT_EQ(WithThousandsSeparators(999), "999");
    EXPECT_EQ(WithThousandsSeparators(1000), "1,000");
    EXPECT_EQ(WithThousandsSeparators(1234567), "1,234,567");
}

} // namespace
