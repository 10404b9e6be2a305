#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A search without -z costs what it cost before packs were read: this tree's program
# against another commit's (default main), both Release builds, on the same generated tree
# (with packs among its folders, which a search without -z passes over as files), warm,
# the two taken in turn, REPETICIONES times each. Prints each one's median, minimum and
# maximum in milliseconds and the ratio of the medians; checks first that both list the
# same lines. Nothing is asserted about time.
#   bash bench/sinComprimidos.sh [REVISION] [MEGABYTES] [REPETICIONES]
set -euo pipefail
cd "$(dirname "$0")/.."
revision=${1:-main}
megas=${2:-300}
repeticiones=${3:-15}
hilos=$(( $(nproc) < 8 ? $(nproc) : 8 ))

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build-bench -j "$hilos" quelvar quelvar_generar >/dev/null
antes=/tmp/quelvar-rev-$(git rev-parse --short "$revision")
if [[ ! -x $antes/build/app/quelvar ]]; then
    rm -rf "$antes" && mkdir -p "$antes/src"
    git archive "$revision" | tar -x -C "$antes/src"
    cmake -S "$antes/src" -B "$antes/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DQUELVAR_BENCH=OFF >/dev/null
    ninja -C "$antes/build" -j "$hilos" quelvar >/dev/null
fi

destino=/tmp/quelvar-arbol-paquetes-$megas
[[ -d $destino/arbol ]] || build-bench/bench/quelvar_generar "$destino" "$megas"
# A few packs among the folders, as a collection keeps them.
if [[ ! -f $destino/arbol/paquetes.zip ]]; then
    (cd "$destino/arbol" && find . -iname '*.inf' | awk 'NR <= 200' | zip -q -X paquetes.zip -@)
    (cd "$destino/arbol" && find . -iname '*.inf' | awk 'NR <= 200' | tar czf paquetes.tar.gz -T -)
fi
# The ID planted in the tree, from its manifest.
ven=$(sed -n 's/^ven\t//p' "$destino/manifiesto.txt")
dev=$(sed -n 's/^dev\t//p' "$destino/manifiesto.txt")

nuevo=build-bench/app/quelvar
viejo=$antes/build/app/quelvar
cmp <("$nuevo" "$destino/arbol" "$ven" "$dev" 2>/dev/null) \
    <("$viejo" "$destino/arbol" "$ven" "$dev" 2>/dev/null) ||
    { echo "sinComprimidos: las dos listas difieren" >&2; exit 1; }
[[ -n "$("$nuevo" "$destino/arbol" "$ven" "$dev" 2>/dev/null)" ]] ||
    { echo "sinComprimidos: no se encontró nada" >&2; exit 1; }

ms() {
    local t0 t1
    t0=$(date +%s%N)
    "$@" "$destino/arbol" "$ven" "$dev" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 ))
}
nuevos=() viejos=()
ms "$nuevo" >/dev/null; ms "$viejo" >/dev/null
for ((i = 0; i < repeticiones; ++i)); do
    nuevos+=("$(ms "$nuevo")")
    viejos+=("$(ms "$viejo")")
done
resumen() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {printf "mediana %d ms, mín %d, máx %d", v[int((NR+1)/2)], v[1], v[NR]}'; }
mediana() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "Árbol: $destino ($megas MB), $repeticiones búsquedas de cada uno, alternadas, en caliente"
echo "esta rama: $(resumen "${nuevos[@]}")"
echo "$revision:  $(resumen "${viejos[@]}")"
awk -v a="$(mediana "${nuevos[@]}")" -v b="$(mediana "${viejos[@]}")" \
    'BEGIN {printf "razón de medianas (esta rama / '"$revision"'): %.3f\n", a / b}'
