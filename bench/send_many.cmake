# A send of 1,000 personal texts through TSendMany against the stand-in,
# beside a bare libcurl loop. Run  ./bench/pv_bench_send_many  from a
# Release build folder.
add_executable(pv_bench_send_many
  ${CMAKE_CURRENT_LIST_DIR}/bench_send_many.cpp
  ${PV_ROOT}/tests/support/FakeOperator.cpp
  ${PV_ROOT}/tests/support/ScriptedPrompter.cpp
  ${PV_ROOT}/tests/support/TestDir.cpp)
target_include_directories(pv_bench_send_many PRIVATE ${PV_ROOT}/tests)
target_compile_definitions(pv_bench_send_many PRIVATE PV_SOURCE_DIR_FALLBACK="${PV_ROOT}")
target_link_libraries(pv_bench_send_many PRIVATE pvcli pv_bench_curl_floor Qt6::Test benchmark::benchmark)
set_target_properties(pv_bench_send_many PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
