#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/master_password.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/merge_fixture.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// The merge of another Merkbox store as a user runs it from the command line: the passwords it
// asks, the backup it keeps, what it prints, and the other file left as it was.

namespace merkbox::testing {
namespace {

CommandOutcome mergeWith(const std::string& file, const std::deque<std::string>& passwords) {
    CommandRun run;
    run.passwords.assign(passwords.begin(), passwords.end());
    return runCommand({"--merge", file}, run);
}

std::size_t generations() {
    const std::filesystem::path folder = store::backupFolderOf("Merkbox.mdb");
    if (!std::filesystem::exists(folder)) {
        return 0;
    }
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

const Entry kBankEntry{"Bank", "DE01", "1111"};
const Entry kMailEntry{"Mail", "anna", "pw"};

class MergeCommandTest : public TempWorkingDirTest {
  protected:
    // A store and a copy of it, each edited on its own computer since.
    void SetUp() override {
        TempWorkingDirTest::SetUp();
        writeStore("Merkbox.mdb", {kBankEntry, kMailEntry, {"Club", "k", "1"}});
        { EditedStore common("Merkbox.mdb"); }
        std::filesystem::copy_file("Merkbox.mdb", "Kopie.mdb");
        {
            EditedStore theirs("Kopie.mdb");
            theirs.change("Bank", {"Bank", "DE01", "2222"});
            theirs.change("Mail", {"Mail", "anna", "kopie"});
            theirs.remove("Club");
            theirs.add({"Neu", "n", "3"});
        }
        EditedStore ours("Merkbox.mdb");
        ours.change("Mail", {"Mail", "anna", "hier"});
        writeStore("Fremd.mdb", {kBankEntry}, std::string("Anderes"));
    }
};

TEST_F(MergeCommandTest, MergesWithTheSamePasswordAfterABackupAndPrintsWhatCameIn) {
    const std::string copyBytes = fileBytes("Kopie.mdb");
    const CommandOutcome outcome = mergeWith("Kopie.mdb", {kMasterPassword});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.prompts, std::vector<std::string>{"Master-Passwort: "});
    EXPECT_EQ(outcome.out,
              withFullPath("Die Datei „Kopie.mdb“ wurde mit „Merkbox.mdb“ zusammengeführt.\n"
                           "Hinzugefügt: 1\nGeändert: 1\nGelöscht: 1\nDoppelt behalten: 1\n",
                           "Kopie.mdb"));
    EXPECT_EQ(sortedEntries("Merkbox.mdb"), (std::vector<Entry>{{"Bank", "DE01", "2222"},
                                                                {"Mail", "anna", "hier"},
                                                                {"Mail (2)", "anna", "kopie"},
                                                                {"Neu", "n", "3"}}));
    EXPECT_TRUE(fileBytes("Kopie.mdb") == copyBytes) << "the merge wrote the other file";
    EXPECT_GE(generations(), 1u);

    // Merged again, it brings nothing more.
    const CommandOutcome again = mergeWith("Kopie.mdb", {kMasterPassword});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("Hinzugefügt: 0\nGeändert: 0\nGelöscht: 0\nDoppelt behalten: 0\n"),
              std::string::npos);
}

TEST_F(MergeCommandTest, AsksForTheOtherFilesOwnPasswordWhereThisOneDoesNotOpenIt) {
    {
        EditedStore theirs("Kopie.mdb");
        theirs.vault().setCostForTests(kTestCost);
        store::changePassword(theirs.connection(), theirs.vault(), "Anderes");
    }
    const CommandOutcome outcome = mergeWith("Kopie.mdb", {kMasterPassword, "Anderes"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.prompts,
              (std::vector<std::string>{
                  "Master-Passwort: ",
                  withFullPath("Master-Passwort der Datei „Kopie.mdb“: ", "Kopie.mdb")}));
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
    EXPECT_EQ(sortedEntries("Merkbox.mdb").size(), 4u);
}

struct MergeRefusal {
    std::string name;
    std::deque<std::string> passwords;
    std::string file;
    std::string message;
    std::vector<std::string> edits = {};  // SQL run on the file before, outside the program
};

const std::string kListChangedOutside =
    "In der Datei „Kopie.mdb“ wurde die Liste der Einträge außerhalb von Merkbox verändert.";

class MergeRefusalTest : public MergeCommandTest,
                         public ::testing::WithParamInterface<MergeRefusal> {};

TEST_P(MergeRefusalTest, LeavesBothFilesAsTheyWere) {
    const MergeRefusal& refusal = GetParam();
    for (const std::string& edit : refusal.edits) {
        executeSql(refusal.file, edit);
    }
    const std::string storeBytes = fileBytes("Merkbox.mdb");
    const std::string copyBytes = fileBytes("Kopie.mdb");
    const CommandOutcome outcome = mergeWith(refusal.file, refusal.passwords);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find(withFullPath(refusal.message, refusal.file)), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("Es wurde nichts zusammengeführt."), std::string::npos);
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == storeBytes);
    EXPECT_TRUE(fileBytes("Kopie.mdb") == copyBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MergeRefusalTest,
    ::testing::Values(
        MergeRefusal{"WrongPassword", {"falsch"}, "Kopie.mdb", "Das Master-Passwort ist falsch."},
        MergeRefusal{"WrongPasswordOfTheOtherFile",
                     {kMasterPassword, "falsch"},
                     "Fremd.mdb",
                     "Das Master-Passwort der Datei „Fremd.mdb“ ist falsch."},
        MergeRefusal{"NoSuchFile", {kMasterPassword}, "Fehlt.mdb", "Fehlt.mdb“ fehlt."},
        // Anyone with the database password could make a copy delete or rename every entry.
        MergeRefusal{"DeletionsAddedOutside",
                     {kMasterPassword},
                     "Kopie.mdb",
                     kListChangedOutside,
                     {"INSERT INTO deleted_entry (identity, ancestry) SELECT identity, ancestry "
                      "FROM entry_origin"}},
        MergeRefusal{"RenamedOutside",
                     {kMasterPassword},
                     "Kopie.mdb",
                     kListChangedOutside,
                     {"UPDATE Haupt SET name = 'Falle'",
                      "UPDATE entry_origin SET ancestry = '0123456789abcdef0123456789abcdef ' || "
                      "ancestry"}}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
