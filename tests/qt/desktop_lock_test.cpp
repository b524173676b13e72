#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <QVariantMap>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qt/desktop_lock_signals.h"
#include "qt_program_fixture.h"
#include "support/case_name.h"

extern char** environ;

// The desktop's lock signals on private buses: a session bus and a system bus of their own,
// each a dbus-daemon started with a small configuration, on which a stand-in for the screen
// saver and for logind sends what the real ones send.

namespace merkbox::testing {
namespace {

// Anyone on the bus may own any name and send anything, as the stand-ins need.
constexpr const char* kPrivateBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// One dbus-daemon, ended with the object.
class PrivateBus {
  public:
    PrivateBus() {
        std::string folder =
            (std::filesystem::temp_directory_path() / "merkbox-bus-XXXXXX").string();
        folder_ = ::mkdtemp(folder.data());
        const std::filesystem::path config = folder_ / "bus.conf";
        std::ofstream(config) << kPrivateBusConfig;
        int pipe[2];
        if (::pipe(pipe) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        const std::string configArgument = "--config-file=" + config.string();
        std::vector<std::string> arguments{"dbus-daemon", configArgument, "--nofork",
                                           "--print-address=3"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        // The daemon writes its address as soon as it listens.
        pollfd ready{pipe[0], POLLIN, 0};
        char buffer[512];
        while (pid_ != 0 && address_.find('\n') == std::string::npos &&
               ::poll(&ready, 1, 10000) > 0) {
            const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            address_.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipe[0]);
        if (const auto end = address_.find('\n'); end != std::string::npos) {
            address_.resize(end);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus() {
        if (pid_ != 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::string& address() const { return address_; }

  private:
    std::filesystem::path folder_;
    pid_t pid_ = 0;
    std::string address_;
};

// The login session the program runs in, as the environment names it to the program.
constexpr const char* kSessionId = "c2";
constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c2";

// The process's own buses are private ones, named in the environment before Qt first looks;
// they stay for the whole test process, as Qt keeps its connections to them.
struct PrivateBuses {
    PrivateBus session;
    PrivateBus system;
    PrivateBuses() {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
        ::setenv("XDG_SESSION_ID", kSessionId, 1);
    }
};

PrivateBuses& privateBuses() {
    static PrivateBuses buses;
    return buses;
}

enum class Bus { Session, System };

// What a stand-in sends: the name it owns, the signal, and its arguments.
struct DesktopSignal {
    Bus bus;
    std::string service;
    std::string path;
    std::string interface;
    std::string name;
    QVariantList arguments;
};

// A connection of its own that owns the name, as the screen saver or logind has.
QDBusConnection standIn(Bus which, const std::string& service) {
    const PrivateBus& bus = which == Bus::Session ? privateBuses().session : privateBuses().system;
    const QString connectionName = QStringLiteral("stand-in ") + QString::fromStdString(service);
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), connectionName);
    connection.registerService(QString::fromStdString(service));
    return connection;
}

// The stand-ins own their names before the listener starts, as the desktop's services do before
// Merkbox: the listener hears only the owner of a name, and learns who that is as it starts.
// Sends from the stand-in's connection.
void sendAsStandIn(const DesktopSignal& signal) {
    QDBusConnection sender = standIn(signal.bus, signal.service);
    ASSERT_TRUE(sender.isConnected());
    QDBusMessage message = QDBusMessage::createSignal(QString::fromStdString(signal.path),
                                                      QString::fromStdString(signal.interface),
                                                      QString::fromStdString(signal.name));
    message.setArguments(signal.arguments);
    ASSERT_TRUE(sender.send(message));
}

void ownNamesBeforeListening(const std::vector<const DesktopSignal*>& sent) {
    for (const DesktopSignal* signal : sent) {
        ASSERT_TRUE(standIn(signal->bus, signal->service).isConnected());
    }
    // The names' new owners reach every connection on the bus before anything else they send.
    QTest::qWait(100);
}

QVariantMap lockedHint(bool locked) {
    return QVariantMap{{QStringLiteral("LockedHint"), locked}};
}

const DesktopSignal kScreenSaverOn{Bus::Session,
                                   "org.freedesktop.ScreenSaver",
                                   "/org/freedesktop/ScreenSaver",
                                   "org.freedesktop.ScreenSaver",
                                   "ActiveChanged",
                                   {true}};

struct TriggerCase {
    std::string name;
    DesktopSignal signal;
    bool locks;
};

class DesktopLockTest : public ::testing::TestWithParam<TriggerCase> {};

// Each signal is followed by the freedesktop screen saver's, which always locks: once that has
// arrived, the first one has too where both came from one sender, as a bus keeps the order of
// what one sender sends. Signals only heard from the screen saver and from logind, as the owners
// of their names: another program sending the same locks nothing.
TEST_P(DesktopLockTest, LocksOnTheSignalsThatSaySo) {
    privateBuses();
    ASSERT_FALSE(privateBuses().session.address().empty());
    ASSERT_FALSE(privateBuses().system.address().empty());
    int locks = 0;
    const TriggerCase& trigger = GetParam();
    ownNamesBeforeListening({&trigger.signal, &kScreenSaverOn});
    const auto listener = qt::DesktopLockSignals::onUsersBuses([&] { ++locks; });
    ASSERT_EQ(listener->busesHeard(), 2);
    sendAsStandIn(trigger.signal);
    if (trigger.locks) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return locks > 0; }, 5000));
    } else {
        // From another sender or bus, the closing signal may overtake it: time to arrive.
        QTest::qWait(300);
        EXPECT_EQ(locks, 0);
    }
    sendAsStandIn(kScreenSaverOn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return locks == (trigger.locks ? 2 : 1); }, 5000))
        << locks << " locks";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, DesktopLockTest,
    ::testing::Values(TriggerCase{"FreedesktopScreenSaverActive", kScreenSaverOn, true},
                      TriggerCase{"FreedesktopScreenSaverInactive",
                                  {Bus::Session,
                                   "org.freedesktop.ScreenSaver",
                                   "/org/freedesktop/ScreenSaver",
                                   "org.freedesktop.ScreenSaver",
                                   "ActiveChanged",
                                   {false}},
                                  false},
                      TriggerCase{"GnomeScreenSaverActive",
                                  {Bus::Session,
                                   "org.gnome.ScreenSaver",
                                   "/org/gnome/ScreenSaver",
                                   "org.gnome.ScreenSaver",
                                   "ActiveChanged",
                                   {true}},
                                  true},
                      TriggerCase{"XfceScreenSaverActive",
                                  {Bus::Session,
                                   "org.xfce.ScreenSaver",
                                   "/org/xfce/ScreenSaver",
                                   "org.xfce.ScreenSaver",
                                   "ActiveChanged",
                                   {true}},
                                  true},
                      TriggerCase{"SessionLock",
                                  {Bus::System,
                                   "org.freedesktop.login1",
                                   kSessionPath,
                                   "org.freedesktop.login1.Session",
                                   "Lock",
                                   {}},
                                  true},
                      TriggerCase{"AnotherSessionsLock",
                                  {Bus::System,
                                   "org.freedesktop.login1",
                                   "/org/freedesktop/login1/session/c3",
                                   "org.freedesktop.login1.Session",
                                   "Lock",
                                   {}},
                                  false},
                      TriggerCase{"LockedHintTrue",
                                  {Bus::System,
                                   "org.freedesktop.login1",
                                   kSessionPath,
                                   "org.freedesktop.DBus.Properties",
                                   "PropertiesChanged",
                                   {QStringLiteral("org.freedesktop.login1.Session"),
                                    lockedHint(true), QStringList()}},
                                  true},
                      TriggerCase{"LockedHintFalse",
                                  {Bus::System,
                                   "org.freedesktop.login1",
                                   kSessionPath,
                                   "org.freedesktop.DBus.Properties",
                                   "PropertiesChanged",
                                   {QStringLiteral("org.freedesktop.login1.Session"),
                                    lockedHint(false), QStringList()}},
                                  false},
                      TriggerCase{"PrepareForSleep",
                                  {Bus::System,
                                   "org.freedesktop.login1",
                                   "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager",
                                   "PrepareForSleep",
                                   {true}},
                                  true},
                      TriggerCase{"ScreenSaverSignalFromAnotherProgram",
                                  {Bus::Session,
                                   "org.example.NotTheScreenSaver",
                                   "/org/freedesktop/ScreenSaver",
                                   "org.freedesktop.ScreenSaver",
                                   "ActiveChanged",
                                   {true}},
                                  false},
                      TriggerCase{"SleepSignalFromAnotherProgram",
                                  {Bus::System,
                                   "org.example.NotLogind",
                                   "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager",
                                   "PrepareForSleep",
                                   {true}},
                                  false},
                      TriggerCase{"ResumeFromSleep",
                                  {Bus::System,
                                   "org.freedesktop.login1",
                                   "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager",
                                   "PrepareForSleep",
                                   {false}},
                                  false}),
    CaseName());

