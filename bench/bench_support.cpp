/*
 * Backs the shared setup of the benchmark programs: the smoke-run switch with the derivation cost
 * and iteration count it selects, the run's one database key, and a failure flag. Guarded bodies
 * set the flag, and runBenchmarks turns it into the exit code once Google Benchmark and any
 * afterRun callback have finished.
 */
#include "bench_support.h"

#include <cstdlib>
#include <stdexcept>

namespace merkbox::bench {

namespace {

bool anyFailed = false;

}  // namespace

bool smokeRun() {
    // The variable is read on the first call only, so setting it later in the process has no
    // effect.
    static const bool smoke = std::getenv("MERKBOX_BENCH_SMOKE") != nullptr;
    return smoke;
}

void oneIterationInSmokeRun(benchmark::internal::Benchmark* benchmark) {
    if (smokeRun()) {
        benchmark->Iterations(1);
    }
}

store::KdfCost measuredCost() {
    return smokeRun() ? kCheapUnlock : store::productionCost();
}

const store::DatabaseKey& databaseKey() {
    static const store::DatabaseKey key = store::DatabaseKey::fromEnvironment();
    return key;
}

void markFailed() {
    anyFailed = true;
}

void expect(bool condition, const std::string& what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

int runBenchmarks(int argc, char** argv, const std::function<void()>& afterRun) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (afterRun) {
        afterRun();
    }
    // || binds tighter than ?:, so either condition alone gives 1.
    return anyFailed || ran == 0 ? 1 : 0;
}

}  // namespace merkbox::bench
