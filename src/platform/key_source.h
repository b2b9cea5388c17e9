// Where keys come from: the terminal on standard input, or a script in the tests.
#pragma once

class KeySource {
 public:
  virtual ~KeySource() = default;
  // True when a key code can be read at once; never blocks.
  virtual bool key_available() = 0;
  // The next key code; only called after key_available() returned true.
  virtual int take_key() = 0;
  // The descriptor to wait on for more key bytes, or -1 when there is none (a fake).
  virtual int wait_descriptor() const { return -1; }
  // Milliseconds until the source must be asked again although no byte came (an
  // unfinished escape sequence), or -1 when there is no such deadline.
  virtual int deadline_ms() const { return -1; }
  // Called after every wait; key_ready tells whether the wait saw key bytes arrive, in
  // which case the next key_available() looks at once.
  virtual void after_wait(bool key_ready) { (void)key_ready; }
};

// The terminal on standard input, decoded by KeyDecoder.
KeySource* make_terminal_key_source();
