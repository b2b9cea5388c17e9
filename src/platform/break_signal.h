// The break key (Ctrl-C, SIGINT) and the signals that end or kill the program.
#pragma once

#include <csignal>

// The type of the break flag: written by the signal handler in one store.
using BreakFlag = volatile std::sig_atomic_t;

// Installs the SIGINT handler that stores 1 into *flag, remembering the previous
// action; also installs the SIGTERM/SIGHUP handlers (end through normal shut-down)
// and the crash handlers (restore the terminal, then re-raise).
void install_signal_handlers(BreakFlag* flag);

// Puts back every handler that install_signal_handlers replaced.
void restore_signal_handlers();

// True once SIGTERM or SIGHUP has asked the program to end; the loops then shut down
// as after CNTL_X, and every wait returns early.
bool termination_requested();

// Makes termination_requested() true; used by tests and by the signal handler.
void request_termination();

// Forgets an earlier termination request (tests).
void clear_termination_request();
