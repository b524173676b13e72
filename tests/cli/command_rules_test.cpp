#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/startup.h"
#include "store/store_error.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"
#include "support/unprivileged.h"

// What the command line holds to whatever it is given: the folder it works in, the files it is
// named, the store it finds, and where it is called from.

namespace merkbox::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<Entry> kRuleEntries = {{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}};

CommandOutcome withPassword(const std::vector<std::string>& arguments,
                            const std::string& password = std::string(kMasterPassword)) {
    CommandRun run;
    run.passwords = {password};
    return runCommand(arguments, run);
}

class CommandRulesTest : public TempWorkingDirTest {};

// A working folder that is gone ends every command with a German line and exit code 1, never
// with an abort.
TEST_F(CommandRulesTest, AFolderThatIsGoneEndsEveryCommandWithALine) {
    writeStore("Merkbox.mdb", kRuleEntries);
    writeBytes("/tmp/merkbox-rules-daten.csv", "name,url,username,password\nNeu,,u,p\n");
    fs::remove_all(fs::current_path());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--import", "/tmp/merkbox-rules-daten.csv"},
          std::vector<std::string>{"--export", "/tmp/merkbox-rules-alles.csv"},
          std::vector<std::string>{"--backups"},
          std::vector<std::string>{"--restore", "Merkbox-20260105-090000.mdb"}}) {
        const CommandOutcome outcome = withPassword(arguments);
        EXPECT_EQ(outcome.code, 1) << arguments[0];
        EXPECT_TRUE(outcome.err.starts_with("merkbox: Der Ordner „") &&
                    outcome.err.find('\n') == outcome.err.size() - 1)
            << outcome.err;
        EXPECT_FALSE(fs::exists("/tmp/merkbox-rules-alles.csv"));
    }
    fs::remove("/tmp/merkbox-rules-daten.csv");
}

// A folder the user may not write into: the import makes no store there and says why.
TEST_F(CommandRulesTest, AFolderThatCannotBeWrittenMakesNoStore) {
    writeBytes("daten.csv", "name,url,username,password\nNeu,,u,p\n");
    const std::string result = runUnprivileged(Handover::FolderAndFiles, [] {
        ::chmod(".", 0500);
        CommandRun run;
        run.passwords = {"Neu12345", "Neu12345"};
        const CommandOutcome outcome = runCommand({"--import", "daten.csv"}, run);
        ::chmod(".", 0700);
        return std::to_string(outcome.code) + " " +
               std::to_string(
                   static_cast<int>(outcome.err.starts_with("merkbox: ") &&
                                    outcome.err.ends_with(" Es wurde nichts eingelesen.\n")));
    });
    EXPECT_EQ(result, "1 1");
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"daten.csv"});
}

// From before the first question to its end, an import keeps every other Merkbox out: a second
// command and a window start find the store in use.
TEST_F(CommandRulesTest, AnImportHoldsTheFolderWhileItAsks) {
    writeStore("Merkbox.mdb", kRuleEntries);
    writeBytes("daten.csv", "name,url,username,password\nNeu,,u,p\n");
    bool checked = false;
    CommandRun run;
    run.passwords = {std::string(kMasterPassword)};
    run.whileAsking = [&] {
        EXPECT_TRUE(testEngine()->isOpenElsewhere("Merkbox.mdb"));
        auto windows = testEngine();
        windows->setLockWait(std::chrono::milliseconds(50));
        EXPECT_EQ(causeOf([&] { store::openStoreAtStartup(*windows); }),
                  store::StoreErrorCause::InUse);
        const CommandOutcome second = withPassword({"--import", "daten.csv"});
        EXPECT_EQ(second.code, 1);
        EXPECT_EQ(second.err,
                  "merkbox: Die Datei „Merkbox.mdb“ ist in einem anderen Merkbox-Programm "
                  "geöffnet. Bitte beenden Sie es zuerst. Es wurde nichts eingelesen.\n");
        checked = true;
    };
    const CommandOutcome outcome = runCommand({"--import", "daten.csv"}, run);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_TRUE(checked);
    EXPECT_FALSE(testEngine()->isOpenElsewhere("Merkbox.mdb")) << "the hold outlived the command";
}

// Only a regular file is read; a device, a pipe without a writer, a folder or a file past the
// bound is refused at once, before any question.
struct UnreadableImport {
    const char* name;
    std::function<std::string()> make;  // makes the file, returns its name
    std::string reason;                 // after „…“
};

void PrintTo(const UnreadableImport& import, std::ostream* out) {
    *out << import.name;
}

class UnreadableImportTest : public CommandRulesTest,
                             public ::testing::WithParamInterface<UnreadableImport> {};

