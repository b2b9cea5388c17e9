#include "terminal/download/download.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "console/console_output.h"
#include "console/dos_text_reader.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/session_log.h"
#include "console/unattended.h"
#include "console/visible_text.h"
#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "symbols/listing_file.h"
#include "terminal/download/download_answer.h"
#include "terminal/download/download_screen.h"
#include "terminal/download/download_stop_place.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

// The EVM takes "load t" once it has answered "nobr" with its prompt; a board whose
// prompt does not come gets this long.
constexpr int kNobrAnswerMs = 50;
// A line that takes nothing for this long stops the download.
constexpr int kStallMs = 5000;
// How often the status line is rewritten.
constexpr int kStatusEveryMs = 250;
// After the drain the EVM's echo of the last bytes is still on its way (a byte time, a
// network's round trip): it is shown until the line has been quiet this long, within a
// bound, so that the summary line stands after it.
constexpr int kEchoQuietMs = 150;
constexpr int kEchoQuietLimitMs = 1000;
constexpr char kNotTakingDataMessage[] = "\nThe EVM is not taking data: the download has stopped.";

constexpr int kNoByte = -1;
// After a load error the monitor drops its input until the line has been quiet for 200
// ms, and then prompts: a download that follows one stopped early waits for longer
// quiet than that, so that its commands are not dropped and the 'Y' rule sees the new
// load's own answers. The bound is that of the commands that read the EVM's reply.
constexpr int kQuietBeforeLoadMs = 300;
constexpr int kQuietBeforeLoadLimitMs = 5000;

// What one download leaves for the next.
struct DownloadState {
  bool earlier_stopped = false;        // the last download ended before the end of its file
  std::string refusal;                 // the line with which the EVM refused the last one
  DownloadAnswer* watching = nullptr;  // the answer of the download under way
};
DownloadState download_state;

using Ending = DownloadEnding;

struct Download {
  SerialKit* port;
  DownloadScreen* screen;
  DosTextReader* file;
  int previous = kNoByte;                    // the last byte the download's own polls took
  int64_t started_ms = 0;                    // CNTL_T
  bool sending = false;                      // the file's bytes have begun
  int64_t sending_ms = 0;                    // the first byte of the file, for the rate
  uint64_t carried_at_sending = 0;           // bytes the line had carried then
  uint64_t sent = 0;                         // bytes of the file handed to the link
  int64_t status_ms = 0;                     // the status line's last rewrite
  DownloadAnswer answer = DownloadAnswer();  // what the EVM answered to the file
};

// Bytes link_send_char shows while the file goes are part of the answer too.
void watch_echo(uint8_t byte) {
  if (download_state.watching) download_state.watching->take(byte);
}

// Hands the link's echo to the answer while it exists.
class AnswerWatch {
 public:
  explicit AnswerWatch(DownloadAnswer* answer) {
    download_state.watching = answer;
    set_link_echo_watch(watch_echo);
  }
  ~AnswerWatch() {
    set_link_echo_watch(nullptr);
    download_state.watching = nullptr;
  }
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;
};

bool name_is_blank(const char* name) { return name[0] == '\0' || name[0] == ESC || name[0] == ' '; }

int64_t now_ms() { return seams().clock->now_ms(); }

void show_status(Download& d) {
  d.status_ms = now_ms();
  char text[96];
  int n = std::snprintf(text, sizeof text, "Download: %" PRIu64 " of %" PRIu64 " bytes sent",
                        d.sent, d.file->size());
  int64_t elapsed = d.status_ms - d.sending_ms;
  if (d.sending && elapsed >= kStatusEveryMs && n > 0) {
    uint64_t rate =
        (d.port->bytes_carried() - d.carried_at_sending) * 1000 / static_cast<uint64_t>(elapsed);
    std::snprintf(text + n, sizeof text - n, ", %" PRIu64 " bytes/s", rate);
  }
  if (d.screen) d.screen->show_status(text);
}

