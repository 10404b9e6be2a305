#!/usr/bin/env bash
# Set-up, build and run the whole test suite (widgets offscreen), then the same suite under
# the sanitizers and the fuzz target for a minute. Fails when any of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/preparar.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
# The whole-search benchmark once on a small tree: its checks must pass (no timing).
bash bench/humo.sh build
# Peak memory of a search: a 200 MB one-line file, and trees of many files (bounds checked).
build/bench/quelvar_memoria
bash scripts/sanitizadores.sh
bash fuzz/run.sh 60
