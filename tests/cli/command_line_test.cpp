#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "store/backups.h"
#include "store/connection.h"
#include "store/engine.h"
#include "store/startup.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"
#include "support/unprivileged.h"

// The command line as a user meets it: its options, what it prints, its exit codes, and the
// backups it lists and restores in the working folder.

namespace merkbox::testing {
namespace {

using namespace std::chrono_literals;
using std::chrono::local_days;
using std::chrono::local_seconds;

using Outcome = CommandOutcome;

Outcome run(const std::vector<std::string>& arguments, bool links = true) {
    CommandRun how;
    how.links = links;
    return runCommand(arguments, how);
}

TEST(CommandLineChoiceTest, OnlyQtsOwnWindowOptionsOpenTheWindows) {
    using Arguments = std::vector<std::string>;
    EXPECT_FALSE(cli::asksForCommandLine(Arguments{}));
    EXPECT_FALSE(cli::asksForCommandLine(Arguments{"-platform", "xcb"}));
    EXPECT_FALSE(cli::asksForCommandLine(Arguments{"-style=Fusion", "-reverse"}));
    EXPECT_FALSE(cli::asksForCommandLine(Arguments{"--platform", "offscreen", "--reverse"}));
    EXPECT_TRUE(cli::asksForCommandLine(Arguments{"--reverse", "--backups"}));
    EXPECT_TRUE(cli::asksForCommandLine(Arguments{"--backups"}));
    EXPECT_TRUE(cli::asksForCommandLine(Arguments{"-platform", "xcb", "--help"}));
    EXPECT_TRUE(cli::asksForCommandLine(Arguments{"Merkbox.mdb"}));
    EXPECT_TRUE(cli::asksForCommandLine(Arguments{"-x"}));
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* problem;
};

void PrintTo(const UsageCase& usage, std::ostream* out) {
    *out << usage.name;
}

class UsageErrorTest : public TempWorkingDirTest,
                       public ::testing::WithParamInterface<UsageCase> {};

// A usage error says what is wrong in German, points to the help, exits 2 and touches no file.
TEST_P(UsageErrorTest, IsExplainedAndExitsTwo) {
    const Outcome outcome = run(GetParam().arguments);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              std::string("merkbox: ") + GetParam().problem + "\nHilfe gibt „merkbox --help“.\n");
    EXPECT_TRUE(filesIn(".").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        UsageCase{"UnknownLongOption", {"--bogus"}, "Die Option „--bogus“ gibt es nicht."},
        UsageCase{"UnknownShortOption", {"-x"}, "Die Option „-x“ gibt es nicht."},
        UsageCase{"RestoreWithoutName",
                  {"--restore"},
                  "Bei der Option „--restore“ fehlt der Name einer Sicherung."},
        UsageCase{"ImportWithoutName",
                  {"--import"},
                  "Bei der Option „--import“ fehlt der Name einer Datei."},
        UsageCase{"ExportWithoutName",
                  {"--export"},
                  "Bei der Option „--export“ fehlt der Name einer Datei."},
        UsageCase{"FormatWithoutName",
                  {"--export", "x.csv", "--format"},
                  "Bei der Option „--format“ fehlt der Name eines Formats."},
        UsageCase{"RestoreWithEmptyName",
                  {"--restore="},
                  "Bei der Option „--restore“ fehlt der Name einer Sicherung."},
        UsageCase{"ValueForAnOptionWithout",
                  {"--backups=alle"},
                  "Die Option „--backups“ nimmt keinen Wert."},
        UsageCase{"StrayArgument", {"Merkbox.mdb"}, "Unerwartete Angabe „Merkbox.mdb“."},
        UsageCase{
            "AbbreviationWithAValue", {"--back=alle"}, "Die Option „--backups“ nimmt keinen Wert."},
        UsageCase{"FormatWithoutExport",
                  {"--format=chrome"},
                  "Die Option „--format“ gilt nur mit „--export“."},
        UsageCase{"OnlyTheDashes", {"--"}, "Es fehlt eine Option."},
        UsageCase{"ImportFromStandardInput",
                  {"--import", "-"},
                  "Die Option „--import“ liest eine Datei, nicht die Standardeingabe."},
        UsageCase{"OptionAfterTheDashes", {"--", "--help"}, "Unerwartete Angabe „--help“."},
        UsageCase{"TwoCommands", {"--backups", "--version"}, "Es geht nur eine Option auf einmal."},
        UsageCase{"TwoRestores",
                  {"--restore", "Merkbox-20260105-090000.mdb", "--restore",
                   "Merkbox-20260106-090000.mdb"},
                  "Es geht nur eine Option auf einmal."}),
    CaseName());

class CommandLineTest : public TempWorkingDirTest {};

TEST_F(CommandLineTest, HelpAndVersionAreGermanAndTouchNoFile) {
    for (const char* option : {"--help", "-h"}) {
        const Outcome help = run({option});
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind("Aufruf: merkbox [OPTION]\n", 0), 0u) << help.out;
        for (const char* part : {"--backups", "--restore NAME", "--version", "„Merkbox.mdb“",
                                 "„Merkbox-Sicherungen“", "Master-Passwort, das galt",
                                 "Rückgabewert: 0 bei Erfolg, 1 bei einem Fehler, 2 bei einem "
                                 "falschen Aufruf."}) {
            EXPECT_NE(help.out.find(part), std::string::npos) << part;
        }
    }
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "Merkbox 1.0.7\n");
    EXPECT_TRUE(filesIn(".").empty());
}

