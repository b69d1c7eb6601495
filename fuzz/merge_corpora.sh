#!/usr/bin/env bash
# Grows the kept corpus of every fuzz target: runs each target for SECONDS
# from its kept corpus and seeds, merges the result with -merge=1 into the
# smallest set that keeps the coverage, drops any file that is a copy of a
# ../shared/corpus file, and keeps at most MAX_FILES files and MAX_BYTES
# bytes (the smallest inputs first) in fuzz/<folder>/<name>.corpus/.
# fuzz/merge_corpora.sh BUILD_DIR [SECONDS]   (run through ./run.sh fuzz-merge)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
secs=${2:-300}
MAX_FILES=${MAX_FILES:-200}
MAX_BYTES=${MAX_BYTES:-1048576}

# Checksums of the shared corpus, which the seeds already bring.
shared=$(mktemp)
trap 'rm -f "$shared"' EXIT
find ../shared/corpus -type f -print0 2>/dev/null | xargs -0 -r sha1sum | cut -d' ' -f1 | sort -u >"$shared"

for f in $(find "$build/fuzz" -type f -executable -name 'fuzz_*' | sort); do
  name=$(basename "$f")
  short=${name#fuzz_}
  folder=$(dirname "$(ls fuzz/*/"$name".cpp | head -n 1)")
  kept="$folder/$short.corpus"
  work="$build/grow-$name"
  merged="$build/merged-$name"
  rm -rf "$work" "$merged"
  mkdir -p "$work" "$merged" "$kept"

  seeds=(../shared/corpus)
  seedList="$folder/$short.seeds"
  [ -f "$seedList" ] && mapfile -t seeds < <(grep -v '^#' "$seedList" | grep . || true)
  dict=()
  [ -f "$folder/$short.dict" ] && dict=(-dict="$folder/$short.dict")

  echo "== $name: growing for ${secs}s"
  "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "${dict[@]}" \
    "$work" "$kept" "${seeds[@]}" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' || true
  "$f" -merge=1 -rss_limit_mb=2048 -timeout=10 "$merged" "$kept" "$work" 2>&1 | grep -E 'MERGE-OUTER: [0-9]+ new files' || true

  # No copies of shared files; then the smallest inputs within the bounds.
  for file in "$merged"/*; do
    [ -f "$file" ] || continue
    grep -qx "$(sha1sum "$file" | cut -d' ' -f1)" "$shared" && rm -f "$file"
  done
  rm -rf "${kept:?}"/*
  total=0
  count=0
  while read -r size file; do
    [ $count -lt "$MAX_FILES" ] || break
    [ $((total + size)) -le "$MAX_BYTES" ] || break
    cp "$file" "$kept/"
    total=$((total + size)); count=$((count + 1))
  done < <(find "$merged" -type f -printf '%s %p\n' | sort -n)
  echo "== $name: $count files, $total bytes kept in $kept"
  rm -rf "$work" "$merged"
done
