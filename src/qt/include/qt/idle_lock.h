#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class QEvent;

namespace merkbox::qt {

// Locks once the program's windows have had no key, click, mouse movement or wheel for the
// given time. Needs a QApplication, whose events it watches while it lives.
class IdleLock : public QObject {
  public:
    IdleLock(std::chrono::milliseconds after, std::function<void()> lock);
    IdleLock(const IdleLock&) = delete;
    IdleLock& operator=(const IdleLock&) = delete;
    ~IdleLock() override;

    // Whether the time is running; it always is, as input starts it again.
    bool waiting() const { return timer_.isActive(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTimer timer_;
    std::function<void()> lock_;
};

}  // namespace merkbox::qt
