#include "symbolic/monitor_dialogue.h"

#include <cstring>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/text_helpers.h"
#include "platform/break_signal.h"
#include "platform/wait.h"
#include "symbolic/board_output.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

constexpr int kNothingTaken = -1;
constexpr int kEndOfMode = '.';
// An idle pass sleeps in poll() until a key or a byte comes; the bound only covers a
// signal that lands just before the poll begins.
constexpr int kIdleWakeMs = 1000;

// The characters received since the last prompt; when a reply runs past the window only
// the most recent ones stay, which is all the search for "ILLEGAL" needs.
class ReplyWindow {
 public:
  void clear() { length_ = 0; }
  void append(char c) {
    if (length_ == kReplyWindowSize - 1) {
      std::memmove(text_, text_ + 1, length_ - 1);
      --length_;
    }
    text_[length_++] = c;
  }
  bool holds_illegal() {
    text_[length_] = '\0';
    return find_text(text_, "ILLEGAL", true) != nullptr;
  }

 private:
  char text_[kReplyWindowSize];
  int length_ = 0;
};

struct DialogueState {
  DialogueKeys* keys = nullptr;  // null: the keyboard
};

DialogueState state;

bool link_gone() { return evm_port == nullptr || evm_port->device_lost(); }

// The next key of this pass, or kNothingTaken: from the keyboard, or from the keys put
// in its place (kEndDialogue when they end the dialogue).
int next_key(bool prompt_seen) {
  if (!state.keys) return key_available() ? read_key() : kNothingTaken;
  int key = state.keys->next_key(prompt_seen);
  return key == DialogueKeys::kNoKeyYet ? kNothingTaken : key;
}

void act_on_key(int key) {
  if (key == kBackspace || key == kDelete) {
    // The monitor takes no erase inside its sub-modes (anything but what it expects
    // ends them with ILLEGAL OPERAND), and an erase on the screen alone would show an
    // entry the board did not get: the key is refused.
    console_put_char(kBell);
    console_flush();
  } else if (key != CNTL_X) {
    link_send_char(evm_port, key);
  }
}

// Writes what the display held back once it is due; returns how long an idle wait may
// last.
int idle_wait_ms() {
  int due = board_text_due_ms();
  if (due == 0) {
    release_board_text();
    due = board_text_due_ms();
  }
  return due < 0 || due > kIdleWakeMs ? kIdleWakeMs : due;
}

}  // namespace

void monitor_dialogue() {
  ReplyWindow window;
  int last_taken = kNothingTaken;
  // The prompt as '$' and the symbols are marks of the screen; plain output (batch
  // mode) keeps the board's bytes as they are.
  const BoardDisplay& display = symbolic_display();
  bool prompt_seen = false;
  while (last_taken != kEndOfMode) {
    if (termination_requested()) return;
    bool found = false;
    uint16_t word = link_poll_char(evm_port);
    if (word & SerialKit::kNothingReceived) {
      // Nothing more can come, and the EVM can answer no key: the dialogue is over.
      if (link_gone()) return;
    } else {
      found = true;
      last_taken = word & 0xFF;
      window.append(static_cast<char>(last_taken));
      const uint8_t byte = static_cast<uint8_t>(last_taken);
      display.show(&byte, 1);
      if (last_taken == kPrompt) {
        if (window.holds_illegal()) return;
        window.clear();
        prompt_seen = true;
      }
    }
    int key = next_key(prompt_seen);
    if (key == DialogueKeys::kEndDialogue) return;
    if (key != kNothingTaken) {
      found = true;
      last_taken = key;
      prompt_seen = false;
      act_on_key(key);
    }
    if (!found) wait_for_activity(evm_port, state.keys ? state.keys->wait_ms() : idle_wait_ms());
  }
}

void set_dialogue_keys(DialogueKeys* keys) { state.keys = keys; }

void reset_monitor_dialogue() { state = DialogueState{}; }
