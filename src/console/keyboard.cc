#include "console/keyboard.h"

#include <deque>

#include "console/console_output.h"
#include "console/keys.h"
#include "console/unattended.h"
#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/wait.h"

namespace {

// Keys typed while the program waited on the EVM, oldest first. Every key in it was
// typed before any key still at the console, so serving it first keeps the order.
struct KeyboardState {
  std::deque<int> typed_ahead;
};

KeyboardState state;

// Waits for a key at the console itself.
int read_console_key() {
  // No key can come: the reader is answered at once, as when the program is ending.
  if (console_unattended()) return ESC;
  KeySource* keys = seams().keys;
  while (!keys->key_available()) {
    if (termination_requested()) return ESC;
    // A Ctrl-C during the wait has set break_pending; the wait goes on.
    wait_for_key_activity(-1);
  }
  return keys->take_key();
}

int echo(int key) {
  if (is_printable_key(key)) {
    console_put_char(key);
    console_flush();
  }
  return key;
}

}  // namespace

int key_available() { return !state.typed_ahead.empty() || seams().keys->key_available() ? 1 : 0; }

int read_key() {
  if (state.typed_ahead.empty()) return read_console_key();
  int key = state.typed_ahead.front();
  state.typed_ahead.pop_front();
  return key;
}

int read_answer_key() {
  // One strike is one key: an arrow leaves no scan code behind for the next reader.
  int key = read_console_key();
  if (key == 0) return read_console_key() << 8;
  return key;
}

bool is_printable_key(int key) { return key >= 0x20 && key <= 0x7E; }

int read_answer_key_echo() { return echo(read_answer_key()); }

int read_form_key() {
  int key = read_key();
  if (key == 0) return read_key() << 8;
  return key;
}

bool hold_typed_keys(bool escape_leaves) {
  KeySource* keys = seams().keys;
  bool extended_next = false;  // the code after a 0 is a scan code, never the ESC key
  while (keys->key_available()) {
    int key = keys->take_key();
    if (escape_leaves && key == ESC && !extended_next) {
      return true;
    }
    extended_next = key == 0 && !extended_next;
    state.typed_ahead.push_back(key);
  }
  return false;
}

void drop_typed_escapes() {
  while (hold_typed_keys(true)) {
  }
}

void reset_keyboard() { state = KeyboardState{}; }
