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
ctest --test-dir build --output-on-failure --no-tests=error --parallel "$(nproc)" | tee -a "$registro"
# The Debian package, hardened, in a fresh folder: lintian (an error or a warning fails),
# its dependencies and hardening, the manual page, AppStream, the desktop entry, the
# unpacked program, and the same bytes from a second run and a second build.
bash scripts/paquete.sh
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
# Three runs of the suite wrote their summary; fewer means one ran nothing.
runs=$(grep -c 'tests passed, [0-9]* tests failed out of' "$registro" || true)
if ((runs != 3 || total == 0)); then
    echo "quelvar: se esperaban 3 resúmenes de ctest con pruebas, hay $runs ($total pruebas)" >&2
    exit 1
fi
echo "quelvar: $((total - fallidas)) passed, $fallidas failed"
