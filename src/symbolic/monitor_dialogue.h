// Talking straight to one of the monitor's interactive sub-modes (memory modify, the
// assembler, register modify).
#pragma once

// Characters of the EVM's reply kept for the "ILLEGAL" search: those since the last
// prompt, at most the most recent 1023.
constexpr int kReplyWindowSize = 1024;

// Keys go to the EVM and its replies are shown ('>' as '$') until a '.' is typed or
// received, a reply holding "ILLEGAL" (any case) ends with the prompt, the link is
// gone, or the program is asked to end. Backspace (8 or 0x7F) erases on the screen only;
// CNTL_X is dropped.
void monitor_dialogue();
