#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/backups.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"
#include "support/unprivileged.h"

// A command that keeps a backup generation before it changes the store refuses where it cannot
// keep one, and says why in words that name the backup folder, never a file of its own making.

namespace merkbox::testing {
namespace {

const std::string kOlder = "Merkbox-20261201-083000.mdb";

struct BackupRefusal {
    std::string name;
    std::vector<std::string> arguments;
    // The backup folder as the command finds it; run as the user the permissions bind.
    std::function<void()> folder;
    // What the command says, whole, or the part that names the cause.
    std::string said;
    bool whole;
};

void PrintTo(const BackupRefusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class BackupRefusalTest : public TempWorkingDirTest,
                          public ::testing::WithParamInterface<BackupRefusal> {};

TEST_P(BackupRefusalTest, NamesTheBackupFolderAndChangesNothing) {
    const BackupRefusal& refusal = GetParam();
    // An older state as the newest generation, so that the command has to keep a new one.
    writeStore("Merkbox.mdb", {{"Alt", "1", "2"}});
    std::filesystem::create_directory(store::kBackupFolderName);
    std::filesystem::copy_file("Merkbox.mdb",
                               std::filesystem::path(store::kBackupFolderName) / kOlder);
    std::filesystem::remove("Merkbox.mdb");
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    writeBytes("daten.csv", "name,url,username,password\nNeu,,u,p\n");
    const std::string stored = fileBytes("Merkbox.mdb");
    const std::string result = runUnprivileged(Handover::FolderAndFiles, [&] {
        refusal.folder();
        CommandRun run;
        run.passwords = {std::string(kMasterPassword)};
        const CommandOutcome outcome = runCommand(refusal.arguments, run);
        ::chmod(store::kBackupFolderName, 0700);
        return std::to_string(outcome.code) + " " + outcome.err;
    });
    if (refusal.whole) {
        EXPECT_EQ(result, "1 merkbox: " + refusal.said);
    } else {
        EXPECT_EQ(result.rfind("1 merkbox: ", 0), 0u) << result;
        EXPECT_NE(result.find(refusal.said), std::string::npos) << result;
    }
    EXPECT_EQ(result.find(".neu"), std::string::npos) << result;
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == stored) << "the store changed";
    std::vector<std::string> files = filesIn(".");
    std::erase(files, "anderswo");
    EXPECT_EQ(files, (std::vector<std::string>{"Merkbox.mdb", "daten.csv"}));
}

const std::function<void()> kUnwritable = [] { ::chmod(store::kBackupFolderName, 0500); };

INSTANTIATE_TEST_SUITE_P(
    Commands, BackupRefusalTest,
    ::testing::Values(
        BackupRefusal{"ImportBesideAFolderThatCannotBeWritten",
                      {"--import", "daten.csv"},
                      kUnwritable,
                      "Vor dem Einlesen konnte keine Sicherung der Datei „Merkbox.mdb“ angelegt "
                      "werden. Es fehlt die Berechtigung, in den Ordner „Merkbox-Sicherungen“ zu "
                      "schreiben. Bitte machen Sie den Ordner beschreibbar. Es wurde nichts "
                      "eingelesen.\n",
                      true},
        BackupRefusal{"ImportBesideALinkedFolder",
                      {"--import", "daten.csv"},
                      [] {
                          std::filesystem::rename(store::kBackupFolderName, "anderswo");
                          std::filesystem::create_directory_symlink("anderswo",
                                                                    store::kBackupFolderName);
                          std::filesystem::remove("anderswo/" + kOlder);
                      },
                      "Vor dem Einlesen konnte keine Sicherung der Datei „Merkbox.mdb“ angelegt "
                      "werden. Der Ordner „Merkbox-Sicherungen“ ist eine Verknüpfung; Merkbox "
                      "folgt dort keiner Verknüpfung. Bitte ersetzen Sie die Verknüpfung durch "
                      "einen echten Ordner. Es wurde nichts eingelesen.\n",
                      true},
        BackupRefusal{"RestoreBesideAFolderThatCannotBeWritten",
                      {"--restore", kOlder},
                      kUnwritable,
                      "„Merkbox-Sicherungen“",
                      false}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
