/*
 * Checks which control sequences of the board's output still reach the terminal in symbolic and in
 * native mode. A helper feeds the input to one filter in pieces and joins what comes out, since
 * the filter keeps an unfinished sequence from one call to the next. A table runs each input whole
 * and byte by byte in both modes. Two more tests look at plain text: it comes back without a copy,
 * and a long run of it does not hide a control.
 */
#include "console/board_controls.h"

#include <string>

#include "gtest/gtest.h"

namespace {

// What the filter shows for input, given whole and then a byte at a time (a sequence may
// come in pieces): both must agree.
std::string shown(BoardControls mode, const std::string& input, size_t piece) {
  // One filter serves all the pieces, because a sequence begun in one piece is decided in a later
  // one. With a new filter for each piece, the rest of a split title would pass as text.
  BoardControlFilter filter(mode);
  std::string out;
  for (size_t from = 0; from < input.size(); from += piece) {
    std::string part = input.substr(from, piece);
    // A call can give more bytes than it was fed, because a sequence held back comes out with the
    // byte that completes it. Fed singly, ESC [ 2 J gives nothing three times and then four bytes
    // at once. The room is therefore the largest piece, 4096, plus the longest sequence.
    uint8_t buffer[4096 + BoardControlFilter::kLongestSequence];
    size_t count = 0;
    const uint8_t* text =
        filter.filter(reinterpret_cast<const uint8_t*>(part.data()), part.size(), buffer, &count);
    // text may point into part instead of buffer, so the bytes are read through the returned
    // pointer, and while part still lives.
    out.append(reinterpret_cast<const char*>(text), count);
  }
  return out;
}

TEST(BoardControls, OnlyWhatDrawsOnTheScreenPassesInEachMode) {
  // Kept apart from the text after it, since a hex escape takes in the hex digits that follow:
  // "\x1bc" would be one number, not ESC and c.
  const std::string kEsc = "\x1b";
  const struct {
    std::string board;
    std::string symbolic;  // what symbolic mode shows
    std::string native;    // what native mode shows
    const char* why;
  } cases[] = {
      {"plain text\r\n>", "plain text\r\n>", "plain text\r\n>", "text and line ends"},
      {"caf\xc3\xa9 \xe2\x82\xac \xc4\x80", "caf\xc3\xa9 \xe2\x82\xac \xc4\x80",
       "caf\xc3\xa9 \xe2\x82\xac \xc4\x80", "UTF-8, a continuation byte 0x80 included"},
      {"a\x07"
       "b\tc\b",
       "a\x07"
       "b\tc\b",
       "a\x07"
       "b\tc\b",
       "the other C0 controls"},
      {kEsc + "]0;pwned" +
           "\x07"
           "x",
       "x", "x", "OSC 0 sets the title, BEL ends it"},
      {kEsc + "]52;c;ZWNobyBwd25lZA==" + kEsc + "\\y", "y", "y", "OSC 52, ST ends it"},
      {kEsc + "P1$r0m" + kEsc + "\\z", "z", "z", "DCS"},
      {kEsc + "_apc" + kEsc + "\\" + kEsc + "^pm" + kEsc + "\\" + kEsc + "Xsos" + kEsc + "\\k", "k",
       "k", "APC, PM and SOS"},
      {kEsc + "]0;t" + kEsc + "[2Jq", kEsc + "[2Jq", kEsc + "[2Jq",
       "an ESC that is no ST ends the string and begins a sequence"},
      {"\xc2\x9d"
       "0;t\x07"
       "a\x9d"
       "b",
       "0;t\x07"
       "ab",
       "0;t\x07"
       "ab",
       "C1 controls, UTF-8 encoded or raw, go (what follows is text)"},
      {kEsc + "[?1049h" + kEsc + "[?1000h" + kEsc + "[?1006h" + kEsc + "[?1h" + kEsc + "=" + kEsc +
           "[4h" + kEsc + "[?2004h" + kEsc + "[>4;1m" + "t",
       "t", "t", "alternate screen, mouse, cursor keys, keypad, insert, paste and key modes"},
      {kEsc + "[6n" + kEsc + "[c" + kEsc + "[>c" + kEsc + "[21t" + kEsc + "c" +
           "\x05"
           "u",
       "u", "u", "what would make the terminal answer, or reset it"},
      {kEsc + "[5;10H" + kEsc + "[2J" + kEsc + "[K" + kEsc + "[1;31m" + kEsc + "[38:5:4m" + kEsc +
           "[3A" + kEsc + "[G",
       kEsc + "[5;10H" + kEsc + "[2J" + kEsc + "[K" + kEsc + "[1;31m" + kEsc + "[38:5:4m" + kEsc +
           "[3A" + kEsc + "[G",
       kEsc + "[5;10H" + kEsc + "[2J" + kEsc + "[K" + kEsc + "[1;31m" + kEsc + "[38:5:4m" + kEsc +
           "[3A" + kEsc + "[G",
       "cursor placing, erase and colours pass in both"},
      {kEsc + "[5;20r" + kEsc + "[2L" + kEsc + "[?25l" + kEsc + "7" + kEsc + "8" + kEsc + "M" +
           kEsc + "(0" +
           "\x0e"
           "q\x0f",
       "\x0e"
       "q\x0f",
       kEsc + "[5;20r" + kEsc + "[2L" + kEsc + "[?25l" + kEsc + "7" + kEsc + "8" + kEsc + "M" +
           kEsc + "(0" +
           "\x0e"
           "q\x0f",
       "a full-screen menu's scroll region, lines, cursor and line drawing: native only"},
      {kEsc + "[" + std::string(40, '1') + "m" + "w", "w", "w",
       "a sequence longer than any that draws"},
      {kEsc + std::string(40, ' ') + kEsc + "[2Jq", kEsc + "[2Jq", kEsc + "[2Jq",
       "an overlong ESC sequence does not spoil the one an ESC begins after it"},
      {kEsc +
           "[1\x18"
           "v" +
           kEsc + "[2" + kEsc + "[3Cv",
       "v" + kEsc + "[3Cv", "v" + kEsc + "[3Cv", "CAN cancels a sequence, an ESC begins another"},
  };
  for (const auto& c : cases) {
    // Pieces of 4096 hold each input whole; pieces of 1 cut each sequence at every place it can be
    // cut.
    for (size_t piece : {size_t{4096}, size_t{1}}) {
      EXPECT_EQ(shown(BoardControls::kSymbolic, c.board, piece), c.symbolic)
          << "symbolic, pieces of " << piece << ": " << c.why;
      EXPECT_EQ(shown(BoardControls::kNative, c.board, piece), c.native)
          << "native, pieces of " << piece << ": " << c.why;
    }
  }
}

TEST(BoardControls, PlainTextIsPassedWithoutACopy) {
  BoardControlFilter filter(BoardControls::kNative);
  const uint8_t text[] = "0100 A6 01 B7 00\r\n";
  uint8_t buffer[sizeof text + BoardControlFilter::kLongestSequence];
  size_t count = 0;
  // This compares addresses, not characters: with nothing to drop, the filter returns the input
  // pointer itself. The - 1 leaves out the literal's closing NUL, which is a control character and
  // no part of the text.
  EXPECT_EQ(filter.filter(text, sizeof text - 1, buffer, &count), text);
  EXPECT_EQ(count, sizeof text - 1);
}

// Plain text is passed on in blocks: a title's sequence, an ENQ or a byte of 0x80 or
// above is still caught wherever it stands, at a block's edge or within one.
TEST(BoardControls, ABlockOfPlainTextHidesNoSequence) {
  for (const std::string& stop :
       {std::string("\x1b]0;title\x07"), std::string("\x05"), std::string("\x9b")}) {
    // The stop moves through 41 places among 40 letters, from before the first (0) to after the
    // last (40). With at = 8 the input is 8 x, the stop and 32 y, and only the letters may come
    // out. A block's edge inside that length thus meets the stop on either side.
    for (size_t at = 0; at <= 40; ++at) {
      const std::string text = std::string(at, 'x') + stop + std::string(40 - at, 'y');
      const std::string expected = std::string(at, 'x') + std::string(40 - at, 'y');
      EXPECT_EQ(shown(BoardControls::kNative, text, 4096), expected) << "at " << at;
      EXPECT_EQ(shown(BoardControls::kSymbolic, text, 4096), expected) << "at " << at;
    }
  }
}

}  // namespace
