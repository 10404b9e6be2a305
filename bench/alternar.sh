#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole processes timed in turn, so that what the machine's load does to one does it to all:
# every round runs each command once, in the order given; the first round only warms up.
# Prints the load average and each command's median, minimum and maximum, in seconds.
#   bash bench/alternar.sh RONDAS [--frio] 'NOMBRE=ORDEN' ...
# ORDEN may begin with variables (QUELVAR_HILOS=2 build-bench/app/quelvar-cli …). With
# --frio the page cache is dropped before every run (root only).
# Example, worker counts of the command line against ripgrep:
#   bash bench/alternar.sh 5 'rg=rg -i -F -c -g *.[iI][nN][fF] VEN_10C5 /tmp/quelvar-arbol-1000/arbol' \
#       'q2=QUELVAR_HILOS=2 build-bench/app/quelvar-cli /tmp/quelvar-arbol-1000/arbol 10C5 4CEA 082A4514'
set -euo pipefail
set -f # the commands' own patterns are theirs, not the shell's

rondas=${1:?uso: alternar.sh RONDAS [--frio] NOMBRE=ORDEN ...}
shift
frio=0
if [[ ${1:-} == --frio ]]; then
    frio=1
    shift
fi
nombres=()
ordenes=()
for a in "$@"; do
    nombres+=("${a%%=*}")
    ordenes+=("${a#*=}")
done
declare -A tiempos
for ((r = 0; r <= rondas; r++)); do
    for i in "${!ordenes[@]}"; do
        if ((frio)); then
            sync
            echo 3 >/proc/sys/vm/drop_caches
        fi
        inicio=$EPOCHREALTIME
        # Split at blanks, as words of their own (no quoting, no patterns); env puts the
        # variables in front into the command's environment.
        read -ra palabras <<<"${ordenes[$i]}"
        (exec env "${palabras[@]}" >/dev/null 2>&1) || true
        fin=$EPOCHREALTIME
        ((r == 0)) || tiempos[$i]+="$(awk -v a="$inicio" -v b="$fin" 'BEGIN { printf "%.6f ", b - a }')"
    done
done
cat /proc/loadavg
for i in "${!ordenes[@]}"; do
    # shellcheck disable=SC2086
    printf '%s\n' ${tiempos[$i]} | sort -g | awk -v n="${nombres[$i]}" '
        { v[NR] = $1 }
        END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%-28s mediana %.3f  mín %.3f  máx %.3f\n", n, m, v[1], v[NR]
        }'
done
