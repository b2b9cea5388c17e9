// The process's own standard input and output as byte streams, for a program that speaks
// a protocol on them (the debug adapter): nothing of the terminal is touched.
#pragma once

#include <cstddef>

#include "platform/wait.h"

// What a wait watches to wake when standard input has bytes (or has ended).
WaitDescriptor standard_input_wait();
// The result of read_standard_input when nothing waits.
constexpr long kNothingWaiting = -1;
// Reads what waits on standard input without blocking: the count (at most size), 0 at
// its end (or a read error), kNothingWaiting when nothing is there yet.
long read_standard_input(char* buffer, size_t size);
// Writes all of data to standard output, waiting while the reader is slow; false when
// it cannot be written (the reader is gone).
bool write_standard_output(const char* data, size_t length);
