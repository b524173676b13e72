#pragma once

#include <benchmark/benchmark.h>

#include <exception>
#include <functional>
#include <string>

namespace merkbox::bench {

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
