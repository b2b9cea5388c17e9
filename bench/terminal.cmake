# Native-mode figures: idle CPU, a 4 MB burst beside cat, key latency beside cat.
add_executable(terminal_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_bench.cc
  ${CMAKE_CURRENT_LIST_DIR}/pty_programs.cc)
target_compile_definitions(terminal_bench PRIVATE VOK_BINARY="$<TARGET_FILE:vok>"
  EVMSIM_BINARY="$<TARGET_FILE:evmsim>")
add_dependencies(terminal_bench vok evmsim)
