# The board's md lines shown in symbolic mode with symbols beside them, through the
# in-memory seams of the tests.
add_executable(board_display_bench ${CMAKE_CURRENT_LIST_DIR}/board_display_bench.cc
                                   ${CMAKE_SOURCE_DIR}/tests/support/fake_seams.cc)
target_include_directories(board_display_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(board_display_bench PRIVATE vokcore benchmark::benchmark)
