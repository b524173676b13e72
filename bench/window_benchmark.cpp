// The waits a user has in daily use, driven through the windows' own handlers on a host without
// a display: the unlock, the change of the master password, saving one new entry, deleting one,
// and refilling the entry list.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "main_window/entry_list.h"
#include "sample_store.h"
#include "store/database_key.h"
#include "store/engine.h"
#include "store/vault.h"
#include "support/fake_host.h"
#include "support/typing_model.h"
#include "windows/window_set.h"

namespace {

namespace fs = std::filesystem;
namespace store = merkbox::store;
namespace ui = merkbox::ui;
using merkbox::bench::expect;
using merkbox::bench::guarded;
using merkbox::bench::TemporaryFolder;
using merkbox::main_window::FormMerkbox;
using merkbox::testing::FakeHost;

using merkbox::bench::kCheapUnlock;

void typeText(ui::TextBox& box, const std::string& text) {
    for (char c : text) {
        merkbox::testing::typeKey(box, static_cast<unsigned char>(c));
    }
}

// The program in a folder of its own, started on a store of the given size as main() starts it;
// the folder is the working directory while it runs, as the program keeps its store there.
class Session {
  public:
    Session(std::int64_t entries, store::KdfCost cost) : previous_(fs::current_path()) {
        merkbox::bench::writeLockedSampleStore(folder_.path(), entries,
                                               merkbox::bench::databaseKey(), cost);
        fs::current_path(folder_.path());
        windows_ = std::make_unique<merkbox::windows::WindowSet>(
            host_, std::make_unique<store::Engine>(merkbox::bench::databaseKey()));
        // What the windows wrap anew (a changed master password) costs as much as the unlock.
        windows_->session.vault().setCostForTests(merkbox::bench::measuredCost());
        host_.show(windows_->merkbox, ui::Modality::Modeless);
        expect(host_.isShown(windows_->frage), "no password window after the start");
        typeText(windows_->frage.Textpwfrage, merkbox::bench::kSampleMasterPassword);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        windows_.reset();
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }

    void unlock() {
        windows_->frage.Command3.click();
        expect(windows().merkbox.enabled(), "the master password did not unlock");
    }

    merkbox::windows::WindowSet& windows() { return *windows_; }
    FakeHost& host() { return host_; }

  private:
    TemporaryFolder folder_;
    fs::path previous_;
    FakeHost host_;
    std::unique_ptr<merkbox::windows::WindowSet> windows_;
};

template <typename Step>
double timed(Step step) {
    const auto started = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// At the real cost of the master password's derivation (cheap in a smoke run), with the check of
// every stored secret that follows it.
void BM_Unlock(benchmark::State& state) {
    guarded(state, [&] {
        for (auto _ : state) {
            Session session(state.range(0), merkbox::bench::measuredCost());
            state.SetIterationTime(timed([&] { session.unlock(); }));
        }
    });
}

// The save of a new master password in pwform, at the real cost of its derivation: a new data
// key, every stored secret sealed anew under it and the list MAC, in one transaction. The current
// password is proved before the timing starts.
void BM_PasswordChange(benchmark::State& state) {
    guarded(state, [&] {
        for (auto _ : state) {
            Session session(state.range(0), merkbox::bench::measuredCost());
            session.unlock();
            auto& change = session.windows().change;
            session.windows().merkbox.Command8.click();
            typeText(change.Text7, merkbox::bench::kSampleMasterPassword);
            change.Command9.click();
            expect(!change.Frame2.visible(), "the current password was refused");
            change.Command4.click();
            typeText(change.Text1, "Neues Tresor 0815");
            typeText(change.Text2, "Neues Tresor 0815");
            session.host().answer(ui::Answer::Yes);
            state.SetIterationTime(timed([&] { change.Command3.click(); }));
            expect(!change.loaded() &&
                       session.host().messages.back().text == "Das Passwort wurde gespeichert!",
                   "the password change did not complete");
        }
    });
}

// A new entry typed and saved, with the list refill and the display that follow the save.
void BM_SaveNewEntry(benchmark::State& state) {
    guarded(state, [&] {
        Session session(state.range(0), kCheapUnlock);
        session.unlock();
        auto& merkbox = session.windows().merkbox;
        std::int64_t saved = 0;
        for (auto _ : state) {
            const double seconds = timed([&] {
                merkbox.Command4.click();
                typeText(merkbox.Text1, "Neu " + std::to_string(saved++));
                typeText(merkbox.Text2, "DE00 1234");
                typeText(merkbox.Text3, "4711");
                session.host().answer(ui::Answer::Yes);
                merkbox.Command2.click();
            });
            expect(merkbox.modus == FormMerkbox::kViewing, "the save did not complete");
            state.SetIterationTime(seconds);
        }
        expect(static_cast<std::int64_t>(merkbox.Combo1.items().size()) == state.range(0) + saved,
               "not every saved entry is listed");
    });
}

// The entry in the middle of the list selected, then deleted after the question.
void BM_DeleteEntry(benchmark::State& state) {
    guarded(state, [&] {
        Session session(state.range(0), kCheapUnlock);
        session.unlock();
        auto& merkbox = session.windows().merkbox;
        for (auto _ : state) {
            const auto before = merkbox.Combo1.items().size();
            merkbox.Combo1.userSelect(static_cast<int>(before / 2));
            const double seconds = timed([&] {
                session.host().answer(ui::Answer::Yes);
                merkbox.Command3.click();
            });
            expect(merkbox.Combo1.items().size() == before - 1, "the entry was not deleted");
            state.SetIterationTime(seconds);
        }
    });
}

void BM_ListRefill(benchmark::State& state) {
    guarded(state, [&] {
        Session session(state.range(0), kCheapUnlock);
        session.unlock();
        auto& merkbox = session.windows().merkbox;
        for (auto _ : state) {
            merkbox::main_window::refillEntryList(merkbox.Combo1, merkbox.Label3, merkbox.Daten1,
                                                  merkbox::main_window::FirstMove::MoveFirst);
        }
        expect(static_cast<std::int64_t>(merkbox.Combo1.items().size()) == state.range(0),
               "the refill missed entries");
    });
}

BENCHMARK(BM_Unlock)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_PasswordChange)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_SaveNewEntry)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_DeleteEntry)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_ListRefill)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);

}  // namespace

int main(int argc, char** argv) {
    return merkbox::bench::runBenchmarks(argc, argv);
}
