/*
 * Keeps the pictures of document objects in data files and decodes them only when they are drawn,
 * measured or counted. A draw first tries a bitmap decoded at reduced size; otherwise it loads the
 * picture whole and paints it scaled, stretched, played or as a placeholder. Every image registers
 * itself in one shared picture memory, whose running total must change with each bitmap counted or
 * freed. After a draw that memory may release a less used picture, while a document's own budget
 * is checked before decoding. A released picture loses only its decoded forms; the data file stays
 * until new data arrives or the image is destroyed.
 */
#include "document/DocObjects.h"

#include "document/Document.h"
#include "document/FormatServices.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/MetafilePicture.h"
#include "foundation/pictures/Png.h"
#include "foundation/pictures/Resample.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/Formats.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Buffers of this size stand on the stack in ReadAll and CopyFileInto, so raising it raises their
// stack use.
constexpr size_t kCopyChunk = 64 * 1024;

// Closes a descriptor on every path out.
class TFd {
public:
    // Takes ownership of the descriptor. A negative value, the result of a failed open, is
    // accepted and never closed.
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    // Two holders of one descriptor would close it twice, and the second close could hit a file
    // opened in between.
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// write may take fewer bytes than asked, so the rest is offered again until none is left. An
// interrupted call is repeated; a result of 0 counts as failure, since retrying it could loop for
// ever.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads until the end; false on a read error.
bool ReadAll(int fd, std::vector<uint8_t>& out) {
    // Bytes are appended to out without clearing it, and those read before an error stay in it.
    uint8_t chunk[kCopyChunk];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.insert(out.end(), chunk, chunk + n);
    }
}

[[noreturn]] void ThrowCannotOpen(const std::string& name) {
    throw EFileError("Cannot open file \"" + name + "\".", name, false);
}
[[noreturn]] void ThrowCannotCreate(const std::string& name) {
    throw EFileError("Cannot create file \"" + name + "\".", name, true);
}

