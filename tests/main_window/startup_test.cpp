#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "store/engine.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/unlocked_window.h"
#include "support/unprivileged.h"
#include "support/windows_fixture.h"
#include "ui/control_error.h"

namespace merkbox::testing {
namespace {

class StartupWindowTest : public WindowsTest {};

TEST_F(StartupWindowTest, FreshStoreOpensTheFirstStartWindowOverAnEmptyMainWindow) {
    start();
    EXPECT_TRUE(host.isShown(startform()));
    EXPECT_FALSE(host.isShown(frage()));
    EXPECT_TRUE(host.isShown(merkbox()));
    EXPECT_FALSE(merkbox().enabled());
    EXPECT_EQ(host.log, (std::vector<std::string>{"show: pwstartform", "show: FormMerkbox"}));
    EXPECT_TRUE(merkbox().Combo1.items().empty());
    EXPECT_EQ(merkbox().Label3.caption(), "0  Einträge gespeichert");
    for (ui::TextBox* box : {&merkbox().Text1, &merkbox().Text2, &merkbox().Text3, &merkbox().Text4,
                             &merkbox().Text5, &merkbox().Text6}) {
        EXPECT_EQ(box->text(), "") << box->name();
    }
    EXPECT_FALSE(merkbox().Command2.enabled());
    EXPECT_FALSE(merkbox().Command3.enabled());
    EXPECT_FALSE(merkbox().Command5.enabled());
    EXPECT_FALSE(merkbox().Check1.enabled());
    EXPECT_TRUE(merkbox().Command4.enabled());
    EXPECT_EQ(merkbox().modus, FormMerkbox::kViewing);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

// The database password stays no longer than the start needs it: once the store is open and
// its generations dealt with, only the derived key is kept. A store that does not open keeps
// it, since the message then looks for the newest backup that does.
TEST_F(StartupWindowTest, TheStartForgetsTheDatabasePasswordOnceTheStoreIsOpen) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00", "4711"}}, std::string("Meister"));
    start();
    const store::DatabaseKey& key = session().engine().databaseKey();
    EXPECT_TRUE(key.passwordForgotten());
    EXPECT_EQ(key.derivations(), 1);
    EXPECT_TRUE(host.isShown(frage()));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(StartupWindowTest, StoreWithEntriesShowsThePromptAndTheFirstEntryBehindIt) {
    writeStore("Merkbox.mdb",
               {{"Mail", "anna@example.org", "pw1"}, {"Bank", "DE00", "4711"}, {"Club", "7", "x"}},
               std::string("Meister"));
    writeBytes("XMerkbox.mdb", "left over");
    start();
    EXPECT_TRUE(host.isShown(frage()));
    EXPECT_FALSE(host.isShown(startform()));
    EXPECT_FALSE(merkbox().enabled());
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Mail", "Bank", "Club"}));
    EXPECT_EQ(merkbox().Combo1.listIndex(), -1);
    EXPECT_EQ(merkbox().Combo1.text(), "");
    EXPECT_EQ(merkbox().Label3.caption(), "3  Einträge gespeichert");
    // The secrets stay sealed until the master password has been given.
    EXPECT_EQ(merkbox().Text6.text(), "Mail");
    EXPECT_EQ(merkbox().Text5.text(), "");
    EXPECT_EQ(merkbox().Text4.text(), "");
    EXPECT_EQ(merkbox().Text1.text(), "Mail");
    EXPECT_EQ(merkbox().Text2.text(), "");
    EXPECT_EQ(merkbox().Text3.text(), "");
    EXPECT_FALSE(merkbox().Text1.visible());
    EXPECT_TRUE(merkbox().Check1.enabled());
    EXPECT_FALSE(merkbox().Command2.enabled());
    EXPECT_TRUE(merkbox().Command3.enabled());
    EXPECT_TRUE(merkbox().Command5.enabled());
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

TEST_F(StartupWindowTest, EmptyFirstNameLeavesTheRevealDisabled) {
    writeStore("Merkbox.mdb", {{"", "1", "2"}, {"Bank", "3", "4"}});
    start();
    EXPECT_FALSE(merkbox().Check1.enabled());
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"", "Bank"}));
}

TEST_F(StartupWindowTest, NameWithoutValueGetsNoListItem) {
    writeStore("Merkbox.mdb", {{std::nullopt, "1", "2"}, {"Bank", "3", "4"}});
    start();
    EXPECT_EQ(merkbox().Combo1.items(), std::vector<std::string>{"Bank"});
    EXPECT_EQ(merkbox().Text6.text(), "");
    EXPECT_FALSE(merkbox().Check1.enabled());
}

TEST_F(StartupWindowTest, NamesWithoutSecretsBesideNoPasswordOpenTheFirstStartWindow) {
    writeStore("Merkbox.mdb", {{"Bank", std::nullopt, std::nullopt}}, std::string("#"));
    start();
    EXPECT_TRUE(host.isShown(startform()));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(merkbox().Combo1.items(), std::vector<std::string>{"Bank"});
}

struct PasswordCase {
    std::string name;
    std::string stored;
    bool firstStart;
};

void PrintTo(const PasswordCase& stored, std::ostream* out) {
    *out << '"' << stored.stored << '"';
}

class StoredPasswordTest : public WindowsTest,
                           public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(StoredPasswordTest, OnlyTheExactSentinelOpensTheFirstStartWindow) {
    writeStore("Merkbox.mdb", {}, GetParam().stored);
    start();
    EXPECT_EQ(host.isShown(startform()), GetParam().firstStart);
    EXPECT_EQ(host.isShown(frage()), !GetParam().firstStart);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredPasswordTest,
                         ::testing::Values(PasswordCase{"Sentinel", "#", true},
                                           PasswordCase{"BlankBeforeSentinel", " #", false},
                                           PasswordCase{"BlankAfterSentinel", "# ", false},
                                           PasswordCase{"SentinelTwice", "##", false},
                                           PasswordCase{"AnyText", "geheim", false},
                                           PasswordCase{"EmptyText", "", false}),
                         CaseName());

struct CountCase {
    std::string name;
    int entries;
    std::string label;
};

void PrintTo(const CountCase& count, std::ostream* out) {
    *out << count.entries << " entries";
}

class CountLabelTest : public WindowsTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountLabelTest, CountsTheListedNames) {
    std::vector<Entry> entries;
    for (int i = 0; i < GetParam().entries; ++i) {
        entries.push_back({"E" + std::to_string(i), "1", "2"});
    }
    writeStore("Merkbox.mdb", entries);
    start();
    EXPECT_EQ(merkbox().Label3.caption(), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountLabelTest,
                         ::testing::Values(CountCase{"NoEntry", 0, "0  Einträge gespeichert"},
                                           CountCase{"OneEntry", 1, "1  Eintrag gespeichert"},
                                           CountCase{"TwoEntries", 2, "2  Einträge gespeichert"},
                                           CountCase{"TenEntries", 10, "10  Einträge gespeichert"}),
                         CaseName());

TEST_F(StartupWindowTest, EndingStoresNothing) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    start();
    const std::string stored = fileBytes("Merkbox.mdb");
    merkbox().setEnabled(true);
    merkbox().Text1.setText("ungespeichert");
    EXPECT_THROW(merkbox().Command1.click(), ui::ProgramEnded);
    EXPECT_TRUE(host.ended());
    EXPECT_EQ(host.log.back(), "end");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(fileBytes("Merkbox.mdb"), stored);
}

