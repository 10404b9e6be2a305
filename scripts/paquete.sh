#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package in a build folder (build/ unless given) and checks it as a
# distribution would: lintian (any error fails), the AppStream data and the desktop entry
# with their own validators, then the package unpacked and its program run.
#   bash scripts/paquete.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arquitectura=$(dpkg --print-architecture)
deb="$build/quelvar_${version}_${arquitectura}.deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
[[ -f "$deb" ]] || { echo "paquete: cpack no escribió $deb" >&2; exit 1; }

# Warnings and notes are listed; only an error fails.
lintian --fail-on error --info "$deb"

dir=$(mktemp -d /tmp/quelvar-paquete.XXXXXX)
trap 'rm -rf "$dir"' EXIT
dpkg-deb -x "$deb" "$dir"
appstreamcli validate --no-net "$dir"/usr/share/metainfo/*.metainfo.xml
# desktop-file-validate prints hints too; any output at all fails here.
salida=$(desktop-file-validate "$dir"/usr/share/applications/*.desktop 2>&1) || true
if [[ -n "$salida" ]]; then
    echo "$salida" >&2
    exit 1
fi
obtenida=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=ninguna "$dir/usr/bin/quelvar" --version)
[[ "$obtenida" == "quelvar $version" ]] || {
    echo "paquete: --version dio «$obtenida», no «quelvar $version»" >&2
    exit 1
}
echo "paquete: $deb ($obtenida)"
