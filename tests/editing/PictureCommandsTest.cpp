/*
 * Writes small generated pictures to disk, loads them into a document and checks the resulting
 * objects, scales, messages and undo entries. The helpers encode a bitmap as PNG, JPEG, GIF or BMP
 * bytes, the fixture stores them under a chosen name, and LoadPictureFile reads them back with a
 * given type and flags. Some tests let the loader insert the picture; the colour test loads first
 * and writes the object records into the paragraph by hand. Commands then run on the selected
 * pictures and are undone.
 */
#include "editing/PictureCommands.h"

#include "document/DocObjects.h"
#include "editing/ObjectMemory.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/Gif.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/Png.h"
#include "foundation/ui/MessageBoxes.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// A w × h bitmap of `colors` distinct colours in vertical stripes, or of
// smoothly varying colours (a photograph) when colors is 0.
TBitmap Pattern(int32_t w, int32_t h, int32_t colors) {
    TBitmap b(w, h, TPixelFormat::pf24bit);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = b.ScanLine(y) + x * 3;
            if (colors > 0) {
                // Gives stripe numbers from 0 to colors - 1. With w = 24 and 12 colours each
                // stripe is two pixels wide, and x = 23 gives 23 * 12 / 24 = 11. The width must be
                // at least the number of colours, or some stripes never appear.
                const int32_t k = x * colors / w;
                // The product fits a byte up to stripe 12; the 12-colour picture reaches 11 * 20 =
                // 220, so its stripes stay distinct.
                p[0] = static_cast<uint8_t>(k * 20);
                p[1] = static_cast<uint8_t>(255 - k * 20);
                p[2] = static_cast<uint8_t>(k * 7);
            } else {
                // Red and blue bytes aside, the three channels follow x, y and their sum, so
                // neighbouring pixels differ slightly and the picture has far more than 16
                // colours.
                p[0] = static_cast<uint8_t>(x * 255 / w);
                p[1] = static_cast<uint8_t>(y * 255 / h);
                p[2] = static_cast<uint8_t>((x + y) * 127 / (w + h));
            }
        }
    return b;
}

TBytes PngOf(const TBitmap& b) {
    TPNGImage png;
    png.Assign(b);
    TBytes out;
    png.SaveToStream(out);
    return out;
}
TBytes JpegOf(const TBitmap& b) {
    TJpegImage jpeg;
    jpeg.Assign(b);
    TBytes out;
    jpeg.SaveToStream(out);
    return out;
}
TBytes GifOf(const TBitmap& b) {
    TBitmap palette(b);
    // GIF stores palette indexes, so a 24-bit bitmap is first brought to a palette of its own
    // colours. This is done on a copy, which leaves the caller's bitmap usable for other formats.
    ReduceBitmapToExactPalette(palette);
    TGIFImage gif;
    gif.Assign(palette);
    TBytes out;
    gif.SaveToStream(out);
    return out;
}
TBytes BmpOf(const TBitmap& b) {
    TBitmap copy(b);
    TBytes out;
    copy.SaveToStream(out);
    return out;
}

class PictureCommandsTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        m_folder = std::filesystem::path(testing::TempDir()) /
                   // The process too: tests run side by side, and a sanitizer
                   // build gives each the same heap addresses.
                   ("pictures-" + std::to_string(::getpid()) + "-" +
                    std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_folder);
        // The message list is shared between tests, and the checks below count its entries.
        ClearShownMessages();
    }
    void TearDown() override {
        std::filesystem::remove_all(m_folder);
        ResetPictureCommandHooks();
        EditingTest::TearDown();
    }
    std::string Write(const std::string& name, const TBytes& bytes) {
        const std::string path = (m_folder / name).string();
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before a caller loads the path. Binary mode keeps them unchanged.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The handles of the picture items of paragraph p, in text order.
    std::vector<uint32_t> PictureItems(int32_t p) {
        std::vector<uint32_t> out;
        // An element's value is taken as an object handle only after it proves to be a picture
        // item; text and other items are passed over.
        TStreamWalker walker(m_doc->Par(p).Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kItemPicture)
                out.push_back(e.Value);
        return out;
    }
    int32_t ObjectCount() {
        int32_t n = 0;
        // Handles start at 1 and a slot may be empty, so the filled slots are counted instead of
        // relying on End.
        for (uint32_t h = 1; h < m_doc->Objects.End(); ++h)
            n += m_doc->Objects.Get(h) ? 1 : 0;
        return n;
    }

    std::filesystem::path m_folder;
};

