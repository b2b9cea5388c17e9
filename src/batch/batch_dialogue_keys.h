// The keys of a monitor dialogue (asm, mm, rm) in a batch run: the !native lines right
// after the line that opened it, each sent once the board has prompted for it. When they
// run out the mode is ended with '.', as the user ends it, so the board is back at its
// command level for the next line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "batch/batch_board_wait.h"
#include "batch/batch_file.h"
#include "symbolic/monitor_dialogue.h"

class BatchDialogueKeys : public DialogueKeys {
 public:
  // take_native: the next line of the file when it is a !native line (taken, so that it
  // runs as the dialogue's), else null.
  BatchDialogueKeys(BatchBoardWait& wait, std::function<const BatchLine*()> take_native)
      : wait_(wait), take_native_(std::move(take_native)) {}

  // A new dialogue: no keys of a !native line yet.
  void start();
  // The board did not answer within the time-out.
  bool timed_out() const { return timed_out_; }

  int next_key(bool prompt_seen) override;
  int wait_ms() override;

 private:
  BatchBoardWait& wait_;
  std::function<const BatchLine*()> take_native_;
  std::string keys_;  // the !native line taken last
  size_t sent_ = 0;   // how far it is sent
  bool timed_out_ = false;
};
