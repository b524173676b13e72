#pragma once

#include <memory>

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

    main_window::FormMerkbox& merkbox() { return windows_->merkbox; }
    password::pwfrage& frage() { return windows_->frage; }
    password::pwstartform& startform() { return windows_->startform; }

    FakeHost host;

  private:
    std::unique_ptr<app::WindowSet> windows_;
};

}  // namespace merkbox::testing
