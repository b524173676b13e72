#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/fake_host.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"
#include "support/typing_model.h"
#include "windows/window_set.h"

namespace merkbox::testing {

using main_window::FormMerkbox;
using windows::WindowSet;

// The program's windows on a fake host, in a fresh working directory.
class WindowsTest : public TempWorkingDirTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program as main() does: loads and shows the main window.
    void start();
    // Ends this run's windows and starts the program again on the same working directory, with
    // an engine the test may have prepared and the answers to the questions the start asks.
    void restart(std::unique_ptr<store::Engine> engine = testEngine(),
                 const std::vector<ui::Answer>& answers = {});
    // Types text into a box key by key, as a user would.
    static void type(ui::TextBox& box, const std::string& text);

    main_window::FormMerkbox& merkbox() { return windows_->merkbox; }
    session::Session& session() { return windows_->session; }
    password::pwfrage& frage() { return windows_->frage; }
    password::pwstartform& startform() { return windows_->startform; }
    WindowSet& windows() { return *windows_; }

    FakeHost host;

  private:
    std::unique_ptr<WindowSet> windows_;
};

}  // namespace merkbox::testing
