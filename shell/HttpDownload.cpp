/*
 * Fetches an http or https address into a local file, with a time limit, a size limit, resumption
 * after a lost connection and questions to the user. One TDownload per call opens the address,
 * places the body, opens the file and copies blocks, going round again after a loss. On a worker
 * thread it leaves a question in a shared status record and sleeps until the window thread answers
 * through AnswerWorkerQuestion, or JoinWorkerThread answers with Abort. State is the signal
 * between the two threads, so the question's or answer's fields are written before State changes.
 */
#include "shell/HttpDownload.h"

#include "files/FileServices.h"
#include "files/PictureDownloads.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/HttpClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Static initialisation runs on the thread that later runs the windows.
const std::thread::id g_uiThread = std::this_thread::get_id();

constexpr uint16_t kButtonsRetryAbort = (1u << kBtnRetry) | (1u << kBtnAbort);
// Stands for a length the server did not announce. It also reaches the progress record, whose
// readers must treat it as unknown.
constexpr int64_t kUnknownLength = 0xFFFFFFFF;
constexpr int kBlockSize = 1024;
constexpr int32_t kCacheWaitMs = 2000;

const char* const kClosingNote =
    "You just canceled updating because of connection problems. You can always choose the \"Help | Check for "
    "Updates\" menu command at a later stage when you have restored your Internet connection.";

