#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the test suite a second time under AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ (or $QUELVAR_DIR_SANITIZADORES) and runs it. Any report fails the run
# (-fno-sanitize-recover=all). Leaks are suppressed inside Qt and fontconfig only. The tests
# with the largest fixtures (HostilGrande.*) run in the plain build only.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${QUELVAR_DIR_SANITIZADORES:-build-asan}
san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS=$san" "-DCMAKE_EXE_LINKER_FLAGS=$san" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$san" ${QUELVAR_CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target quelvar_tests

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-supresiones.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure --no-tests=error --parallel "$(nproc)" -E '^HostilGrande\.'
