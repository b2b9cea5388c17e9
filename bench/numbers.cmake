# The six-decimal formatter and the floating-point conversions, on values across the
# whole range of both forms.
add_executable(numbers_bench ${CMAKE_CURRENT_LIST_DIR}/numbers_bench.cc)
target_link_libraries(numbers_bench PRIVATE vokcore benchmark::benchmark)
