#include "terminal/download/download_stop_place.h"

namespace {

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

// True when piece[from, length) holds a byte of its line other than blanks: a line that
// goes on past the piece is taken to.
bool line_goes_on(const char* piece, size_t from, size_t length) {
  for (size_t i = from; i < length && piece[i] != '\n'; ++i)
    if (!is_blank(piece[i])) return true;
  return length == 0 || piece[length - 1] != '\n';
}

}  // namespace

bool DownloadStopPlace::sent(char byte) {
  bool begins = !record_begun_ && byte != '\n' && !is_blank(byte);
  record_begun_ = byte != '\n' && (record_begun_ || begins);
  return begins;
}

bool DownloadStopPlace::may_stop(const char* piece, size_t at, size_t length) {
  if (record_begun_ && line_goes_on(piece, at + 1, length)) return true;
  stop_held_ = true;
  return false;
}
