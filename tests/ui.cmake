# The main window's layout contract: control names, classes, captions, tab order.
pv_add_test(NAME tst_ui LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/tst_ui.cpp)
set_target_properties(tst_ui PROPERTIES AUTOUIC ON AUTOUIC_SEARCH_PATHS
  "${CMAKE_SOURCE_DIR}/resources;${CMAKE_SOURCE_DIR}/addressbook;${CMAKE_SOURCE_DIR}/messages")

# Not a test: saves a picture of every tab sheet of the bare layout to a folder.
add_executable(pv_ui_preview ${CMAKE_CURRENT_LIST_DIR}/ui/pv_ui_preview.cpp)
set_target_properties(pv_ui_preview PROPERTIES AUTOUIC ON AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/resources)
target_link_libraries(pv_ui_preview PRIVATE pvgui)
# The shape of the source tree: pages never reach the main window, the
# folders include each other without a circle, pvcore stays without widgets.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME tst_layering COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/layering/check_layering.py ${CMAKE_SOURCE_DIR})
