#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/store_error.h"
#include "support/fake_host.h"
#include "ui/control_error.h"
#include "ui/error_modes.h"

namespace merkbox::testing {
namespace {

void failStore() {
    throw store::StoreError(store::StoreErrorCause::NoCurrentRecord, "", "");
}

TEST(ErrorModesTest, ContinueOnErrorSkipsFailingStepsAndGoesOn) {
    std::vector<std::string> done;
    ui::attempt([&] {
        done.push_back("a");
        failStore();
        done.push_back("never");
    });
    ui::attempt([&] { throw ui::ControlError("misuse"); });
    ui::attempt([&] { done.push_back("b"); });
    EXPECT_EQ(done, (std::vector<std::string>{"a", "b"}));
}

TEST(ErrorModesTest, FailingTestLetsTheActionRunAsThoughItHeld) {
    std::vector<std::string> done;
    ui::attemptIf([] { return false; }, [&] { done.push_back("false"); });
    ui::attemptIf([] { return true; }, [&] { done.push_back("true"); });
    ui::attemptIf(
        []() -> bool {
            failStore();
            return false;
        },
        [&] { done.push_back("failed test"); });
    EXPECT_EQ(done, (std::vector<std::string>{"true", "failed test"}));
}

TEST(ErrorModesTest, StopSilentlyEndsAtTheFirstFailure) {
    std::vector<std::string> done;
    ui::stopSilently([&] {
        done.push_back("a");
        failStore();
        done.push_back("b");
    });
    EXPECT_EQ(done, std::vector<std::string>{"a"});
}

TEST(ErrorModesTest, EndingTheProgramGetsThroughEveryMode) {
    FakeHost host;
    EXPECT_THROW(ui::attempt([&] { host.end(); }), ui::ProgramEnded);
    EXPECT_THROW(ui::attemptIf([&]() -> bool { host.end(); }, [] {}), ui::ProgramEnded);
    EXPECT_THROW(ui::stopSilently([&] { host.end(); }), ui::ProgramEnded);
    EXPECT_EQ(host.log, (std::vector<std::string>{"end"}));
}

}  // namespace
}  // namespace merkbox::testing
