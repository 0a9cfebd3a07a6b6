#pragma once

#include "platform/Instances.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Only one instance normally runs: a second one started to open or print
// files hands them to the first and ends. Every running instance is marked
// and listens for the requests below; the main window answers them.

// The mark that every running instance carries.
extern const char* const kInstanceMarker; // "1.x Tidal Loom"

// Requests between instances and what the sender relies on in the answer.
enum TInstanceRequest : uint32_t {
    kRequestBringToFront = 0,     // no answer
    kRequestCanTakeDocuments = 1, // low byte non-zero: yes
    kRequestOpenFile = 2,         // with a file name; no answer
    kRequestPrintFile = 3,        // with a file name: open, print, close; no answer
    kRequestIsMinimized = 4,      // 1: yes
    kRequestMinimize = 5,         // no answer
    kRequestIsTestCopy = 6,       // non-zero: started without loading and saving settings
};

// Modes of FindOtherInstance.
constexpr int kFindAnyInstance = 0;
constexpr int kFindInstanceForOpen = 1;  // takes documents
constexpr int kFindInstanceForPrint = 2; // takes documents
constexpr int kFindTestCopy = 3;

using TOtherInstance = platform::TInstancePeer;

// Mode 0: the first running instance of this user on any display; modes 1
// and 2: the first on this display that answers request 1 with a non-zero
// low byte; mode 3: the first on this display that answers request 6 with a
// non-zero value. Other modes find nothing.
std::optional<TOtherInstance> FindOtherInstance(int mode);

// The other instance's answer; 0 when it could not be asked.
int32_t SendInstanceRequest(const TOtherInstance& instance, uint32_t code, const std::string& fileName = {});

// True when the command-line files went to another instance; the start-up
// then ends the program silently. Document projects are never handed off.
bool HandOffToRunningInstance();

// "1.6.6.4" gives 10606004: the first part counts 10,000,000, each next one a
// hundredth of the one before, and from the fourth on each counts 1. A part
// that is not a decimal number counts 0.
int64_t VersionToNumber(const std::string& version);

// --- The receiving side ------------------------------------------------------

// Answers the requests that pass the checks; the main window installs its
// own. Null goes back to the default, which answers 0 to everything, as an
// instance that cannot take documents.
using TInstanceRequestHandler = platform::TInstanceRequestHandler;
void SetInstanceRequestHandler(TInstanceRequestHandler handler);

// What this instance answers to a request from another: requests to open or
// print a file must name an existing regular file by its full name, and
// unknown codes are refused; a refused request gets 0 and never reaches the
// handler.
int32_t AnswerInstanceRequest(uint32_t code, const std::string& fileName);

// Marks this process as a running instance: it listens from now on and the
// event loop (when there is an application object) serves the requests.
// False when it cannot listen; the program then runs unmarked.
bool StartInstanceReceiver();
void StopInstanceReceiver();
// Serves requests waiting for this instance (a loop without the event loop).
int ServeInstanceRequests(int timeoutMs);
