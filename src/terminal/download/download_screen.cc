#include "terminal/download/download_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/screen_record.h"
#include "console/screen_size.h"
#include "platform/seams.h"
#include "platform/wait.h"

namespace {

constexpr int kStandardOutput = 0;
constexpr int kTabWidth = 8;
// The fewest rows on which a region above a status line makes sense.
constexpr int kLeastRows = 3;
// The echo kept for a redraw: more than the tallest region shows.
constexpr size_t kTailKept = 16384;
constexpr char kWholeScreenScrolls[] = "\x1b[r";
constexpr char kClear[] = "\x1b[2J";

// The download's screen while one runs, for the redraw after a resize.
struct DownloadScreenState {
  DownloadScreen* showing = nullptr;
};
DownloadScreenState state;

}  // namespace

DownloadScreen::DownloadScreen() : console_(seams().console), previous_redraw_(screen_redraw()) {
  seams().console = this;
  state.showing = this;
  set_screen_redraw(redraw_current);
  refresh_screen_size();
  rows_ = std::max(screen_rows(), kLeastRows);
  columns_ = screen_columns();
  emit_cursor(rows_, 1);
  emit("\n");
  set_region();
  emit("\n");
}

DownloadScreen::~DownloadScreen() {
  if (!finished_) finish(nullptr);
}

void DownloadScreen::emit(const char* text, size_t length) {
  console_->write(kStandardOutput, text, length);
}

void DownloadScreen::emit(const char* text) { emit(text, std::strlen(text)); }

void DownloadScreen::emit_cursor(int row, int column) {
  char sequence[32];
  std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
  emit(sequence);
}

void DownloadScreen::set_region() {
  char sequence[32];
  std::snprintf(sequence, sizeof sequence, "\x1b[1;%dr", rows_ - 1);
  emit(sequence);
  emit_cursor(rows_ - 1, 1);  // setting the region put the cursor at the top
  column_ = 1;
}

bool DownloadScreen::wraps(uint8_t byte) {
  // Sequences the EVM may send take no room (those that move the cursor are not followed).
  if (escape_ == Escape::kStarted) {
    escape_ = byte == '[' ? Escape::kSequence : Escape::kNone;
    return false;
  }
  if (escape_ == Escape::kSequence) {
    if (byte >= 0x40 && byte <= 0x7E) escape_ = Escape::kNone;
    return false;
  }
  switch (byte) {
    case 0x1B:
      escape_ = Escape::kStarted;
      return false;
    case '\n':  // the terminal's output processing makes it CR LF
    case '\r':
      column_ = 1;
      return false;
    case '\b':
      column_ = column_ > columns_ ? columns_ - 1 : std::max(column_ - 1, 1);
      return false;
    case '\t':
      if (column_ < columns_) column_ = ((column_ - 1) / kTabWidth + 1) * kTabWidth + 1;
      column_ = std::min(column_, columns_);
      return false;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) return false;  // other controls take no room
  if ((byte & 0xC0) == 0x80) return false;        // the rest of a character's bytes
  if (column_ > columns_) return true;
  ++column_;
  return false;
}

void DownloadScreen::pass_on(int stream, const char* data, size_t length) {
  size_t run = 0;  // start of the bytes not yet passed on
  for (size_t i = 0; i < length; ++i) {
    if (!wraps(static_cast<uint8_t>(data[i]))) continue;
    // The terminal may have lost its pending wrap to a status line drawn meanwhile: the
    // new line is made here, inside the region, where it scrolls the echo alone.
    console_->write(stream, data + run, i - run);
    emit("\r\n");
    run = i;
    column_ = 2;
  }
  console_->write(stream, data + run, length - run);
}

void DownloadScreen::write(int stream, const char* data, size_t length) {
  pass_on(stream, data, length);
  echo_tail_.append(data, length);
  if (echo_tail_.size() > 2 * kTailKept) {
    size_t cut = echo_tail_.find('\n', echo_tail_.size() - kTailKept);
    echo_tail_.erase(0, cut == std::string::npos ? echo_tail_.size() - kTailKept : cut + 1);
  }
}

void DownloadScreen::flush() { console_->flush(); }

bool DownloadScreen::size(int* rows, int* columns) { return console_->size(rows, columns); }

void DownloadScreen::draw_status() {
  emit_cursor(rows_, 1);
  // The status line stops short of the last column, so that writing it never leaves the
  // terminal waiting to wrap on the bottom row.
  size_t width = static_cast<size_t>(std::max(columns_ - 1, 0));
  std::string line = status_.substr(0, width);
  line.resize(width, ' ');
  emit(line.data(), line.size());
  cursor_back();
}

void DownloadScreen::cursor_back() { emit_cursor(rows_ - 1, std::min(column_, columns_)); }

void DownloadScreen::show_status(const char* text) {
  status_ = text;
  draw_status();
  console_->flush();
}

void DownloadScreen::draw_again() {
  rows_ = std::max(screen_rows(), kLeastRows);
  columns_ = screen_columns();
  emit(kWholeScreenScrolls);
  emit(kClear);
  set_region();
  escape_ = Escape::kNone;
  pass_on(kStandardOutput, echo_tail_.data(), echo_tail_.size());
  draw_status();
  console_->flush();
}

void DownloadScreen::redraw_current() {
  refresh_screen_size();
  if (state.showing) state.showing->draw_again();
}

void DownloadScreen::finish(const char* text) {
  if (finished_) return;
  finished_ = true;
  if (column_ > 1) emit("\r\n");
  if (text) {
    std::string line = std::string(text).substr(0, static_cast<size_t>(columns_ - 1));
    emit(line.c_str());
    // A redraw after the download shows the summary where it stood.
    screen_record_add("\r\n", 2);
    screen_record_add(line.data(), line.size());
  }
  status_.clear();
  draw_status();
  emit(kWholeScreenScrolls);
  emit_cursor(rows_, 1);
  console_->flush();
  seams().console = console_;
  set_screen_redraw(previous_redraw_);
  state.showing = nullptr;
}

void reset_download_screen() { state = DownloadScreenState{}; }
