#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the test suite a third time under ThreadSanitizer in build-tsan/ (or
# $QUELVAR_DIR_HILOS) and runs the engine's tests that drive the test window, the workers'
# stress test among them, and the packs' tests that need no event loop. Any report fails
# the run. Qt is not built with the detector, so the tests that run Qt's event loop are
# left to the other two runs, and what the detector might see inside Qt's own libraries
# (and libarchive's calls into glibc) is suppressed there only (scripts/tsan-supresiones.txt).
# The cases run as the unprivileged user run too: their child is this test program started
# again by exec, never a bare fork of the threaded suite.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${QUELVAR_DIR_HILOS:-build-tsan}
san="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS=$san" "-DCMAKE_EXE_LINKER_FLAGS=$san" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$san" ${QUELVAR_CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target quelvar_tests

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=0:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-supresiones.txt"
ctest --test-dir "$dir" --output-on-failure --no-tests=error --parallel "$(nproc)" \
    -R '^(Motor|Estres|Escaneo|TramosDelMotor|LecturaPorTramos|Ejemplos|Coincidencia|Entrada|Fso|LineaListada|SinPrivilegios|BuscarCandidatos|Tripulacion|Tipos/PaquetesConsola|PaquetesFallos|PaquetesInterrupcion|PaquetesJson|PaquetesSinPermiso|PaquetesHostiles|CabMspack|Presupuesto|CargaInstalador|Anidados|Instaladores|Cabinas|PaqueteAtascado|Vigia|ZipEnPartes|ZipEnPartesMotor)\.|^Detener\.ElMotorDetenido'
