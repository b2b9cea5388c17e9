#include "terminal/download_screen.h"

#include <cstdio>
#include <cstring>

#include "platform/seams.h"

namespace {

constexpr int kStandardOutput = 0;
constexpr int kColumns = 80;
constexpr int kWraps = kColumns + 1;
constexpr int kTabWidth = 8;
constexpr char kBlankLine[] =
    "                                                                                ";
static_assert(sizeof kBlankLine == kColumns + 1);
// The status line stops short of the last column, so that writing it never leaves the
// terminal waiting to wrap on the bottom row.
constexpr size_t kStatusWidth = kColumns - 1;
constexpr char kToStatusRow[] = "\x1b[25;1H";
constexpr char kToEchoRow[] = "\x1b[24;1H";

}  // namespace

DownloadScreen::DownloadScreen() : console_(seams().console) {
  seams().console = this;
  emit(kToStatusRow);
  emit("\n\n");
  emit(kToEchoRow);
}

DownloadScreen::~DownloadScreen() {
  if (!finished_) finish(nullptr);
}

void DownloadScreen::emit(const char* text, size_t length) {
  console_->write(kStandardOutput, text, length);
}

void DownloadScreen::emit(const char* text) { emit(text, std::strlen(text)); }

bool DownloadScreen::ends_line(uint8_t byte) {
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
    case '\n':
      return true;
    case '\r':
      column_ = 1;
      return false;
    case '\b':
      column_ = column_ == kWraps ? kColumns - 1 : (column_ > 1 ? column_ - 1 : 1);
      return false;
    case '\t':
      if (column_ < kColumns) column_ = ((column_ - 1) / kTabWidth + 1) * kTabWidth + 1;
      if (column_ > kColumns) column_ = kColumns;
      return false;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) return false;  // other controls take no room
  if (column_ == kWraps) return true;
  ++column_;
  return false;
}

void DownloadScreen::write(int stream, const char* data, size_t length) {
  size_t run = 0;  // start of the bytes not yet passed on
  for (size_t i = 0; i < length; ++i) {
    uint8_t byte = static_cast<uint8_t>(data[i]);
    if (!ends_line(byte)) continue;
    console_->write(stream, data + run, i - run);
    new_line();
    if (byte == '\n') {
      run = i + 1;
    } else {
      run = i;  // the character that wrapped starts the new line
      column_ = 2;
    }
  }
  console_->write(stream, data + run, length - run);
}

void DownloadScreen::flush() { console_->flush(); }

void DownloadScreen::new_line() {
  emit(kToStatusRow);
  emit("\n");
  write_status_text();
  emit(kToEchoRow);
  emit(kBlankLine, kColumns);
  column_ = 1;
  cursor_back();
}

void DownloadScreen::draw_status() {
  emit(kToStatusRow);
  write_status_text();
}

void DownloadScreen::write_status_text() {
  size_t length = std::strlen(status_);
  emit(status_, length);
  emit(kBlankLine, kStatusWidth - length);
}

void DownloadScreen::cursor_back() {
  char sequence[16];
  int column = column_ > kColumns ? kColumns : column_;
  std::snprintf(sequence, sizeof sequence, "\x1b[24;%dH", column);
  emit(sequence);
}

void DownloadScreen::show_status(const char* text) {
  std::snprintf(status_, kStatusWidth + 1, "%s", text);
  draw_status();
  cursor_back();
  console_->flush();
}

void DownloadScreen::finish(const char* text) {
  if (finished_) return;
  finished_ = true;
  if (column_ > 1) new_line();
  if (text) {
    char line[kStatusWidth + 1];
    std::snprintf(line, sizeof line, "%s", text);
    emit(line);
  }
  status_[0] = '\0';
  draw_status();
  emit(kToStatusRow);
  console_->flush();
  seams().console = console_;
}
