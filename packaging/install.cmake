# The installed layout: the program in bin/, the files it seeds the program directory with in
# share/kv520/ (found at ../share/kv520 from the executable), the manual page, the desktop entry and its
# icon, the README; and the Debian package made from the same layout.
include(GNUInstallDirs)

# The icon is the program's own LIVE screen, taken headless from the built program and scaled down.
add_executable(kv_icon ${PROJECT_SOURCE_DIR}/tools/icon.cpp)
target_link_libraries(kv_icon PRIVATE kv_png)
set(icon_dir ${PROJECT_BINARY_DIR}/icon)
set(icon_png ${icon_dir}/kv520.png)
add_custom_command(OUTPUT ${icon_png}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${icon_dir}/home
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}/home
  COMMAND ${CMAKE_COMMAND} -E env KV520_HOME=${icon_dir}/home
          $<TARGET_FILE:kv520> --headless --script ${PROJECT_SOURCE_DIR}/packaging/icon_shot.txt
          --printer-at none -- LIVE
  COMMAND kv_icon ${icon_dir}/live.png ${icon_png} 128
  WORKING_DIRECTORY ${icon_dir}
  DEPENDS kv520 kv_icon ${PROJECT_SOURCE_DIR}/packaging/icon_shot.txt
  COMMENT "Drawing the desktop icon from the LIVE screen")
add_custom_target(kv_desktop_icon ALL DEPENDS ${icon_png})

install(TARGETS kv520 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KV_BUILT_ASSETS}/KV520ENG.INF ${KV_BUILT_ASSETS}/KV520ENG.HLP ${KV_BUILT_ASSETS}/KV520.DOC
              ${KV_BUILT_ASSETS}/KV520.FNT
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kv520)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kv520.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kv520.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${icon_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
set(CPACK_PACKAGE_CONTACT "KV520 developers <kv520@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Operating software of the KV520 two-channel measuring instrument")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "LIVE and HOLD oscilloscope, SPECTRUM analyser, VOLT multimeter and TRANS recorder with the
instrument's signal generator, on a parallel port; a built-in model of the instrument answers when
none is attached.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
