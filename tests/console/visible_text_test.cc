#include "console/visible_text.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(VisibleText, ControlCharactersGetAVisibleStandIn) {
  const struct {
    std::string text;
    std::string shown;
    const char* why;
  } cases[] = {
      {"t.mot", "t.mot", "a plain name stays"},
      {"\x1b]0;owned\x07t.mot", "^[]0;owned^Gt.mot", "an OSC that would retitle the terminal"},
      {"a\x1b[6nb", "a^[[6nb", "a CSI that would make the terminal answer with keys"},
      {"\x01\x1f\x7f", "^A^_^?", "the C0 range and DEL"},
      {"x\xc2\x9b"
       "6n",
       "x^[[6n", "CSI as a UTF-8 character"},
      {"x\x9d"
       "0;t",
       "x^[]0;t", "OSC as a lone byte"},
      {"d\xc3\xa9j\xc3\x80", "d\xc3\xa9j\xc3\x80",
       "UTF-8 letters stay, continuations of 0x80-0x9F too"},
      {"\xe2\x82\xac", "\xe2\x82\xac", "a three-byte character stays whole"},
      {"", "", "empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(visible_text(c.text.c_str()), c.shown) << c.why;
}

}  // namespace
