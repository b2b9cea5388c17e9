#include "symbolic/number_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fake_seams.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/line_editor.h"
#include "symbolic/number_handler_run.h"
#include "symbolic/test_symbols.h"

namespace {

struct NumberCommandsTest : ::testing::Test {
  FakeSeams fakes;
  TestSymbols symbols{
      {{"start", "0100"}, {"loop", "01a0"}, {"loop2", "01a0"}, {"tbl", "0400"}, {"bad", "12zz"}}};
  int status = -1;

  std::string run(CommandHandler handler, const std::string& rest) {
    return run_handler(fakes, handler, "x", rest, &status);
  }
  // The whole line typed and dispatched, for upper-case input.
  std::string dispatch(const char* line) {
    std::strcpy(command_line, line);
    fakes.console.clear();
    dispatch_command_line();
    return fakes.console.text();
  }
};

struct NumberCase {
  std::string rest;
  std::string printed;
  const char* why;
};

void expect_prints(NumberCommandsTest& test, CommandHandler handler, const char* name,
                   const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    test.fakes.keys.type(" ");  // for a message box
    EXPECT_EQ(test.run(handler, c.rest), c.printed) << name << " " << c.rest << ": " << c.why;
    while (test.fakes.keys.left() > 0) test.fakes.keys.take_key();
  }
}

TEST_F(NumberCommandsTest, Adr) {
  const std::string missing = "Symbol (nosuch) not in symbol table.  -- Strike any key.";
  expect_prints(*this, command_adr, "adr",
                {
                    {"loop+4", " = 01A4", "an offset gives upper-case digits"},
                    {"loop", " = 01a0", "a symbol keeps its value text"},
                    {"7", " = 0007", "a number is padded"},
                    {"start - 1", " = 00FF", ""},
                    {"nosuch", "\n" + missing + " \n" + std::string(missing.size(), ' '),
                     "the message on its own line, not at the bottom"},
                    {"", "", "nothing at all"},
                });
}

TEST_F(NumberCommandsTest, Whr) {
  expect_prints(*this, command_whr, "whr",
                {
                    {"1a4", " = loop2 + 0004", "equal values: the later name wins"},
                    {"1a0", " = loop2 + 0000", ""},
                    {"100", " = start + 0000", "at the symbol itself"},
                    {"19f", " = start + 009F", ""},
                    {"ff", "", "no symbol at or below"},
                    {"401", " = tbl + 0001", ""},
                    {"ffff", " = tbl + FBFF", "the distance in upper case"},
                    {"10100", " = start + 0000", "only the last four digits count"},
                    {"1a4 ", "\nArgument (1a4 ) must be hex", "a trailing blank"},
                    {"1g", "\nArgument (1g) must be hex", ""},
                    {"", "", "nothing at all"},
                });
  EXPECT_EQ(dispatch("WHR 1A4"), " = loop2 + 0004") << "typed in upper case";
}

TEST_F(NumberCommandsTest, WhrWithoutSymbolsPrintsNothing) {
  release_test_symbols();
  EXPECT_EQ(run(command_whr, "100"), "");
}

TEST_F(NumberCommandsTest, Toh) {
  expect_prints(*this, command_toh, "toh",
                {
                    {"255", " = 0000:00FF", ""},
                    {"0", " = 0000:0000", ""},
                    {"65536", " = 0001:0000", ""},
                    {"4294967295", " = FFFF:FFFF", ""},
                    {"4294967296", " = 0000:0000", "modulo 2^32"},
                    {"00000000000000000000012", " = 0000:000C", "leading zeros"},
                    {"-5", "", "a sign is not a digit"},
                    {"1e3", "", ""},
                    {"12 ", "", "a trailing blank"},
                    {"", "", "nothing at all"},
                });
}

TEST_F(NumberCommandsTest, Tod) {
  expect_prints(*this, command_tod, "tod",
                {
                    {"ff", " = 255", ""},
                    {"FF", " = 255", "lower-cased by the handler itself"},
                    {"ffffffff", " = -1", "signed 32 bits"},
                    {"80000000", " = -2147483648", ""},
                    {"7fffffff", " = 2147483647", ""},
                    {"100000000", " = 0", "only the last eight digits count"},
                    {"0", " = 0", ""},
                    {"0x10", "", "not lower-case hexadecimal"},
                    {"ff ", "", "a trailing blank"},
                    {"", "", "nothing at all"},
                });
}

}  // namespace
