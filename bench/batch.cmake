# A batch run's wall time beside the time the board's own output takes on the line.
add_executable(batch_bench ${CMAKE_CURRENT_LIST_DIR}/batch_bench.cc
  ${CMAKE_CURRENT_LIST_DIR}/pty_programs.cc)
target_compile_definitions(batch_bench PRIVATE VOK_BINARY="$<TARGET_FILE:vok>"
  EVMSIM_BINARY="$<TARGET_FILE:evmsim>" VOK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(batch_bench PRIVATE Threads::Threads)
add_dependencies(batch_bench vok evmsim)