TEST_F(StartupWindowTest, CloseRequestEndsTheProgramWithoutAQuestion) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    start();
    const std::string stored = fileBytes("Merkbox.mdb");
    EXPECT_THROW(merkbox().Form_QueryUnload(), ui::ProgramEnded);
    EXPECT_TRUE(host.ended());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(fileBytes("Merkbox.mdb"), stored);
}

// A start that ends: the one message it showed, or what went otherwise.
class EndingStartTest : public UnlockedWindowTest {
  protected:
    std::string messageOfEndingStart(const std::function<void()>& startProgram) {
        try {
            startProgram();
            return "the program did not end";
        } catch (const ui::ProgramEnded&) {
        }
        if (host.messages.size() != 1) {
            return std::to_string(host.messages.size()) + " messages";
        }
        const FakeHost::Message& message = host.messages[0];
        if (message.buttons != ui::Buttons::Ok || message.icon != ui::Icon::Stop ||
            host.log.back() != "end" || host.isShown(frage()) || host.isShown(startform())) {
            return "not ended with one stop message: " + message.text;
        }
        return message.text;
    }
};

// A store that cannot be used ends the program with one message naming the file and the cause,
// before any password window opens and without touching a file. The start runs as a user the
// file permissions bind, so that a store the user may not read is one.
struct UnusableStore {
    std::string name;
    std::function<void()> make;
    std::string cause;
};

