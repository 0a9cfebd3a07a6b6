/*
 * Moves content between the desktop clipboard, or a dragged data object, and documents, and keeps
 * a history of clips. Open scans the offered MIME types into m_scan, a list of format numbers in
 * offered order; the questions about formats and the reading of data work from that scan until
 * Close. Pasting turns the chosen format into text or into a headless document that is inserted
 * into the target, and copying renders the selection in several formats at once. The last part
 * connects the manager to the command, editing and loading code.
 */
#include "shell/ClipboardManager.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/TextClipboard.h"
#include "dialogs/misc/SaveAsWeb.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/InsertDocument.h"
#include "editing/OperationEntry.h"
#include "editing/PictureCommands.h"
#include "editing/Primitives.h"
#include "editing/ShellHooks.h"
#include "editing/Typing.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/PostLoad.h"
#include "files/SaveDriver.h"
#include "foundation/base/Seams.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "shell/ClipHistory.h"
#include "shell/DocDispatcher.h"
#include "shell/HtmlClip.h"
#include "shell/RezudiDude.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace mime {
// The process id makes the type private to this running program: FormatOfMime does not recognise
// the one another instance offers.
std::string ClipLib() { return "application/x-quillane-cliplib-" + std::to_string(getpid()); }
} // namespace mime

namespace {

constexpr uint8_t kEncryptedClipboardMessage = 12;

// rfind from position 0 can match only at the very start, so an address in the middle of other
// text does not count.
bool IsLocalFileUrl(const std::string& url) { return url.rfind("file://", 0) == 0; }
bool IsWebUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// The format number a MIME type stands for; 0 for a type the program does not read.
int32_t FormatOfMime(const std::string& type) {
    if (type == mime::kRtf || type == mime::kRtfAlt || type == mime::kRichText)
        return kClipFormatRichText;
    if (type == mime::kText || type == "text/plain;charset=UTF-8")
        return kClipFormatUnicodeText;
    if (type == mime::kPlain)
        return kClipFormatText;
    if (type == mime::kPng || type == "image/jpeg" || type == "image/bmp" || type == "image/gif")
        return kClipFormatBitmap;
    if (type == mime::kColumnBlock)
        return kClipFormatColumnBlock;
    if (type == mime::kNonWholeWords)
        return kClipFormatNonWholeWords;
    // Here this number stands for a web link: GetData answers it with the address found by the
    // scan.
    if (type == mime::kMozUrl)
        return kClipFormatFileGroupDescriptor;
    if (type == mime::kHtml || type == mime::kHtmlFormat)
        return kClipFormatHtml;
    if (type == mime::ClipLib())
        return kClipFormatClipLib;
    return 0;
}

std::string Utf8OfWide(const std::u16string& text) { return WideToUtf8(ToDesktopLines(text)); }

// The width and height of a PNG; false when the bytes are no PNG.
bool PngSize(const std::string& png, uint32_t& width, uint32_t& height) {
    // A PNG has an 8-byte signature, then the length and name of its header chunk, so the width
    // stands at byte 16 and the height at 20, both big-endian. Hence at least 24 bytes are needed.
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0)
        return false;
    auto be32 = [&](size_t at) {
        // The step through uint8_t keeps bytes from 0x80 up from being sign-extended: 00 00 03 20
        // reads as 800.
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    width = be32(16);
    height = be32(20);
    return width > 0 && height > 0;
}

// A picture travels into the document as rich text holding it, so that the
// RTF reader makes the object as it does for a file.
std::string PictureRtf(const std::string& png) {
    uint32_t w = 0, h = 0;
    if (!PngSize(png, w, h))
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string rtf;
    rtf.reserve(png.size() * 2 + 200);
    // The goal sizes are in twips, 1440 to the inch. Fifteen per pixel means 96 pixels to the
    // inch, so a picture 800 pixels wide gets 12000.
    rtf += "{\\rtf1\\ansi{\\pict\\pngblip\\picw" + std::to_string(w) + "\\pich" + std::to_string(h) + "\\picwgoal" +
           std::to_string(w * 15) + "\\pichgoal" + std::to_string(h * 15) + " ";
    for (unsigned char c : png) {
        rtf += kHex[c >> 4];
        rtf += kHex[c & 15];
    }
    rtf += "}}";
    return rtf;
}

std::vector<TFragment> NonEmptyRanges(const TDoc& doc) {
    std::vector<TFragment> out;
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        // Bare carets in the selection have equal ends and are dropped, so an empty result means
        // there is nothing to copy.
        if (f.Start < f.End)
            out.push_back(f);
    }
    return out;
}

