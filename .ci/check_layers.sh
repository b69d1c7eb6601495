#!/usr/bin/env bash
# Fails when a product source includes a header of a folder it may not use.
# The allowed edges are the "uses:" list of docs/architecture.md; headers of
# the platform stand-ins (<windows.h>, <d3d9.h>, ...) count as their folder.
set -euo pipefail
cd "$(dirname "$0")/.."
doc=docs/architecture.md

declare -A uses=()
while IFS=$'\t' read -r folder list; do
  uses[$folder]=" $(echo "$list" | tr -d '`') "
done < <(sed -n 's/^- `\([a-z0-9_/]*\)` uses: *\(.*\)$/\1\t\2/p' "$doc")
[ ${#uses[@]} -gt 0 ] || { echo "check_layers: no \"uses:\" list in $doc" >&2; exit 1; }

# Header name -> stand-in folder, from the stand-ins' include folders.
declare -A platformHeader=()
for folder in platform/*/; do
  folder=${folder%/}
  [ -d "$folder/include" ] || continue
  for header in "$folder"/include/*.h; do platformHeader[$(basename "$header")]=$folder; done
done

failures=0
# fail FILE:LINE FOLDER USED
fail() {
  echo "$1: $2 includes a header of $3; $2 may use:${uses[$2]}" >&2
  failures=$((failures + 1))
}

for folder in "${!uses[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' file; do
    while IFS=: read -r line text; do
      target=$(echo "$text" | sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\(["<][^">]*[">]\).*/\1/p')
      [ -n "$target" ] || continue
      name=${target:1:${#target}-2}
      used=""
      case "$target" in
        \"../*|\"*/../*) fail "$file:$line" "$folder" "a parent folder ($name)"; continue ;;
        \"*/*)
          first=${name%%/*}
          if [ "$first" = platform ]; then rest=${name#platform/}; used="platform/${rest%%/*}"; else used=$first; fi
          # Only folders of the list are layers; anything else is not ours to judge.
          [ -n "${uses[$used]+x}" ] || used=""
          ;;
        \<*) used=${platformHeader[$name]:-} ;;
      esac
      [ -n "$used" ] || continue
      [ "$used" = "$folder" ] && continue
      case "${uses[$folder]}" in *" $used "*) ;; *) fail "$file:$line" "$folder" "$used" ;; esac
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
  done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' -o -name '*.in' \) -print0)
done

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures include(s) across a forbidden edge (docs/architecture.md lists the allowed ones)" >&2
  exit 1
fi
echo "check_layers: every product include follows docs/architecture.md"
