#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for a bounded time, starting from the seed corpora in
# fuzz/corpus/, fuzz/corpusNombres/ and fuzz/corpusInf/, and the pack reader a fixed number
# of runs from packs it makes itself. Any finding, or a missing tool,
# fails the run.
# Usage: fuzz/run.sh [SECONDS]   (60 when not given)
set -euo pipefail
cd "$(dirname "$0")/.."

segundos=${1:-60}
salida=build-fuzz
mkdir -p "$salida/corpus" "$salida/hallazgos"

command -v clang++ >/dev/null || { echo "fuzz: clang++ no está instalado" >&2; exit 1; }
# The committed seeds are what the run starts from: without them it would look at nothing
# it was meant to.
for semillas in fuzz/corpus fuzz/corpusNombres; do
    [[ -n "$(find "$semillas" -type f -print -quit 2>/dev/null)" ]] ||
        { echo "fuzz: $semillas no tiene semillas" >&2; exit 1; }
done

# Runs a fuzz target, then fails unless it ran inputs (libFuzzer's closing statistics).
correr() {
    local registro=$salida/registro-$(basename "$1").txt
    "$@" 2>&1 | tee "$registro"
    local unidades
    unidades=$(sed -n 's/^stat::number_of_executed_units: *//p' "$registro" | tail -n 1)
    if [[ -z "$unidades" || "$unidades" -eq 0 ]]; then
        echo "fuzz: $1 no ejecutó ninguna entrada" >&2
        exit 1
    fi
}

comunes=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
    -fno-sanitize-recover=all -Iplatform/include -Iutil/include -Iutil/utf8/include -Itests)
# The reference is built without the fuzzer's coverage; the code under test with it.
clang++ "${comunes[@]}" -c tests/soporte/referencia.cpp -o "$salida/referencia.o"
# The scan of one file needs no window, no pump and no global: nothing of Qt is linked.
clang++ "${comunes[@]}" -fsanitize=fuzzer \
    fuzz/lectorCoincidencia.cpp platform/src/descriptor.cpp platform/src/entrada.cpp \
    platform/src/error.cpp util/src/coincidencia.cpp util/src/escaneo.cpp util/src/lineas.cpp \
    util/src/procesador.cpp util/src/textoMostrado.cpp \
    "$salida/referencia.o" -o "$salida/lectorCoincidencia"

# New inputs go to the working corpus, never into the committed seeds.
correr "$salida/lectorCoincidencia" -max_total_time="$segundos" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$salida/hallazgos/" \
    "$salida/corpus" fuzz/corpus

# The PCI name list's check against libpci itself.
clang++ "${comunes[@]}" -fsanitize=fuzzer fuzz/listaNombresPci.cpp platform/src/descriptor.cpp \
    platform/src/nombresPci.cpp platform/src/listaNombres.cpp platform/src/sysfs.cpp \
    platform/src/error.cpp -lpci \
    -o "$salida/listaNombresPci"
mkdir -p "$salida/corpusNombres"
correr "$salida/listaNombresPci" -max_total_time="$segundos" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$salida/hallazgos/" \
    "$salida/corpusNombres" fuzz/corpusNombres

# The setup-file reader and the ranking of its lines: no platform, no Qt.
clang++ "${comunes[@]}" -fsanitize=fuzzer fuzz/lectorInf.cpp util/src/inf.cpp util/src/rango.cpp \
    util/src/idsDispositivo.cpp util/src/coincidencia.cpp util/src/procesador.cpp \
    util/src/textoMostrado.cpp -o "$salida/lectorInf"
mkdir -p "$salida/corpusInf"
"$salida/lectorInf" -max_total_time="$segundos" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$salida/hallazgos/" \
    "$salida/corpusInf" fuzz/corpusInf

# The pack reader over libarchive, from a corpus of small packs made here (fixed times, so
# the same bytes every run), run a fixed number of times with a fixed seed: what it finds
# in Debian's libarchive then shows the same way in every run.
clang++ "${comunes[@]}" -fsanitize=fuzzer fuzz/lectorPaquetes.cpp platform/src/paquete.cpp \
    platform/src/descriptor.cpp platform/src/entrada.cpp platform/src/error.cpp \
    platform/src/fso.cpp util/src/paquetes.cpp util/src/escaneo.cpp util/src/lineas.cpp \
    util/src/coincidencia.cpp util/src/procesador.cpp util/src/textoMostrado.cpp \
    util/src/cargaInstalador.cpp util/src/presupuesto.cpp platform/src/cabMspack.cpp \
    platform/src/fuenteBytes.cpp \
    platform/src/flujoCab.cpp -Iutil/src -lmspack -lz -o "$salida/lectorPaquetes"
