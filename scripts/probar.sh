#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Set-up, build and run the whole test suite (widgets offscreen), the Debian package and its
# checks, then the same suite under the sanitizers, the engine's tests under
# ThreadSanitizer and the fuzz target for a minute. Fails when any of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/preparar.sh
export QT_QPA_PLATFORM=offscreen
registro=$(mktemp /tmp/quelvar-probar.XXXXXX)
trap 'rm -f "$registro"' EXIT
ctest --test-dir build --output-on-failure --parallel "$(nproc)" | tee -a "$registro"
# The Debian package: lintian (an error fails), AppStream, the desktop entry, and the
# unpacked program's --version.
bash scripts/paquete.sh build
# The whole-search benchmark once on a small tree: its checks must pass (no timing).
bash bench/humo.sh build
# Peak memory of a search: sparse one-line files of 4 GiB and 1.5 GB, Detener inside a 64 GiB
# line, and trees of many files (bounds checked).
build/bench/quelvar_memoria
bash scripts/sanitizadores.sh | tee -a "$registro"
# The engine's tests again under ThreadSanitizer, the workers' stress test among them.
bash scripts/hilos.sh | tee -a "$registro"
bash fuzz/run.sh 60
# Every source file carries its licence's SPDX line.
bash scripts/spdx.sh --comprobar

# One closing line for every run of the suite (every step above has already passed).
read -r total fallidas < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' \
    "$registro" | awk '{t += $1; f += $2} END {print t + 0, f + 0}')
echo "quelvar: $((total - fallidas)) passed, $fallidas failed"