// The data file is an exclusive new file of ours; O_NOFOLLOW keeps a link
// planted under its name from redirecting the write.
int OpenDataFileForWriting(const std::string& name) {
    // Without O_CREAT the open fails unless the file already exists, so the name must come from a
    // step that has created it.
    return open(name.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
}

// The source is opened first, so a missing source leaves the target untouched. Errors name the
// side that failed: reading blames the source, writing the target.
void CopyFileInto(const std::string& source, const std::string& target) {
    TFd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        ThrowCannotOpen(source);
    TFd out(OpenDataFileForWriting(target));
    if (out.Get() < 0)
        ThrowCannotCreate(target);
    uint8_t chunk[kCopyChunk];
    for (;;) {
        ssize_t n = read(in.Get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowCannotOpen(source);
        if (n == 0)
            return;
        if (!WriteAll(out.Get(), chunk, static_cast<size_t>(n)))
            ThrowCannotCreate(target);
    }
}

// With size 0 nothing is written and the target is left empty, since opening it has truncated it.
void WriteBytesInto(const std::string& target, const uint8_t* data, size_t size) {
    TFd out(OpenDataFileForWriting(target));
    if (out.Get() < 0 || !WriteAll(out.Get(), data, size))
        ThrowCannotCreate(target);
}

// The data file is opened only while it is read, so that thousands of
// pictures do not hold thousands of descriptors.
std::vector<uint8_t> ReadDataFile(const std::string& name) {
    // A failed open or read throws EAbort instead of returning a part of the file, so a decoder
    // never sees a picture cut short by a read error.
    TFd in(open(name.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<uint8_t> bytes;
    if (in.Get() < 0 || !ReadAll(in.Get(), bytes))
        throw EAbort();
    return bytes;
}

// Draws the bitmap into w × h pixels at (x, y), resampled when its size differs.
void DrawBitmapStretched(platform::TDeviceContext& dc, int32_t x, int32_t y, int32_t w, int32_t h,
                         const TBitmap& source) {
    if (w <= 0 || h <= 0 || source.Empty())
        return;
    // At equal size the bitmap is drawn as it is, which spares the 24-bit copy and the resampling.
    if (source.Width() == w && source.Height() == h) {
        dc.DrawImage(x, y, source.ToImage(), {0, 0, w, h}, platform::TRop::SrcCopy);
        return;
    }
    // The conversion works on a copy because the source may be the decoded picture itself, which
    // must stay unchanged for later draws.
    TBitmap colour(source);
    colour.SetPixelFormat(TPixelFormat::pf24bit);
    TBitmap stretched(w, h, TPixelFormat::pf24bit);
    ResampleBitmap(colour, stretched);
    dc.DrawImage(x, y, stretched.ToImage(), {0, 0, w, h}, platform::TRop::SrcCopy);
}

// Drops the top byte and keeps the three colour bytes: 0x80123456 becomes 0x00123456.
platform::TColorRef ToColorRef(TColor color) { return static_cast<platform::TColorRef>(color) & 0x00FFFFFF; }

// The marks of a selected object; inverting them twice restores the screen.
platform::TRegion SelectionMarks(const platform::TRect& r, bool uniform) {
    // The frame is the rectangle less the same rectangle shrunk on each side, 2 pixels thick for a
    // uniform scale and 1 otherwise. Only the second kind gets handles as well.
    const int32_t frame = uniform ? 2 : 1;
    platform::TRegion marks = platform::TRegion(r).Subtracted(
        platform::TRegion({r.Left + frame, r.Top + frame, r.Right - frame, r.Bottom - frame}));
    if (uniform)
        return marks;
    constexpr int32_t kHandle = 6;
    // The middle handles are centred on the sides. From Left 0 and width 100, cx is 50 - 3 = 47,
    // and the handles start at 0, 47 and 94.
    const int32_t cx = r.Left + r.Width() / 2 - kHandle / 2;
    const int32_t cy = r.Top + r.Height() / 2 - kHandle / 2;
    // Three columns by three rows without the centre give eight handles. They are united with the
    // frame, so pixels where both overlap are inverted once, not twice.
    for (int32_t x : {r.Left, cx, r.Right - kHandle})
        for (int32_t y : {r.Top, cy, r.Bottom - kHandle})
            if (x != cx || y != cy)
                marks = marks.United(platform::TRegion({x, y, x + kHandle, y + kHandle}));
    return marks;
}

} // namespace

// --- Picture memory ------------------------------------------------------------

int64_t DefaultPictureMemoryLimit() {
    // A sixteenth of the physical memory, so 8 GiB gives 512 MiB. If the system does not tell its
    // size, 64 MiB is used. The product is formed in 64 bits, as it can exceed a 32-bit long.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return int64_t(64) << 20;
    return static_cast<int64_t>(pages) * pageSize / 16;
}

// The one instance is made on the first call and gets its limit there, before any image can
// register in it.
TPictureMemory& PictureMemory() {
    static TPictureMemory memory = [] {
        TPictureMemory m;
        m.SetLimit(DefaultPictureMemoryLimit());
        return m;
    }();
    return memory;
}

// Weighs the picture just drawn against the least drawn of the other loaded ones. At most one
// picture is released per call, so the total may still be over the limit on true. False tells Draw
// to release the image itself. An image drawn from a reduced bitmap counts as released and returns
// at once.
bool TPictureMemory::MakeRoom(TDocObjectImage& image) {
    if (image.Released() || m_total <= m_limit)
        return true;
    TDocObjectImage* least = nullptr;
    for (TDocObjectImage* other : m_images)
        if (other != &image && !other->Released() && (!least || other->DrawCount() < least->DrawCount()))
            least = other;
    // The other picture goes if it was drawn less often, or if this image was also the last one
    // drawn. With counts 2 for the other and 3 here, the other goes; with 5 and 3 this one does,
    // unless it is drawn twice running.
    if (least && (m_lastDrawn == &image.Object() || least->DrawCount() < image.DrawCount())) {
        least->SetReleased(true);
        return true;
    }
    return false;
}

// Adds both costs because a released picture can still hold the bitmap kept at the size shown.
int64_t TPictureMemory::DocumentTotal(const TDoc& doc) const {
    int64_t total = 0;
    for (const TDocObjectImage* image : m_images)
        if (&image->Object().Document == &doc)
            total += image->MemoryCost() + image->ShownCost();
    return total;
}

// Asks whether the document can spend that many more bytes, and releases its least drawn pictures
// until it can. A budget of 0 or less means no limit. On false the other pictures have already
// been released all the same.
bool TPictureMemory::MakeRoomInDocument(TDocObjectImage& image, int64_t bytes) {
    const TDoc& doc = image.Object().Document;
    if (doc.MemoryBudget <= 0)
        return true;
    // With a budget of 100 MB, 10 MB taken by reading and 30 MB asked for, the pictures may hold
    // 60 MB. The image's own costs count in that sum, but it is never chosen for release.
    const int64_t room = doc.MemoryBudget - doc.ReadingMemory - bytes;
    for (int64_t held = DocumentTotal(doc); held > room;) {
        TDocObjectImage* least = nullptr;
        for (TDocObjectImage* other : m_images)
            if (other != &image && &other->Object().Document == &doc &&
                other->MemoryCost() + other->ShownCost() > 0 &&
                (!least || other->DrawCount() < least->DrawCount()))
                least = other;
        if (!least)
            return false;
        // The costs must be subtracted before the release, which sets them to zero.
        held -= least->MemoryCost() + least->ShownCost();
        least->SetReleased(true);
    }
    return true;
}

void ReleasePicturesFarFromView(const TDoc& doc, int32_t firstPage, int32_t lastPage) {
    // A page or two either side stays, so that scrolling back and forth
    // does not decode the same pictures again and again.
    constexpr int32_t kNearPages = 2;
    for (TDocObjectImage* image : PictureMemory().m_images) {
        // A negative page marks a picture not painted on screen since its last release, so it has
        // no distance from the view.
        if (&image->Object().Document != &doc || image->ShownPage() < 0)
            continue;
        // With pages 10 to 12 in view, pictures last shown on pages 8 to 14 stay.
        if (image->ShownPage() < firstPage - kNearPages || image->ShownPage() > lastPage + kNearPages)
            image->SetReleased(true);
    }
}

TPictureDisplay& PictureDisplay() {
    static TPictureDisplay display;
    return display;
}

// --- TDocObjectImage -------------------------------------------------------------

TDocObjectImage::TDocObjectImage(TDocObject& object) : m_object(object) {
    // The list holds this object's address, so the image must stay where it was made. The kept
    // iterator lets the destructor remove the entry without a search and stays valid while others
    // come and go.
    std::list<TDocObjectImage*>& images = PictureMemory().m_images;
    m_memoryEntry = images.insert(images.end(), this);
}

TDocObjectImage::~TDocObjectImage() {
    // Releasing gives the memory cost back; a freed picture must not keep
    // counting against the other pictures' limit.
    Release();
    TPictureMemory& memory = PictureMemory();
    memory.m_images.erase(m_memoryEntry);
    // A later object could get the same address, and MakeRoom would then take it for the last one
    // drawn.
    if (memory.m_lastDrawn == &m_object)
        memory.m_lastDrawn = nullptr;
    DeleteDataFile();
}

// Null when the picture is released or is a metafile; callers use the second case to turn to
// m_metafile.
const TBitmap* TDocObjectImage::LoadedBitmap() const {
    if (m_png)
        return m_png.get();
    return m_jpeg.get();
}

void TDocObjectImage::DeleteDataFile() {
    if (m_dataFileName.empty())
        return;
    std::remove(m_dataFileName.c_str());
    m_dataFileName.clear();
}

void TDocObjectImage::StoreData(const std::string& sourceFileName) {
    // New data: nothing decoded or counted from the old data may remain.
    Release();
    DeleteDataFile();
    ColorCount = 0;
    m_pixelWidth = m_pixelHeight = 0;
    // Here the given file itself becomes the data file. The image owns it from now on and deletes
    // it when it gets new data or is destroyed.
    if (FormatServices().TakeOverPictureFile) {
        m_dataFileName = sourceFileName;
        return;
    }
    std::string name = MakeTempFileNameOfKind(0);
    // The name is stored only after the copy has succeeded. On failure the temporary file is
    // removed and the object is left without data, since the old file is already gone.
    try {
        CopyFileInto(sourceFileName, name);
    } catch (...) {
        std::remove(name.c_str());
        throw;
    }
    m_dataFileName = std::move(name);
}

// Kind is not set here, although Load picks the decoder by it, so it must match the bytes stored.
void TDocObjectImage::StoreData(const uint8_t* data, size_t size) {
    Release();
    DeleteDataFile();
    ColorCount = 0;
    m_pixelWidth = m_pixelHeight = 0;
    std::string name = MakeTempFileNameOfKind(0);
    try {
        WriteBytesInto(name, data, size);
    } catch (...) {
        std::remove(name.c_str());
        throw;
    }
    m_dataFileName = std::move(name);
}

// Passing false is only a request: Load may fail or be refused by the budget. Callers must look at
// m_released afterwards before they use a decoded form.
void TDocObjectImage::SetReleased(bool release) {
    if (release)
        Release();
    else if (m_released)
        Load();
}

void TDocObjectImage::ReleaseShown() {
    m_shownBitmap.reset();
    // The cost is zeroed right after it leaves the total, so a second call subtracts nothing.
    PictureMemory().m_total -= m_shownCost;
    m_shownCost = 0;
}

void TDocObjectImage::Release() {
    // This must come before the early return, because DrawReduced keeps its bitmap while the
    // picture itself counts as released.
    ReleaseShown();
    m_shownPage = -1;
    if (m_released)
        return;
    m_metafile.reset();
    m_pngRendering.clear();
    // clear alone keeps the capacity, and the memory would stay in use.
    m_pngRendering.shrink_to_fit();
    m_png.reset();
    m_jpeg.reset();
    m_scaledBitmap.reset();
    PictureMemory().m_total -= m_memoryCost;
    m_memoryCost = 0;
    m_released = true;
}

void TDocObjectImage::Load() {
    if (m_dataFileName.empty())
        return;
    // The whole picture's pixels count against what its document's budget
    // leaves, checked by its header before anything is decoded; a picture
    // that does not fit stays released and is drawn as nothing.
    int32_t width = 0, height = 0;
    // Three bytes are counted per pixel, so 4000 × 3000 asks for 36,000,000 bytes. Metafiles give
    // no pixel size here and skip the check.
    if (ReadPixelSize(width, height) && !PictureMemory().MakeRoomInDocument(*this, int64_t(width) * height * 3))
        return;
    int64_t cost = 0;
    // Decoding goes into locals, and the members and the total change only after it has succeeded.
    // A damaged file thus leaves the picture released with nothing counted.
    std::unique_ptr<TMetafile> metafile;
    std::unique_ptr<TPNGImage> png;
    std::unique_ptr<TJpegImage> jpeg;
    try {
        const std::vector<uint8_t> bytes = ReadDataFile(m_dataFileName);
        TByteReader reader(bytes);
        switch (Kind) {
        case kImagePng:
            png = std::make_unique<TPNGImage>();
            png->LoadFromStream(reader);
            cost = int64_t(png->Width()) * png->Height() * 3;
            break;
        case kImageJpeg:
            jpeg = std::make_unique<TJpegImage>();
            jpeg->LoadFromStream(reader);
            cost = int64_t(jpeg->Width()) * jpeg->Height() * 3;
            break;
        case kImageMetafile:
            // The metafile's own header tells an enhanced metafile from a
            // Windows one, with or without its placeable header.
            metafile = std::make_unique<TMetafile>(TMetafile::FromBytes(bytes));
            // A metafile is charged with the size of its data, as it has no pixels until it is
            // rendered.
            cost = static_cast<int64_t>(bytes.size());
            break;
        default:
            return;
        }
    } catch (const std::exception&) {
        return;
    }
    m_metafile = std::move(metafile);
    m_png = std::move(png);
    m_jpeg = std::move(jpeg);
    m_memoryCost = cost;
    PictureMemory().m_total += cost;
    m_released = false;
}

// Renders a metafile once, at the object's unscaled pixel size, and keeps it as PNG bytes until
// the next release. For other pictures, or after a failure, the bytes stay empty.
void TDocObjectImage::BuildPngData() {
    if (!m_pngRendering.empty())
        return;
    SetReleased(false);
    if (!m_metafile)
        return;
    try {
        int32_t width = 0;
        int32_t height = 0;
        m_object.GetPixelSize(width, height);
        TPNGImage png;
        RenderEnhMetafile(*m_metafile, png, width, height);
        std::vector<uint8_t> bytes;
        png.SaveToStream(bytes);
        m_pngRendering = std::move(bytes);
    } catch (const std::exception&) {
    }
}

// ColorCount is the cache, with 0 for not counted yet; StoreData resets it. A picture that cannot
// be loaded or counted returns 0 and is tried again on the next call.
int32_t TDocObjectImage::CountColors() {
    if (ColorCount != 0)
        return ColorCount;
    SetReleased(false);
    if (m_released)
        return 0;
    try {
        TBitmap bitmap;
        if (m_metafile) {
            int32_t width = 0;
            int32_t height = 0;
            // A metafile has no pixels of its own, so its colours are those of a rendering at the
            // object's unscaled size.
            m_object.GetPixelSize(width, height);
            RenderEnhMetafile(*m_metafile, bitmap, width, height);
        } else {
            bitmap = *LoadedBitmap();
        }
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        std::vector<uint32_t> colors;
        CountBitmapColors(bitmap, colors);
        ColorCount = static_cast<int32_t>(colors.size());
    } catch (const std::exception&) {
    }
    // Counting may have loaded the picture, and no draw follows that would make room for it.
    if (PictureMemory().OverLimit())
        SetReleased(true);
    return ColorCount;
}

// True means m_scaledBitmap is ready to be drawn pixel for pixel. False sends DrawLoaded to the
// original picture.
bool TDocObjectImage::PrepareScaledBitmap(const TDocObjectDrawRequest& request) {
    SetReleased(false);
    if (m_released)
        return false;
    TDoc& doc = m_object.Document;
    int32_t hScale = 100;
    int32_t vScale = 100;
    m_object.GetScale(hScale, vScale);
    const int32_t w = doc.ApplyZoom(doc.ScaledTwipsToPixels(m_object.Width, hScale));
    const int32_t h = doc.ApplyZoom(doc.ScaledTwipsToPixels(m_object.Height, vScale));
    const bool dimmed =
        request.Paragraph >= 0 && request.Paragraph < doc.ParCount() && doc.IsParagraphInactive(request.Paragraph);

    const TBitmap* bitmap = LoadedBitmap();
    bool use = false;
    // Very large or tiny results are prepared only when the paragraph is inactive, since
    // lightening needs a bitmap to work on. The product is taken in 64 bits so that large sizes
    // cannot overflow before the comparison.
    if (int64_t(w) * h > kMaxScaledBitmapPixels || w < 2 || h < 2)
        use = dimmed;
    else
        use = hScale != 100 || vScale != 100 || doc.Zoom != 100 ||
              (bitmap && (bitmap->Width() != w || bitmap->Height() != h)) || dimmed;
    // A metafile at 100% scale and zoom in an active paragraph ends here, so DrawLoaded plays it
    // directly.
    if (!use)
        return false;
    // The bitmap is reused as long as size and dimming are the same, so plain repaints do not
    // resample.
    if (m_scaledBitmap && m_scaledBitmap->Width() == w && m_scaledBitmap->Height() == h && m_scaledDimmed == dimmed)
        return true;

    m_scaledBitmap.reset();
    if (w < 1 || h < 1)
        return false;
    try {
        TBitmap source;
        if (m_metafile) {
            // Each new zoom scales from the one kept rendering instead of playing the metafile
            // again.
            BuildPngData();
            TPNGImage rendering;
            TByteReader reader(m_pngRendering);
            rendering.LoadFromStream(reader);
            source = rendering;
        } else {
            source = *bitmap;
        }
        source.SetPixelFormat(TPixelFormat::pf24bit);
        auto scaled = std::make_unique<TBitmap>(w, h, TPixelFormat::pf24bit);
        ResampleBitmap(source, *scaled);
        // Only the scaled copy is lightened; the decoded picture keeps its colours for when the
        // paragraph is active again.
        if (dimmed)
            LightenBitmap(*scaled);
        m_scaledBitmap = std::move(scaled);
        m_scaledDimmed = dimmed;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TDocObjectImage::ReadPixelSize(int32_t& width, int32_t& height) {
    if (m_pixelWidth == 0) {
        // A width of 0 means not looked up yet, -1 looked up and unknown. Setting -1 before the
        // attempt keeps a bad or unsuitable file from being read again on every call, until
        // StoreData sets 0.
        m_pixelWidth = m_pixelHeight = -1;
        if ((Kind == kImagePng || Kind == kImageJpeg) && !m_dataFileName.empty()) {
            try {
                const std::vector<uint8_t> bytes = ReadDataFile(m_dataFileName);
                int32_t w = 0;
                int32_t h = 0;
                const bool known = Kind == kImagePng ? ReadPngPixelSize(bytes.data(), bytes.size(), w, h)
                                                     : ReadJpegPixelSize(bytes.data(), bytes.size(), w, h);
                if (known) {
                    m_pixelWidth = w;
                    m_pixelHeight = h;
                }
            } catch (const std::exception&) {
            }
        }
    }
    if (m_pixelWidth <= 0)
        return false;
    width = m_pixelWidth;
    height = m_pixelHeight;
    return true;
}

bool TDocObjectImage::NaturalPixelSize(int32_t& width, int32_t& height) {
    if (ReadPixelSize(width, height))
        return true;
    // If the picture must be loaded just to be measured, it is released again afterwards; one
    // already loaded stays loaded.
    const bool wasReleased = m_released;
    SetReleased(false);
    if (m_released)
        return false;
    width = height = 0;
    if (const TBitmap* bitmap = LoadedBitmap()) {
        width = bitmap->Width();
        height = bitmap->Height();
    } else if (m_metafile) {
        width = m_metafile->Bounds().Width();
        height = m_metafile->Bounds().Height();
    }
    if (wasReleased)
        SetReleased(true);
    return true;
}

// A PNG or JPEG picture meant for at most half its own size each way is
// decoded reduced by the largest whole factor that still covers w × h, as a
// 24-bit bitmap; its full pixels are never held. `after` is what the caller
// spends beside it, checked against the document's budget together with it
// before anything is decoded.
TDocObjectImage::TReduced TDocObjectImage::DecodeReduced(int32_t w, int32_t h, int64_t after, TBitmap& out) {
    // A picture already loaded whole is not decoded a second time; the caller then draws from the
    // full one.
    if ((Kind != kImagePng && Kind != kImageJpeg) || !m_released || w < 1 || h < 1)
        return TReduced::NotReduced;
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;
    if (!ReadPixelSize(fullWidth, fullHeight))
        return TReduced::NotReduced;
    // The smaller ratio decides, so that both sides stay covered. 4000 × 3000 shown at 900 × 700
    // gives 4 and 4, hence factor 4 and a picture of 1000 × 750, if the maximum allows it.
    const int32_t factor = std::min({fullWidth / w, fullHeight / h, kMaxPictureReduction});
    if (factor < 2)
        return TReduced::NotReduced;
    // The reduced picture and its 24-bit copy.
    const int64_t reduced = int64_t((fullWidth + factor - 1) / factor) * ((fullHeight + factor - 1) / factor) * 3;
    if (!PictureMemory().MakeRoomInDocument(*this, 2 * reduced + after))
        return TReduced::Refused;
    try {
        const std::vector<uint8_t> bytes = ReadDataFile(m_dataFileName);
        TByteReader reader(bytes);
        if (Kind == kImagePng) {
            TPNGImage png;
            png.LoadReduced(reader, factor);
            out.TakePixels(png);
        } else {
            // libjpeg's own memory, the coefficients of a progressive picture
            // above all, gets what the document's budget still leaves.
            const TDoc& doc = m_object.Document;
            const int64_t room = doc.MemoryBudget - doc.ReadingMemory - PictureMemory().DocumentTotal(doc);
            TJpegImage jpeg;
            // A document without a budget passes 0, so a budget that is used up passes at least 1
            // and is not mistaken for it.
            jpeg.LoadReduced(reader, factor, doc.MemoryBudget <= 0 ? 0 : std::max<int64_t>(1, room - 2 * reduced - after));
            out.TakePixels(jpeg);
        }
        out.SetPixelFormat(TPixelFormat::pf24bit);
    } catch (const std::exception&) {
        return TReduced::Refused; // damaged: drawn as nothing, as a picture that cannot load
    }
    return TReduced::Done;
}

// On screen the reduced picture is resampled once to the size shown and
// kept. False leaves the drawing to the full picture.
bool TDocObjectImage::DrawReduced(const TDocObjectDrawRequest& request) {
    TDoc& doc = m_object.Document;
    int32_t hScale = 100;
    int32_t vScale = 100;
    m_object.GetScale(hScale, vScale);
    const int32_t w = doc.ApplyZoom(doc.ScaledTwipsToPixels(m_object.Width, hScale));
    const int32_t h = doc.ApplyZoom(doc.ScaledTwipsToPixels(m_object.Height, vScale));
    const bool dimmed =
        request.Paragraph >= 0 && request.Paragraph < doc.ParCount() && doc.IsParagraphInactive(request.Paragraph);
    // Size and dimming decide whether the kept bitmap still fits. Scrolling and repainting then
    // need neither the data file nor a decoder.
    if (!m_shownBitmap || m_shownBitmap->Width() != w || m_shownBitmap->Height() != h || m_shownDimmed != dimmed) {
        // The old bitmap goes first, so that it does not count against the budget of its
        // successor.
        ReleaseShown();
        // Beside the reduced picture: the bitmap kept and the image drawn from it.
        const int64_t kept = int64_t(w) * h * 3;
        TBitmap source;
        // Three bytes per pixel for the kept bitmap and four for the image drawn from it: 900 ×
        // 700 adds 4,410,000 bytes to the decoder's own need.
        switch (DecodeReduced(w, h, kept + int64_t(w) * h * 4, source)) {
        case TReduced::NotReduced: return false;
        case TReduced::Refused: return true; // nothing is drawn rather than more spent than the file allows
        case TReduced::Done: break;
        }
        auto shown = std::make_unique<TBitmap>();
        if (source.Width() == w && source.Height() == h) {
            shown->TakePixels(source);
        } else {
            shown->SetSize(w, h);
            ResampleBitmap(source, *shown);
        }
        if (dimmed)
            LightenBitmap(*shown);
        m_shownBitmap = std::move(shown);
        m_shownDimmed = dimmed;
        // Only the kept bitmap is charged; the reduced source is freed on leaving the block.
        m_shownCost = kept;
        PictureMemory().m_total += kept;
    }
    const platform::TRect& t = request.Target;
    // The bitmap is cut at the target's right and bottom edges, not squeezed into it.
    const int32_t dw = std::min(m_shownBitmap->Width(), t.Width());
    const int32_t dh = std::min(m_shownBitmap->Height(), t.Height());
    if (dw > 0 && dh > 0)
        request.DC->DrawImage(t.Left, t.Top, m_shownBitmap->ToImage(), {0, 0, dw, dh}, platform::TRop::SrcCopy);
    return true;
}

// Paper gets the reduced picture stretched to the target, nothing kept.
bool TDocObjectImage::PrintReduced(const TDocObjectDrawRequest& request) {
    const platform::TRect& t = request.Target;
    // One pixel less each way than the target, the same size DrawForPrinter uses, so both ways of
    // printing cover the same area.
    const int32_t w = t.Width() - 1;
    const int32_t h = t.Height() - 1;
    TBitmap source;
    // Beside the reduced picture: its stretched copy and the image drawn from it.
    switch (DecodeReduced(w, h, int64_t(w) * h * 7, source)) {
    case TReduced::NotReduced: return false;
    case TReduced::Refused: return true;
    case TReduced::Done: break;
    }
    try {
        DrawBitmapStretched(*request.DC, t.Left, t.Top, w, h, source);
    } catch (const std::exception&) {
    }
    return true;
}

void TDocObjectImage::DrawForPrinter(const TDocObjectDrawRequest& request) {
    if (m_released)
        return;
    const platform::TRect& t = request.Target;
    const int32_t w = t.Width() - 1;
    const int32_t h = t.Height() - 1;
    if (w <= 0 || h <= 0)
        return;
    try {
        // A metafile is rendered at the object's unscaled pixel size and that bitmap is stretched
        // onto the paper, unlike on screen, where DrawLoaded can play it on the device.
        if (m_metafile) {
            int32_t pw = 0;
            int32_t ph = 0;
            m_object.GetPixelSize(pw, ph);
            TBitmap played;
            RenderEnhMetafile(*m_metafile, played, pw, ph);
            DrawBitmapStretched(*request.DC, t.Left, t.Top, w, h, played);
        } else if (const TBitmap* bitmap = LoadedBitmap()) {
            DrawBitmapStretched(*request.DC, t.Left, t.Top, w, h, *bitmap);
        }
    } catch (const std::exception&) {
    }
}

void TDocObjectImage::DrawLoaded(const TDocObjectDrawRequest& request) {
    if (m_released)
        return;
    platform::TDeviceContext& dc = *request.DC;
    const platform::TRect& t = request.Target;
    // An exception ends the drawing of this picture only, and the caller goes on painting.
    try {
        if (PrepareScaledBitmap(request)) {
            const int32_t w = std::min(m_scaledBitmap->Width(), t.Width());
            const int32_t h = std::min(m_scaledBitmap->Height(), t.Height());
            if (w > 0 && h > 0)
                dc.DrawImage(t.Left, t.Top, m_scaledBitmap->ToImage(), {0, 0, w, h}, platform::TRop::SrcCopy);
        } else if (const TBitmap* bitmap = LoadedBitmap()) {
            DrawBitmapStretched(dc, t.Left, t.Top, t.Width(), t.Height(), *bitmap);
        } else if (m_metafile) {
            m_metafile->Play(dc, t);
        }
    } catch (const std::exception&) {
    }
}

void TDocObjectImage::DrawPlaceholder(const TDocObjectDrawRequest& request) {
    platform::TDeviceContext& dc = *request.DC;
    const platform::TRect& t = request.Target;
    // A selected placeholder gets no outline, because Draw inverts the selection marks along the
    // same edge.
    if (!(request.Flags & kDrawSelected)) {
        const platform::TPen pen = dc.Pen();
        const platform::TBrush brush = dc.Brush();
        dc.SetPen({platform::TPenStyle::Solid, 1, ToColorRef(PictureDisplay().PlaceholderColor)});
        dc.SetBrush({platform::TBrushStyle::Null, 0});
        dc.Rectangle(t);
        dc.SetPen(pen);
        dc.SetBrush(brush);
    }
    // Without a font manager the placeholder is just its outline.
    if (!FontManagerExists())
        return;
    TFontManager& fonts = FontManager();
    // The font selected before is noted here and selected again at the end, since selecting the
    // label's font would otherwise change it for the layout or drawing that follows.
    TSharedFont* layoutFont = fonts.LastSharedFont();
    const TDoc& doc = m_object.Document;
    TSharedFont& font = fonts.SelectFont(LabelBoldCharFormat(), doc.FontSizeToZoomedLogHeight(16),
                                         TFontManager::TPreview::No, TFontManager::TSelect::Yes, dc);
    const char* label = m_object.IsOLEObject() ? "OLE Object" : "Picture";
    const std::u16string wide(label, label + std::char_traits<char>::length(label));
    // A label 50 wide in a target 200 wide starts 75 from the left. A wider label starts left of
    // the target, and the clip set below cuts it off.
    const int32_t x = t.Left + (t.Width() - font.TextWidth(label)) / 2;
    const int32_t y = t.Top + (t.Height() - (font.Ascent + font.Descent)) / 2;

    platform::TRegion clip;
    // Whether there was a clip region at all is remembered too, so that the end can either set the
    // old one or remove the label's.
    const bool hadClip = dc.GetClipRegion(clip);
    const platform::TBkMode mode = dc.BkMode();
    dc.IntersectClipRect(t);
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.ExtTextOut(x, y, wide);
    dc.SetBkMode(mode);
    if (hadClip)
        dc.SetClipRegion(clip);
    else
        dc.RemoveClipRegion();

    if (layoutFont && layoutFont != &font)
        fonts.SelectFont(layoutFont->Format, layoutFont->Format[kCharSize], TFontManager::TPreview::No,
                         TFontManager::TSelect::Yes, dc);
}

void TDocObjectImage::Draw(const TDocObjectDrawRequest& request) {
    if (!request.DC)
        return;
    TDoc& doc = m_object.Document;
    // Previews carry the printing flag but are drawn as on screen when the document says so.
    const bool printing = (request.Flags & kDrawPrinting) && !doc.Flag(kFlagRendersPreview);
    const bool placeholders = Options().PicPlchld && !doc.PrintPreview;
    // A picture shown far smaller than it is draws from a bitmap decoded at
    // the size shown; the others are loaded whole.
    const bool reduced = printing ? PrintReduced(request) : !placeholders && DrawReduced(request);
    if (!reduced) {
        // Placeholders are a screen view: paper always gets the picture.
        if (!placeholders || printing)
            SetReleased(false);
        // The picture could not be loaded and placeholders are off, so nothing is drawn: no
        // selection marks, no draw counted, and the last drawn picture stays as it was.
        if (m_released && !Options().PicPlchld)
            return;
        if (printing) {
            DrawForPrinter(request);
            // Printing passes over many pictures once, so over the limit a picture is dropped
            // straight after it was printed.
            if (PictureMemory().OverLimit())
                SetReleased(true);
        } else if (!placeholders) {
            DrawLoaded(request);
        } else {
            DrawPlaceholder(request);
        }
    }

    // The marks come after the picture because they invert the pixels already there.
    if (request.Flags & kDrawSelected)
        request.DC->InvertRegion(SelectionMarks(request.Target, m_object.UniformScale != 0));

    // The count must rise before MakeRoom compares it, and m_lastDrawn must change only after that
    // call, which needs to know the draw before this one.
    ++m_drawCount;
    TPictureMemory& memory = PictureMemory();
    // Printing leaves the page alone, so that ReleasePicturesFarFromView judges by the screen
    // only.
    if (!printing)
        m_shownPage = memory.PaintingPage;
    // The picture is already on the device, so releasing it now costs only a new load at the next
    // draw.
    if (!memory.MakeRoom(*this))
        SetReleased(true);
    memory.m_lastDrawn = &m_object;
}

// --- TDocObject ------------------------------------------------------------------

TDocObject::TDocObject(TDoc& document)
    : Document(document), Picture(std::make_unique<TDocObjectImage>(*this)) {}

TDocObject::~TDocObject() = default;

// The size at 100%: neither GetScale's percentages nor the document's zoom is applied.
void TDocObject::GetPixelSize(int32_t& width, int32_t& height) const {
    width = Document.TwipsToPixels(Width);
    height = Document.TwipsToPixels(Height);
}

void TDocObject::GetScale(int32_t& horizontal, int32_t& vertical) const {
    // With UniformScale set, CommonScale holds for both directions and the two separate scales are
    // ignored but kept. The values are percentages, with 100 for unscaled.
    if (UniformScale) {
        horizontal = vertical = CommonScale;
        return;
    }
    horizontal = HorizontalScale;
    vertical = VerticalScale;
}

// An OLE object never fits to the page, even when its page picture bit is set.
bool FitsToPage(const TDocObject& object) { return !object.IsOLEObject() && (object.Flag & kObjectPagePicture) != 0; }
