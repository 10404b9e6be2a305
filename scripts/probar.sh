#!/usr/bin/env bash
# Set-up, build and run the whole test suite (widgets offscreen). Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/preparar.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
# The whole-search benchmark once on a small tree: its checks must pass (no timing).
bash bench/humo.sh build
