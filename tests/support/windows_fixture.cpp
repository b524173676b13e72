#include "support/windows_fixture.h"

namespace merkbox::testing {

void WindowsTest::SetUp() {
    TempWorkingDirTest::SetUp();
    windows_ = std::make_unique<app::WindowSet>(host);
}

void WindowsTest::TearDown() {
    windows_.reset();
    TempWorkingDirTest::TearDown();
}

void WindowsTest::start() {
    host.show(windows_->merkbox, ui::Modality::Modeless);
}

}  // namespace merkbox::testing
