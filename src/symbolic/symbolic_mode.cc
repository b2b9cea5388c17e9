#include "symbolic/symbolic_mode.h"

#include <cstdint>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/unattended.h"
#include "platform/seams.h"
#include "symbolic/board_output.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/command_history.h"
#include "symbolic/line_editor.h"
#include "symbolic/run_notice.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/download/download.h"
#include "terminal/link/board_run.h"
#include "terminal/link/program_state.h"
#include "terminal/link/received_bytes.h"
#include "terminal/link/serial_link.h"
#include "terminal/loop/mode_loop.h"
#include "terminal/loop/program_runs.h"
#include "terminal/loop/screens.h"

namespace {

int64_t now_ms() { return seams().clock->now_ms(); }

// A line typed while the board owes prompts is drawn, at the latest, once the board has
// been quiet this long (a prompt that never comes).
constexpr int kOwedPromptQuietMs = 1000;
// A prompt count never reached: the line waits for the running line or the run's end.
constexpr uint64_t kUntilRunIsTold = UINT64_MAX;

// What was sent since the counts returns and prompts (of the serial kit) is answered by
// a prompt for each CR, unless a program now runs: until they have come, a line typed
// is kept off the screen, and drawn once after the last of them.
void hold_line_for_answers(uint64_t returns, uint64_t prompts) {
  if (evm_port == nullptr || evm_port->device_lost()) return;
  if (board_running()) {
    // Until the board's echo of the run's line has come and the running line stands
    // (or the run has ended), keys typed would land amid the echo.
    hide_line_until_prompts(kUntilRunIsTold, now_ms());
    return;
  }
  const uint64_t sent = evm_port->returns_queued() - returns;
  const uint64_t taken = evm_port->prompts_taken() - prompts;
  if (sent > taken) hide_line_until_prompts(evm_port->prompts_taken() + (sent - taken), now_ms());
}

// The board's answers, and after a prompt the line typed while a command or a download
// ran, so that the screen shows the line that Enter will send.
void show_board_text_and_line(const uint8_t* bytes, size_t count) {
  take_run_notice_away(bytes, count);
  show_board_text(bytes, count);
  if (count == 0) return;
  line_board_output_came(now_ms());
  if (bytes[count - 1] != kPrompt) return;
  // A line kept off the screen waits for the last prompt owed; one that stands (typed
  // after the prompt before) is drawn again after this one, where the cursor now is.
  if (line_hidden()) {
    if (!board_running()) line_prompts_taken(evm_port ? evm_port->prompts_taken() : 0);
    if (line_hidden() && !board_running() && line_held_for(kUntilRunIsTold)) show_line_again();
  } else {
    show_line_again();
  }
}

const BoardDisplay kLineKeepingDisplay = {show_board_text_and_line, board_text_due_ms,
                                          release_board_text};

// After a download the board answers the loop's line end with its prompt; the keys typed
// during the download wait for it, so that they are shown after it and not on the row
// the status line had. A board that keeps sending, or none, holds them no longer.
constexpr int kPromptQuietMs = 100;
constexpr int kPromptLimitMs = 1000;

// How long a line typed while the user's program runs waits for the board's stop; the
// stop is a few dozen bytes, behind at most what the board still had to send.
constexpr int kStopLimitMs = 3000;

// The program the board runs is stopped before anything else goes to it, so that no
// byte of what follows is taken as the abort; false when the wait was left (ESC).
bool stop_program_first() {
  return stop_program_and_show(kLineKeepingDisplay, kStopLimitMs) != ProgramStop::kLeft;
}

// Ctrl-C: stops the user's program; at the board's prompt, the line end as always.
void on_break() {
  if (link_stop_program()) return;
  const uint64_t returns = evm_port ? evm_port->returns_queued() : 0;
  const uint64_t prompts = evm_port ? evm_port->prompts_taken() : 0;
  link_send_line_end();
  hold_line_for_answers(returns, prompts);
}

void download_then_prompt() {
  if (!stop_program_first()) return;
  download_srecords();
  const uint64_t prompts = evm_port ? evm_port->prompts_taken() : 0;
  link_send_line_end();
  // The board answers the line end with its prompt; after a download stopped early (by
  // vok or by the board's error) it is still in its load, and the prompt comes only
  // after the load error and a quiet line, later than the wait below. The keys typed
  // meanwhile stand once, after it.
  if (evm_port && !evm_port->device_lost()) hide_line_until_prompts(prompts + 1, now_ms());
  show_until_quiet(kLineKeepingDisplay, kPromptQuietMs, kPromptLimitMs);
}

// On a quiet pass: the running line, and a hidden line whose prompt never came.
void on_quiet() {
  show_run_notice_when_quiet();
  if (run_notice_standing() && line_hidden()) show_line_again();
  show_hidden_line_after_quiet(now_ms(), kOwedPromptQuietMs);
}

void end_line() {
  if (board_running() && !stop_program_first()) return;
  // A line kept off the screen is drawn as it is sent.
  if (line_hidden()) show_line_again();
  const uint64_t returns = evm_port ? evm_port->returns_queued() : 0;
  const uint64_t prompts = evm_port ? evm_port->prompts_taken() : 0;
  if (finish_line() == 0) {
    link_send_line_end();
  } else {
    history_add(command_line);  // as typed: the dispatcher lower-cases the line in place
    dispatch_command_line();
    start_new_line();
  }
  hold_line_for_answers(returns, prompts);
}

// Acts on one key; returns false when symbolic mode is to be left for native mode.
bool act_on_key(int key) {
  // The console delivers an extended key as 0 and its scan code: one key here, for the
  // line editor's cursor and history keys.
  if (key == 0) key = read_key() << 8;
  if (key == CNTL_T) {
    download_then_prompt();
    return true;
  }
  if (run_side_function(key)) return true;
  if (edit_line_key(key)) return true;
  switch (key) {
    case CNTL_N:
      native_requested = 1;
      return false;
    case CNTL_H:
      browse_documentation();
      link_send_line_end();
      return true;
    case kDelete:  // the Backspace key of a Linux terminal; 8 stays CNTL_H
      erase_line_char();
      return true;
    case CR:
      end_line();
      return true;
    default:
      // CNTL_X is dropped by the editor and ends the loop at the top of the next pass.
      accept_line_char(key);
      return true;
  }
}

}  // namespace

void enter_symbolic_mode() {
  start_new_line();
  if (symbol_table == nullptr) symbols_reload();
  symbolic_loop();
}

// A termination request ends symbolic mode as CNTL_X does: native_requested stays 0.
// Every '>' of the EVM, its prompt, is shown as '$', and symbols go beside the addresses
// of its answers.
void symbolic_loop() {
  if (console_unattended()) {
    run_mode_loop(symbolic_display(), act_on_key, on_break);
    return;
  }
  run_mode_loop(kLineKeepingDisplay, act_on_key, on_break, on_quiet);
}
