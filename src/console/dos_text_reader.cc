#include "console/dos_text_reader.h"

#include "platform/regular_file.h"

namespace {

constexpr char kCarriageReturn = 0x0D;
constexpr char kEndOfFile = 0x1A;  // Ctrl-Z

// The bytes that stop the plain copy: newline, carriage return, Ctrl-Z.
struct StopBytes {
  bool stops[256] = {};
  constexpr StopBytes() {
    stops[static_cast<unsigned char>('\n')] = true;
    stops[static_cast<unsigned char>(kCarriageReturn)] = true;
    stops[static_cast<unsigned char>(kEndOfFile)] = true;
  }
};
constexpr StopBytes kStop;

}  // namespace

bool DosTextReader::open(const char* path) {
  close();
  file_ = std::fopen(path, "rb");  // the CR and Ctrl-Z rules are applied here, not by stdio
  return start();
}

bool DosTextReader::open_regular(const char* path) {
  close();
  uint64_t size = 0;
  file_ = open_regular_file(path, &size);
  if (!start()) return false;
  size_ = size;
  return true;
}

bool DosTextReader::start() {
  if (!file_) return false;
  std::setvbuf(file_, nullptr, _IONBF, 0);  // buffer_ is the only buffer the bytes pass through
  // Read the first block now, so that a name that opens but cannot be read (a folder)
  // fails here like a missing file.
  if (!refill() && std::ferror(file_)) {
    close();
    return false;
  }
  return true;
}

void DosTextReader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  ended_ = false;
  position_ = filled_ = 0;
  taken_ = size_ = 0;
}

bool DosTextReader::refill() {
  taken_ += filled_;
  position_ = filled_ = 0;
  if (ended_ || !file_) return false;
  filled_ = std::fread(buffer_, 1, kBufferSize, file_);
  if (filled_ == 0) ended_ = true;
  return filled_ > 0;
}

bool DosTextReader::read_line(char* line, size_t size, size_t* length_read) {
  size_t length = 0;
  size_t room = size - 1;
  while (length < room) {
    if (position_ == filled_ && !refill()) break;
    const char* from = buffer_ + position_;
    size_t available = filled_ - position_;
    size_t limit = available < room - length ? available : room - length;
    size_t i = 0;
    while (i < limit && !kStop.stops[static_cast<unsigned char>(from[i])])
      line[length++] = from[i++];
    position_ += i;
    if (i == limit) continue;
    char stop = from[i];
    ++position_;
    if (stop == '\n') {
      line[length++] = '\n';
      break;
    }
    if (stop == kEndOfFile) {
      // Nothing after it counts: the rest of the buffer is left behind as read.
      ended_ = true;
      taken_ += position_;
      filled_ = position_ = 0;
      break;
    }
    // A carriage return: dropped.
  }
  line[length] = '\0';
  if (length_read) *length_read = length;
  return length > 0;
}
