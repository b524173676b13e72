#include "qt/desktop_lock_signals.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <utility>

namespace merkbox::qt {

namespace {

// The screen savers of the desktops that say so on the session bus.
constexpr const char* kScreenSavers[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver",
                                         "org.xfce.ScreenSaver"};
constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginSession = "org.freedesktop.login1.Session";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

}  // namespace

DesktopLockSignals::DesktopLockSignals(QDBusConnection sessionBus, QDBusConnection systemBus,
                                       const QString& sessionPath, std::function<void()> lock)
    : lock_(std::move(lock)) {
    if (sessionBus.isConnected()) {
        ++busesHeard_;
        for (const char* saver : kScreenSavers) {
            // Only from the screen saver itself: whoever owns its name on the bus.
            sessionBus.connect(QString::fromLatin1(saver), QString(), QString::fromLatin1(saver),
                               QStringLiteral("ActiveChanged"), this,
                               SLOT(screenSaverActiveChanged(bool)));
        }
    }
    if (systemBus.isConnected()) {
        ++busesHeard_;
        // Only from logind, the owner of its name on the system bus.
        systemBus.connect(QString::fromLatin1(kLogin), sessionPath,
                          QString::fromLatin1(kLoginSession), QStringLiteral("Lock"), this,
                          SLOT(sessionLocked()));
        systemBus.connect(QString::fromLatin1(kLogin), sessionPath,
                          QString::fromLatin1(kProperties), QStringLiteral("PropertiesChanged"),
                          this, SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        systemBus.connect(QString::fromLatin1(kLogin), QString(),
                          QString::fromLatin1(kLoginManager), QStringLiteral("PrepareForSleep"),
                          this, SLOT(prepareForSleep(bool)));
    }
}

std::unique_ptr<DesktopLockSignals> DesktopLockSignals::onUsersBuses(std::function<void()> lock) {
    return std::make_unique<DesktopLockSignals>(
        QDBusConnection::sessionBus(), QDBusConnection::systemBus(),
        loginSessionPath(qEnvironmentVariable("XDG_SESSION_ID")), std::move(lock));
}

void DesktopLockSignals::screenSaverActiveChanged(bool active) {
    if (active) {
        lock_();
    }
}

void DesktopLockSignals::sessionLocked() {
    lock_();
}

void DesktopLockSignals::sessionPropertiesChanged(const QString& interface,
                                                  const QVariantMap& changed,
                                                  const QStringList& /*invalidated*/) {
    if (interface != QLatin1String(kLoginSession)) {
        return;
    }
    const auto hint = changed.find(QStringLiteral("LockedHint"));
    if (hint != changed.end() && hint->toBool()) {
        lock_();
    }
}

void DesktopLockSignals::prepareForSleep(bool sleeping) {
    if (sleeping) {
        lock_();
    }
}

QString loginSessionPath(const QString& sessionId) {
    if (sessionId.isEmpty()) {
        return {};
    }
    QString path = QStringLiteral("/org/freedesktop/login1/session/");
    const QByteArray id = sessionId.toUtf8();
    for (qsizetype i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || (digit && i > 0)) {
            path += QLatin1Char(c);
        } else {
            path +=
                QStringLiteral("_%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
        }
    }
    return path;
}

}  // namespace merkbox::qt
