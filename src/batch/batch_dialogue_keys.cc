#include "batch/batch_dialogue_keys.h"

#include <algorithm>
#include <cstdint>

namespace {

// A wait inside a dialogue looks at its deadline at least this often.
constexpr int kDialogueWakeMs = 1000;

}  // namespace

void BatchDialogueKeys::start() {
  keys_.clear();
  sent_ = 0;
  timed_out_ = false;
}

int BatchDialogueKeys::next_key(bool prompt_seen) {
  if (batch_stop_requested()) return kEndDialogue;
  if (wait_.past_deadline()) {
    timed_out_ = true;
    return kEndDialogue;
  }
  if (sent_ < keys_.size()) {
    const char key = keys_[sent_++];
    if (key == '.') wait_.want_extra_prompt();
    return static_cast<unsigned char>(key);
  }
  if (!prompt_seen) return kNoKeyYet;
  if (const BatchLine* native = take_native_()) {
    keys_ = native->text;
    sent_ = 0;
    wait_.restart_deadline();
    return next_key(false);
  }
  wait_.want_extra_prompt();  // the board answers the end of its mode with its prompt
  return '.';
}

int BatchDialogueKeys::wait_ms() {
  int64_t left = wait_.deadline_ms() - batch_now_ms();
  return static_cast<int>(std::clamp<int64_t>(left, 0, kDialogueWakeMs));
}
