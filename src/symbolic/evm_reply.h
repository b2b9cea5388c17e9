// Waiting for the EVM's answer inside a command, bounded so that an EVM that is off or
// unplugged cannot hold the program.
#pragma once

// How long the EVM may stay silent before a command gives up on it.
constexpr int kEvmAnswerMs = 3000;
// Before a command whose reply is read: how long the line must have been quiet, and how
// long the EVM may go on sending what it was sending, before the command gives up.
constexpr int kEarlierOutputQuietMs = 100;
constexpr int kEarlierOutputLimitMs = 5000;

// Shows what the EVM is still sending (its prompt as '$') until the line has been quiet
// for kEarlierOutputQuietMs, so that only the reply to the next command is read. False
// when that command must not be sent: the EVM kept sending for kEarlierOutputLimitMs
// ("The EVM is still sending: the command was not sent." shown with message_box), ESC
// was struck, or the program is to end. Keys struck meanwhile are kept for the loop.
bool show_earlier_output();

// The next byte from the EVM. When none comes within kEvmAnswerMs, or the user strikes
// ESC, shows "No answer from the EVM." with message_box and returns -1. Keys struck
// meanwhile are kept for the loop.
int next_evm_byte();

// Reads and drops bytes from the EVM up to and including its prompt ">"; false (the
// message shown) when the EVM stops answering first.
bool wait_for_prompt();