// The whole way, as main() wires it: the signal reaches the windows, which lock.
class DesktopLockProgramTest : public QtProgramTest {};

TEST_F(DesktopLockProgramTest, SleepLocksTheRunningProgram) {
    privateBuses();
    startUnlocked({{"Bank", "DE00 1234", "4711"}});
    const DesktopSignal sleep{Bus::System,
                              "org.freedesktop.login1",
                              "/org/freedesktop/login1",
                              "org.freedesktop.login1.Manager",
                              "PrepareForSleep",
                              {true}};
    ownNamesBeforeListening({&sleep});
    const auto listener =
        qt::DesktopLockSignals::onUsersBuses([this] { host.lock([this] { windows->lock(); }); });
    sendAsStandIn(sleep);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !merkbox().enabled(); }, 5000));
    EXPECT_FALSE(windows->session.unlocked());
    EXPECT_EQ(merkbox().Text4.text(), "");
    EXPECT_TRUE(host.windowFor(windows->frage)->isVisible());
}

TEST(DesktopLockBusTest, AMissingBusIsLeftOut) {
    int locks = 0;
    const QString nowhere = QStringLiteral("unix:path=/nonexistent/merkbox-bus");
    qt::DesktopLockSignals listener(QDBusConnection::connectToBus(nowhere, "missing session"),
                                    QDBusConnection::connectToBus(nowhere, "missing system"),
                                    QString(), [&] { ++locks; });
    EXPECT_EQ(listener.busesHeard(), 0);
    EXPECT_EQ(locks, 0);
}

TEST(LoginSessionPathTest, EscapesAsLogindDoes) {
    EXPECT_EQ(qt::loginSessionPath(QStringLiteral("c2")),
              QStringLiteral("/org/freedesktop/login1/session/c2"));
    EXPECT_EQ(qt::loginSessionPath(QStringLiteral("2")),
              QStringLiteral("/org/freedesktop/login1/session/_32"));
    EXPECT_EQ(qt::loginSessionPath(QStringLiteral("a-1")),
              QStringLiteral("/org/freedesktop/login1/session/a_2d1"));
    EXPECT_EQ(qt::loginSessionPath(QString()), QString());
}

}  // namespace
}  // namespace merkbox::testing
