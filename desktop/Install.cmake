# What `cmake --install` puts where, and the Debian package CPack makes of it.

set(PV_DESKTOP_EXEC PelkoVivozav)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/pelkovivozav.desktop.in
  ${CMAKE_CURRENT_BINARY_DIR}/${PV_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/pelkovivozav.metainfo.xml.in
  ${CMAKE_CURRENT_BINARY_DIR}/${PV_APP_ID}.metainfo.xml @ONLY)

# The program icon for the icon theme: the drawing itself, and pictures of
# the usual sizes rendered from it for desktops that want bitmaps.
find_program(PV_RSVG_CONVERT rsvg-convert REQUIRED)
set(PV_APP_SVG ${CMAKE_SOURCE_DIR}/resources/icons/app.svg)
set(PV_ICON_SIZES 16 22 24 32 48 64 128 256)
set(PV_ICON_PNGS)
foreach(size ${PV_ICON_SIZES})
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/${PV_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}
    COMMAND ${PV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PV_APP_SVG}
    DEPENDS ${PV_APP_SVG} VERBATIM)
  list(APPEND PV_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(pv_theme_icons ALL DEPENDS ${PV_ICON_PNGS})

install(TARGETS PelkoVivozav RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The command-line sender beside it, and its manual page, compressed as
# Debian keeps manual pages (gzip -9n: no name or time stamp, so the same
# page gives the same bytes in every build).
install(TARGETS pelkovivozav-send RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
find_program(PV_GZIP gzip REQUIRED)
set(PV_MAN_PAGE ${CMAKE_SOURCE_DIR}/docs/pelkovivozav-send.1)
set(PV_MAN_PAGE_GZ ${CMAKE_CURRENT_BINARY_DIR}/man/pelkovivozav-send.1.gz)
add_custom_command(OUTPUT ${PV_MAN_PAGE_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E copy ${PV_MAN_PAGE} ${CMAKE_CURRENT_BINARY_DIR}/man/pelkovivozav-send.1
  COMMAND ${PV_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/man/pelkovivozav-send.1
  DEPENDS ${PV_MAN_PAGE} VERBATIM)
add_custom_target(pv_man_page ALL DEPENDS ${PV_MAN_PAGE_GZ})
install(FILES ${PV_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PV_APP_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${PV_APP_ID}.svg)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/Versionslog.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/pelkovivozav)

# The Debian package. Its dependencies are worked out from the binary; the
# one added by hand is the SVG support, which Qt loads as a plugin at run
# time where the binary shows no trace of it (every picture is drawn from SVG).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelkovivozav)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pelko Vivozav")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Send SMS fra din pc gennem Pelko")
set(CPACK_PACKAGE_DESCRIPTION "Pelko Vivozav sender SMS fra din pc gennem din mobilkonto hos Pelko,\nmed adressebog, standard beskeder, pris før afsendelse og afsendelse senere.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pelko Vivozav <${PV_MAKER_MAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${PV_MAKER_WEB_HOST}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded at the first exchange rather than linked, so the
# automatic dependencies miss it: named here, at the first version with every
# option the client sets (the CA cache among them).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libcurl4 (>= 7.87.0)")
set(CPACK_STRIP_FILES ON)
include(CPack)