// The picture under a one-character selection, or null.
TDocObject* SelectedObject(TDoc& doc, const std::vector<TFragment>& ranges) {
    if (ranges.size() != 1)
        return nullptr;
    const TFragment& f = ranges[0];
    if (f.Start.Par != f.End.Par || f.End.Offset != f.Start.Offset + 1)
        return nullptr;
    const TPar& par = doc.Par(f.Start.Par);
    // The plain text holds a placeholder code where an object stands. This cheap test comes before
    // the walk through the stream that finds the object's handle.
    const uint8_t c = par.PlainText().Data()[f.Start.Offset];
    if (c != kCodePicture && c != kCodeOleObject)
        return nullptr;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    int32_t index = 0;
    while (walker.Next(e)) {
        // index counts characters as the plain text does: a run adds its length, an item that is a
        // character adds one, other items add nothing. After a run of two characters, a picture is
        // thus met at index 2.
        if (!e.IsItem) {
            index += e.Length;
            continue;
        }
        if (!IsCharacterKind(e.Kind))
            continue;
        if (index == f.Start.Offset)
            return (e.Kind == kItemPicture || e.Kind == kItemOleObject) ? doc.Objects.Get(e.Value) : nullptr;
        ++index;
    }
    return nullptr;
}

std::string ReadWholeFile(const std::string& path) {
    // A file that cannot be opened yields an empty string, which the copying code takes as no
    // picture.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A picture as PNG bytes: a PNG's own data, other pictures converted.
std::string PictureAsPng(TDocObject& object) {
    if (!object.Picture)
        return {};
    TDocObjectImage& image = *object.Picture;
    // A metafile has no pixels to convert, so its PNG rendering must be built before it is
    // fetched. Other kinds are read from their data file.
    if (image.Kind == kImageMetafile) {
        image.BuildPngData();
        const auto& png = image.PngRendering();
        return std::string(png.begin(), png.end());
    }
    const std::string bytes = ReadWholeFile(image.DataFileName());
    return image.Kind == kImagePng ? bytes : platform::PictureToPng(bytes);
}

// The gathered ranges of a multi-range selection as one headless document,
// each range a paragraph of its own.
std::unique_ptr<TDoc> GatherRanges(TDoc& doc, const std::vector<TFragment>& ranges, TFragment& range) {
    // The bank starts as an empty RTF document. Each range is written as RTF and read back into a
    // document of its own, and the resulting streams are collected and inserted in one go at the
    // start of the bank.
    auto bank = std::make_unique<TDoc>(THeadless::Yes);
    if (!OpenHeadless(*bank, "{\\rtf1}", kFormatRtf))
        return nullptr;
    TMemory all;
    int32_t allBreaks = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const std::string rtf = WriteRange(doc, ranges[i], kFormatRtf);
        TDoc part(THeadless::Yes);
        if (rtf.empty() || !OpenHeadless(part, rtf, kFormatRtf))
            return nullptr;
        TMemory stream;
        int32_t breaks = 0;
        // Each range a paragraph of its own.
        if (!InsertDocument(*bank, part, TLastParagraph::Whole, stream, breaks))
            continue;
        all.AppendMemory(stream);
        allBreaks += breaks;
    }
    bank->PrepareTypingFormat(TTextPos{0, 0, 0, 0}, TDoc::TTypingStart::Fresh);
    if (allBreaks == 0)
        return nullptr;
    InsertContentAt(*bank, all, TTextPos{0, 0, 0, 0}, 0, kStoryMain, allBreaks);
    // The new range runs from the start to just before the last gathered paragraph's mark. Three
    // one-paragraph ranges give allBreaks 3, so the range ends in paragraph 2.
    range = {{0, 0, 0, 0}, {allBreaks - 1, bank->Par(allBreaks - 1).CharCount() - 1, 0, 0}};
    return bank;
}

} // namespace

bool OpenHeadless(TDoc& doc, const std::string& bytes, int32_t format) {
    TFreshReadBuffer buffer;
    TDocOpeningOptions open;
    open.Source = kSourceMemory;
    open.Format = format;
    open.Buffer = reinterpret_cast<const uint8_t*>(bytes.data());
    open.Length = static_cast<int32_t>(bytes.size());
    // Exceptions of the reader come out as false, so that callers have a single kind of failure to
    // handle.
    try {
        return OpenDocument(doc, open);
    } catch (...) {
        return false;
    }
}

// The range of the document written in that format; empty when the writer failed.
std::string WriteRange(TDoc& doc, const TFragment& range, int32_t format) {
    TMemory out;
    TDocSavingOptions save;
    save.Target = kTargetMemory;
    save.Format = format;
    save.MemoryTarget = &out;
    save.Range = range;
    save.Flags = kSaveCopy;
    // A result other than kSaveDone and an exception both give an empty string, so that output
    // broken off halfway does not reach the caller.
    try {
        if (WriteDocumentFile(doc, save) != kSaveDone)
            return {};
    } catch (...) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(out.Data()), size_t(out.Size()));
}

