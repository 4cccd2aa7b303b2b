#!/usr/bin/env bash
# export_list.sh <nm> <map> <library> <entry> <module>...: writes the linker version script <map> for a second
# link of <library>'s objects that exports only its C entry <entry> and the symbols that another module of the
# program (<module>...) either takes from the library or defines too. The first kind is what a library loaded
# later resolves against the app code; the second keeps one copy of an inline function's static data, a
# template's static member or a class's type information for the whole process, as when everything is
# exported. Every other symbol becomes local: the loader then neither reads its name nor looks it up.
set -euo pipefail
nm_program="$1" map="$2" library="$3" entry="$4"
shift 4

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$nm_program" -D --defined-only "$library" | awk '{print $NF}' | sort -u >"$work/defined"
for module in "$@"; do
    "$nm_program" -D "$module" | awk '{print $NF}' | sed 's/@.*//'
done | sort -u >"$work/wanted"

{
    echo "{"
    echo "  global:"
    echo "    $entry;"
    comm -12 "$work/defined" "$work/wanted" | grep -vx "$entry" | sed 's/.*/    &;/'
    echo "  local: *;"
    echo "};"
} >"$work/map"
# The same list leaves the file as it was, so the link that reads it is not redone for nothing.
if ! cmp -s "$work/map" "$map" 2>/dev/null; then
    mv "$work/map" "$map"
fi
