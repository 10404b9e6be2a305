#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Smoke run of the whole-search benchmark: a small generated tree (a few MB), every
# correctness check, one repetition. Fails when a check fails; no timing is asserted.
#   bash bench/humo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dir=$(mktemp -d /tmp/quelvar-humo.XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$build/bench/quelvar_generar" "$dir" 4 7
# A check over an empty tree would pass: there must be files to find.
[[ -s "$dir/manifiesto.txt" ]] || { echo "humo: sin manifiesto" >&2; exit 1; }
[[ -n "$(find "$dir/arbol" -iname '*.inf' -print -quit)" ]] ||
    { echo "humo: el árbol generado no tiene archivos .inf" >&2; exit 1; }
"$build/bench/quelvar_bench" "$dir" 1
# --explicar's checks on the same tree (what it lists), one repetition.
"$build/bench/quelvar_bench_explicar" "$dir" 1
# The packs' benchmark: its checks on packs made from the same tree (a 16 MB entry for the
# memory case), once; a peer that is not installed (ugrep, unzip, bsdtar) is left out.
"$build/bench/quelvar_bench_comprimidos" "$dir" 1 --entrada=16 --paquetes="$dir/paquetes"
