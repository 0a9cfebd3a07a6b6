#pragma once

#include "document/ObjectTable.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Metafile.h"
#include "platform/DeviceContext.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TDocObject;
class TJpegImage;
class TPNGImage;

// Pictures and OLE objects that stand in the text as one character each. The
// object keeps its size and scale; its picture data lives in a data file of
// the program's temporary folder, and the decoded picture is kept in memory
// only while the program-wide picture memory allows. A released picture is
// loaded again from its data file when it is next drawn or measured.

// Kinds of picture data.
enum TDocImageKind : uint8_t { kImageMetafile = 0, kImagePng = 1, kImageJpeg = 2 };

// Bits of a drawing request's flags.
constexpr uint32_t kDrawSelected = 1;
constexpr uint32_t kDrawPrinting = 2;

// Scaled copies are never made for a picture this large, unless it is dimmed.
constexpr int64_t kMaxScaledBitmapPixels = 3'145'728;

struct TDocObjectDrawRequest {
    TDocObject* Object = nullptr;
    platform::TDeviceContext* DC = nullptr;
    platform::TRect Target; // device pixels
    uint32_t Flags = 0;
    int32_t Paragraph = 0; // the paragraph that holds the object
};

// The header a Windows metafile is converted with.
struct TWindowsMetafileHeader {
    int32_t MappingMode = 8; // anisotropic
    int32_t ExtentX = 0;
    int32_t ExtentY = 0;
};

class TDocObjectImage {
public:
    explicit TDocObjectImage(TDocObject& object);
    ~TDocObjectImage();
    TDocObjectImage(const TDocObjectImage&) = delete;
    TDocObjectImage& operator=(const TDocObjectImage&) = delete;

    // Makes the data file: while FormatServices().TakeOverPictureFile is set
    // the given file itself becomes it; otherwise a new temporary file of the
    // program receives a copy of the file or the bytes. Data stored before is
    // released and its file deleted. Raises EFileError when the source cannot
    // be read or the data file cannot be written.
    void StoreData(const std::string& sourceFileName);
    void StoreData(const uint8_t* data, size_t size);

    // Releases or loads the decoded picture. Loading reads the data file
    // through the picture readers; damage or any other failure leaves the
    // picture released, without a report.
    void SetReleased(bool release);
    bool Released() const { return m_released; }

    // For a metafile, once: its rendering at the object's pixel size as PNG
    // bytes, kept for drawing and writing.
    void BuildPngData();
    const std::vector<uint8_t>& PngRendering() const { return m_pngRendering; }

    // The number of distinct colours (counting stops early past 256),
    // computed once and kept across releases; 0 when the picture cannot be loaded.
    int32_t CountColors();

    // Whether the picture is drawn through the scaled bitmap, which it
    // prepares when so.
    bool PrepareScaledBitmap(const TDocObjectDrawRequest& request);
    // The pixel size a PNG or JPEG picture's header gives, read without
    // decoding it; false for other kinds and for data without a header.
    bool ReadPixelSize(int32_t& width, int32_t& height);
    // The picture's own size in pixels, for a reader that places it at that
    // size. A PNG or JPEG picture is taken at its header's word, since
    // decoding it (for a file of many pictures, each of them) would spend
    // what opening must not; damage then shows when it is drawn, as nothing.
    // Any other is loaded, which checks it, and left as it was. False when
    // the picture readers refuse it.
    bool NaturalPixelSize(int32_t& width, int32_t& height);
    // The bitmap a picture shown at most half its own size is drawn from on
    // screen, decoded reduced straight to the size shown; the full picture
    // is then never decoded for the screen.
    const TBitmap* ShownBitmap() const { return m_shownBitmap.get(); }
    // The page it was last drawn on by the document's view; -1 when none.
    int32_t ShownPage() const { return m_shownPage; }
    void Draw(const TDocObjectDrawRequest& request);

    TDocObject& Object() const { return m_object; }
    const std::string& DataFileName() const { return m_dataFileName; }
    int64_t MemoryCost() const { return m_memoryCost; }
    int64_t ShownCost() const { return m_shownCost; }
    int32_t DrawCount() const { return m_drawCount; }
    const TMetafile* Metafile() const { return m_metafile.get(); }
    const TBitmap* LoadedBitmap() const;
    const TBitmap* ScaledBitmap() const { return m_scaledBitmap.get(); }
    bool ScaledBitmapDimmed() const { return m_scaledDimmed; }

    int32_t ColorCount = 0;
    uint8_t Kind = kImageMetafile;
    TWindowsMetafileHeader WindowsMetafileHeader;
    bool WindowsMetafile = false;

private:
    void Load();
    void Release();
    void DeleteDataFile();
    void DrawLoaded(const TDocObjectDrawRequest& request);
    void DrawForPrinter(const TDocObjectDrawRequest& request);
    void DrawPlaceholder(const TDocObjectDrawRequest& request);
    enum class TReduced { NotReduced, Refused, Done };
    TReduced DecodeReduced(int32_t width, int32_t height, int64_t after, TBitmap& out);
    bool DrawReduced(const TDocObjectDrawRequest& request);
    bool PrintReduced(const TDocObjectDrawRequest& request);
    void ReleaseShown();

