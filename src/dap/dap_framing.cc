/*
 * Cuts a byte stream into messages. Fed bytes wait in buffer_ until next finds a whole header and
 * its whole body; the caller repeats next until it says kNone, since one read may bring several
 * messages. Bad headers and bodies too large are dropped so that reading can go on behind them.
 */
#include "dap/dap_framing.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr char kHeaderEnd[] = "\r\n\r\n";
constexpr size_t kHeaderEndLength = 4;

// Compares without regard to case. Both texts must end together, so a mere prefix of the name does
// not match.
bool same_name(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return i == a.size() && !b[i];
}

std::string trimmed(const std::string& text) {
  size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  size_t to = text.find_last_not_of(" \t");
  return text.substr(from, to + 1 - from);
}

// The Content-Length of a header's lines; -1 when it has none or it is not a number.
long content_length(const std::string& header) {
  long length = -1;
  size_t from = 0;
  while (from < header.size()) {
    size_t end = header.find("\r\n", from);
    if (end == std::string::npos) end = header.size();
    std::string line = header.substr(from, end - from);
    from = end + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos) return -1;
    if (!same_name(trimmed(line.substr(0, colon)), "Content-Length")) continue;
    std::string value = trimmed(line.substr(colon + 1));
    // Nine digits at most keep the number within a 32-bit long, so strtol cannot overflow.
    if (value.empty() || value.size() > 9 ||
        value.find_first_not_of("0123456789") != std::string::npos)
      return -1;
    length = std::strtol(value.c_str(), nullptr, 10);
  }
  return length;
}

}  // namespace

MessageReader::Next MessageReader::drop_header(size_t end, const std::string& why,
                                               std::string* error) {
  buffer_.erase(0, end);
  *error = why;
  return Next::kBadHeader;
}

MessageReader::Next MessageReader::next(std::string* body, std::string* error) {
  // The rest of a refused body is skipped first, or its bytes would be read as a header. Of
  // 20000000 bytes with 3000 waiting, 19997000 are left for later calls.
  if (body_left_ > 0) {
    size_t dropped = std::min(body_left_, buffer_.size());
    buffer_.erase(0, dropped);
    body_left_ -= dropped;
    if (body_left_ > 0) return Next::kNone;
  }
  size_t end = buffer_.find(kHeaderEnd);
  if (end == std::string::npos) {
    if (buffer_.size() <= kLongestHeader) return Next::kNone;
    // No header ends within reach: what came is dropped up to its last line end, so a
    // message that follows is still read.
    size_t last = buffer_.rfind("\r\n");
    return drop_header(last == std::string::npos ? buffer_.size() : last + 2,
                       "a header longer than " + std::to_string(kLongestHeader) + " bytes", error);
  }
  long length = content_length(buffer_.substr(0, end));
  if (length < 0)
    return drop_header(end + kHeaderEndLength, "a header without Content-Length", error);
  if (static_cast<size_t>(length) > kLongestBody) {
    buffer_.erase(0, end + kHeaderEndLength);
    body_left_ = static_cast<size_t>(length);
    *error =
        "a body of " + std::to_string(length) + " bytes, more than " + std::to_string(kLongestBody);
    return Next::kBadHeader;
  }
  size_t start = end + kHeaderEndLength;
  // Nothing is removed until the whole body is here; the next call finds the same header again.
  if (buffer_.size() - start < static_cast<size_t>(length)) return Next::kNone;
  *body = buffer_.substr(start, static_cast<size_t>(length));
  buffer_.erase(0, start + static_cast<size_t>(length));
  return Next::kMessage;
}

std::string frame_message(const std::string& body) {
  // The length is counted in bytes, as size() gives it, not in characters.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
