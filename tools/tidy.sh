#!/usr/bin/env bash
# Runs the bug-finding checks of .clang-tidy over the program's sources in src/, with the compile
# commands of the ci build, one file per core at a time; fails on any finding. Needs a built ci
# build (cmake --build --preset ci), whose dependency records name every header a file reads.
#
# A file that passed is remembered under a hash of everything its result depends on: clang-tidy's
# version, .clang-tidy, the file's compile command and the content of the file and of every header
# it reads (paths of the checkout taken relative to it, so that clones share the record). Such a
# file is not checked again until one of them changes. The records are kept in
# ~/.cache/merkbox/tidy (MERKBOX_TIDY_CACHE elsewhere; MERKBOX_TIDY_CACHE=off checks every file).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/ci"
cache="${MERKBOX_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/merkbox/tidy}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

common="$({ clang-tidy --version; cat "$root/.clang-tidy"; } | sha256sum | cut -d' ' -f1)"

# "file<TAB>object<TAB>command" for every source in src/, from the compile commands.
sed -n -e 's/^  "command": "\(.*\)",$/C\1/p' -e 's/^  "file": "\(.*\)"$/F\1/p' \
    "$build/compile_commands.json" |
    awk -v src="$root/src/" '
        /^C/ { command = substr($0, 2) }
        /^F/ {
            file = substr($0, 2)
            if (index(file, src) == 1 && match(command, / -o [^ ]+/)) {
                object = substr(command, RSTART + 4, RLENGTH - 4)
                printf "%s\t%s\t%s\n", file, object, command
            }
        }' >"$work/sources"

checked=0
remembered=0
: >"$work/todo"
while IFS=$'\t' read -r file object command; do
    deps="$(ninja -C "$build" -t deps "$object" | tail -n +2 | sed -e 's/^ *//' -e '/^$/d')"
    if [ -z "$deps" ] || [ "$cache" = off ]; then
        key=""
    else
        key="$({
            echo "$common"
            echo "${command//$root/@}"
            # shellcheck disable=SC2086 # one header per line, none with blanks
            (cd "$build" && sha256sum $deps) | sed "s|$root|@|"
        } | sha256sum | cut -d' ' -f1)"
    fi
    if [ -n "$key" ] && [ -e "$cache/$key" ]; then
        remembered=$((remembered + 1))
    else
        printf '%s\t%s\n' "$file" "$key" >>"$work/todo"
        checked=$((checked + 1))
    fi
done <"$work/sources"

# Checks one file and remembers it under its key when it passes.
check_one() {
    local file="$1" key="$2" cache="$3" build="$4"
    clang-tidy -p "$build" --quiet "$file" 2>/dev/null || return 1
    if [ -n "$key" ]; then
        mkdir -p "$cache"
        : >"$cache/$key"
    fi
}
export -f check_one

status=0
if [ -s "$work/todo" ]; then
    tr '\t' '\n' <"$work/todo" |
        xargs -d '\n' -n 2 -P "$(nproc)" bash -c 'check_one "$3" "$4" "$1" "$2"' _ \
            "$cache" "$build" || status=$?
fi
echo "clang-tidy: $checked files checked, $remembered passed unchanged before"
exit "$status"
