# Messages: composer figures, send requests, standard messages.
pv_add_test(NAME tst_messages LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_messages.cpp)
pv_add_test(NAME tst_message_pages LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_MessagePages.cpp)
# Fields in the composer and a send of many from the window.
pv_add_test(NAME tst_personal_composer LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_PersonalComposer.cpp)
pv_add_test(NAME tst_Sending LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_Sending.cpp)
# A send of many requests; one case sends over TLS to the stand-in through
# the command-line sender's account session.
pv_add_test(NAME tst_SendMany LIBS pvcli SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_SendMany.cpp)
pv_add_test(NAME tst_PersonalText LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_PersonalText.cpp)
# Texts without fields still give the request bodies recorded before fields
# existed (tests/messages/fixtures/send-bodies).
pv_add_test(NAME tst_SendBodies LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_SendBodies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messages/SendBodyCases.h)
# Records the send bodies that tst_SendBodies compares with (run on purpose
# only: see tests/messages/SendBodyCases.h); not a test itself.
add_executable(record_send_bodies ${CMAKE_CURRENT_LIST_DIR}/messages/record_send_bodies.cpp)
set_target_properties(record_send_bodies PROPERTIES AUTOMOC ON)
target_link_libraries(record_send_bodies PRIVATE pvcore pvtestsupport)