// Blocks the calling worker until another thread moves State away from paused; the new state may
// be a stop, so the caller has to read it again.
void WaitWhilePaused(TWorkerThreadStatus& status) {
    while (status.State.load() == kWorkerPaused)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Refuses blanks, control characters, DEL and the backslash, since a blank or line break would end
// the address within a request line. Bytes from 0x80 up pass, and so does an empty string, which
// is why the host is tested for that separately.
bool SafeUrlPath(const std::string& path) {
    for (unsigned char c : path)
        if (c <= ' ' || c == 0x7F || c == '\\')
            return false;
    return true;
}

// One download: the steps of the protocol with the state they share.
class TDownload {
public:
    // Whether this is a worker is settled here, so the object must be made on the thread that runs
    // it. The flags are held by reference and have to outlive it.
    TDownload(const std::string& url, const std::string& host, const std::string& localFile, uint8_t& flags,
              uint8_t options, TDownloadProgress* progress, const TDownloadLimits& limits)
        : m_url(url), m_host(host), m_file(localFile), m_flags(flags), m_options(options), m_progress(progress),
          m_limits(limits), m_worker(!OnUserInterfaceThread()) {}

    // The file is closed before it is removed, because some systems do not delete an open file.
    // Removal follows every failure, even an address refused at the start, so the caller must pass
    // a file name whose old contents it can spare.
    bool Run() {
        m_flags = 0;
        const bool complete = Loop();
        if (m_out) {
            std::fclose(m_out);
            m_out = nullptr;
        }
        if (!complete)
            std::remove(m_file.c_str());
        m_connection.Close();
        return complete;
    }

private:
    bool Silent() const { return m_options & kDownloadSilent; }
    TDownloadThreadStatus& Status() const { return DownloadThreadStatus(); }
    // Only a worker reports through the status record; on the window thread the return value is
    // the whole answer.
    void Fail() {
        if (m_worker)
            Status().State = kWorkerFailed;
    }
    uint16_t Ask(const std::string& text, uint8_t kind, uint16_t buttons) {
        return MessageBoxFromAnyThread(Status(), text, kind, buttons);
    }
    void ClosingNote() {
        if (!Silent())
            Ask(kClosingNote, kMsgInformation, kButtonsOK);
        Fail();
    }

    platform::THttpOpenOptions OpenOptions(platform::THttpSource source) const {
        platform::THttpOpenOptions o;
        o.Access = m_access == 0 ? platform::THttpAccess::Preconfigured : platform::THttpAccess::Direct;
        o.Source = source;
        o.CacheFolder = GetTempFolder() + "WebCache";
        o.UserAgent = "Quillane Word Processor";
        o.TimeoutMs = LeftMs();
        return o;
    }

    // One deadline for the whole download: the second access type and the
    // cached copy share it; only a retry the user asks for starts a new one.
    void StartDeadline() {
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limits.TimeoutMs);
    }
    // What is left of the deadline, never below 1 ms. With a limit of 30000, 12000 ms after the
    // start gives 18000, and 31000 ms after it gives 1. The clamp needs TimeoutMs to be at least
    // 1.
    int32_t LeftMs() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now()).count();
        return static_cast<int32_t>(std::clamp<int64_t>(left, 1, m_limits.TimeoutMs));
    }
    bool DeadlinePassed() const { return std::chrono::steady_clock::now() >= m_deadline; }

    // The network comes first unless the options forbid it, and the cache only when they allow it.
    // The flag tells the caller that the contents may be older than the server's.
    bool OpenAddress() {
        bool opened = false;
        if (!(m_options & kDownloadNoOnline))
            opened = m_connection.Open(m_url, OpenOptions(platform::THttpSource::Network));
        if (!opened && (m_options & kDownloadCacheFallback)) {
            // The cache answers at once: it gets its own short wait even when
            // the server used up the deadline.
            if (DeadlinePassed())
                m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCacheWaitMs);
            opened = m_connection.Open(m_url, OpenOptions(platform::THttpSource::CacheOnly));
            if (opened)
                m_flags |= kDownloadedFromCache;
        }
        return opened;
    }

    // False when the download gives up.
    bool ConnectionPrompt() {
        if (!Silent() &&
            Ask(FillMessage("Cannot connect to the remote host %s.\rIf you are not connected to the Internet, please "
                            "connect and click Retry.",
                            {m_host}),
                kMsgWarning, kButtonsRetryAbort) == kResultRetry) {
            // A retry returns to the access that worked before. With none yet it starts at the
            // desktop's settings, so Loop can try both kinds again.
            m_access = m_working < 0 ? 0 : m_working;
            StartDeadline();
            return true;
        }
        // A silent download gets here without any question. kDownloadNoClosingNote drops only this
        // last note, not the Retry question above.
        if (!(m_options & (kDownloadSilent | kDownloadNoClosingNote)))
            Ask(kClosingNote, kMsgInformation, kButtonsOK);
        Fail();
        return false;
    }

    // Keeps the bytes done only when the server still has the same body and
    // can continue it.
    bool PlaceReading() {
        // Unknown lengths compare equal, so a body without an announced length is continued too.
        // With 4096 bytes done of 10000, a new answer of 10000 seeks to 4096, while one of 12000
        // sets the count to 0.
        int64_t length = m_connection.ContentLength();
        if (length < 0)
            length = kUnknownLength;
        // A body of another length is fetched again from its start, which
        // the answer just opened already is.
        if (m_done > 0 && length != m_previousLength) {
            m_done = 0;
        } else if (m_done > 0 && !m_connection.SeekTo(static_cast<uint64_t>(m_done))) {
            m_done = 0;
            if (!m_connection.SeekTo(0))
                return false;
        }
        m_previousLength = length;
        if (m_progress) {
            m_progress->Maximum = length;
            m_progress->Position = m_done;
        }
        return true;
    }

    // Relies on PlaceReading having settled m_done: 0 empties the file, anything else appends to
    // what is there. An earlier handle must be closed by now, as m_out is overwritten.
    bool OpenLocalFile() {
        while (!(m_out = std::fopen(m_file.c_str(), m_done == 0 ? "wb" : "ab"))) {
            if (!WriteErrorRetried())
                return false;
        }
        return true;
    }

    // True means that the caller should try again; on false the failure has already been recorded.
    bool WriteErrorRetried() {
        if (!Silent() &&
            Ask(FillMessage("Error writing file \"%s\".", {m_file}), kMsgError, kButtonsRetryAbort) == kResultRetry)
            return true;
        Fail();
        return false;
    }

    // Flushing each block lets a full disk show up here, before ReadBody counts the bytes. If 300
    // of 1024 bytes were written after 2048 good ones, the file is cut back to 2048 and the whole
    // block is written again. A reopen that fails leaves m_out null, which leads to the question
    // once more.
    bool WriteBlock(const char* data, size_t count) {
        for (;;) {
            if (m_out && std::fwrite(data, 1, count, m_out) == count && std::fflush(m_out) == 0)
                return true;
            if (!WriteErrorRetried())
                return false;
            // Writing again starts after the bytes known to be good.
            if (m_out)
                std::fclose(m_out);
            std::error_code ec;
            std::filesystem::resize_file(m_file, static_cast<uintmax_t>(m_done), ec);
            m_out = std::fopen(m_file.c_str(), "ab");
        }
    }

    // Lost lets Loop offer to resume; Failed ends the download without a further question.
    enum class TReadEnd { Complete, Lost, Failed };

    TReadEnd ReadBody() {
        char block[kBlockSize];
        for (;;) {
            const int64_t n = m_connection.Read(block, kBlockSize);
            if (n < 0)
                return TReadEnd::Lost;
            if (n == 0) {
                // A body shorter than announced was cut off, whatever the
                // connection reported.
                if (m_previousLength != kUnknownLength && m_done != m_previousLength)
                    return TReadEnd::Lost;
                if (m_worker)
                    Status().State = kWorkerFinished;
                return TReadEnd::Complete;
            }
            // Tested before writing, so the file never grows past the limit; exactly MaxBytes is
            // still allowed. This also catches bodies whose length was not announced.
            if (static_cast<uint64_t>(m_done + n) > m_limits.MaxBytes) {
                Fail();
                return TReadEnd::Failed;
            }
            if (!WriteBlock(block, static_cast<size_t>(n)))
                return TReadEnd::Failed;
            // Counted only after the block is in the file, since both the repair in WriteBlock and
            // a later resumption start from this number.
            m_done += n;
            if (m_progress) {
                m_progress->Position = m_done;
                // Runs on the downloading thread, once per block.
                if (m_progress->Moved)
                    m_progress->Moved();
            }
            if (m_worker) {
                // State is read after the pause, so that a stop ordered during it takes effect
                // before the next block.
                WaitWhilePaused(Status());
                const uint8_t state = Status().State.load();
                if (state == kWorkerFinished || state == kWorkerFailed)
                    return TReadEnd::Failed;
            }
        }
    }

    bool Loop() {
        if (!platform::IsHttpUrl(m_url))
            return false;
        StartDeadline();
        for (;;) {
            if (!OpenAddress()) {
                // A server that answered would answer the direct way alike.
                if (m_working < 0 && m_access == 0 && !DeadlinePassed() && !m_connection.Refused()) {
                    m_access = 1;
                    continue;
                }
                if (ConnectionPrompt())
                    continue;
                return false;
            }
            // From here on a failed opening no longer switches the access; it goes to the prompt
            // instead.
            m_working = m_access;
            // An announced length over the limit ends the download before the local file is
            // opened.
            const int64_t announced = m_connection.ContentLength();
            if (announced >= 0 && static_cast<uint64_t>(announced) > m_limits.MaxBytes) {
                Fail();
                return false;
            }
            // A body that cannot be positioned is handled like a lost connection.
            TReadEnd end = TReadEnd::Lost;
            if (PlaceReading()) {
                if (!OpenLocalFile())
                    return false;
                end = ReadBody();
            }
            if (end != TReadEnd::Lost)
                return end == TReadEnd::Complete;
            // Both handles are closed before another round opens new ones. m_done and
            // m_previousLength stay, which is what makes the resumption possible.
            m_connection.Close();
            if (m_out)
                std::fclose(m_out);
            m_out = nullptr;
            if (!Silent() &&
                Ask(FillMessage("The connection to %s has been closed.\rQuillane is unable to proceed with the "
                                "updating.\r\rPlease log into the Internet again, then click Retry in this "
                                "dialog.\rQuillane will resume downloading automatically.",
                                {m_host}),
                    kMsgWarning, kButtonsRetryAbort) == kResultRetry) {
                StartDeadline();
                continue;
            }
            // When silent this shows nothing and only records the failure.
            ClosingNote();
            return false;
        }
    }

    std::string m_url, m_host, m_file;
    uint8_t& m_flags;
    uint8_t m_options;
    TDownloadProgress* m_progress;
    TDownloadLimits m_limits;
    bool m_worker;
    platform::THttpConnection m_connection;
    std::FILE* m_out = nullptr;
    int m_access = 0;   // 0 the desktop's settings, 1 direct
    int m_working = -1; // the access that worked; -1 none yet
    // Bytes known to be in the local file.
    int64_t m_done = 0;
    // Length of the body opened last, or kUnknownLength; a resumption compares the new answer with
    // it.
    int64_t m_previousLength = 0;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace

