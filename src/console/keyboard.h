// Keys as the PC console delivers them: an ordinary key is its byte, an extended key is
// the two codes 0 and the scan code.
#pragma once

// True when a key is waiting; never blocks.
int key_available();
// Waits (without spinning) for the next key and returns it, unechoed. A Ctrl-C while
// waiting sets break_pending and does not end the wait. When the program has been asked
// to end (SIGTERM, SIGHUP) it returns ESC at once.
int read_key();
// As read_key, and the key is echoed to the console as a character.
int read_key_echo();
// The form editors' key read: an extended key is joined into scan << 8.
int read_form_key();
