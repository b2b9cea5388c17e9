# The simulated EVM: emulated instructions per second of the CPU05 core alone and of a
# monitor run with breakpoints set; evm_idle.sh measures an idle evmsim's CPU use.
add_executable(evm_core_bench ${CMAKE_CURRENT_LIST_DIR}/evm_core_bench.cc)
target_link_libraries(evm_core_bench PRIVATE evmcore benchmark::benchmark)
