#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every test twice: in the
# CI build (g++, warnings are errors), whose compile commands the bug-finding checks of
# .clang-tidy use as well, and in the sanitizer build (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), which also builds the store fuzzer for a bounded run beside the
# sanitizer tests. Each step prints how long it took.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
cd "$root"

step_started=$SECONDS
step_done() {
    echo "--- $1: $((SECONDS - step_started)) s"
    step_started=$SECONDS
}

"$here/install-deps.sh" --test
echo "=== formatting"
"$here/check-format.sh"
step_done "install and formatting"

build_preset() {
    echo "=== $1 build"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
    step_done "$1 build"
}
test_preset() {
    echo "=== $1 tests"
    ctest --preset "$1"
    step_done "$1 tests"
}

build_preset ci
echo "=== clang-tidy"
"$here/tidy.sh"
step_done "clang-tidy"
test_preset ci
fuzz_log="$(mktemp)"
trap 'rm -f "$fuzz_log"' EXIT
# Hostile store files, verifiers and sealed values: a bounded, repeatable fuzz run. The fuzzer
# keeps one core busy for a minute or two; it is built first and runs while the rest of the
# sanitizer build compiles and its tests run, so that no core waits at the end. Its report
# follows the tests'.
echo "=== asan build, with fuzzing beside it and the asan tests"
cmake --preset asan >/dev/null
cmake --build --preset asan --target merkbox_store_fuzzer merkbox_import_fuzzer
# In a process group of its own, so that a failed build or test run also stops the fuzzer.
MERKBOX_FUZZER_BUILT=1 setsid "$here/fuzz.sh" --ci >"$fuzz_log" 2>&1 &
fuzz_pid=$!
trap 'kill -- "-$fuzz_pid" 2>/dev/null || true; rm -f "$fuzz_log"' EXIT
cmake --build --preset asan
step_done "asan build"
echo "=== asan tests"
tests_status=0
ctest --preset asan || tests_status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
echo "=== fuzzing"
cat "$fuzz_log"
if [ "$tests_status" -ne 0 ] || [ "$fuzz_status" -ne 0 ]; then
    echo "=== asan tests: exit $tests_status, fuzzing: exit $fuzz_status" >&2
    exit 1
fi
step_done "asan tests and fuzzing"
echo "=== all checks and tests passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
