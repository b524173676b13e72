#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/command_line.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/typing_model.h"
#include "support/windows_fixture.h"

// What was imported is what the windows show: the unlock gives no message, and the reveal shows
// each entry's values as they stood in the file.

namespace merkbox::testing {
namespace {

class ImportedEntriesTest : public WindowsTest {};

TEST_F(ImportedEntriesTest, UnlockWithoutAMessageAndRevealTheValues) {
    writeBytes("daten.csv",
               "name,url,username,password\n"
               "Bank,,DE00 1234,4711\n"
               "\"Grüße, 🔑\",https://x.example,\"  vorne\",\"p\"\"w\"\n");
    CommandRun run;
    run.passwords = {"Neu12345", "Neu12345"};
    const CommandOutcome imported = runCommand({"--import", "daten.csv"}, run);
    ASSERT_EQ(imported.code, 0) << imported.err;

    restart();
    type(frage().Textpwfrage, "Neu12345");
    frage().Command3.click();
    ASSERT_TRUE(merkbox().enabled());
    EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Bank", "Grüße, 🔑"}));

    userClick(merkbox().Check1);
    type(merkbox().Text7, "Neu12345");
    merkbox().Command9.click();
    EXPECT_EQ(merkbox().Text5.passwordChar(), "");
    EXPECT_EQ(merkbox().Text4.passwordChar(), "");
    EXPECT_EQ(merkbox().Text5.text(), "DE00 1234");
    EXPECT_EQ(merkbox().Text4.text(), "4711");
    merkbox().Combo1.userSelect(1);
    EXPECT_EQ(merkbox().Text6.text(), "Grüße, 🔑");
    EXPECT_EQ(merkbox().Text5.text(), "  vorne");
    EXPECT_EQ(merkbox().Text4.text(), "p\"w");
    EXPECT_TRUE(host.messages.empty());
}

// Two logins for one site, as Chrome exports them: each is listed under a name of its own, and
// selecting one shows its own user name and password.
TEST_F(ImportedEntriesTest, EqualNamesFromOneFileAreEachReachable) {
    writeBytes("chrome.csv",
               "name,url,username,password,note\n"
               "accounts.google.com,https://accounts.google.com/,alice@example.org,geheim1,\n"
               "accounts.google.com,https://accounts.google.com/,bob@example.org,geheim2,\n");
    CommandRun run;
    run.passwords = {"Neu12345", "Neu12345"};
    ASSERT_EQ(runCommand({"--import", "chrome.csv"}, run).code, 0);

    restart();
    type(frage().Textpwfrage, "Neu12345");
    frage().Command3.click();
    ASSERT_TRUE(merkbox().enabled());
    EXPECT_EQ(
        merkbox().Combo1.items(),
        (std::vector<std::string>{"accounts.google.com", "accounts.google.com (bob@example.org)"}));
    userClick(merkbox().Check1);
    type(merkbox().Text7, "Neu12345");
    merkbox().Command9.click();
    for (const auto& [index, account, pin] : {std::tuple{1, "bob@example.org", "geheim2"},
                                              std::tuple{0, "alice@example.org", "geheim1"},
                                              std::tuple{1, "bob@example.org", "geheim2"}}) {
        SCOPED_TRACE(index);
        merkbox().Combo1.userSelect(index);
        EXPECT_EQ(merkbox().Text5.text(), account);
        EXPECT_EQ(merkbox().Text4.text(), pin);
    }
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace merkbox::testing
