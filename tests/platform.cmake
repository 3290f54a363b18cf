# Platform layer: code page 1252 text, delimited text, INI files, text files.
pv_add_test(NAME tst_AnsiText LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/tst_AnsiText.cpp)
pv_add_test(NAME tst_DelimitedText LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/tst_DelimitedText.cpp)
pv_add_test(NAME tst_IniFile LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/tst_IniFile.cpp)
pv_add_test(NAME tst_TextFile LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/tst_TextFile.cpp)
# The product's message boxes (Qt Widgets).
pv_add_test(NAME tst_QtPrompter LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/tst_QtPrompter.cpp)
pv_add_test(NAME tst_SingleInstance LIBS pvcore Qt6::Network SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/tst_SingleInstance.cpp)
# The frames of the hand-over between the command-line sender and the window.
pv_add_test(NAME tst_HandOver LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/tst_HandOver.cpp)
