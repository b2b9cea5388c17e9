#include "console/keyboard.h"

#include "console/console_output.h"
#include "console/keys.h"
#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/wait.h"

int key_available() { return seams().keys->key_available() ? 1 : 0; }

int read_key() {
  KeySource* keys = seams().keys;
  while (!keys->key_available()) {
    if (termination_requested()) return ESC;
    // A Ctrl-C during the wait has set break_pending; the wait goes on.
    wait_for_key_activity(-1);
  }
  return keys->take_key();
}

int read_key_echo() {
  int key = read_key();
  if (key > 0 && key < 256) {
    console_put_char(key);
    console_flush();
  }
  return key;
}

int read_form_key() {
  int key = read_key();
  if (key == 0) return read_key() << 8;
  return key;
}
