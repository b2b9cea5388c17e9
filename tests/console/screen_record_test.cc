#include "console/screen_record.h"

#include <string>

#include "console/console_output.h"
#include "console/screen.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"

namespace {

constexpr char kClearAndHome[] = "\x1b[2J\x1b[1;1H";

// What a redraw writes.
std::string redrawn(FakeSeams& fakes) {
  fakes.console.clear();
  redraw_recorded_screen();
  return fakes.console.text();
}

TEST(ScreenRecord, ARedrawWritesEverythingSinceTheLastClearAgain) {
  FakeSeams fakes;
  console_write("scrolled away");
  clear_screen();
  print_at(6, 11, "%s", "help");
  console_write(">md 100");
  EXPECT_EQ(redrawn(fakes), std::string(kClearAndHome) + "\x1b[4;4H\x1b[6;11Hhelp>md 100");
  EXPECT_EQ(redrawn(fakes), std::string(kClearAndHome) + "\x1b[4;4H\x1b[6;11Hhelp>md 100")
      << "a redraw does not add itself to the record";
}

TEST(ScreenRecord, AfterALongRunOfTextTheLastLinesAreRedrawnFromALineEnd) {
  FakeSeams fakes;
  clear_screen();
  std::string line = std::string(70, 'x') + "\r\n";
  for (int i = 0; i < 2000; ++i) console_write(line.c_str());
  console_write("last");
  std::string text = redrawn(fakes);
  ASSERT_EQ(text.rfind(kClearAndHome, 0), 0u);
  std::string rest = text.substr(sizeof kClearAndHome - 1);
  EXPECT_LE(rest.size(), 65536u) << "bounded, whatever was written";
  EXPECT_EQ(rest.substr(0, line.size()), line) << "starts with a whole line";
  EXPECT_EQ(rest.substr(rest.size() - 4), "last");
}

}  // namespace
