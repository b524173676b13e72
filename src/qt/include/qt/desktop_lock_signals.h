#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace merkbox::qt {

// Hears the desktop say that the session locks or the machine is about to sleep. Signals are
// taken only from the owner of logind's or the screen saver's name on the bus.
class DesktopLockSignals : public QObject {
    Q_OBJECT

  public:
    // `sessionPath` is the object path of the login session to hear on the system bus; empty
    // hears every session. A bus that is not connected is left out.
    DesktopLockSignals(QDBusConnection sessionBus, QDBusConnection systemBus,
                       const QString& sessionPath, std::function<void()> lock);

    // How many of the two buses it hears.
    int busesHeard() const { return busesHeard_; }

    // Hears the user's session bus, the system bus and this process's login session, as the
    // environment names them (DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS,
    // XDG_SESSION_ID).
    static std::unique_ptr<DesktopLockSignals> onUsersBuses(std::function<void()> lock);

  private Q_SLOTS:
    void screenSaverActiveChanged(bool active);
    void sessionLocked();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);
    void prepareForSleep(bool sleeping);

  private:
    std::function<void()> lock_;
    int busesHeard_ = 0;
};

// The object path under which logind keeps a login session, or empty for none: each character
// that may not stand there, a leading digit among them, is written as _ and two hex digits.
QString loginSessionPath(const QString& sessionId);

}  // namespace merkbox::qt