// Three starts with a change between each: the list names the generations newest first, with
// their time and number of entries, read without the master password.
class BackupCommandsTest : public TempWorkingDirTest {
  protected:
    void startAt(local_seconds when) {
        auto engine = testEngine();
        engine->setClock([when] { return when; });
        store::openStoreAtStartup(*engine);
    }

    void threeStarts() {
        writeStore("Merkbox.mdb", {kBank});
        startAt(kFirst);
        writeStore("Merkbox.neu", {kBank, kMail});
        std::filesystem::rename("Merkbox.neu", "Merkbox.mdb");
        startAt(kFirst + 24h);
        executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Post' WHERE name = 'Mail'");
        startAt(kFirst + 48h + 5min + 7s);
    }

    const Entry kBank{"Bank", "DE00 1234", "4711"};
    const Entry kMail{"Mail", "anna", "pw"};
    const local_seconds kFirst = local_days{2026y / 12 / 1} + 8h + 30min;
};

TEST_F(BackupCommandsTest, ListsTheGenerationsNewestFirst) {
    threeStarts();
    writeBytes("Merkbox-Sicherungen/Merkbox-20261130-120000.mdb", std::string(4096, 'x'));
    writeBytes("Merkbox-Sicherungen/notizen.txt", "keine Sicherung");
    const Outcome listed = run({"--backups"});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out,
              "Merkbox-20261203-083507.mdb  03.12.2026 08:35:07  2 Einträge\n"
              "Merkbox-20261202-083000.mdb  02.12.2026 08:30:00  2 Einträge\n"
              "Merkbox-20261201-083000.mdb  01.12.2026 08:30:00  1 Eintrag\n"
              "Merkbox-20261130-120000.mdb  30.11.2026 12:00:00  nicht lesbar\n");
}

// A generation dated after the clock, as a clock set wrong once or another computer leaves it:
// it is listed after those made, with a note, since the newest is the one made last.
TEST_F(BackupCommandsTest, AGenerationDatedAfterNowIsListedLastAndMarked) {
    threeStarts();
    writeStore("Merkbox-Sicherungen/Merkbox-20990123-120000.mdb", {});
    const Outcome listed = run({"--backups"});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out,
              "Merkbox-20261203-083507.mdb  03.12.2026 08:35:07  2 Einträge\n"
              "Merkbox-20261202-083000.mdb  02.12.2026 08:30:00  2 Einträge\n"
              "Merkbox-20261201-083000.mdb  01.12.2026 08:30:00  1 Eintrag\n"
              "Merkbox-20990123-120000.mdb  23.01.2099 12:00:00  0 Einträge  (Datum liegt in der "
              "Zukunft)\n");
}

// A backup folder that cannot be read is not taken for one without backups.
TEST_F(BackupCommandsTest, ABackupFolderThatCannotBeReadIsSaidToBeSo) {
    threeStarts();
    const std::string result = runUnprivileged(Handover::FolderAndFiles, [] {
        ::chmod("Merkbox-Sicherungen", 0300);
        const Outcome listed = run({"--backups"});
        ::chmod("Merkbox-Sicherungen", 0700);
        return std::to_string(listed.code) + " " + listed.out + listed.err;
    });
    EXPECT_EQ(result, "1 merkbox: Der Ordner „" +
                          (std::filesystem::current_path() / "Merkbox-Sicherungen").string() +
                          "“ kann nicht gelesen werden: Es fehlt die Berechtigung dafür.\n");
}

TEST_F(BackupCommandsTest, AFolderWithoutGenerationsSaysSo) {
    const Outcome listed = run({"--backups"});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.out, "Es gibt noch keine Sicherung im Ordner „Merkbox-Sicherungen“.\n");
    EXPECT_TRUE(filesIn(".").empty());
}

