#!/usr/bin/env bash
# Starts Merkbox on a virtual X display with a small window manager, so that window titles
# show, and saves a PNG of the screen: tools/screenshot.sh [OUT.png]. The program starts in an
# empty temporary folder, so it shows its first start.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
out="$(realpath -m "${1:-$root/docs/start.png}")"

"$here/install-deps.sh"
(cd "$root" && cmake --preset dev >/dev/null &&
    cmake --build --preset dev --target merkbox merkbox_grab_screen)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$out")"
cd "$work"
xvfb-run -a -s "-screen 0 720x480x24" bash -c "
    openbox >/dev/null 2>&1 &
    sleep 1
    '$root/build/dev/src/merkbox' >/dev/null 2>&1 &
    sleep 3
    '$root/build/dev/tools/screenshot/merkbox_grab_screen' '$out'
    kill %2 %1 2>/dev/null || true
"
echo "Saved $out"