TEST_F(PictureCommandsTest, TheSignatureChoosesTheDecoder) {
    BuildFromScript("par\ntext \"x\"\n");
    const TBitmap picture = Pattern(6, 4, 3);
    struct Case {
        std::string Name;
        TBytes Bytes;
        uint8_t Type;
        uint8_t Kind;
        const char* Why;
    };
    // The expected kind follows the bytes, whatever the name or the given type says. PNG and JPEG
    // keep their own format, while GIF and BMP data are converted to PNG.
    for (const Case& c : std::vector<Case>{
             {"photo.jpg", PngOf(picture), kPictureDetect, kImagePng, "a PNG named as a JPEG"},
             {"x.png", JpegOf(picture), kPictureDetect, kImageJpeg, "a JPEG named as a PNG"},
             {"anim.bmp", GifOf(picture), kPictureDetect, kImagePng, "a GIF named as a bitmap, kept as PNG"},
             {"plain.bmp", BmpOf(picture), kPictureDetect, kImagePng, "a bitmap, kept as PNG"},
             {"given.png", JpegOf(picture), kPicturePng, kImageJpeg, "the signature outranks the given type"}}) {
        SCOPED_TRACE(c.Why);
        TDocPicture* loaded = LoadPictureFile(*m_doc, Write(c.Name, c.Bytes), c.Type, kLoadSilent);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Picture->Kind, c.Kind);
        EXPECT_EQ(loaded->Width, m_doc->PixelsToTwips(6));
        EXPECT_EQ(loaded->Height, m_doc->PixelsToTwips(4));
        EXPECT_FALSE(loaded->Picture->Released()) << "decoded and held";
    }
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(PictureCommandsTest, WhatNoDecoderReadsIsRefusedWithItsMessage) {
    BuildFromScript("par\ntext \"x\"\n");
    TBytes damagedPng = PngOf(Pattern(6, 4, 3));
    // Thirty bytes keep the 8-byte signature and the header's width and height but end inside the
    // header chunk's checksum. The file is recognised as a PNG and then fails to decode.
    damagedPng.resize(30);
    struct Case {
        std::string Name;
        TBytes Bytes;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"notes.png", TBytes{'J', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '.'}, "text named as a PNG"},
             {"cut.png", damagedPng, "a PNG cut short"},
             {"noise.tga", TBytes(40, 0x5A), "bytes with no signature, tried only as their extension says"},
             {"empty.gif", TBytes{}, "an empty file"}}) {
        SCOPED_TRACE(c.Why);
        ClearShownMessages();
        // Counted before the load, so an object created for a picture that then fails to decode
        // would show up as a difference.
        const int32_t before = ObjectCount();
        const std::string path = Write(c.Name, c.Bytes);
        EXPECT_EQ(LoadPictureFile(*m_doc, path, kPictureDetect, 0), nullptr);
        ASSERT_EQ(ShownMessages().size(), 1u);
        EXPECT_EQ(ShownMessages()[0].Text, "Error opening picture \"" + path + "\".");
        EXPECT_EQ(ObjectCount(), before) << "no object is left behind";
    }

    ClearShownMessages();
    const std::string missing = (m_folder / "missing.png").string();
    // A file that cannot be opened gets a different message from one that opens but cannot be
    // decoded.
    EXPECT_EQ(LoadPictureFile(*m_doc, missing, kPictureDetect, 0), nullptr);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].Text, "Cannot open file \"" + missing + "\".");

    ClearShownMessages();
    EXPECT_EQ(LoadPictureFile(*m_doc, missing, kPictureDetect, kLoadSilent), nullptr);
    EXPECT_TRUE(ShownMessages().empty()) << "silent";
}

TEST_F(PictureCommandsTest, AnUndecodedPngTakesItsSizeFromItsHeader) {
    BuildFromScript("par\ntext \"x\"\n");
    // With this flag the picture stays undecoded, so its size has to come from the width and
    // height in the PNG header. The sides differ, 7 by 3, so exchanging them would be noticed.
    TDocPicture* loaded =
        LoadPictureFile(*m_doc, Write("a.png", PngOf(Pattern(7, 3, 2))), kPictureDetect, kLoadKeepReleased);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Picture->Released());
    EXPECT_EQ(loaded->Width, m_doc->PixelsToTwips(7));
    EXPECT_EQ(loaded->Height, m_doc->PixelsToTwips(3));
}

