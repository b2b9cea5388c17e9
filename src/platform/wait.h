// Waiting without spinning: one poll() on the keyboard and the serial port.
#pragma once

class SerialKit;

// One more descriptor for a wait to watch, with the poll() events it waits for (fd -1:
// none).
struct WaitDescriptor {
  int fd = -1;
  short events = 0;
};

// Flushes the console and the transmit ring, then blocks until a key byte or a serial
// byte is ready, the port can take queued bytes, a signal arrives, or timeout_ms passes
// (-1: no limit other than the key source's own deadline). port may be null.
void wait_for_activity(SerialKit* port, int timeout_ms);
// As wait_for_activity, and also until `also` is ready.
void wait_for_activity(SerialKit* port, int timeout_ms, WaitDescriptor also);

// As wait_for_activity, for the keyboard. The transmit ring of the newest serial port
// goes on leaving at the line's pace meanwhile, but nothing is read from its line.
void wait_for_key_activity(int timeout_ms);
// As wait_for_key_activity, and also until `also` is ready (the serial line's own
// descriptor, for a wait that watches bytes arrive but leaves them in the ring).
void wait_for_key_activity(int timeout_ms, WaitDescriptor also);
// fd watched for bytes to read (-1: nothing watched).
WaitDescriptor readable_descriptor(int fd);

// The function that draws the current screen again. After the program was stopped and
// continued (SIGCONT), and after the terminal's size changed (SIGWINCH), the next wait
// calls it before it blocks; null: none.
void set_screen_redraw(void (*redraw)());
// The redraw function in force (a screen that draws itself puts the one before back).
void (*screen_redraw())();

// Forgets the redraw function (start of a run, and tests).
void reset_wait_state();
