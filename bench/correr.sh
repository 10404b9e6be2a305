#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmark in one command: a Release build in build-bench/, a tree of MEGABYTES
# (default 1000: ~11,500 setup files, ~700 MiB of setup text) under /tmp, the whole-search
# comparison with REPETICIONES runs (default 7), warm and then cold, then the
# micro-benchmarks.
#   bash bench/correr.sh [MEGABYTES] [REPETICIONES]
set -euo pipefail
cd "$(dirname "$0")/.."
megas=${1:-1000}
repeticiones=${2:-7}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build-bench quelvar_generar quelvar_bench quelvar_bench_explicar quelvar_bench_equipo \
    quelvar_bench_arranque quelvar_bench_comprimidos quelvar_micro >/dev/null
destino=/tmp/quelvar-arbol-$megas
[[ -d $destino/arbol ]] || build-bench/bench/quelvar_generar "$destino" "$megas"
echo "Máquina: $(nproc) núcleos, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
build-bench/bench/quelvar_bench "$destino" "$repeticiones"
# --explicar against a plain search of the same tree, warm, in turn.
build-bench/bench/quelvar_bench_explicar "$destino" "$repeticiones"
# Every device in one walk (this computer's, and 200 from the tree) against one --explicar.
build-bench/bench/quelvar_bench_equipo "$destino" "$repeticiones"
# quelvar-cli's start-up and warm search against quelvar's and rg's, whole processes.
build-bench/bench/quelvar_bench_arranque "$destino" "$repeticiones"
# Inside packs made from the tree (zips and solid 7z, per vendor and whole; kept in
# /tmp/quelvar-paquetes-bench for the next run) against ugrep -z, unpacking then rg,
# libarchive alone and bsdtar; the peak memory of a 300 MB entry and of fifteen -mx9 packs.
build-bench/bench/quelvar_bench_comprimidos "$destino" "$repeticiones" \
    --paquetes=/tmp/quelvar-paquetes-bench
# The same with the page cache dropped before every timed run (root only; otherwise it
# says so and goes on).
build-bench/bench/quelvar_bench "$destino" "$repeticiones" --frio
build-bench/bench/quelvar_micro --benchmark_min_time=0.5
echo "El árbol queda en $destino (bórrelo con rm -rf $destino)."
