// Talking straight to one of the monitor's interactive sub-modes (memory modify, the
// assembler, register modify).
#pragma once

// Characters of the EVM's reply kept for the "ILLEGAL" search: those since the last
// prompt, at most the most recent 1023.
constexpr int kReplyWindowSize = 1024;

// Keys go to the EVM and its replies are shown ('>' as '$') until a '.' is typed or
// received, a reply holding "ILLEGAL" (any case) ends with the prompt, the link is
// gone, or the program is asked to end. Backspace (8 or 0x7F) is refused with the bell:
// the monitor erases nothing in its sub-modes, so nothing is sent and the screen keeps
// what the board got. CNTL_X is dropped. With a DialogueKeys in place the keys come from it instead
// of the keyboard, and with nobody at the console the prompt is shown as the EVM sent it.
void monitor_dialogue();

// Where a dialogue's keys come from when nobody types them (batch mode).
class DialogueKeys {
 public:
  virtual ~DialogueKeys() = default;
  // The next key for the EVM, kNoKeyYet to wait for the EVM's answer, or kEndDialogue
  // to end the dialogue at once. prompt_seen: the EVM has sent its prompt since the
  // previous key.
  virtual int next_key(bool prompt_seen) = 0;
  // How long the dialogue may wait for the EVM before it asks for a key again.
  virtual int wait_ms() = 0;

  static constexpr int kNoKeyYet = -1;
  static constexpr int kEndDialogue = -2;
};

// Puts keys in the keyboard's place for the dialogues to come; null gives the keyboard
// back. The caller keeps keys alive meanwhile.
void set_dialogue_keys(DialogueKeys* keys);
// The keyboard again (start of a run, and tests).
void reset_monitor_dialogue();
