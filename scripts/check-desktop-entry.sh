#!/usr/bin/env bash
# Checks the Linux desktop integration as a desktop reads it: the desktop entry is valid and
# opens a file (Exec=korvelo %f) of the project type it names, and the shared-mime-info file
# maps *.kvo (any case) to that type. Exits 77 (skipped) where the tools are missing.
#   scripts/check-desktop-entry.sh
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in desktop-file-validate update-mime-database; do
    command -v "$tool" >/dev/null || { echo "check-desktop-entry: $tool not found"; exit 77; }
done
fail() { echo "check-desktop-entry: $*" >&2; exit 1; }
entry=packaging/korvelo.desktop
type=application/x-korvelo-project

desktop-file-validate "$entry" || fail "$entry is not valid"
grep -qx 'Exec=korvelo %f' "$entry" || fail "$entry does not open a file: $(grep '^Exec=' "$entry")"
grep -qx "MimeType=$type;" "$entry" || fail "$entry does not name $type"

database=$(mktemp -d)
trap 'rm -rf "$database"' EXIT
mkdir -p "$database/packages"
cp packaging/korvelo-mime.xml "$database/packages/korvelo.xml"
update-mime-database "$database" >/dev/null 2>&1 || fail "update-mime-database refused packaging/korvelo-mime.xml"
grep -qx "50:$type:\*.kvo" "$database/globs2" || fail "*.kvo is not $type: $(cat "$database/globs2")"
grep -q "^$type\$" "$database/types" || fail "$type is not a type"
echo "check-desktop-entry: $entry and $type are valid"
