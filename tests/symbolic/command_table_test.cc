#include "symbolic/command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "symbolic/command_dispatch.h"

namespace {

TEST(CommandTableTest, NamesAreStrictlyAscendingByBytes) {
  for (int i = 1; i < kCommandCount; ++i)
    EXPECT_LT(std::strcmp(command_table[i - 1].name, command_table[i].name), 0)
        << command_table[i - 1].name << " before " << command_table[i].name;
}

TEST(CommandTableTest, EveryRowIsFoundByItsName) {
  for (const CommandEntry& entry : command_table) {
    ASSERT_NE(entry.handler, nullptr) << entry.name;
    EXPECT_EQ(find_command(entry.name), &entry) << entry.name;
  }
}

TEST(CommandTableTest, HoldsTheMonitorsThirtyTwoCommandsAndVoksOwn) {
  const char* names[] = {"adr",   "asm",  "b",    "bf",    "br",    "bulk", "chck", "cmds",
                         "copy",  "df",   "dff",  "dffto", "dfto",  "fd",   "fdat", "ffd",
                         "ffdat", "g",    "help", "list",  "log",   "md",   "mm",   "nobr",
                         "p",     "prog", "rd",   "rm",    "speed", "src",  "sym",  "t",
                         "tm",    "tod",  "toh",  "verf",  "whr"};
  ASSERT_EQ(std::size(names), static_cast<size_t>(kCommandCount));
  for (int i = 0; i < kCommandCount; ++i) EXPECT_STREQ(command_table[i].name, names[i]);
}

TEST(CommandTableTest, OtherWordsAreNotFound) {
  const char* words[] = {"", "x1", "a", "aaa", "zzz", "ad", "adrx", "ffdatx", "G", "whrr", "c"};
  for (const char* word : words) EXPECT_EQ(find_command(word), nullptr) << '"' << word << '"';
}

}  // namespace
