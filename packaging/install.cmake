# The installed layout: the program in bin/, the files it seeds the program directory with in
# share/kv520/ (found at ../share/kv520 from the executable), the manual page, the desktop entry and its
# icon, the README; and the Debian package made from the same layout.
include(GNUInstallDirs)

# Who answers for the package (its maintainer field and the changelog's signature); a build for
# distribution names its own with -DKV_MAINTAINER="NAME <ADDRESS>".
set(KV_MAINTAINER "KV520 team <team@kv520.example>" CACHE STRING "Maintainer of the Debian package")

# The desktop icon: a sine on an oscilloscope screen, drawn as SVG with strokes that still read at
# 16x16; the pixel sizes desktops look for first are rendered from it.
set(icon_svg ${PROJECT_SOURCE_DIR}/packaging/icons/kv520.svg)
set(icon_dir ${PROJECT_BINARY_DIR}/icons)
set(icon_pngs)
foreach(size 16 32 48 64 128 256)
  add_custom_command(OUTPUT ${icon_dir}/${size}/kv520.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}/${size}
    COMMAND rsvg-convert -w ${size} -h ${size} -o ${icon_dir}/${size}/kv520.png ${icon_svg}
    DEPENDS ${icon_svg})
  list(APPEND icon_pngs ${icon_dir}/${size}/kv520.png)
  install(FILES ${icon_dir}/${size}/kv520.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(kv_desktop_icons ALL DEPENDS ${icon_pngs})
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual page with the version of the build, and the changelog, compressed as Debian keeps them.
configure_file(${PROJECT_SOURCE_DIR}/packaging/kv520.1 ${PROJECT_BINARY_DIR}/man/kv520.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/kv520.1.gz ${PROJECT_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/man/kv520.1 ${PROJECT_BINARY_DIR}/doc/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/man/kv520.1 ${PROJECT_BINARY_DIR}/doc/changelog)
add_custom_target(kv_compressed_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/man/kv520.1.gz ${PROJECT_BINARY_DIR}/doc/changelog.gz)

install(TARGETS kv520 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KV_BUILT_ASSETS}/KV520ENG.INF ${KV_BUILT_ASSETS}/KV520ENG.HLP ${KV_BUILT_ASSETS}/KV520.DOC
              ${KV_BUILT_ASSETS}/KV520.FNT ${standard_settings}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kv520)
install(FILES ${PROJECT_BINARY_DIR}/man/kv520.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kv520.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(licence LICENSE LICENSE.md LICENSE.txt COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
    install(FILES ${PROJECT_SOURCE_DIR}/${licence} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endforeach()

# The Debian package: its runtime dependencies come from the libraries the built binary links
# (dpkg-shlibdeps), not from a list kept by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kv520)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operating software of the KV520 two-channel measuring instrument")
# The long description, in lines short enough for the package tools.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "LIVE and HOLD oscilloscope, SPECTRUM analyser, VOLT multimeter and TRANS
recorder with the instrument's signal generator, for the KV520 on a parallel
port; a built-in model of the instrument answers when none is attached.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
