#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Set-up, build and start quelvar.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/preparar.sh
exec ./build/app/quelvar "$@"
