#include <unistd.h>
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "desktop/desktop_setup.h"
#include "process/memory_dumps.h"
#include "qt/desktop_lock_signals.h"
#include "qt/idle_lock.h"
#include "qt/qt_host.h"
#include "session/lock_setting.h"
#include "store/database_key.h"
#include "store/engine.h"
#include "windows/window_set.h"

namespace {

// Where the installed command was called from, which its launcher passes on before it changes
// into the data folder; nothing where the program was started directly.
std::filesystem::path callerFolder() {
    const char* folder = std::getenv(merkbox::cli::kCallerFolderVariable);
    std::filesystem::path path = folder != nullptr ? folder : "";
    ::unsetenv(merkbox::cli::kCallerFolderVariable);
    return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

// The program has no start routine of its own: it creates its windows, loads and shows the main
// window, whose load handler does all start-up work, and runs until a window ends it. Before
// that, it keeps the passwords it will hold out of memory dumps; the database password is taken
// out of the environment before any window exists. Started with options, it runs the command
// line instead, without a window or a display.
int main(int argc, char** argv) {
    merkbox::app::forbidMemoryDumps();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Taken out of the environment either way, so that nothing started later inherits it.
    const std::filesystem::path caller = callerFolder();
    if (merkbox::cli::asksForCommandLine(arguments)) {
        merkbox::cli::CommandContext context{
            std::cout,
            std::cerr,
            [] {
                return std::make_unique<merkbox::session::Session>(
                    std::make_unique<merkbox::store::Engine>(
                        merkbox::store::DatabaseKey::fromEnvironment()));
            },
            {},
            STDOUT_FILENO,
            caller};
        const int code = merkbox::cli::runCommandLine(arguments, context);
        std::cout.flush();
        // A listing that did not reach its reader (a full disk, a closed pipe) is no success.
        if (!std::cout.good() && code == 0) {
            std::cerr << "merkbox: Die Ausgabe konnte nicht geschrieben werden.\n";
            return 1;
        }
        return code;
    }
    QApplication application(argc, argv);
    merkbox::app::setUpDesktop(application);
    merkbox::qt::QtHost host;
    merkbox::windows::WindowSet windows(host, std::make_unique<merkbox::store::Engine>(
                                                  merkbox::store::DatabaseKey::fromEnvironment()));
    // The program locks when the desktop does, before the machine sleeps, and after the idle
    // time the setting gives; a bus that is not there leaves its signals out.
    const auto lock = [&] { host.lock([&] { windows.lock(); }); };
    const auto desktopLock = merkbox::qt::DesktopLockSignals::onUsersBuses(lock);
    std::unique_ptr<merkbox::qt::IdleLock> idleLock;
    if (const auto idle = merkbox::session::idleLockFromEnvironment()) {
        idleLock = std::make_unique<merkbox::qt::IdleLock>(*idle, lock);
    }
    return host.run(windows.merkbox);
}
