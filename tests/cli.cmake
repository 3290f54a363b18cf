# The command-line sender: its options, the text as it comes from a shell,
# recipients by name, what it prints and its exit statuses, and the program
# itself started as a shell would.
foreach(name SendOptions SendText RecipientNames SendReport)
  pv_add_test(NAME tst_${name} LIBS pvcli SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli/tst_${name}.cpp)
endforeach()
# The account on its own and the whole send, over TLS against the stand-in.
pv_add_test(NAME tst_AccountSession LIBS pvcli SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli/tst_AccountSession.cpp)
pv_add_test(NAME tst_SendRun LIBS pvcli SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli/tst_SendRun.cpp)
pv_add_test(NAME tst_SendCommand LIBS pvcli SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli/tst_SendCommand.cpp)
add_dependencies(tst_SendCommand pelkovivozav-send)
# Danish local time, so that the spring change to summer time has a gap.
set_property(TEST tst_SendOptions APPEND PROPERTY ENVIRONMENT TZ=Europe/Copenhagen)
# The sender and its manual page as an install puts them (the package is
# made of the same install rules).
pv_add_test(NAME tst_SendInstall LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli/tst_SendInstall.cpp)
add_dependencies(tst_SendInstall PelkoVivozav pelkovivozav-send pv_theme_icons pv_man_page)