// Rewrites the status line when it is due; the keyboard is looked at too, so a Ctrl-C
// typed meanwhile sets break_pending (other keys stay queued for the loop).
void look_around(Download& d) {
  key_available();
  if (now_ms() - d.status_ms >= kStatusEveryMs) show_status(d);
}

// Bytes that have not left the PC yet.
size_t bytes_pending(SerialKit* port) {
  return (SerialKit::kTransmitSize - port->transmit_free()) +
         static_cast<size_t>(port->device()->output_pending());
}

// Polls the link once; a byte that came is remembered as the previous byte and shown.
// The echo steps are waits, so they look at the line itself every time.
bool echo_one(Download& d) {
  d.port->pump();
  uint16_t word = link_poll_char(d.port);
  if (word & SerialKit::kNothingReceived) return false;
  d.previous = word & 0xFF;
  console_put_char(d.previous);
  if (d.sending) d.answer.take(static_cast<uint8_t>(d.previous));  // the file's answer
  return true;
}

// Waits until the transmitter is idle, echoing when asked; false when the line took
// nothing for kStallMs. Each wait lasts until the line may have carried what is left.
bool wait_until_idle(Download& d, bool echo) {
  int64_t last_progress = now_ms();
  size_t last_pending = bytes_pending(d.port);
  while (!link_tx_idle(d.port)) {
    if (termination_requested()) return true;
    if (echo && echo_one(d)) continue;
    size_t pending = bytes_pending(d.port);
    if (pending < last_pending) last_progress = now_ms();
    last_pending = pending;
    if (now_ms() - last_progress >= kStallMs) return false;
    wait_for_activity(d.port, d.port->ms_until_idle());
    look_around(d);
  }
  return true;
}

// A wait that shows the EVM's bytes until the line has been quiet for a while.
struct QuietWait {
  int quiet_ms;
  int limit_ms;      // from the start of the wait
  bool breaks;       // a Ctrl-C ends it (else break_pending stays for the loop)
  bool prompt_ends;  // with nobody at the console, the monitor's prompt ends it
};
enum class QuietEnd { kQuiet, kLimit, kPrompt, kBreak, kProgramEnding };

QuietEnd echo_until_quiet(Download& d, const QuietWait& wait) {
  int64_t began = now_ms();
  int64_t last_byte = began;
  for (;;) {
    if (echo_one(d)) {
      last_byte = now_ms();
      continue;
    }
    if (wait.prompt_ends && console_unattended() && d.previous == '>') return QuietEnd::kPrompt;
    if (wait.breaks && break_pending) {
      break_pending = 0;
      return QuietEnd::kBreak;
    }
    if (termination_requested()) return QuietEnd::kProgramEnding;
    int64_t now = now_ms();
    int64_t quiet_left = last_byte + wait.quiet_ms - now;
    int64_t limit_left = began + wait.limit_ms - now;
    if (quiet_left <= 0) return QuietEnd::kQuiet;
    if (limit_left <= 0) return QuietEnd::kLimit;
    wait_for_activity(d.port, static_cast<int>(std::min(quiet_left, limit_left)));
    look_around(d);
  }
}

// After the drain the echo of the last bytes, until the line has been quiet for
// kEchoQuietMs. With nobody at the console the prompt that follows the last record ends
// it at once: a batch run counts the prompts it waits for and need not wait for quiet.
void show_last_echo(Download& d) {
  echo_until_quiet(d, {kEchoQuietMs, kEchoQuietLimitMs, false, true});
}

// With nobody at the console, waits within wait_ms for the monitor's prompt after the
// last record, showing what comes; false when it did not come.
bool await_prompt_after_file(Download& d, int wait_ms) {
  const int64_t deadline = now_ms() + wait_ms;
  while (!d.answer.prompt_after_records()) {
    if (echo_one(d)) continue;
    if (termination_requested() || break_pending || d.port->device_lost()) return true;
    const int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    wait_for_activity(d.port, static_cast<int>(left));
  }
  return true;
}