TEST_F(PictureCommandsTest, FittingUsesOneScaleAndNeverEnlarges) {
    // A 6-inch text width on a Letter page with one-inch top and bottom margins.
    BuildFromScript("par\ntext \"x\"\nfinal width=12240 height=15840 left=1800 right=1800 top=1440 bottom=1440\n");
    struct Case {
        int32_t Width, Height, Scale;
        const char* Why;
    };
    // The text area is 12240 - 3600 = 8640 wide and 15840 - 2880 = 12960 high, and the smaller
    // percentage wins. The first picture is 45000 wide: 8640 * 100 / 45000 = 19.2, so 19. The
    // second is 45000 high: 12960 * 100 / 45000 = 28.8, rounded to 29, below the 96 its width
    // would allow. The third would fit at more than 100 and is held there.
    for (const Case& c : std::vector<Case>{{3000 * 15, 2000 * 15, 19, "3000 x 2000 pixels: the width decides"},
                                           {600 * 15, 3000 * 15, 29, "a tall picture: the height decides (MulDiv rounds)"},
                                           {100 * 15, 80 * 15, 100, "a small picture stays at 100"}}) {
        SCOPED_TRACE(c.Why);
        TDocPicture picture(*m_doc);
        picture.Width = c.Width;
        picture.Height = c.Height;
        FitObjectToPage(*m_doc, picture);
        EXPECT_EQ(picture.HorizontalScale, c.Scale);
        EXPECT_EQ(picture.VerticalScale, c.Scale);
    }
}

TEST_F(PictureCommandsTest, InsertingReplacesEveryRangeInOneUndo) {
    BuildFromScript("par\ntext \"aaa bbb ccc\"\n");
    Select(0, 0, 0, 3);
    // Adds to the selection instead of replacing it, so each of the three words ends up as a range
    // of its own.
    m_doc->SetSelection(0, 4, TDoc::kSelAdd, 7, 0);
    m_doc->SetSelection(0, 8, TDoc::kSelAdd, 11, 0);
    ASSERT_EQ(m_doc->Selection.Count(), 3);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    const size_t undo = UndoCount();

    TDocPicture* picture =
        LoadPictureFile(*m_doc, Write("p.png", PngOf(Pattern(4, 4, 2))), kPictureDetect, kLoadFitAndInsert);
    ASSERT_NE(picture, nullptr);
    // Each word becomes a single picture character, and the spaces between the ranges stay.
    EXPECT_EQ(Text(*m_doc, 0), "\x0A \x0A \x0A");
    const std::vector<uint32_t> items = PictureItems(0);
    ASSERT_EQ(items.size(), 3u);
    // Every range needs an object of its own; a shared handle would make formatting one picture
    // change the others.
    EXPECT_NE(items[0], items[1]);
    EXPECT_NE(items[1], items[2]);
    EXPECT_EQ(m_doc->Objects.Get(items[2]), picture) << "the last range gets the loaded picture";
    EXPECT_EQ(UndoCount(), undo + 1);

    Undo(*m_doc);
    EXPECT_EQ(SnapshotOf(*m_doc), before);
}

TEST_F(PictureCommandsTest, InsertingAtTheCaret) {
    BuildFromScript("par\ntext \"ab\"\n", {.Caret = TCaretAt{0, 1}});
    ASSERT_NE(LoadPictureFile(*m_doc, Write("p.gif", GifOf(Pattern(4, 4, 2))), kPictureDetect, kLoadFitAndInsert),
              nullptr);
    // The literal is split because a hex escape takes in all following hex digits, and b is one.
    EXPECT_EQ(Text(*m_doc, 0), "a\x0A" "b");
    EXPECT_EQ(UndoList(*m_doc).back()->NameIndex, 17) << "insert picture";
}

