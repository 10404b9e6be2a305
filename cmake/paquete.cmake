# SPDX-License-Identifier: MIT
# What a desktop and a distribution need beside the programs: the desktop entry, the icons,
# the AppStream data, the manual page, the licence and changelog, and the Debian packages
# (`cpack -G DEB` in the build folder): quelvar, the window with its command line, and
# quelvar-cli, the command line alone without Qt. Every install() names its component, the
# package it goes to.

include(GNUInstallDirs)
find_program(QUELVAR_GZIP gzip REQUIRED)

set(QUELVAR_MANTENEDOR "Los autores de quelvar <quelvar@quelvar.example>")
set(generados ${PROJECT_BINARY_DIR}/paquete)
set(recursos ${PROJECT_SOURCE_DIR}/resources)

# The release day in the Debian changelog's form (RFC 2822), from QUELVAR_FECHA_VERSION.
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" fecha
    "${QUELVAR_FECHA_VERSION}")
if(NOT fecha)
    message(FATAL_ERROR "QUELVAR_FECHA_VERSION no es AAAA-MM-DD: ${QUELVAR_FECHA_VERSION}")
endif()
math(EXPR anio "${CMAKE_MATCH_1}")
math(EXPR mes "1${CMAKE_MATCH_2} - 100")
math(EXPR dia "1${CMAKE_MATCH_3} - 100")
# Zeller's congruence: 0 is Saturday.
set(m ${mes})
set(a ${anio})
if(m LESS 3)
    math(EXPR m "${m} + 12")
    math(EXPR a "${a} - 1")
endif()
math(EXPR semana "(${dia} + (13 * (${m} + 1)) / 5 + ${a} + ${a} / 4 - ${a} / 100 + ${a} / 400) % 7")
set(dias Sat Sun Mon Tue Wed Thu Fri)
set(meses Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET dias ${semana} nombreDia)
math(EXPR indiceMes "${mes} - 1")
list(GET meses ${indiceMes} nombreMes)
set(QUELVAR_FECHA_RFC2822 "${nombreDia}, ${CMAKE_MATCH_3} ${nombreMes} ${anio} 00:00:00 +0000")
# The same day as seconds since 1970 at midnight UTC, for SOURCE_DATE_EPOCH: the days from
# the civil date (proleptic Gregorian, years from March, as in Howard Hinnant's algorithm).
set(a ${anio})
if(mes LESS_EQUAL 2)
    math(EXPR a "${a} - 1")
endif()
math(EXPR era "${a} / 400")
math(EXPR anioEra "${a} - ${era} * 400")
if(mes GREATER 2)
    math(EXPR diaAnio "(153 * (${mes} - 3) + 2) / 5 + ${dia} - 1")
else()
    math(EXPR diaAnio "(153 * (${mes} + 9) + 2) / 5 + ${dia} - 1")
endif()
math(EXPR diaEra "${anioEra} * 365 + ${anioEra} / 4 - ${anioEra} / 100 + ${diaAnio}")
math(EXPR QUELVAR_FECHA_EPOCH "(${era} * 146097 + ${diaEra} - 719468) * 86400")

configure_file(${recursos}/paquete/changelog.in ${generados}/changelog @ONLY)
# One manual page for both programs, under quelvar-cli's name: quelvar depends on
# quelvar-cli, and its own name for the page is a link to it.
configure_file(${PROJECT_SOURCE_DIR}/docs/quelvar.1.in ${generados}/quelvar-cli.1 @ONLY)
configure_file(${recursos}/${QUELVAR_ID_APLICACION}.metainfo.xml.in
    ${generados}/${QUELVAR_ID_APLICACION}.metainfo.xml @ONLY)

# Compressed as Debian wants them: the most, and without the file's name and time, so the
# same sources give the same bytes.
set(comprimidos)
foreach(nombre quelvar-cli.1 changelog)
    add_custom_command(OUTPUT ${generados}/${nombre}.gz
        COMMAND ${QUELVAR_GZIP} -9 -n -c ${generados}/${nombre} > ${generados}/${nombre}.gz
        DEPENDS ${generados}/${nombre}
        COMMENT "Comprimiendo ${nombre}")
    list(APPEND comprimidos ${generados}/${nombre}.gz)
endforeach()
add_custom_target(quelvar_documentos ALL DEPENDS ${comprimidos})
# Whatever builds a program can install it, a build of the tests' target alone included.
add_dependencies(quelvar quelvar_documentos)
add_dependencies(quelvar-cli quelvar_documentos)
# quelvar's name for the page.
file(CREATE_LINK quelvar-cli.1.gz ${generados}/quelvar.1.gz SYMBOLIC)

