#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Set-up, build and start quelvar. Without arguments and without a display, the program
# itself says so in one line and exits with status 2.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/preparar.sh
exec ./build/app/quelvar "$@"
