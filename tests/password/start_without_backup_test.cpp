#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/placement.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/unprivileged.h"
#include "support/windows_fixture.h"

// A start that keeps no backup of the store says so in one message once the master password is
// given, before the main window takes input; then the program goes on as after any start.

namespace merkbox::testing {
namespace {

const std::string kNoBackup =
    "Beim Start konnte Merkbox keine Sicherung der Datei „Merkbox.mdb“ anlegen. ";
const std::string kGoesOn =
    "\r\n\r\nMerkbox arbeitet ohne neue Sicherung weiter und versucht es beim nächsten Start "
    "wieder.";

enum class Gate { Prompt, FirstStart };

struct StartWithoutBackup {
    std::string name;
    Gate gate;
    // The working folder as the start finds it; run as the user the permissions bind.
    std::function<void()> prepare;
    // The file system has no room left for the generation's name.
    bool diskFull;
    std::string reason;
};

void PrintTo(const StartWithoutBackup& start, std::ostream* out) {
    *out << start.name;
}

std::string iconName(ui::Icon icon) {
    switch (icon) {
        case ui::Icon::Exclamation:
            return "exclamation";
        case ui::Icon::Question:
            return "question";
        case ui::Icon::Stop:
            return "stop";
    }
    return "none";
}

class StartWithoutBackupTest : public WindowsTest,
                               public ::testing::WithParamInterface<StartWithoutBackup> {
  protected:
    // The start and the unlock as the user meets them, one line each: every message with its
    // icon and whether the main window took input behind it, then the window as it is left.
    std::string startAndUnlock() {
        GetParam().prepare();
        auto engine = testEngine();
        if (GetParam().diskFull) {
            store::PlacementCalls calls = store::PlacementCalls::system();
            calls.link = [](const char*, const char*) {
                errno = ENOSPC;
                return -1;
            };
            engine->setPlacementCalls(calls);
        }
        restart(std::move(engine));
        std::vector<std::string> seen;
        host.onMessage = [&](const FakeHost::Message& message) {
            seen.push_back(iconName(message.icon) +
                           (merkbox().enabled() ? " over the open window: " : ": ") + message.text);
        };
        if (!host.messages.empty()) {
            seen.insert(seen.begin(), "before the password: " + host.messages[0].text);
        }
        if (GetParam().gate == Gate::Prompt) {
            type(frage().Textpwfrage, kMasterPassword);
            frage().Command3.click();
        } else {
            type(startform().Text1, "Neu12345");
            type(startform().Text2, "Neu12345");
            host.answer(ui::Answer::Yes);
            startform().Command3.click();
        }
        seen.push_back(std::string(merkbox().enabled() ? "open" : "closed") + ", " +
                       (frage().loaded() || startform().loaded() ? "gate open" : "gate closed") +
                       ", " + std::to_string(host.messages.size()) + " messages, shows " +
                       merkbox().Text1.text() + " " + merkbox().Text2.text());
        // The folder is the child's; the test's clean-up needs it writable again.
        ::chmod(store::kBackupFolderName, 0700);
        std::string report;
        for (const auto& line : seen) {
            report += line + "\n";
        }
        return report;
    }
};

TEST_P(StartWithoutBackupTest, SaysSoOnceAfterTheUnlockAndGoesOn) {
    const StartWithoutBackup& start = GetParam();
    if (start.gate == Gate::Prompt) {
        writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    } else {
        writeStore("Merkbox.mdb", {{"Bank", std::nullopt, std::nullopt}}, std::string("#"));
    }
    const std::string report =
        runUnprivileged(Handover::FolderAndFiles, [this] { return startAndUnlock(); });
    const std::string notice = "exclamation: " + kNoBackup + start.reason + kGoesOn + "\n";
    if (start.gate == Gate::Prompt) {
        EXPECT_EQ(report, notice + "open, gate closed, 1 messages, shows Bank DE00 1234\n");
    } else {
        EXPECT_EQ(report,
                  "question: Dieses Passwort jetzt speichern?\n"
                  "exclamation: Das Passwort wurde gespeichert!\n" +
                      notice + "open, gate closed, 3 messages, shows Bank \n");
        EXPECT_TRUE(passwordOpens("Merkbox.mdb", "Neu12345"));
    }
    EXPECT_TRUE(store::listGenerations("Merkbox.mdb").empty());
    // Nothing half-made is left behind, beside the store or where the generation was to go.
    for (const std::string& file : filesIn(".")) {
        EXPECT_TRUE(file == "Merkbox.mdb" || file == "Merkbox-Sicherungen" || file == "anderswo")
            << file;
    }
    if (std::filesystem::exists("anderswo")) {
        EXPECT_TRUE(std::filesystem::is_empty("anderswo"));
    }
}

std::vector<StartWithoutBackup> startsWithoutBackup() {
    const std::vector<StartWithoutBackup> folders = {
        {"FolderIsALink", Gate::Prompt,
         [] {
             std::filesystem::create_directory("anderswo");
             std::filesystem::create_directory_symlink("anderswo", store::kBackupFolderName);
         },
         false,
         "Der Ordner „Merkbox-Sicherungen“ ist eine Verknüpfung; Merkbox folgt dort keiner "
         "Verknüpfung. Bitte ersetzen Sie die Verknüpfung durch einen echten Ordner."},
        {"FolderIsAFile", Gate::Prompt, [] { writeBytes(store::kBackupFolderName, "kein Ordner"); },
         false,
         "Unter dem Namen „Merkbox-Sicherungen“ liegt kein Ordner. Bitte benennen Sie um, was "
         "dort liegt; dann legt Merkbox den Ordner selbst an."},
        {"FolderCannotBeWritten", Gate::Prompt,
         [] {
             std::filesystem::create_directory(store::kBackupFolderName);
             ::chmod(store::kBackupFolderName, 0500);
         },
         false,
         "Es fehlt die Berechtigung, in den Ordner „Merkbox-Sicherungen“ zu schreiben. Bitte "
         "machen Sie den Ordner beschreibbar."},
        {"DiskFull", Gate::Prompt, [] {}, true,
         "Der Datenträger ist voll. Bitte geben Sie Speicherplatz frei."},
    };
    std::vector<StartWithoutBackup> cases;
    for (const Gate gate : {Gate::Prompt, Gate::FirstStart}) {
        for (StartWithoutBackup start : folders) {
            start.gate = gate;
            start.name = (gate == Gate::Prompt ? "Prompt" : "FirstStart") + start.name;
            cases.push_back(std::move(start));
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Starts, StartWithoutBackupTest, ::testing::ValuesIn(startsWithoutBackup()),
                         CaseName());

}  // namespace
}  // namespace merkbox::testing
