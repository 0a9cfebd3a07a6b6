/*
 * Checks the program-wide list gallery: how it is built, edited, stored as RTF text in the options
 * and searched, and how its entries are drawn in previews and in the toolbar's drop-down.
 * ListGallery() builds the shared object when none exists, from the stored text if that is usable
 * and otherwise from the built-in lists. Tests therefore set the options first, and call
 * FreeListGallery() to force a new reading. Entries lie in one flat row, bullets before numbered
 * lists before outlines, while a kind's default index counts from that kind's first entry. Picture
 * bullets are handles into a document, so a list that has one is passed together with its
 * document.
 */
#include "dialogs/ListPreview.h"
#include "dialogs/styles/ListGallery.h"

#include "commands/Toolbars.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/Menus.h"
#include "platform/Menus.h"
#include "support/PictureSupport.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace platform;

class ListGalleryTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // The gallery outlives a single test, so an instance built earlier has to go; the next
        // ListGallery() call then starts from the empty text and the zero defaults set here.
        FreeListGallery();
        Options().Loose.ListGallery.clear();
        Options().Internal.DefBulList = Options().Internal.DefNumList = Options().Internal.DefOutlList = 0;
        Options().Internal.LstGal_Modified = false;
    }
    void TearDown() override {
        FreeListGallery();
        SharedServicesTest::TearDown();
    }
};

TEST_F(ListGalleryTest, BuiltInGalleryHoldsTheNineteenListsByKind) {
    TListGallery& g = ListGallery();
    // An assertion, because entries up to 17 are read below.
    ASSERT_EQ(g.Count(), 19);
    EXPECT_EQ(g.KindIndexes(0).size(), 7u);
    EXPECT_EQ(g.KindIndexes(1).size(), 7u);
    EXPECT_EQ(g.KindIndexes(2).size(), 5u);
    for (int32_t i = 0; i < g.Count(); ++i)
        EXPECT_EQ(g.Entry(i).Identifier, 65536 + i) << "the resource's order is the gallery's";
    const TListLevel& bullet = g.Entry(0).Levels[0];
    // The first-line indent is relative to the left indent: 720 - 360 puts the bullet at 360, with
    // the text hanging at 720.
    EXPECT_EQ(bullet.LevelParFormat[kParFirstIndent], -360);
    EXPECT_EQ(bullet.LevelParFormat[kParLeftIndent], 720);
    EXPECT_EQ(bullet.Follow, kFollowTab);
    const TAutoList& outline = g.Entry(15); // 65551: 1. 1.1. 1.1.1.
    // Characters 0, 1 and 2 stand for the numbers of those levels. The length 6 must be given,
    // since the text begins with a NUL character and would otherwise be taken as empty.
    EXPECT_EQ(outline.Levels[2].LevelText, std::u16string(u"\u0000.\u0001.\u0002.", 6));
    EXPECT_EQ(outline.Levels[8].LevelParFormat[kParLeftIndent], 4320);
    EXPECT_EQ(g.Entry(17).Levels[1].NumberFormat, 22) << "Section numbers with a leading zero";
    EXPECT_EQ(g.Entry(17).Levels[1].Legal, 1);
    EXPECT_FALSE(g.Changed());
}

TEST_F(ListGalleryTest, StoredGalleryRoundTripsAndUnusableTextFallsBack) {
    TListGallery& g = ListGallery();
    // Entry 8 is the second numbered list. Seven bullets and seven numbered lists fill indexes 0
    // to 13, so the copy lands at 14 and the outlines move up by one.
    const int32_t at = g.Add(g.Entry(8), g.Document());
    EXPECT_EQ(at, 14) << "after the last numbered list, before the outlines";
    EXPECT_TRUE(g.Changed());
    // In RTF a backslash directly before a carriage return is a control of its own, so the stored
    // text must not contain that pair.
    EXPECT_EQ(Options().Loose.ListGallery.find("\\\r"), std::string::npos);
    // Freeing drops the object but not the text that Add stored, so the next call has to read the
    // list back.
    FreeListGallery();
    EXPECT_EQ(ListGallery().Count(), 20) << "read back from the stored text";
    EXPECT_TRUE(AutoListsEqual(ListGallery().Entry(14), ListGallery().Entry(8), TStartNumbers::Compare));

    // A stored gallery without an outline list is replaced by the built-in one.
    FreeListGallery();
    // The text holds a single bullet list. It is set after the free and before the next
    // ListGallery(), the moment at which it is read.
    Options().Loose.ListGallery =
        "{\\rtf1{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}"
        "{\\levelnumbers;}}\\listid5}}\\par}";
    Options().Internal.DefBulList = 40;
    EXPECT_EQ(ListGallery().Count(), 19);
    EXPECT_EQ(ListGallery().DefaultIndex(0), 0) << "an index beyond its kind falls back to 0";
}

