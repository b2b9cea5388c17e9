#include "host/load_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/shown_word.h"

namespace evm {

namespace {

constexpr const char* kTooLarge = "larger than 16 MB, not an S-record file for this board";
constexpr const char* kStimulusTooLarge = "larger than 16 MB, more than a stimulus file may hold";

// Reads to the end, or to one byte past the limit: a file that grew after fstat is still
// refused, and nothing reads without bound.
bool read_all(int fd, std::string* text) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    text->append(buffer, static_cast<size_t>(count));
    if (text->size() > kMaxLoadFileSize) return true;
  }
}

// The reason the open file cannot be loaded, or nullptr when its text is in text.
const char* read_regular_file(int fd, std::string* text, const char* too_large) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (static_cast<size_t>(info.st_size) > kMaxLoadFileSize) return too_large;
  if (!read_all(fd, text)) return std::strerror(errno);
  if (text->size() > kMaxLoadFileSize) return too_large;
  return nullptr;
}

}  // namespace

bool read_load_file(const std::string& path, std::string* text, std::string* error,
                    LoadFileKind kind) {
  const char* too_large = kind == LoadFileKind::kStimulus ? kStimulusTooLarge : kTooLarge;
  // O_NONBLOCK: opening a FIFO must not wait for a writer before it can be refused.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const char* reason = fd < 0 ? std::strerror(errno) : read_regular_file(fd, text, too_large);
  if (fd >= 0) close(fd);
  if (reason != nullptr) *error = shown_word(path, kShownNameLength) + ": " + reason;
  return reason == nullptr;
}

}  // namespace evm
