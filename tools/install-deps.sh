#!/usr/bin/env bash
# Installs the Debian packages that are not installed yet: those for building and running
# Merkbox (packages.txt), and with --test also those for testing it (packages-test.txt).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

lists=("$here/packages.txt")
case "${1:-}" in
    '') ;;
    --test) lists+=("$here/packages-test.txt") ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

missing=()
while read -r package; do
    case "$package" in ''|'#'*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done < <(cat "${lists[@]}")
# npm fetches SQLCipher's source once. Debian's package provides it on a fresh machine; where an
# npm is there already (a Node.js from elsewhere, whose package conflicts with Debian's npm), that
# one is used.
if ! command -v npm >/dev/null; then
    missing+=(npm)
fi

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
"$here/as-root.sh" apt-get update -qq
"$here/as-root.sh" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
