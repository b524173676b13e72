#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/engine.h"
#include "store/startup.h"
#include "store/store_error.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"
#include "support/unprivileged.h"

// A start that keeps no generation of the store still opens it, and its engine tells why none
// was kept, naming the backup folder or the store, never a file of the start's own making; a
// start that kept one, or left the store to another running Merkbox, tells nothing.

namespace merkbox::testing {
namespace {

using namespace std::chrono_literals;

const std::chrono::local_seconds kStartedAt = std::chrono::local_days{2026y / 1 / 5} + 9h;

store::PlacementCalls linksFailingWith(int error) {
    store::PlacementCalls calls = store::PlacementCalls::system();
    calls.link = [error](const char*, const char*) {
        errno = error;
        return -1;
    };
    return calls;
}

store::CompactionHook failingAt(store::CompactionStep failing, store::StoreErrorCause cause) {
    return [failing, cause](store::CompactionStep step, const std::filesystem::path& copy) {
        if (step == failing) {
            throw store::StoreError(cause, copy, "injected");
        }
    };
}

struct GenerationlessStart {
    std::string name;
    // The working folder as the start finds it, made as the user the permissions bind.
    std::function<void()> prepare;
    std::function<void(store::Engine&)> configure;
    // Why no generation was kept, as "cause (file)", or "kept"; and how many the folder holds.
    std::string told;
    std::size_t generations;
    // Another running Merkbox has the store open, as the start finds it.
    bool openElsewhere = false;
};

void PrintTo(const GenerationlessStart& start, std::ostream* out) {
    *out << start.name;
}

class StartWithoutGenerationTest : public TempWorkingDirTest,
                                   public ::testing::WithParamInterface<GenerationlessStart> {};

TEST_P(StartWithoutGenerationTest, OpensTheStoreAndTellsWhy) {
    const GenerationlessStart& start = GetParam();
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    const std::string told = runUnprivileged(Handover::FolderAndFiles, [&] {
        start.prepare();
        std::optional<store::Engine> other;
        std::optional<store::Database> open;
        if (start.openElsewhere) {
            open.emplace(other.emplace(testKey()).OpenDatabase("Merkbox.mdb"));
        }
        auto engine = testEngine();
        engine->setClock([] { return kStartedAt; });
        start.configure(*engine);
        const store::Database database = store::openStoreAtStartup(*engine);
        ::chmod(".", 0700);
        ::chmod(store::kBackupFolderName, 0700);
        const auto& missing = engine->missingGeneration();
        return missing ? std::string(store::causeName(missing->cause())) + " (" +
                             missing->file().filename().string() + ")"
                       : std::string("kept");
    });
    EXPECT_EQ(told, start.told);
    EXPECT_EQ(readNames("Merkbox.mdb"), std::vector<FieldValue>{"Bank"});
    EXPECT_EQ(store::listGenerations("Merkbox.mdb").size(), start.generations);
    for (const std::string& file : filesIn(".")) {
        EXPECT_TRUE(file.find(".neu") == std::string::npos && file != "XMerkbox.mdb") << file;
    }
}

const auto kFolderAsIs = [] {};
const auto kEngineAsIs = [](store::Engine&) {};

INSTANTIATE_TEST_SUITE_P(
    Starts, StartWithoutGenerationTest,
    ::testing::Values(
        GenerationlessStart{"Usual", kFolderAsIs, kEngineAsIs, "kept", 1},
        GenerationlessStart{
            "BackupFolderIsALink",
            [] {
                std::filesystem::create_directory("anderswo");
                std::filesystem::create_directory_symlink("anderswo", store::kBackupFolderName);
            },
            kEngineAsIs, "the folder's name is a symbolic link (Merkbox-Sicherungen)", 0},
        GenerationlessStart{"BackupFolderIsAFile",
                            [] { writeBytes(store::kBackupFolderName, "kein Ordner"); },
                            kEngineAsIs, "not a folder (Merkbox-Sicherungen)", 0},
        GenerationlessStart{"BackupFolderCannotBeWritten",
                            [] {
                                std::filesystem::create_directory(store::kBackupFolderName);
                                ::chmod(store::kBackupFolderName, 0500);
                            },
                            kEngineAsIs, "no permission to write the folder (Merkbox-Sicherungen)",
                            0},
        GenerationlessStart{
            "BackupFolderCannotBeWrittenWithoutLinks",
            [] {
                std::filesystem::create_directory(store::kBackupFolderName);
                ::chmod(store::kBackupFolderName, 0500);
            },
            [](store::Engine& engine) { engine.setPlacementCalls(linksFailingWith(EPERM)); },
            "no permission to write the folder (Merkbox-Sicherungen)", 0},
        GenerationlessStart{"StoreFolderCannotBeWritten", [] { ::chmod(".", 0500); }, kEngineAsIs,
                            "no permission to write the folder (Merkbox.mdb)", 0},
        GenerationlessStart{
            "NoRoomForTheGenerationsName", kFolderAsIs,
            [](store::Engine& engine) { engine.setPlacementCalls(linksFailingWith(ENOSPC)); },
            "disk full (Merkbox-Sicherungen)", 0},
        GenerationlessStart{"NoRoomForTheCompactedCopy", kFolderAsIs,
                            [](store::Engine& engine) {
                                engine.setCompactionHook(
                                    failingAt(store::CompactionStep::WriteCopy,
                                              store::StoreErrorCause::DiskFull));
                            },
                            "disk full (Merkbox.mdb)", 0},
        GenerationlessStart{"StoreBehindALink",
                            [] {
                                std::filesystem::create_directory("daten");
                                std::filesystem::rename("Merkbox.mdb", "daten/echt.mdb");
                                std::filesystem::create_symlink("daten/echt.mdb", "Merkbox.mdb");
                            },
                            kEngineAsIs, "the store's name is a symbolic link (Merkbox.mdb)", 0},
        GenerationlessStart{
            "StoreWithAnotherName",
            [] { std::filesystem::create_hard_link("Merkbox.mdb", "zweiter-name.mdb"); },
            kEngineAsIs, "the store's file has other names (Merkbox.mdb)", 0},
        // A linked generation goes with the rename that failed; a copied one stays.
        GenerationlessStart{"RenameFailsAfterALinkedGeneration", kFolderAsIs,
                            [](store::Engine& engine) {
                                engine.setCompactionHook(failingAt(store::CompactionStep::Rename,
                                                                   store::StoreErrorCause::Io));
                            },
                            "file system error (Merkbox.mdb)", 0},
        GenerationlessStart{"RenameFailsAfterACopiedGeneration", kFolderAsIs,
                            [](store::Engine& engine) {
                                engine.setPlacementCalls(linksFailingWith(EPERM));
                                engine.setCompactionHook(failingAt(store::CompactionStep::Rename,
                                                                   store::StoreErrorCause::Io));
                            },
                            "kept", 1},
        // Its own start kept one; this start has no word to say.
        GenerationlessStart{"AnotherMerkboxHasTheStore", kFolderAsIs, kEngineAsIs, "kept", 0,
                            true}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
