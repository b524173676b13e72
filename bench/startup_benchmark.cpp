// Start-up as the user waits for it, measured on whole processes: the real program from its
// start to the password window being shown and idle, side by side with a bare Qt program that
// shows one window and opens the same store once. Also the peak memory of the running program.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "sample_store.h"
#include "store/connection.h"
#include "store/database_key.h"
#include "store/schema.h"

namespace {

namespace fs = std::filesystem;
namespace store = merkbox::store;
using merkbox::bench::guarded;
using merkbox::bench::TemporaryFolder;

// The unlock of a measured start derives its key cheaply, so that the peak memory shows the
// program and its store rather than Argon2id's working memory (256 MiB at the real cost).
using merkbox::bench::kCheapUnlock;

struct ProbeRun {
    double seconds = 0;
    double peakMiB = 0;
    // How many times the start derived the database key; -1 where the probe does not say.
    int derivations = -1;
};

fs::path probePath() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "merkbox_startup_probe";
}

const fs::path& storeFolder(std::int64_t entries) {
    static std::map<std::int64_t, TemporaryFolder> folders;
    auto found = folders.find(entries);
    if (found == folders.end()) {
        found = folders.try_emplace(entries).first;
        merkbox::bench::writeLockedSampleStore(found->second.path(), entries,
                                               merkbox::bench::databaseKey(), kCheapUnlock);
    }
    return found->second.path();
}

