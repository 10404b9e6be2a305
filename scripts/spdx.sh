#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file carries the licence's SPDX line, in its own comment syntax.
#   bash scripts/spdx.sh              adds the line to every tracked source file without it
#   bash scripts/spdx.sh --comprobar  lists the files without it and fails if there is one
#   bash scripts/spdx.sh [--comprobar] FILE...   the same for these files only
set -euo pipefail
cd "$(dirname "$0")/.."

comprobar=0
if [[ ${1:-} == --comprobar ]]; then
    comprobar=1
    shift
fi

etiqueta="SPDX-License-Identifier: MIT"

# The comment line for a file, or nothing for a file that is not source (data, images, the
# sample drivers, formats that allow no comment such as the Debian changelog).
linea() {
    local f=$1
    case "$f" in
        examples/* | fuzz/corpus/* | docs/*.png | *.png | *.ico | *.svg | LICENSE | *.md | \
            resources/paquete/copyright | resources/paquete/changelog.in | .git* | .clang-format)
            return ;;
        *.cpp | *.h | *.h.in | *.rc) echo "// $etiqueta" ;;
        *CMakeLists.txt | *.cmake | *.cmake.in | *.sh | *.desktop | *.txt) echo "# $etiqueta" ;;
        *.xml | *.xml.in) echo "<!-- $etiqueta -->" ;;
        *.1 | *.1.in) echo ".\\\" $etiqueta" ;;
        *)
            # Scripts without an extension, known by their first line.
            if [[ $(head -n1 "$f" | tr -d '\0') =~ ^#!.*(bash|sh) ]]; then
                echo "# $etiqueta"
            fi
            ;;
    esac
}

if (($#)); then
    archivos=("$@")
else
    # A failing git (missing, or not a checkout) fails here: an empty list would pass.
    listado=$(git ls-files)
    mapfile -t archivos <<<"$listado"
fi

vistos=0

faltan=0
for f in "${archivos[@]}"; do
    [[ -f "$f" ]] || continue
    comentario=$(linea "$f")
    [[ -n "$comentario" ]] || continue
    vistos=$((vistos + 1))
    [[ $(head -n 5 "$f") == *"$etiqueta"* ]] && continue
    if ((comprobar)); then
        echo "sin línea SPDX: $f"
        faltan=1
        continue
    fi
    # After a shebang or an XML declaration, which must stay first; else on the first line.
    primera=$(head -n1 "$f")
    if [[ $primera == '#!'* || $primera == '<?xml'* ]]; then
        { echo "$primera"; echo "$comentario"; tail -n +2 "$f"; } > "$f.spdx"
    else
        { echo "$comentario"; cat "$f"; } > "$f.spdx"
    fi
    chmod --reference="$f" "$f.spdx"
    mv "$f.spdx" "$f"
done
if ((vistos == 0)); then
    echo "spdx: ningún archivo fuente que mirar" >&2
    exit 1
fi
exit "$faltan"