void PrintTo(const UnusableStore& store, std::ostream* out) {
    *out << store.name;
}

class UnusableStoreTest : public EndingStartTest,
                          public ::testing::WithParamInterface<UnusableStore> {};

TEST_P(UnusableStoreTest, EndsWithOneGermanMessage) {
    GetParam().make();
    const std::map<std::string, std::string> before = folderContents(".");
    const std::string message = runUnprivileged(
        Handover::FolderAndFiles, [&] { return messageOfEndingStart([&] { start(); }); });
    EXPECT_NE(message.find(GetParam().cause), std::string::npos) << message;
    EXPECT_NE(message.find("Merkbox.mdb"), std::string::npos) << message;
    EXPECT_EQ(folderContents("."), before);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, UnusableStoreTest,
    ::testing::Values(
        UnusableStore{
            "WrongDatabasePassword",
            [] { writeStore("Merkbox.mdb", {}, std::string("pw"), store::DatabaseKey("anders")); },
            "kann nicht entschlüsselt werden"},
        UnusableStore{"NoPasswordRecord",
                      [] {
                          writeStore("Merkbox.mdb", {});
                          executeSql("Merkbox.mdb", "DELETE FROM kennwort");
                      },
                      "fehlt der Datensatz für das Passwort"},
        UnusableStore{"PasswordWithoutValue", [] { writeStore("Merkbox.mdb", {}, std::nullopt); },
                      "ist kein Passwort gespeichert"},
        UnusableStore{"NotAStoreOfThisProgram",
                      [] {
                          writeStore("Merkbox.mdb", {});
                          executeSql("Merkbox.mdb", "DROP TABLE Haupt");
                      },
                      "keine Merkbox-Datei"},
        UnusableStore{"SchemaCraftedToCrashTheEngine",
                      [] {
                          writeStore("Merkbox.mdb", {});
                          editSchema("Merkbox.mdb",
                                     "UPDATE sqlite_master SET sql = 'CREATE TABLE "
                                     "kennwort AS SELECT 1 AS passwort' WHERE name "
                                     "= 'kennwort'");
                      },
                      "ist beschädigt"},
        UnusableStore{"StoreMissingBesideItsCopy", [] { writeStore("XMerkbox.mdb", {}); },
                      "XMerkbox.mdb"},
        UnusableStore{"NoPermissionToRead",
                      [] {
                          writeStore("Merkbox.mdb", {});
                          std::filesystem::permissions("Merkbox.mdb", std::filesystem::perms::none);
                      },
                      "Die Datei „Merkbox.mdb“ kann nicht gelesen werden: Es fehlt "
                      "die Berechtigung dafür."},
        UnusableStore{"Folder", [] { std::filesystem::create_directory("Merkbox.mdb"); },
                      "Die Datei „Merkbox.mdb“ kann nicht gelesen werden: Unter "
                      "diesem Namen liegt ein Ordner."},
        UnusableStore{"DanglingLink",
                      [] { std::filesystem::create_symlink("Stick/Merkbox.mdb", "Merkbox.mdb"); },
                      "Die Datei „Merkbox.mdb“ kann nicht gelesen werden: Sie ist "
                      "eine Verknüpfung, deren Ziel fehlt."},
        // A new password would make a new key, and the secrets beside the "#"
        // would never open again.
        UnusableStore{"SecretsBesideNoPassword",
                      [] {
                          writeStore("Merkbox.mdb", {{"Bank", "DE00", "4711"}});
                          writePassword("Merkbox.mdb", std::string("#"));
                      },
                      "enthält geheime Werte, aber keinen Passwort-Datensatz"},
        UnusableStore{"OneSecretBesideNoPassword",
                      [] {
                          writeStore(
                              "Merkbox.mdb",
                              {{"Bank", std::nullopt, std::nullopt}, {"Mail", std::nullopt, "pw"}},
                              std::string("#"));
                      },
                      "enthält geheime Werte, aber keinen Passwort-Datensatz"},
        // Each try would stall for minutes; such a cost is no verifier of this
        // program.
        UnusableStore{"VerifierAboveTheCostCeiling",
                      [] {
                          writeStore("Merkbox.mdb", {{"Bank", "DE00", "4711"}});
                          std::string verifier = *readPassword("Merkbox.mdb");
                          verifier.replace(verifier.find("$1$"), 3, "$13$");
                          writePassword("Merkbox.mdb", verifier);
                      },
                      "ist beschädigt"}),
    CaseName());

