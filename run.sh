#!/usr/bin/env bash
# One entry point for building, running the demo, testing and benchmarking.
# Each command installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")"

JOBS=${JOBS:-$(nproc)}
BASE_PACKAGES="build-essential cmake pkg-config ccache libpng-dev libjpeg62-turbo-dev zlib1g-dev libgtest-dev googletest libbenchmark-dev libstb-dev libsquish-dev libcli11-dev nlohmann-json3-dev python3 python3-pil"
M32_PACKAGES="g++-multilib qemu-user libpng-dev:i386 libjpeg62-turbo-dev:i386 zlib1g-dev:i386"
FUZZ_PACKAGES="clang libclang-rt-14-dev"
LINT_PACKAGES="clang-format clang-tidy"

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# ensure_packages PKG...: installs whatever of PKG is not installed yet.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "run.sh: installing ${missing[*]}" >&2
  if printf '%s\n' "${missing[@]}" | grep -q ':i386'; then
    dpkg --print-foreign-architectures | grep -qx i386 || sudo_if_needed dpkg --add-architecture i386
  fi
  sudo_if_needed apt-get update -qq
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# configure DIR [CMAKE ARGS...]: configures DIR once.
# Objects are shared through ccache between build folders and clones of the
# repository (paths are taken relative to the repository's root).
configure() {
  local dir=$1; shift
  local launcher=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${launcher[@]}" "$@" >/dev/null
  fi
}

# build DIR [CMAKE ARGS...]: configures (once) and builds everything in DIR.
build() {
  configure "$@"
  cmake --build "$1" -j "$JOBS"
}

# The libFuzzer targets, built with clang into build-fuzz/.
build_fuzz() {
  configure build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMORVELAN_FUZZ=ON \
    -DMORVELAN_TESTS=OFF -DMORVELAN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build-fuzz -j "$JOBS" --target fuzz_targets
}

cmd=${1:-help}
shift || true
case "$cmd" in
  demo)
    ensure_packages $BASE_PACKAGES
    build build
    mkdir -p out
    ./build/host/zothost --out out "$@"
    ;;
  test)
    ensure_packages $BASE_PACKAGES
    .ci/check_layers.sh
    # CI (MORVELAN_CI=1) builds with warnings as errors; MORVELAN_REQUIRE_CORPUS=ON
    # (CI) makes a missing ../shared/corpus stop the configure instead of
    # leaving its test cases skipped.
    options=(-DMORVELAN_REQUIRE_CORPUS=${MORVELAN_REQUIRE_CORPUS:-OFF})
    [ -n "${MORVELAN_CI:-}" ] && options+=(-DMORVELAN_WERROR=ON)
    if [ -f build/CMakeCache.txt ]; then cmake -S . -B build "${options[@]}" >/dev/null; fi
    build build "${options[@]}"
    (cd build && ctest --output-on-failure -j "$JOBS" "$@")
    ;;
  lint)
    # Formatting and clang-tidy over the build folder's compile commands.
    ensure_packages $BASE_PACKAGES $LINT_PACKAGES
    build build
    .ci/lint.sh build
    ;;
  bench)
    ensure_packages $BASE_PACKAGES
    build build -DCMAKE_BUILD_TYPE=Release
    for b in $(find build/bench -type f -executable -name 'bench_*' | sort); do
      echo "== $b"; "$b" "$@"
    done
    ;;
  test32)
    # The host's ABI: a 32-bit build whose record and plug-in tests run under qemu.
    ensure_packages $BASE_PACKAGES $M32_PACKAGES
    build build-m32 -DCMAKE_TOOLCHAIN_FILE=cmake/m32.cmake -DMORVELAN_BENCH=OFF
    (cd build-m32 && ctest --output-on-failure -j "$JOBS" -L m32 "$@")
    # The 32-bit and the 64-bit build draw the demo's frames byte for byte alike.
    build build
    frames=$(mktemp -d)
    ./build/host/zothost --out "$frames/64" >/dev/null
    qemu-i386 -L / ./build-m32/host/zothost --out "$frames/32" >/dev/null
    if ! diff -r "$frames/64" "$frames/32" >/dev/null; then
      echo "test32: the 32-bit demo frames differ from the 64-bit ones" >&2
      rm -rf "$frames"
      exit 1
    fi
    echo "test32: the 32-bit demo frames equal the 64-bit ones"
    rm -rf "$frames"
    ;;
  sanitize)
    ensure_packages $BASE_PACKAGES
    build build-asan -DMORVELAN_SANITIZE=ON -DMORVELAN_BENCH=OFF -DMORVELAN_TEST_PROGRAMS=ON -DCMAKE_BUILD_TYPE=Debug
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS" "$@")
    ;;
  fuzz-merge)
    # run.sh fuzz-merge [SECONDS per target]: grows the kept corpora (fuzz/*/NAME.corpus); not in CI.
    ensure_packages $BASE_PACKAGES $FUZZ_PACKAGES
    build_fuzz
    fuzz/merge_corpora.sh build-fuzz "${1:-300}"
    ;;
  fuzz)
    # run.sh fuzz [SECONDS per target]
    ensure_packages $BASE_PACKAGES $FUZZ_PACKAGES
    build_fuzz
    secs=${1:-60}
    for f in $(find build-fuzz/fuzz -type f -executable -name 'fuzz_*' | sort); do
      name=$(basename "$f")
      # Inputs of earlier findings (tests/fuzz/NAME without the fuzz_ prefix) replay first.
      regressions="tests/fuzz/${name#fuzz_}"
      if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
        echo "== $name: replaying $regressions"
        "$f" -rss_limit_mb=2048 -timeout=10 "$regressions"/*
      fi
      mkdir -p "build-fuzz/corpus-$name"
      # Beside a target's sources: NAME.dict, a libFuzzer dictionary, and
      # NAME.seeds, seed folders one per line (default: the shared corpus).
      seeds=(../shared/corpus)
      seedList=$(ls fuzz/*/"${name#fuzz_}".seeds 2>/dev/null | head -n 1 || true)
      [ -n "$seedList" ] && mapfile -t seeds < <(grep -v '^#' "$seedList" | grep .)
      dict=()
      dictFile=$(ls fuzz/*/"${name#fuzz_}".dict 2>/dev/null | head -n 1 || true)
      [ -n "$dictFile" ] && dict=(-dict="$dictFile")
      # NAME.corpus: the inputs kept from long runs (./run.sh fuzz-merge).
      kept=()
      keptDir=$(ls -d fuzz/*/"${name#fuzz_}".corpus 2>/dev/null | head -n 1 || true)
      [ -n "$keptDir" ] && kept=("$keptDir")
      echo "== $name for ${secs}s"
      "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "${dict[@]}" "build-fuzz/corpus-$name" \
        "${kept[@]}" "${seeds[@]}"
    done
    ;;
  soak)
    # run.sh soak [--frames N] [--loss-every N] [--texture-every N] [--margin-kb N]: minutes, not in CI.
    ensure_packages $BASE_PACKAGES
    build build
    ./build/tests/soak/soak "$@"
    ;;
  *)
    echo "usage: ./run.sh demo|test|lint|bench|test32|sanitize|fuzz|fuzz-merge|soak [args]" >&2
    exit 2
    ;;
esac
