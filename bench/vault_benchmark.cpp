// The wait a user has at every start after typing the master password: deriving the key that
// opens the vault, at the cost the program uses.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "store/data_key.h"
#include "store/vault.h"
#include "store/verifier.h"

namespace {

namespace store = merkbox::store;

void BM_VaultUnlock(benchmark::State& state) {
    const std::string verifier =
        store::wrapDataKey(store::DataKey::random(), "Meister", merkbox::bench::measuredCost());
    for (auto _ : state) {
        store::Vault vault;
        if (!vault.unlock(verifier, "Meister")) {
            state.SkipWithError("the verifier did not open");
            break;
        }
    }
}

BENCHMARK(BM_VaultUnlock)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);

}  // namespace
