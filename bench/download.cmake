# The download on lines paced at 9600 baud: bytes that still reach the EVM after a stop,
# and how busy a 20 KB download keeps the line through evmsim.
add_executable(download_bench ${CMAKE_CURRENT_LIST_DIR}/download_bench.cc
  ${CMAKE_CURRENT_LIST_DIR}/pty_programs.cc)
target_compile_definitions(download_bench PRIVATE VOK_BINARY="$<TARGET_FILE:vok>"
  EVMSIM_BINARY="$<TARGET_FILE:evmsim>")
target_include_directories(download_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(download_bench vok evmsim)
