# pelkovivozav-send with a personal text to groups of 20 and 100 persons
# (one request each), on its own and handed over to a window. Run
#   ./bench/pv_bench_cli_groups --connections=4   (as the command alone)
#   ./bench/pv_bench_cli_groups --connections=8   (as the window)
# from a build folder.
add_executable(pv_bench_cli_groups
  ${CMAKE_CURRENT_LIST_DIR}/bench_cli_groups.cpp
  ${PV_ROOT}/tests/support/FakeOperator.cpp
  ${PV_ROOT}/tests/support/ScriptedPrompter.cpp
  ${PV_ROOT}/tests/support/TestDir.cpp)
target_include_directories(pv_bench_cli_groups PRIVATE ${PV_ROOT}/tests)
target_compile_definitions(pv_bench_cli_groups PRIVATE PV_SOURCE_DIR_FALLBACK="${PV_ROOT}")
target_link_libraries(pv_bench_cli_groups PRIVATE pvcli Qt6::Test benchmark::benchmark CURL::libcurl)
set_target_properties(pv_bench_cli_groups PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
