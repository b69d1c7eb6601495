#!/usr/bin/env bash
# The lint gates: every C++ source formatted as .clang-format says, and
# clang-tidy (.clang-tidy: bugprone and performance checks, functions of at
# most 120 lines) clean over the product, the command-line library and the
# tools, read from the compile commands of an existing build folder.
# .ci/lint.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "lint: every C++ source is formatted"

if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: $build/compile_commands.json is missing; build first (./run.sh test)" >&2
  exit 1
fi
folders='cpu|pixel|imagefile|filter|device|texture|records|raster|plugin|host|tools|cmdline'
log=$(mktemp)
if ! run-clang-tidy -quiet -p "$build" -j "$(nproc)" "^$PWD/($folders)/" >"$log" 2>&1; then
  grep -E "(warning|error):" "$log" | sort -u >&2 || cat "$log" >&2
  rm -f "$log"
  echo "lint: clang-tidy found the faults above (.clang-tidy lists the checks)" >&2
  exit 1
fi
rm -f "$log"
echo "lint: clang-tidy finds nothing in the product and the tools"
