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
build_preset asan
# Hostile store files, verifiers and sealed values: a bounded, repeatable fuzz run. The fuzzer
# keeps one core busy; it runs beside the sanitizer tests, which leave the cores idle while they
# wait, and its report follows theirs.
echo "=== asan tests, with fuzzing beside them"
fuzz_log="$(mktemp)"
trap 'rm -f "$fuzz_log"' EXIT
MERKBOX_FUZZER_BUILT=1 "$here/fuzz.sh" --ci >"$fuzz_log" 2>&1 &
fuzz_pid=$!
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
