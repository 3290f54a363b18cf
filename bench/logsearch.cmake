# Finding text in a 100 MB sent-messages log, beside grep -c on the same file
# in the same run, and a text that almost matches every place of a 96 MiB log
# of runs of "x". The logs are made at run time under /tmp. Run
# ./bench/pv_bench_logsearch  from a Release build folder.
add_executable(pv_bench_logsearch
  ${CMAKE_CURRENT_LIST_DIR}/bench_logsearch.cpp
  ${PV_ROOT}/tests/support/ScriptedPrompter.cpp)
target_include_directories(pv_bench_logsearch PRIVATE ${PV_ROOT}/tests)
target_link_libraries(pv_bench_logsearch PRIVATE pvgui Qt6::Test benchmark::benchmark)
set_target_properties(pv_bench_logsearch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
