// What the native and symbolic loops share: the side functions behind the control keys,
// the line end sent to the EVM, and showing what the EVM sent.
#pragma once

#include <cstddef>

// Sends CR and LF to the EVM.
void send_line_end();
// Redraws the help screen, then sends CR and LF.
void help_and_line_end();
// Runs the side function of CNTL_F, CNTL_T, CNTL_D, CNTL_B or ESC with what follows it
// (help screen and/or CR LF); false when key is none of them.
bool run_side_function(int key);
// Shows the run of bytes that waits on the link ('>' as '$' when prompt_as_dollar) and
// puts the last one into *last_taken; returns how many there were.
size_t show_received_run(bool prompt_as_dollar, int* last_taken);
