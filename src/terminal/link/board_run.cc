#include "terminal/link/board_run.h"

#include <cstring>

namespace {

// A line of the board's longer than this is no echo, register line or reason line:
// only its start is kept.
constexpr size_t kKeptLineLength = 128;
constexpr char kRegisterLineStart[] = "PC=";
constexpr char kRefusalStart[] = "ILLEGAL";

struct BoardRunState {
  bool running = false;
  // The board's echo of the run's line has come: prompts from now on are the run's.
  bool echoed = false;
  bool abort_sent = false;
  std::string echo;     // the run's line as the board echoes it
  std::string current;  // the board's line being received, CRs left out
  std::string last;     // the last whole line
  std::string before;   // the whole line before it
  std::string reason;   // of the last run that ended
  uint64_t starts = 0;
  uint64_t stops = 0;
};

BoardRunState state;

bool starts_with(const std::string& text, const char* start) {
  return text.compare(0, std::strlen(start), start) == 0;
}

void end_run(std::string reason) {
  state.running = false;
  state.abort_sent = false;
  state.reason = std::move(reason);
  ++state.stops;
}

void take_prompt() {
  if (state.running && state.echoed) {
    if (starts_with(state.last, kRegisterLineStart)) {
      // A trace's last register line has a register line before it, not a reason.
      end_run(starts_with(state.before, kRegisterLineStart) ? "" : state.before);
    } else if (starts_with(state.last, kRefusalStart)) {
      end_run(state.last);
    }
  }
  // The prompt begins the line that the echo of the next command goes on.
  state.current.clear();
}

void take_line_end() {
  if (state.running && !state.echoed && state.current == state.echo) state.echoed = true;
  state.before = std::move(state.last);
  state.last = std::move(state.current);
  state.current.clear();
}

}  // namespace

void board_run_begin(const char* line) {
  state.running = true;
  state.abort_sent = false;
  state.echo = line;
  state.echoed = state.echo.empty();
  ++state.starts;
}

bool board_running() { return state.running; }

bool board_run_abort_sent() { return state.abort_sent; }

void board_run_note_abort() { state.abort_sent = state.running; }

void board_run_take(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '>') {
      take_prompt();
    } else if (c == '\n') {
      take_line_end();
    } else if (c != '\r' && state.current.size() < kKeptLineLength) {
      state.current.push_back(c);
    }
  }
}

uint64_t board_run_starts() { return state.starts; }

uint64_t board_run_stops() { return state.stops; }

const std::string& board_run_stop_reason() { return state.reason; }

void board_run_forget() {
  state.running = false;
  state.abort_sent = false;
}

void reset_board_run() { state = BoardRunState{}; }
