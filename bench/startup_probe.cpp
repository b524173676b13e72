// The program as the start-up benchmark starts it, in three forms:
//   merkbox-ready     the real program up to its password window, shown and idle
//   merkbox-unlocked  the same, then the master password typed and accepted, the list filled
//   bare              a bare Qt program that shows one window and opens the store once
// Each leaves with exit code 0 at that point; anything else (a message box, no password window
// within a minute) is a failure with its own code. It runs in the folder of the store. Given a
// file descriptor after the mode, the program's forms write to it how many times their start
// derived the database key.

#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "desktop/desktop_setup.h"
#include "qt/qt_host.h"
#include "sample_store.h"
#include "store/database_key.h"
#include "store/engine.h"
#include "store/schema.h"
#include "windows/window_set.h"

namespace {

namespace app = merkbox::app;
namespace store = merkbox::store;
namespace ui = merkbox::ui;

constexpr int kNoPasswordWindow = 3;
constexpr int kUnexpectedMessage = 4;
constexpr int kStoreUnreadable = 5;
constexpr int kStillLocked = 6;
constexpr int kWatchdogMilliseconds = 60000;

// Where the derivations are reported, and the engine that counted them.
int reportDescriptor = -1;
const store::Engine* startedEngine = nullptr;

// Leaves at once: what the benchmark measures ends here, and tearing down is not part of it.
[[noreturn]] void leave(int code) {
    if (reportDescriptor >= 0 && startedEngine != nullptr) {
        const std::string count = std::to_string(startedEngine->databaseKey().derivations());
        (void)!::write(reportDescriptor, count.data(), count.size());
    }
    std::fflush(nullptr);
    ::_exit(code);
}

void startWatchdog() {
    QTimer::singleShot(kWatchdogMilliseconds, [] { leave(kNoPasswordWindow); });
}

// Calls back once the window has been shown and the events that showing it posted have run.
class ShownWatcher : public QObject {
  public:
    ShownWatcher(std::function<QWidget*()> window, std::function<void()> ready)
        : window_(std::move(window)), ready_(std::move(ready)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!fired_ && event->type() == QEvent::Show && watched == window_()) {
            fired_ = true;
            QTimer::singleShot(0, ready_);
        }
        return false;
    }

  private:
    std::function<QWidget*()> window_;
    std::function<void()> ready_;
    bool fired_ = false;
};

void unlock(merkbox::qt::QtHost& host, merkbox::windows::WindowSet& windows) {
    host.dispatch([&] {
        windows.frage.Textpwfrage.setText(merkbox::bench::kSampleMasterPassword);
        windows.frage.Command3.click();
    });
    QTimer::singleShot(0, [&windows] {
        leave(windows.merkbox.enabled() && windows.merkbox.Combo1.items().size() > 0
                  ? 0
                  : kStillLocked);
    });
}

int runMerkbox(int argc, char** argv, bool unlockToo, bool keepsGeneration = true) {
    QApplication application(argc, argv);
    app::setUpDesktop(application);
    merkbox::qt::QtHost host;
    host.setMessageBoxAnswerer(
        [](const std::string&, ui::Buttons, ui::Icon) -> ui::Answer { leave(kUnexpectedMessage); });
    auto engine = std::make_unique<store::Engine>(store::DatabaseKey::fromEnvironment());
    engine->setKeepsGenerations(keepsGeneration);
    startedEngine = engine.get();
    merkbox::windows::WindowSet windows(host, std::move(engine));
    ShownWatcher watcher([&] { return host.windowFor(windows.frage); },
                         [&] {
                             if (!unlockToo) {
                                 leave(0);
                             }
                             unlock(host, windows);
                         });
    application.installEventFilter(&watcher);
    startWatchdog();
    host.run(windows.merkbox);
    return kNoPasswordWindow;
}

int runBare(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Merkbox");
    auto* layout = new QVBoxLayout(&window);
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);
    window.show();

    const std::string file(store::kStoreFileName);
    sqlite3* db = nullptr;
    bool read = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (read) {
        const store::KeyText key = store::DatabaseKey::fromEnvironment().keyFor(file);
        sqlite3_stmt* count = nullptr;
        read = sqlite3_key(db, key.data(), key.size()) == SQLITE_OK &&
               sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr) ==
                   SQLITE_OK &&
               sqlite3_prepare_v2(db, "SELECT count(*) FROM Haupt", -1, &count, nullptr) ==
                   SQLITE_OK &&
               sqlite3_step(count) == SQLITE_ROW;
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    if (!read) {
        leave(kStoreUnreadable);
    }
    QTimer::singleShot(0, [] { leave(0); });
    startWatchdog();
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc > 2) {
        reportDescriptor = std::atoi(argv[2]);
    }
    if (mode == "merkbox-ready" || mode == "merkbox-unlocked") {
        return runMerkbox(argc, argv, mode == "merkbox-unlocked");
    }
    if (mode == "merkbox-ready-without-generation") {
        return runMerkbox(argc, argv, false, false);
    }
    if (mode == "bare") {
        return runBare(argc, argv);
    }
    std::fprintf(stderr,
                 "usage: merkbox_startup_probe merkbox-ready|merkbox-unlocked|bare [descriptor]\n");
    return 2;
}
