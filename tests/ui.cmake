# The main window as the user gets it: control names, classes, captions, tab
# order, its place on the screen and nothing cut off or covered; on an
# ordinary desktop screen, and once more on a 1280x900 screen at 150 %
# (853x600 device-independent pixels), where the window's fit and its status
# texts shown whole (tst_mainform) are checked as well.
pv_add_test(NAME tst_ui LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/tst_ui.cpp)
set_tests_properties(tst_ui PROPERTIES ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/app/screen-desktop.json;PV_SOURCE_DIR=${CMAKE_SOURCE_DIR};PV_BINARY_DIR=${CMAKE_BINARY_DIR}")
add_test(NAME tst_ui_1280x900_150 COMMAND tst_ui opensOnItsScreen nothingCutOrCovered)
add_test(NAME tst_mainform_1280x900_150 COMMAND tst_mainform WindowFrame WindowOnItsScreen StatusShownWhole)
set_tests_properties(tst_ui_1280x900_150 tst_mainform_1280x900_150 PROPERTIES TIMEOUT 600 ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/ui/screen-1280x900.json;QT_SCALE_FACTOR=1.5;PV_SOURCE_DIR=${CMAKE_SOURCE_DIR};PV_BINARY_DIR=${CMAKE_BINARY_DIR}")

# Not a test: saves a picture of every tab sheet of the window to a folder.
add_executable(pv_ui_preview ${CMAKE_CURRENT_LIST_DIR}/ui/pv_ui_preview.cpp ${CMAKE_SOURCE_DIR}/tests/support/GuiResources.cpp)
target_link_libraries(pv_ui_preview PRIVATE pvgui pvtestsupport)
# The shape of the source tree: pages never reach the main window, the
# folders include each other without a circle, pvcore stays without widgets.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME tst_layering COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/layering/check_layering.py ${CMAKE_SOURCE_DIR})
