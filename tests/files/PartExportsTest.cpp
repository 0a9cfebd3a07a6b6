/*
 * Exercises the exports that write a part of a document: pictures, clips for the clip library, and
 * a selection saved as a file. A test builds a small RTF document in memory, selects a range, and
 * queues the replies the dialogs will give in Dialog and Answers. It then runs the command and
 * checks Requests for the dialogs opened, Shown for the messages, and the disk and the options for
 * the result. The queued replies are used in order, so a refused first reply shows up as a second
 * request. Picture tests sample a few pixels of the file read back and compare them with a known
 * three-colour bitmap.
 */
#include "SaveCommandsFixture.h"

#include "document/DocObjects.h"
#include "files/PartExports.h"
#include "foundation/base/Errors.h"
#include "foundation/dialogs/ExtDlgs.h"
#include "foundation/pictures/Gif.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/MetafilePicture.h"
#include "foundation/pictures/Png.h"
#include "foundation/pictures/Tiff.h"
#include "foundation/system/Files.h"

#include <cstdio>

namespace {

// Pictures are written where the test says, from documents with pictures
// read from RTF, and read back by the picture classes.
class PartExportsTest : public SaveCommandsTest {
protected:
    // The base set-up runs first because Folder is used below. The picture dialog and the options
    // are reached through functions and keep their values between calls, so each test starts from
    // the values set here.
    void SetUp() override {
        SaveCommandsTest::SetUp();
        SavePictureDialog() = TSavePictureDialog();
        TInternalOptions& o = Options().Internal;
        // Index, digits and template together make the proposed name: 1 with three digits in
        // "Picture%s.%s" gives "Picture001" and then the extension.
        o.SavePict_Index = 1;
        o.SavePict_Digits = 3;
        o.SavePict_Template = "Picture%s.%s";
        // The library lies below the test's own folder, so "Images" stands for Folder + "Clip
        // Library/Images". The recent folders are kept relative to the library.
        Options().ClipLib.ClipLibraryFolder = Folder + "Clip Library";
        Options().ClipLib.AddTextClip_RecentFolder.clear();
        Options().ClipLib.AddGraphicClip_RecentFolder = "Images";
    }

    // A 24 by 16 picture: red top left, blue top right, green below; in
    // whole 8 by 8 blocks, so that JPEG keeps each colour.
    static TBitmap Sample() {
        TBitmap bitmap(24, 16, TPixelFormat::pf24bit);
        for (int32_t y = 0; y < 16; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int32_t x = 0; x < 24; ++x) {
                // Colours are written as 0xRRGGBB while a 24-bit row holds blue, green, red. At
                // (3, 3) the colour is 0xFF0000, so the bytes stored are 00 00 FF.
                const uint32_t color = y >= 8 ? 0x00FF00 : x < 16 ? 0xFF0000 : 0x0000FF;
                row[x * 3] = color & 0xFF;
                row[x * 3 + 1] = (color >> 8) & 0xFF;
                row[x * 3 + 2] = color >> 16;
            }
        }
        return bitmap;
    }
    // Encodes the bitmap with a picture class derived from TBitmap.
    template <class TImage>
    static std::vector<uint8_t> Encoded(const TBitmap& bitmap) {
        TImage image;
        // The cast picks the assignment of the TBitmap part, so the pixels are replaced and the
        // rest of the image object stays as constructed.
        static_cast<TBitmap&>(image) = bitmap;
        std::vector<uint8_t> bytes;
        image.SaveToStream(bytes);
        return bytes;
    }
    static std::string Hex(const std::vector<uint8_t>& bytes) {
        std::string hex;
        // Room for two digits and the terminating null. The "%02x" keeps the leading zero: 0x0A
        // must become "0a", since RTF picture data is read in pairs of digits.
        char two[3];
        for (uint8_t b : bytes) {
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        return hex;
    }
    // "\pict" of the kind at 24 by 16 pixels (360 by 240 twips).
    static std::string Pict(const char* kind) {
        // The kind serves twice, choosing the encoder and forming the RTF keyword: "png" gives
        // "\pngblip". Whatever is neither "png" nor "jpeg" gets metafile bytes, so the only other
        // kind that makes matching RTF is "emf".
        const TBitmap bitmap = Sample();
        std::vector<uint8_t> bytes;
        const std::string k = kind;
        if (k == "png")
            bytes = Encoded<TPNGImage>(bitmap);
        else if (k == "jpeg")
            bytes = Encoded<TJpegImage>(bitmap);
        else
            bytes = BitmapToEnhMetafile(bitmap).Bytes();
        return "{\\pict\\" + k + "blip\\picw24\\pich16\\picwgoal360\\pichgoal240 " + Hex(bytes) + "}";
    }
    // Opens a document of one paragraph: "a", then each picture followed by a space, then "z".
    // Pictures therefore stand at the odd positions: three of them are at 1, 3 and 5. The tests'
    // selections depend on this layout.
    TDoc& WithPictures(const std::vector<const char*>& kinds) {
        std::string rtf = "{\\rtf1\\ansi a";
        for (const char* kind : kinds)
            rtf += Pict(kind) + " ";
        rtf += "z\\par}";
        return OpenMemory(rtf, kFormatRtf);
    }
    // Selects within one paragraph, with the end position excluded: 1 to 2 takes just the
    // character at 1.
    static void Select(TDoc& doc, int32_t par, int32_t from, int32_t to) { doc.Selection.SetSingle(par, from, par, to); }
};

// Turns an exported file into a bitmap whose pixels can be sampled. GIF goes through its own
// class, while the other types go through LoadPictureFile, which picks the class.
TBitmap ReadBack(const std::string& file, int32_t type) {
    TBitmap bitmap;
    if (type == kPictureGif) {
        TGIFImage gif;
        gif.LoadFromFile(file);
        gif.AssignTo(bitmap);
        return bitmap;
    }
    std::unique_ptr<TPicture> picture = LoadPictureFile(file);
    // A metafile holds drawing records and no pixels, so it is drawn at the sample's 24 by 16
    // before colours can be compared.
    if (auto* meta = dynamic_cast<TMetafilePicture*>(picture.get())) {
        RenderEnhMetafile(meta->Metafile, bitmap, 24, 16);
        return bitmap;
    }
    return *dynamic_cast<TBitmap*>(picture.get());
}

// Compares red, green and blue one by one and allows a difference of up to 60 in each, to leave
// room for lossy compression and palettes. 0xFE0000 is near 0xFF0000, but 0x00FF00 is not, being
// 255 away in two channels. Bits above the low 24 are ignored.
bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 60)
            return false;
    return true;
}

