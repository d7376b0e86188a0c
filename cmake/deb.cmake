# The Debian package, quorvan3_<version>_amd64.deb, made by CPack's DEB
# generator from this build (tools/package.sh runs it): the program in
# /usr/bin, its desktop entry, its icon in the hicolor theme (PNG sizes and the
# SVG), the copyright file, the changelog and the manual page. Its
# dependencies are worked out from the program's shared libraries.
include(GNUInstallDirs)
include(cmake/icon.cmake)
find_program(QUORVAN_GZIP gzip REQUIRED)

add_custom_target(icons ALL DEPENDS ${QUORVAN_ICON_PNGS})

# Compressed as Debian wants them: the best compression, no name or time stamp.
set(QUORVAN_DEB_DIR ${CMAKE_BINARY_DIR}/deb)
set(deb_docs)
foreach(pair "changelog|changelog.gz" "quorvan3.1|quorvan3.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(OUTPUT ${QUORVAN_DEB_DIR}/${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVAN_DEB_DIR}
    COMMAND ${QUORVAN_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/linux/${source} > ${QUORVAN_DEB_DIR}/${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/linux/${source})
  list(APPEND deb_docs ${QUORVAN_DEB_DIR}/${compressed})
endforeach()
add_custom_target(deb_docs ALL DEPENDS ${deb_docs})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS quorvan3 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/quorvan3.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${QUORVAN_ICON_SIZES})
  install(FILES ${QUORVAN_ICON_DIR}/quorvan3-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quorvan3.png)
endforeach()
install(FILES ${QUORVAN_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/copyright ${QUORVAN_DEB_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvan3)
install(FILES ${QUORVAN_DEB_DIR}/quorvan3.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvan3)
set(CPACK_PACKAGE_VENDOR Belmoth)
set(CPACK_PACKAGE_CONTACT "Belmoth <quorvan@belmoth.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search several engines at once, one tab each")
set(CPACK_PACKAGE_DESCRIPTION "Quorvan v3 is a small desktop program: type one query, press Enter,
and read its results on Google, Yahoo, Bing and arXiv, one tab each, in
one window with an embedded browser (WebKitGTK). Each tab returns to the
last page visited on its engine's own site.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
include(CPack)
