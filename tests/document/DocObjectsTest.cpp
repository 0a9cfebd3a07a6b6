/*
 * Exercises pictures embedded in a document: how their bytes are kept in data files, decoded on
 * demand, scaled, dimmed, drawn, and dropped again under memory limits. A small pattern with known
 * pixel colours is encoded as PNG, JPEG or metafile, stored in a picture object and drawn into a
 * white image, whose pixels are then compared with the pattern. A picture is either released, with
 * its bytes in the data file only, or loaded and counted in the shared PictureMemory; drawing and
 * counting colours load it when needed. That memory, the options and the folder caches are global
 * state, so the fixture sets them before a test and puts them back after it.
 */
#include "document/DocObjects.h"

#include "document/Document.h"
#include "document/FormatServices.h"
#include "foundation/base/Errors.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/MetafilePicture.h"
#include "foundation/pictures/Png.h"
#include "foundation/pictures/Resample.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "platform/DeviceContext.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// The pattern has 48 pixels, so it costs 48 * 3 = 144 bytes when loaded, the figure behind the
// limits and budgets below.
constexpr int32_t kW = 8;
constexpr int32_t kH = 6;
constexpr uint32_t kWhite = 0xFFFFFF;

// Each pixel of the 8 × 6 pattern has a colour of its own, which makes the colour count 48 and
// reveals a shifted or mirrored drawing. In larger bitmaps the products wrap at 256, which does no
// harm as long as the expected values come from this function too.
uint32_t PatternColor(int32_t x, int32_t y) { return ColorValue(uint8_t(x * 30), uint8_t(y * 40), 200); }

TBitmap PatternBitmap(int32_t w = kW, int32_t h = kH) {
    TBitmap b(w, h, TPixelFormat::pf24bit);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = PatternColor(x, y);
            // A 24-bit row stores the colour's lowest byte first, so the value is split in that
            // order.
            row[x * 3] = uint8_t(c);
            row[x * 3 + 1] = uint8_t(c >> 8);
            row[x * 3 + 2] = uint8_t(c >> 16);
        }
    }
    return b;
}

TBytes PngBytes(int32_t w = kW, int32_t h = kH) {
    TPNGImage png;
    png.Assign(PatternBitmap(w, h));
    TBytes out;
    png.SaveToStream(out);
    return out;
}

// JPEG is lossy, so these bytes serve the tests of cost, size and damage, and no test compares
// their pixels with the pattern.
TBytes JpegBytes() {
    TJpegImage jpeg;
    jpeg.Assign(PatternBitmap());
    TBytes out;
    jpeg.SaveToStream(out);
    return out;
}

TBytes MetafileBytes() { return BitmapToEnhMetafile(PatternBitmap()).Bytes(); }

// Gives an empty result for a file that cannot be opened, so a comparison with the expected bytes
// fails rather than throws.
TBytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& name) { return std::ifstream(name).good(); }

// Counts "." and ".." as well, and for /proc/self/fd also the descriptor that opendir itself
// holds. The number is therefore only good for comparison with another count of the same folder. A
// folder that cannot be opened counts 0.
int CountEntries(const std::string& folder) {
    int n = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (readdir(dir))
            ++n;
        closedir(dir);
    }
    return n;
}

uint32_t Rgb(const platform::TImage& image, int32_t x, int32_t y) { return image.Pixel(x, y) & 0xFFFFFF; }

// Data files go to a private temporary folder, so that tests running at the
// same time neither count nor delete each other's files.
class DocObjectsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "quillane-objects-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so the folder's name can be
        // taken from pattern only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // An optional tells a variable that was not set from one set to an empty string, so that
        // TearDown can restore either state.
        if (const char* old = getenv("XDG_CACHE_HOME"))
            m_oldCache = old;
        setenv("XDG_CACHE_HOME", m_root.c_str(), 1);
        // Must follow the change of the environment: a folder name remembered from an earlier test
        // would send the data files somewhere else.
        ResetFolderCaches();
        ResetDocShellServices();
        // The limit belongs to the shared picture memory, and some tests lower it to 0. It is kept
        // here so that TearDown can put it back for the tests that follow.
        m_limit = PictureMemory().Limit();
        PictureDisplay() = {};
        Options().PicPlchld = false;
        FormatServices().TakeOverPictureFile = false;
    }
    void TearDown() override {
        PictureMemory().SetLimit(m_limit);
        PictureDisplay() = {};
        Options().PicPlchld = false;
        FormatServices().TakeOverPictureFile = false;
        ResetDocShellServices();
        if (m_oldCache)
            setenv("XDG_CACHE_HOME", m_oldCache->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        // Comes after the variable is restored, so that no later test is given the folder deleted
        // below.
        ResetFolderCaches();
        std::error_code ec;
        // With an error code the removal does not throw, so a leftover file cannot keep the base
        // class from tearing down.
        std::filesystem::remove_all(m_root, ec);
        SharedServicesTest::TearDown();
    }

    // A picture of the pattern at its own size (15 twips a pixel at 96 dpi).
    static std::unique_ptr<TDocPicture> MakePicture(TDoc& doc, uint8_t kind, const TBytes& bytes,
                                                    int32_t w = kW, int32_t h = kH) {
        // The width and height given are the object's size in pixels, not the bitmap's. Passing a
        // size other than that of the encoded bytes is how the tests ask for scaling. The document
        // must outlive the picture, so the tests declare it first.
        auto picture = std::make_unique<TDocPicture>(doc);
        picture->Width = w * 15;
        picture->Height = h * 15;
        picture->Picture->Kind = kind;
        // StoreData only writes the data file, and the picture stays released until something
        // loads it.
        picture->Picture->StoreData(bytes.data(), bytes.size());
        return picture;
    }

    // Draws the object at (2, 2) into a white 20 × 16 image.
    static platform::TImage DrawOnWhite(TDocObject& object, uint32_t flags = 0, int32_t par = 0,
                                        platform::TRect target = {2, 2, 2 + kW, 2 + kH}) {
        platform::TImage image(20, 16, platform::TImageFormat::Argb32);
        image.Fill(0xFFFFFFFF);
        auto dc = platform::CreateMemoryDC(&image);
        // The last value is the paragraph the object is drawn for, which decides whether it
        // appears dimmed. The right and bottom of the target are exclusive: {2, 2, 10, 8} covers
        // exactly 8 × 6 pixels.
        object.Draw({&object, dc.get(), target, flags, par});
        return image;
    }

    // Demands an exact match of each pixel, so it suits only drawings that neither resample nor
    // dim the picture.
    static bool ShowsPattern(const platform::TImage& image, int32_t left = 2, int32_t top = 2) {
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (Rgb(image, left + x, top + y) != PatternColor(x, y))
                    return false;
        return true;
    }

    static bool AllWhite(const platform::TImage& image) {
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x)
                if (Rgb(image, x, y) != kWhite)
                    return false;
        return true;
    }

    int64_t m_limit = 0;
    std::string m_root;
    std::optional<std::string> m_oldCache;
};

