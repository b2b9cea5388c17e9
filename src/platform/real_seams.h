// The program's own wiring: the real terminal, clock, program runner and serial ports in
// the seams. Apart from seams.h, which everything below the program reads, so that the
// facilities behind the seams may use the seams without a loop.
#pragma once

// Puts the terminal, the system clock, the posix program runner and the real serial
// ports in place.
void use_real_seams();
