// Breakpoint table rows as plain values, for the tests.
#pragma once

#include <cstring>
#include <ostream>
#include <string>

#include "forms/breakpoint_table.h"

struct Row {
  std::string expression, address, on_off;
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{" << row.expression << ", " << row.address << ", " << row.on_off << "}";
}

inline void set_row(int index, const std::string& expression, const std::string& address,
                    const std::string& on_off) {
  std::strcpy(breakpoint_table[index].expression, expression.c_str());
  std::strcpy(breakpoint_table[index].address_text, address.c_str());
  std::strcpy(breakpoint_table[index].on_off, on_off.c_str());
}

inline Row table_row(int index) {
  const BreakpointEntry& entry = breakpoint_table[index];
  return {entry.expression, entry.address_text, entry.on_off};
}