// --- Data files ------------------------------------------------------------------

TEST_F(DocObjectsTest, DataFileLivesInTheTempFolderAndGoesWithTheImage) {
    TDoc doc(THeadless::Yes);
    const TBytes bytes = PngBytes();
    std::string name;
    {
        auto picture = MakePicture(doc, kImagePng, bytes);
        name = picture->Picture->DataFileName();
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        EXPECT_EQ(name.rfind(GetTempFolder() + "~Qul", 0), 0u) << name;
        EXPECT_EQ(ReadFile(name), bytes);
        EXPECT_TRUE(picture->Picture->Released()) << "stored data is not decoded until needed";
    }
    EXPECT_FALSE(FileExists(name));
}

TEST_F(DocObjectsTest, SourceFileIsCopiedUnlessTakenOver) {
    TDoc doc(THeadless::Yes);
    const TBytes bytes = PngBytes();
    const std::string source = MakeTempFileNameOfKind(0);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // StoreData reads it.
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    // The order matters: copying leaves the source in place for the second round, which takes it
    // over and deletes it with the picture.
    for (bool takeOver : {false, true}) {
        SCOPED_TRACE(takeOver ? "taken over" : "copied");
        FormatServices().TakeOverPictureFile = takeOver;
        std::string name;
        {
            TDocPicture picture(doc);
            picture.Picture->Kind = kImagePng;
            picture.Picture->StoreData(source);
            name = picture.Picture->DataFileName();
            EXPECT_EQ(name == source, takeOver);
            EXPECT_EQ(ReadFile(name), bytes);
        }
        EXPECT_FALSE(FileExists(name));
        EXPECT_EQ(FileExists(source), !takeOver) << "a taken-over file is deleted like any data file";
    }
}

TEST_F(DocObjectsTest, StoringAgainReplacesTheOldDataAndItsFile) {
    TDoc doc(THeadless::Yes);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    const std::string first = picture->Picture->DataFileName();
    // Loads the old picture and has its colours counted, so that there is a bitmap, a memory cost
    // and a cached count for the second StoreData to discard.
    picture->Picture->SetReleased(false);
    ASSERT_EQ(picture->Picture->CountColors(), kW * kH);

    // A 4 × 4 pattern has 16 colours, which tells its count from the 48 of the first picture.
    const TBytes other = PngBytes(4, 4);
    picture->Picture->StoreData(other.data(), other.size());
    EXPECT_FALSE(FileExists(first)) << "the old data file would be left behind";
    EXPECT_TRUE(picture->Picture->Released()) << "the old picture would still be shown";
    EXPECT_EQ(PictureMemory().Total(), 0);
    EXPECT_EQ(picture->Picture->CountColors(), 16) << "the old colour count would be kept";
}

TEST_F(DocObjectsTest, UnreadableSourceRaisesTheFileErrorAndLeavesNoFile) {
    TDoc doc(THeadless::Yes);
    TDocPicture picture(doc);
    // Counted beforehand, so that a half-made copy left behind by the failed call would show as an
    // extra entry.
    const int before = CountEntries(GetTempFolder());
    const std::string missing = GetTempFolder() + "no-such-picture.png";
    try {
        picture.Picture->StoreData(missing);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.FileName, missing);
        EXPECT_FALSE(e.Writing);
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\".");
    }
    EXPECT_EQ(CountEntries(GetTempFolder()), before);
    EXPECT_TRUE(picture.Picture->DataFileName().empty());
}

// Thousands of pictures must not hold thousands of open files.
TEST_F(DocObjectsTest, LoadedPicturesKeepNoFilesOpen) {
    TDoc doc(THeadless::Yes);
    const TBytes bytes = PngBytes();
    // The process's one hold on the temporary folder is not the pictures'.
    GetTempFolder();
    const int before = CountEntries("/proc/self/fd");
    std::vector<std::unique_ptr<TDocPicture>> pictures;
    for (int i = 0; i < 300; ++i) {
        pictures.push_back(MakePicture(doc, kImagePng, bytes));
        // Setting released to false loads the picture from its data file. The file must be closed
        // again afterwards, although all the pictures stay alive in the vector.
        pictures.back()->Picture->SetReleased(false);
        ASSERT_FALSE(pictures.back()->Picture->Released());
    }
    EXPECT_EQ(CountEntries("/proc/self/fd"), before);
}

