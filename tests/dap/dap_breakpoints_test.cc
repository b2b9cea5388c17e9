/*
 * Checks when a breakpoint stops and how breakpoints share the board's few addresses. Conditions
 * are judged on register values and a byte reader, hit counts on the number of hits. A
 * BreakpointBook takes the breakpoints of a kind with replace, and allot then hands out places to
 * them.
 */
#include "dap/dap_breakpoints.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DapBreakpointsTest, ConditionsReadRegistersAndMemory) {
  ConditionValues values;
  values.registers = {0x0111, 0x40, 0x02, 0x00FF, 0xE8};
  // Only 0x0088 can be read; the false for other addresses is what gives the [89] row its fault.
  // Numbers in conditions are hexadecimal without a prefix, so [88] reads 0x0088.
  values.read_byte = [](uint16_t address, uint8_t* value) {
    if (address != 0x0088) return false;
    *value = 2;
    return true;
  };
  const struct {
    const char* condition;
    bool holds;
    bool fault;
  } cases[] = {
      {"a == 40", true, false},    {"A==41", false, false},     {"x < 3", true, false},
      {"x >= 3", false, false},    {"sp != ff", false, false},  {"pc > 110", true, false},
      {"[88] == 2", true, false},  {"[88] <= 1", false, false}, {"cc", true, false},
      {"[89] == 0", true, true},  // unreadable: judged as true, with the fault said
      {"a == nosuch", true, true},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(condition_holds(c.condition, values, &error), c.holds) << c.condition;
    EXPECT_EQ(!error.empty(), c.fault) << c.condition << ": " << error;
  }
}

TEST(DapBreakpointsTest, HitCounts) {
  // A bare number stops at that hit alone: 3 stops neither at 2 nor at 4. A remainder by zero is
  // undefined in C++, so "% 0" has to be caught before the division.
  const struct {
    const char* condition;
    int hits;
    bool stops;
  } cases[] = {
      {"", 1, true},    {"3", 2, false},  {"3", 3, true},   {"3", 4, false}, {"==2", 2, true},
      {">=2", 5, true}, {">2", 2, false}, {"%2", 3, false}, {"%2", 4, true}, {"% 0", 4, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hit_count_stops(c.condition, c.hits), c.stops) << c.condition << " at " << c.hits;
}

DapBreakpoint at(uint16_t address) {
  DapBreakpoint b;
  b.placed = true;
  b.address = address;
  return b;
}

TEST(DapBreakpointsTest, TheBoardHoldsFiveAddressesAndASixthWaitsForRoom) {
  BreakpointBook book;
  // Seven breakpoints name six addresses, as 0x102 comes twice and shares one place. 0x100 to
  // 0x104 fill the five places in the order given.
  std::vector<DapBreakpoint*> fresh =
      book.replace(BreakpointKind::kInstruction, "",
                   {at(0x100), at(0x101), at(0x102), at(0x102), at(0x103), at(0x104), at(0x105)});
  EXPECT_TRUE(book.allot(fresh).empty());
  EXPECT_EQ(book.board_addresses(), (std::vector<uint16_t>{0x100, 0x101, 0x102, 0x103, 0x104}));
  EXPECT_TRUE(book.at(0x102).size() == 2);
  EXPECT_TRUE(book.at(0x105).empty());
  // Room made by another kind: the waiting one becomes verified, and is reported.
  std::vector<DapBreakpoint*> none = book.replace(BreakpointKind::kFunction, "", {});
  // The new list leaves out 0x100, which frees the place that 0x105 then takes.
  fresh = book.replace(BreakpointKind::kInstruction, "",
                       {at(0x101), at(0x102), at(0x103), at(0x104), at(0x105)});
  std::vector<const DapBreakpoint*> changed = book.allot(fresh);
  EXPECT_TRUE(changed.empty());  // each one asked for again is in the response itself
  EXPECT_EQ(book.board_addresses(), (std::vector<uint16_t>{0x101, 0x102, 0x103, 0x104, 0x105}));
  (void)none;
}

}  // namespace
