#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Fetching the pictures that documents link to on the web. Opening a
// document never reaches the network by itself: the installed downloader
// decides. The default fails every request without touching the network; the
// shell installs the program's own downloader.

constexpr int32_t kPictureDownloadTimeoutMs = 30'000;
// A downloaded picture larger than this is dropped.
constexpr int64_t kPictureDownloadSizeCap = 32 << 20;

struct TPictureDownloadRequest {
    std::string Url;   // the whole address, "http://host/path"
    std::string Host;
    std::string Path;  // without the leading "/"
    int32_t TimeoutMs = kPictureDownloadTimeoutMs;
    int64_t MaxBytes = kPictureDownloadSizeCap;
};

// The bytes, or nothing when the download failed. A downloader should stop
// reading once MaxBytes are passed; the caller drops a larger result anyway.
using TPictureDownloader = std::function<std::optional<std::vector<uint8_t>>(const TPictureDownloadRequest&)>;

// Replaceable; an empty function fails every request.
void SetPictureDownloader(TPictureDownloader downloader);
void ResetPictureDownloader();

// Runs the installed downloader with the time-out and the size cap; nothing
// when it fails or its result passes the cap.
std::optional<std::vector<uint8_t>> DownloadPicture(const std::string& url, const std::string& host,
                                                    const std::string& path);
