/*
 * Checks the accounting of decoded picture memory as objects are added, copied, deleted and given
 * another image, and the undo and redo of the object steps. Pictures are made as PNG data, decoded
 * if the case asks for it, and handed to the document, which answers with a handle. A decoded
 * picture counts width times height times 3 bytes, so 10 by 10 pixels make 300, and a released one
 * counts nothing. The expected totals rest on that formula.
 */
#include "editing/ObjectMemory.h"
#include "editing/ObjectSteps.h"

#include "document/DocObjects.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/support/PictureSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The picture memory keeps its total across tests; each case works with the
// difference and a limit of its own, restored afterwards.
class ObjectMemoryTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        BuildFromScript("par\ntext \"x\"\n");
        m_limit = PictureMemory().Limit();
    }
    void TearDown() override {
        PictureMemory().SetLimit(m_limit);
        EditingTest::TearDown();
    }

    // A picture of the document, decoded unless asked not to be.
    std::unique_ptr<TDocObject> Picture(int32_t w, int32_t h, bool decoded = true) {
        auto picture = std::make_unique<TDocPicture>(*m_doc);
        // The object's size is 15 units for each pixel, so 10 by 10 pixels become 150 by 150. The
        // memory cost does not come from these fields but from the decoded pixels.
        picture->Width = w * 15;
        picture->Height = h * 15;
        picture->Picture->Kind = kImagePng;
        const std::vector<uint8_t> bytes = PngBytes(w, h);
        picture->Picture->StoreData(bytes.data(), bytes.size());
        if (decoded)
            picture->Picture->SetReleased(false);
        return picture;
    }
    TDocObject& Get(TObjectHandle h) { return *m_doc->Objects.Get(h); }

    int64_t m_limit = 0;
};

TEST_F(ObjectMemoryTest, AddingOverTheLimitKeepsTheObjectButReleasesIt) {
    const int64_t before = PictureMemory().Total();
    // The limit leaves room for exactly 300 more bytes. The first picture fills it to the last
    // byte and may stay decoded; the second would bring 4 * 4 * 3 = 48 more, so it is released and
    // the total stays at 300.
    PictureMemory().SetLimit(before + 10 * 10 * 3);
    const TObjectHandle fits = AddObject(*m_doc, Picture(10, 10));
    EXPECT_FALSE(Get(fits).Picture->Released());
    EXPECT_EQ(PictureMemory().Total(), before + 300);

    const TObjectHandle over = AddObject(*m_doc, Picture(4, 4));
    ASSERT_NE(m_doc->Objects.Get(over), nullptr) << "registered all the same";
    EXPECT_TRUE(Get(over).Picture->Released());
    EXPECT_EQ(PictureMemory().Total(), before + 300);
}

TEST_F(ObjectMemoryTest, CopyLeavesSourceAndCopyReleased) {
    const int64_t before = PictureMemory().Total();
    const TObjectHandle source = AddObject(*m_doc, Picture(10, 10));
    Get(source).HorizontalScale = 40;
    Get(source).UniformScale = 1;
    EXPECT_EQ(PictureMemory().Total(), before + 300);

    const TObjectHandle copy = CopyObject(*m_doc, Get(source));
    EXPECT_TRUE(Get(source).Picture->Released());
    EXPECT_TRUE(Get(copy).Picture->Released());
    EXPECT_EQ(PictureMemory().Total(), before) << "the source's cost is given back";
    EXPECT_EQ(DisplayFormatOf(Get(copy)), DisplayFormatOf(Get(source)));
    EXPECT_NE(Get(copy).Picture->DataFileName(), Get(source).Picture->DataFileName())
        << "each image owns a file of its own";

    // Freeing the source must leave the copy's picture readable.
    DeleteObject(*m_doc, source);
    // The copy was released by the copying, so its bitmap has to be decoded anew here, from data
    // that must have survived the deletion of the source.
    Get(copy).Picture->SetReleased(false);
    ASSERT_NE(Get(copy).Picture->LoadedBitmap(), nullptr);
    EXPECT_EQ(Get(copy).Picture->LoadedBitmap()->Width(), 10);
}

