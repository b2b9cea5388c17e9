// The program-wide state, in static storage for the whole run.
#pragma once

#include <cstdint>

#include "platform/break_signal.h"

class SerialKit;

extern int16_t comm_port_number;      // COM port of the link, 1 or 2
extern int16_t native_requested;      // 1 after symbolic mode was left with CNTL_N
extern BreakFlag break_pending;       // set by the break handler
extern SerialKit* evm_port;           // the open serial port, or null
extern int16_t link_is_open;          // 1 while the link is open
extern char load_file_name[256];      // S-record file sent by CNTL_T
extern char browse_file_name[256];    // file shown by CNTL_B
extern char symbol_file_name[256];    // symbol file
extern char symbol_format[4];         // "M"/"m" Motorola, anything else Avocet

// Control keys as the console delivers them.
constexpr int CNTL_B = 0x02;
constexpr int CNTL_D = 0x04;
constexpr int CNTL_F = 0x06;
constexpr int CNTL_H = 0x08;
constexpr int CNTL_N = 0x0E;
constexpr int CNTL_T = 0x14;
constexpr int CNTL_X = 0x18;
constexpr int ESC = 0x1B;
constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;  // what the Backspace key of a Linux terminal sends
constexpr int CR = 0x0D;
constexpr int LF = 0x0A;

// Puts every program-wide value above back to its initial value, releasing the port;
// reset_program_state does this and resets every module's own state too.
void reset_program_variables();
