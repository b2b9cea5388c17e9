// The session's breakpoints: by source line, by function (a symbol) and by instruction,
// each on an address; at most kBoardBreakpoints distinct addresses are active on the
// board, the rest are unverified until room is made. Conditions and hit counts are
// judged here, on the PC, when the board stops at an address.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dap/register_line.h"

// The monitor holds this many breakpoints.
constexpr size_t kBoardBreakpoints = 5;

enum class BreakpointKind { kSource, kFunction, kInstruction };

struct DapBreakpoint {
  int id = 0;
  BreakpointKind kind = BreakpointKind::kSource;
  std::string source;   // the client's path (kSource)
  int line = 0;         // the line the client asked for (kSource)
  bool placed = false;  // its address is known
  uint16_t address = 0;
  int actual_line = 0;  // the line whose code it is
  std::string condition;
  std::string hit_condition;
  int hits = 0;
  bool verified = false;
  std::string message;
};

// What a condition's words stand for: a register name or [address] reads are asked of
// the session.
struct ConditionValues {
  BoardRegisters registers;
  // The byte at an address; false when it cannot be read.
  std::function<bool(uint16_t address, uint8_t* value)> read_byte;
};

// The address of one of vok's expressions (a symbol or a hexadecimal number, plus or
// minus an offset); false with *error set when it names none.
bool resolve_address(const std::string& expression, uint16_t* address, std::string* error);

// True when a condition holds: "EXPR OP EXPR" with OP one of == != < <= > >=, or one
// EXPR (true when not 0). EXPR is a register (a, x, sp, pc, cc), [ADDRESS] for the
// byte there, or one of vok's expressions (a symbol, a hexadecimal number, plus or
// minus an offset). *error is set, and true returned, when it cannot be judged.
bool condition_holds(const std::string& condition, const ConditionValues& values,
                     std::string* error);
// True when the hit count `hits` (this hit included) stops under hit_condition: "N" or
// "==N" at the N-th, ">=N", ">N", "%N" every N-th; empty: always.
bool hit_count_stops(const std::string& hit_condition, int hits);

class BreakpointBook {
 public:
  // Replaces the breakpoints of one kind (and, for kSource, one source) by these; ids
  // are given to new ones. Returns the new ones, in the order given.
  std::vector<DapBreakpoint*> replace(BreakpointKind kind, const std::string& source,
                                      std::vector<DapBreakpoint> wanted);
  // Decides again which breakpoints the board holds (the oldest first); returns those
  // whose verified state changed, apart from `fresh`.
  std::vector<const DapBreakpoint*> allot(const std::vector<DapBreakpoint*>& fresh);
  // The addresses the board should hold, sorted.
  std::vector<uint16_t> board_addresses() const;
  // The verified breakpoints at address.
  std::vector<DapBreakpoint*> at(uint16_t address);
  bool empty() const { return book_.empty(); }
  void clear() { book_.clear(); }

 private:
  std::vector<DapBreakpoint> book_;
  int next_id_ = 1;
};
