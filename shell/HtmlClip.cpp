/*
 * Finds the picture that a piece of copied web HTML names and reads it into the document, and
 * builds the clipboard block for HTML going the other way. Reading runs from ReadPictureFromHtml
 * to LocateHtmlPicture, which takes the first image address, resolves it against the page's
 * address and sorts it into local file, web or none. A local file is then loaded in place, while a
 * web picture passes through a temporary file. The text functions keep no state and answer with an
 * empty string when they find nothing; the picture functions answer with null.
 */
#include "shell/HtmlClip.h"

#include "document/DocObjects.h"
#include "editing/PictureCommands.h"
#include "files/FileServices.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/TextUtils.h"
#include "shell/HttpDownload.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// An address longer than this is no picture address (a data: picture, or junk).
constexpr size_t kMaxUrlLength = 8192;
constexpr int kDownloadAttempts = 3;

// Every printable byte but [ ] ^ ` { | } and the typographic quotes of the
// Western code page.
bool IsUrlByte(uint8_t c) {
    // This range includes the double quote, 34, so TakeUrl has to test for that one itself before
    // asking here.
    if (c >= 33 && c <= 90)
        return true;
    switch (c) {
    case 92: case 95: case 126: return true;
    case 132: case 147: case 148: case 171: case 187: return false;
    default: return (c >= 97 && c <= 122) || c >= 128;
    }
}

// The length of the UTF-8 sequence at the position (0 when there is none)
// and its character.
size_t Utf8Sequence(const std::string& text, size_t at, char32_t& c) {
    const uint8_t lead = uint8_t(text[at]);
    // The lead byte alone gives the length. 0xC0 and 0xC1 are left out because they could only
    // start an overlong form of an ASCII character. A sequence that would run past the end of the
    // text counts as none.
    size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (n == 0 || at + n > text.size())
        return 0;
    // Drops the length bits of the lead byte; each trailing byte then adds six bits. For E2 80 9C,
    // n is 3 and the lead leaves 2, the next byte makes 0x80 and the last 0x201C, a double quote.
    c = lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        const uint8_t b = uint8_t(text[at + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (b & 0x3F);
    }
    // Overlong forms and surrogate halves are not characters; with 0 returned, TakeUrl judges the
    // bytes one at a time.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

// The typographic quotes, as characters of UTF-8 text.
bool IsQuoteCharacter(char32_t c) { return c == 0x201E || c == 0x201C || c == 0x201D || c == 0xAB || c == 0xBB; }

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The address that starts at the position: blanks and URL characters, up to
// a double quote when asked. The HTML is mostly UTF-8, whose multi-byte
// characters are taken whole, so that their trailing bytes are not mistaken
// for the Western code page's quotes.
std::string TakeUrl(const std::string& text, size_t at, bool stopAtQuote) {
    size_t i = at;
    // The index may pass the limit, which tells an overlong address from one of exactly 8192
    // bytes. The overlong one is dropped whole below, because a cut address would name something
    // else.
    while (i < text.size() && i - at <= kMaxUrlLength) {
        const uint8_t c = uint8_t(text[i]);
        // Blanks inside an address are kept, and those at its ends go in TrimBlanks. A line break
        // is no URL byte, so it ends the address.
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (stopAtQuote && c == '"')
            break;
        char32_t wide = 0;
        // Only a valid sequence is taken whole. A stray high byte falls through to IsUrlByte,
        // which reads it in the Western code page.
        if (c >= 0x80) {
            if (const size_t n = Utf8Sequence(text, i, wide)) {
                if (IsQuoteCharacter(wide))
                    break;
                i += n;
                continue;
            }
        }
        if (!IsUrlByte(c))
            break;
        ++i;
    }
    if (i - at > kMaxUrlLength)
        return {};
    return TrimBlanks(text.substr(at, i - at));
}

// A scheme that SplitUrl does not know (data:, blob:, javascript: ...); a
// drive letter is no such scheme.
bool HasUnknownScheme(const std::string& address) {
    const size_t colon = address.find(':');
    // A colon at 0 leaves no scheme, and one at 1 follows a drive letter, as in C:.
    if (colon == std::string::npos || colon < 2)
        return false;
    const std::string scheme = LowerAscii(address.substr(0, colon));
    // Text before the colon that cannot be a scheme, such as a/b in a/b:c, means that the address
    // has none.
    if (!std::isalpha(uint8_t(scheme[0])) ||
        !std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(uint8_t(c)) || c == '+' || c == '-' || c == '.';
        }))
        return false;
    const std::vector<std::string>& known = KnownUrlSchemes();
    return std::find(known.begin(), known.end(), scheme) == known.end();
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %XX escapes decoded; false for a broken escape or a zero byte.
bool PercentDecode(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two more characters, so a percent sign in either of the last two places
        // is broken. %2F gives high 2 and low 15, hence 0x2F. A zero byte is refused because it
        // would end the file name early wherever that is used as a C string.
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0))
            return false;
        out += char(high << 4 | low);
        i += 2;
    }
    return true;
}

