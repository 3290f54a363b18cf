# The activity log, the records of the sent-messages log and their stamps.
pv_add_test(NAME tst_logs LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/logs/tst_Logs.cpp)
# The log views: lines of a log file and of the debug log found where they
# are shown, the debug log's budget, the view itself.
pv_add_test(NAME tst_loglines LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/logs/tst_LogLines.cpp)
pv_add_test(NAME tst_debuglogstore LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/logs/tst_DebugLogStore.cpp)
pv_add_test(NAME tst_logview LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/logs/tst_LogView.cpp)
# Finding text in a log read a block at a time, and the find bar of the log
# pages driven by keys.
pv_add_test(NAME tst_logsearch LIBS pvcore SOURCES ${CMAKE_CURRENT_LIST_DIR}/logs/tst_LogSearch.cpp)
pv_add_test(NAME tst_logsearch_window LIBS pvgui SOURCES ${CMAKE_CURRENT_LIST_DIR}/logs/tst_LogSearchWindow.cpp)
