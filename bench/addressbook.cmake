# Benchmarks of the address book: loading, recipients, ticking, saving, CSV
# import, each beside its floor. Run  ./bench/pv_bench_addressbook  from the
# build folder (a Release build gives the figures that count).
add_executable(pv_bench_addressbook ${CMAKE_CURRENT_LIST_DIR}/bench_addressbook.cpp)
target_link_libraries(pv_bench_addressbook PRIVATE pvcore benchmark::benchmark)
set_target_properties(pv_bench_addressbook PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
