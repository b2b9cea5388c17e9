// The framing of the Debug Adapter Protocol on a byte stream: each message is a header
// of lines "Name: value" ended by CR LF, an empty line, and a body of Content-Length
// bytes (JSON, UTF-8).
#pragma once

#include <cstddef>
#include <string>

class MessageReader {
 public:
  enum class Next {
    kNone,       // no whole message has come yet
    kMessage,    // *body holds one message's body
    kBadHeader,  // a header without a usable Content-Length was dropped; *error says why
  };
  // Bytes as they came from the stream.
  void feed(const char* data, size_t length) { buffer_.append(data, length); }
  // The next message, taken from the bytes fed so far.
  Next next(std::string* body, std::string* error);

  // A header longer than this, or a body larger than kLongestBody, is no client's.
  static constexpr size_t kLongestHeader = 8192;
  static constexpr size_t kLongestBody = 16 * 1024 * 1024;

 private:
  Next drop_header(size_t end, const std::string& why, std::string* error);
  std::string buffer_;
  size_t body_left_ = 0;  // of a body too large, still to be dropped as it comes
};

// The message for body: its header and the body.
std::string frame_message(const std::string& body);