// One record serves the whole process, so it can hold one worker's question at a time.
TDownloadThreadStatus& DownloadThreadStatus() {
    static TDownloadThreadStatus status;
    return status;
}

bool OnUserInterfaceThread() { return std::this_thread::get_id() == g_uiThread; }

// The window thread shows the box directly, because waiting here would block the thread that has
// to answer. A worker fills in the question before setting State, as the other side reads those
// fields once it sees kWorkerAsks. Afterwards the earlier state returns, so the download goes on
// as it was.
uint16_t MessageBoxFromAnyThread(TWorkerThreadStatus& status, const std::string& text, uint8_t kind,
                                 uint16_t buttons) {
    if (OnUserInterfaceThread())
        return ShowMessageBox(text, kind, buttons);
    const uint8_t before = status.State.load();
    status.Message = text;
    status.Kind = kind;
    status.Buttons = buttons;
    status.State = kWorkerAsks;
    while (status.State.load() != kWorkerAnswered)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const uint16_t answer = status.Answer;
    status.State = before;
    return answer;
}

uint16_t MessageBoxFromAnyThread(const std::string& text, uint8_t kind, uint16_t buttons) {
    return MessageBoxFromAnyThread(DownloadThreadStatus(), text, kind, buttons);
}

// To be called repeatedly on the window thread while a worker runs. State leaves kWorkerAsks
// before the box opens, so a nested call during the box does not show the question twice. The
// worker waits for kWorkerAnswered alone, so the answer is stored before that is set.
bool AnswerWorkerQuestion(TWorkerThreadStatus& status) {
    if (status.State.load() != kWorkerAsks)
        return false;
    status.State = kWorkerPaused;
    status.Answer = ShowMessageBox(status.Message, status.Kind, status.Buttons);
    status.State = kWorkerAnswered;
    return true;
}