// Sends one file byte as the monitor's terminal input; kEndOfFile while sending goes on.
Ending send_file_byte(Download& d, char byte) {
  if (byte == '\n') link_send_char(d.port, CR);
  link_send_char(d.port, static_cast<unsigned char>(byte));
  if (d.port->stalled()) return Ending::kNotTakingData;
  uint16_t word = link_poll_char(d.port);
  if (!(word & SerialKit::kNothingReceived)) {
    if (d.previous == 'Y') {
      console_printf("\nLast character sent = (%c)\n", byte);
      return Ending::kEvmError;
    }
    d.previous = word & 0xFF;
    console_put_char(d.previous);
    if (d.sending) d.answer.take(static_cast<uint8_t>(d.previous));  // the file's answer
  }
  // link_send_char waited for room when the ring was full; what came in meanwhile,
  // a Ctrl-C above all, is looked at before the next byte.
  look_around(d);
  if (break_pending) {
    break_pending = 0;
    return Ending::kBreak;
  }
  return termination_requested() ? Ending::kProgramEnding : Ending::kEndOfFile;
}

// Sends the whole file, or until a stop.
Ending send_file(Download& d) {
  d.sending = true;
  d.sending_ms = now_ms();
  d.carried_at_sending = d.port->bytes_carried();
  // The file goes as it is, NUL bytes and all.
  char piece[256];
  size_t length = 0;
  DownloadStopPlace place;
  while (d.file->read_line(piece, sizeof piece, &length)) {
    // The bytes count one by one; the CRs the reader dropped, which its position counts,
    // come with the last byte of the piece.
    uint64_t piece_start = d.sent;
    uint64_t piece_end = d.file->position();
    for (size_t i = 0; i < length; ++i) {
      d.sent = i + 1 == length ? piece_end : piece_start + i + 1;
      Ending ending = send_file_byte(d, piece[i]);
      bool begins = place.sent(piece[i]);
      if (ending != Ending::kEndOfFile && ending != Ending::kBreak) return ending;
      if (begins && place.stop_held()) return Ending::kBreak;
      if (ending == Ending::kBreak && place.may_stop(piece, i, length)) return ending;
    }
  }
  return place.stop_held() ? Ending::kBreak : Ending::kEndOfFile;
}

// Shows the EVM's bytes until its prompt has come, or limit_ms; a Ctrl-C or a request
// to end is left for the step after.
void echo_until_prompt(Download& d, int limit_ms) {
  const int64_t until = now_ms() + limit_ms;
  for (;;) {
    if (echo_one(d)) {
      if (d.previous == '>') return;
      continue;
    }
    if (break_pending || termination_requested()) return;
    const int64_t left = until - now_ms();
    if (left <= 0) return;
    wait_for_activity(d.port, static_cast<int>(left));
    look_around(d);
  }
}

// "nobr" or "load t", with CR LF; false when the line takes nothing.
bool send_command(Download& d, const char* command) {
  link_send_text(d.port, command, std::strlen(command));
  link_send_line_end();
  return !d.port->stalled() && wait_until_idle(d, true);
}

// Shows what the EVM still sends after a download stopped early, until the line has been
// quiet for kQuietBeforeLoadMs; kEndOfFile when it has, else why the download must not
// start.
Ending wait_for_quiet_line(Download& d) {
  switch (echo_until_quiet(d, {kQuietBeforeLoadMs, kQuietBeforeLoadLimitMs, true, false})) {
    case QuietEnd::kBreak:
      return Ending::kBreak;
    case QuietEnd::kProgramEnding:
      return Ending::kProgramEnding;
    case QuietEnd::kLimit:
      return Ending::kBoardBusy;
    case QuietEnd::kQuiet:
    case QuietEnd::kPrompt:
      break;
  }
  d.previous = kNoByte;  // the 'Y' rule looks at the new load's answers only
  return Ending::kEndOfFile;
}

