// What the console shows, as plain text: the session log and the output of batch mode
// are written through it. It reads the bytes that go to the screen (the EVM's and vok's
// own) and gives back the lines they leave standing, each ending in one LF.
#pragma once

#include <cstddef>
#include <string>

class PlainText {
 public:
  // Takes bytes on their way to the screen and appends to *out every line they end.
  // - LF ends a line, so CR LF and LF CR end it once; a CR goes back to the start of the
  //   line and what follows writes over it, as on the screen. Backspace (8) and the
  //   cursor-left sequence ESC [ n D move back the same way; ESC [ n C moves on.
  // - The sequences that clear the screen or place the cursor (ESC [ 2J, ESC [ r;c H)
  //   end the line when it holds anything; every other escape sequence (CSI, OSC and
  //   the two-byte ones) and every other control character is dropped.
  // - Blanks at the end of a line are dropped, and so are the empty lines before the
  //   first line with text; a line longer than kLongestLine characters is ended there.
  void feed(const char* data, size_t length, std::string* out);
  // The line begun and not ended yet, as it stands.
  const std::string& pending() const { return line_; }
  // Ends the line begun (when it holds anything) into *out: the end of the output.
  void finish(std::string* out);

  static constexpr size_t kLongestLine = 4096;
  // A control sequence or a string longer than these is no sequence of a terminal's:
  // it is dropped as far as it went, and what follows is text again.
  static constexpr size_t kLongestParameters = 32;
  static constexpr size_t kLongestString = 4096;

 private:
  enum class Escape { kNone, kStarted, kIntermediate, kControl, kString, kStringEscape };

  void take(unsigned char byte, std::string* out);
  // One byte of an escape sequence; false when the byte is not part of it after all.
  bool take_escape(unsigned char byte, std::string* out);
  void act_on_sequence(unsigned char final, std::string* out);
  void put(unsigned char byte, std::string* out);
  bool holds_text() const;
  void end_line(std::string* out);

  std::string line_;       // the current line as it stands
  size_t column_ = 0;      // where the next character goes in line_
  bool any_text_ = false;  // a line with text has been given out
  Escape escape_ = Escape::kNone;
  std::string parameters_;    // of the control sequence being read
  size_t string_length_ = 0;  // of the OSC (or like) string being skipped
};
