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

constexpr size_t kCopyChunk = 64 * 1024;

// Closes a descriptor on every path out.
class TFd {
public:
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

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
    return open(name.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
}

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

void WriteBytesInto(const std::string& target, const uint8_t* data, size_t size) {
    TFd out(OpenDataFileForWriting(target));
    if (out.Get() < 0 || !WriteAll(out.Get(), data, size))
        ThrowCannotCreate(target);
}

// The data file is opened only while it is read, so that thousands of
// pictures do not hold thousands of descriptors.
std::vector<uint8_t> ReadDataFile(const std::string& name) {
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
    if (source.Width() == w && source.Height() == h) {
        dc.DrawImage(x, y, source.ToImage(), {0, 0, w, h}, platform::TRop::SrcCopy);
        return;
    }
    TBitmap colour(source);
    colour.SetPixelFormat(TPixelFormat::pf24bit);
    TBitmap stretched(w, h, TPixelFormat::pf24bit);
    ResampleBitmap(colour, stretched);
    dc.DrawImage(x, y, stretched.ToImage(), {0, 0, w, h}, platform::TRop::SrcCopy);
}

platform::TColorRef ToColorRef(TColor color) { return static_cast<platform::TColorRef>(color) & 0x00FFFFFF; }

// The marks of a selected object; inverting them twice restores the screen.
platform::TRegion SelectionMarks(const platform::TRect& r, bool uniform) {
    const int32_t frame = uniform ? 2 : 1;
    platform::TRegion marks = platform::TRegion(r).Subtracted(
        platform::TRegion({r.Left + frame, r.Top + frame, r.Right - frame, r.Bottom - frame}));
    if (uniform)
        return marks;
    constexpr int32_t kHandle = 6;
    const int32_t cx = r.Left + r.Width() / 2 - kHandle / 2;
    const int32_t cy = r.Top + r.Height() / 2 - kHandle / 2;
    for (int32_t x : {r.Left, cx, r.Right - kHandle})
        for (int32_t y : {r.Top, cy, r.Bottom - kHandle})
            if (x != cx || y != cy)
                marks = marks.United(platform::TRegion({x, y, x + kHandle, y + kHandle}));
    return marks;
}

} // namespace

// --- Picture memory ------------------------------------------------------------

int64_t DefaultPictureMemoryLimit() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return int64_t(64) << 20;
    return static_cast<int64_t>(pages) * pageSize / 16;
}

TPictureMemory& PictureMemory() {
    static TPictureMemory memory = [] {
        TPictureMemory m;
        m.SetLimit(DefaultPictureMemoryLimit());
        return m;
    }();
    return memory;
}

bool TPictureMemory::MakeRoom(TDocObjectImage& image) {
    if (image.Released() || m_total <= m_limit)
        return true;
    TDocObjectImage* least = nullptr;
    for (TDocObjectImage* other : m_images)
        if (other != &image && !other->Released() && (!least || other->DrawCount() < least->DrawCount()))
            least = other;
    if (least && (m_lastDrawn == &image.Object() || least->DrawCount() < image.DrawCount())) {
        least->SetReleased(true);
        return true;
    }
    return false;
}

TPictureDisplay& PictureDisplay() {
    static TPictureDisplay display;
    return display;
}

// --- TDocObjectImage -------------------------------------------------------------

TDocObjectImage::TDocObjectImage(TDocObject& object) : m_object(object) {
    std::list<TDocObjectImage*>& images = PictureMemory().m_images;
    m_memoryEntry = images.insert(images.end(), this);
}

TDocObjectImage::~TDocObjectImage() {
    // Releasing gives the memory cost back; a freed picture must not keep
    // counting against the other pictures' limit.
    Release();
    TPictureMemory& memory = PictureMemory();
    memory.m_images.erase(m_memoryEntry);
    if (memory.m_lastDrawn == &m_object)
        memory.m_lastDrawn = nullptr;
    DeleteDataFile();
}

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
    if (FormatServices().TakeOverPictureFile) {
        m_dataFileName = sourceFileName;
        return;
    }
    std::string name = MakeTempFileNameOfKind(0);
    try {
        CopyFileInto(sourceFileName, name);
    } catch (...) {
        std::remove(name.c_str());
        throw;
    }
    m_dataFileName = std::move(name);
}

void TDocObjectImage::StoreData(const uint8_t* data, size_t size) {
    Release();
    DeleteDataFile();
    ColorCount = 0;
    std::string name = MakeTempFileNameOfKind(0);
    try {
        WriteBytesInto(name, data, size);
    } catch (...) {
        std::remove(name.c_str());
        throw;
    }
    m_dataFileName = std::move(name);
}