TEST_F(ListGalleryTest, DefaultEntryFollowsDeletesAndMoves) {
    TListGallery& g = ListGallery();
    // SetDefault takes a flat entry index and DefaultIndex answers within the kind; for bullets
    // the two agree, because they start at 0.
    g.SetDefault(3);
    EXPECT_EQ(g.DefaultIndex(0), 3);
    EXPECT_FALSE(g.Delete(3)) << "the default entry stays";
    // Removing an entry before the default shifts it from 3 to 2. Identifier 65539 is 65536 + 3,
    // so it still names the list that was chosen.
    EXPECT_TRUE(g.Delete(1));
    EXPECT_EQ(g.DefaultIndex(0), 2);
    EXPECT_EQ(g.Entry(g.DefaultEntry(0)).Identifier, 65539) << "the same list is still the default";
    EXPECT_TRUE(g.Move(2, -1));
    EXPECT_EQ(g.DefaultIndex(0), 1);
    EXPECT_EQ(g.Entry(1).Identifier, 65539);
    EXPECT_FALSE(g.Move(0, -1)) << "the first of its kind has no left neighbour";
    // Six bullets are left after the delete, at 0 to 5, so entry 5 is the last of them and entry 6
    // is a numbered list.
    EXPECT_FALSE(g.Move(5, 1)) << "a kind's last entry does not cross into the next kind";
    RestoreDefaultListGallery();
    EXPECT_EQ(ListGallery().Count(), 19);
    EXPECT_FALSE(ListGallery().Changed());
    EXPECT_EQ(ListGallery().DefaultIndex(0), 0);
}

