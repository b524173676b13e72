#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/engine.h"
#include "store/restore.h"
#include "store/store_error.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/unlocked_window.h"
#include "ui/control_error.h"

// A start whose store no longer opens offers to put the newest readable generation back, so
// that a user who never opened a terminal gets the entries back. "Nein" ends as before, with
// the command that restores it named for later.

namespace merkbox::testing {
namespace {

const std::vector<Entry> kEntries = {{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}};
const std::string kGeneration = "Merkbox-20261130-081500.mdb";
const std::string kDamaged(8192, 'D');

const std::string kQuestion =
    "Die Datei „Merkbox.mdb“ kann nicht entschlüsselt werden: Das Datenbank-Passwort ist falsch, "
    "oder die Datei ist beschädigt oder keine Merkbox-Datei.\r\n\r\nDie neueste lesbare "
    "Sicherung ist „Merkbox-20261130-081500.mdb“ vom 30.11.2026, 08:15 Uhr, mit 2 Einträgen. "
    "Sie öffnet sich mit dem Master-Passwort, das galt, als sie angelegt wurde. Beim "
    "Wiederherstellen wird die Datei „Merkbox.mdb“, so wie sie ist, selbst als Sicherung "
    "aufbewahrt.\r\n\r\nSoll Merkbox die Sicherung jetzt wiederherstellen? Bei „Nein“ wird "
    "Merkbox beendet; mit dem Befehl „merkbox --restore Merkbox-20261130-081500.mdb“ lässt sie "
    "sich auch später wiederherstellen.";

std::filesystem::path inBackupFolder(const std::string& generation) {
    return std::filesystem::path(store::kBackupFolderName) / generation;
}

class RestoreAtStartTest : public UnlockedWindowTest {
  protected:
    // The store with its entries kept as a generation, then damaged; a newer generation that
    // does not open is passed over.
    void SetUp() override {
        UnlockedWindowTest::SetUp();
        writeStore("Merkbox.mdb", kEntries);
        std::filesystem::create_directory(store::kBackupFolderName);
        std::filesystem::copy_file("Merkbox.mdb", inBackupFolder(kGeneration));
        writeBytes(inBackupFolder("Merkbox-20261201-083000.mdb"), std::string(4096, 'x'));
        writeBytes("Merkbox.mdb", kDamaged);
    }

    // Whether the start ended, and with nothing but an end after the last message.
    bool ended() const { return host.ended() && host.log.back() == "end"; }
};

TEST_F(RestoreAtStartTest, YesPutsTheGenerationBackAndTheStartGoesOnToThePrompt) {
    restart(testEngine(), {ui::Answer::Yes});
    ASSERT_EQ(host.messages.size(), 1u);
    const FakeHost::Message& question = host.messages[0];
    EXPECT_EQ(question.text, kQuestion);
    EXPECT_EQ(question.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(question.icon, ui::Icon::Exclamation);
    EXPECT_EQ(question.defaultButton, ui::DefaultButton::Second);
    EXPECT_TRUE(host.isShown(frage()));
    EXPECT_FALSE(merkbox().enabled());
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Bank", "Mail"}));

    giveMasterPassword();
    EXPECT_TRUE(merkbox().enabled());
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Bank", "DE00 1234", "4711", "Bank", "DE00 1234", "4711"}));
    EXPECT_EQ(readEntries("Merkbox.mdb"), kEntries);
    // The damaged file is kept byte for byte, and nothing else is left beside the store.
    bool damagedKept = false;
    for (const auto& generation : store::listGenerations("Merkbox.mdb")) {
        damagedKept = damagedKept || fileBytes(inBackupFolder(generation.file)) == kDamaged;
    }
    EXPECT_TRUE(damagedKept);
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"Merkbox.mdb"}));
    // The folder is shared as after any start: another Merkbox opens the store beside this one,
    // and none replaces it under this one.
    store::Engine other{testKey()};
    other.setLockWait(std::chrono::milliseconds(100));
    EXPECT_TRUE(other.isOpenElsewhere("Merkbox.mdb"));
    EXPECT_NO_THROW(other.OpenDatabase("Merkbox.mdb"));
}

