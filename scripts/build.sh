#!/usr/bin/env bash
# Configures and builds Quillframe Maker in ./build (or $QFM_BUILD_DIR).
# With target names (e.g. "qfm") it builds only those and what they need;
# without, everything: the program, its tests and its benchmarks.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QFM_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
