// The break key (Ctrl-C read from the keyboard, SIGINT from outside) and every other
// signal that would end, stop or continue the program.
#pragma once

#include <csignal>

// The type of the break flag: written by the signal handler in one store.
using BreakFlag = volatile std::sig_atomic_t;

// Installs the handlers, remembering each previous action:
// - SIGINT stores 1 into *flag (the break);
// - SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
//   SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals ask the program to end
//   through its normal shut-down;
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS give the terminal back
//   and end the program with their signal;
// - SIGTSTP, SIGTTIN and SIGTTOU give the terminal back and stop the program; SIGCONT
//   takes raw mode again and asks for the screen to be drawn again;
// - SIGWINCH (the terminal's size changed) asks for the screen to be laid out again;
// - SIGPIPE is ignored (a failed write to the screen ends the program instead).
void install_signal_handlers(BreakFlag* flag);

// Puts back every action that install_signal_handlers replaced.
void restore_signal_handlers();

// A Ctrl-C read from the keyboard: the break flag is set as by SIGINT.
void note_break_key();

// True once an ending signal (or a hang-up of the terminal) has asked the program to
// end; the loops then shut down as after CNTL_X, and every wait returns early.
bool termination_requested();

// True once an ending signal asked the program to end; not for standard input that
// ended or a screen that can no longer be written, after which a bounded step (a port's
// opening) may still finish.
bool termination_signalled();

// Makes termination_requested() true; used by tests and by the signal handlers.
void request_termination();

// True once after the program was continued (SIGCONT): the screen is to be drawn again.
bool take_redraw_request();

// True once after the terminal's size changed (SIGWINCH): the screen is to be laid out
// again for the new size.
bool take_resize_request();

// While another program has the terminal (between true and false), a stop signal stops
// vok without touching the terminal, and SIGCONT leaves the terminal to that program.
void set_child_has_terminal(bool child_has_terminal);

// Puts back the handlers and forgets every request (start of a run, and tests).
void reset_signal_state();