// --- Loading and releasing ---------------------------------------------------------

TEST_F(DocObjectsTest, LoadingCountsTheMemoryCostByKind) {
    struct Case { uint8_t Kind; TBytes Bytes; int64_t Cost; const char* Why; };
    const TBytes metafile = MetafileBytes();
    // The 8 × 6 pattern costs 144 bytes in both bitmap formats, whatever the length of the encoded
    // data. A metafile is kept as its records and so costs their length.
    for (const Case& c : std::vector<Case>{
             {kImagePng, PngBytes(), kW * kH * 3, "PNG: three bytes a pixel"},
             {kImageJpeg, JpegBytes(), kW * kH * 3, "JPEG: three bytes a pixel"},
             {kImageMetafile, metafile, int64_t(metafile.size()), "metafile: its bytes"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc(THeadless::Yes);
        // Totals are compared with this starting value, so the checks hold whatever the shared
        // memory already counts.
        const int64_t base = PictureMemory().Total();
        {
            auto picture = MakePicture(doc, c.Kind, c.Bytes);
            TDocObjectImage& image = *picture->Picture;
            image.SetReleased(false);
            ASSERT_FALSE(image.Released());
            EXPECT_EQ(image.MemoryCost(), c.Cost);
            EXPECT_EQ(PictureMemory().Total(), base + c.Cost);
            EXPECT_EQ(image.Metafile() != nullptr, c.Kind == kImageMetafile);
            EXPECT_EQ(image.LoadedBitmap() != nullptr, c.Kind != kImageMetafile);
            image.SetReleased(false);
            EXPECT_EQ(PictureMemory().Total(), base + c.Cost) << "loading twice counts once";
            image.SetReleased(true);
            EXPECT_EQ(PictureMemory().Total(), base);
            EXPECT_EQ(image.Metafile(), nullptr);
            EXPECT_EQ(image.LoadedBitmap(), nullptr);
            // Loaded once more so that the picture is destroyed while it still counts, and its
            // destructor has to give the cost back.
            image.SetReleased(false);
        }
        EXPECT_EQ(PictureMemory().Total(), base) << "a freed picture would keep counting against the limit";
    }
}

TEST_F(DocObjectsTest, DamagedDataLeavesThePictureReleasedAndDrawsNothing) {
    struct Case { uint8_t Kind; TBytes Bytes; const char* Why; };
    TBytes truncated = PngBytes();
    truncated.resize(truncated.size() / 2);
    TBytes badJpeg = JpegBytes();
    // The first two bytes, the JPEG start marker, stay intact, so the data still begins like a
    // JPEG and fails further inside the decoder.
    std::fill(badJpeg.begin() + 2, badJpeg.end(), uint8_t(0x5A));
    for (const Case& c : std::vector<Case>{
             {kImagePng, truncated, "truncated PNG"},
             {kImagePng, JpegBytes(), "JPEG bytes read as PNG"},
             {kImageJpeg, badJpeg, "damaged JPEG"},
             {kImageMetafile, TBytes(40, 0xEE), "no metafile header"},
             {kImagePng, {}, "empty data file"},
             {7, PngBytes(), "unknown kind"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc(THeadless::Yes);
        auto picture = MakePicture(doc, c.Kind, c.Bytes);
        picture->Picture->SetReleased(false);
        EXPECT_TRUE(picture->Picture->Released());
        EXPECT_EQ(PictureMemory().Total(), 0);
        // Drawing tries to load the data once more. That must fail as quietly as the direct
        // attempt, with no exception and no pixel touched.
        EXPECT_TRUE(AllWhite(DrawOnWhite(*picture)));
        EXPECT_EQ(picture->Picture->CountColors(), 0);
    }
}

TEST_F(DocObjectsTest, MissingDataFileIsNotLoaded) {
    TDoc doc(THeadless::Yes);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    // The picture still knows the name of its data file, but the file is gone when the first load
    // tries to open it.
    std::remove(picture->Picture->DataFileName().c_str());
    picture->Picture->SetReleased(false);
    EXPECT_TRUE(picture->Picture->Released());
    TDocPicture empty(doc);
    empty.Picture->SetReleased(false);
    EXPECT_TRUE(empty.Picture->Released()) << "no data at all";
}

TEST_F(DocObjectsTest, ColourCountIsComputedOnceAndKeptAcrossReleases) {
    TDoc doc(THeadless::Yes);
    // With a limit of 0 any loaded picture is too much, so counting the colours has to load it and
    // release it again.
    PictureMemory().SetLimit(0);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    EXPECT_EQ(picture->Picture->CountColors(), kW * kH);
    EXPECT_TRUE(picture->Picture->Released()) << "over the limit, so released again";
    // Without the file the picture cannot be loaded again, so a right answer now can only come
    // from the stored count.
    std::remove(picture->Picture->DataFileName().c_str());
    EXPECT_EQ(picture->Picture->CountColors(), kW * kH) << "not counted again";

    auto metafile = MakePicture(doc, kImageMetafile, MetafileBytes());
    EXPECT_EQ(metafile->Picture->CountColors(), kW * kH) << "a metafile is counted as rendered";
}

TEST_F(DocObjectsTest, MetafileRenderingIsAPngAtTheObjectsPixelSize) {
    TDoc doc(THeadless::Yes);
    // The metafile was made from 8 × 6 pixels but the object measures 16 × 12, so the size of the
    // PNG shows which of the two the rendering follows.
    auto picture = MakePicture(doc, kImageMetafile, MetafileBytes(), 2 * kW, 2 * kH);
    picture->Picture->BuildPngData();
    ASSERT_FALSE(picture->Picture->PngRendering().empty());
    TPNGImage png;
    TByteReader reader(picture->Picture->PngRendering());
    png.LoadFromStream(reader);
    EXPECT_EQ(png.Width(), 2 * kW);
    EXPECT_EQ(png.Height(), 2 * kH);

    auto bitmap = MakePicture(doc, kImagePng, PngBytes());
    bitmap->Picture->BuildPngData();
    EXPECT_TRUE(bitmap->Picture->PngRendering().empty()) << "only metafiles are rendered";
}

// --- Scale ---------------------------------------------------------------------------

TEST_F(DocObjectsTest, UniformScaleAppliesTheCommonScaleBothWays) {
    TDoc doc(THeadless::Yes);
    TDocPicture picture(doc);
    picture.HorizontalScale = 50;
    picture.VerticalScale = 70;
    picture.CommonScale = 120;
    int32_t h = 0;
    int32_t v = 0;
    picture.GetScale(h, v);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(v, 70);
    // With the uniform flag set, CommonScale replaces both separate scales; it is not multiplied
    // with them, or the results would be 60 and 84.
    picture.UniformScale = 1;
    picture.GetScale(h, v);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(v, 120);
}

// --- Scaled copies -----------------------------------------------------------------------

TEST_F(DocObjectsTest, ScaledCopyIsUsedOnlyWhenTheSizeOrDimmingDemandsIt) {
    struct Case {
        uint8_t Kind;
        int32_t WidthPx, HeightPx, HScale, VScale;
        uint8_t Uniform;
        int32_t Common;
        bool Inactive;
        bool Used;
        int32_t ScaledW, ScaledH;
        const char* Why;
    };
    // The encoded picture is 8 × 6 in each case, and only the object's size and scales vary. At
    // 150 percent it becomes 12 × 9. The largest size accepted is 2048 × 1536 = 3,145,728 pixels,
    // and 2049 × 1536 is one column more. A metafile is played at any object size as long as its
    // scale is 100 percent.
    for (const Case& c : std::vector<Case>{
             {kImagePng, kW, kH, 100, 100, 0, 100, false, false, 0, 0, "own size, 100 percent: copied directly"},
             {kImagePng, kW, kH, 200, 100, 0, 100, false, true, 2 * kW, kH, "horizontal scale"},
             {kImagePng, kW, kH, 100, 100, 1, 50, false, true, kW / 2, kH / 2, "uniform common scale"},
             {kImagePng, 2 * kW, kH, 100, 100, 0, 100, false, true, 2 * kW, kH, "object size differs from the picture"},
             {kImagePng, kW, kH, 100, 100, 0, 100, true, true, kW, kH, "dimmed"},
             {kImageJpeg, kW, kH, 100, 100, 0, 100, false, false, 0, 0, "JPEG at its own size"},
             {kImageMetafile, 3 * kW, kH, 100, 100, 0, 100, false, false, 0, 0, "metafile at 100 percent is played"},
             {kImageMetafile, kW, kH, 150, 150, 0, 100, false, true, 12, 9, "scaled metafile"},
             {kImagePng, 1, kH, 100, 100, 0, 100, false, false, 0, 0, "below 2 pixels wide"},
             {kImagePng, 2049, 1536, 100, 100, 0, 100, false, false, 0, 0, "above 3,145,728 pixels"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc(THeadless::Yes);
        // Paragraph 1 belongs to the headers and footers and so is inactive here, while paragraph
        // 0 is active. Passing one or the other as the paragraph switches the dimming.
        doc.InsertParagraph(1, kStoryHeadersFooters);
        TBytes bytes = c.Kind == kImagePng ? PngBytes() : c.Kind == kImageJpeg ? JpegBytes() : MetafileBytes();
        auto picture = MakePicture(doc, c.Kind, bytes, c.WidthPx, c.HeightPx);
        picture->HorizontalScale = c.HScale;
        picture->VerticalScale = c.VScale;
        picture->UniformScale = c.Uniform;
        picture->CommonScale = c.Common;
        TDocObjectImage& image = *picture->Picture;
        // Preparing the copy needs no device context and no target, so both stay empty. The size
        // comes from the object, its scales and the zoom.
        EXPECT_EQ(image.PrepareScaledBitmap({picture.get(), nullptr, {}, 0, c.Inactive ? 1 : 0}), c.Used);
        // The picture is loaded in either case, since the direct drawing needs it as well.
        EXPECT_FALSE(image.Released());
        if (!c.Used)
            continue;
        ASSERT_NE(image.ScaledBitmap(), nullptr);
        EXPECT_EQ(image.ScaledBitmap()->Width(), c.ScaledW);
        EXPECT_EQ(image.ScaledBitmap()->Height(), c.ScaledH);
        EXPECT_EQ(image.ScaledBitmapDimmed(), c.Inactive);
    }
}

TEST_F(DocObjectsTest, ZoomMakesAScaledCopy) {
    TDoc doc(THeadless::Yes);
    doc.SetZoom(200);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    ASSERT_TRUE(picture->Picture->PrepareScaledBitmap({picture.get(), nullptr, {}, 0, 0}));
    EXPECT_EQ(picture->Picture->ScaledBitmap()->Width(), 2 * kW);
    EXPECT_EQ(picture->Picture->ScaledBitmap()->Height(), 2 * kH);
}

TEST_F(DocObjectsTest, ScaledCopyIsKeptUntilSizeOrDimmingChanges) {
    TDoc doc(THeadless::Yes);
    doc.InsertParagraph(1, kStoryHeadersFooters);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    picture->HorizontalScale = picture->VerticalScale = 200;
    TDocObjectImage& image = *picture->Picture;

    ASSERT_TRUE(image.PrepareScaledBitmap({picture.get(), nullptr, {}, 0, 0}));
    // The address tells whether the copy was kept or built anew. The pixels are copied as well,
    // because the dimmed version below replaces this bitmap.
    const TBitmap* first = image.ScaledBitmap();
    const TBitmap active = *first;
    ASSERT_TRUE(image.PrepareScaledBitmap({picture.get(), nullptr, {}, 0, 0}));
    EXPECT_EQ(image.ScaledBitmap(), first) << "same size and dimming: kept";

    ASSERT_TRUE(image.PrepareScaledBitmap({picture.get(), nullptr, {}, 0, 1}));
    ASSERT_TRUE(image.ScaledBitmapDimmed());
    // The dimmed copy must equal the active one lightened afterwards: first scaled, then dimmed.
    TBitmap lightened = active;
    LightenBitmap(lightened);
    for (int32_t y = 0; y < lightened.Height(); ++y)
        for (int32_t x = 0; x < lightened.Width(); ++x)
            ASSERT_EQ(image.ScaledBitmap()->PixelColor(x, y), lightened.PixelColor(x, y)) << x << "," << y;

    // The dimming stays as it was and only the width changes, which alone must be enough to
    // rebuild the copy.
    picture->HorizontalScale = 300;
    ASSERT_TRUE(image.PrepareScaledBitmap({picture.get(), nullptr, {}, 0, 1}));
    EXPECT_EQ(image.ScaledBitmap()->Width(), 3 * kW);
}

// --- Drawing ---------------------------------------------------------------------------------

TEST_F(DocObjectsTest, PictureAtItsOwnSizeIsCopiedDirectly) {
    TDoc doc(THeadless::Yes);
    for (uint8_t kind : {kImagePng, kImageMetafile}) {
        SCOPED_TRACE(int(kind));
        auto picture = MakePicture(doc, kind, kind == kImagePng ? PngBytes() : MetafileBytes());
        const platform::TImage image = DrawOnWhite(*picture);
        EXPECT_TRUE(ShowsPattern(image));
        // The target covers x from 2 to 9 and y from 2 to 7, so (1, 1) and (10, 8) are the nearest
        // pixels diagonally outside it.
        EXPECT_EQ(Rgb(image, 1, 1), kWhite) << "nothing outside the target";
        EXPECT_EQ(Rgb(image, 2 + kW, 2 + kH), kWhite);
        EXPECT_EQ(picture->Picture->ScaledBitmap(), nullptr);
        EXPECT_EQ(picture->Picture->DrawCount(), 1);
        EXPECT_EQ(PictureMemory().LastDrawn(), picture.get());
    }
}

TEST_F(DocObjectsTest, InactiveParagraphDrawsThePictureDimmed) {
    TDoc doc(THeadless::Yes);
    doc.InsertParagraph(1, kStoryHeadersFooters);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    const platform::TImage image = DrawOnWhite(*picture, 0, 1);
    // Dimmed pictures always go through the resampled copy, even at their own size.
    TBitmap expected(kW, kH, TPixelFormat::pf24bit);
    // Resampling to the same size need not give back the same pixels, so the expected image takes
    // the same path as the drawing, in the same order.
    ResampleBitmap(PatternBitmap(), expected);
    LightenBitmap(expected);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            ASSERT_EQ(Rgb(image, 2 + x, 2 + y), expected.PixelColor(x, y)) << x << "," << y;
}

TEST_F(DocObjectsTest, PlaceholdersShowAFrameWithoutLoading) {
    TDoc doc(THeadless::Yes);
    Options().PicPlchld = true;
    PictureDisplay().PlaceholderColor = RgbColor(255, 0, 0);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    // Right and bottom are exclusive, so the frame's corners are the pixels (1, 1) and (18, 14).
    const platform::TRect target{1, 1, 19, 15};
    platform::TImage image = DrawOnWhite(*picture, 0, 0, target);
    EXPECT_TRUE(picture->Picture->Released()) << "a placeholder never loads the picture";
    EXPECT_EQ(Rgb(image, 1, 1), 0xFF0000u);
    EXPECT_EQ(Rgb(image, 18, 14), 0xFF0000u);
    EXPECT_EQ(Rgb(image, 0, 0), kWhite);

    // The label is drawn inside the frame, never outside it.
    int dark = 0;
    // The loops cover only the inside of the frame, so its red pixels cannot be counted as the
    // label.
    for (int32_t y = 2; y < 14; ++y)
        for (int32_t x = 2; x < 18; ++x)
            dark += Rgb(image, x, y) != kWhite;
    EXPECT_GT(dark, 0) << "the label \"Picture\"";
    for (int32_t x = 0; x < 20; ++x)
        EXPECT_EQ(Rgb(image, x, 15), kWhite);

    // Print preview overrides the placeholder option, which is still on here.
    doc.PrintPreview = true;
    image = DrawOnWhite(*picture);
    EXPECT_FALSE(picture->Picture->Released()) << "print preview loads and draws";
    EXPECT_TRUE(ShowsPattern(image));
}

TEST_F(DocObjectsTest, SelectionMarksInvertAndASecondDrawingRemovesThem) {
    struct Case { uint8_t Uniform; int32_t X, Y; bool Inverted; const char* Why; };
    // The target is 80 × 60 at (0, 0); placeholders keep the picture out of
    // the way, and the points stay clear of the centred label.
    for (const Case& c : std::vector<Case>{
             {0, 0, 0, true, "corner handle"},
             {0, 5, 5, true, "corner handle's last pixel"},
             {0, 6, 6, false, "inside, past the handle"},
             {0, 40, 3, true, "middle handle of the top side"},
             {0, 3, 30, true, "middle handle of the left side"},
             {0, 77, 57, true, "bottom right handle"},
             {0, 79, 30, true, "middle handle of the right side"},
             {0, 10, 0, true, "frame"},
             {0, 10, 1, false, "inside the 1-pixel frame"},
             {0, 20, 15, false, "between the handles"},
             {1, 0, 0, true, "uniform: frame"},
             {1, 10, 1, true, "uniform: frame's second pixel"},
             {1, 5, 5, false, "uniform: no handles"},
             {1, 10, 2, false, "uniform: inside the frame"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc(THeadless::Yes);
        Options().PicPlchld = true;
        // The picture has no data. The placeholder and the marks need only the object and its
        // target.
        TDocPicture picture(doc);
        picture.UniformScale = c.Uniform;
        platform::TImage image(80, 60, platform::TImageFormat::Argb32);
        image.Fill(0xFFFFFFFF);
        auto dc = platform::CreateMemoryDC(&image);
        const platform::TRect target{0, 0, 80, 60};
        picture.Draw({&picture, dc.get(), target, kDrawSelected, 0});
        // White inverted is 0, and inverting it once more gives white again. This is why the same
        // call both shows and removes the marks, and why the marked pixels must not overlap: one
        // inverted twice in a single drawing would look unmarked.
        EXPECT_EQ(Rgb(image, c.X, c.Y) == 0, c.Inverted);
        picture.Draw({&picture, dc.get(), target, kDrawSelected, 0});
        EXPECT_EQ(Rgb(image, c.X, c.Y), kWhite);
    }
}

TEST_F(DocObjectsTest, PrintingStretchesToTheTargetLessOnePixel) {
    TDoc doc(THeadless::Yes);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    // A target one pixel wider and taller than the picture prints it at its own size.
    const platform::TImage image = DrawOnWhite(*picture, kDrawPrinting, 0, {2, 2, 3 + kW, 3 + kH});
    EXPECT_TRUE(ShowsPattern(image));
    // Column 10 still lies inside the target but belongs to the one pixel that printing leaves
    // free.
    for (int32_t y = 2; y < 3 + kH; ++y)
        EXPECT_EQ(Rgb(image, 2 + kW, y), kWhite);
    EXPECT_EQ(picture->Picture->ScaledBitmap(), nullptr);

    // The first printing left the picture loaded, and the limit now makes the second one release
    // it at the end.
    PictureMemory().SetLimit(0);
    DrawOnWhite(*picture, kDrawPrinting, 0, {2, 2, 3 + kW, 3 + kH});
    EXPECT_TRUE(picture->Picture->Released()) << "released after printing over the limit";

    // Regression: with placeholders on the picture was never loaded, and the
    // page printed neither the picture nor a placeholder.
    Options().PicPlchld = true;
    EXPECT_TRUE(ShowsPattern(DrawOnWhite(*picture, kDrawPrinting, 0, {2, 2, 3 + kW, 3 + kH})));
}

// --- Pictures shown far smaller than they are -------------------------------------------------------

// The mean of the pattern's block of factor × factor pixels, as the reduced
// reading rounds it.
uint32_t BlockMean(int32_t bx, int32_t by, int32_t factor) {
    // The three channels are summed and rounded separately, since a mean of whole colour values
    // would carry from one channel into the next. Adding half the count rounds a half up: with
    // factor 2 a sum of 10 gives (10 + 2) / 4 = 3.
    uint32_t sum[3] = {0, 0, 0};
    for (int32_t y = by * factor; y < (by + 1) * factor; ++y)
        for (int32_t x = bx * factor; x < (bx + 1) * factor; ++x)
            for (int k = 0; k < 3; ++k)
                sum[k] += PatternColor(x, y) >> (8 * k) & 0xFF;
    const uint32_t count = uint32_t(factor * factor);
    uint32_t mean = 0;
    for (int k = 0; k < 3; ++k)
        mean |= (sum[k] + count / 2) / count << (8 * k);
    return mean;
}

TEST_F(DocObjectsTest, PictureShownAtMostHalfItsSizeIsDecodedAtTheSizeShown) {
    struct Case { uint8_t Kind; int32_t Factor; bool Reduced; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kImagePng, 4, true, "a quarter each way: decoded reduced by 4"},
             {kImagePng, 2, true, "half each way: still reduced"},
             {kImagePng, 1, false, "its own size: loaded whole as before"},
             {kImageMetafile, 4, false, "metafiles are played, never reduced"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc(THeadless::Yes);
        // The encoded picture grows with the factor, 32 × 24 pixels for 4, while the object keeps
        // its 8 × 6. The factor is thus exactly how much smaller the picture is shown.
        const TBytes bytes = c.Kind == kImagePng ? PngBytes(kW * c.Factor, kH * c.Factor)
                                                 : BitmapToEnhMetafile(PatternBitmap(kW * c.Factor, kH * c.Factor)).Bytes();
        auto picture = MakePicture(doc, c.Kind, bytes);
        const platform::TImage image = DrawOnWhite(*picture);
        TDocObjectImage& shown = *picture->Picture;
        // Released refers to the whole picture. The reduced bitmap is held apart from it as
        // ShownBitmap with a cost of its own, so a picture can be released and still be on screen.
        EXPECT_EQ(shown.Released(), c.Reduced) << "the full picture is never decoded for the screen";
        ASSERT_EQ(shown.ShownBitmap() != nullptr, c.Reduced);
        if (!c.Reduced)
            continue;
        EXPECT_EQ(shown.ShownBitmap()->Width(), kW);
        EXPECT_EQ(shown.ShownBitmap()->Height(), kH);
        // The reduced bitmap counts with its own 8 * 6 * 3 = 144 bytes, not with the 2304 of the
        // full 32 × 24 picture.
        EXPECT_EQ(shown.ShownCost(), kW * kH * 3);
        EXPECT_EQ(PictureMemory().Total(), kW * kH * 3);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                ASSERT_EQ(Rgb(image, 2 + x, 2 + y), BlockMean(x, y, c.Factor)) << x << "," << y;
        EXPECT_EQ(Rgb(image, 2 + kW, 2 + kH), kWhite) << "nothing outside the target";
        DrawOnWhite(*picture);
        EXPECT_EQ(picture->Picture->DrawCount(), 2);
        picture->Picture->SetReleased(true);
        EXPECT_EQ(shown.ShownBitmap(), nullptr) << "releasing drops the reduced bitmap too";
        EXPECT_EQ(PictureMemory().Total(), 0);
    }
}

TEST_F(DocObjectsTest, PrintingAPictureFarSmallerThanItIsDecodesItReduced) {
    TDoc doc(THeadless::Yes);
    auto picture = MakePicture(doc, kImagePng, PngBytes(4 * kW, 4 * kH));
    // The printer's target is one pixel wider and taller than what it gets.
    const platform::TImage image = DrawOnWhite(*picture, kDrawPrinting, 0, {2, 2, 3 + kW, 3 + kH});
    EXPECT_TRUE(picture->Picture->Released()) << "the full picture is never decoded";
    EXPECT_EQ(picture->Picture->ShownBitmap(), nullptr) << "and nothing is kept for paper";
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            ASSERT_EQ(Rgb(image, 2 + x, 2 + y), BlockMean(x, y, 4)) << x << "," << y;
}

// An opened document's pictures keep within what its file's budget leaves
// after its reading: the least drawn of them gives way, and a picture that
// cannot fit is not decoded at all.
TEST_F(DocObjectsTest, ReducedPicturesKeepWithinTheDocumentsBudget) {
    // The reduced bitmap takes 144 bytes. Making it takes 2 * 144 + 144 + 192 = 624, far more than
    // keeping it, and the budget has to allow for the larger figure.
    constexpr int64_t kShown = kW * kH * 3;
    // While one is made: twice the reduced picture, the bitmap kept and the
    // 32-bit image drawn from it.
    constexpr int64_t kMaking = 2 * kShown + kShown + kW * kH * 4;
    TDoc doc(THeadless::Yes);
    TDoc other(THeadless::Yes);
    const TBytes bytes = PngBytes(4 * kW, 4 * kH);
    auto a = MakePicture(doc, kImagePng, bytes);
    auto b = MakePicture(doc, kImagePng, bytes);
    auto elsewhere = MakePicture(other, kImagePng, bytes);
    doc.ReadingMemory = 1000;
    // After the 1000 bytes of reading, 767 are left. With the bitmap of a kept, only 623 remain
    // for making b, one less than the 624 needed, so a has to go.
    doc.MemoryBudget = 1000 + kMaking + kShown - 1; // room for one while the other is made, less a byte

    DrawOnWhite(*elsewhere);
    DrawOnWhite(*a);
    // Drawn twice, a has been drawn more often than b, and still it gives way: the picture being
    // drawn is not a candidate itself.
    DrawOnWhite(*a);
    ASSERT_NE(a->Picture->ShownBitmap(), nullptr);
    EXPECT_FALSE(AllWhite(DrawOnWhite(*b)));
    EXPECT_EQ(a->Picture->ShownBitmap(), nullptr) << "the other picture of the document gave way";
    EXPECT_NE(b->Picture->ShownBitmap(), nullptr);
    EXPECT_NE(elsewhere->Picture->ShownBitmap(), nullptr) << "another document's pictures are not its budget's";

    // This leaves 623 bytes, too few for making a reduced picture even when no other is held.
    doc.MemoryBudget = 1000 + kMaking - 1;
    // Drops the bitmap made above; otherwise the next drawing could use it without decoding
    // anything.
    b->Picture->SetReleased(true);
    EXPECT_TRUE(AllWhite(DrawOnWhite(*b))) << "too little room: drawn as nothing";
    EXPECT_EQ(b->Picture->ShownBitmap(), nullptr);
    EXPECT_EQ(PictureMemory().DocumentTotal(doc), 0);
}

// A picture decoded whole counts against its document's budget too, before
// it is decoded: one too large stays released; the other picture of the
// document, least drawn, gives way to one that fits.
TEST_F(DocObjectsTest, WholePicturesKeepWithinTheDocumentsBudget) {
    constexpr int64_t kWhole = kW * kH * 3;
    TDoc doc(THeadless::Yes);
    auto a = MakePicture(doc, kImagePng, PngBytes());
    auto b = MakePicture(doc, kImagePng, PngBytes());
    doc.ReadingMemory = 1000;
    // Leaves 143 bytes for a picture that needs 144. The refusal comes before decoding, so the
    // picture simply stays released.
    doc.MemoryBudget = 1000 + kWhole - 1;
    b->Picture->SetReleased(false);
    EXPECT_TRUE(b->Picture->Released()) << "a byte too few";
    // Now exactly one picture fits, which shows that the budget may be used up to its last byte,
    // and that loading b can succeed only by releasing a.
    doc.MemoryBudget = 1000 + kWhole;
    a->Picture->SetReleased(false);
    ASSERT_FALSE(a->Picture->Released());
    b->Picture->SetReleased(false);
    EXPECT_FALSE(b->Picture->Released());
    EXPECT_TRUE(a->Picture->Released()) << "the other picture gave way";
    EXPECT_EQ(PictureMemory().DocumentTotal(doc), kWhole);
}

TEST_F(DocObjectsTest, PicturesDrawnOnPagesFarFromTheViewAreReleased) {
    TDoc doc(THeadless::Yes);
    const TBytes small = PngBytes();
    const TBytes large = PngBytes(4 * kW, 4 * kH);
    struct Case { int32_t Page; bool Large; bool Kept; };
    // The view shows pages 9 to 12, and pictures up to two pages away are kept: 7 and 14 stay, 0
    // and 15 go. The small picture is loaded whole and the large ones are held reduced, so both
    // ways of keeping a picture are covered.
    const std::vector<Case> cases{{0, true, false}, {7, false, true}, {10, true, true}, {14, true, true},
                                  {15, true, false}};
    std::vector<std::unique_ptr<TDocPicture>> pictures;
    for (const Case& c : cases) {
        pictures.push_back(MakePicture(doc, kImagePng, c.Large ? large : small));
        // The page must be set before the drawing, which notes it with the picture. The value -1
        // set below stands for a drawing outside the view's pages.
        PictureMemory().PaintingPage = c.Page;
        DrawOnWhite(*pictures.back());
    }
    PictureMemory().PaintingPage = -1;
    auto outside = MakePicture(doc, kImagePng, large);
    DrawOnWhite(*outside); // drawn outside the view's pages: never dropped for its page
    ReleasePicturesFarFromView(doc, 9, 12);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Page);
        const TDocObjectImage& image = *pictures[i]->Picture;
        // A picture counts as kept if either its reduced bitmap or its whole one is still there,
        // as the cases hold one or the other.
        EXPECT_EQ(image.ShownBitmap() != nullptr || !image.Released(), cases[i].Kept);
    }
    EXPECT_NE(outside->Picture->ShownBitmap(), nullptr);
}

// --- The memory limit across documents -----------------------------------------------------------

TEST_F(DocObjectsTest, DrawingReleasesTheLeastDrawnPictureOfAnotherDocument) {
    TDoc first(THeadless::Yes);
    TDoc second(THeadless::Yes);
    auto a = MakePicture(first, kImagePng, PngBytes());
    auto b = MakePicture(second, kImagePng, PngBytes());
    // The limit is 154 bytes and two pictures need 288. It is shared by all documents, so a
    // picture of one document can push out a picture of another, unlike the budgets above.
    PictureMemory().SetLimit(kW * kH * 3 + 10); // room for one of them

    EXPECT_TRUE(ShowsPattern(DrawOnWhite(*a)));
    EXPECT_FALSE(a->Picture->Released());
    // b drawn as often as a, and a was the last drawn: b gives way itself.
    EXPECT_TRUE(ShowsPattern(DrawOnWhite(*b)));
    EXPECT_TRUE(b->Picture->Released());
    EXPECT_FALSE(a->Picture->Released());
    // Drawn again, b is the last drawn one and a the least drawn: a goes.
    EXPECT_TRUE(ShowsPattern(DrawOnWhite(*b)));
    EXPECT_FALSE(b->Picture->Released());
    EXPECT_TRUE(a->Picture->Released());
    EXPECT_EQ(PictureMemory().Total(), kW * kH * 3);
}

TEST_F(DocObjectsTest, PictureAboveTheLimitIsReleasedAndReloadedAtEveryDraw) {
    TDoc doc(THeadless::Yes);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    // One byte below the 144 the picture needs. Unlike a document's budget, the limit does not
    // prevent the loading: the picture is drawn in full and released right after.
    PictureMemory().SetLimit(kW * kH * 3 - 1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ShowsPattern(DrawOnWhite(*picture)));
        EXPECT_TRUE(picture->Picture->Released());
        EXPECT_EQ(PictureMemory().Total(), 0);
    }
    // The draw count survives the releases, which the choice of the least drawn picture depends
    // on.
    EXPECT_EQ(picture->Picture->DrawCount(), 3);
}

TEST_F(DocObjectsTest, FreedObjectIsForgottenAsTheLastDrawn) {
    TDoc doc(THeadless::Yes);
    auto picture = MakePicture(doc, kImagePng, PngBytes());
    DrawOnWhite(*picture);
    ASSERT_EQ(PictureMemory().LastDrawn(), picture.get());
    picture.reset();
    // PictureMemory holds a plain pointer to the last drawn object, which would dangle if the
    // object's destructor did not clear it.
    EXPECT_EQ(PictureMemory().LastDrawn(), nullptr);
}

TEST_F(DocObjectsTest, OLEObjectKeepsItsNativeData) {
    TDoc doc(THeadless::Yes);
    TDocObjectTable table;
    auto object = std::make_unique<TDocOLEObject>(doc);
    object->NativeData = {1, 2, 3};
    // The table takes over ownership, so the object is reached through its handle from here on.
    const uint32_t handle = table.Add(std::move(object));
    TDocObject* found = table.Get(handle);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsOLEObject());
    // Neither the scale nor the flag was set above, so these are the values a new object starts
    // with.
    EXPECT_EQ(found->HorizontalScale, 100);
    EXPECT_EQ(found->Flag, 1);
    EXPECT_FALSE(TDocPicture(doc).IsOLEObject());
}

} // namespace
