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
      {std::string("\0", 1), {0, 3}, "a lone NUL is the PC's Ctrl-@: 0 and scan code 3"},
      {std::string("\0a", 2), {0, 3, 'a'}, "a NUL is never joined to the key after it"},
      {std::string("\x1b\0", 2), {27, 0, 3}, "ESC then NUL: both keys"},
      {"\x1c\x1a\x18", {0x1c, 0x1a, 0x18}, "Ctrl-\\, Ctrl-Z and CNTL_X are keys"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << c.why;
}

// What terminals send that is not a key: answers to the board's queries and mouse
// reports. Each is swallowed whole, so the key after it is the only code.
TEST(KeyDecoder, SwallowsTerminalRepliesAndMouseReportsWhole) {
  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"\x1b[?62;1;2;6;7;8;9c", "primary device attributes (ESC [ c)"},
      {"\x1b[>41;354;0c", "secondary device attributes (ESC [ > c)"},
      {"\x1b[12;34R", "cursor position report"},
      {"\x1b[?12;34R", "DEC cursor position report"},
      {"\x1b[?2004;2$y", "DEC mode report, with an intermediate byte"},
      {"\x1b[0n", "device status report"},
      {"\x1bP>|XTerm(354)\x1b\\", "terminal name and version (ESC [ > q), DCS"},
      {"\x1bP1$r0m\x1b\\", "DECRQSS reply, DCS"},
      {"\x1b]11;rgb:0000/0000/0000\x1b\\", "background colour (OSC 11), ST"},
      {"\x1b]11;rgb:ffff/ffff/ffff\x07", "background colour (OSC 11), BEL"},
      {"\x1b]52;c;" + std::string(3000, 'Q') + "\x07", "a long OSC 52 clipboard reply"},
      {"\x1b_Gi=1;OK\x1b\\", "APC (a graphics reply)"},
      {"\x1b^privacy\x1b\\", "PM"},
      {"\x1bXstart\x1b\\", "SOS"},
      {"\x1b[M !!", "X10 mouse report"},
      {"\x1b[M#\xff\x80", "X10 mouse report far right, bytes above 0x7F"},
      {"\x1b[M\x1b[A", "X10 mouse report whose bytes look like a key"},
      {"\x1b[<0;10;5M\x1b[<0;10;5m", "SGR mouse press and release"},
      {"\x1b[<64;200;50M", "SGR mouse wheel"},
      {"\x1b[32;10;5M", "urxvt mouse report"},
      {"\x1b[I\x1b[O", "focus in and out"},
      {"\x1b[200~", "bracketed paste start (the pasted text itself is typed)"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes + "q"), std::vector<int>{'q'}) << c.why;
}

TEST(KeyDecoder, AControlByteInsideASequenceEndsItAndIsAKey) {
  struct Case {
    std::string bytes;
    std::vector<int> codes;
    const char* why;
  };
  const Case cases[] = {
      {"\x1b[12;\r", {13}, "Enter in the middle of a control sequence"},
      {"\x1b]0;title\x18", {0x18}, "CNTL_X in an unterminated OSC string"},
      {"\x1bP>|XT\x0e", {0x0e}, "CNTL_N in an unterminated DCS string"},
      {std::string("\x1b]0;x\0", 6), {0, 3}, "NUL in a string: Ctrl-@"},
      {"\x1b]0;x\x1b[A", {0, 0x48}, "an ESC that is not ST ends the string and begins a key"},
      {"\x1bOx\x04", {4}, "a malformed SS3 sequence is dropped, CNTL_D after it is a key"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << c.why;
}

TEST(KeyDecoder, AStringWithoutEndIsBoundedInLengthAndTime) {
  // Time: the caller's wait ends it; nothing of it comes out, the next key does.
  KeyDecoder decoder;
  int out[KeyDecoder::kMaxCodes];
  for (unsigned char b : std::string("\x1b]11;rgb:00")) EXPECT_EQ(decoder.feed(b, out), 0);
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.wait_ms(), KeyDecoder::kSequenceGapMs);
  EXPECT_EQ(decoder.timeout(out), 0);
  EXPECT_EQ(decoder.feed('q', out), 1);
  EXPECT_EQ(out[0], 'q');
  // Length: past the bound the bytes are keys again.
  std::vector<int> codes = decode("\x1b]" + std::string(KeyDecoder::kMaxSwallowed + 2, 'a'));
  EXPECT_EQ(codes, std::vector<int>(3, 'a'));
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeOut) {
  KeyDecoder decoder;
  int out[3];
  EXPECT_EQ(decoder.feed(0x1b, out), 0);
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.wait_ms(), KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(decoder.timeout(out), 1);
  EXPECT_EQ(out[0], 27);
  EXPECT_FALSE(decoder.pending());
}

}  // namespace
