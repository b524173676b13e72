/*
 * Checks that the prompt, the first-start window and the password-change window each match their
 * control table once loaded; controlTableMismatches lists every difference, and joined must turn
 * the list into an empty string.
 */
#include <gtest/gtest.h>

#include "support/control_tables.h"
#include "support/unlocked_window.h"

namespace merkbox::testing {
namespace {

class PasswordWindowTablesTest : public UnlockedWindowTest {};

TEST_F(PasswordWindowTablesTest, PromptAfterTheLoadMatchesItsTable) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    start();
    EXPECT_EQ(joined(controlTableMismatches(frage(), promptTable())), "");
}

// With no store written, start() shows the first-start window rather than the prompt.
TEST_F(PasswordWindowTablesTest, FirstStartWindowAfterTheLoadMatchesItsTable) {
    start();
    EXPECT_EQ(joined(controlTableMismatches(startform(), firstStartTable())), "");
}

TEST_F(PasswordWindowTablesTest, PasswordChangeWindowAfterTheLoadMatchesItsTable) {
    startWith({{"Bank", "1", "2"}});
    merkbox().Command8.click();
    EXPECT_EQ(joined(controlTableMismatches(windows().change, passwordChangeTable())), "");
}

}  // namespace
}  // namespace merkbox::testing
