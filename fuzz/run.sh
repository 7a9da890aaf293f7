#!/usr/bin/env bash
# Builds the form-loader, PCX, PCL page and key-decoder fuzz targets with clang (libFuzzer, ASan,
# UBSan) in its own build directory and runs them for a bounded time; a crash fails the run.
# Usage: fuzz/run.sh [build-dir] ; FUZZ_SECONDS sets the form loader's time
# (default 60), PCX_FUZZ_SECONDS the PCX reader's (default 15), PCL_FUZZ_SECONDS
# the PCL page interpreter's (default 15), KEY_FUZZ_SECONDS the key decoder's
# (default 20).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
pcx_seconds="${PCX_FUZZ_SECONDS:-15}"
pcl_seconds="${PCL_FUZZ_SECONDS:-15}"
key_seconds="${KEY_FUZZ_SECONDS:-20}"

mkdir -p "$build"
log="$build/fuzz-build.log"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
         -DCOBALT_SANITIZE=ON -DCOBALT_TESTS=OFF -DCOBALT_FUZZ=ON \
         -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link &&
       cmake --build "$build" -j"$(nproc)" --target form_loader_fuzz pcx_fuzz pcl_page_fuzz key_decoder_fuzz; } >"$log" 2>&1; then
  cat "$log"
  echo "fuzz/run.sh: building the fuzz targets failed" >&2
  exit 1
fi

# Runs one fuzz target for `seconds` over its corpus in the build directory,
# seeded from a source folder when one is named ("" for none).
fuzz() {
  local target=$1 corpus=$2 seeds=$3 seconds=$4 max_len=$5 prefix=$6
  mkdir -p "$build/$corpus"
  if [ -n "$seeds" ]; then cp "$root/fuzz/$seeds"/* "$build/$corpus"/; fi
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -artifact_prefix="$build/$prefix" -print_final_stats=1 "$build/$corpus"
}

fuzz form_loader_fuzz form_loader_corpus seeds "$seconds" 40000 ""
fuzz pcx_fuzz pcx_corpus "" "$pcx_seconds" 20000 pcx-
fuzz pcl_page_fuzz pcl_page_corpus pcl_seeds "$pcl_seconds" 20000 pcl-
fuzz key_decoder_fuzz key_decoder_corpus key_seeds "$key_seconds" 4096 key-
