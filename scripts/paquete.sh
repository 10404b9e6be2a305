#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages as a distribution would, in a fresh folder (build-paquete/),
# with Debian's hardening flags, and checks them: quelvar (the window and its command line)
# and quelvar-cli (the command line alone, without Qt), and no third one. For each: lintian
# (an error or a warning fails; notes are shown), its dependencies, the hardening of its
# program, its licence and changelog, the program run from the unpacked package, and that
# it is reproducible: a second cpack run and a second build in another folder give the same
# bytes. The manual page (in quelvar-cli) with mandoc's lint, and the AppStream data and
# the desktop entry (in quelvar) with their own validators.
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

# Writes DIR/quelvar_<version>_<arch>.deb and DIR/quelvar-cli_<version>_<arch>.deb, afresh,
# and nothing else: a file installed without a component would make a third package.
empaquetar() {
    local dir=$1 n escritos
    rm -f "$dir"/*.deb
    (cd "$dir" && cpack -G DEB >/dev/null)
    for n in "$nombre" "$nombreCli"; do
        [[ -f "$dir/$n" ]] || fallar "cpack no escribió $dir/$n"
    done
    escritos=$(cd "$dir" && ls -- *.deb | sort | tr '\n' ' ')
    [[ "$escritos" == "$nombreCli $nombre " ]] || fallar "cpack escribió otros paquetes: $escritos"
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
nombreCli="quelvar-cli_${version}_${arquitectura}.deb"
empaquetar "$build"
deb=$build/$nombre
debCli=$build/$nombreCli

# Notes (I:) are shown too; an error or a warning fails. Each package on its own, as a user
# may check one, and both together, as one source's packages (a page or a command that one
# finds in the other).
lintian -I --fail-on error,warning "$deb"
lintian -I --fail-on error,warning "$debCli"
lintian -I --fail-on error,warning "$deb" "$debCli"

dependencias=$(dpkg-deb -f "$deb" Depends)
[[ "$dependencias" == *"fonts-liberation2 | fonts-liberation"* ]] ||
    fallar "Depends no nombra Liberation (la fuente de la ventana): $dependencias"
[[ "$dependencias" == *"quelvar-cli (= $version)"* ]] ||
    fallar "quelvar no depende de quelvar-cli $version (su página de manual): $dependencias"
dependenciasCli=$(dpkg-deb -f "$debCli" Depends)
[[ "$dependenciasCli" != *qt* && "$dependenciasCli" != *fonts* ]] ||
    fallar "quelvar-cli depende de Qt o de fuentes: $dependenciasCli"
[[ "$dependencias" == *"libarchive13"* ]] ||
    fallar "Depends no nombra libarchive13 (lee los paquetes comprimidos): $dependencias"
recomendadosCli=$(dpkg-deb -f "$debCli" Recommends)
[[ "$dependenciasCli" != *libarchive* && "$recomendadosCli" == *"libarchive13"* ]] ||
    fallar "quelvar-cli debe recomendar libarchive13, no depender de ella: $dependenciasCli / $recomendadosCli"

tmp=$(mktemp -d /tmp/quelvar-paquete.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
dir=$tmp/desempacado
dirCli=$tmp/desempacado-cli
dpkg-deb -x "$deb" "$dir"
dpkg-deb -x "$debCli" "$dirCli"
comprobarEndurecido "$dir/usr/bin/quelvar"
comprobarEndurecido "$dirCli/usr/bin/quelvar-cli"
# Not one library of Qt, not even through another.
enlazadas=$(readelf -dW "$dirCli/usr/bin/quelvar-cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[[ -n "$enlazadas" && "$enlazadas" != *Qt* ]] || fallar "quelvar-cli enlaza: $enlazadas"
cargadas=$(ldd "$dirCli/usr/bin/quelvar-cli")
[[ "$cargadas" != *libQt* && "$cargadas" != *libicu* ]] || fallar "quelvar-cli carga: $cargadas"
# Each package its own licence and changelog; what belongs to the desktop in quelvar only.
for par in "$dir:quelvar" "$dirCli:quelvar-cli"; do
    for documento in copyright changelog.gz; do
        [[ -f "${par%%:*}/usr/share/doc/${par#*:}/$documento" ]] ||
            fallar "${par#*:} no lleva usr/share/doc/${par#*:}/$documento"
    done
done
[[ ! -e "$dirCli/usr/share/applications" && ! -e "$dirCli/usr/share/icons" ]] ||
    fallar "quelvar-cli lleva lo del escritorio"

# The one manual page is quelvar-cli's; quelvar's name for it is a link to it.
manual=$dirCli/usr/share/man/man1/quelvar-cli.1.gz
[[ -f "$manual" && ! -L "$manual" ]] || fallar "quelvar-cli sin página de manual"
[[ "$(readlink "$dir/usr/share/man/man1/quelvar.1.gz")" == quelvar-cli.1.gz ]] ||
    fallar "quelvar.1.gz no enlaza con quelvar-cli.1.gz"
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
obtenidaCli=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$dirCli/usr/bin/quelvar-cli" --version)
[[ "$obtenidaCli" == "quelvar-cli $version" ]] ||
    fallar "quelvar-cli --version dio «$obtenidaCli», no «quelvar-cli $version»"

# Reproducible: cpack again over the same build, then a whole build in another folder.
mkdir "$tmp/primeros"
cp "$deb" "$debCli" "$tmp/primeros/"
empaquetar "$build"
otro=$tmp/otra-carpeta-de-compilacion
compilar "$otro"
empaquetar "$otro"
for n in "$nombre" "$nombreCli"; do
    cmp -s "$build/$n" "$tmp/primeros/$n" || {
        diferencias "$tmp/primeros/$n" "$build/$n" >&2
        fallar "dos cpack del mismo build dan paquetes $n distintos"
    }
    cmp -s "$otro/$n" "$build/$n" || {
        diferencias "$build/$n" "$otro/$n" >&2
        fallar "dos builds en carpetas distintas dan paquetes $n distintos"
    }
done
echo "paquete: $deb ($obtenida; reproducible, $(sha256sum <"$deb" | cut -c1-16))"
echo "paquete: $debCli ($obtenidaCli; reproducible, $(sha256sum <"$debCli" | cut -c1-16))"
