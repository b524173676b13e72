#!/usr/bin/env bash
# Installs what building and running need, builds Merkbox alone (no tests, no benchmarks) and
# starts it in the current directory, where its store "Merkbox.mdb" lives.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

"$here/install-deps.sh"
(cd "$root" && cmake --preset run >/dev/null && cmake --build --preset run --target merkbox)
exec "$root/build/run/src/merkbox" "$@"
