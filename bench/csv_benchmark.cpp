// The command line's import and export at 10,000 rows, as a user runs them: the file read or
// written, every value sealed or opened, the list MAC. The master password's verifier is made
// cheaply, so that the figures show what comes beyond the one Argon2id derivation.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "cli/command_line.h"
#include "sample_store.h"
#include "store/engine.h"

namespace {

namespace fs = std::filesystem;
using merkbox::bench::guarded;
using merkbox::bench::kCheapUnlock;
using merkbox::bench::TemporaryFolder;

// Runs one command-line invocation in the folder as a user would, with its output kept in memory.
// Any non-zero code is thrown so that guarded skips the benchmark and fails the run; the code
// returned is therefore always 0.
int run(const fs::path& folder, const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    merkbox::cli::CommandContext context{
        out,
        err,
        [&folder] {
            return std::make_unique<merkbox::session::Session>(
                std::make_unique<merkbox::store::Engine>(merkbox::bench::databaseKey(), folder));
        },
        [](const std::string&) -> std::optional<merkbox::secret::SecretString> {
            // Every password prompt gets the sample master password, the one
            // writeLockedSampleStore wrapped the data key under.
            return merkbox::secret::SecretString(merkbox::bench::kSampleMasterPassword);
        },
        STDOUT_FILENO,
        folder};
    const int code = merkbox::cli::runCommandLine(arguments, context);
    if (code != 0) {
        throw std::runtime_error("the command failed: " + err.str());
    }
    return code;
}

void writeRows(const fs::path& file, std::int64_t rows, std::int64_t turn) {
    std::ofstream out(file, std::ios::binary);
    out << "name,url,username,password\r\n";
    for (std::int64_t row = 0; row < rows; ++row) {
        // Each password cell is quoted and holds doubled quotes and a comma. For example, row 3
        // gives "pw-3-""x"",y", which reads back as pw-3-"x",y, so the parser's quoting path is
        // part of the timing.
        out << "Eintrag " << turn << "." << row << ",https://site" << row << ".example/login,user"
            << row << "@example.org,\"pw-" << row << "-\"\"x\"\",y\"\r\n";
    }
}

void BM_Import(benchmark::State& state) {
    guarded(state, [&] {
        const TemporaryFolder folder;
        // The store starts with no entries but with a master password. Later turns import into a
        // store that already holds the rows of the earlier turns.
        merkbox::bench::writeLockedSampleStore(folder.path(), 0, merkbox::bench::databaseKey(),
                                               kCheapUnlock);
        std::int64_t turn = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // New names each turn, so that no row is skipped as already stored.
            writeRows(folder.path() / "rows.csv", state.range(0), ++turn);
            state.ResumeTiming();
            run(folder.path(), {"--import", (folder.path() / "rows.csv").string()});
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    });
}

void BM_Export(benchmark::State& state) {
    guarded(state, [&] {
        const TemporaryFolder folder;
        merkbox::bench::writeLockedSampleStore(folder.path(), state.range(0),
                                               merkbox::bench::databaseKey(), kCheapUnlock);
        std::int64_t turn = 0;
        for (auto _ : state) {
            // Each turn writes to a new file name, removed untimed afterwards, so no export meets
            // a file left by the previous one.
            const fs::path file = folder.path() / ("out-" + std::to_string(++turn) + ".csv");
            run(folder.path(), {"--export", file.string()});
            state.PauseTiming();
            fs::remove(file);
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    });
}

// Three iterations each, so a figure is the time of a whole import of 1,000 or 10,000 rows; a
// smoke run cuts this to one.
BENCHMARK(BM_Import)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);
BENCHMARK(BM_Export)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Apply(merkbox::bench::oneIterationInSmokeRun);

}  // namespace

int main(int argc, char** argv) {
    return merkbox::bench::runBenchmarks(argc, argv);
}
