# The symbol table against std::map, and the symbol file load against plain reading.
add_executable(symbol_bench ${CMAKE_CURRENT_LIST_DIR}/symbol_bench.cc)
target_link_libraries(symbol_bench PRIVATE vokcore benchmark::benchmark)
