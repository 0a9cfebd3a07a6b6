/*
 * Connects process-wide handlers to Qt's event loop: idle passes, escaped exceptions, activation
 * and session end, besides interval timers. For an idle pass, the dispatcher's signal before a
 * wait makes the hook post itself an event, and that event runs the handler; the count kept by
 * CountDeliveredEvent decides whether a pass is due. Handlers set before the application object
 * exists are stored but not connected, so they must be set again once it does.
 */
#include "platform/EventLoopHooks.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSessionManager>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace platform {
namespace {

std::function<void(std::exception_ptr)> g_exceptionHandler;
bool g_inExceptionHandler = false;

// Events delivered so far; the idle pass is due only when something other
// than the idle event itself ran since the last one (else the pass's own
// event would wake the loop for ever).
uint64_t g_delivered = 0;

const QEvent::Type kIdleEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TIdleHook final : public QObject {
public:
    std::function<void()> Handler;
    bool Posted = false;
    // The value of g_delivered when the last pass ended. If a pass ends at 11, nothing is posted
    // before the next wait unless the count has moved on from 11.
    uint64_t DeliveredAtLastPass = 0;
    QMetaObject::Connection Connection;

    void AboutToBlock() {
        if (Posted || !Handler || g_delivered == DeliveredAtLastPass)
            return;
        Posted = true;
        // Posting from the signal keeps the loop from going to sleep; the low priority lets posted
        // events of normal priority run first.
        QCoreApplication::postEvent(this, new QEvent(kIdleEvent), Qt::LowEventPriority);
    }

    void customEvent(QEvent* event) override {
        if (event->type() != kIdleEvent)
            return;
        // Cleared before the handler runs, so that an event loop run inside the handler can post a
        // pass of its own.
        Posted = false;
        // Copied: the handler may replace itself.
        std::function<void()> handler = Handler;
        struct TStamp {
            TIdleHook* Hook;
            ~TStamp() { Hook->DeliveredAtLastPass = g_delivered; }
        } stamp{this};
        if (handler)
            handler();
    }
};

// The pointer turns null when the hook is deleted, which makes the next SetIdleHandler create a
// new one.
QPointer<TIdleHook>& IdleHook() {
    static QPointer<TIdleHook> hook;
    return hook;
}

} // namespace

void CountDeliveredEvent() { ++g_delivered; }

bool DeliverEventException(std::exception_ptr error) {
    // False leaves the error with the caller: no handler is set, or the error came up while the
    // handler was still running.
    if (!g_exceptionHandler || g_inExceptionHandler)
        return false;
    g_inExceptionHandler = true;
    try {
        g_exceptionHandler(error);
    } catch (...) {
        // The handler's own failure is dropped: the loop must go on.
    }
    g_inExceptionHandler = false;
    return true;
}

void SetEventExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    g_exceptionHandler = std::move(handler);
}

namespace {
std::function<void()> g_idleHandler;
}

// Refers to the stored handler itself; a caller that chains it must copy it before SetIdleHandler
// overwrites it.
const std::function<void()>& IdleHandler() { return g_idleHandler; }

void SetIdleHandler(std::function<void()> handler) {
    g_idleHandler = handler;
    QCoreApplication* app = QCoreApplication::instance();
    QPointer<TIdleHook>& hook = IdleHook();
    if (!handler) {
        delete hook.data();
        return;
    }
    if (!app)
        return;
    if (!hook) {
        hook = new TIdleHook;
        hook->moveToThread(app->thread());
    }
    hook->Handler = std::move(handler);
    // Makes the new handler due at the next wait even if no event is delivered until then. With a
    // count of 0 the subtraction wraps to the largest value, which still differs.
    hook->DeliveredAtLastPass = g_delivered - 1;
    if (!hook->Connection) {
        // Without a dispatcher yet, the connection stays empty and a later call tries again.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread())) {
            TIdleHook* raw = hook.data();
            hook->Connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, raw,
                                                [raw] { raw->AboutToBlock(); });
        }
    }
}

void ProcessEventsWaiting(int32_t maxMs) {
    if (!QCoreApplication::instance())
        return;
    // A loop of its own: processEvents with a time limit never waits.
    QEventLoop loop;
    // Handled events don't end the loop early; it runs until this timer quits it. A negative time
    // counts as 0.
    QTimer::singleShot(std::max<int32_t>(0, maxMs), &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {
std::function<void(bool)> g_activation;
std::function<bool()> g_endSession;
QMetaObject::Connection g_activationConnection;
QMetaObject::Connection g_endSessionConnection;
} // namespace

void SetActivationHandler(std::function<void(bool active)> handler) {
    g_activation = std::move(handler);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || g_activationConnection)
        return;
    // Connected once; the lambda reads g_activation at each change, so a replaced handler needs no
    // new connection. The hidden and suspended states are not passed on.
    g_activationConnection = QObject::connect(app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
        if (g_activation && (state == Qt::ApplicationActive || state == Qt::ApplicationInactive))
            g_activation(state == Qt::ApplicationActive);
    });
}

void SetEndSessionHandler(std::function<bool()> handler) {
    g_endSession = std::move(handler);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || g_endSessionConnection)
        return;
    g_endSessionConnection = QObject::connect(app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
        // Without a handler the session may end.
        if (g_endSession && !g_endSession())
            manager.cancel();
    });
}

struct TIntervalTimer::TImpl {
    QTimer Timer;
    std::function<void()> Tick;
};

TIntervalTimer::TIntervalTimer() : m(std::make_unique<TImpl>()) {
    // Connected once for the timer's life; Start only swaps Tick and restarts the period.
    QObject::connect(&m->Timer, &QTimer::timeout, [impl = m.get()] {
        if (impl->Tick)
            impl->Tick();
    });
}

TIntervalTimer::~TIntervalTimer() = default;

void TIntervalTimer::Start(int32_t intervalMs, std::function<void()> tick) {
    m->Tick = std::move(tick);
    m->Timer.start(intervalMs);
}

void TIntervalTimer::Stop() { m->Timer.stop(); }
bool TIntervalTimer::IsActive() const { return m->Timer.isActive(); }
// Still gives the last period after Stop.
int32_t TIntervalTimer::Interval() const { return m->Timer.interval(); }

} // namespace platform