    TDocObject& m_object;
    std::string m_dataFileName;
    // Its place in the picture memory's list, so that freeing one of many
    // pictures costs no search.
    std::list<TDocObjectImage*>::iterator m_memoryEntry;
    bool m_released = true;
    int64_t m_memoryCost = 0;
    int32_t m_drawCount = 0;
    std::unique_ptr<TMetafile> m_metafile;
    std::vector<uint8_t> m_pngRendering;
    std::unique_ptr<TPNGImage> m_png;
    std::unique_ptr<TJpegImage> m_jpeg;
    std::unique_ptr<TBitmap> m_scaledBitmap;
    bool m_scaledDimmed = false;
    std::unique_ptr<TBitmap> m_shownBitmap;
    bool m_shownDimmed = false;
    int64_t m_shownCost = 0;
    int32_t m_shownPage = -1;
    // From the header, once: 0 until read, -1 when it gives none.
    int32_t m_pixelWidth = 0;
    int32_t m_pixelHeight = 0;
};

// A bit of a picture's TDocObject::Flag (an OLE object keeps its kind
// there): the picture is zoomed to fit the page, and so is a page of its own
// in an eBook (the cover, or a full-page illustration).
constexpr uint8_t kObjectPagePicture = 4;

class TDocObject {
public:
    explicit TDocObject(TDoc& document);
    virtual ~TDocObject();
    TDocObject(const TDocObject&) = delete;
    TDocObject& operator=(const TDocObject&) = delete;

    virtual bool IsOLEObject() const { return false; }

    // Unzoomed pixels, without the scale.
    void GetPixelSize(int32_t& width, int32_t& height) const;
    // Both the common scale when the scale is uniform.
    void GetScale(int32_t& horizontal, int32_t& vertical) const;
    void Draw(const TDocObjectDrawRequest& request) { Picture->Draw(request); }

    TDoc& Document;
    int32_t Width = 0;  // twips at 100 percent
    int32_t Height = 0;
    int32_t HorizontalScale = 100; // percent
    int32_t VerticalScale = 100;
    uint8_t Flag = 1; // kept for the RTF reader and writer; see kObjectPagePicture
    // One common scale in both directions; the selected object shows a plain
    // frame instead of sizing handles.
    uint8_t UniformScale = 0;
    int32_t CommonScale = 100;
    std::unique_ptr<TDocObjectImage> Picture;
    int32_t PictureNumber = 0; // given when picture bullets are written
};

class TDocPicture : public TDocObject {
public:
    using TDocObject::TDocObject;
};

class TDocOLEObject : public TDocObject {
public:
    using TDocObject::TDocObject;
    bool IsOLEObject() const override { return true; }

    // Read and written by the RTF reader and writer.
    std::string ClassText;
    std::string NameText;
    std::vector<uint8_t> NativeData;
};

// The objects of one document by handle, as the content stream names them.
// The document holds one.
using TDocObjectTable = TObjectTable<TDocObject>;

// Whether an object is marked to be scaled to fit the page (kObjectPagePicture).
bool FitsToPage(const TDocObject& object);

// The decoded pictures of all open documents share one memory limit, one
// sixteenth of the machine's physical memory. The least drawn picture is
// released first.
class TPictureMemory {
public:
    int64_t Total() const { return m_total; }
    int64_t Limit() const { return m_limit; }
    void SetLimit(int64_t bytes) { m_limit = bytes; }
    bool OverLimit() const { return m_total > m_limit; }
    const TDocObject* LastDrawn() const { return m_lastDrawn; }

    // After the image was drawn: false when the image itself must be
    // released to keep within the limit; otherwise another picture may have
    // been released to make room.
    bool MakeRoom(TDocObjectImage& image);
    // Before `bytes` more are decoded for the image: the bitmaps of its
    // document's pictures stay within what the document's budget leaves
    // after its reading, the least drawn other pictures of the document
    // released to make room; false when even that leaves too little.
    bool MakeRoomInDocument(TDocObjectImage& image, int64_t bytes);
    // What the pictures of the document hold decoded.
    int64_t DocumentTotal(const TDoc& doc) const;

    // The page the view is drawing, which the pictures drawn remember; -1
    // outside the view's drawing of pages.
    int32_t PaintingPage = -1;

private:
    friend class TDocObjectImage;
    friend void ReleasePicturesFarFromView(const TDoc& doc, int32_t firstPage, int32_t lastPage);
    int64_t m_total = 0;
    int64_t m_limit = 0;
    const TDocObject* m_lastDrawn = nullptr;
    std::list<TDocObjectImage*> m_images; // every live image, oldest first
};

TPictureMemory& PictureMemory();
// Pictures are decoded again when their page comes back into view, so the
// bitmaps of those last drawn on pages well away from the visible ones
// (first .. last) are dropped after the view is drawn.
void ReleasePicturesFarFromView(const TDoc& doc, int32_t firstPage, int32_t lastPage);
// The limit the program starts with.
int64_t DefaultPictureMemoryLimit();

// How placeholders are drawn; the view options say whether they are.
// FIXME: the colour scheme takes the colour over.
struct TPictureDisplay {
    TColor PlaceholderColor = RgbColor(128, 128, 128);
};
TPictureDisplay& PictureDisplay();