TEST_F(ListGalleryTest, QueriesByKindAndFormat) {
    // The value is the index of the kind's last entry, 6 of 0 to 6 and 13 of 7 to 13. A list that
    // is added goes one past it.
    EXPECT_EQ(GalleryInsertIndex(0), 6);
    EXPECT_EQ(GalleryInsertIndex(1), 13);
    EXPECT_EQ(GalleryFirstIndexOfKind(2), 14);
    auto copy = CopyListLevels(ListGallery().Entry(9));
    // The search compares contents, not addresses: the copy is a separate object and is still
    // found at 9 until its start number differs.
    EXPECT_EQ(GalleryIndexOfSameList(*copy), 9);
    copy->Levels[0].StartNumber = 4;
    EXPECT_EQ(GalleryIndexOfSameList(*copy), -1) << "start numbers count";
    EXPECT_STREQ(ListKindName(2), "outline");
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a gallery is built from the folder.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(ListGalleryTest, PictureBulletsFromTheClipLibraryFollowThePlainBullets) {
    // mkdtemp writes the final name over the X characters, hence an array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/qul-gallery-XXXXXX";
    const std::string folder = std::string(::mkdtemp(pattern)) + "/";
    Options().ClipLib.ClipLibraryFolder = folder;
    WriteFile(folder + "Images/Bullets/b-wide.png", PngBytes(27, 10, 0));
    WriteFile(folder + "Images/Bullets/A-small.png", PngBytes(5, 5, 1));
    WriteFile(folder + "Images/Bullets/notes.png", {'n', 'o'}); // no picture: skipped
    WriteFile(folder + "Images/Checkmarks/tick.png", PngBytes(6, 6, 2));
    TListGallery& g = ListGallery();
    // Three of the four files are pictures: 19 + 3 entries in all, and 7 + 3 bullets.
    ASSERT_EQ(g.Count(), 22);
    EXPECT_EQ(g.KindIndexes(0).size(), 10u);
    EXPECT_EQ(GalleryFirstIndexOfKind(1), 10) << "before the numbered lists";
    EXPECT_FALSE(g.Changed());
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(g.Entry(i).Levels[0].PictureBullet, kNoObject);
    std::vector<const TDocObject*> pictures;
    for (int32_t i = 7; i < 10; ++i) {
        // The handle has a meaning only in the gallery's own document, so it is looked up there.
        pictures.push_back(g.Document().Objects.Get(g.Entry(i).Levels[0].PictureBullet));
        ASSERT_NE(pictures.back(), nullptr) << i;
    }
    EXPECT_EQ(pictures[0]->Width, g.Document().PixelsToTwips(5)) << "the folder's order, ignoring case";
    EXPECT_EQ(pictures[2]->Width, g.Document().PixelsToTwips(6)) << "the check marks come last";
    // A small picture keeps the first list's indents; a wide one widens the
    // hanging indent in steps of 90 until the picture fits.
    EXPECT_EQ(g.Entry(7).Levels[0].LevelParFormat[kParFirstIndent], -360);
    EXPECT_EQ(g.Entry(7).Levels[0].LevelParFormat[kParLeftIndent], 720);
    // The picture's width plus 5 percent. At 15 twips a pixel, for example, 27 pixels are 405
    // twips and room is 425, so the indent grows from 360 to 450.
    const int32_t room = pictures[1]->Width * 105 / 100;
    const int32_t first = g.Entry(8).Levels[0].LevelParFormat[kParFirstIndent];
    // Together the two bounds demand the smallest step that fits: this indent is wide enough, and
    // one 90 narrower would not be.
    EXPECT_GE(-first, room);
    EXPECT_LT(-first - 90, room);
    // The left indent grows by the same amount as the hanging indent, so the bullet itself stays
    // at 360, as in the plain lists.
    EXPECT_EQ(g.Entry(8).Levels[0].LevelParFormat[kParLeftIndent] + first, 360);
    std::filesystem::remove_all(folder);
}

TEST_F(ListGalleryTest, AnAddedListKeepsItsPictureBulletWhenStored) {
    TDoc doc(THeadless::Yes);
    auto picture = std::make_unique<TDocPicture>(doc);
    picture->Width = picture->Height = 150;
    picture->Picture->Kind = kImagePng;
    const std::vector<uint8_t> bytes = PngBytes(10, 10, 3);
    picture->Picture->StoreData(bytes.data(), bytes.size());
    // The document takes ownership; from here on the picture is reached through the handle, which
    // is valid in doc alone.
    const TObjectHandle handle = doc.Objects.Add(std::move(picture));
    TListGallery& g = ListGallery();
    auto list = CopyListLevels(g.Entry(0));
    list->Levels[0].PictureBullet = handle;
    // Only the picture sets this list apart from entry 0, so finding no match shows that the
    // picture takes part in the comparison.
    EXPECT_EQ(GalleryIndexOfSameList(*list, &doc), -1);
    const int32_t at = g.Add(*list, doc);
    EXPECT_EQ(at, 7);
    const TDocObject* kept = g.Document().Objects.Get(g.Entry(at).Levels[0].PictureBullet);
    ASSERT_NE(kept, nullptr) << "a copy in the gallery's document";
    EXPECT_TRUE(PictureBulletsEqual(kept, doc.Objects.Get(handle)));
    EXPECT_EQ(GalleryIndexOfSameList(*list, &doc), 7);
    EXPECT_NE(Options().Loose.ListGallery.find("\\listpicture"), std::string::npos);

    // The stored text has to carry the picture as well. The gallery is fetched anew from here on,
    // since g was bound before the free.
    FreeListGallery();
    ASSERT_EQ(ListGallery().Count(), 20);
    const TDocObject* read = ListGallery().Document().Objects.Get(ListGallery().Entry(7).Levels[0].PictureBullet);
    ASSERT_NE(read, nullptr) << "read back from the stored text";
    EXPECT_EQ(read->Width, 150);
    EXPECT_EQ(GalleryIndexOfSameList(*list, &doc), 7) << "the same picture data";
    EXPECT_EQ(GalleryIndexOfSameList(ListGallery().Entry(0)), 0) << "a plain bullet is no picture bullet";
}

// Counts the pixels of the image that differ from its top-left pixel.
int32_t InkPixels(const TImage& image, const TRect& area) {
    // The background is taken from the corner of the whole image, even if the area starts
    // elsewhere, so counts of different areas are measured alike.
    const uint32_t paper = image.Pixel(0, 0);
    int32_t n = 0;
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x)
            n += image.Pixel(x, y) != paper;
    return n;
}

TImage Draw(const TAutoList* list, int32_t level, ListPreviewInfo* info, uint32_t flags, int32_t rows, int w, int h,
            const TDoc& doc) {
    TImage image(w, h, TImageFormat::Argb32);
    auto dc = CreateMemoryDC(&image);
    DrawListPreview(list, level, doc, info, nullptr, flags, rows, TRect{0, 0, w, h}, *dc);
    // The device context draws into image, so it is ended before the image is handed back.
    dc.reset();
    return image;
}

