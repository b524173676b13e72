#!/usr/bin/env bash
# Installs what is missing, builds Merkbox and starts it in the current directory, where its
# store "Merkbox.mdb" lives.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

"$here/install-deps.sh"
(cd "$root" && cmake --preset dev >/dev/null && cmake --build --preset dev --target merkbox)
exec "$root/build/dev/src/merkbox" "$@"
