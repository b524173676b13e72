#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the CI build (warnings
# are errors) and in the AddressSanitizer and UndefinedBehaviorSanitizer build; then fuzzes the
# store for a bounded run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
cd "$root"

"$here/install-deps.sh"
for preset in ci asan; do
    echo "=== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    echo "=== $preset tests"
    ctest --preset "$preset"
done
# Hostile store files, verifiers and sealed values: a bounded, repeatable fuzz run.
"$here/fuzz.sh" --ci