TEST_F(ListGalleryTest, PreviewReportsWhatDidNotFit) {
    TDoc doc(THeadless::Yes);
    TListGallery& g = ListGallery();
    ListPreviewInfo info;
    // Set beforehand, so that the zero expected below can only come from the call.
    info.Truncated = 1;
    Draw(nullptr, 0, &info, 0, kFitPreviewRows, 100, 60, doc);
    EXPECT_EQ(info.Truncated, 0) << "no list leaves the record cleared";
    EXPECT_EQ(info.FullWidth, 0);

    const TAutoList& outline = g.Entry(15);
    const TImage all = Draw(&outline, 6, &info, 0, kFitPreviewRows, 200, 400, doc);
    EXPECT_EQ(info.Truncated, 0) << "nine rows fit";
    EXPECT_GT(InkPixels(all, TRect{0, 0, 200, 400}), 200);

    // About four rows: levels around the current one, reported truncated.
    Draw(&outline, 6, &info, 0, 4, 200, 120, doc);
    EXPECT_EQ(info.Truncated, 1);
    EXPECT_GT(info.RowOffset, 0) << "the first row shown is not level 1";
    EXPECT_GE(info.FullHeight, 120);

    // Too low for two rows: still two rows (tight), truncated.
    Draw(&outline, 3, &info, 0, kFitPreviewRows, 200, 20, doc);
    EXPECT_EQ(info.Truncated, 1);

    // The default marker sits in the top-right corner.
    const TImage marked = Draw(&g.Entry(0), 0, nullptr, kPreviewDefaultMarker, kFitPreviewRows, 90, 60, doc);
    const TImage plain = Draw(&g.Entry(0), 0, nullptr, 0, kFitPreviewRows, 90, 60, doc);
    // Both drawings differ in the marker flag alone, so the additional ink in this 20 by 8 corner
    // belongs to the marker.
    EXPECT_GT(InkPixels(marked, TRect{70, 0, 90, 8}), InkPixels(plain, TRect{70, 0, 90, 8}));
}

TEST_F(ListGalleryTest, PictureBulletSizeKeepsItsAspectWithinTheBox) {
    TDoc doc(THeadless::Yes);
    const auto [w, h] = PictureBulletDisplaySize(doc, 800, 400, 24, 60, 60);
    EXPECT_NEAR(w, 2 * h, 1);
    // At a ratio of 800 to 1 a width of 60 would leave a height of 0.075, so the lower limit takes
    // over from the aspect.
    const auto [w2, h2] = PictureBulletDisplaySize(doc, 8000, 10, 24, 60, 60);
    EXPECT_LE(w2, 60);
    EXPECT_GE(h2, 2) << "never smaller than 2 pixels";
}

} // namespace

namespace {

// The toolbar's list drop-downs show the gallery through the commands' seams.
TEST_F(ListGalleryTest, ToolbarDropDownShowsTheKindsEntries) {
    TToolbarManager& toolbars = ToolbarManager();
    // The popup fills the menu. An item's tag is its list's index within the kind, so item i has
    // tag i - 1 and "no list" has -1.
    toolbars.DropDownMenuPopup(TDropDownMenu::General, 9321);
    TMenu& menu = toolbars.Menu(TDropDownMenu::General);
    ASSERT_EQ(menu.Items().Count(), 8) << "no list, then the seven numbered lists";
    EXPECT_EQ(menu.Items().Item(0).Tag, -1);
    EXPECT_EQ(menu.Items().Item(7).Tag, 6);
    TMenuView& view = toolbars.MenuView(TDropDownMenu::General);
    view.Build();
    const TImage item = view.Native().PaintItem(view.IdOf(menu.Items().Item(3)), false);
    ASSERT_FALSE(item.IsNull());
    EXPECT_EQ(item.Width(), 90);
    EXPECT_EQ(item.Height(), 120);
    EXPECT_GT(InkPixels(item, TRect{0, 0, item.Width(), item.Height()}), 100) << "a preview of the list";
    // A click lends the entry to the command and gives the choice back.
    Options().Internal.DefNumList = 2;
    ASSERT_TRUE(view.OnClick);
    // Item 5 has tag 4, which differs from the 2 set above, so reading 2 afterwards shows that the
    // default was put back.
    view.OnClick(menu.Items().Item(5));
    EXPECT_EQ(Options().Internal.DefNumList, 2);
}

} // namespace
