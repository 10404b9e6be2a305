#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package as a distribution would, in a fresh folder (build-paquete/),
# with Debian's hardening flags, and checks it: lintian (an error or a warning fails; notes
# are shown), its dependencies, the hardening of the program, the manual page with mandoc's
# lint, the AppStream data and the desktop entry with their own validators, the program run
# from the unpacked package, and that the package is reproducible: a second cpack run and a
# second build in another folder give the same bytes.
#   bash scripts/paquete.sh
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD
build=$raiz/build-paquete

fallar() {
    echo "paquete: $*" >&2
    exit 1
}

fecha=$(sed -n 's/^set(QUELVAR_FECHA_VERSION \(.*\))$/\1/p' CMakeLists.txt)
[[ -n "$fecha" ]] || fallar "sin QUELVAR_FECHA_VERSION en CMakeLists.txt"
arquitectura=$(dpkg --print-architecture)

# Debian's flags with every hardening option (PIE, the stack protector, _FORTIFY_SOURCE,
# RELRO, BIND_NOW). CMake takes CXXFLAGS and LDFLAGS from the environment at a folder's
# first configure only, hence the fresh folder, and reads no CPPFLAGS: they join CXXFLAGS.
# dpkg-buildflags maps the sources' folder to "."; the build folder is mapped the same way,
# so no path of this machine is left in the program.
compilar() {
    local dir=$1
    rm -rf "$dir"
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -ffile-prefix-map=$dir=." \
        LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        cmake -S "$raiz" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        ${QUELVAR_CMAKE_ARGS:-} >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

# Writes DIR/quelvar_<version>_<arch>.deb, afresh.
empaquetar() {
    local dir=$1
    rm -f "$dir/$nombre"
    (cd "$dir" && cpack -G DEB >/dev/null)
    [[ -f "$dir/$nombre" ]] || fallar "cpack no escribió $dir/$nombre"
}

# The program as Debian's hardening wants it; the name of each missing piece otherwise.
comprobarEndurecido() {
    local elf=$1 cabecera dinamica segmentos simbolos secciones faltan=()
    cabecera=$(readelf -hW "$elf")
    dinamica=$(readelf -dW "$elf")
    segmentos=$(readelf -lW "$elf")
    simbolos=$(readelf --dyn-syms -W "$elf")
    secciones=$(readelf -SW "$elf")
    grep -q 'Type: *DYN' <<<"$cabecera" && grep -q 'FLAGS_1.*PIE' <<<"$dinamica" || faltan+=(PIE)
    grep -q 'GNU_RELRO' <<<"$segmentos" || faltan+=(RELRO)
    grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' <<<"$dinamica" || faltan+=(BIND_NOW)
    grep -q ' __stack_chk_fail' <<<"$simbolos" || faltan+=(stack-protector)
    # A fortified call other than the stack protector's. No pipe into grep -q here: with
    # pipefail, the writer killed by SIGPIPE when grep -q stops early fails the test.
    grep -qE ' __[a-z0-9_]+_chk(@|$)' <<<"$(grep -v ' __stack_chk_fail' <<<"$simbolos")" ||
        faltan+=(_FORTIFY_SOURCE)
    grep -q ' \.comment ' <<<"$secciones" && faltan+=("sin quitar .comment")
    grep -q ' \.note\.gnu\.build-id ' <<<"$secciones" || faltan+=(build-id)
    if ((${#faltan[@]})); then
        echo "paquete: $elf no está endurecido: falta ${faltan[*]}" >&2
        return 1
    fi
}

# Where two packages that should be the same differ, file by file.
diferencias() {
    local a=$1 b=$2
    cmp "$a" "$b" || true
    diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") || true
    diff <(dpkg-deb --ctrl-tarfile "$a" | tar -xO ./md5sums) \
        <(dpkg-deb --ctrl-tarfile "$b" | tar -xO ./md5sums) || true
}

compilar "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || fallar "sin versión en $build/CMakeCache.txt"
nombre="quelvar_${version}_${arquitectura}.deb"
empaquetar "$build"
deb=$build/$nombre

# Notes (I:) are shown too; an error or a warning fails.
lintian -I --fail-on error,warning "$deb"

dependencias=$(dpkg-deb -f "$deb" Depends)
[[ "$dependencias" == *"fonts-liberation2 | fonts-liberation"* ]] ||
    fallar "Depends no nombra Liberation (la fuente de la ventana): $dependencias"
[[ "$dependencias" == *"libarchive13"* ]] ||
    fallar "Depends no nombra libarchive13 (lee los paquetes comprimidos): $dependencias"

tmp=$(mktemp -d /tmp/quelvar-paquete.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
dir=$tmp/desempacado
dpkg-deb -x "$deb" "$dir"
comprobarEndurecido "$dir/usr/bin/quelvar"

manual=$dir/usr/share/man/man1/quelvar.1.gz
[[ -f "$manual" ]] || fallar "sin página de manual"
cabecera=$(gzip -dc "$manual" | sed -n '/^\.TH /p')
[[ "$cabecera" == ".TH QUELVAR 1 $fecha "* ]] || fallar "la página de manual no lleva la fecha $fecha: $cabecera"
# mandoc's lint prints every remark, style ones included; any output at all fails.
salida=$(mandoc -T lint "$manual" 2>&1) || true
[[ -z "$salida" ]] || fallar "mandoc -T lint: $salida"

shopt -s nullglob
metainfo=("$dir"/usr/share/metainfo/*.metainfo.xml)
entradas=("$dir"/usr/share/applications/*.desktop)
shopt -u nullglob
((${#metainfo[@]} == 1)) || fallar "se esperaba un archivo AppStream, hay ${#metainfo[@]}"
((${#entradas[@]} == 1)) || fallar "se esperaba una entrada de escritorio, hay ${#entradas[@]}"
appstreamcli validate --no-net "${metainfo[@]}"
# desktop-file-validate prints hints too; any output at all fails here.
salida=$(desktop-file-validate "${entradas[@]}" 2>&1) || true
[[ -z "$salida" ]] || fallar "desktop-file-validate: $salida"

obtenida=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=ninguna "$dir/usr/bin/quelvar" --version)
[[ "$obtenida" == "quelvar $version" ]] || fallar "--version dio «$obtenida», no «quelvar $version»"
estado=0
salida=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$dir/usr/bin/quelvar" 2>&1) || estado=$?
[[ $estado -eq 2 && "$salida" == "quelvar: no se encontró una pantalla;"* ]] ||
    fallar "sin pantalla dio $estado: $salida"

# Reproducible: cpack again over the same build, then a whole build in another folder.
cp "$deb" "$tmp/primero.deb"
empaquetar "$build"
cmp -s "$deb" "$tmp/primero.deb" || {
    diferencias "$tmp/primero.deb" "$deb" >&2
    fallar "dos cpack del mismo build dan paquetes distintos"
}
otro=$tmp/otra-carpeta-de-compilacion
compilar "$otro"
empaquetar "$otro"
cmp -s "$otro/$nombre" "$deb" || {
    diferencias "$deb" "$otro/$nombre" >&2
    fallar "dos builds en carpetas distintas dan paquetes distintos"
}
echo "paquete: $deb ($obtenida; reproducible, $(sha256sum <"$deb" | cut -c1-16))"