// --- Opening and the formats offered -------------------------------------------------

TClipboardManager::TClipboardManager() = default;
TClipboardManager::~TClipboardManager() = default;

// A dragged data object takes precedence over the clipboard. It is only borrowed, while
// m_clipboard is owned and released by Close. The result is null when there is neither.
const platform::TMimeSource* TClipboardManager::Source() const {
    return m_dataObject ? m_dataObject : m_clipboard.get();
}

void TClipboardManager::Scan(const platform::TMimeSource* source, TScan& out) const {
    auto add = [&out](int32_t format, const std::string& type) {
        // The envelope tells the page's address; the bare page does not.
        if (type == mime::kHtmlFormat && out.Mime.count(format))
            out.Mime[format] = type;
        // The first type offered for a number wins, and Formats keeps the order of the offer,
        // which Classify and TextFormat rely on.
        if (format == 0 || out.Mime.count(format))
            return;
        out.Formats.push_back(format);
        out.Mime[format] = type;
    };
    if (!source)
        return;
    for (const std::string& type : source->Formats()) {
        if (type == mime::kUriList) {
            // Outside input: only existing regular files are a file list;
            // one web address is a link, inserted as text.
            const std::vector<std::string> urls = source->Urls();
            for (const std::string& url : urls) {
                if (!IsLocalFileUrl(url))
                    continue;
                const std::string path = url.substr(7);
                std::error_code ec;
                // The error code overload answers false for a path that cannot be examined, where
                // the other one would throw.
                if (std::filesystem::is_regular_file(path, ec))
                    out.Files.push_back(path);
            }
            if (!out.Files.empty()) {
                add(kClipFormatFileList, type);
            } else if (urls.size() == 1 && IsWebUrl(urls[0])) {
                out.Link = urls[0];
                add(kClipFormatFileGroupDescriptor, type);
            }
            continue;
        }
        if (type == mime::kMozUrl) {
            // The address, then its title, in UTF-16.
            const std::string raw = source->Data(type);
            std::u16string wide;
            // Puts the low byte first: 68 00 becomes "h". An odd byte at the end is left out.
            for (size_t i = 0; i + 1 < raw.size(); i += 2)
                wide += char16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8);
            // Only the first line is the address; without a line break the whole text is taken. If
            // it is no web address, the type is skipped and not offered as a format.
            const std::string text = WideToUtf8(wide.substr(0, wide.find(u'\n')));
            if (!IsWebUrl(text))
                continue;
            out.Link = text;
        }
        add(FormatOfMime(type), type);
    }
}

bool TClipboardManager::Open(int32_t waitMs) {
    (void)waitMs; // the desktop's clipboard is never held by another program
    // Opening twice keeps the first scan, so the formats do not change under a caller in the
    // middle of a paste.
    if (m_open)
        return true;
    if (!m_dataObject)
        m_clipboard = platform::ClipboardSource();
    m_scan = TScan{};
    Scan(Source(), m_scan);
    m_open = true;
    return true;
}

void TClipboardManager::Close() {
    // The scan is left in place until the next Open: HasFormat still answers from it, but GetData
    // finds no source and gives nothing, unless a data object is set.
    m_open = false;
    m_clipboard.reset();
}

bool TClipboardManager::HasFormat(int32_t format) const { return m_scan.Mime.count(format) != 0; }

TClipContentKind TClipboardManager::Classify(const TScan& scan, bool dataObject) {
    // Rich text wins wherever it stands in the offer. Otherwise the first picture or file list
    // decides, while text is only remembered and the search goes on: text followed by a bitmap
    // counts as a picture.
    if (scan.Mime.count(kClipFormatRichText))
        return kClipRich;
    TClipContentKind kind = kClipNothing;
    for (int32_t f : scan.Formats) {
        if (IsPictureFormat(f))
            return kClipPicture;
        if (f == kClipFormatFileList)
            return kClipFiles;
        // A link counts as text only when it was dragged in; on the clipboard it does not settle
        // the kind.
        if (f == kClipFormatFileGroupDescriptor && dataObject)
            return kClipTextOnly;
        if (f == kClipFormatText || f == kClipFormatUnicodeText)
            kind = kClipTextOnly;
    }
    return kind;
}

