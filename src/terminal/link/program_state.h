// The program-wide state, in static storage for the whole run.
#pragma once

#include <cstdint>

#include "platform/break_signal.h"

class SerialKit;

extern int16_t comm_port_number;    // COM port of the link, 1 or 2
extern int16_t native_requested;    // 1 after symbolic mode was left with CNTL_N
extern BreakFlag break_pending;     // set by the break handler
extern SerialKit* evm_port;         // the open serial port, or null
extern int16_t link_is_open;        // 1 while the link is open
extern char load_file_name[256];    // S-record file sent by CNTL_T
extern char browse_file_name[256];  // file shown by CNTL_B
extern char symbol_file_name[256];  // symbol file
extern char symbol_format[4];       // "M"/"m" Motorola, anything else Avocet
// 1 while the board is known to have answered all that was sent to it (a batch run
// counts its prompts): a command that reads a reply need not wait for a quiet line.
extern int16_t board_answered;

// Puts every program-wide value above back to its initial value, releasing the port;
// reset_program_state does this and resets every module's own state too.
void reset_program_variables();
