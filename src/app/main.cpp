#include <QApplication>

#include "desktop/desktop_setup.h"
#include "process/memory_dumps.h"
#include "qt/qt_host.h"
#include "store/database_key.h"
#include "store/engine.h"
#include "windows/window_set.h"

// The program has no start routine of its own: it creates its windows, loads and shows the main
// window, whose load handler does all start-up work, and runs until a window ends it. Before
// that, it keeps the passwords it will hold out of memory dumps; the database password is taken
// out of the environment before any window exists.
int main(int argc, char** argv) {
    merkbox::app::forbidMemoryDumps();
    QApplication application(argc, argv);
    merkbox::app::setUpDesktop(application);
    merkbox::qt::QtHost host;
    merkbox::windows::WindowSet windows(host, std::make_unique<merkbox::store::Engine>(
                                                  merkbox::store::DatabaseKey::fromEnvironment()));
    return host.run(windows.merkbox);
}
