#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/unlocked_window.h"

namespace merkbox::testing {
namespace {

const std::string kListChanged =
    "In der Datei „Merkbox.mdb“ wurde die Liste der Einträge außerhalb von Merkbox verändert: Ein "
    "Name wurde geändert, oder ein Eintrag wurde hinzugefügt oder entfernt. Eine Sicherungskopie "
    "der Datei enthält vielleicht noch die ursprüngliche Liste.";
const std::string kOneSealBroken =
    "In der Datei „Merkbox.mdb“ lässt sich 1 geheimer Wert nicht öffnen: Er wurde verändert oder "
    "gehört zu einer anderen Datei. Dieses Feld bleibt leer; eine Sicherungskopie der Datei "
    "enthält es vielleicht noch.";

const std::string kTwoSealsMissing =
    "In der Datei „Merkbox.mdb“ lassen sich 2 geheime Werte nicht öffnen: Sie wurden verändert "
    "oder gehören zu einer anderen Datei. Diese Felder bleiben leer; eine Sicherungskopie der "
    "Datei enthält sie vielleicht noch.";

const std::vector<Entry> kListedEntries = {
    {"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}, {"Club", "", ""}};

// Takes the list MAC off the password record, leaving the verifier, as anyone with the database
// password can.
const std::string kCutListMac =
    "UPDATE kennwort SET passwort = substr(passwort, 1, instr(passwort, '$l1.') - 1)";

// The list of entries changed through SQL on the file while no Merkbox has it open, and the
// messages the next unlock brings.
struct ListEdit {
    std::string name;
    std::vector<std::string> statements;
    std::vector<std::string> messages;
};

void PrintTo(const ListEdit& edit, std::ostream* out) {
    *out << edit.name;
}

class ListMacTest : public UnlockedWindowTest, public ::testing::WithParamInterface<ListEdit> {
  protected:
    // Starts the program again on the store and gives the master password.
    void unlockAgain() {
        restart();
        type(frage().Textpwfrage, kMasterPassword);
        frage().Command3.click();
        ASSERT_TRUE(merkbox().enabled());
    }

    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : host.messages) {
            texts.push_back(message.text);
        }
        return texts;
    }
};

TEST_P(ListMacTest, AChangeBehindTheProgramsBackIsFoundAtUnlock) {
    startWith(kListedEntries);
    for (const std::string& sql : GetParam().statements) {
        executeSql("Merkbox.mdb", sql);
    }
    unlockAgain();
    EXPECT_EQ(messageTexts(), GetParam().messages);
    for (const auto& message : host.messages) {
        EXPECT_EQ(message.icon, ui::Icon::Exclamation);
    }
    // The user goes on with the list as it stands.
    std::vector<std::string> names;
    for (const FieldValue& name : readNames("Merkbox.mdb")) {
        if (name) {
            names.push_back(*name);
        }
    }
    EXPECT_EQ(merkbox().Combo1.items(), names);
}

// The command line tells of the same change in the same words before it goes on, on an export
// and on an import, which then writes a MAC over the list as a save in the windows does.
TEST_P(ListMacTest, TheCommandLineReportsTheSameChange) {
    writeStore("Merkbox.mdb", kListedEntries);
    for (const std::string& sql : GetParam().statements) {
        executeSql("Merkbox.mdb", sql);
    }
    std::string reported;
    for (const std::string& message : GetParam().messages) {
        reported += "merkbox: " + message + "\n";
    }
    writeBytes("daten.csv", "name,url,username,password\nNeu,,u,p\n");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--export", "alles.csv"},
          std::vector<std::string>{"--import", "daten.csv"}}) {
        CommandRun run;
        run.passwords = {std::string(kMasterPassword)};
        const CommandOutcome outcome = runCommand(arguments, run);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.err.substr(0, reported.size()), reported) << arguments[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ListMacTest,
    ::testing::Values(
        ListEdit{"Untouched", {}, {}},
        ListEdit{
            "NameChanged", {"UPDATE Haupt SET name = 'Bank2' WHERE name = 'Bank'"}, {kListChanged}},
        ListEdit{
            "NameRemoved", {"UPDATE Haupt SET name = NULL WHERE name = 'Club'"}, {kListChanged}},
        ListEdit{"NamesSwapped",
                 {"UPDATE Haupt SET name = CASE name WHEN 'Bank' THEN 'Mail' ELSE 'Bank' END "
                  "WHERE name IN ('Bank', 'Mail')"},
                 {kListChanged}},
        // Added without seals: its two secret fields count as emptied outside as well.
        ListEdit{"EntryAdded",
                 {"INSERT INTO Haupt (name) VALUES ('Neu')"},
                 {kTwoSealsMissing, kListChanged}},
        ListEdit{"EntryDeleted", {"DELETE FROM Haupt WHERE name = 'Club'"}, {kListChanged}},
        // A new key puts the entry last in the table's order; its seals are bound to the old one.
        ListEdit{"EntryMovedToTheEnd",
                 {"UPDATE Haupt SET id = 100 WHERE name = 'Mail'"},
                 {"In der Datei „Merkbox.mdb“ lassen sich 2 geheime Werte nicht öffnen: Sie "
                  "wurden verändert oder gehören zu einer anderen Datei. Diese Felder bleiben "
                  "leer; eine Sicherungskopie der Datei enthält sie vielleicht noch.",
                  kListChanged}},
        // Without its MAC the list still counts as changed: the verifier says that the store was
        // written with one.
        ListEdit{"ListMacCutOff", {kCutListMac}, {kListChanged}},
        ListEdit{"NameChangedAndListMacCutOff",
                 {"UPDATE Haupt SET name = 'Bank2' WHERE name = 'Bank'", kCutListMac},
                 {kListChanged}},
        // The list does not cover the secrets; their own seals do.
        ListEdit{"SecretAltered",
                 {"UPDATE Haupt SET pin = substr(pin, 1, 19) || CASE substr(pin, 20, 1) WHEN 'A' "
                  "THEN 'B' ELSE 'A' END || substr(pin, 21) WHERE name = 'Bank'"},
                 {kOneSealBroken}}),
    CaseName());

// The notice tells once: the next save seals the list as it then stands.
TEST_F(ListMacTest, TheNextSaveSealsTheListAsItStands) {
    startWith(kListedEntries);
    executeSql("Merkbox.mdb", "DELETE FROM Haupt WHERE name = 'Club'");
    unlockAgain();
    ASSERT_EQ(messageTexts(), std::vector<std::string>{kListChanged});
    select("Mail");
    merkbox().Command5.click();
    type(merkbox().Text3, "!");
    save();
    unlockAgain();
    EXPECT_TRUE(host.messages.empty());
}

// A MAC cut off beside today's verifier is never sealed over by the unlock that reports it.
TEST_F(ListMacTest, ACutOffMacIsReportedAtEveryUnlock) {
    startWith(kListedEntries);
    executeSql("Merkbox.mdb", kCutListMac);
    for (int unlock = 1; unlock <= 2; ++unlock) {
        unlockAgain();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{kListChanged}) << "unlock " << unlock;
    }
}

TEST_F(ListMacTest, ADeleteSealsTheListAsItStands) {
    startWith(kListedEntries);
    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Neu' WHERE name = 'Club'");
    unlockAgain();
    ASSERT_EQ(messageTexts(), std::vector<std::string>{kListChanged});
    select("Mail");
    host.answer(ui::Answer::Yes);
    merkbox().Command3.click();
    unlockAgain();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Bank", "Neu"}));
}

}  // namespace
}  // namespace merkbox::testing
