#!/usr/bin/env bash
# Runs the bug-finding checks of .clang-tidy over the program's sources in src/, with the compile
# commands of the ci build, one file per core at a time; fails on any finding. Needs a configured
# ci build (cmake --preset ci).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
run-clang-tidy -p "$root/build/ci" -j "$(nproc)" -quiet "$root/src/"
