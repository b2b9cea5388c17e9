// Keys as the PC console delivers them: an ordinary key is its byte, an extended key is
// the two codes 0 and the scan code.
#pragma once

// True when a key is waiting (typed ahead or at the console); never blocks.
int key_available();
// Waits (without spinning) for the next key and returns it, unechoed: first the keys
// typed ahead during a wait on the EVM (see hold_typed_keys), in the order typed, then
// the console's. A Ctrl-C while waiting sets break_pending and does not end the wait.
// When the program has been asked to end (SIGTERM, SIGHUP), or nobody is at the
// console (batch mode), it returns ESC at once.
int read_key();
// The key that answers a prompt ("Strike any key"): as read_key, but the keys typed
// ahead during a wait on the EVM are left for the loop that comes after, so a key
// struck before the prompt stood on the screen never answers it. An extended key is
// read whole and joined into scan << 8, so one strike is one code.
int read_answer_key();
// As read_answer_key, and the key is echoed to the console when it is a printable
// character; a control character or an extended key is not (it would act on the
// terminal, ESC beginning a sequence, Ctrl-N switching the character set).
int read_answer_key_echo();
// True for the characters that show as themselves on any terminal: 0x20 to 0x7E.
bool is_printable_key(int key);
// The form editors' key read: an extended key is joined into scan << 8.
int read_form_key();

// For a wait on the EVM: the keys waiting at the console are taken into the typed-ahead
// queue, to be read after the wait in the order typed. With escape_leaves, the first
// ESC among them is taken out instead and true returned: the wait is left. Never blocks.
bool hold_typed_keys(bool escape_leaves);
// After a side function that kept the keys typed while it ran (a download): they are
// taken into the typed-ahead queue, in order, without the ESCs among them, which would
// act on a screen the user has not seen yet. Never blocks.
void drop_typed_escapes();
// Forgets the keys typed ahead (start of a run, and tests).
void reset_keyboard();
