#!/usr/bin/env bash
# Set-up, build and run the whole test suite (widgets offscreen), then the same suite under
# the sanitizers and the fuzz target for a minute. Fails when any of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/preparar.sh
export QT_QPA_PLATFORM=offscreen
registro=$(mktemp /tmp/quelvar-probar.XXXXXX)
trap 'rm -f "$registro"' EXIT
ctest --test-dir build --output-on-failure --parallel "$(nproc)" | tee -a "$registro"
# The whole-search benchmark once on a small tree: its checks must pass (no timing).
bash bench/humo.sh build
# Peak memory of a search: a 200 MB one-line file, and trees of many files (bounds checked).
build/bench/quelvar_memoria
bash scripts/sanitizadores.sh | tee -a "$registro"
bash fuzz/run.sh 60

# One closing line for both runs of the suite (every step above has already passed).
read -r total fallidas < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' \
    "$registro" | awk '{t += $1; f += $2} END {print t + 0, f + 0}')
echo "quelvar: $((total - fallidas)) passed, $fallidas failed"
