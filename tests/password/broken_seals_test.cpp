/*
 * Builds a store in one altered state per case and unlocks it with the right master password, once
 * through the windows and once through the command line. Each SealedStore carries the function
 * that writes the store, the message expected (none for a store that opens cleanly), its icon, and
 * whether the unlock ends the program. Both tests record the folder listing and the store's bytes
 * before unlocking and compare them afterwards, so any write counts as a failure. A last test
 * checks that only the altered field stays blank while the entry's other fields and the other
 * entries show.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/windows_fixture.h"
#include "ui/control_error.h"

namespace merkbox::testing {
namespace {

// The singular and plural wordings differ in more than the number, so each count the cases reach
// has its own full text.
const std::string kOneBroken =
    "In der Datei „Merkbox.mdb“ lässt sich 1 geheimer Wert nicht öffnen: Er wurde verändert "
    "oder gehört zu einer anderen Datei. Dieses Feld bleibt leer; eine Sicherungskopie der Datei "
    "enthält es vielleicht noch.";
const std::string kTwoBroken =
    "In der Datei „Merkbox.mdb“ lassen sich 2 geheime Werte nicht öffnen: Sie wurden verändert "
    "oder gehören zu einer anderen Datei. Diese Felder bleiben leer; eine Sicherungskopie der "
    "Datei enthält sie vielleicht noch.";
const std::string kThreeBroken =
    "In der Datei „Merkbox.mdb“ lassen sich 3 geheime Werte nicht öffnen: Sie wurden verändert "
    "oder gehören zu einer anderen Datei. Diese Felder bleiben leer; eine Sicherungskopie der "
    "Datei enthält sie vielleicht noch.";
// Used only together with Icon::Stop and ends set to true: when no secret value opens, the program
// ends instead of letting the user in.
const std::string kAllBroken =
    "Das Passwort öffnet die Datei „Merkbox.mdb“, aber keinen ihrer geheimen Werte: Die Datei "
    "wurde verändert, oder ihr Passwort-Datensatz stammt aus einer anderen Datei. Merkbox wird "
    "beendet und verändert nichts.";

// Three entries let a case alter one field, fields spread over two entries, or copy one entry's
// fields onto another.
const std::vector<Entry> kEntries = {
    {"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}, {"Club", "7", "x"}};

// A store as someone may have left it, and what the right master password then brings.
struct SealedStore {
    // Printed by PrintTo, so a failing case is named by its store.
    std::string name;
    // Writes Merkbox.mdb (and in one case a second store) into the current folder; both tests call
    // it first.
    std::function<void()> make;
    // nullopt when the unlock must be silent; otherwise the exact text, which the command line
    // also prints on stderr after "merkbox: ".
    std::optional<std::string> message;
    // Checked only when message is set; the silent cases still fill it.
    ui::Icon icon;
    // Whether clicking Command3 throws ui::ProgramEnded and whether the command line exits with
    // code 1.
    bool ends;
};

// gtest calls this to print a parameter, so failure output shows only the case name and none of
// the struct's other members.
void PrintTo(const SealedStore& store, std::ostream* out) {
    *out << store.name;
}

class BrokenSealsTest : public WindowsTest, public ::testing::WithParamInterface<SealedStore> {};

TEST_P(BrokenSealsTest, TellsOnceWhatDoesNotOpenAndWritesNothing) {
    const SealedStore& store = GetParam();
    store.make();
    start();
    const std::vector<std::string> files = filesIn(".");
    // Listing and bytes are taken after start(), so anything the start writes is not counted;
    // clearing host.log leaves only the unlock's events to compare.
    const std::string stored = fileBytes("Merkbox.mdb");
    host.log.clear();

    type(frage().Textpwfrage, kMasterPassword);
    if (store.ends) {
        EXPECT_THROW(frage().Command3.click(), ui::ProgramEnded);
    } else {
        frage().Command3.click();
    }

    std::vector<std::string> expected;
    if (store.message) {
        expected.push_back("message: " + *store.message);
        // One message per unlock however many fields are broken: ThreeValuesAltered gives one
        // message with the count 3, not three messages.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].buttons, ui::Buttons::Ok);
        EXPECT_EQ(host.messages[0].icon, store.icon);
    }
    // The message comes before the user is let in, or before the end.
    expected.push_back(store.ends ? "end" : "unload: pwfrage");
    EXPECT_EQ(host.log, expected);
    if (store.ends) {
        EXPECT_FALSE(merkbox().enabled());
        // The key opened nothing here and may be another store's: it is not kept.
        EXPECT_FALSE(session().vault().unlocked());
    } else {
        EXPECT_FALSE(host.ended());
        EXPECT_TRUE(merkbox().enabled());
        // The window is live: clicking Command1 on it reaches the program's end.
        EXPECT_THROW(merkbox().Command1.click(), ui::ProgramEnded);
    }
    EXPECT_EQ(filesIn("."), files);
    // Compared as a bool so that a failure does not print the store's bytes.
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == stored) << "the store was written";
}

const std::vector<SealedStore> kStores = {
    {"Intact", [] { writeStore("Merkbox.mdb", kEntries); }, std::nullopt, ui::Icon::Exclamation,
     false},
    {"NoEntries", [] { writeStore("Merkbox.mdb", {}); }, std::nullopt, ui::Icon::Exclamation,
     false},
    // Beside a master password every secret field holds a sealed value, an empty one included:
    // a field without any was emptied outside the program.
    {"NoSecretStored",
     [] {
         // One entry with both secret fields null: two fields hold no sealed value, so the
         // two-value message is expected.
         writeStore("Merkbox.mdb", {{"Bank", std::nullopt, std::nullopt}});
     },
     kTwoBroken, ui::Icon::Exclamation, false},
    {"OneValueRemoved",
     [] {
         writeStore("Merkbox.mdb", kEntries);
         // A field set to NULL is counted like an altered one.
         executeSql("Merkbox.mdb", "UPDATE Haupt SET pin = NULL WHERE name = 'Mail'");
     },
     kOneBroken, ui::Icon::Exclamation, false},
    {"OneValueAltered",
     [] {
         writeStore("Merkbox.mdb", kEntries);
         alterStoredValue("Merkbox.mdb", "pin", "Mail");
     },
     kOneBroken, ui::Icon::Exclamation, false},
    {"ThreeValuesAltered",
     [] {
         writeStore("Merkbox.mdb", kEntries);
         alterStoredValue("Merkbox.mdb", "account", "Bank");
         alterStoredValue("Merkbox.mdb", "account", "Club");
         alterStoredValue("Merkbox.mdb", "pin", "Club");
     },
     kThreeBroken, ui::Icon::Exclamation, false},
    // Each seal belongs to its own entry: one entry's secrets shown under another's name would
    // mislead.
    {"SecretsCopiedFromAnotherEntry",
     [] {
         writeStore("Merkbox.mdb", kEntries);
         // Mail now holds Bank's intact sealed values, yet they count as two broken fields of
         // Mail, while Bank's own fields still open.
         executeSql("Merkbox.mdb",
                    "UPDATE Haupt SET (account, pin) = (SELECT account, pin FROM Haupt "
                    "WHERE name = 'Bank') WHERE name = 'Mail'");
     },
     kTwoBroken, ui::Icon::Exclamation, false},
    {"EveryValueAltered",
     [] {
         // A single entry with both fields altered: only two fields are broken, but since none
         // opens the program ends.
         writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
         alterStoredValue("Merkbox.mdb", "account", "Bank");
         alterStoredValue("Merkbox.mdb", "pin", "Bank");
     },
     kAllBroken, ui::Icon::Stop, true},
    {"VerifierOfAnotherStoreWithTheSamePassword",
     [] {
         writeStore("Merkbox.mdb", kEntries);
         writeStore("Andere.mdb", kEntries);
         // Merkbox.mdb gets Andere.mdb's password record: the password matches it, yet no value in
         // Merkbox.mdb opens, so this ends like EveryValueAltered.
         writePassword("Merkbox.mdb", readPassword("Andere.mdb"));
     },
     kAllBroken, ui::Icon::Stop, true},
};

// The command line unlocks with the same checks: it says what the windows say, and refuses what
// they refuse, writing nothing.
TEST_P(BrokenSealsTest, TheCommandLineTellsTheSameAndRefusesTheSame) {
    const SealedStore& store = GetParam();
    store.make();
    const std::vector<std::string> files = filesIn(".");
    const std::string stored = fileBytes("Merkbox.mdb");
    CommandRun run;
    run.passwords = {std::string(kMasterPassword)};
    const CommandOutcome outcome = runCommand({"--export", "alles.csv"}, run);
    if (store.ends) {
        EXPECT_EQ(outcome.code, 1);
        // On an ending store nothing is exported: exit code 1, the message followed by a sentence
        // saying nothing was output, and the folder listing unchanged, so no alles.csv appears.
        EXPECT_EQ(outcome.err, "merkbox: " + *store.message + " Es wurde nichts ausgegeben.\n");
        EXPECT_EQ(filesIn("."), files);
    } else {
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        const std::string reported = store.message ? "merkbox: " + *store.message + "\n" : "";
        EXPECT_EQ(outcome.err.substr(0, reported.size()), reported);
        // The 18 bytes are "merkbox: " (9) and "Achtung: " (9), which must start right where the
        // report, if any, ends.
        EXPECT_EQ(outcome.err.compare(reported.size(), 18, "merkbox: Achtung: "), 0)
            << "the warning follows at once: " << outcome.err;
    }
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == stored) << "the store was written";
}

// Runs both parameterised tests once for each element of kStores.
INSTANTIATE_TEST_SUITE_P(Stores, BrokenSealsTest, ::testing::ValuesIn(kStores), CaseName());

class BrokenSealTest : public WindowsTest {};

TEST_F(BrokenSealTest, OnlyTheBrokenFieldStaysBlank) {
    writeStore("Merkbox.mdb", kEntries);
    alterStoredValue("Merkbox.mdb", "account", "Bank");
    start();
    type(frage().Textpwfrage, kMasterPassword);
    frage().Command3.click();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kOneBroken);

    // The first entry is shown as before, without its broken account number.
    EXPECT_EQ(merkbox().Text6.text(), "Bank");
    // Secrets are compared without printing them.
    EXPECT_TRUE(merkbox().Text5.text().empty() && merkbox().Text2.text().empty());
    EXPECT_TRUE(merkbox().Text4.text() == "4711" && merkbox().Text3.text() == "4711");
    // Index 1 is Mail; its intact values must show, so the blank field of Bank does not spread to
    // the next entry shown.
    merkbox().Combo1.userSelect(1);
    EXPECT_EQ(merkbox().Text6.text(), "Mail");
    EXPECT_TRUE(merkbox().Text5.text() == "anna" && merkbox().Text4.text() == "pw")
        << "the intact entry's secrets are not shown";
}

}  // namespace
}  // namespace merkbox::testing
