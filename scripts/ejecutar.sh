#!/usr/bin/env bash
# Set-up, build and start quelvar.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/preparar.sh
exec ./build/app/quelvar "$@"
