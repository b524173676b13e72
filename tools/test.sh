#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the CI build (warnings
# are errors) and in the AddressSanitizer and UndefinedBehaviorSanitizer build; between the two
# it fuzzes the store for a bounded run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
cd "$root"

"$here/install-deps.sh" --test
run_preset() {
    echo "=== $1 build"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
    echo "=== $1 tests"
    ctest --preset "$1"
}

run_preset ci
# Hostile store files, verifiers and sealed values: a bounded, repeatable fuzz run.
"$here/fuzz.sh" --ci
run_preset asan
