#include "symbolic/monitor_dialogue.h"

#include <cstring>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/text_helpers.h"
#include "platform/break_signal.h"
#include "platform/wait.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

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

bool link_gone() { return evm_port == nullptr || evm_port->device_lost(); }

}  // namespace

void monitor_dialogue() {
  ReplyWindow window;
  int last_taken = kNothingTaken;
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
      if (last_taken == kPrompt) {
        console_put_char(kShownPrompt);
        if (window.holds_illegal()) return;
        window.clear();
      } else {
        console_put_char(last_taken);
      }
    }
    if (key_available()) {
      found = true;
      last_taken = read_key();
      if (last_taken == kBackspace || last_taken == kDelete) {
        erase_left();
      } else if (last_taken != CNTL_X) {
        link_send_char(evm_port, last_taken);
      }
    }
    if (!found) wait_for_activity(evm_port, kIdleWakeMs);
  }
}
