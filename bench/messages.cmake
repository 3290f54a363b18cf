# Benchmarks of the messages core: the figures of one keystroke, the send
# body for many recipients, loading the standard messages.
# Run  ./bench/pv_bench_messages  from a Release build folder.
add_executable(pv_bench_messages ${CMAKE_CURRENT_LIST_DIR}/bench_messages.cpp)
target_link_libraries(pv_bench_messages PRIVATE pvcore benchmark::benchmark)
set_target_properties(pv_bench_messages PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
