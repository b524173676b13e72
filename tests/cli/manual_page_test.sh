#!/usr/bin/env bash
# The manual page renders as man renders it, without a warning, and names every option that
# --help names. Arguments: the page (gzipped) and the program.
set -euo pipefail
page="$1"
program="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
zcat "$page" >"$work/merkbox.1"
# Plain text, and the minus sign groff makes of "\-" taken as the hyphen man shows.
groff -man -Tutf8 -ww -P-cbou "$work/merkbox.1" 2>"$work/warnings.txt" | sed "s/−/-/g" >"$work/page.txt"
if [ -s "$work/warnings.txt" ]; then
    echo "FAILED: groff warns:" >&2
    cat "$work/warnings.txt" >&2
    exit 1
fi
# Each option as --help lists it, found in the rendered page.
"$program" --help | grep -oE -- '--[a-z]+' | sort -u | while read -r option; do
    grep -qF -- "$option" "$work/page.txt" || {
        echo "FAILED: the page lacks $option" >&2
        exit 1
    }
done
for setting in MERKBOX_DB_PASSWORD MERKBOX_LOCK_MINUTES; do
    grep -qF "$setting" "$work/page.txt" || { echo "FAILED: no $setting" >&2; exit 1; }
done
echo "1 passed, 0 failed"