// Another Merkbox had the store open when the start failed and ends before the answer: the
// folder the failed start shares is given up, and the restore goes on.
TEST_F(RestoreAtStartTest, AnotherMerkboxThatEndsBeforeTheAnswerLetsTheRestoreGoOn) {
    int other = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    host.onMessage = [&](const FakeHost::Message&) {
        ::close(other);
        other = -1;
    };
    host.answer(ui::Answer::Yes);
    start();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kQuestion);
    EXPECT_TRUE(host.isShown(frage()));
    EXPECT_EQ(readEntries("Merkbox.mdb"), kEntries);
}

TEST_F(RestoreAtStartTest, NoEndsWithEveryFileAsItWas) {
    const std::map<std::string, std::string> before = folderContents(".");
    EXPECT_THROW(restart(testEngine(), {ui::Answer::No}), ui::ProgramEnded);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kQuestion);
    EXPECT_TRUE(ended());
    EXPECT_FALSE(host.isShown(frage()));
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == kDamaged);
    EXPECT_TRUE(folderContents(".") == before) << "the folder changed";
}

struct FailedRestore {
    std::string name;
    // Prepares the engine of the start; returns what undoes the preparation.
    std::function<std::function<void()>(store::Engine& engine)> prepare;
    std::string reason;
};

void PrintTo(const FailedRestore& failed, std::ostream* out) {
    *out << failed.name;
}

class FailedRestoreAtStartTest : public RestoreAtStartTest,
                                 public ::testing::WithParamInterface<FailedRestore> {};

// The user learns why, the program ends, and the store and the generations stay as they were.
TEST_P(FailedRestoreAtStartTest, SaysWhyAndEnds) {
    const std::map<std::string, std::string> before = folderContents(".");
    auto engine = testEngine();
    engine->setLockWait(std::chrono::milliseconds(100));
    const std::function<void()> undo = GetParam().prepare(*engine);
    EXPECT_THROW(restart(std::move(engine), {ui::Answer::Yes}), ui::ProgramEnded);
    undo();
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text,
              "Die Sicherung „Merkbox-20261130-081500.mdb“ konnte nicht wiederhergestellt "
              "werden; die Datei „Merkbox.mdb“ ist unverändert.\r\n\r\n" +
                  GetParam().reason + "\r\n\r\nMerkbox wird beendet.");
    EXPECT_EQ(host.messages[1].buttons, ui::Buttons::Ok);
    EXPECT_EQ(host.messages[1].icon, ui::Icon::Stop);
    EXPECT_TRUE(ended());
    EXPECT_FALSE(host.isShown(frage()));
    EXPECT_TRUE(folderContents(".") == before) << "the folder changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRestoreAtStartTest,
    ::testing::Values(
        FailedRestore{"DiskFull",
                      [](store::Engine& engine) {
                          engine.setRestoreHook([](store::RestoreStep step) {
                              if (step == store::RestoreStep::Rename) {
                                  throw store::StoreError(store::StoreErrorCause::DiskFull,
                                                          "Merkbox.mdb", "no space left");
                              }
                          });
                          return std::function<void()>([] {});
                      },
                      "Die Datei „Merkbox.mdb“ kann nicht geschrieben werden: Der Datenträger "
                      "ist voll."},
        // Another Merkbox started beside this one and holds the folder as it does while the
        // store is open.
        FailedRestore{"AnotherMerkboxHasTheStore",
                      [](store::Engine&) {
                          const int other = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                          EXPECT_EQ(::flock(other, LOCK_SH), 0);
                          return std::function<void()>([other] { ::close(other); });
                      },
                      "Die Datei „Merkbox.mdb“ wird gerade von einem anderen Programm benutzt."}),
    CaseName());

// Without a generation that opens there is nothing to offer: one message, as before.
TEST_F(RestoreAtStartTest, WithoutAReadableGenerationTheStartEndsWithOneMessage) {
    std::filesystem::remove(inBackupFolder(kGeneration));
    const std::map<std::string, std::string> before = folderContents(".");
    EXPECT_THROW(restart(), ui::ProgramEnded);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Die Datei „Merkbox.mdb“ kann nicht entschlüsselt werden: Das Datenbank-Passwort "
              "ist falsch, oder die Datei ist beschädigt oder keine Merkbox-Datei.\r\n\r\n"
              "Merkbox wird beendet.");
    EXPECT_EQ(host.messages[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(host.messages[0].icon, ui::Icon::Stop);
    EXPECT_TRUE(ended());
    EXPECT_TRUE(folderContents(".") == before) << "the folder changed";
}

}  // namespace
}  // namespace merkbox::testing
