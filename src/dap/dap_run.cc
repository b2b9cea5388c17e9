/*
 * Runs vok as a debug adapter from set-up to clean-up. run_dap puts its own keys, console and
 * program runner into the seams, then serve passes the client's messages to the session and lets
 * it watch the board whenever no input waits. Answers leave through send_message; a failed write
 * is noted in state, which ends the loop and sets the exit status.
 */
#include "dap/dap_run.h"

#include <cerrno>
#include <string>
#include <vector>

#include "console/session_log.h"
#include "console/unattended.h"
#include "dap/dap_console.h"
#include "dap/dap_framing.h"
#include "dap/dap_session.h"
#include "dap/json_fields.h"
#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/standard_streams.h"
#include "platform/wait.h"
#include "symbolic/board_output.h"
#include "symbols/symbol_file.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

class NoKeys : public KeySource {
 public:
  bool key_available() override { return false; }
  int take_key() override { return 0; }
};

// Nobody can answer another program: none is run.
class NoPrograms : public ProgramRunner {
 public:
  ProgramRun run(const std::string&, const std::vector<std::string>&) override {
    return {false, ENOTTY, 0, "vok runs as a debug adapter"};
  }
};

struct DapRunState {
  bool output_failed = false;
};
DapRunState state;

void send_message(const Json& message) {
  std::string framed = frame_message(json_text(message));
  if (!write_standard_output(framed.data(), framed.size())) state.output_failed = true;
}

void release_at_exit() {
  symbols_discard();
  session_log_stop();
}

// The session: requests as they come, the board watched between them.
void serve(DapSession& session) {
  MessageReader reader;
  while (!session.ended() && !state.output_failed && !termination_requested()) {
    char buffer[4096];
    long count = read_standard_input(buffer, sizeof buffer);
    if (count == 0) {
      session.input_ended();
      break;
    }
    if (count > 0) {
      reader.feed(buffer, static_cast<size_t>(count));
      std::string body, error;
      // One read may hold several messages or a part of one, so the reader is emptied before the
      // next read.
      for (MessageReader::Next next = reader.next(&body, &error);
           next != MessageReader::Next::kNone; next = reader.next(&body, &error)) {
        if (next == MessageReader::Next::kMessage) {
          session.take_message(body);
        } else {
          session.take_bad_header(error);
        }
        if (session.ended()) return;
      }
      // Input is read until none waits; only then is the board looked at and the wait begun.
      continue;
    }
    session.watch_board();
    if (session.ended()) break;
    wait_for_activity(link_is_open ? evm_port : nullptr, session.wait_ms(), standard_input_wait());
  }
}

}  // namespace

int run_dap(const ProgramOptions& options) {
  state = DapRunState{};
  DapSession session(send_message);
  // The console's function refers to session, so session is declared first and outlives it.
  DapConsole console([&session](const std::string& text) { session.output(text); });
  session.set_console(&console);
  Seams saved = seams();
  NoKeys keys;
  NoPrograms programs;
  seams().keys = &keys;
  seams().console = &console;
  seams().runner = &programs;
  set_console_unattended(true);
  // This covers an exit that does not come back through the end of run_dap, where the same
  // releases are made by hand.
  set_exit_step(release_at_exit);
  install_signal_handlers(&break_pending);
  if (!options.log_file.empty()) {
    std::string message;
    if (!session_log_start(options.log_file.c_str(), &message))
      session.output("vok: " + message + "\n", "stderr");
  }
  show_symbols_in_answers(true);
  serve(session);
  link_close();
  symbols_discard();
  session_log_stop();
  restore_signal_handlers();
  set_exit_step(nullptr);
  set_console_unattended(false);
  // The seams pointed to locals of this function, so the saved ones must be back before it
  // returns.
  seams() = saved;
  return state.output_failed ? 1 : 0;
}

void reset_dap_run() { state = DapRunState{}; }
