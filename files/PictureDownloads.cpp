/*
 * Sends each picture download through one replaceable function shared by the whole process and
 * drops results that are too large.
 */
#include "files/PictureDownloads.h"

#include <utility>

namespace {

// Until a library above installs its downloader, no download succeeds.
std::optional<std::vector<uint8_t>> NoDownload(const TPictureDownloadRequest&) { return std::nullopt; }

// Made on first use, so a downloader can be installed at any time, even while other static objects
// are being built.
TPictureDownloader& Downloader() {
    static TPictureDownloader downloader = NoDownload;
    return downloader;
}

} // namespace

void SetPictureDownloader(TPictureDownloader downloader) { Downloader() = std::move(downloader); }

void ResetPictureDownloader() { Downloader() = NoDownload; }

std::optional<std::vector<uint8_t>> DownloadPicture(const std::string& url, const std::string& host,
                                                    const std::string& path) {
    if (!Downloader())
        return std::nullopt;
    TPictureDownloadRequest request;
    request.Url = url;
    request.Host = host;
    request.Path = path;
    std::optional<std::vector<uint8_t>> bytes = Downloader()(request);
    // Checked here whatever the downloader did with MaxBytes; exactly 33,554,432 bytes still pass.
    if (bytes && static_cast<int64_t>(bytes->size()) > kPictureDownloadSizeCap)
        return std::nullopt;
    return bytes;
}