TClipContentKind TClipboardManager::ContentKind() const {
    if (m_open)
        return Classify(m_scan, m_dataObject != nullptr);
    // The paste commands ask between uses: the clipboard as it is now.
    TScan scan;
    // Scans into a local variable, so m_scan is untouched. No data object is involved here, hence
    // the false below.
    const std::unique_ptr<platform::TMimeSource> clipboard = platform::ClipboardSource();
    Scan(clipboard.get(), scan);
    return Classify(scan, false);
}

// Takes the first text format offered, but trades plain text for Unicode text when both are there.
// -1 means there is no text at all.
int32_t TClipboardManager::TextFormat() const {
    for (int32_t f : m_scan.Formats) {
        if (f == kClipFormatText)
            return HasFormat(kClipFormatUnicodeText) ? kClipFormatUnicodeText : f;
        if (f == kClipFormatUnicodeText || (f == kClipFormatFileGroupDescriptor && m_dataObject))
            return f;
    }
    return -1;
}

int32_t TClipboardManager::PreferredFormat() const {
    // With the clipboard closed, ContentKind makes a fresh scan, but TextFormat and HasFormat
    // still read m_scan. The answer is consistent only between Open and Close.
    switch (ContentKind()) {
    case kClipTextOnly: return TextFormat();
    case kClipRich: return kClipFormatRichText;
    case kClipFiles: return kClipFormatFileList;
    default: return HasFormat(kClipFormatBitmap) ? kClipFormatBitmap : kClipFormatNone;
    }
}

int32_t TClipboardManager::HistoryItemFormat() const { return PastingItem ? PastingItem->Format : kClipFormatNone; }

std::string TClipboardManager::MimeOf(int32_t format) const {
    auto it = m_scan.Mime.find(format);
    return it == m_scan.Mime.end() ? std::string() : it->second;
}

std::string TClipboardManager::GetData(int32_t format) const {
    const platform::TMimeSource* source = Source();
    if (!source || !HasFormat(format))
        return {};
    // Answered from the scan because the raw data may be a URI list or UTF-16 with a title,
    // depending on the type it came from.
    if (format == kClipFormatFileGroupDescriptor)
        return m_scan.Link;
    std::string bytes = source->Data(MimeOf(format));
    // Other picture types are converted, so that callers such as PictureRtf can count on PNG.
    if (format == kClipFormatBitmap && MimeOf(format) != mime::kPng)
        bytes = platform::PictureToPng(bytes);
    return bytes;
}

std::string TClipboardManager::GetDataWithFallback(int32_t& format) const {
    std::string bytes = GetData(format);
    if (!bytes.empty())
        return bytes;
    // Some sources offer a format and then deliver nothing for it. The first of these that has
    // data replaces it, and format is changed to tell the caller; when all fail, format stays as
    // it was.
    for (int32_t f : {int32_t(kClipFormatText), int32_t(kClipFormatUnicodeText), int32_t(kClipFormatRichText), int32_t(kClipFormatEnhMetafile),
                      int32_t(kClipFormatBitmap)}) {
        bytes = GetData(f);
        if (!bytes.empty()) {
            format = f;
            return bytes;
        }
    }
    return {};
}

std::vector<std::string> TClipboardManager::FileList() { return m_scan.Files; }

void TClipboardManager::CaptureHtmlClip() {
    // Cleared before anything can return, so that an earlier paste's page and address cannot be
    // taken for this one's.
    HtmlClip.clear();
    SourceUrl.clear();
    const platform::TMimeSource* source = Source();
    if (!source || !HasFormat(kClipFormatHtml))
        return;
    HtmlClip = HtmlClipText(GetData(kClipFormatHtml));
    if (HtmlClip.empty())
        return;
    SourceUrl = HtmlClipSourceUrl(HtmlClip);
    // A bare page comes with its address beside it, where a browser puts one.
    for (const char* type : {mime::kMozSourceUrl, mime::kChromiumSourceUrl}) {
        // An address found in the page's own envelope takes precedence; the types beside it are
        // asked only while none is known.
        if (!SourceUrl.empty())
            break;
        SourceUrl = CleanSourceUrl(HtmlClipText(source->Data(type)));
    }
}

// --- Pasting ---------------------------------------------------------------------------

bool TClipboardManager::PasteInto(int32_t format, bool plain, TMemory& memory, int32_t& paragraphs,
                                  int32_t& formatRead) {
    // Without a target only text can be read.
    int32_t f = plain || format == 0 ? TextFormat() : format;
    if (f <= 0)
        return false;
    std::string bytes = GetDataWithFallback(f);
    // Tested after the reading because the fallback may have switched f to rich text or a picture,
    // which cannot be used without a document.
    if (bytes.empty() || (f != kClipFormatText && f != kClipFormatUnicodeText && f != kClipFormatFileGroupDescriptor))
        return false;
    memory.Clear();
    paragraphs = 0;
    for (char16_t c : Utf8ToWide(bytes))
        memory.AppendWord(c);
    // The memory holds UTF-16 units whichever of the three formats was read, so one format number
    // is reported for them all. A character outside the basic plane takes two words.
    formatRead = kClipFormatUnicodeText;
    return true;
}