// Starts the probe in the store's folder and waits for it; the time runs from before the fork
// to the reaped exit, as a user's start from a launcher would.
ProbeRun runProbe(const char* mode, const fs::path& folder) {
    const fs::path probe = probePath();
    // The probe reports its derivations through a pipe: its own output goes to /dev/null.
    int report[2] = {-1, -1};
    if (::pipe(report) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string reportArgument = std::to_string(report[1]);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::close(report[0]);
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        // Qt's remarks about the offscreen platform would bury the figures.
        const int silent = ::open("/dev/null", O_WRONLY);
        if (silent >= 0) {
            ::dup2(silent, STDOUT_FILENO);
            ::dup2(silent, STDERR_FILENO);
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(probe.c_str(), probe.c_str(), mode, reportArgument.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        throw std::runtime_error("wait for the probe failed");
    }
    const auto ended = std::chrono::steady_clock::now();
    char count[16] = {};
    const ssize_t read = ::read(report[0], count, sizeof count - 1);
    ::close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(std::string("probe ") + mode + " failed with status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    }
    // ru_maxrss is in KiB on Linux.
    return ProbeRun{std::chrono::duration<double>(ended - started).count(),
                    static_cast<double>(usage.ru_maxrss) / 1024.0,
                    read > 0 ? std::atoi(count) : -1};
}

// A start of the program derives the database key once: every file it opens shares the
// store's salt. More is a fault, not a slower figure.
void checkDerivations(const ProbeRun& run) {
    if (run.derivations != 1) {
        throw std::runtime_error("a start derived the database key " +
                                 std::to_string(run.derivations) + " times instead of once");
    }
}

void measure(benchmark::State& state, const char* mode) {
    guarded(state, [&] {
        const fs::path& folder = storeFolder(state.range(0));
        double peak = 0;
        int derivations = -1;
        for (auto _ : state) {
            ProbeRun run = runProbe(mode, folder);
            state.SetIterationTime(run.seconds);
            peak = std::max(peak, run.peakMiB);
            derivations = std::max(derivations, run.derivations);
            if (std::string_view(mode) != "bare") {
                checkDerivations(run);
            }
        }
        state.counters["peak_MiB"] = peak;
        if (derivations >= 0) {
            state.counters["derivations"] = derivations;
        }
    });
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct SideBySide {
    std::int64_t entries = 0;
    double merkboxSeconds = 0;
    double bareSeconds = 0;
};
std::vector<SideBySide> comparisons;

// The two programs take turns, so that whatever else the machine does falls on both alike; the
// medians keep a single slow start from deciding the ratio. An iteration is one pair.
void BM_StartupRatio(benchmark::State& state) {
    guarded(state, [&] {
        const fs::path& folder = storeFolder(state.range(0));
        std::vector<double> merkbox;
        std::vector<double> bare;
        for (auto _ : state) {
            const ProbeRun ours = runProbe("merkbox-ready", folder);
            checkDerivations(ours);
            const ProbeRun theirs = runProbe("bare", folder);
            merkbox.push_back(ours.seconds);
            bare.push_back(theirs.seconds);
            state.SetIterationTime(ours.seconds + theirs.seconds);
        }
        SideBySide result{state.range(0), median(merkbox), median(bare)};
        state.counters["merkbox_ms"] = result.merkboxSeconds * 1000;
        state.counters["bare_qt_ms"] = result.bareSeconds * 1000;
        state.counters["ratio"] = result.merkboxSeconds / result.bareSeconds;
        state.counters["derivations"] = 1;
        comparisons.push_back(result);
    });
}

struct GenerationCost {
    std::int64_t entries = 0;
    double withSeconds = 0;
    double withoutSeconds = 0;
};
std::vector<GenerationCost> generationCosts;

// A day's start as it is: the store changed since the newest generation, so that the start links
// a new one, compares it with the newest and prunes what the retention lets go. The change is
// made between the runs, outside the time.
void changeOneEntry(const fs::path& folder, std::int64_t turn) {
    const store::Connection connection(folder / std::string(store::kStoreFileName),
                                       merkbox::bench::databaseKey());
    connection.execute("UPDATE Haupt SET name = 'Eintrag " + std::to_string(turn) +
                       "' WHERE rowid = (SELECT min(rowid) FROM Haupt)");
}

// The start with its generation and the start without, taking turns as the ratio's programs do.
void BM_StartupGenerationCost(benchmark::State& state) {
    guarded(state, [&] {
        // A folder of its own: the changes made behind the program's back would be reported at
        // the unlock of the other benchmarks.
        const TemporaryFolder changing;
        merkbox::bench::writeLockedSampleStore(changing.path(), state.range(0),
                                               merkbox::bench::databaseKey(), kCheapUnlock);
        const fs::path& folder = changing.path();
        std::vector<double> with;
        std::vector<double> without;
        std::int64_t turn = 0;
        for (auto _ : state) {
            state.PauseTiming();
            changeOneEntry(folder, ++turn);
            // The change's own writes reach the disk before either start, so that neither pays
            // for them.
            ::sync();
            state.ResumeTiming();
            const ProbeRun kept = runProbe("merkbox-ready", folder);
            checkDerivations(kept);
            const ProbeRun plain = runProbe("merkbox-ready-without-generation", folder);
            checkDerivations(plain);
            with.push_back(kept.seconds);
            without.push_back(plain.seconds);
            state.SetIterationTime(kept.seconds + plain.seconds);
        }
        GenerationCost result{state.range(0), median(with), median(without)};
        state.counters["with_generation_ms"] = result.withSeconds * 1000;
        state.counters["without_ms"] = result.withoutSeconds * 1000;
        state.counters["ratio"] = result.withSeconds / result.withoutSeconds;
        generationCosts.push_back(result);
    });
}

void BM_StartupMerkbox(benchmark::State& state) {
    measure(state, "merkbox-ready");
}

void BM_StartupBareQt(benchmark::State& state) {
    measure(state, "bare");
}

// Start, master password, list filled: the memory of the program in use.
void BM_StartupAndUnlock(benchmark::State& state) {
    measure(state, "merkbox-unlocked");
}

BENCHMARK(BM_StartupRatio)
    ->Arg(1000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_StartupGenerationCost)
    ->Arg(1000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_StartupBareQt)
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_StartupMerkbox)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_StartupAndUnlock)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);

void printRatio() {
    for (const SideBySide& result : comparisons) {
        std::printf(
            "\nStart-up to the password window at %lld entries (medians of alternating starts): "
            "Merkbox %.0f ms, bare Qt program %.0f ms, ratio %.2f; the database key derived "
            "once per start\n",
            static_cast<long long>(result.entries), result.merkboxSeconds * 1000,
            result.bareSeconds * 1000, result.merkboxSeconds / result.bareSeconds);
    }
    for (const GenerationCost& result : generationCosts) {
        std::printf(
            "\nStart-up at %lld entries with its backup generation %.0f ms, without %.0f "
            "ms (medians of alternating starts): %+.1f %%\n",
            static_cast<long long>(result.entries), result.withSeconds * 1000,
            result.withoutSeconds * 1000, (result.withSeconds / result.withoutSeconds - 1) * 100);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return merkbox::bench::runBenchmarks(argc, argv, printRatio);
}
