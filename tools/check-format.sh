#!/usr/bin/env bash
# Fails when a tracked C++ file is not formatted as the repository's .clang-format says, and
# shows where. Format a file with `clang-format -i FILE`.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