bool TClipboardManager::PasteIntoDocument(TDoc& target, int32_t format, bool plain, TMemory& memory,
                                          int32_t& paragraphs, int32_t& formatRead) {
    memory.Clear();
    paragraphs = 0;
    // The HTML and its page address serve this one paste.
    struct TForgetHtml {
        // The destructor clears both at every return. They must last until then, because
        // PasteSourceAddress hands SourceUrl to the loading code while the rich text is being
        // read.
        TClipboardManager& Manager;
        ~TForgetHtml() {
            Manager.HtmlClip.clear();
            Manager.SourceUrl.clear();
        }
    } forget{*this};
    int32_t f = 0;
    std::string bytes;
    // A history item brings its own format, HTML and address, and the clipboard is not read.
    // PasteHistoryItem sets PastingItem around the call.
    if (PastingItem) {
        f = PastingItem->Format;
        HtmlClip = PastingItem->HtmlClip;
        SourceUrl = PastingItem->SourceUrl;
        bytes = ReadHistoryItem(*PastingItem);
    } else {
        CaptureHtmlClip();
        if (plain)
            f = TextFormat();
        else if (format == 0 || !HasFormat(format))
            f = PreferredFormat();
        else
            f = format;
        if (f <= 0)
            return false;
        bytes = GetDataWithFallback(f);
    }
    // Set after the fallback, which may have changed f, and before the test for empty data, so
    // that the caller also learns what was tried.
    formatRead = f;
    if (bytes.empty())
        return false;
    if (f == kClipFormatText || f == kClipFormatUnicodeText) {
        for (char16_t c : Utf8ToWide(bytes))
            memory.AppendWord(c);
        formatRead = kClipFormatUnicodeText;
        return true;
    }
    if (f == kClipFormatFileGroupDescriptor) {
        // A link goes out as UTF-8 bytes, unlike text, which goes as UTF-16 words; formatRead
        // tells the two apart.
        memory.Append(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        return true;
    }
    // A picture from a web page is taken from where the page has it, unless
    // a particular format was asked for.
    if (IsPictureFormat(f) && format == 0 && !plain) {
        if (TDocPicture* picture = ReadPictureFromHtml(target, HtmlClip, SourceUrl)) {
            FitObjectToPage(target, *picture);
            // The stream refers to an object by its handle, so the handle is looked up from the
            // pointer. Handles are searched from 1 up to, but not including, End().
            for (TObjectHandle h = 1; h < target.Objects.End(); ++h)
                if (target.Objects.Get(h) == picture) {
                    AppendObjectRecord(memory, kItemPicture, h);
                    return true;
                }
        }
    }
    std::string rtf;
    if (f == kClipFormatRichText)
        rtf = std::move(bytes);
    else if (IsPictureFormat(f))
        rtf = PictureRtf(bytes);
    // Formats that are neither text, link, rich text nor picture end here, as does a picture whose
    // size PictureRtf cannot read.
    if (rtf.empty())
        return false;
    TDoc content(THeadless::Yes);
    if (!OpenHeadless(content, rtf, kFormatRtf))
        return false;
    return InsertDocument(target, content, IsPictureFormat(f) ? TLastParagraph::Partial : TLastParagraph::AsMarked,
                          memory, paragraphs);
}

// --- Copying -------------------------------------------------------------------------------

std::string BuildHtmlClip(TDoc& doc) {
    // The page takes a detour through a file: it is written, read back whole and deleted. A failed
    // deletion is ignored, since the content is already in memory.
    const std::string file = SaveAsWebPage(doc);
    if (file.empty())
        return {};
    std::ifstream in(file, std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The pictures stay in the folder: the page names them by address.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return page;
}

std::vector<platform::TMimeItem> TClipboardManager::RenderSelection(TDoc& doc) {
    std::vector<platform::TMimeItem> items;
    const std::vector<TFragment> ranges = NonEmptyRanges(doc);
    if (ranges.empty())
        return items;
    // Several ranges are gathered into a document of their own first.
    std::unique_ptr<TDoc> gathered;
    TDoc* source = &doc;
    TFragment range = ranges.front();
    // A page holds whole paragraphs: part of one is gathered first.
    const bool html = CommandManager().HasState(kCmdStateCopyHtml);
    // The last character of a paragraph is its mark. "Hello" has a CharCount of 6, so a selection
    // from 0 to 5 counts as whole and one from 0 to 4 as partial.
    const bool partial = range.Start.Offset > 0 || range.End.Offset < doc.Par(range.End.Par).CharCount() - 1;
    if (ranges.size() > 1 || (html && partial)) {
        gathered = GatherRanges(doc, ranges, range);
        if (!gathered)
            return items;
        // From here on, source and range belong together: the range's paragraph numbers refer to
        // the gathered document, no longer to doc.
        source = gathered.get();
    }
    if (html) {
        // The gathered document's page covers what was gathered, not its
        // final paragraph mark.
        if (gathered)
            gathered->Selection.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
        std::string page = BuildHtmlClip(*source);
        if (!page.empty()) {
            items.push_back({mime::kHtml, page});
            items.push_back({mime::kHtmlFormat, HtmlClipEnvelope(page)});
        }
    }
    // A plain-text or picture clip copied from the clip library goes as what it is.
    std::string rtf = CommandManager().HasState(kCmdStatePlainClip) ? std::string() : WriteRange(*source, range, kFormatRtf);
    if (!rtf.empty()) {
        // The first item takes a copy and the second the string itself; the other way round the
        // first would be empty.
        items.push_back({mime::kRtf, rtf});
        items.push_back({mime::kRtfAlt, std::move(rtf)});
    }
    // Looks in doc with the original ranges, as these do not apply to the gathered document. A
    // single selected picture goes out as PNG in place of plain text.
    if (TDocObject* object = SelectedObject(doc, ranges)) {
        std::string png = PictureAsPng(*object);
        if (!png.empty())
            items.push_back({mime::kPng, std::move(png)});
    } else {
        std::u16string all;
        // When links are being copied, their addresses replace the selected text, one to a line.
        // An address "a.html" with the location "top" becomes "a.html#top", and handles without a
        // field are passed over.
        if (HyperlinkMarks) {
            for (uint32_t handle : *HyperlinkMarks) {
                const TField* field = doc.Fields.Get(handle);
                if (!field)
                    continue;
                std::string address, location, tip;
                ParseHyperlinkField(field->Instruction, address, location, tip);
                if (!all.empty())
                    all += u"\r\n";
                all += Utf8ToWide(location.empty() ? address : address + "#" + location);
            }
        } else if (gathered) {
            gathered->FragmentTextMulti(range, TDoc::TLineMode::Normal, all);
        } else {
            doc.FragmentTextMulti(range, TDoc::TLineMode::Normal, all);
        }
        if (!all.empty()) {
            const std::string text = Utf8OfWide(all);
            items.push_back({mime::kText, text});
            items.push_back({mime::kPlain, text});
        }
    }
    if (doc.Selection.ColumnBlock)
        items.push_back({mime::kColumnBlock, std::string(1, '\1')});
    // The byte sent is a fixed filler; that the type is offered at all is the message. Column
    // blocks and several ranges count as broken words without a look at the text.
    if (doc.Selection.ColumnBlock || ranges.size() > 1 || !doc.AreFragmentsOnWordBounds(doc.Selection))
        items.push_back({mime::kNonWholeWords, std::string(1, '\1')});
    return items;
}

bool TClipboardManager::CopySelection(TDoc& doc) {
    std::vector<platform::TMimeItem> items = RenderSelection(doc);
    // With nothing to copy the clipboard keeps its content, and the call still counts as a
    // success.
    if (items.empty())
        return true;
    platform::SetClipboardItems(items);
    // CollectIntoRezudiDude, AddHistoryItem and CanQuit look at this, together with
    // ClipboardOwned, to recognise a copy from an encrypted document.
    CopiedDocFormat = doc.DocFormat;
    return true;
}

void TClipboardManager::SetText(const std::string& text) {
    platform::SetClipboardItems({{mime::kText, text}, {mime::kPlain, text}});
}

void TClipboardManager::SetUnicodeText(const std::u16string& text) { SetText(Utf8OfWide(text)); }

// --- Change detection and leaving --------------------------------------------------------

bool TClipboardManager::HasChanged() {
    int32_t format = PreferredFormat();
    std::string bytes = format > 0 ? GetDataWithFallback(format) : std::string();
    if (format == kClipFormatFileList)
        for (const std::string& f : m_scan.Files)
            bytes += f + '\n';
    // Each call also takes the new snapshot, so the same text asked about twice gives true and
    // then false. A file list counts as changed on every call.
    const bool changed = format != m_snapshotFormat || format == kClipFormatFileList || bytes != m_snapshot;
    m_snapshotFormat = format;
    m_snapshot = std::move(bytes);
    return changed;
}

TRezudiDude& TClipboardManager::GetRezudiDude() {
    // Made on first use. Code that only wants to know about the bank asks HasRezudiDude first, so
    // that the question does not create it.
    if (!m_rezudiDude)
        m_rezudiDude = std::make_unique<TRezudiDude>(nullptr);
    return *m_rezudiDude;
}

void TClipboardManager::FreeHeldContent() {
    m_rezudiDude.reset();
    ClearHistory();
}

void TClipboardManager::CollectIntoRezudiDude() {
    // Nothing copied from an encrypted document goes into the plain bank.
    if (platform::ClipboardOwned() && CopiedDocFormat == kFormatEncrypted)
        return;
    if (Source() && Source()->Data(mime::kPasswordHint) == "secret")
        return;
    TRezudiDude& bank = GetRezudiDude();
    TDoc& doc = *bank.Doc;
    // The end of the last main paragraph, just before its mark.
    const TTextPos end{doc.StoryLastParagraph(kStoryMain),
                       std::max(0, doc.Par(doc.StoryLastParagraph(kStoryMain)).CharCount() - 1), 0, 0};
    doc.Selection.SetSingle(end.Par, end.Offset, end.Par, end.Offset);
    doc.Caret = end;
    // If the last paragraph holds text, an Enter is inserted so that the new piece starts a
    // paragraph of its own: from paragraph 4, offset 10, the caret goes to paragraph 5, offset 0.
    // An empty last paragraph is used as it is.
    if (end.Offset > 0) {
        TMemory enter;
        enter.AppendByte('\r');
        doc.PrepareTypingFormat(end, TDoc::TTypingStart::Fresh);
        InsertPlainText(doc, enter, end, 0);
        doc.Caret = {end.Par + 1, 0, 0, 0};
        doc.Selection.SetSingle(end.Par + 1, 0, end.Par + 1, 0);
    }
    PasteClipboard(doc, Options().RezudiDudeCollectsPlainText ? TPastePlain::Yes : TPastePlain::No, 0);
    doc.Modified = true;
}

bool TClipboardManager::CanQuit() {
    // Tests the pointer itself, because GetRezudiDude would create a bank just for quitting.
    if (m_rezudiDude)
        m_rezudiDude->SaveIfModified();
    if (platform::ClipboardOwned() && CopiedDocFormat == kFormatEncrypted) {
        const uint16_t answer = ShowOptionalMessage(
            "The Windows clipboard contains uncoded data copied from an encrypted document. Do you want to leave "
            "that data available to other applications?",
            kMsgConfirm, kEncryptedClipboardMessage);
        // Cancel must be handled before the history is cleared, so that a program that goes on
        // running still has it.
        if (answer == kResultCancel)
            return false;
        if (answer == kResultNo) {
            platform::ClearClipboard();
            // Forgets the encrypted origin along with the data, so that a later call does not ask
            // again.
            CopiedDocFormat = -1;
        }
    }
    ClearHistory();
    // Pictures that a copied page still names keep the folder.
    std::error_code ec;
    const std::string htmlFolder = HtmlClipboardFolder();
    // The folder goes only when it is empty. With the error code a missing folder simply answers
    // false.
    if (std::filesystem::is_directory(htmlFolder, ec) && std::filesystem::is_empty(htmlFolder, ec))
        std::filesystem::remove(htmlFolder, ec);
    return true;
}

// --- The history -----------------------------------------------------------------------------

void TClipboardManager::AddHistoryItem() {
    const int32_t keep = Options().General.DocsToKeep;
    // Content is not recorded while collecting is on, when the history is switched off, or when no
    // items are to be kept.
    if (keep <= 0 || Collecting || !Options().ClprdHstr)
        return;
    const platform::TMimeSource* source = Source();
    // Nothing of a password manager's or of an encrypted document is kept.
    if (source && source->Data(mime::kPasswordHint) == "secret")
        return;
    if (platform::ClipboardOwned() && CopiedDocFormat == kFormatEncrypted && !m_dataObject)
        return;
    auto item = MakeHistoryItem(*this, PreferredFormat());
    if (!item)
        return;
    // The newest item goes to the front, so the surplus dropped from the back is what was added or
    // pasted longest ago.
    m_history.insert(m_history.begin(), std::move(item));
    while (int32_t(m_history.size()) > keep)
        m_history.pop_back();
}

void TClipboardManager::PasteHistoryItem(int32_t index, const std::function<void()>& paste) {
    if (index < 0 || index >= int32_t(m_history.size()))
        return;
    // This is how the item reaches PasteIntoDocument and HistoryItemFormat. It has to be reset on
    // an exception too, or the next ordinary paste would insert the history item again.
    PastingItem = m_history[size_t(index)].get();
    try {
        paste();
    } catch (...) {
        PastingItem = nullptr;
        throw;
    }
    PastingItem = nullptr;
    // Moves the pasted item to the front and keeps the order of the others: pasting index 2 of A,
    // B, C, D gives C, A, B, D. After an exception the order stays as it was.
    std::rotate(m_history.begin(), m_history.begin() + index, m_history.begin() + index + 1);
}

void TClipboardManager::ClearHistory() { m_history.clear(); }

void TClipboardManager::ApplyHistoryOptions() {
    if (!Options().ClprdHstr) {
        ClearHistory();
        return;
    }
    // A negative setting counts as 0; without the max it would turn into a huge unsigned number
    // and nothing would be dropped.
    const size_t keep = size_t(std::max(0, Options().General.DocsToKeep));
    while (m_history.size() > keep)
        m_history.pop_back();
}

// --- The program's manager -------------------------------------------------------------------

TClipboardManager& ClipboardManager() {
    // Until InstallClipboardManager has run, or when a service of another type is installed,
    // callers share the static fallback. What is stored in it does not move to a manager installed
    // later.
    if (auto* installed = dynamic_cast<TClipboardManager*>(&ClipboardService()))
        return *installed;
    static TClipboardManager fallback;
    return fallback;
}

void InstallClipboardManager() {
    DeleteStaleHistoryFiles();
    SetClipboardService(std::make_unique<TClipboardManager>());
    SetCommandRoutine<kOpPasteRezudiDude>([](TCommandContext& c, const TPasteRezudiDudeArgs&) {
        ClipboardManager().GetRezudiDude().InsertInto(c.Doc);
    });
    // The lambdas ask ClipboardManager() at the time of the call and do not hold on to a manager,
    // so they follow whichever service is installed then.
    TCommandShellServices& commands = CommandShellServices();
    commands.IsRezudiDudeDocument = [](const TDoc& doc) {
        // HasRezudiDude comes first, so that asking about an ordinary document does not create the
        // bank.
        return ClipboardManager().HasRezudiDude() && ClipboardManager().GetRezudiDude().Doc.get() == &doc;
    };
    // Asking must not load the bank: until first used, a saved bank counts
    // as holding something.
    commands.RezudiDudeEmpty = [] {
        if (!ClipboardManager().HasRezudiDude()) {
            std::error_code ec;
            return !std::filesystem::exists(GetRezudiDudePath(), ec);
        }
        return !ClipboardManager().GetRezudiDude().HasContent();
    };
    commands.RezudiDudeCollects = [] { return ClipboardManager().Collecting; };
    // Shown while its document is open in a window of its own.
    commands.RezudiDudeVisible = [] {
        const TDocDispatcher* registry = GetDocDispatcher();
        if (!registry || !ClipboardManager().HasRezudiDude())
            return false;
        // Compares addresses: the bank counts as visible when its own document object is among the
        // registered ones, not when a document with the same content is open.
        const TDoc* bank = ClipboardManager().GetRezudiDude().Doc.get();
        return std::any_of(registry->Documents().begin(), registry->Documents().end(),
                           [bank](const auto& open) { return open.get() == bank; });
    };
    commands.EmptyRezudiDude = [] { ClipboardManager().GetRezudiDude().Clear(); };
    commands.AppendToRezudiDude = [](TDoc& doc) { ClipboardManager().GetRezudiDude().AppendSelection(doc); };
    commands.ToggleRezudiDudeCollects = [] { ClipboardManager().Collecting = !ClipboardManager().Collecting; };
    EditingShellHooks().GatherSelection = GatherSelection;
    // Relative links of pasted rich text lead to where the copy came from.
    PostLoadServices().PasteSourceAddress = [] { return ClipboardManager().SourceUrl; };
    // Names the seams filled above; one added there belongs in this list as well.
    RecordSeams({"TCommandShellServices.IsRezudiDudeDocument", "TCommandShellServices.RezudiDudeEmpty",
                 "TCommandShellServices.RezudiDudeCollects", "TCommandShellServices.RezudiDudeVisible",
                 "TCommandShellServices.EmptyRezudiDude",
                 "TCommandShellServices.AppendToRezudiDude", "TCommandShellServices.ToggleRezudiDudeCollects",
                 "TEditingShellHooks.GatherSelection", "TPostLoadServices.PasteSourceAddress"});
}

// --- Dropped and pasted files ----------------------------------------------------------------

void InsertFilesAtCaret(TDoc& doc, const std::vector<std::string>& files) {
    // Without a dispatcher there is nobody to insert the files, and the call does nothing.
    if (TDocDispatcher* registry = GetDocDispatcher())
        registry->InsertDroppedFiles(doc, files, TDocDispatcher::kDropInsert);
}