TEST_P(UnreadableImportTest, IsRefusedAtOnce) {
    writeStore("Merkbox.mdb", kRuleEntries);
    const std::string file = GetParam().make();
    const std::string before = fileBytes("Merkbox.mdb");
    const auto started = std::chrono::steady_clock::now();
    const CommandOutcome outcome = withPassword({"--import", file});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(outcome.code, 1);
    const std::string full = file.starts_with("/") ? file : (fs::current_path() / file).string();
    EXPECT_EQ(outcome.err, "merkbox: Die Datei „" + full + "“ " + GetParam().reason +
                               " Es wurde nichts eingelesen.\n");
    EXPECT_TRUE(outcome.prompts.empty());
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableImportTest,
    ::testing::Values(
        UnreadableImport{"EndlessDevice", [] { return std::string("/dev/zero"); },
                         "ist keine gewöhnliche Datei; Merkbox liest nur gewöhnliche Dateien "
                         "ein."},
        UnreadableImport{"PipeWithoutWriter",
                         [] {
                             ::mkfifo("daten.csv", 0600);
                             return std::string("daten.csv");
                         },
                         "ist keine gewöhnliche Datei; Merkbox liest nur gewöhnliche Dateien "
                         "ein."},
        UnreadableImport{"Folder",
                         [] {
                             fs::create_directory("daten.csv");
                             return std::string("daten.csv");
                         },
                         "kann nicht gelesen werden: Unter diesem Namen liegt ein Ordner."},
        UnreadableImport{"PastTheBound",
                         [] {
                             writeBytes("daten.csv", "name,url,username,password\n");
                             fs::resize_file("daten.csv", 256ull * 1024 * 1024 + 1);
                             return std::string("daten.csv");
                         },
                         "ist größer als 256 MB; Merkbox liest höchstens 256 MB ein."}),
    CaseName());

// A store whose first start ended before a password was saved takes the import's new one.
TEST_F(CommandRulesTest, AStoreWithoutAPasswordIsBegunByTheImport) {
    writeStore("Merkbox.mdb", {}, std::string(store::kNoPasswordSentinel));
    writeBytes("daten.csv", "name,url,username,password\nNeu,,u,p\n");
    CommandRun run;
    run.passwords = {"Neu12345", "Neu12345"};
    const CommandOutcome outcome = runCommand({"--import", "daten.csv"}, run);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.prompts, (std::vector<std::string>{"Neues Master-Passwort: ",
                                                         "Neues Master-Passwort wiederholen: "}));
    EXPECT_EQ(readEntries("Merkbox.mdb", "Neu12345"), (std::vector<Entry>{{"Neu", "u", "p"}}));
}

// An empty line is no password, as an empty box is none: a store whose password is blanks is
// not opened by it.
TEST_F(CommandRulesTest, AnEmptyLineIsNoPassword) {
    writeStore("Merkbox.mdb", kRuleEntries, std::string("   "));
    const CommandOutcome outcome = withPassword({"--export", "alles.csv"}, "");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err,
              "merkbox: Es wurde kein Master-Passwort eingegeben. Es wurde nichts ausgegeben.\n");
    EXPECT_FALSE(fs::exists("alles.csv"));
}

// Relative names are the caller's: the store stays in the working folder, the files to import
// and export are in the folder the command was called from, and messages name them in full.
TEST_F(CommandRulesTest, RelativeFileNamesAreTheCallers) {
    writeStore("Merkbox.mdb", kRuleEntries);
    const fs::path caller = fs::current_path() / "Downloads";
    fs::create_directory(caller);
    writeBytes(caller / "x.csv", "name,url,username,password\nNeu,,u,p\n");
    CommandRun run;
    run.callerFolder = caller;
    run.passwords = {std::string(kMasterPassword)};
    const CommandOutcome imported = runCommand({"--import", "./x.csv"}, run);
    EXPECT_EQ(imported.code, 0) << imported.err;
    run.passwords = {std::string(kMasterPassword)};
    const CommandOutcome exported = runCommand({"--export", "./out.csv"}, run);
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_NE(exported.err.find("„" + (caller / "out.csv").string() + "“"), std::string::npos)
        << exported.err;
    EXPECT_NE(fileBytes(caller / "out.csv").find(",Neu,u,p,"), std::string::npos);
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"Downloads", "Merkbox.mdb"}));
    EXPECT_EQ(readEntries("Merkbox.mdb").size(), 3u);
}

// A command's unlock brings a store of the first format up to date as the windows' does, but
// only once the store as it was is kept as a backup, as the windows' start keeps one.
TEST_F(CommandRulesTest, AnUpgradeByACommandKeepsTheStoreAsItWasFirst) {
    writeFirstFormatStore("Merkbox.mdb", kRuleEntries);
    const FieldValue oldRecord = readPassword("Merkbox.mdb");
    const CommandOutcome outcome = withPassword({"--export", "alles.csv"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_NE(readPassword("Merkbox.mdb"), oldRecord) << "the store was not upgraded";
    const auto generations = store::listGenerations("Merkbox.mdb");
    ASSERT_EQ(generations.size(), 1u);
    EXPECT_EQ(readPassword(fs::path("Merkbox-Sicherungen") / generations[0].file), oldRecord);
}

// GNU long options may be abbreviated to any unique beginning, as getopt_long takes them.
TEST_F(CommandRulesTest, LongOptionsTakeUniqueAbbreviations) {
    const CommandOutcome version = runCommand({"--vers"});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.starts_with("Merkbox ")) << version.out;
    const CommandOutcome backups = runCommand({"--back"});
    EXPECT_EQ(backups.code, 0);
    EXPECT_EQ(backups.out, "Es gibt noch keine Sicherung im Ordner „Merkbox-Sicherungen“.\n");
}

}  // namespace
}  // namespace merkbox::testing
