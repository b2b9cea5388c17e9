// Ending the program from anywhere with the terminal given back.
#pragma once

// Flushes the console, restores the terminal and the signal handlers, and exits with
// status.
[[noreturn]] void exit_program(int status);
