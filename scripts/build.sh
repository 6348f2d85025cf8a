#!/usr/bin/env bash
# Configures and builds into build/: the targets named as arguments, or
# everything (program, tests, benchmarks) when none is named.
#
#   scripts/build.sh               everything
#   scripts/build.sh Quelmar2023   the program alone
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { printf 'build: error: %s\n' "$*" >&2; exit 1; }

targets=()
for t in "$@"; do targets+=(--target "$t"); done

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null \
  || fail "configuring failed (cmake -S . -B build); CMake's messages are above"
cmake --build build --parallel "$(nproc)" "${targets[@]}" \
  || fail "building ${*:-everything} failed; the compiler's messages are above"
