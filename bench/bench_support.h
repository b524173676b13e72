#pragma once

#include <benchmark/benchmark.h>

#include <exception>
#include <functional>
#include <string>

#include "store/database_key.h"
#include "store/verifier.h"

namespace merkbox::bench {

// A smoke run (MERKBOX_BENCH_SMOKE set, as the test command's short runs set it) proves that
// every benchmark still runs and passes its checks, at its real sizes: one iteration each, and
// the master password derived cheaply; its figures mean nothing.
bool smokeRun();
// The last step of a benchmark's registration: one iteration in a smoke run.
void oneIterationInSmokeRun(benchmark::internal::Benchmark* benchmark);
// The cost of the master password's derivation where its time is part of the figure: the real
// one, except in a smoke run.
store::KdfCost measuredCost();
// A derivation cheap enough that the figure shows the program rather than Argon2id.
inline constexpr store::KdfCost kCheapUnlock{1, 8192};

// The database key of the setting, read once per run as the program reads it once per start.
const store::DatabaseKey& databaseKey();

// Remembers that a benchmark failed, so that the run's exit status tells CI.
void markFailed();

// Runs a benchmark's body; a failure skips the benchmark with its message (store errors name the
// file and the cause, never a key) and fails the whole run.
template <typename Body>
void guarded(benchmark::State& state, Body body) {
    try {
        body();
    } catch (const std::exception& error) {
        markFailed();
        state.SkipWithError(error.what());
    }
}

// Throws when a benchmark's check does not hold.
void expect(bool condition, const std::string& what);

// Google Benchmark's main, then afterRun. Non-zero when a benchmark failed, or when the filter
// matched none, which would otherwise pass a smoke run that ran nothing.
int runBenchmarks(int argc, char** argv, const std::function<void()>& afterRun = {});

}  // namespace merkbox::bench
