// Waiting for the EVM's answer inside a command, bounded so that an EVM that is off or
// unplugged cannot hold the program.
#pragma once

// How long the EVM may stay silent before a command gives up on it.
constexpr int kEvmAnswerMs = 3000;

// The next byte from the EVM. When none comes within kEvmAnswerMs, or the user strikes
// ESC, shows "No answer from the EVM." with message_box and returns -1.
int next_evm_byte();

// Reads and drops bytes from the EVM up to and including its prompt ">"; false (the
// message shown) when the EVM stops answering first.
bool wait_for_prompt();
