#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs whatever Debian packages quelvar needs and are missing, then configures and
# builds it in build/. Quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

paquetes=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-translations-l10n libgl-dev
    libpci-dev pci.ids libudev-dev zlib1g-dev libmspack-dev
    libarchive-dev zip p7zip-full 7zip gcab tar gzip xz-utils bzip2 zstd genisoimage
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation xvfb xauth x11-utils
    binutils-mingw-w64-x86-64
    grep ripgrep
    libfuse3-dev fuse3
    clang libclang-rt-14-dev
    dpkg-dev binutils file lintian appstream desktop-file-utils librsvg2-bin mandoc
    git
)

faltan=()
for p in "${paquetes[@]}"; do
    estado=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$estado" == "install ok installed" ]] || faltan+=("$p")
done

if ((${#faltan[@]})); then
    echo "Instalando: ${faltan[*]}"
    sudo_=()
    [[ $(id -u) -eq 0 ]] || sudo_=(sudo)
    "${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${faltan[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUELVAR_CMAKE_ARGS:-} >/dev/null
cmake --build build --parallel "$(nproc)"