void TDocObjectImage::SetReleased(bool release) {
    if (release == m_released)
        return;
    if (release)
        Release();
    else
        Load();
}

void TDocObjectImage::Release() {
    if (m_released)
        return;
    m_metafile.reset();
    m_pngRendering.clear();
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
    int64_t cost = 0;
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
    if (PictureMemory().OverLimit())
        SetReleased(true);
    return ColorCount;
}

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
    if (int64_t(w) * h > kMaxScaledBitmapPixels || w < 2 || h < 2)
        use = dimmed;
    else
        use = hScale != 100 || vScale != 100 || doc.Zoom != 100 ||
              (bitmap && (bitmap->Width() != w || bitmap->Height() != h)) || dimmed;
    if (!use)
        return false;
    if (m_scaledBitmap && m_scaledBitmap->Width() == w && m_scaledBitmap->Height() == h && m_scaledDimmed == dimmed)
        return true;

    m_scaledBitmap.reset();
    if (w < 1 || h < 1)
        return false;
    try {
        TBitmap source;
        if (m_metafile) {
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
        if (dimmed)
            LightenBitmap(*scaled);
        m_scaledBitmap = std::move(scaled);
        m_scaledDimmed = dimmed;
    } catch (const std::exception&) {
        return false;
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
    if (!(request.Flags & kDrawSelected)) {
        const platform::TPen pen = dc.Pen();
        const platform::TBrush brush = dc.Brush();
        dc.SetPen({platform::TPenStyle::Solid, 1, ToColorRef(PictureDisplay().PlaceholderColor)});
        dc.SetBrush({platform::TBrushStyle::Null, 0});
        dc.Rectangle(t);
        dc.SetPen(pen);
        dc.SetBrush(brush);
    }
    if (!FontManagerExists())
        return;
    TFontManager& fonts = FontManager();
    TSharedFont* layoutFont = fonts.LastSharedFont();
    const TDoc& doc = m_object.Document;
    TSharedFont& font = fonts.SelectFont(LabelBoldCharFormat(), doc.FontSizeToZoomedLogHeight(16),
                                         TFontManager::TPreview::No, TFontManager::TSelect::Yes, dc);
    const char* label = m_object.IsOLEObject() ? "OLE Object" : "Picture";
    const std::u16string wide(label, label + std::char_traits<char>::length(label));
    const int32_t x = t.Left + (t.Width() - font.TextWidth(label)) / 2;
    const int32_t y = t.Top + (t.Height() - (font.Ascent + font.Descent)) / 2;

    platform::TRegion clip;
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
    const bool printing = (request.Flags & kDrawPrinting) && !doc.Flag(kFlagRendersPreview);
    const bool placeholders = Options().PicPlchld && !doc.PrintPreview;
    // Placeholders are a screen view: paper always gets the picture.
    if (!placeholders || printing)
        SetReleased(false);
    if (m_released && !Options().PicPlchld)
        return;

    if (printing) {
        DrawForPrinter(request);
        if (PictureMemory().OverLimit())
            SetReleased(true);
    } else if (!placeholders) {
        DrawLoaded(request);
    } else {
        DrawPlaceholder(request);
    }

    if (request.Flags & kDrawSelected)
        request.DC->InvertRegion(SelectionMarks(request.Target, m_object.UniformScale != 0));

    ++m_drawCount;
    TPictureMemory& memory = PictureMemory();
    if (!memory.MakeRoom(*this))
        SetReleased(true);
    memory.m_lastDrawn = &m_object;
}

// --- TDocObject ------------------------------------------------------------------

TDocObject::TDocObject(TDoc& document)
    : Document(document), Picture(std::make_unique<TDocObjectImage>(*this)) {}

TDocObject::~TDocObject() = default;

void TDocObject::GetPixelSize(int32_t& width, int32_t& height) const {
    width = Document.TwipsToPixels(Width);
    height = Document.TwipsToPixels(Height);
}

void TDocObject::GetScale(int32_t& horizontal, int32_t& vertical) const {
    if (UniformScale) {
        horizontal = vertical = CommonScale;
        return;
    }
    horizontal = HorizontalScale;
    vertical = VerticalScale;
}

bool FitsToPage(const TDocObject& object) { return !object.IsOLEObject() && (object.Flag & kObjectPagePicture) != 0; }
