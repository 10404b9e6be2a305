# SPDX-License-Identifier: MIT
# Run by cpack on the staged files before it packs them (CPACK_PRE_BUILD_SCRIPTS): every
# ELF file loses .comment, which names the compiler and comes from the C runtime's objects
# as well as ours, and .note. The build ID (.note.gnu.build-id) stays: it is what debuggers
# and crash reports find the binary by.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(limpiados 0)
foreach(archivo IN LISTS staged)
    if(IS_SYMLINK "${archivo}")
        continue()
    endif()
    file(READ "${archivo}" cabecera LIMIT 4 HEX)
    if(NOT cabecera STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(
        COMMAND "${CPACK_QUELVAR_STRIP}" --remove-section=.comment --remove-section=.note "${archivo}"
        RESULT_VARIABLE resultado)
    if(NOT resultado EQUAL 0)
        message(FATAL_ERROR "strip falló en ${archivo}")
    endif()
    math(EXPR limpiados "${limpiados} + 1")
endforeach()
if(limpiados EQUAL 0)
    message(FATAL_ERROR "ningún programa ELF en ${CPACK_TEMPORARY_DIRECTORY}")
endif()
