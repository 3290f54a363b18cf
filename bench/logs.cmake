# The log views over years of history: first look at a log sheet, scrolling,
# appending and clearing a 100 MB log, the debug log taking large answers,
# each beside its floor and the former text-widget way. The logs are made at
# run time under /tmp. Run  ./bench/pv_bench_logs  from a Release build folder.
add_executable(pv_bench_logs
  ${CMAKE_CURRENT_LIST_DIR}/bench_logs.cpp
  ${PV_ROOT}/tests/support/ScriptedPrompter.cpp
  ${PV_ROOT}/tests/support/TestDir.cpp)
target_include_directories(pv_bench_logs PRIVATE ${PV_ROOT}/tests)
target_link_libraries(pv_bench_logs PRIVATE pvgui Qt6::Test benchmark::benchmark)
set_target_properties(pv_bench_logs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# A bare Qt window of the main window's shape, the floor of the start-up
# figures that bench/startup.py measures.
add_executable(pv_bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(pv_bare_window PRIVATE Qt6::Widgets)
set_target_properties(pv_bare_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
