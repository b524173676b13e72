// Walks through every window of Merkbox on the real widgets and saves a picture of the screen
// at each stop: tools/screenshot.sh runs it on a virtual display for the README. It works in a
// fresh temporary folder, so no store of the user is touched.

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_setup.h"
#include "qt/qt_host.h"
#include "store/database_key.h"
#include "store/engine.h"
#include "windows/window_set.h"

namespace {

namespace fs = std::filesystem;
using merkbox::windows::WindowSet;

constexpr const char* kMasterPassword = "Tresor-2024";
constexpr int kPauseMilliseconds = 900;

class Tour {
  public:
    explicit Tour(fs::path output) : output_(std::move(output)) {
        host_.setMessageBoxAnswerer(
            [](const std::string&, merkbox::ui::Buttons buttons, merkbox::ui::Icon) {
                return buttons == merkbox::ui::Buttons::Ok ? merkbox::ui::Answer::Ok
                                                           : merkbox::ui::Answer::Yes;
            });
        windows_ =
            std::make_unique<WindowSet>(host_, std::make_unique<merkbox::store::Engine>(key_));
    }

    void add(std::function<void()> step) { steps_.push_back(std::move(step)); }

    // Runs the steps one after another, each after a pause that lets the windows settle.
    void start() {
        QTimer::singleShot(kPauseMilliseconds, [this] { next(); });
    }

    void shoot(const std::string& name) {
        const fs::path file = output_ / name;
        if (!QApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(file))) {
            std::fprintf(stderr, "cannot save %s\n", file.c_str());
            failed_ = true;
        }
    }

    void restart() {
        for (merkbox::ui::Form* form : windowsOf()) {
            host_.unload(*form);
        }
        windows_.reset();
        windows_ =
            std::make_unique<WindowSet>(host_, std::make_unique<merkbox::store::Engine>(key_));
    }

    WindowSet& windows() { return *windows_; }
    merkbox::qt::QtHost& host() { return host_; }
    bool failed() const { return failed_; }

  private:
    std::vector<merkbox::ui::Form*> windowsOf() {
        return {&windows_->information, &windows_->change, &windows_->frage, &windows_->startform,
                &windows_->merkbox};
    }

    void next() {
        if (current_ == steps_.size()) {
            QApplication::quit();
            return;
        }
        auto step = steps_[current_++];
        host_.dispatch(step);
        QTimer::singleShot(kPauseMilliseconds, [this] { next(); });
    }

    fs::path output_;
    merkbox::qt::QtHost host_;
    // Read once: the setting leaves the environment when it is read, and every start of the tour
    // opens the same store.
    merkbox::store::DatabaseKey key_ = merkbox::store::DatabaseKey::fromEnvironment();
    std::unique_ptr<WindowSet> windows_;
    std::vector<std::function<void()>> steps_;
    std::size_t current_ = 0;
    bool failed_ = false;
};

void addEntry(WindowSet& windows, const char* name, const char* account, const char* pin) {
    auto& main = windows.merkbox;
    main.Command4.click();
    main.Text1.setText(name);
    main.Text1_KeyPress('x');
    main.Text2.setText(account);
    main.Text3.setText(pin);
    main.Command2.click();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    merkbox::app::setUpDesktop(application);
    if (argc != 2) {
        std::fprintf(stderr, "usage: merkbox_screenshot_tour OUTPUT-FOLDER\n");
        return 2;
    }
    const fs::path output = fs::absolute(argv[1]);
    fs::create_directories(output);
    std::string folder = (fs::temp_directory_path() / "merkbox-tour-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        return 1;
    }
    fs::current_path(folder);

    Tour tour(output);
    WindowSet* windows = nullptr;
    tour.add([&] {
        windows = &tour.windows();
        tour.host().show(windows->merkbox, merkbox::ui::Modality::Modeless);
    });
    tour.add([&] { tour.shoot("first-start.png"); });
    tour.add([&] {
        windows->startform.Text1.setText(kMasterPassword);
        windows->startform.Text2.setText(kMasterPassword);
        windows->startform.Command3.click();
        addEntry(*windows, "Girokonto", "DE44 5001 0517", "4711");
        addEntry(*windows, "Mail", "anna@example.org", "Sonne-42");
        windows->merkbox.Combo1.userSelect(0);
    });
    tour.add([&] { tour.shoot("main-window.png"); });
    tour.add([&] { windows->merkbox.Check1.setValue(1); });
    tour.add([&] { tour.shoot("reveal-check.png"); });
    tour.add([&] {
        windows->merkbox.Text7.setText(kMasterPassword);
        windows->merkbox.Command9.click();
    });
    tour.add([&] { tour.shoot("revealed.png"); });
    tour.add([&] {
        windows->merkbox.Check1.setValue(0);
        windows->merkbox.Command7.click();
    });
    tour.add([&] { tour.shoot("information.png"); });
    tour.add([&] {
        windows->information.Command1.click();
        // The password change is modal: its picture is taken while it holds the main window.
        QTimer::singleShot(kPauseMilliseconds, [&] {
            tour.shoot("password-change.png");
            tour.host().dispatch([&] { windows->change.Command1.click(); });
        });
        windows->merkbox.Command8.click();
    });
    tour.add([&] {
        tour.restart();
        windows = &tour.windows();
        tour.host().show(windows->merkbox, merkbox::ui::Modality::Modeless);
    });
    tour.add([&] { tour.shoot("prompt.png"); });
    tour.start();
    const int code = QApplication::exec();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    return tour.failed() ? 1 : code;
}
