#pragma once

#include <memory>
#include <string>

#include "app/window_set.h"
#include "support/fake_host.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {

// The program's windows on a fake host, in a fresh working directory.
class WindowsTest : public TempWorkingDirTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program as main() does: loads and shows the main window.
    void start();
    // Ends this run's windows and starts the program again on the same working directory.
    void restart();
    // Types text into a box key by key, as a user would.
    static void type(ui::TextBox& box, const std::string& text);

    main_window::FormMerkbox& merkbox() { return windows_->merkbox; }
    password::pwfrage& frage() { return windows_->frage; }
    password::pwstartform& startform() { return windows_->startform; }
    app::WindowSet& windows() { return *windows_; }

    FakeHost host;

  private:
    std::unique_ptr<app::WindowSet> windows_;
};

}  // namespace merkbox::testing
