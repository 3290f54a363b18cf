# The program's saves under kills: a writer that saves a data file the way
# the program does until it is killed, and settles it the way the start
# does. bench/kill_writes.py drives it. Run  bench/kill_writes.py --build <build folder>.
add_executable(pv_kill_writer ${CMAKE_CURRENT_LIST_DIR}/kill_writer.cpp)
target_link_libraries(pv_kill_writer PRIVATE pvcore)
set_target_properties(pv_kill_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
