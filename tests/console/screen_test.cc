#include "console/screen.h"

#include <string>
#include <vector>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/unattended.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"

namespace {

struct ScreenFixture {
  FakeSeams fakes;
};

TEST(Screen, PrimitivesWriteTheirSequences) {
  struct Case {
    void (*draw)();
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {[] { clear_screen(); }, "\x1b[2J\x1b[4;4H", "clear leaves the cursor at row 4, column 4"},
      {[] { cursor_to(25, 0); }, "\x1b[25;0H", "rows and columns as given"},
      {[] { cursor_left(0); }, "", "cursor_left(0) writes nothing at all"},
      {[] { cursor_left(3); }, "\x1b[3D", ""},
      {[] { print_at(10, 10, "Can't open file (%s).", "a%sb"); },
       "\x1b[10;10HCan't open file (a%sb).", "a %s in an argument is plain text"},
  };
  for (const Case& c : cases) {
    ScreenFixture f;
    c.draw();
    EXPECT_EQ(f.fakes.console.text(), c.text) << c.why;
  }
}

TEST(Screen, PrintAtGoesToTheErrorStreamAndIsCutAt255) {
  ScreenFixture f;
  std::string name(600, 'n');
  print_at(1, 1, "(%s)", name.c_str());
  EXPECT_EQ(f.fakes.console.err(), "(" + std::string(254, 'n'));
  EXPECT_EQ(f.fakes.console.out(), "\x1b[1;1H");
}

TEST(Screen, WaitAnyKeyPromptsAndDoesNotEcho) {
  ScreenFixture f;
  f.fakes.keys.push('q');
  EXPECT_EQ(wait_any_key(), 'q');
  EXPECT_EQ(f.fakes.console.text(), "\n\nStrike any key when ready\n");
}

TEST(Screen, MessageBoxAtTheBottomBlanksItsLineAfterTheEchoedKey) {
  ScreenFixture f;
  f.fakes.keys.push('k');
  message_box(1, "%s", "Symbol File (x) not found.");
  const std::string text = "Symbol File (x) not found.  -- Strike any key.";
  EXPECT_EQ(f.fakes.console.text(),
            "\x1b[25;0H" + text + "k" + "\x1b[25;0H" + std::string(text.size(), ' '));
}

TEST(Screen, MessageBoxInlineUsesTwoNewLines) {
  ScreenFixture f;
  f.fakes.keys.push('k');
  message_box(0, "%s", "Input was an empty string.");
  const std::string text = "Input was an empty string.  -- Strike any key.";
  EXPECT_EQ(f.fakes.console.text(), "\n" + text + "k\n" + std::string(text.size(), ' '));
}

TEST(Screen, MessageBoxCutsALongTextBeforeItsSuffix) {
  ScreenFixture f;
  f.fakes.keys.push('k');
  message_box(0, "%s", std::string(5000, 'z').c_str());
  std::string expected = "\n" + std::string(1007, 'z') + "  -- Strike any key.k\n";
  EXPECT_EQ(f.fakes.console.text().substr(0, expected.size()), expected);
}

// The key is read whole and echoed only when it shows as itself: ESC would begin a
// sequence that eats what follows, Ctrl-N would switch the character set.
TEST(Screen, MessageBoxEchoesOnlyAPrintableKeyAndTakesAnExtendedKeyWhole) {
  struct Case {
    std::vector<int> keys;
    std::string echoed;
    const char* why;
  };
  const Case cases[] = {
      {{'k'}, "k", "a printable key is echoed"},
      {{'~'}, "~", "the last printable character"},
      {{0x1B}, "", "ESC"},
      {{0x0E}, "", "CNTL_N"},
      {{0x07}, "", "the bell"},
      {{0x7F}, "", "DEL"},
      {{0x9B}, "", "CSI of an 8-bit terminal"},
      {{0, 0x48}, "", "Up arrow: no scan code is left for the next reader"},
      {{0, 0x03}, "", "Ctrl-@ (a NUL key)"},
  };
  for (const Case& c : cases) {
    ScreenFixture f;
    for (int key : c.keys) f.fakes.keys.push(key);
    message_box(0, "%s", "m");
    const std::string text = "m  -- Strike any key.";
    EXPECT_EQ(f.fakes.console.text(), "\n" + text + c.echoed + "\n" + std::string(text.size(), ' '))
        << c.why;
    EXPECT_EQ(f.fakes.keys.left(), 0u) << c.why;
  }
}

TEST(Screen, WaitAnyKeyTakesAnExtendedKeyWhole) {
  ScreenFixture f;
  f.fakes.keys.extended(0x50);
  wait_any_key();
  EXPECT_EQ(f.fakes.keys.left(), 0u);
}

TEST(Screen, WithNobodyAtTheConsoleNothingWaitsForAKey) {
  ScreenFixture f;
  set_console_unattended(true);
  f.fakes.keys.push('k');  // never read: nobody could have struck it
  message_box(0, "%s", "Input was an empty string.");
  message_box(1, "%s", "Symbol (x) not in symbol table.");
  EXPECT_EQ(wait_any_key(), ESC);
  EXPECT_EQ(f.fakes.console.text(),
            "\nInput was an empty string.\x1b[25;0HSymbol (x) not in symbol table.")
      << "each message stays, without its key prompt and without being blanked";
  EXPECT_EQ(read_key(), ESC);
  EXPECT_EQ(f.fakes.keys.left(), 1u);
}

TEST(Screen, FormatErrorTextFitsTheDestination) {
  char small[8];
  format_error_text(small, sizeof small, "Symbol (%s) not in symbol table.", "xyz");
  EXPECT_STREQ(small, "Symbol ");
  char big[256];
  format_error_text(big, sizeof big, "Symbol (%s) not in symbol table.", "xyz");
  EXPECT_STREQ(big, "Symbol (xyz) not in symbol table.");
}

}  // namespace
