#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every test twice: in the
# CI build (warnings are errors), whose compile commands the bug-finding checks of .clang-tidy
# use as well, and in the AddressSanitizer and UndefinedBehaviorSanitizer build; between the two
# it fuzzes the store for a bounded run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
cd "$root"

"$here/install-deps.sh" --test
echo "=== formatting"
"$here/check-format.sh"

build_preset() {
    echo "=== $1 build"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}
test_preset() {
    echo "=== $1 tests"
    ctest --preset "$1"
}

build_preset ci
echo "=== clang-tidy"
"$here/tidy.sh"
test_preset ci
# Hostile store files, verifiers and sealed values: a bounded, repeatable fuzz run.
"$here/fuzz.sh" --ci
build_preset asan
test_preset asan
echo "=== all checks and tests passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
