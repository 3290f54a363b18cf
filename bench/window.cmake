# The window's share of the address book and the composer.
add_executable(pv_bench_window
  bench_window.cpp
  ${PV_ROOT}/tests/support/ScriptedPrompter.cpp
  ${PV_ROOT}/tests/support/TestDir.cpp)
target_include_directories(pv_bench_window PRIVATE ${PV_ROOT}/tests)
target_link_libraries(pv_bench_window PRIVATE pvgui Qt6::Test benchmark::benchmark)
set_target_properties(pv_bench_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
# Memory over a long day: many sends through the window against the stand-in.
add_executable(pv_long_day
  long_day.cpp
  ${PV_ROOT}/tests/support/FakeOperator.cpp
  ${PV_ROOT}/tests/support/ScriptedPrompter.cpp
  ${PV_ROOT}/tests/support/TestDir.cpp)
target_include_directories(pv_long_day PRIVATE ${PV_ROOT}/tests)
target_compile_definitions(pv_long_day PRIVATE PV_SOURCE_DIR_FALLBACK="${PV_ROOT}")
target_link_libraries(pv_long_day PRIVATE pvgui Qt6::Test CURL::libcurl)
set_target_properties(pv_long_day PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
