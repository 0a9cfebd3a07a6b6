#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// The program's one way of fetching a file over the web. What comes back is
// outside input: its size is capped, redirects are limited and the address
// stays http or https. A download may run on the user-interface thread or on
// a worker; a worker never shows a message itself but asks the
// user-interface thread through its status record.

// Options of DownloadHttpFile.
constexpr uint8_t kDownloadSilent = 1;        // no message boxes at all
constexpr uint8_t kDownloadCacheFallback = 2; // a failed request takes the cached copy
constexpr uint8_t kDownloadNoOnline = 4;      // no request to the server (with 2: the cache only)
constexpr uint8_t kDownloadNoClosingNote = 8; // no note about the cancelled update after a failed connection
// The caller's flag byte: the file came from the cache.
constexpr uint8_t kDownloadedFromCache = 1;

// Larger bodies are refused (and the partial file deleted).
constexpr uint64_t kDownloadSizeCap = 512ull << 20;

// The states a worker and the user-interface thread pass between them.
enum TWorkerState : uint8_t {
    kWorkerIdle = 0,
    kWorkerRunning = 1,
    kWorkerPaused = 2,
    kWorkerFinished = 3, // also: the dialog asks the worker to stop
    kWorkerFailed = 4,
    kWorkerAsks = 5,
    kWorkerAnswered = 6,
};

// One record shared by a worker and the user-interface thread. The worker
// fills the message fields before it sets State to kWorkerAsks; the
// user-interface thread fills Answer before it sets kWorkerAnswered.
struct TWorkerThreadStatus {
    std::atomic<uint8_t> State{kWorkerIdle};
    std::string Message;
    uint8_t Kind = 0;
    uint16_t Buttons = 0;
    uint16_t Answer = 0;
};
using TDownloadThreadStatus = TWorkerThreadStatus;
TDownloadThreadStatus& DownloadThreadStatus();

// What a worker reports of its progress, read by the user-interface thread's
// timer without waiting.
struct TDownloadProgress {
    std::atomic<int64_t> Maximum{0};
    std::atomic<int64_t> Position{0};
    // Called on the downloading thread after each block, so that a download
    // on the user-interface thread can move a progress bar as it goes.
    std::function<void()> Moved;
};

// True on the thread that runs the program's windows.
bool OnUserInterfaceThread();

// On the user-interface thread ShowMessageBox. On another thread the
// question goes through the status record (State 5, then wait for 6); the
// state the worker had before it asked is put back once it has the answer.
uint16_t MessageBoxFromAnyThread(TWorkerThreadStatus& status, const std::string& text, uint8_t kind,
                                 uint16_t buttons);
uint16_t MessageBoxFromAnyThread(const std::string& text, uint8_t kind, uint16_t buttons);

// The user-interface thread's part of the protocol: with a question waiting,
// pauses the worker, shows it and hands the answer back. True when it did.
bool AnswerWorkerQuestion(TWorkerThreadStatus& status);

// Waits for the worker to end (done is set as its last step) without running
// events, so that a timer does not take a stopped worker for a finished one;
// a question it asks meanwhile is answered Abort.
void JoinWorkerThread(TWorkerThreadStatus& status, std::thread& worker, const std::atomic<bool>& done);

struct TDownloadLimits {
    uint64_t MaxBytes = kDownloadSizeCap;
    int32_t TimeoutMs = 30'000;
};

// Fetches "https://" + host + "/" + path into the local file; true on a
// complete download. Only a server whose certificate checks out is read. A
// path with blanks or control characters is refused. Anything but a complete
// download deletes the local file. The whole download has one deadline
// (TimeoutMs, renewed only by a retry the user asks for) and a size cap.
bool DownloadHttpFile(const std::string& host, const std::string& path, const std::string& localFile,
                      uint8_t& flags, uint8_t options, TDownloadProgress* progress,
                      const TDownloadLimits& limits = {});
// The same for a whole http or https address; host names the server in the
// messages.
bool DownloadUrlToFile(const std::string& url, const std::string& host, const std::string& localFile,
                       uint8_t& flags, uint8_t options, TDownloadProgress* progress,
                       const TDownloadLimits& limits = {});

// The downloads can reach the network (the update check is offered).
bool InternetFunctionsPresent();

// Linked pictures of documents come through DownloadUrlToFile, silently.
void InstallPictureDownloader();
