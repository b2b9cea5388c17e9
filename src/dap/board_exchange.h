// The adapter's own exchanges with the monitor: a command line sent and its answer read
// up to the prompt, every wait bounded; memory read with md and written with bf;
// registers set in the rm dialogue. Nothing is shown: the answers are the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dap/register_line.h"

enum class Exchange { kAnswered, kTimedOut, kLinkLost };

// True when the link is gone (no port, or a device that went away and left nothing).
bool board_link_gone();
// What waits from the board, taken and returned as it came.
std::string board_take_waiting();
// Sends line and CR LF; *answer gets what came after the echo, up to the prompt (CRs
// dropped, the prompt's own line end too).
Exchange board_exchange(const std::string& line, std::string* answer, int timeout_ms);
// Sends CR LF and waits for the prompt: the board at its command level.
Exchange board_sync(int timeout_ms);
// Waits for a prompt (after sending CR LF when send_line_end is set), then until the
// line is quiet: whatever answers were on their way are taken and dropped.
Exchange board_settle(int timeout_ms, bool send_line_end);
// Sends line and CR LF and returns at once (a run: g, p).
void board_start(const std::string& line);
// The monitor's abort of a run: one byte that is neither CR nor LF (ignored at the
// command level).
void board_abort();

// Reads count bytes from address on (md); false when the answer lacks any of them.
Exchange board_read_memory(uint16_t address, size_t count, std::vector<uint8_t>* bytes);
// Writes bytes from address on (bf, one for each run of equal bytes).
Exchange board_write_memory(uint16_t address, const std::vector<uint8_t>& bytes);
// The register line (rd).
Exchange board_read_registers(BoardRegisters* registers);
// Sets one register (0 PC, 1 A, 2 X, 3 SP, 4 CC) in the rm dialogue.
Exchange board_set_register(int index, unsigned value);

// Time a command may take: the base and, for an answer of n bytes, n more milliseconds
// (a byte takes about one at 9600 baud).
constexpr int kAnswerMs = 3000;