bool EqualsNoCase(const std::string& a, const char* b) { return LowerAscii(a) == b; }

// An existing regular file of a picture's size, read as a picture and
// nothing else.
TDocPicture* LoadLocalPicture(TDoc& doc, const std::string& fileName) {
    // With an error code these calls report a missing or unreadable file as null rather than
    // throwing. Links are resolved first, so the checks apply to the same path that is then
    // loaded.
    std::error_code ec;
    const fs::path file = fs::canonical(fileName, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return nullptr;
    const auto size = fs::file_size(file, ec);
    if (ec || size == 0 || size > static_cast<uintmax_t>(kHtmlPictureMaxBytes))
        return nullptr;
    return LoadPictureFile(doc, file.string(), kPictureDetect, kLoadSilent);
}

// Puts the status bar back however the download ends.
struct TRetrievingStatus {
    // Without a main form the object does nothing. Otherwise the destructor undoes both steps in
    // reverse order, also when an exception leaves the block.
    explicit TRetrievingStatus(const std::string& shown) : Main(GetMainForm()) {
        if (!Main)
            return;
        Main->PushStatus();
        Main->StartProgress(kProgressTotal, FillMessage("Retrieving \"%s\" ...", {shown}));
    }
    ~TRetrievingStatus() {
        if (!Main)
            return;
        Main->EndProgress(Fetched);
        Main->PopStatus();
    }
    // The bar follows a download of known length.
    void Follow(const TDownloadProgress& progress) const {
        // Scaled in 64 bits to the bar's 1000 steps: 524288 of 2097152 bytes gives 250. The
        // downloader stores 0xFFFFFFFF for a length the server did not announce, and the bar then
        // stays where it is.
        const int64_t maximum = progress.Maximum.load();
        if (Main && maximum > 0 && maximum < 0xFFFFFFFF)
            Main->UpdateProgress(static_cast<int32_t>(progress.Position.load() * kProgressTotal / maximum));
    }
    static constexpr int32_t kProgressTotal = 1000;
    TMainForm* Main;
    // Ends the attempts once true, and tells the bar in the destructor whether the download
    // succeeded.
    bool Fetched = false;
};

TDocPicture* DownloadWebPicture(TDoc& doc, const THtmlPictureSource& source) {
    const std::string file = MakeTempFileNameOfKind(0);
    TDocPicture* picture = nullptr;
    try {
        // Declared inside the try block, so that the status bar is restored before the temporary
        // file is deleted, on the normal and on the throwing path.
        TRetrievingStatus status(source.Host + "/" + source.Path);
        TDownloadProgress progress;
        progress.Moved = [&status, &progress] { status.Follow(progress); };
        TDownloadLimits limits;
        limits.MaxBytes = static_cast<uint64_t>(kHtmlPictureMaxBytes);
        // Each attempt is a new download from byte 0 with its own time limit.
        for (int attempt = 0; attempt < kDownloadAttempts && !status.Fetched; ++attempt) {
            uint8_t flags = 0;
            status.Fetched =
                DownloadUrlToFile(source.Url, source.Host, file, flags, kDownloadSilent, &progress, limits);
        }
        if (status.Fetched)
            picture = LoadPictureFile(doc, file, kPictureDetect, kLoadSilent);
    } catch (...) {
        std::error_code ignored;
        fs::remove(file, ignored);
        throw;
    }
    std::error_code ignored;
    fs::remove(file, ignored);
    return picture;
}

} // namespace

std::string HtmlClipEnvelope(const std::string& page) {
    if (page.empty())
        return {};
    static const char kHeader[] = "Version:0.9\r\nStartHTML:%s\r\nEndHTML:%s\r\nStartFragment:%s\r\nEndFragment:%s\r\n";
    static const std::string kStartMarker = "<!--StartFragment-->\r\n";
    static const std::string kEndMarker = "<!--EndFragment-->\r\n";
    // Each two-character placeholder becomes ten digits.
    const size_t header = sizeof kHeader - 1 + 4 * 8;
    // The end marker counts only after the start marker, and both are needed; otherwise the whole
    // page is the fragment.
    size_t start = page.find(kStartMarker);
    size_t end = start == std::string::npos ? std::string::npos : page.find(kEndMarker, start);
    if (end == std::string::npos) {
        start = 0;
        end = page.size();
    } else {
        start += kStartMarker.size();
        // Before the line break in front of the end marker.
        end = end >= start + 2 ? end - 2 : start;
    }
    auto digits = [](size_t n) {
        std::string text = std::to_string(n);
        return std::string(text.size() < 10 ? 10 - text.size() : 0, '0') + text;
    };
    // Offsets count from the start of the block, so the header's length is added to each. The
    // fixed ten digits make that length known before the numbers are: 73 bytes with the
    // placeholders plus 32 is 105. A 200-byte page without markers gets StartHTML 0000000105 and
    // EndHTML 0000000305.
    const std::string block = FillMessage(kHeader, {digits(header), digits(header + page.size()), digits(header + start),
                                  digits(header + end)});
    return block + page;
}

