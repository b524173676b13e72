#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/vault.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/windows_fixture.h"

namespace merkbox::testing {
namespace {

const std::string kEmpty = "message: Sie haben kein Passwort eingegeben!";
const std::string kSentinel =
    "message: Das einzelne Zeichen # (Raute) darf nicht als Passwort verwendet werden!  ";
const std::string kOneEmpty = "message: Sie müssen das Passwort 2 x eingegeben!";
const std::string kDiffer = "message: Ihre beiden Eingaben sind nicht identisch!";
const std::string kQuestion = "message: Dieses Passwort jetzt speichern?";
const std::string kSaved = "message: Das Passwort wurde gespeichert!";

// The new-password check and save, run through the first-start window.
struct NewPasswordCase {
    std::string name;
    std::string first;
    std::string second;
    std::vector<ui::Answer> answers;
    std::vector<std::string> log;  // what the user sees and hears, in order
    std::string firstAfter;
    std::string secondAfter;
    bool stored;
};

void PrintTo(const NewPasswordCase& scenario, std::ostream* out) {
    *out << scenario.name;
}

const std::vector<NewPasswordCase> kCases = {
    {"BothEmpty", "", "", {}, {kEmpty}, "", "", false},
    {"FirstIsTheSentinelSecondEmpty", "#", "", {}, {"beep", kSentinel}, "", "", false},
    {"SecondIsTheSentinel", "geheim", "#", {}, {"beep", kSentinel}, "", "", false},
    {"SecondEmpty", "geheim", "", {}, {kOneEmpty}, "geheim", "", false},
    {"FirstEmpty", "", "geheim", {}, {kOneEmpty}, "", "geheim", false},
    {"DifferOnlyInCase", "Geheim", "geheim", {}, {"beep", kDiffer}, "", "", false},
    {"AnsweredNo", "geheim", "geheim", {ui::Answer::No}, {kQuestion}, "geheim", "geheim", false},
    {"TwoSentinelsAreAPassword",
     "##",
     "##",
     {ui::Answer::Yes},
     {kQuestion, kSaved},
     "##",
     "##",
     true},
    {"SentinelWithABlankIsAPassword",
     "# ",
     "# ",
     {ui::Answer::Yes},
     {kQuestion, kSaved},
     "# ",
     "# ",
     true},
    {"TwelveCharacters",
     "abcdefghijkl",
     "abcdefghijkl",
     {ui::Answer::Yes},
     {kQuestion, kSaved},
     "abcdefghijkl",
     "abcdefghijkl",
     true},
};

class NewPasswordTest : public WindowsTest,
                        public ::testing::WithParamInterface<NewPasswordCase> {};

TEST_P(NewPasswordTest, RefusesOrStoresAsTheRulesSay) {
    const NewPasswordCase& scenario = GetParam();
    start();
    type(startform().Text1, scenario.first);
    type(startform().Text2, scenario.second);
    for (ui::Answer answer : scenario.answers) {
        host.answer(answer);
    }
    host.log.clear();
    startform().Command3.click();
    std::vector<std::string> expected = scenario.log;
    if (scenario.stored) {
        expected.push_back("unload: pwstartform");
    }
    EXPECT_EQ(host.log, expected);
    for (const auto& message : host.messages) {
        EXPECT_EQ(message.icon, message.buttons == ui::Buttons::YesNo ? ui::Icon::Question
                                                                      : ui::Icon::Exclamation);
        EXPECT_EQ(message.defaultButton, ui::DefaultButton::First);
    }
    EXPECT_EQ(merkbox().enabled(), scenario.stored);
    if (scenario.stored) {
        EXPECT_TRUE(passwordOpens("Merkbox.mdb", scenario.first));
        EXPECT_TRUE(session().vault().unlocked());
        return;
    }
    EXPECT_EQ(readPassword("Merkbox.mdb"), std::optional<std::string>("#"));
    EXPECT_EQ(startform().Text1.text(), scenario.firstAfter);
    EXPECT_EQ(startform().Text2.text(), scenario.secondAfter);
    EXPECT_TRUE(host.isShown(startform()));
    if (scenario.answers.empty()) {
        EXPECT_EQ(startform().focus(), &startform().Text1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NewPasswordTest, ::testing::ValuesIn(kCases), CaseName());

TEST_F(WindowsTest, AThirteenthCharacterCannotBeTyped) {
    start();
    type(startform().Text1, "abcdefghijklm");
    type(startform().Text2, "ÄÖÜäöüßÄÖÜäöüß");
    EXPECT_EQ(startform().Text1.text(), "abcdefghijkl");
    EXPECT_EQ(startform().Text2.text(), "ÄÖÜäöüßÄÖÜäö");
}

TEST_F(WindowsTest, AFailedSaveLeavesTheWindowOpenWithoutAWord) {
    start();
    type(startform().Text1, "geheim");
    type(startform().Text2, "geheim");
    executeSql("Merkbox.mdb", "DELETE FROM kennwort");
    host.answer(ui::Answer::Yes);
    startform().Command3.click();
    EXPECT_EQ(host.log.back(), "message: Dieses Passwort jetzt speichern?");
    EXPECT_TRUE(host.isShown(startform()));
    EXPECT_FALSE(merkbox().enabled());
    EXPECT_FALSE(session().vault().unlocked());
}

}  // namespace
}  // namespace merkbox::testing
