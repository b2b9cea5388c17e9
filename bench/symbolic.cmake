# A symbolic-mode command line resolved and sent with a million symbols loaded, through
# the in-memory seams of the tests.
add_executable(symbolic_bench ${CMAKE_CURRENT_LIST_DIR}/symbolic_bench.cc
                              ${CMAKE_SOURCE_DIR}/tests/support/fake_seams.cc)
target_include_directories(symbolic_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(symbolic_bench PRIVATE vokcore benchmark::benchmark)
