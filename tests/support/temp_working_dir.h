#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace merkbox::testing {

// Runs each test in a fresh, empty working directory, removed afterwards, because the program
// keeps its store in the working directory.
class TempWorkingDirTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

}  // namespace merkbox::testing
