# Benchmarks of the address book: loading, recipients, ticking, saving, CSV
# import, each beside its floor. Run  ./bench/pv_bench_addressbook  from the
# build folder (a Release build gives the figures that count).
add_executable(pv_bench_addressbook ${CMAKE_CURRENT_LIST_DIR}/bench_addressbook.cpp)
target_link_libraries(pv_bench_addressbook PRIVATE pvcore benchmark::benchmark)
set_target_properties(pv_bench_addressbook PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
# "Import fra CSV fil" of a 100 MB file beside reading it whole, and
# "Import fra Pelko" of 100,000 contacts: time, peak memory and the longest
# time the window did not answer. Run  ./bench/pv_bench_contact_import  from
# the build folder (needs python3 and openssl for the stand-in; the CSV
# benchmarks alone:  --benchmark_filter=Csv ).
add_executable(pv_bench_contact_import
  ${CMAKE_CURRENT_LIST_DIR}/bench_contact_import.cpp
  ${PV_ROOT}/tests/support/FakeOperator.cpp
  ${PV_ROOT}/tests/support/ScriptedPrompter.cpp
  ${PV_ROOT}/tests/support/TestDir.cpp)
target_include_directories(pv_bench_contact_import PRIVATE ${PV_ROOT}/tests)
target_compile_definitions(pv_bench_contact_import PRIVATE PV_SOURCE_DIR_FALLBACK="${PV_ROOT}")
target_link_libraries(pv_bench_contact_import PRIVATE pvgui Qt6::Test benchmark::benchmark CURL::libcurl)
set_target_properties(pv_bench_contact_import PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
