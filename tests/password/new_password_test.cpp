/*
 * Checks the rules for a first master password in two ways: by typing two entries into the
 * first-start window and clicking its save button, and by giving the same two lines to the
 * command-line import, which makes a new store. One table of cases drives both parameterized
 * tests. Each case gives the window's expected log, what the boxes hold afterwards, whether a
 * password was stored, and the command line's refusal. The window test skips cases marked
 * untypeable. Two more tests cover the twelve-character limit of the boxes and a save that fails
 * after the password record was deleted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/vault.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/windows_fixture.h"

namespace merkbox::testing {
namespace {

// The window's messages are compared as the host logs them, with the "message: " prefix; the
// command-line lines further down carry the same sentences without it.
const std::string kEmpty = "message: Sie haben kein Passwort eingegeben!";
const std::string kSentinel =
    "message: Das einzelne Zeichen # (Raute) darf nicht als Passwort verwendet werden!  ";
const std::string kOneEmpty = "message: Sie müssen das Passwort 2 x eingegeben!";
const std::string kDiffer = "message: Ihre beiden Eingaben sind nicht identisch!";
// A stored case logs this question and then the confirmation below it; a case answered No logs
// only the question.
const std::string kQuestion = "message: Dieses Passwort jetzt speichern?";
const std::string kSaved = "message: Das Passwort wurde gespeichert!";

// The new-password check and save, run through the first-start window.
struct NewPasswordCase {
    std::string name;
    std::string first;
    std::string second;
    // Queued with the host before the click, one answer for each Yes/No question the save asks;
    // empty where the save is refused before any question.
    std::vector<ui::Answer> answers;
    std::vector<std::string> log;  // what the user sees and hears, in order
    // Expected contents of the two boxes after the click, checked only when nothing was stored: a
    // refusal empties both boxes, except when one box was empty, where the other keeps its text,
    // as in SecondEmpty and FirstEmpty.
    std::string firstAfter;
    std::string secondAfter;
    // True when the window unloads, the main window becomes enabled and the file's record opens
    // with firstAfter.
    bool stored;
    // What the command line answers the same two lines with: the refusal, or nothing where it
    // stores the first. It asks no question, and the line ends without the windows' blanks.
    std::string commandLineRefusal;
    // Whether the windows' boxes can hold the text at all; the command line takes any line.
    bool typeable = true;
};

// Lets gtest print a failing case by its name.
void PrintTo(const NewPasswordCase& scenario, std::ostream* out) {
    *out << scenario.name;
}

const std::string kEmptyLine = "Sie haben kein Passwort eingegeben!";
const std::string kSentinelLine =
    "Das einzelne Zeichen # (Raute) darf nicht als Passwort verwendet werden!";
const std::string kOneEmptyLine = "Sie müssen das Passwort 2 x eingegeben!";
const std::string kDifferLine = "Ihre beiden Eingaben sind nicht identisch!";
// Only the command line gives this refusal, because a box never holds more than twelve characters.
const std::string kTooLongLine = "Das Passwort darf höchstens 12 Zeichen lang sein!";
// Used for input that is not UTF-8 or that holds a NUL byte; the table marks these cases as
// untypeable.
const std::string kNotTextLine =
    "Das Passwort darf nur Zeichen enthalten, die sich in die Passwortfelder von Merkbox "
    "eintippen lassen (UTF-8-Text ohne Nullzeichen)!";

// Field order per case: name, first, second, answers, log, firstAfter, secondAfter, stored,
// commandLineRefusal, then optionally typeable. A lone "#" is refused with a beep, but "##" and "#
// " are accepted. Case matters, so "Geheim" and "geheim" count as different.
const std::vector<NewPasswordCase> kCases = {
    {"BothEmpty", "", "", {}, {kEmpty}, "", "", false, kEmptyLine},
    {"FirstIsTheSentinelSecondEmpty",
     "#",
     "",
     {},
     {"beep", kSentinel},
     "",
     "",
     false,
     kSentinelLine},
    {"SecondIsTheSentinel", "geheim", "#", {}, {"beep", kSentinel}, "", "", false, kSentinelLine},
    {"SecondEmpty", "geheim", "", {}, {kOneEmpty}, "geheim", "", false, kOneEmptyLine},
    {"FirstEmpty", "", "geheim", {}, {kOneEmpty}, "", "geheim", false, kOneEmptyLine},
    {"DifferOnlyInCase", "Geheim", "geheim", {}, {"beep", kDiffer}, "", "", false, kDifferLine},
    {"AnsweredNo",
     "geheim",
     "geheim",
     {ui::Answer::No},
     {kQuestion},
     "geheim",
     "geheim",
     false,
     ""},
    {"TwoSentinelsAreAPassword",
     "##",
     "##",
     {ui::Answer::Yes},
     {kQuestion, kSaved},
     "##",
     "##",
     true,
     ""},
    {"SentinelWithABlankIsAPassword",
     "# ",
     "# ",
     {ui::Answer::Yes},
     {kQuestion, kSaved},
     "# ",
     "# ",
     true,
     ""},
    {"TwelveCharacters",
     "abcdefghijkl",
     "abcdefghijkl",
     {ui::Answer::Yes},
     {kQuestion, kSaved},
     "abcdefghijkl",
     "abcdefghijkl",
     true,
     ""},
    {"TwelveUmlauts",
     "ÄÖÜäöüßÄÖÜäö",
     "ÄÖÜäöüßÄÖÜäö",
     {ui::Answer::Yes},
     {kQuestion, kSaved},
     "ÄÖÜäöüßÄÖÜäö",
     "ÄÖÜäöüßÄÖÜäö",
     true,
     ""},
    // A box cannot take a 13th character: the windows store the first twelve, the command line,
    // which cannot cut a line short unseen, refuses it.
    {"ThirteenCharacters",
     "Dreizehn13Zei",
     "Dreizehn13Zei",
     {ui::Answer::Yes},
     {kQuestion, kSaved},
     "Dreizehn13Ze",
     "Dreizehn13Ze",
     true,
     kTooLongLine},
    {"OnlyBlanks", "   ", "   ", {ui::Answer::Yes}, {kQuestion, kSaved}, "   ", "   ", true, ""},
    // A character beyond the first plane takes two of a box's twelve places.
    {"ElevenAndAKey", "abcdefghijk🔑", "abcdefghijk🔑", {}, {}, "", "", false, kTooLongLine, false},
    // Text no box can hold: Latin-1 from a terminal in another encoding, a NUL byte.
    {"Latin1", "p\xe4ss1234", "p\xe4ss1234", {}, {}, "", "", false, kNotTextLine, false},
    {"NulByte",
     std::string("ab\0cd", 5),
     std::string("ab\0cd", 5),
     {},
     {},
     "",
     "",
     false,
     kNotTextLine,
     false},
};

class NewPasswordTest : public WindowsTest,
                        public ::testing::WithParamInterface<NewPasswordCase> {};

TEST_P(NewPasswordTest, RefusesOrStoresAsTheRulesSay) {
    const NewPasswordCase& scenario = GetParam();
    if (!scenario.typeable) {
        GTEST_SKIP() << "no password box can hold this text";
    }
    start();
    type(startform().Text1, scenario.first);
    type(startform().Text2, scenario.second);
    for (ui::Answer answer : scenario.answers) {
        host.answer(answer);
    }
    // Clears the log, so the comparison starts at the save click.
    host.log.clear();
    startform().Command3.click();
    std::vector<std::string> expected = scenario.log;
    // A stored password closes the first-start window, so its unload ends the expected log.
    if (scenario.stored) {
        expected.push_back("unload: pwstartform");
    }
    EXPECT_EQ(host.log, expected);
    for (const auto& message : host.messages) {
        // Yes/No questions must show the question icon and every other message the exclamation
        // icon, and each message must have its first button as the default.
        EXPECT_EQ(message.icon, message.buttons == ui::Buttons::YesNo ? ui::Icon::Question
                                                                      : ui::Icon::Exclamation);
        EXPECT_EQ(message.defaultButton, ui::DefaultButton::First);
    }
    EXPECT_EQ(merkbox().enabled(), scenario.stored);
    if (scenario.stored) {
        // The record must open with what the box held, e.g. the first twelve of thirteen typed
        // characters, and the vault must be unlocked.
        EXPECT_TRUE(passwordOpens("Merkbox.mdb", scenario.firstAfter));
        EXPECT_TRUE(session().vault().unlocked());
        return;
    }
    // After a refusal, the record must still be the lone "#", the window must stay shown, and the
    // boxes must keep firstAfter and secondAfter.
    EXPECT_EQ(readPassword("Merkbox.mdb"), std::optional<std::string>("#"));
    EXPECT_EQ(startform().Text1.text(), scenario.firstAfter);
    EXPECT_EQ(startform().Text2.text(), scenario.secondAfter);
    EXPECT_TRUE(host.isShown(startform()));
    // Focus on the first box is checked only when no question was asked; after a No, the test
    // makes no claim about focus.
    if (scenario.answers.empty()) {
        EXPECT_EQ(startform().focus(), &startform().Text1);
    }
}

// The same two lines given to the command line, which makes a new store with them: a refusal
// makes nothing at all.
TEST_P(NewPasswordTest, TheCommandLineRefusesOrStoresByTheSameRule) {
    const NewPasswordCase& scenario = GetParam();
    writeBytes("daten.csv", "name,url,username,password\nBank,,DE00 1234,4711\n");
    CommandRun run;
    // The two lines answer the prompt for a new master password and its repetition, in that order.
    run.passwords = {scenario.first, scenario.second};
    const CommandOutcome outcome = runCommand({"--import", "daten.csv"}, run);
    EXPECT_EQ(outcome.prompts, (std::vector<std::string>{"Neues Master-Passwort: ",
                                                         "Neues Master-Passwort wiederholen: "}));
    // No refusal means the command line stores the first line exactly as given, not firstAfter,
    // since no box cuts it short.
    if (scenario.commandLineRefusal.empty()) {
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_TRUE(passwordOpens("Merkbox.mdb", scenario.first));
        return;
    }
    // A refusal exits with code 1 and one error line. The directory must then hold only the CSV,
    // so no store file was made.
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err,
              "merkbox: " + scenario.commandLineRefusal + " Es wurde nichts eingelesen.\n");
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"daten.csv"});
}

INSTANTIATE_TEST_SUITE_P(Cases, NewPasswordTest, ::testing::ValuesIn(kCases), CaseName());

// Typing past twelve characters keeps the first twelve, and an umlaut counts as one: 13 letters
// become 12, and 14 umlauts and ß become 12.
TEST_F(WindowsTest, AThirteenthCharacterCannotBeTyped) {
    start();
    type(startform().Text1, "abcdefghijklm");
    type(startform().Text2, "ÄÖÜäöüßÄÖÜäöüß");
    EXPECT_EQ(startform().Text1.text(), "abcdefghijkl");
    EXPECT_EQ(startform().Text2.text(), "ÄÖÜäöüßÄÖÜäö");
}

// With the password record deleted behind the window, the save fails after Yes. The last log line
// stays the question with no further message, the window stays shown, and nothing is unlocked.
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
