# Messages: composer figures, send requests, standard messages.
pv_add_test(NAME tst_messages LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_messages.cpp)
pv_add_test(NAME tst_message_pages LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_MessagePages.cpp)
pv_add_test(NAME tst_Sending LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_Sending.cpp)
# A send of many requests; one case sends over TLS to the stand-in through
# the command-line sender's account session.
pv_add_test(NAME tst_SendMany LIBS pvcli SOURCES ${CMAKE_CURRENT_LIST_DIR}/messages/tst_SendMany.cpp)