// A plain join could wait forever on a worker that is itself waiting for an answer, so questions
// are answered with Abort until the worker sets done. This does not tell a busy worker to stop;
// the caller has to arrange that.
void JoinWorkerThread(TWorkerThreadStatus& status, std::thread& worker, const std::atomic<bool>& done) {
    while (worker.joinable() && !done.load()) {
        if (status.State.load() == kWorkerAsks) {
            status.Answer = kResultAbort;
            status.State = kWorkerAnswered;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (worker.joinable())
        worker.join();
}

bool DownloadUrlToFile(const std::string& url, const std::string& host, const std::string& localFile,
                       uint8_t& flags, uint8_t options, TDownloadProgress* progress, const TDownloadLimits& limits) {
    return TDownload(url, host, localFile, flags, options, progress, limits).Run();
}

bool DownloadHttpFile(const std::string& host, const std::string& path, const std::string& localFile,
                      uint8_t& flags, uint8_t options, TDownloadProgress* progress, const TDownloadLimits& limits) {
    // Cleared here too, since a refused host or path returns before Run would do it; the local
    // file is then left untouched. A slash in the host would shift part of it into the path, and
    // with an @ the text before it would become a user name and the rest the real host.
    flags = 0;
    if (host.empty() || !SafeUrlPath(host) || !SafeUrlPath(path) || host.find('/') != std::string::npos ||
        host.find('@') != std::string::npos)
        return false;
    // The maker's server is reached over https only: what it sends decides
    // which program the user is offered to run.
    return DownloadUrlToFile("https://" + host + "/" + path, host, localFile, flags, options, progress, limits);
}

bool InternetFunctionsPresent() { return true; }

void InstallPictureDownloader() {
    // The callback runs silently and hands back the whole body in memory, bounded by the request's
    // MaxBytes. A failed download gives no value, which differs from an empty vector. The stream's
    // scope ends before the temporary file is removed.
    SetPictureDownloader([](const TPictureDownloadRequest& request) -> std::optional<std::vector<uint8_t>> {
        const std::string file = MakeTempFileNameOfKind(0);
        uint8_t flags = 0;
        TDownloadLimits limits;
        limits.MaxBytes = static_cast<uint64_t>(request.MaxBytes);
        limits.TimeoutMs = request.TimeoutMs;
        std::optional<std::vector<uint8_t>> bytes;
        if (DownloadUrlToFile(request.Url, request.Host, file, flags, kDownloadSilent, nullptr, limits)) {
            std::ifstream in(file, std::ios::binary);
            bytes.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::remove(file.c_str());
        return bytes;
    });
}