install(FILES ${recursos}/${QUELVAR_ID_APLICACION}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT quelvar)
foreach(lado 16 32 48 64 128 256)
    install(FILES ${recursos}/quelvar-${lado}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${lado}x${lado}/apps
        RENAME quelvar.png COMPONENT quelvar)
endforeach()
install(FILES ${recursos}/quelvar.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT quelvar)
install(FILES ${generados}/${QUELVAR_ID_APLICACION}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT quelvar)
install(FILES ${generados}/quelvar-cli.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT quelvar-cli)
install(FILES ${generados}/quelvar.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT quelvar)
# Each package its own licence and changelog, in the folder of its name.
foreach(componente quelvar quelvar-cli)
    install(FILES ${recursos}/paquete/copyright ${generados}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${componente} COMPONENT ${componente})
endforeach()

# The Debian packages: quelvar_<version>_<arch>.deb and quelvar-cli_<version>_<arch>.deb, one
# per component. The components are not listed, so that an install() without one is not
# left out quietly: it makes a third package, quelvar-unspecified, which has no description
# (cpack fails) and which scripts/paquete.sh would refuse.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelvar)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_QUELVAR_PACKAGE_NAME quelvar)
set(CPACK_DEBIAN_QUELVAR-CLI_PACKAGE_NAME quelvar-cli)
# Both come from one source, of one version: quelvar needs quelvar-cli of its own version.
set(CPACK_DEBIAN_PACKAGE_SOURCE quelvar)
set(CPACK_COMPONENT_QUELVAR_DEPENDS quelvar-cli)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# All four parts: CPack would keep three.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Los autores de quelvar")
set(CPACK_PACKAGE_CONTACT "${QUELVAR_MANTENEDOR}")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
# Each package's description starts with its own summary line; the common summary stays
# empty, or CPack would put it before both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
# Lines of at most 79 characters, as Debian asks.
set(descripcionComun
    "quelvar finds, in a large collection of driver packages, the package that
belongs to a hardware device. Given a folder and the device's vendor, device
and, optionally, subsystem IDs, it reads every setup information (.inf) file
below the folder and lists the first match of each folder with the file's
full path.")
set(CPACK_DEBIAN_QUELVAR_DESCRIPTION
    "find the driver package that belongs to a hardware ID
${descripcionComun}
.
It works as a desktop window (in Spanish) and from the command line, without
a display, with plain or JSON output for scripts.")
set(CPACK_DEBIAN_QUELVAR-CLI_DESCRIPTION
    "find the driver package that belongs to a hardware ID (command line)
${descripcionComun}
.
This package holds quelvar-cli, the command line alone (plain or JSON output
for scripts), for servers and rescue systems without a desktop: it does not
need Qt or a display.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUELVAR_MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's fixed layout is measured for Arial; fontconfig gives its metric twin,
# Liberation Sans, only when a Liberation package is installed (both packages measure the
# same). libarchive reads packs, in both programs, loaded only when a search opens one, so
# shlibdeps cannot see it. The libraries found by shlibdeps are added to these.
set(CPACK_DEBIAN_QUELVAR_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation, libarchive13 (>= 3.6)")
# quelvar-cli only recommends it: libarchive brings libxml2 and ICU (some 40 MB) to a
# server that may never search a pack, and without it -z names each pack it cannot read.
# Qt's own Spanish texts (message box buttons, the folder dialog); udev's hardware database
# for the names of USB devices.
set(CPACK_DEBIAN_QUELVAR_PACKAGE_RECOMMENDS "qt6-translations-l10n, udev")
set(CPACK_DEBIAN_QUELVAR-CLI_PACKAGE_RECOMMENDS "udev, libarchive13 (>= 3.6)")
set(CPACK_STRIP_FILES ON)
# Folders 0755 and the control files with Debian's own modes, whatever the umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The same sources give the same package, byte for byte: cpack reads this when it runs and
# takes the release day as every file's time; the staged programs lose the sections that
# only say which compiler built them.
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpackProyecto.cmake.in
    ${PROJECT_BINARY_DIR}/cpackProyecto.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpackProyecto.cmake)
# CPack hands its own (CPACK_) variables on to the script.
set(CPACK_QUELVAR_STRIP ${CMAKE_STRIP})
if(NOT CPACK_QUELVAR_STRIP)
    message(FATAL_ERROR "no se encontró strip, que el paquete necesita")
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/limpiarSecciones.cmake)
include(CPack)
