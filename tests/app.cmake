pv_add_test(NAME tst_mainform LIBS pvgui SOURCES app/tst_mainform.cpp)
# The system's network information is driven by the logon test itself.
pv_add_test(NAME tst_logon LIBS pvgui Qt6::Network SOURCES app/tst_logon.cpp)
pv_add_test(NAME tst_addressbook_window LIBS pvgui SOURCES app/tst_addressbook_window.cpp)
pv_add_test(NAME tst_send LIBS pvgui SOURCES app/tst_send.cpp)
# The window's fit to its screen and its texts shown whole, once more on an
# ordinary desktop screen, on a 1366x768 laptop screen at 150 % and on a 4K
# screen at twice the scale (the test screen's own 800x600 at twice the scale
# cannot hold the whole window; how a screen too small is met is
# FitsTheScreen's).
foreach(screen desktop laptop 2x)
  add_test(NAME tst_mainform_${screen}
           COMMAND tst_mainform WindowFrame WindowOnItsScreen FiguresShownWhole StatusShownWhole PanelsReadable PickersSpeakDanish)
  if(screen STREQUAL "2x")
    set(platform "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/app/screen-4k.json;QT_SCALE_FACTOR=2")
  elseif(screen STREQUAL "laptop")
    set(platform "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/app/screen-laptop-150.json")
  else()
    set(platform "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/app/screen-desktop.json")
  endif()
  set_tests_properties(tst_mainform_${screen} PROPERTIES TIMEOUT 600 ENVIRONMENT
    "${platform};PV_SOURCE_DIR=${CMAKE_SOURCE_DIR};PV_BINARY_DIR=${CMAKE_BINARY_DIR}")
endforeach()
# What the imports tell the user, and exports imported through the real window.
pv_add_test(NAME tst_import_window LIBS pvgui SOURCES app/tst_import_window.cpp)
pv_add_test(NAME tst_compose_safety LIBS pvgui SOURCES app/tst_compose_safety.cpp)
# Without sight and without a mouse: what a screen reader reads of the
# window and its dialogs, and the whole job done by keyboard alone.
pv_add_test(NAME tst_accessible_window LIBS pvgui SOURCES app/tst_accessible_window.cpp)
# It switches Qt's accessibility on as a screen reader's presence does, which
# only Qt's platform layer can do.
target_link_libraries(tst_accessible_window PRIVATE Qt6::GuiPrivate)
pv_add_test(NAME tst_keyboard_window LIBS pvgui SOURCES app/tst_keyboard_window.cpp)
# The focus shows at twice the scale too (a 4K screen, which holds the
# whole window at that scale).
add_test(NAME tst_keyboard_window_2x COMMAND tst_keyboard_window FocusShows)
set_tests_properties(tst_keyboard_window_2x PROPERTIES TIMEOUT 600 ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/app/screen-4k.json;QT_SCALE_FACTOR=2;PV_SOURCE_DIR=${CMAKE_SOURCE_DIR};PV_BINARY_DIR=${CMAKE_BINARY_DIR}")
# Every place that names the program's version agrees with the one the build
# is made from.
add_test(NAME tst_version_agrees COMMAND ${CMAKE_COMMAND}
  -DPV_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DPV_BINARY_DIR=${CMAKE_BINARY_DIR}
  -DPV_VERSION=${PROJECT_VERSION} "-DPV_RELEASE_TEXT=${PV_RELEASE_TEXT}" -DPV_RELEASE_DATE=${PV_RELEASE_DATE}
  -DPV_METAINFO=${CMAKE_BINARY_DIR}/desktop/${PV_APP_ID}.metainfo.xml
  -P ${CMAKE_SOURCE_DIR}/cmake/CheckVersion.cmake)
