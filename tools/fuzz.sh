#!/usr/bin/env bash
# Builds the store fuzzer in the asan preset (clang, libFuzzer and the sanitizers; the same build
# runs the sanitizer tests), and runs it for SECONDS (default 60) on a copy of the seed corpus.
# Prints the executions and the crashes at the end; exits non-zero on any crash, leak, timeout
# or out-of-memory. `tools/fuzz.sh 3600` is a long run. `tools/fuzz.sh --ci` is the bounded run
# of CI: a fixed seed and a fixed number of executions, so that it does the same work every
# time. `tools/fuzz.sh --runs N` runs N executions from seed 1 without a time limit. Findings
# are kept in build/asan/findings/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
limits=()
timeout=10
if [ "${1:-}" = "--ci" ]; then
    seconds=600
    limits=(-seed=1 -runs=10000)
    # Beside the sanitizer tests an input may wait for a core: a hang still shows at 60 s.
    timeout=60
elif [ "${1:-}" = "--runs" ]; then
    seconds=0
    case "${2:-}" in
        '' | *[!0-9]*) echo "usage: $0 [SECONDS | --ci | --runs N]" >&2; exit 2 ;;
    esac
    limits=(-seed=1 "-runs=$2")
else
    seconds="${1:-60}"
fi
case "$seconds" in
    '' | *[!0-9]*) echo "usage: $0 [SECONDS | --ci | --runs N]" >&2; exit 2 ;;
esac

build="$root/build/asan"
# tools/test.sh builds the fuzzer with the rest of the asan build and then runs it beside that
# build's tests, whose files a configure step now would rewrite under them.
if [ "${MERKBOX_FUZZER_BUILT:-}" != 1 ]; then
    "$here/install-deps.sh" --test
    echo "=== fuzz build"
    (cd "$root" && cmake --preset asan >/dev/null)
    cmake --build "$build" --target merkbox_store_fuzzer merkbox_import_fuzzer
fi

# fsync is all but free in memory; the store flushes on every start-up.
base="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    base=/dev/shm
fi
work="$(mktemp -d "$base/merkbox-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp -r "$root/fuzz/corpus" "$work/corpus"
mkdir "$work/findings" "$work/tmp"

sanitizer_options=(ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:handle_sigill=1"
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")

# count_findings FOLDER STATUS: the inputs a run kept as crashes, leaks, timeouts or out of
# memory (not its slow units), or 1 when it failed (STATUS) without keeping one.
count_findings() {
    local count=0 finding
    for finding in "$1"/crash-* "$1"/leak-* "$1"/timeout-* "$1"/oom-*; do
        [ -e "$finding" ] && count=$((count + 1))
    done
    if [ "$2" -ne 0 ] && [ "$count" -eq 0 ]; then
        count=1
    fi
    echo "$count"
}

# keep_findings FOLDER LOG NAME: shows the end of LOG and keeps the findings and LOG (as NAME) in
# the build folder.
keep_findings() {
    tail -n 60 "$2"
    mkdir -p "$build/findings"
    cp "$1"/* "$build/findings/" 2>/dev/null || true
    cp "$2" "$build/findings/$3"
    echo "Findings kept in $build/findings"
}

if [ "$seconds" -eq 0 ]; then
    echo "=== fuzzing (${limits[1]#-runs=} executions)"
else
    echo "=== fuzzing (at most $seconds s)"
fi
# -entropic=0: libFuzzer's entropic schedule updates a frequency for every rare feature after
# each input; over the coverage of SQLite's parser and pager that took half of the run's time,
# and without it the same runs find as many new inputs.
status=0
started=$SECONDS
(
    cd "$work"
    env TMPDIR="$work/tmp" "${sanitizer_options[@]}" \
        "$build/fuzz/merkbox_store_fuzzer" -max_total_time="$seconds" "${limits[@]}" -timeout="$timeout" \
        -entropic=0 \
        -rss_limit_mb=2048 -dict="$root/fuzz/store.dict" -print_final_stats=1 \
        -artifact_prefix="$work/findings/" corpus
) >"$work/log" 2>&1 || status=$?
elapsed=$((SECONDS - started))

runs="$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/log" | tail -n 1)"
if [ -z "$runs" ]; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/\1/p' "$work/log" | tail -n 1)"
fi
# A run that stopped on something it wrote no input for counts all the same.
crashes="$(count_findings "$work/findings" "$status")"
if [ "$crashes" -ne 0 ]; then
    keep_findings "$work/findings" "$work/log" fuzz.log
fi
rm -rf "$build/grown-corpus"
cp -r "$work/corpus" "$build/grown-corpus"
echo "fuzz: ${runs:-0} executions, $crashes crashes in $elapsed s" \
    "($(( ${runs:-0} / (elapsed > 0 ? elapsed : 1) )) per second)"

# The import's CSV reader: no store, so its inputs are cheap and a run does many more.
if [ "${1:-}" = "--ci" ]; then
    import_limits=(-seed=1 -runs=200000)
elif [ "$seconds" -eq 0 ]; then
    import_limits=("${limits[@]}")
else
    import_limits=(-max_total_time="$seconds")
fi
cp -r "$root/fuzz/import_corpus" "$work/import_corpus"
mkdir "$work/import_findings"
import_status=0
import_started=$SECONDS
(
    cd "$work"
    env "${sanitizer_options[@]}" "$build/fuzz/merkbox_import_fuzzer" "${import_limits[@]}" \
        -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/import_findings/" \
        import_corpus
) >"$work/import_log" 2>&1 || import_status=$?
import_elapsed=$((SECONDS - import_started))
import_runs="$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/\1/p' "$work/import_log" |
    tail -n 1)"
import_crashes="$(count_findings "$work/import_findings" "$import_status")"
if [ "$import_crashes" -ne 0 ]; then
    keep_findings "$work/import_findings" "$work/import_log" import-fuzz.log
fi
echo "import fuzz: ${import_runs:-0} executions, $import_crashes crashes in $import_elapsed s"
[ "$crashes" -eq 0 ] && [ "$import_crashes" -eq 0 ]