TEST_F(ObjectMemoryTest, DeletingGivesBackOnlyWhatWasCounted) {
    const int64_t before = PictureMemory().Total();
    const TObjectHandle released = AddObject(*m_doc, Picture(10, 10, false));
    const TObjectHandle decoded = AddObject(*m_doc, Picture(10, 10));
    EXPECT_EQ(PictureMemory().Total(), before + 300);
    DeleteObject(*m_doc, released);
    EXPECT_EQ(PictureMemory().Total(), before + 300) << "a released picture held nothing";
    EXPECT_EQ(m_doc->Objects.Get(released), nullptr);
    DeleteObject(*m_doc, decoded);
    EXPECT_EQ(PictureMemory().Total(), before);
}

TEST_F(ObjectMemoryTest, LeastUsedPicture) {
    EXPECT_EQ(LeastUsedPicture(*m_doc, nullptr), nullptr) << "no objects";
    const TObjectHandle only = AddObject(*m_doc, Picture(4, 4));
    // The second argument is left out of the search. The only decoded picture is skipped here, so
    // no candidate remains and the result is null.
    EXPECT_EQ(LeastUsedPicture(*m_doc, &Get(only)), nullptr) << "nothing decoded besides skip";
    const TObjectHandle released = AddObject(*m_doc, Picture(4, 4, false));
    EXPECT_EQ(LeastUsedPicture(*m_doc, &Get(only)), nullptr) << "a released picture is no candidate";
    const TObjectHandle later = AddObject(*m_doc, Picture(4, 4));
    EXPECT_EQ(LeastUsedPicture(*m_doc, nullptr), &Get(later)) << "equal counts: the later one";
    (void)released;
}

TEST_F(ObjectMemoryTest, FormatStepSwapsAllDisplayValues) {
    const TObjectHandle h = AddObject(*m_doc, Picture(4, 4, false));
    TDocObject& object = Get(h);
    const TObjectDisplayFormat before = DisplayFormatOf(object);
    TFormatObjOperation step(*m_doc, 0, object);
    step.Values = {900, 600, 55, 45, 0, 1, 70};
    step.Redo();
    EXPECT_EQ(DisplayFormatOf(object), (TObjectDisplayFormat{900, 600, 55, 45, 0, 1, 70}));
    step.Undo();
    EXPECT_EQ(DisplayFormatOf(object), before) << "width, height and scales restored exactly";
}

TEST_F(ObjectMemoryTest, ImageStepSwapsThePictureAndCountsIt) {
    const int64_t before = PictureMemory().Total();
    const TObjectHandle h = AddObject(*m_doc, Picture(10, 10));
    TDocObject& object = Get(h);
    // Plain pointers, kept to tell which image the object holds after each swap. The step owns
    // whichever of the two is not in the object, so both stay valid as long as the step lives.
    TDocObjectImage* old = object.Picture.get();
    auto image = std::make_unique<TDocObjectImage>(object);
    image->Kind = kImagePng;
    const std::vector<uint8_t> bytes = PngBytes(2, 2);
    image->StoreData(bytes.data(), bytes.size());
    image->SetReleased(false);
    TDocObjectImage* fresh = image.get();
    // The new image counts from the moment it is decoded, before it is put into the object: 300
    // for the old one and 2 * 2 * 3 = 12 for the new.
    EXPECT_EQ(PictureMemory().Total(), before + 300 + 12);

    TChangeObjImageOperation step(*m_doc, 0, std::move(image), object);
    step.Redo();
    EXPECT_EQ(object.Picture.get(), fresh);
    EXPECT_TRUE(old->Released()) << "the picture put aside is released";
    EXPECT_EQ(PictureMemory().Total(), before + 12);
    step.Undo();
    EXPECT_EQ(object.Picture.get(), old);
    EXPECT_TRUE(fresh->Released());
}

} // namespace