semillasPaquetes=$salida/semillasPaquetes
rm -rf "$semillasPaquetes" "$salida/fuentePaquetes" "$salida/corpusPaquetes"
mkdir -p "$semillasPaquetes" "$salida/fuentePaquetes/LAN" "$salida/corpusPaquetes"
(
    cd "$salida/fuentePaquetes"
    printf '[Models]\r\n%%e1d%% = Inst, PCI\\VEN_8086&DEV_10D3\r\n' > LAN/e1d.inf
    printf '\xff\xfe;\x00 \x00x\x00\r\x00\n\x00' > LAN/w.inf
    touch -d 2026-01-01T00:00:00Z LAN LAN/e1d.inf LAN/w.inf
    # Byte 0 of each seed picks the format: 0 zip, 1 7z, 2 cab, 3 rar, 4 tar, 5 iso.
    semilla() { { printf "\\$(printf %03o "$1")"; cat "$2"; } > "../semillasPaquetes/$3"; rm -f "$2"; }
    zip -q -X -r /tmp/$$.zip LAN && semilla 0 /tmp/$$.zip zip
    zip -q -X -r -P x /tmp/$$.zip LAN && semilla 0 /tmp/$$.zip zipCifrado
    7z a -bd -bso0 -bsp0 /tmp/$$.7z LAN && semilla 1 /tmp/$$.7z 7z
    7z a -bd -bso0 -bsp0 -ms=off -mx1 /tmp/$$.7z LAN && semilla 1 /tmp/$$.7z 7zSinSolido
    gcab -c -z /tmp/$$.cab LAN/e1d.inf LAN/w.inf && semilla 2 /tmp/$$.cab cab
    tar --mtime=2026-01-01 --owner=0 --group=0 -czf /tmp/$$.tgz LAN && semilla 4 /tmp/$$.tgz tarGz
    tar --mtime=2026-01-01 --owner=0 --group=0 -cf /tmp/$$.tar LAN && semilla 4 /tmp/$$.tar tar
    printf '\x03Rar!\x1a\x07\x01\x00' > ../semillasPaquetes/rarCabecera
)
correr "$salida/lectorPaquetes" -seed=1 -runs=100000 -max_len=16384 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$salida/hallazgos/" \
    "$salida/corpusPaquetes" "$semillasPaquetes"

# Cabinets through libmspack on our own system, from a corpus made here: the tests' LZX
# writer and gcab's MSZIP. A fixed number of runs with a fixed seed, as for the packs.
clang++ "${comunes[@]}" -fsanitize=fuzzer fuzz/lectorCab.cpp platform/src/cabMspack.cpp \
    platform/src/fuenteBytes.cpp \
    platform/src/descriptor.cpp platform/src/error.cpp -lmspack -o "$salida/lectorCab"
clang++ -std=c++20 -O1 -Itests fuzz/semillasCab.cpp tests/soporte/cabLzx.cpp \
    -o "$salida/semillasCab"
semillasCab=$salida/semillasCab.d
rm -rf "$semillasCab" "$salida/corpusCab" "$salida/fuenteCab"
mkdir -p "$semillasCab" "$salida/corpusCab" "$salida/fuenteCab/LAN"
"$salida/semillasCab" "$semillasCab"
(
    cd "$salida/fuenteCab"
    printf '[Models]\r\n%%e1d%% = Inst, PCI\\VEN_8086&DEV_10D3\r\n' > LAN/e1d.inf
    touch -d 2026-01-01T00:00:00Z LAN/e1d.inf
    gcab -c -z mszip.cab LAN/e1d.inf
    { printf '\0'; cat mszip.cab; } > "../semillasCab.d/mszip"
)
correr "$salida/lectorCab" -seed=1 -runs=100000 -max_len=16384 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$salida/hallazgos/" \
    "$salida/corpusCab" "$semillasCab"
