#!/usr/bin/env bash
# Builds the Merkbox .deb into build/package/ and, with --install, installs it with apt-get from
# a folder outside the source tree (through sudo when you are not root) and starts the installed
# program from its desktop entry's command on a virtual display, saving
# docs/screenshots/installed.png.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

if [ "${1:-}" = "--install" ]; then
    # The virtual display and its window manager come with the test packages.
    "$here/install-deps.sh" --test
else
    "$here/install-deps.sh"
fi
build="$root/build/package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMERKBOX_BUILD_TESTS=OFF -DMERKBOX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target merkbox merkbox_manual merkbox_grab_screen
(cd "$build" && cpack >/dev/null)
deb="$(ls "$build"/merkbox_*.deb)"
echo "Built $deb"

[ "${1:-}" = "--install" ] || exit 0
elsewhere="$(mktemp -d)"
trap 'rm -rf "$elsewhere"' EXIT
cp "$deb" "$elsewhere/"
(cd "$elsewhere" && "$here/as-root.sh" apt-get install -y -qq "./$(basename "$deb")")
command="$(sed -n 's/^Exec=//p' /usr/share/applications/merkbox.desktop)"
home="$(mktemp -d)"
HOME="$home" xvfb-run -a -s "-screen 0 720x520x24" bash -c "
    openbox >/dev/null 2>&1 &
    sleep 1
    $command >/dev/null 2>&1 &
    sleep 3
    '$build/tools/screenshot/merkbox_grab_screen' '$root/docs/screenshots/installed.png'
    kill %2 %1 2>/dev/null || true
"
ls -l "$home/.local/share/merkbox"
rm -rf "$home"
echo "Saved docs/screenshots/installed.png"