TEST_F(PictureCommandsTest, ReducingColours) {
    BuildFromScript("par\ntext \"ab\"\n");
    // Two pictures in the text: one of 12 colours, one photograph.
    TDocPicture* twelve = LoadPictureFile(*m_doc, Write("twelve.png", PngOf(Pattern(24, 8, 12))), kPictureDetect, 0);
    TDocPicture* photo = LoadPictureFile(*m_doc, Write("photo.png", PngOf(Pattern(64, 48, 0))), kPictureDetect, 0);
    ASSERT_NE(twelve, nullptr);
    ASSERT_NE(photo, nullptr);
    ASSERT_EQ(twelve->Picture->CountColors(), 12);
    ASSERT_GT(photo->Picture->CountColors(), 16);
    uint32_t twelveHandle = 0, photoHandle = 0;
    // The loader returns pointers but a stream record needs a handle, so the object table is
    // searched for both.
    for (uint32_t h = 1; h < m_doc->Objects.End(); ++h) {
        twelveHandle = m_doc->Objects.Get(h) == twelve ? h : twelveHandle;
        photoHandle = m_doc->Objects.Get(h) == photo ? h : photoHandle;
    }
    TMemory stream;
    AppendObjectRecord(stream, kItemPicture, twelveHandle);
    AppendObjectRecord(stream, kItemPicture, photoHandle);
    // The hand-built stream replaces the whole paragraph, so it has to supply the paragraph end as
    // well.
    AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
    m_doc->Par(0).SetStream(stream.Data(), stream.Size());
    // SetStream changes the content without any command, so the layout is brought up to date here.
    m_doc->RelayoutAll();

    Select(0, 0, 0, 1);
    // The picture already has fewer colours than the 16 this reduction allows, so the command must
    // do nothing and commit no operation.
    ExecuteCommand(*m_doc, TReducePictureColorsArgs{3});
    EXPECT_FALSE(m_doc->Flag(kFlagOperationCommitted)) << "a 12-colour picture is left alone";
    EXPECT_EQ(twelve->Picture->ColorCount, 12);

    Select(0, 0, 0, 2);
    // The address of the image is kept to show that the command puts a new image in place, and
    // that Undo brings back the same object, not a rebuilt copy.
    TDocObjectImage* original = photo->Picture.get();
    ExecuteCommand(*m_doc, TReducePictureColorsArgs{3});
    EXPECT_TRUE(m_doc->Flag(kFlagOperationCommitted));
    EXPECT_NE(photo->Picture.get(), original);
    EXPECT_EQ(photo->Picture->Kind, kImagePng);
    // Clearing the stored count makes CountColors work from the pixels again.
    photo->Picture->ColorCount = 0;
    EXPECT_LE(photo->Picture->CountColors(), 16);
    // More than two colours shows that the photograph was not reduced to two tones.
    EXPECT_GT(photo->Picture->CountColors(), 2);

    Undo(*m_doc);
    EXPECT_EQ(photo->Picture.get(), original);
}

TEST_F(PictureCommandsTest, FormatPicturesIsUndoneExactly) {
    BuildFromScript("par\ntext \"ab\"\n", {.Caret = TCaretAt{0, 1}});
    TDocPicture* picture =
        LoadPictureFile(*m_doc, Write("p.png", PngOf(Pattern(4, 4, 2))), kPictureDetect, kLoadFitAndInsert);
    ASSERT_NE(picture, nullptr);
    // Taken after the insertion, so it includes the scale chosen by fitting.
    const TObjectDisplayFormat before = DisplayFormatOf(*picture);
    Select(0, 1, 0, 2);
    TObjectDisplayFormat scaled = before;
    // The two scales differ, so exchanging or sharing them would fail the comparison.
    scaled.HorizontalScale = 50;
    scaled.VerticalScale = 30;
    // The command receives a pointer to this vector, which therefore has to live until the call
    // returns.
    const std::vector<TObjectDisplayFormat> formats{scaled};
    ExecuteCommand(*m_doc, TFormatPicturesArgs{&formats, nullptr});
    EXPECT_EQ(DisplayFormatOf(*picture), scaled);
    Undo(*m_doc);
    EXPECT_EQ(DisplayFormatOf(*picture), before);

    const size_t undo = UndoCount();
    const std::vector<TObjectDisplayFormat> same{before};
    ExecuteCommand(*m_doc, TFormatPicturesArgs{&same, nullptr});
    EXPECT_EQ(UndoCount(), undo) << "an unchanged format leaves no undo entry";
}

} // namespace
