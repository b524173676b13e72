#!/usr/bin/env bash
# Takes the README's pictures: runs a tour through every window of Merkbox on a virtual X
# display with a small window manager, so that window titles show, and saves a PNG of the
# screen at each stop. tools/screenshot.sh [SCALE] writes docs/screenshots/ (at SCALE 1) or
# docs/screenshots/SCALEx/, with SCALE a whole number such as 2 for 200 %.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
scale="${1:-1}"
out="$root/docs/screenshots"
[ "$scale" = 1 ] || out="$out/${scale}x"

"$here/install-deps.sh" --test
(cd "$root" && cmake --preset dev >/dev/null &&
    cmake --build --preset dev --target merkbox_screenshot_tour)

width=$((720 * scale))
height=$((520 * scale))
QT_SCALE_FACTOR="$scale" xvfb-run -a -s "-screen 0 ${width}x${height}x24" bash -c "
    openbox >/dev/null 2>&1 &
    sleep 1
    '$root/build/dev/tools/screenshot/merkbox_screenshot_tour' '$out'
    status=\$?
    kill %1 2>/dev/null || true
    exit \$status
"
echo "Saved the pictures in $out"