TEST_F(BackupCommandsTest, ARestoreBringsBackExactlyTheChosenStateAndKeepsTheCurrentOne) {
    threeStarts();
    executeSql("Merkbox.mdb", "DELETE FROM Haupt WHERE name = 'Post'");
    const std::string chosen = "Merkbox-20261202-083000.mdb";
    const std::string chosenBytes = fileBytes("Merkbox-Sicherungen/" + chosen);
    const std::vector<Entry> current = readEntries("Merkbox.mdb");
    ::chmod("Merkbox.mdb", 0640);
    const Outcome restored = run({"--restore", chosen});
    EXPECT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(restored.err, "");
    EXPECT_EQ(restored.out,
              "Die Sicherung „" + chosen +
                  "“ ist wiederhergestellt. Sie öffnet sich mit dem Master-Passwort, das galt, als "
                  "sie angelegt wurde.\nDer Stand davor ist selbst als Sicherung aufbewahrt.\n");
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == chosenBytes);
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kMail}));
    EXPECT_TRUE(fileBytes("Merkbox-Sicherungen/" + chosen) == chosenBytes);
    struct stat status {};
    ASSERT_EQ(::stat("Merkbox.mdb", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_nlink, 1u);
    // The state before the restore is the newest generation.
    const auto generations = store::listGenerations("Merkbox.mdb");
    ASSERT_EQ(generations.size(), 4u);
    EXPECT_EQ(readEntries("Merkbox-Sicherungen/" + generations[0].file), current);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

// The way back from a store that no longer opens, or that is gone.
TEST_F(BackupCommandsTest, ARestoreReplacesADamagedOrMissingStore) {
    threeStarts();
    const std::string chosen = "Merkbox-20261201-083000.mdb";
    const std::string damaged(8192, 'D');
    writeBytes("Merkbox.mdb", damaged);
    writeBytes("Merkbox.mdb-journal", "Reste");
    EXPECT_EQ(run({"--restore", chosen}).code, 0);
    EXPECT_EQ(readEntries("Merkbox.mdb"), std::vector<Entry>{kBank});
    const auto generations = store::listGenerations("Merkbox.mdb");
    ASSERT_FALSE(generations.empty());
    EXPECT_TRUE(fileBytes("Merkbox-Sicherungen/" + generations[0].file) == damaged);
    EXPECT_FALSE(std::filesystem::exists("Merkbox.mdb-journal"));

    std::filesystem::remove("Merkbox.mdb");
    EXPECT_EQ(run({"--restore", "Merkbox-20261202-083000.mdb"}).code, 0);
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kMail}));
}

// Where there was no store, nothing was there to keep, and the message does not claim otherwise.
TEST_F(BackupCommandsTest, ARestoreWhereNoStoreWasSaysThatNothingWasKept) {
    threeStarts();
    std::filesystem::remove("Merkbox.mdb");
    const auto before = store::listGenerations("Merkbox.mdb");
    const std::string chosen = "Merkbox-20261202-083000.mdb";
    const Outcome restored = run({"--restore", chosen});
    EXPECT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(restored.out,
              "Die Sicherung „" + chosen +
                  "“ ist wiederhergestellt. Sie öffnet sich mit dem Master-Passwort, das galt, als "
                  "sie angelegt wurde.\nVorher gab es keine Datei „Merkbox.mdb“; es war also "
                  "nichts aufzubewahren.\n");
    EXPECT_EQ(store::listGenerations("Merkbox.mdb").size(), before.size());
}

struct RefusedRestore {
    const char* name;
    const char* generation;
    const char* message;
};

