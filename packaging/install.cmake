# SPDX-License-Identifier: MIT
# Installing (cmake --install): the program, its data directory, a desktop
# entry with its icon, AppStream metadata and the manual page; and the Debian
# package built from the same rules (make package, which runs CPack).
include(GNUInstallDirs)

# Debian keeps games apart: the program in games/, its data in share/games/.
set(VOLLEY_INSTALL_BINDIR "games" CACHE STRING "Directory of the program, under the install prefix")
set(VOLLEY_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/games/volley" CACHE STRING
    "Data directory, under the install prefix")
# No home of the project's own yet: a placeholder until it has a domain.
set(VOLLEY_APP_ID "org.example.volley" CACHE STRING "AppStream id, also the desktop entry's file name")

# Where the program finds its data when the command line names none.
file(RELATIVE_PATH VOLLEY_PROGRAM_TO_DATA "/${VOLLEY_INSTALL_BINDIR}" "/${VOLLEY_INSTALL_DATADIR}")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/desktop/data_paths.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VOLLEY_INSTALL_DATA_DIR=\"${CMAKE_INSTALL_PREFIX}/${VOLLEY_INSTALL_DATADIR}\""
  "VOLLEY_PROGRAM_TO_DATA=\"${VOLLEY_PROGRAM_TO_DATA}\""
  "VOLLEY_BUILD_DIR=\"${CMAKE_BINARY_DIR}\""
  "VOLLEY_SOURCE_DATA_DIR=\"${CMAKE_SOURCE_DIR}/data\"")

set(VOLLEY_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(VOLLEY_STAGED ${CMAKE_BINARY_DIR}/packaging)

# Manual page and changelog compressed as Debian keeps them (no time stamp).
foreach(doc volley.6 changelog)
  add_custom_command(OUTPUT ${VOLLEY_STAGED}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VOLLEY_STAGED}
    COMMAND sh -c "gzip -9n -c '${VOLLEY_PACKAGING}/${doc}' > '${VOLLEY_STAGED}/${doc}.gz'"
    DEPENDS ${VOLLEY_PACKAGING}/${doc}
    VERBATIM)
  list(APPEND VOLLEY_DOCS ${VOLLEY_STAGED}/${doc}.gz)
endforeach()
add_custom_target(volley_docs ALL DEPENDS ${VOLLEY_DOCS})

configure_file(${VOLLEY_PACKAGING}/volley.metainfo.xml.in ${VOLLEY_STAGED}/${VOLLEY_APP_ID}.metainfo.xml @ONLY)

install(TARGETS volley RUNTIME DESTINATION ${VOLLEY_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${VOLLEY_INSTALL_DATADIR})

# The desktop entry names the program by its full path, known only when
# installing (cmake --install --prefix may differ from the configured one).
install(CODE "
  set(VOLLEY_EXEC \"\${CMAKE_INSTALL_PREFIX}/${VOLLEY_INSTALL_BINDIR}/volley\")
  configure_file(\"${VOLLEY_PACKAGING}/volley.desktop.in\" \"${VOLLEY_STAGED}/${VOLLEY_APP_ID}.desktop\" @ONLY)
")
install(FILES ${VOLLEY_STAGED}/${VOLLEY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VOLLEY_STAGED}/${VOLLEY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: drawn by tools/draw_icon (scripts/make_icons.sh); the files are
# committed, so installing needs no drawing tools.
install(FILES ${VOLLEY_PACKAGING}/icons/volley.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${VOLLEY_PACKAGING}/icons/${size}x${size}/volley.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

install(FILES ${VOLLEY_STAGED}/volley.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${VOLLEY_PACKAGING}/copyright ${VOLLEY_STAGED}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${VOLLEY_PACKAGING}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME volley)

# The Debian package. Its library dependencies are read from the program by
# dpkg-shlibdeps, so a library linked later is declared without a change here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME volley)
set(CPACK_PACKAGE_VENDOR "the volley developers")
set(CPACK_PACKAGE_CONTACT "volley developers <maintainers@users.noreply.c-seed-97da8c95.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wireframe lock-on shooter")
set(CPACK_PACKAGE_DESCRIPTION "Sprites made of points and lines fly at you through 3D space. Hold fire
to lock on to every target that passes under the crosshair, then let go to
destroy them all at once: a volley of n targets scores n times n. Eight
levels in three campaigns; every text on screen is itself 3D wireframe, and
levels, shapes and the font are plain text files. Plays from the keyboard
or a gamepad.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SDL 1.2 API over SDL2 (window scaling, today's pads) is preferred; the
# original SDL 1.2 also runs the game.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl1.2-compat-shim | libsdl1.2debian (>= 1.2.15)")
# A cross build (make package ARCH=...): dpkg-shlibdeps knows only this
# machine's packages, so the rest of Depends is given, read from the
# program and its sysroot by scripts/cross-depends.sh.
set(VOLLEY_DEB_DEPENDS "" CACHE STRING "Depends of a cross-built package beside the SDL 1.2 library")
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VOLLEY_ARM_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  if(VOLLEY_DEB_DEPENDS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${VOLLEY_DEB_DEPENDS}")
  endif()
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Installed under DESTDIR with the real prefix, so the desktop entry names
# the program where the package puts it.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
include(CPack)