// A working folder that cannot be read ends the program with one message naming the folder in
// full, never with an abort. The program starts in it as main() does: its engine is made there.
struct UnreadableFolder {
    std::string name;
    std::function<void()> make;
    std::string cause;
    bool folderRemains;
};

void PrintTo(const UnreadableFolder& folder, std::ostream* out) {
    *out << folder.name;
}

class UnreadableFolderTest : public EndingStartTest,
                             public ::testing::WithParamInterface<UnreadableFolder> {};

TEST_P(UnreadableFolderTest, EndsWithOneGermanMessageNamingTheFolder) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    const std::filesystem::path folder = std::filesystem::canonical(dir());
    const std::map<std::string, std::string> before = folderContents(".");
    const std::string message = runUnprivileged(Handover::FolderAndFiles, [&] {
        GetParam().make();
        return messageOfEndingStart([&] { restart(); });
    });
    EXPECT_EQ(message, "Der Ordner „" + folder.string() + "“ kann nicht gelesen werden: " +
                           GetParam().cause + "\r\n\r\nMerkbox wird beendet.");
    if (GetParam().folderRemains) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_EQ(folderContents("."), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnreadableFolderTest,
    ::testing::Values(UnreadableFolder{"WriteButNoRead",
                                       [] {
                                           std::filesystem::permissions(
                                               ".", std::filesystem::perms::owner_write |
                                                        std::filesystem::perms::owner_exec);
                                       },
                                       "Es fehlt die Berechtigung dafür.", true},
                      UnreadableFolder{"EnterOnly",
                                       [] {
                                           std::filesystem::permissions(
                                               ".", std::filesystem::perms::owner_exec);
                                       },
                                       "Es fehlt die Berechtigung dafür.", true},
                      UnreadableFolder{
                          "Removed",
                          [] { std::filesystem::remove_all(std::filesystem::current_path()); },
                          "Er existiert nicht mehr.", false}),
    CaseName());

TEST_F(EndingStartTest, CompactionThatNeverEndsIsReportedForTheStore) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    // Another instance holds the folder as it does while it compacts.
    const int compacting = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(compacting, LOCK_EX), 0);
    auto engine = testEngine();
    engine->setLockWait(std::chrono::milliseconds(100));
    const std::string message = messageOfEndingStart([&] { restart(std::move(engine)); });
    ::close(compacting);
    EXPECT_EQ(message,
              "Die Datei „Merkbox.mdb“ wird gerade von einem anderen Programm benutzt.\r\n\r\n"
              "Merkbox wird beendet.");
}

}  // namespace
}  // namespace merkbox::testing
