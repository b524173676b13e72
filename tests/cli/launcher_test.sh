#!/usr/bin/env bash
# The installed command as a user calls it from a folder of their own: the store goes to the
# data folder, the files named on the command line are the caller's, and messages name them in
# full. Argument: the launcher, configured for the program of this build.
set -euo pipefail
launcher="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_DATA_HOME MERKBOX_DB_PASSWORD
mkdir -p "$HOME" "$work/Downloads"
cd "$work/Downloads"
printf 'name,url,username,password\nBank,,DE00 1234,4711\n' >x.csv

fail() {
    echo "FAILED: $1" >&2
    exit 1
}

printf 'Neu12345\nNeu12345\n' | sh "$launcher" --import ./x.csv >out.txt 2>err.txt ||
    fail "the import ended with $? ($(cat err.txt))"
grep -q '^1 Eintrag hinzugefügt' out.txt || fail "the import said: $(cat out.txt err.txt)"
[ -f "$HOME/.local/share/merkbox/Merkbox.mdb" ] || fail "no store in the data folder"
[ ! -e Merkbox.mdb ] || fail "a store in the caller's folder"

printf 'Neu12345\n' | sh "$launcher" --export ./out.csv 2>err.txt || fail "the export ended with $?"
grep -q ',Bank,DE00 1234,4711,' out.csv || fail "the export wrote: $(cat out.csv)"
grep -qF "„$work/Downloads/out.csv“" err.txt || fail "the export named: $(cat err.txt)"
[ ! -e "$HOME/.local/share/merkbox/out.csv" ] || fail "the export went to the data folder"
[ "$(stat -c %a out.csv)" = 600 ] || fail "the export is readable by others"
echo "1 passed, 0 failed"
