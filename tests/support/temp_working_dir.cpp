/*
 * Gives each test its own mkdtemp directory as working directory, then restores the old one before
 * deleting it.
 */
#include "support/temp_working_dir.h"

#include <cstdlib>
#include <string>

namespace merkbox::testing {

void TempWorkingDirTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "merkbox-test-XXXXXX").string();
    // mkdtemp fills in XXXXXX within pattern itself.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
}

void TempWorkingDirTest::TearDown() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

}  // namespace merkbox::testing