std::string HtmlClipText(const std::string& bytes) {
    std::string text;
    const auto at = [&bytes](size_t i) { return uint8_t(bytes[i]); };
    if (bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
        const bool little = at(0) == 0xFF;
        std::u16string wide;
        // Each UTF-16 unit yields at least one byte of UTF-8, so units beyond this bound would
        // only be cut off again below. An odd last byte is ignored.
        const size_t end = std::min(bytes.size(), 2 + kHtmlClipMaxBytes * 2);
        for (size_t i = 2; i + 1 < end; i += 2)
            wide += little ? char16_t(at(i) | at(i + 1) << 8) : char16_t(at(i) << 8 | at(i + 1));
        text = WideToUtf8(wide);
    } else if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        text = bytes.substr(3);
    } else {
        text = bytes;
    }
    if (text.size() > kHtmlClipMaxBytes)
        text.resize(kHtmlClipMaxBytes);
    return text;
}

std::string HtmlClipSourceUrl(const std::string& block) {
    static const std::string kKey = "SourceURL:";
    const size_t at = block.find(kKey);
    return at == std::string::npos ? std::string() : TakeUrl(block, at + kKey.size(), false);
}

std::string CleanSourceUrl(const std::string& text) { return TakeUrl(TrimBlanks(text), 0, false); }

std::string HtmlClipImageSource(const std::string& block) {
    // The leading blank keeps attributes such as data-src from matching.
    static const std::string kKey = " src=\"";
    const size_t at = block.find(kKey);
    return at == std::string::npos ? std::string() : TakeUrl(block, at + kKey.size(), true);
}

THtmlPictureSource LocateHtmlPicture(const std::string& htmlClip, const std::string& sourceUrl) {
    THtmlPictureSource result;
    // An attribute's ampersands are written as entities.
    const std::string image = ReplaceAll(HtmlClipImageSource(htmlClip), "&amp;", "&");
    if (image.empty())
        return result;
    TURLComponents own;
    std::string address;
    // Resolving comes first, so that the tests below see the scheme and host which a relative
    // address takes from its page.
    ResolveRelativeUrl(sourceUrl, image, own, address);
    if (HasUnknownScheme(address))
        return result;
    TURLComponents parts;
    SplitUrl(address, parts);
    const std::string scheme = LowerAscii(parts.Scheme);
    if (scheme.empty() || scheme == "file") {
        // Only this machine's files, by their full path.
        if (!parts.Host.empty() && !EqualsNoCase(parts.Host, "localhost"))
            return result;
        if (!parts.RootPath)
            return result;
        // A semicolon part is split off as parameters but belongs to the file's name, so it is
        // joined on again. The path comes without its leading slash, which is put back before
        // decoding: home/a%20b.png becomes /home/a b.png.
        std::string path = parts.Path;
        if (!parts.Params.empty())
            path += ";" + parts.Params;
        std::string decoded;
        if (!PercentDecode("/" + path, decoded))
            return result;
        result.Kind = THtmlPictureSource::TKind::LocalFile;
        result.FileName = decoded;
        return result;
    }
    // The picture keeps its address's scheme: https stays https.
    if ((scheme == "http" || scheme == "https") && !parts.Host.empty()) {
        // Escapes stay as written, for the server to decode. Path "pic", Params "v=1" and Query
        // "s=2" give "pic;v=1?s=2".
        result.Kind = THtmlPictureSource::TKind::Web;
        result.Host = parts.Host;
        result.Path = parts.Path;
        if (!parts.Params.empty())
            result.Path += ";" + parts.Params;
        if (!parts.Query.empty())
            result.Path += "?" + parts.Query;
        result.Url = scheme + "://" + result.Host + "/" + result.Path;
    }
    // Drive letters name no file here; other schemes are not fetched.
    return result;
}

TDocPicture* ReadPictureFromHtml(TDoc& doc, const std::string& htmlClip, const std::string& sourceUrl) {
    if (htmlClip.empty())
        return nullptr;
    const THtmlPictureSource source = LocateHtmlPicture(htmlClip, sourceUrl);
    switch (source.Kind) {
    case THtmlPictureSource::TKind::LocalFile:
        return LoadLocalPicture(doc, source.FileName);
    case THtmlPictureSource::TKind::Web:
        // The option governs fetching only; a local file is read whatever its setting.
        return Options().LoadSave.DnldImgsFromWeb ? DownloadWebPicture(doc, source) : nullptr;
    case THtmlPictureSource::TKind::None:
        break;
    }
    return nullptr;
}