void PrintTo(const RefusedRestore& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedRestoreTest : public BackupCommandsTest,
                           public ::testing::WithParamInterface<RefusedRestore> {};

// A German message, exit 1, and the store and every generation as they were.
TEST_P(RefusedRestoreTest, ChangesNothing) {
    threeStarts();
    writeBytes("Merkbox-Sicherungen/Merkbox-20261130-120000.mdb", std::string(4096, 'x'));
    std::filesystem::create_symlink("Merkbox-20261201-083000.mdb",
                                    "Merkbox-Sicherungen/Merkbox-20261204-120000.mdb");
    const auto before = folderContents(".");
    const Outcome refused = run({"--restore", GetParam().generation});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, std::string("merkbox: ") + GetParam().message + "\n");
    EXPECT_TRUE(folderContents(".") == before) << "the folder changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRestoreTest,
    ::testing::Values(
        RefusedRestore{"NoSuchGeneration", "Merkbox-20261231-235959.mdb",
                       "„Merkbox-20261231-235959.mdb“ ist keine Sicherung. Die Sicherungen "
                       "listet „merkbox --backups“ auf."},
        RefusedRestore{"NotAGenerationName", "../Merkbox.mdb",
                       "„../Merkbox.mdb“ ist keine Sicherung. Die Sicherungen listet „merkbox "
                       "--backups“ auf."},
        RefusedRestore{"LinkUnderAGenerationsName", "Merkbox-20261204-120000.mdb",
                       "„Merkbox-20261204-120000.mdb“ ist keine Sicherung. Die Sicherungen "
                       "listet „merkbox --backups“ auf."},
        RefusedRestore{"GenerationThatDoesNotOpen", "Merkbox-20261130-120000.mdb",
                       "Die Sicherung „Merkbox-20261130-120000.mdb“ lässt sich nicht öffnen oder "
                       "ist beschädigt. Es wurde nichts wiederhergestellt."}),
    CaseName());

TEST_F(BackupCommandsTest, ARestoreIsRefusedWhileAnotherMerkboxHasTheStore) {
    threeStarts();
    const auto before = folderContents(".");
    {
        store::Engine other{testKey()};
        const store::Database open = other.OpenDatabase("Merkbox.mdb");
        const Outcome refused = run({"--restore", "Merkbox-20261201-083000.mdb"});
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.err,
                  "merkbox: Die Datei „Merkbox.mdb“ wird gerade von einem anderen Programm "
                  "benutzt. Es wurde nichts wiederhergestellt.\n");
        EXPECT_TRUE(folderContents(".") == before) << "the folder changed";
    }
    EXPECT_EQ(run({"--restore", "Merkbox-20261201-083000.mdb"}).code, 0);
}

// Another program in the middle of a transaction, as Debian's sqlcipher shell can be: the store
// is not replaced, and the generation made of it goes again.
TEST_F(BackupCommandsTest, ARestoreIsRefusedWhileAnotherProgramWritesTheStore) {
    threeStarts();
    executeSql("Merkbox.mdb", "DELETE FROM Haupt WHERE name = 'Post'");
    const auto before = folderContents(".");
    {
        const store::Connection writer("Merkbox.mdb", testKey());
        writer.execute("BEGIN IMMEDIATE");
        for (const bool links : {true, false}) {
            const Outcome refused = run({"--restore", "Merkbox-20261201-083000.mdb"}, links);
            EXPECT_EQ(refused.code, 1);
            EXPECT_EQ(refused.err,
                      "merkbox: Die Datei „Merkbox.mdb“ wird gerade von einem anderen Programm "
                      "benutzt. Es wurde nichts wiederhergestellt.\n");
            EXPECT_TRUE(folderContents(".") == before) << (links ? "linked" : "copied");
        }
        writer.execute("ROLLBACK");
    }
    EXPECT_TRUE(folderContents(".") == before) << "the folder changed";
}

// A disk that takes no more than a few bytes per file, in a child process, as a full one would.
TEST_F(BackupCommandsTest, ARestoreThatCannotBeWrittenChangesNothing) {
    threeStarts();
    const auto before = folderContents(".");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Outcome refused = run({"--restore", "Merkbox-20261201-083000.mdb"});
        const bool german =
            refused.err.rfind("merkbox: Die Datei „Merkbox.mdb“ kann nicht ", 0) == 0 &&
            refused.err.find("Es wurde nichts wiederhergestellt.") != std::string::npos;
        if (refused.code != 1 || !german) {
            std::fprintf(stderr, "%d %s%s\n", refused.code, refused.out.c_str(),
                         refused.err.c_str());
        }
        ::_exit(refused.code == 1 && german ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(folderContents(".") == before) << "the folder changed";
}

TEST_F(BackupCommandsTest, ARestoreInAReadOnlyFolderChangesNothing) {
    threeStarts();
    const std::string result = runUnprivileged(Handover::FolderAndFiles, [] {
        ::chmod(".", 0500);
        const Outcome refused = run({"--restore", "Merkbox-20261201-083000.mdb"});
        ::chmod(".", 0700);
        return std::to_string(refused.code) + " " + refused.err;
    });
    EXPECT_EQ(result.rfind("1 merkbox: ", 0), 0u) << result;
    EXPECT_NE(result.find("Es wurde nichts wiederhergestellt."), std::string::npos) << result;
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, {"Post", "anna", "pw"}}));
    EXPECT_EQ(store::listGenerations("Merkbox.mdb").size(), 3u);
}

}  // namespace
}  // namespace merkbox::testing
