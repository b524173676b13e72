#include "qt/idle_lock.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <limits>
#include <utility>

namespace merkbox::qt {

namespace {

// QTimer counts in int milliseconds: a longer setting waits as long as it can.
std::chrono::milliseconds longestTimer(std::chrono::milliseconds after) {
    return std::min(after, std::chrono::milliseconds(std::numeric_limits<int>::max()));
}

bool isInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

}  // namespace

IdleLock::IdleLock(std::chrono::milliseconds after, std::function<void()> lock)
    : lock_(std::move(lock)) {
    timer_.setSingleShot(true);
    timer_.setInterval(longestTimer(after));
    timer_.callOnTimeout([this] { lock_(); });
    QCoreApplication::instance()->installEventFilter(this);
    timer_.start();
}

IdleLock::~IdleLock() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool IdleLock::eventFilter(QObject* watched, QEvent* event) {
    // Only what reaches a window of the program counts; the event goes on as it came.
    if (watched->isWidgetType() && isInput(*event)) {
        timer_.start();
    }
    return false;
}

}  // namespace merkbox::qt