// Runs each source kind against each file type, so conversions between formats are covered as well
// as plain copies.
TEST_F(PartExportsTest, EveryPictureTypeFromEveryKindReadsBack) {
    // The second opinion from ImageMagick is optional: without the tool the test still runs its
    // own checks.
    const bool magick = ::access("/usr/bin/identify", X_OK) == 0;
    for (const char* kind : {"emf", "png", "jpeg"}) {
        TDoc& doc = WithPictures({kind});
        // Position 0 is the "a", position 1 the picture.
        Select(doc, 0, 1, 2);
        const std::vector<TDocObject*> objects = CollectSelectedObjects(doc);
        ASSERT_EQ(objects.size(), 1u) << kind;
        for (int32_t type = 0; type < kPictureFileTypeCount; ++type) {
            SCOPED_TRACE(std::string(kind) + " as " + PictureFileExt(type));
            // Kind and extension are both in the name, so no combination reads a file left by
            // another one.
            const std::string file = Folder + kind + "." + PictureFileExt(type);
            ASSERT_TRUE(ExportPictureFile(doc, *objects[0], file, type));
            TBitmap back;
            ASSERT_NO_THROW(back = ReadBack(file, type));
            ASSERT_EQ(back.Width(), 24);
            ASSERT_EQ(back.Height(), 16);
            // The three points lie inside the red, blue and green areas, away from their borders,
            // where a lossy format could blend colours.
            EXPECT_TRUE(Near(back.PixelColor(3, 3), 0xFF0000)) << std::hex << back.PixelColor(3, 3);
            EXPECT_TRUE(Near(back.PixelColor(20, 3), 0x0000FF)) << std::hex << back.PixelColor(20, 3);
            EXPECT_TRUE(Near(back.PixelColor(12, 12), 0x00FF00)) << std::hex << back.PixelColor(12, 12);
            // ImageMagick here has no metafile reader; it reads the others.
            if (magick && type != kPictureEmf && type != kPictureWmf) {
                // The format string has no line end, so the output is exactly "24 16". The quotes
                // keep the path one shell argument.
                const std::string command = "/usr/bin/identify -format '%w %h' '" + file + "' 2>/dev/null";
                FILE* pipe = ::popen(command.c_str(), "r");
                char line[64] = {};
                ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
                ::pclose(pipe);
                EXPECT_STREQ(line, "24 16");
            }
        }
    }
}

