#include <gtest/gtest.h>

#include "support/control_tables.h"
#include "support/unlocked_window.h"

namespace merkbox::testing {
namespace {

class InformationTableTest : public UnlockedWindowTest {};

TEST_F(InformationTableTest, ControlsAfterTheLoadMatchTheTable) {
    startWith({{"Bank", "1", "2"}});
    merkbox().Command7.click();
    EXPECT_EQ(joined(controlTableMismatches(windows().information, informationTable())), "");
}

}  // namespace
}  // namespace merkbox::testing
