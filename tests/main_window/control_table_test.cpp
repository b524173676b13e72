#include <gtest/gtest.h>

#include "support/control_tables.h"
#include "support/store_fixture.h"
#include "support/windows_fixture.h"

namespace merkbox::testing {
namespace {

class MainWindowTableTest : public WindowsTest {};

// An entry without a name leaves start-up nothing to enable or disable, so every control stands
// as the window was designed.
TEST_F(MainWindowTableTest, ControlsAfterTheLoadMatchTheTable) {
    writeStore("Merkbox.mdb", {{"", "", ""}});
    start();
    EXPECT_EQ(joined(controlTableMismatches(merkbox(), mainWindowTable())), "");
}

}  // namespace
}  // namespace merkbox::testing