// The dialog is answered once for three selected pictures. The first takes the name given, and the
// others count on from its number, skipping files that exist.
TEST_F(PartExportsTest, FurtherPicturesFollowTheNumberOfTheFirstName) {
    struct Case {
        const char* Why;
        std::vector<std::string> Existing;
        std::vector<std::string> Written;
    };
    for (const Case& c : std::vector<Case>{
             {"free numbers", {}, {"Shot7.png", "Shot8.png", "Shot9.png"}},
             {"a taken number is passed over", {"Shot8.png"}, {"Shot7.png", "Shot9.png", "Shot10.png"}}}) {
        SCOPED_TRACE(c.Why);
        // Each case has a folder of its own, named after its reason. In a shared one, the files of
        // the first case would count as taken in the second.
        const std::string shots = Folder + c.Why + "/";
        CreateFolderTree(shots);
        for (const std::string& f : c.Existing)
            SaveStringToFile(shots + f, "taken");
        TDoc& doc = WithPictures({"png", "png", "png"});
        // Positions 1 to 5 hold three pictures and the two spaces between them.
        Select(doc, 0, 1, 6);
        // Filter positions in the dialog count from one and picture types from zero, hence the + 1
        // here and in the other tests.
        Dialog = {{shots + "Shot7.png", kPicturePng + 1}};
        SavePictures(doc);
        for (const std::string& f : c.Written) {
            EXPECT_NE(GetFileSizeByName(shots + f), kNoFileSize) << f;
            // A size alone would not show that a file is new, so the content is compared with the
            // marker put into the existing files.
            EXPECT_NE(ReadFile(shots + f), "taken") << f;
        }
    }
}

TEST_F(PartExportsTest, ProposedPictureNameIsTheIndexWithItsDigits) {
    Options().Internal.SavePict_Index = 5;
    // The chosen filter supplies the extension of the proposal: 5 with three digits and the BMP
    // filter gives "Picture005.bmp". Dialog is left empty, which counts as cancelling.
    SavePictureDialog().FilterIndex = kPictureBmp + 1;
    SavePictureDialog().FileName = Folder + "earlier.bmp";
    TDoc& doc = WithPictures({"png"});
    Select(doc, 0, 1, 2);
    SavePictures(doc);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].FileName, Folder + "Picture005.bmp");
    EXPECT_EQ(Options().Internal.SavePict_Index, 5) << "a cancelled dialog changes nothing";
}

TEST_F(PartExportsTest, NumberedNamesTakeTheFirstFreeNumber) {
    SaveStringToFile(Folder + "Clip 1.rtf", "x");
    SaveStringToFile(Folder + "Clip 2.rtf", "x");
    EXPECT_EQ(FirstFreeNumberedName(Folder + "Clip %d.rtf"), Folder + "Clip 3.rtf");
    // The pattern is tested with its extension, so the two RTF files do not use up numbers for
    // "txt".
    EXPECT_EQ(FirstFreeNumberedName(Folder + "Clip %d.txt"), Folder + "Clip 1.txt");
}

TEST_F(PartExportsTest, TextClipNameRules) {
    struct Case {
        const char* Text;
        int32_t From, To;
        const char* Name;
    };
    // The name stops at the end of the first sentence. Quotation marks and characters such as / :
    // | each become a space, which is why double spaces remain, while trailing punctuation and
    // spaces go. The last case is cut after 50 characters, in the middle of "fifty".
    for (const Case& c : std::vector<Case>{
             {"First sentence. Second one.", 0, 27, "First sentence"},
             {"Ask me? Later", 0, 13, "Ask me"},
             {"A short selection in a sentence", 2, 7, "short"},
             {"Quoted \\'93words\\'94 (kept) -- ", 0, 31, "Quoted  words  (kept"},
             {"Path a/b:c| end.", 0, 16, "Path a b c  end"},
             {"An extremely long sentence that runs well beyond fifty characters in all", 0, 72,
              "An extremely long sentence that runs well beyond f"}}) {
        SCOPED_TRACE(c.Text);
        TDoc& doc = OpenMemory(std::string("{\\rtf1\\ansi ") + c.Text + "\\par second\\par}", kFormatRtf);
        Select(doc, 0, c.From, c.To);
        EXPECT_EQ(ClipNameFromSelection(doc), c.Name);
    }
}

TEST_F(PartExportsTest, TextClipIsRefusedOutsideTheClipLibrary) {
    TDoc& doc = OpenMemory("{\\rtf1\\ansi Useful phrase. More.\\par}", kFormatRtf);
    Select(doc, 0, 0, 14);
    const std::string root = Folder + "Clip Library/";
    // The first reply lies outside the library and must be refused with a message. The dialog then
    // opens again and takes the second reply, in a subfolder.
    Dialog = {{Folder + "outside.rtf"}, {root + "Phrases/useful.rtf"}};
    CreateFolderTree(root + "Phrases");
    AddToClipLibrary(doc);
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[0].Title, "Add To Clip Library");
    EXPECT_EQ(Requests[0].FileName, root + "Useful phrase.rtf");
    EXPECT_EQ(Shown, std::vector<std::string>{
                         "Clips must be saved to the \"" + root + "\" folder, or any of its subfolders."});
    EXPECT_EQ(GetFileSizeByName(Folder + "outside.rtf"), kNoFileSize);
    const std::string clip = ReadFile(root + "Phrases/useful.rtf");
    EXPECT_NE(clip.find("Useful phrase."), std::string::npos);
    EXPECT_EQ(clip.find("More"), std::string::npos) << "only the selection";
    EXPECT_EQ(Options().ClipLib.RecentClip, root + "Phrases/useful.rtf");
    EXPECT_EQ(Options().ClipLib.AddTextClip_RecentFolder, "Phrases");
    EXPECT_EQ(SaveAsDialog().Title, "") << "the dialog's title is restored";
    // Writing a clip is not saving the document, which stays unnamed and unmodified.
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(doc.FileName, "");
}

