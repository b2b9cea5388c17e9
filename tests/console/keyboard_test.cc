#include "console/keyboard.h"

#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"

namespace {

std::string keys_left() {
  std::string keys;
  while (key_available()) keys += static_cast<char>(read_key());
  return keys;
}

TEST(Keyboard, KeysTypedAheadDuringAWaitComeFirstAndInOrder) {
  struct Case {
    std::string during;  // struck while the program waits on the EVM
    bool escape_leaves;
    bool left;
    std::string after;  // struck after the wait
    std::string read;   // what the loop then reads
    const char* why;
  };
  const std::string kF1 = std::string("\0", 1) + ";";  // 0, then the scan code 0x3B
  const Case cases[] = {
      {"tod ff\r", true, false, "md 1\r", "tod ff\rmd 1\r", "kept, then the newer keys"},
      {"ab\x1b"
       "cd",
       true, true, "e", "abcde", "ESC leaves and is taken; the rest stays"},
      {"a\x1b", false, false, "", "a\x1b", "a wait that cannot be left keeps ESC"},
      {std::string("\0\x1b", 2) + "\x1b", true, true, "", std::string("\0\x1b", 2),
       "the code after a 0 is a scan code, not ESC"},
      {kF1 + "x", true, false, "", kF1 + "x", "an extended key stays whole"},
  };
  for (const Case& c : cases) {
    FakeSeams fakes;
    fakes.keys.type(c.during);
    EXPECT_EQ(hold_typed_keys(c.escape_leaves), c.left) << c.why;
    fakes.keys.type(c.after);
    EXPECT_EQ(keys_left(), c.read) << c.why;
  }
}

TEST(Keyboard, APromptIsAnsweredByAKeyStruckAfterIt) {
  FakeSeams fakes;
  fakes.keys.type("tod ff\r");
  hold_typed_keys(true);
  fakes.keys.type(" ");
  message_box(0, "No answer from the EVM.");
  EXPECT_EQ(fakes.keys.left(), 0u) << "the blank answered the message";
  EXPECT_EQ(keys_left(), "tod ff\r") << "the keys typed ahead are all there";
}

}  // namespace
