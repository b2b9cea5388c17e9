#include "platform/key_decoder.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Feeds bytes, then a time-out, and returns every code the decoder gave.
std::vector<int> decode(const std::string& bytes, bool then_timeout = true) {
  KeyDecoder decoder;
  std::vector<int> codes;
  int out[3];
  for (unsigned char b : bytes) {
    int n = decoder.feed(b, out);
    codes.insert(codes.end(), out, out + n);
  }
  if (then_timeout) {
    int n = decoder.timeout(out);
    codes.insert(codes.end(), out, out + n);
  }
  return codes;
}

TEST(KeyDecoder, TurnsTerminalBytesIntoPcKeyCodes) {
  struct Case {
    std::string bytes;
    std::vector<int> codes;
    const char* why;
  };
  const Case cases[] = {
      {"a", {'a'}, "an ordinary byte is its own code"},
      {"\x7f", {0x7f}, "Backspace of a Linux terminal stays 0x7F"},
      {"\x08", {0x08}, "Ctrl-H stays 8"},
      {"\r", {13}, "Enter"},
      {"\x1b", {27}, "a lone ESC after the time-out"},
      {"\x1b\x1b", {27, 27}, "two lone ESCs"},
      {"\x1b[A", {0, 0x48}, "Up"},
      {"\x1bOA", {0, 0x48}, "Up, application mode"},
      {"\x1b[B\x1b[C\x1b[D", {0, 0x50, 0, 0x4d, 0, 0x4b}, "Down, Right, Left"},
      {"\x1bOP\x1bOS", {0, 0x3b, 0, 0x3e}, "F1 and F4, xterm"},
      {"\x1b[11~\x1b[14~", {0, 0x3b, 0, 0x3e}, "F1 and F4, VT220"},
      {"\x1b[[A\x1b[[E", {0, 0x3b, 0, 0x3f}, "F1 and F5, linux console"},
      {"\x1b[15~\x1b[17~\x1b[21~", {0, 0x3f, 0, 0x40, 0, 0x44}, "F5, F6, F10"},
      {"\x1b[H\x1b[1~\x1bOH", {0, 0x47, 0, 0x47, 0, 0x47}, "Home in its three forms"},
      {"\x1b[F\x1b[4~\x1bOF", {0, 0x4f, 0, 0x4f, 0, 0x4f}, "End in its three forms"},
      {"\x1b[5~\x1b[6~", {0, 0x49, 0, 0x51}, "PgUp, PgDn"},
      {"\x1b[2~\x1b[3~", {0, 0x52, 0, 0x53}, "Ins, Del"},
      {"\x1b[1;5A", {}, "an unknown CSI sequence is swallowed whole"},
      {"\x1b[99~x", {'x'}, "unknown, then a key"},
      {"\x1bx", {}, "ESC with a letter (Alt) is swallowed"},
      {"\x1b\r", {27, 13}, "ESC then a control key: both"},
      {"\x1b[", {}, "an unfinished sequence times out into nothing"},
      {"\x1b[\x1b[A", {0, 0x48}, "a new ESC drops the unfinished sequence"},
      {"\x1b[" + std::string(40, '1') + "~z", {'z'}, "an overlong sequence is dropped"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << c.why;
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeOut) {
  KeyDecoder decoder;
  int out[3];
  EXPECT_EQ(decoder.feed(0x1b, out), 0);
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.timeout(out), 1);
  EXPECT_EQ(out[0], 27);
  EXPECT_FALSE(decoder.pending());
}

}  // namespace