// The commands, the file and the drain; how it ended.
Ending run_download(Download& d, int prompt_wait_ms) {
  d.port->clear_stalled();
  if (download_state.earlier_stopped) {
    Ending waited = wait_for_quiet_line(d);
    if (waited != Ending::kEndOfFile) return waited;
  }
  d.previous = kNoByte;  // the prompt that answers nobr, not one from before
  if (!send_command(d, "nobr")) return Ending::kNotTakingData;
  if (d.previous != '>') echo_until_prompt(d, kNobrAnswerMs);
  if (!send_command(d, "load t")) return Ending::kNotTakingData;
  AnswerWatch watch(&d.answer);
  Ending ending = send_file(d);
  if (ending == Ending::kNotTakingData) return ending;
  // The EVM echoes the last ring of bytes while they drain; shown now, it stands above
  // the summary line instead of scrolling it away once the loop shows it.
  if (!wait_until_idle(d, true)) return Ending::kNotTakingData;
  show_last_echo(d);
  if (ending != Ending::kEndOfFile) return ending;
  // The whole file went: the board took it only if it neither refused it nor failed
  // to prompt after it.
  const bool prompted = !console_unattended() || await_prompt_after_file(d, prompt_wait_ms);
  if (!d.answer.refusal().empty()) return Ending::kRefused;
  if (break_pending) {
    break_pending = 0;
    return Ending::kBreak;
  }
  if (termination_requested()) return Ending::kProgramEnding;
  return prompted ? Ending::kEndOfFile : Ending::kNoPrompt;
}

void show_summary(Download& d, Ending ending) {
  int64_t elapsed = now_ms() - d.started_ms;
  // The EVM's refusal is quoted: "Download refused by the EVM (LOAD ERROR - RETRY): ...".
  std::string opening = download_summary(ending);
  // (After the 'Y' rule's stop the answer and the last byte sent stand above it.)
  if (ending == Ending::kRefused) opening += " (" + download_state.refusal + ")";
  char text[256];
  std::snprintf(text, sizeof text,
                "%s: %" PRIu64 " of %" PRIu64 " bytes in %" PRId64 ".%" PRId64 " s.",
                opening.c_str(), d.sent, d.file->size(), elapsed / 1000, elapsed % 1000 / 100);
  if (d.screen) {
    d.screen->finish(text);
    session_log_line(text);
  } else {
    console_printf("\n%s\n", text);
  }
}

}  // namespace

DownloadEnding download_srecords(int prompt_wait_ms) {
  download_state.refusal.clear();
  if (name_is_blank(load_file_name)) {
    clear_screen();
    print_at(6, 4, "Load File Name not specified.");
    wait_any_key();
    return Ending::kNoFileName;
  }
  DosTextReader file;
  // A FIFO, a device or a folder is not sent: it could block the program or never end.
  if (!file.open_regular(load_file_name)) {
    clear_screen();
    print_at(10, 10, "Can't open file (%s).", visible_text(load_file_name).c_str());
    wait_any_key();
    return Ending::kCannotOpen;
  }
  if (!evm_port) return Ending::kNotTakingData;
  Ending ending;
  {
    // The status line is the screen's; with nobody at the console only the summary is
    // written, as a line of its own.
    std::optional<DownloadScreen> screen;
    if (!console_unattended()) screen.emplace();
    Download d{evm_port, screen ? &*screen : nullptr, &file};
    d.started_ms = now_ms();
    show_status(d);
    ending = run_download(d, prompt_wait_ms);
    if (ending == Ending::kRefused || ending == Ending::kEvmError)
      download_state.refusal = visible_text(d.answer.refusal().c_str());
    show_summary(d, ending);
  }
  download_state.earlier_stopped = ending != Ending::kEndOfFile;
  // An ESC struck while the file went would wipe the summary before it was read.
  drop_typed_escapes();
  file.close();
  // A listing made from another version of the program would show the wrong lines.
  std::string stale = listing_disagreement(load_file_name);
  if (!stale.empty()) console_printf("\n%s\n", stale.c_str());
  if (ending == Ending::kNotTakingData) {
    console_write(kNotTakingDataMessage);
    wait_any_key();
  }
  return ending;
}

const std::string& download_refusal() { return download_state.refusal; }

void reset_download_state() { download_state = DownloadState(); }
