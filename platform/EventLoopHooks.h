#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

// What the main window hangs on the application's message loop: a call each
// time the queue runs empty, the handler of exceptions that escape an event
// handler, and interval timers.
namespace platform {

// Called once each time the loop is about to wait for new events, after the
// events of a burst were handled; a burst of any size gives one call. A new
// routine replaces the previous one (which a caller may keep and chain);
// null stops the calls.
void SetIdleHandler(std::function<void()> handler);
const std::function<void()>& IdleHandler();

// An exception that escapes an event handler (a key press, a timer, a
// message from another instance) is passed here and the loop goes on. Without
// a handler it ends the loop and RunEventLoop rethrows it.
void SetEventExceptionHandler(std::function<void(std::exception_ptr)> handler);

// Handles events, waiting up to `maxMs` for some when none are queued (the
// idle handler runs before the wait); for loops of our own that wait on the
// user or on time, such as a modal window's.
void ProcessEventsWaiting(int32_t maxMs);

// The application became active (true) or inactive.
void SetActivationHandler(std::function<void(bool active)> handler);
// The session manager asks whether the session may end; false refuses.
void SetEndSessionHandler(std::function<bool()> handler);

// A repeating timer of the main loop; nothing runs before Start.
class TIntervalTimer {
public:
    TIntervalTimer();
    ~TIntervalTimer();
    TIntervalTimer(const TIntervalTimer&) = delete;
    TIntervalTimer& operator=(const TIntervalTimer&) = delete;

    // (Re)starts the timer: `tick` every `intervalMs` milliseconds.
    void Start(int32_t intervalMs, std::function<void()> tick);
    void Stop();
    bool IsActive() const;
    int32_t Interval() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m;
};

} // namespace platform
