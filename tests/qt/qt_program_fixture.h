#pragma once

#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qt_host_fixture.h"
#include "support/store_fixture.h"
#include "windows/window_set.h"

namespace merkbox::testing {

using main_window::FormMerkbox;
using windows::WindowSet;

// The program's own windows on real widgets, started in a fresh working directory.
class QtProgramTest : public QtHostTest {
  protected:
    QtProgramTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "merkbox-qt-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }

    ~QtProgramTest() override {
        windows.reset();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    void start() {
        windows = std::make_unique<WindowSet>(host, testEngine());
        windows->session.vault().setCostForTests(kTestCost);
        host.dispatch([this] { host.show(windows->merkbox, ui::Modality::Modeless); });
    }

    // Starts on a store holding these entries and unlocks it at the prompt, as a user does.
    void startUnlocked(const std::vector<Entry>& entries) {
        writeStore("Merkbox.mdb", entries);
        start();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.windowFor(windows->frage)));
        QWidget* box = host.widgetFor(windows->frage.Textpwfrage);
        type(box, kMasterPassword);
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.windowFor(merkbox())));
    }

    // A fresh start shows the main window and the first-start window; the other windows are
    // shown on top of them, so every window of the program has its widgets.
    void showEveryWindow() {
        start();
        host.dispatch([this] {
            host.show(windows->frage, ui::Modality::Modeless);
            host.show(windows->change, ui::Modality::Modeless);
            host.show(windows->information, ui::Modality::Modeless);
        });
    }

    std::vector<ui::Form*> everyWindow() const {
        return {&windows->merkbox, &windows->frage, &windows->startform, &windows->change,
                &windows->information};
    }

    main_window::FormMerkbox& merkbox() { return windows->merkbox; }

    std::unique_ptr<WindowSet> windows;

  private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

}  // namespace merkbox::testing