TEST_F(PartExportsTest, PictureClipGoesToTheImagesFolderUnderAFreeNumber) {
    TDoc& doc = WithPictures({"png"});
    Select(doc, 0, 1, 2);
    const std::string images = Folder + "Clip Library/Images/";
    CreateFolderTree(images);
    SaveStringToFile(images + "Clip 1.png", "x");
    // "Clip 1.png" exists, so "Clip 2.png" is proposed. The first reply is refused for its folder,
    // which accounts for the one message expected below.
    Dialog = {{Folder + "elsewhere.png", kPicturePng + 1}, {images + "Clip 2.png", kPicturePng + 1}};
    SavePictureDialog().FilterIndex = kPicturePng + 1;
    AddToClipLibrary(doc);
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[0].FileName, images + "Clip 2.png");
    EXPECT_EQ(Shown.size(), 1u);
    EXPECT_EQ(ReadBack(images + "Clip 2.png", kPicturePng).Width(), 24);
    EXPECT_EQ(Options().ClipLib.AddGraphicClip_RecentFolder, "Images");
}

TEST_F(PartExportsTest, SaveSelectionAsWritesThePartAndRefusesSeveralPieces) {
    TDoc& doc = OpenMemory("{\\rtf1\\ansi Keep this. Not that.\\par}", kFormatRtf);
    doc.FileName = Folder + "whole.rtf";
    // Two separate pieces, "Keep" (0 to 4) and "Not" (11 to 14). The command must refuse them
    // before a dialog opens.
    doc.Selection.SetCount(2);
    doc.Selection.SetItem(0, TFragment{{0, 0, 0, 0}, {0, 4, 0, 0}});
    doc.Selection.SetItem(1, TFragment{{0, 11, 0, 0}, {0, 14, 0, 0}});
    SaveSelectionAs(doc);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("\"save selection to file\" operation"), std::string::npos);
    EXPECT_TRUE(Requests.empty());

    Select(doc, 0, 0, 10);
    Dialog = {{"part.txt", FormatToSaveFilterIndex(kFormatPlainText)}};
    SaveSelectionAs(doc);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Title, "Save Selection As");
    EXPECT_EQ(ReadFile(Folder + "part.txt"), "Keep this.");
    EXPECT_EQ(Options().Internal.SaveSelAs_DefDocFmt, kFormatPlainText);
    // The format chosen for the part is remembered as an option, but the document keeps its own
    // name and format.
    EXPECT_EQ(doc.FileName, Folder + "whole.rtf");
    EXPECT_EQ(doc.DocFormat, kFormatRtf);
}

TEST_F(PartExportsTest, SelectionThatWouldLoseFormattingGoesBackToTheDefaultFormat) {
    TDoc& doc = OpenMemory("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f0 One {\\f1 two}\\par}",
                           kFormatRtf);
    // The range covers both fonts, so plain text would lose formatting and the warning must come
    // up.
    Select(doc, 0, 0, 7);
    Options().General.DefDocTemplates.DefDocFmt = kFormatRtf;
    Options().Internal.SaveSelAs_DefDocFmt = kFormatPlainText;
    Dialog = {{"part.txt"}, {"part.rtf"}};
    // Answering No to the warning writes nothing and opens the dialog again, this time with the
    // filter of the default format, RTF, in place of the remembered plain text.
    Answers = {kResultNo};
    SaveSelectionAs(doc);
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[0].FilterIndex, FormatToSaveFilterIndex(kFormatPlainText));
    EXPECT_EQ(Requests[1].FilterIndex, FormatToSaveFilterIndex(kFormatRtf));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("* Font formatting."), std::string::npos) << Shown[0];
    EXPECT_EQ(GetFileSizeByName(Folder + "part.txt"), kNoFileSize);
    EXPECT_NE(ReadFile(Folder + "part.rtf").find("two"), std::string::npos);
    EXPECT_EQ(Options().Internal.SaveSelAs_DefDocFmt, kFormatRtf);
}

} // namespace
