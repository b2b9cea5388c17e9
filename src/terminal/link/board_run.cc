#include "terminal/link/board_run.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
  // The three lines' buffers go round, so that no line costs an allocation.
  std::swap(state.before, state.last);
  std::swap(state.last, state.current);
  state.current.clear();
}

// The bytes of a line between its line ends and prompts, CRs left out, as far as a line
// is kept.
void keep(const uint8_t* bytes, size_t count) {
  size_t room = kKeptLineLength - std::min(state.current.size(), kKeptLineLength);
  const char* text = reinterpret_cast<const char*>(bytes);
  const char* end = text + std::min(count, room);
  for (const char* cr; (cr = static_cast<const char*>(std::memchr(text, '\r', end - text)));) {
    state.current.append(text, cr);
    text = cr + 1;
  }
  state.current.append(text, end);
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

// Most of what the board sends is lines: each is found with memchr, not byte by byte.
void board_run_take(const uint8_t* bytes, size_t count) {
  const uint8_t* end = bytes + count;
  const uint8_t* line_end = nullptr;  // the next LF, or end; found again only once passed
  while (bytes < end) {
    if (!line_end || line_end < bytes) {
      line_end = static_cast<const uint8_t*>(std::memchr(bytes, '\n', end - bytes));
      if (!line_end) line_end = end;
    }
    const uint8_t* stop = line_end;
    const auto* prompt = static_cast<const uint8_t*>(std::memchr(bytes, '>', stop - bytes));
    if (prompt) stop = prompt;
    keep(bytes, stop - bytes);
    if (stop == end) return;
    if (*stop == '>') take_prompt();
    if (*stop == '\n') take_line_end();
    bytes = stop + 1;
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
