// Timings of the store steps a user waits for: the compaction at every start, opening the store
// with its entries list, and walking all entries as the list refill does. The database key is
// derived once per run here, as the program derives it once per start.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "sample_store.h"
#include "store/database_key.h"
#include "store/engine.h"
#include "store/record_set.h"
#include "store/record_source.h"
#include "store/schema.h"

namespace {

namespace fs = std::filesystem;
using merkbox::bench::expect;
using merkbox::bench::guarded;
using merkbox::bench::sampleName;
using merkbox::bench::sampleStoreFolder;
namespace store = merkbox::store;

const std::string kStore(store::kStoreFileName);
const std::string kCopy(store::kCopyFileName);
const std::string kEntries(store::kEntriesTable);

void countEntries(benchmark::State& state, std::int64_t entries) {
    state.counters["entries_per_second"] = benchmark::Counter(
        static_cast<double>(entries), benchmark::Counter::kIsIterationInvariantRate);
}

// Reads every entry once and compares it with what was written, so that the timed loops can keep
// to cheap checks.
void verifyEntries(const fs::path& folder, std::int64_t entries, const store::DatabaseKey& key) {
    store::Engine engine(key, folder);
    store::Database database = engine.OpenDatabase(kStore);
    store::RecordSource source(engine, kStore, kEntries);
    source.Refresh();
    store::RecordSet& records = source.Recordset();
    expect(records.RecordCount() == entries, "wrong number of entries in the store");
    std::int64_t index = 0;
    for (records.MoveFirst(); !records.Eof(); records.MoveNext()) {
        expect(records.Fields(0).Value() == sampleName(index), "entry read back differs");
        ++index;
    }
    expect(index == entries, "walk missed entries");
}

void verifyOnce(const fs::path& folder, std::int64_t entries, const store::DatabaseKey& key) {
    static std::set<std::int64_t> verified;
    if (verified.insert(entries).second) {
        verifyEntries(folder, entries, key);
    }
}

void BM_StoreCompaction(benchmark::State& state) {
    guarded(state, [&] {
        const std::int64_t entries = state.range(0);
        const store::DatabaseKey& key = merkbox::bench::databaseKey();
        const fs::path& folder = sampleStoreFolder(entries, key);
        for (auto _ : state) {
            // An engine that has compacted is still free to compact, but a fresh one per start
            // is what the program does.
            store::Engine engine(key, folder);
            engine.CompactDatabase(kStore, kCopy);
        }
        expect(!fs::exists(folder / kCopy), "compaction left its copy behind");
        verifyEntries(folder, entries, key);
        countEntries(state, entries);
    });
}

void BM_StoreOpen(benchmark::State& state) {
    guarded(state, [&] {
        const std::int64_t entries = state.range(0);
        const store::DatabaseKey& key = merkbox::bench::databaseKey();
        const fs::path& folder = sampleStoreFolder(entries, key);
        verifyOnce(folder, entries, key);
        for (auto _ : state) {
            store::Engine engine(key, folder);
            store::Database database = engine.OpenDatabase(kStore);
            store::RecordSource source(engine, kStore, kEntries);
            source.Refresh();
            expect(source.Recordset().RecordCount() == entries, "open saw the wrong entry count");
        }
        countEntries(state, entries);
    });
}

void BM_StoreWalk(benchmark::State& state) {
    guarded(state, [&] {
        const std::int64_t entries = state.range(0);
        const store::DatabaseKey& key = merkbox::bench::databaseKey();
        const fs::path& folder = sampleStoreFolder(entries, key);
        verifyOnce(folder, entries, key);
        store::Engine engine(key, folder);
        store::Database database = engine.OpenDatabase(kStore);
        store::RecordSource source(engine, kStore, kEntries);
        source.Refresh();
        store::RecordSet& records = source.Recordset();
        for (auto _ : state) {
            // As the program's list refill and search read: in one read transaction.
            const store::ReadTogether together(records.connection());
            std::int64_t walked = 0;
            records.MoveFirst();
            while (!records.Eof()) {
                store::FieldValue name = records.Fields(0).Value();
                benchmark::DoNotOptimize(name);
                ++walked;
                records.MoveNext();
            }
            expect(walked == entries, "walk saw the wrong entry count");
        }
        countEntries(state, entries);
    });
}

// Real time, since compaction waits on fsync, which the CPU clock does not see. The walk uses it
// as well, so that every name ends in "/real_time" and the smoke filter "/1000/" matches alike.
BENCHMARK(BM_StoreCompaction)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_StoreOpen)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_StoreWalk)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(merkbox::bench::oneIterationInSmokeRun);

}  // namespace

int main(int argc, char** argv) {
    return merkbox::bench::runBenchmarks(argc, argv, [] { merkbox::bench::removeSampleStores(); });
}
