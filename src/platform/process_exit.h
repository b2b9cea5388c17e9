// Ending the program from anywhere with the terminal given back.
#pragma once

// A shut-down step of the program's own, run by exit_program before anything else: it
// gives back what the program holds, as the normal shut-down does.
using ExitStep = void (*)();

// Makes step the one exit_program runs first; null for none (the start of a run).
void set_exit_step(ExitStep step);

// Runs the exit step, flushes the console, gives the terminal back (terminal_hand_back),
// removes the port's lock files, restores the signal handlers, and exits with status.
// A last_line (null: none) is then written to standard error, where it stands after
// the screen has gone.
[[noreturn]] void exit_program(int status, const char* last_line = nullptr);
