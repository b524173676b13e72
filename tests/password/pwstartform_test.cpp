#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/store_fixture.h"
#include "support/windows_fixture.h"
#include "ui/control_error.h"

namespace merkbox::testing {
namespace {

class FirstStartTest : public WindowsTest {};

TEST_F(FirstStartTest, FocusAndEnterLeadToTheQuestion) {
    start();
    EXPECT_EQ(startform().focus(), &startform().Text1);
    type(startform().Text1, "geheim");
    typeKey(startform().Text1, ui::kKeyEnter);
    EXPECT_EQ(startform().focus(), &startform().Text2);
    type(startform().Text2, "geheim");
    host.answer(ui::Answer::No);
    typeKey(startform().Text2, ui::kKeyEnter);
    EXPECT_EQ(host.log.back(), "message: Dieses Passwort jetzt speichern?");
    EXPECT_EQ(startform().Text1.text(), "geheim");
    EXPECT_FALSE(merkbox().enabled());
}

TEST_F(FirstStartTest, CheckBoxShowsBothEntriesInPlainTextAndMasksThemAgain) {
    start();
    type(startform().Text1, "eins");
    type(startform().Text2, "zwei");
    startform().setFocus(startform().Text2);
    EXPECT_EQ(startform().Text1.passwordChar(), "*");
    userClick(startform().Check1);
    EXPECT_EQ(startform().Text1.passwordChar(), "");
    EXPECT_EQ(startform().Text2.passwordChar(), "");
    userClick(startform().Check1);
    EXPECT_EQ(startform().Text1.passwordChar(), "*");
    EXPECT_EQ(startform().Text2.passwordChar(), "*");
    EXPECT_EQ(startform().Text1.text(), "eins");
    EXPECT_EQ(startform().Text2.text(), "zwei");
    EXPECT_EQ(startform().focus(), &startform().Text2);
}

TEST_F(FirstStartTest, NewEntriesClearBothBoxesAndKeepTheMasks) {
    start();
    userClick(startform().Check1);
    type(startform().Text1, "eins");
    type(startform().Text2, "zwei");
    startform().Command4.click();
    EXPECT_EQ(startform().Text1.text(), "");
    EXPECT_EQ(startform().Text2.text(), "");
    EXPECT_EQ(startform().focus(), &startform().Text1);
    EXPECT_EQ(startform().Check1.value(), 1);
    EXPECT_EQ(startform().Text1.passwordChar(), "");
}

TEST_F(FirstStartTest, SavedPasswordOpensTheMainWindowAndThePromptAtTheNextStart) {
    start();
    type(startform().Text1, " Meister ");
    type(startform().Text2, " Meister ");
    host.answer(ui::Answer::Yes);
    startform().Command3.click();
    EXPECT_TRUE(merkbox().enabled());
    EXPECT_FALSE(startform().loaded());
    EXPECT_TRUE(merkbox().Command4.usable());
    restart();
    EXPECT_TRUE(host.isShown(frage()));
    EXPECT_FALSE(host.isShown(startform()));
    type(frage().Textpwfrage, "Meister");
    frage().Command3.click();
    EXPECT_TRUE(merkbox().enabled());
}

TEST_F(FirstStartTest, EndingLeavesNoPasswordStored) {
    start();
    type(startform().Text1, "geheim");
    type(startform().Text2, "geheim");
    EXPECT_THROW(startform().Command1.click(), ui::ProgramEnded);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(readPassword("Merkbox.mdb"), std::optional<std::string>("#"));
    restart();
    EXPECT_TRUE(host.isShown(startform()));
}

TEST_F(FirstStartTest, ClosingTheWindowEndsTheProgram) {
    start();
    EXPECT_THROW(startform().Form_QueryUnload(), ui::ProgramEnded);
    EXPECT_EQ(host.log.back(), "end");
}

}  // namespace
}  // namespace merkbox::testing
