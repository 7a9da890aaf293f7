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

corpus="$build/form_loader_corpus"
mkdir -p "$corpus"
cp "$root"/fuzz/seeds/* "$corpus"/
"$build/fuzz/form_loader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=40000 -artifact_prefix="$build/" -print_final_stats=1 "$corpus"

pcx_corpus="$build/pcx_corpus"
mkdir -p "$pcx_corpus"
"$build/fuzz/pcx_fuzz" -max_total_time="$pcx_seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=20000 -artifact_prefix="$build/pcx-" -print_final_stats=1 "$pcx_corpus"

pcl_corpus="$build/pcl_page_corpus"
mkdir -p "$pcl_corpus"
cp "$root"/fuzz/pcl_seeds/* "$pcl_corpus"/
"$build/fuzz/pcl_page_fuzz" -max_total_time="$pcl_seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=20000 -artifact_prefix="$build/pcl-" -print_final_stats=1 "$pcl_corpus"

key_corpus="$build/key_decoder_corpus"
mkdir -p "$key_corpus"
cp "$root"/fuzz/key_seeds/* "$key_corpus"/
"$build/fuzz/key_decoder_fuzz" -max_total_time="$key_seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -artifact_prefix="$build/key-" -print_final_stats=1 "$key_corpus"
