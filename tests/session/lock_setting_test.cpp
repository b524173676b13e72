/*
 * Checks how idleLockAfter turns the lock setting into an idle time, across valid, off and
 * malformed values, and that idleLockFromEnvironment reads that setting from the environment
 * variable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "session/lock_setting.h"

namespace merkbox::testing {
namespace {

using std::chrono::minutes;

// One setting and the idle time expected for it.
struct LockSettingCase {
    std::string setting;
    std::optional<minutes> after;  // nothing: never
};

class LockSettingTest : public ::testing::TestWithParam<LockSettingCase> {};

// The setting is printed in quotes so that a failing blank or empty setting is visible.
TEST_P(LockSettingTest, GivesTheIdleTime) {
    EXPECT_EQ(session::idleLockAfter(GetParam().setting), GetParam().after)
        << "setting \"" << GetParam().setting << "\"";
}

// Whole minutes; 0 turns the idle lock off; anything else keeps the five minutes, so that a
// typo never turns it off.
INSTANTIATE_TEST_SUITE_P(
    Settings, LockSettingTest,
    ::testing::Values(LockSettingCase{"1", minutes(1)}, LockSettingCase{"30", minutes(30)},
                      LockSettingCase{"0", std::nullopt}, LockSettingCase{"00", std::nullopt},
                      LockSettingCase{"", minutes(5)}, LockSettingCase{"nie", minutes(5)},
                      LockSettingCase{"-1", minutes(5)}, LockSettingCase{"2.5", minutes(5)},
                      LockSettingCase{" 3", minutes(5)}, LockSettingCase{"3 ", minutes(5)},
                      LockSettingCase{"99999999999", minutes(5)}));

// Changes the process environment, so the variable is unset again at the end. That way no later
// test inherits a value from this one.
TEST(LockSettingEnvironmentTest, UnsetIsFiveMinutesAndTheVariableIsRead) {
    ::unsetenv(session::kLockMinutesVariable);
    // With the variable absent, the result is the same five minutes that a malformed setting
    // gives.
    EXPECT_EQ(session::idleLockFromEnvironment(), minutes(5));
    ::setenv(session::kLockMinutesVariable, "0", 1);
    // "0" turns the lock off here just as it does for the setting passed directly.
    EXPECT_EQ(session::idleLockFromEnvironment(), std::nullopt);
    ::setenv(session::kLockMinutesVariable, "12", 1);
    EXPECT_EQ(session::idleLockFromEnvironment(), minutes(12));
    ::unsetenv(session::kLockMinutesVariable);
}

}  // namespace
}  // namespace merkbox::testing
