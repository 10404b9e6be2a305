#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program of the tests over the file system of slow, blocking and failing reads
# (tests/fuse/lectorLento.cpp), mounted only inside a private mount namespace of its own:
# nothing outside it ever sees the mount, and it goes with the namespace.
#
#   enEspacioPrivado.sh FUSE espera QUELVAR HILOS
#       the command line over the whole tree with HILOS workers: once the first match is
#       out the search waits for the read that never returns; the main thread's wake-ups
#       in the next second are counted, then Ctrl-C. Writes the fields despertares,
#       estado, salida and error.
#   enEspacioPrivado.sh FUSE consola QUELVAR CARPETA
#       the command line over CARPETA of the tree; writes the fields estado, salida and
#       error.
#   enEspacioPrivado.sh FUSE programa PROGRAMA ARGUMENTOS...
#       PROGRAMA with ARGUMENTOS, each @ in them standing for the mount point; its own
#       standard output is passed on once its main thread has ended (a worker blocked in
#       a read keeps the process until the file system answers, which it then does),
#       and then the field terminoSolo: 1 when its main thread ended within 20 s without
#       that answer.
set -euo pipefail

if [[ -z ${QUELVAR_ESPACIO_PRIVADO_DENTRO:-} ]]; then
    export QUELVAR_ESPACIO_PRIVADO_DENTRO=1
    exec unshare -m --propagation private -- "$0" "$@"
fi

# Leak detection (AddressSanitizer builds) stops every thread at exit, which a thread in a
# read this file system holds cannot be: it would keep the program's end waiting.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

fuse=$1
escena=$2
shift 2
mnt=$(mktemp -d)
trabajo=$(mktemp -d)
"$fuse" "$mnt" -f -o ro &
fpid=$!
limpiar() {
    # Its blocked reads answered first; then it goes (its mount with it: nothing outside
    # this namespace has it).
    kill -USR1 "$fpid" 2>/dev/null || true
    sleep 0.1
    kill -KILL "$fpid" 2>/dev/null || true
    wait "$fpid" 2>/dev/null || true
    umount -l "$mnt" 2>/dev/null || true
    rmdir "$mnt" 2>/dev/null || true
    rm -rf "$trabajo"
}
trap limpiar EXIT
for _ in $(seq 100); do
    [[ -e $mnt/a/a.inf ]] && break
    sleep 0.05
done
[[ -e $mnt/a/a.inf ]] || { echo "no se pudo montar el sistema de archivos" >&2; exit 1; }

campo() {
    local LC_ALL=C
    printf '%d\n%s' "${#1}" "$1"
}

# Voluntary and involuntary switches of a process's main thread.
cambios() {
    awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/task/$1/status"
}

# Waits, at most N times 50 ms, until the main thread of process P has ended: a worker
# stays in the read until the file system answers it, and keeps the process until then.
# The exit status given and what the program wrote on its standard output and error.
camposDelFin() {
    campo estado
    campo "$1"
    campo salida
    campo "$(cat "$trabajo/salida")"
    campo error
    campo "$(cat "$trabajo/error")"
}

esperarHiloPrincipal() {
    for _ in $(seq "$2"); do
        [[ $(awk '{ print $3 }' "/proc/$1/task/$1/stat" 2>/dev/null || echo Z) == Z ]] && return 0
        sleep 0.05
    done
    return 1
}

case $escena in
espera)
    quelvar=$1 hilos=$2 ruta=$mnt${3:+/$3}
    QUELVAR_HILOS=$hilos "$quelvar" "$ruta" 8086 1234 >"$trabajo/salida" 2>"$trabajo/error" &
    qpid=$!
    for _ in $(seq 200); do
        [[ -s $trabajo/salida ]] && break
        sleep 0.05
    done
    # Past the first match, the walk is at the read that never returns.
    sleep 0.3
    antes=$(cambios "$qpid")
    sleep 1
    despues=$(cambios "$qpid")
    kill -INT "$qpid"
    esperarHiloPrincipal "$qpid" 100
    kill -USR1 "$fpid"
    estado=0
    wait "$qpid" || estado=$?
    campo despertares
    campo $((despues - antes))
    camposDelFin "$estado"
    ;;
consola)
    quelvar=$1 carpeta=$2
    "$quelvar" "$mnt/$carpeta" 8086 1234 >"$trabajo/salida" 2>"$trabajo/error" &
    qpid=$!
    esperarHiloPrincipal "$qpid" 600 || true
    kill -USR1 "$fpid"
    estado=0
    wait "$qpid" || estado=$?
    camposDelFin "$estado"
    ;;
programa)
    programa=$1
    shift
    argumentos=()
    for a in "$@"; do argumentos+=("${a//@/$mnt}"); done
    "$programa" "${argumentos[@]}" >"$trabajo/salida" &
    ppid_=$!
    solo=0
    esperarHiloPrincipal "$ppid_" 400 && solo=1
    kill -USR1 "$fpid"
    esperarHiloPrincipal "$ppid_" 200 || kill -KILL "$ppid_"
    wait "$ppid_" || true
    cat "$trabajo/salida"
    campo terminoSolo
    campo "$solo"
    ;;
*)
    echo "escena desconocida: $escena" >&2
    exit 2
    ;;
esac
