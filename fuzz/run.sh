#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs it for a bounded time, starting from the seed corpus in
# fuzz/corpus/. Any finding, or a missing tool, fails the run.
# Usage: fuzz/run.sh [SECONDS]   (60 when not given)
set -euo pipefail
cd "$(dirname "$0")/.."

segundos=${1:-60}
salida=build-fuzz
mkdir -p "$salida/corpus" "$salida/hallazgos"

command -v clang++ >/dev/null || { echo "fuzz: clang++ no está instalado" >&2; exit 1; }
# The engine's scan links the platform layer, whose pump and message box sit on Qt.
qt=$(pkg-config --cflags --libs Qt6Widgets) || { echo "fuzz: falta Qt6Widgets" >&2; exit 1; }

comunes=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
    -fno-sanitize-recover=all -Iplatform/include -Iutil/include -Itests)
# The reference is built without the fuzzer's coverage; the code under test with it.
clang++ "${comunes[@]}" -c fuzz/referencia.cpp -o "$salida/referencia.o"
# shellcheck disable=SC2086
clang++ "${comunes[@]}" -fPIC -fsanitize=fuzzer \
    fuzz/lectorCoincidencia.cpp platform/src/entrada.cpp platform/src/error.cpp \
    platform/src/fso.cpp platform/src/bomba.cpp platform/src/mensajes.cpp \
    util/src/coincidencia.cpp util/src/estado.cpp util/src/buscarEnArchivos.cpp \
    tests/soporte/ventanaPrueba.cpp \
    "$salida/referencia.o" $qt -o "$salida/lectorCoincidencia"

# New inputs go to the working corpus, never into the committed seeds.
"$salida/lectorCoincidencia" -max_total_time="$segundos" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$salida/hallazgos/" \
    "$salida/corpus" fuzz/corpus
