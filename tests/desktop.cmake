# Desktop integration: update check against a local plain-HTTP update site
# (tools/fake-operator/update_site.py), autostart entries, the tray and the
# about page on the window, and the files an install brings along.
target_sources(pvtestsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/support/UpdateSite.h
  ${CMAKE_CURRENT_LIST_DIR}/support/UpdateSite.cpp)

pv_add_test(NAME tst_update_check LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop/tst_UpdateCheck.cpp)
pv_add_test(NAME tst_autostart LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop/tst_Autostart.cpp)
pv_add_test(NAME tst_desktop_window LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop/tst_DesktopWindow.cpp)
pv_add_test(NAME tst_desktop_install LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop/tst_DesktopInstall.cpp)
# The install test installs the program and its files from this build.
add_dependencies(tst_desktop_install PelkoVivozav pv_theme_icons)
target_compile_definitions(tst_desktop_install PRIVATE PV_APP_ID_FOR_TEST="${PV_APP_ID}")
# The program ended by SIGTERM while it shows a box: the program itself,
# started by the test.
pv_add_test(NAME tst_signal_shutdown LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop/tst_SignalShutdown.cpp)
add_dependencies(tst_signal_shutdown PelkoVivozav)
