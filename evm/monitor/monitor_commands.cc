// The monitor's commands: the table that drives dispatch and help, and one handler each.
// A handler queues its output lines; the prompt follows unless it started a sub-mode, a run
// or a load.
#include <algorithm>
#include <array>
#include <vector>

#include "core/hex_text.h"
#include "monitor/monitor.h"

namespace evm {

using namespace std::string_literals;

namespace {

constexpr std::string_view kIllegalAddress = "ILLEGAL ADDRESS";
constexpr std::string_view kIllegalOperand = "ILLEGAL OPERAND";
constexpr size_t kDumpWidth = 16;

// The address in args[index]; false when it is missing or not 1 to 4 hex digits.
bool address_argument(const std::vector<std::string_view>& args, size_t index, uint16_t* value) {
  return index < args.size() && parse_hex_number(args[index], value);
}

// The optional count in args[0] of t and p: 1 when absent; false when bad or zero.
bool count_argument(const std::vector<std::string_view>& args, uint32_t* count) {
  *count = 1;
  if (args.empty()) return true;
  uint16_t value = 0;
  if (args.size() > 1 || !parse_hex_number(args[0], &value) || value == 0) return false;
  *count = value;
  return true;
}

}  // namespace

std::span<const Monitor::Command> Monitor::commands() {
  static constexpr std::array<Command, 20> kTable = {{
      {"asm", "asm A", "assemble from A, one instruction a line", &Monitor::command_asm},
      {"bf", "bf A B D", "fill A to B with the byte D", &Monitor::command_bf},
      {"br", "br [A ...]", "add breakpoints (at most 5) and list them", &Monitor::command_br},
      {"bulk", "bulk", "no EPROM programmer on this board", &Monitor::command_no_eprom},
      {"chck", "chck", "no EPROM programmer on this board", &Monitor::command_no_eprom},
      {"copy", "copy A B C", "copy A to B to C onwards", &Monitor::command_copy},
      {"g", "g [A]", "run from A or from the current PC", &Monitor::command_g},
      {"help", "help", "list the commands", &Monitor::command_help},
      {"load", "load t", "load S-records from the terminal", &Monitor::command_load},
      {"md", "md A [B]", "display memory from A to B", &Monitor::command_md},
      {"mm", "mm A", "modify memory from A", &Monitor::command_mm},
      {"nobr", "nobr", "clear all breakpoints", &Monitor::command_nobr},
      {"p", "p [N]", "proceed, passing N breakpoint hits", &Monitor::command_p},
      {"prog", "prog", "no EPROM programmer on this board", &Monitor::command_no_eprom},
      {"rd", "rd", "display the registers", &Monitor::command_rd},
      {"rm", "rm", "modify the registers", &Monitor::command_rm},
      {"speed", "speed", "does not apply to the simulated board", &Monitor::command_not_applicable},
      {"t", "t [N]", "trace N instructions", &Monitor::command_t},
      {"tm", "tm", "does not apply to the simulated board", &Monitor::command_not_applicable},
      {"verf", "verf", "no EPROM programmer on this board", &Monitor::command_no_eprom},
  }};
  return kTable;
}

void Monitor::command_help(const Args&) {
  for (const Command& command : commands()) {
    std::string text(command.usage);
    text.resize(12, ' ');
    send_line(text + std::string(command.summary));
  }
}

void Monitor::command_md(const Args& args) {
  uint16_t first = 0;
  uint16_t last = 0;
  if (args.size() > 2) return send_line(kIllegalOperand);
  if (!address_argument(args, 0, &first)) return send_line(kIllegalAddress);
  if (args.size() == 2) {
    if (!address_argument(args, 1, &last) || last < first) return send_line(kIllegalAddress);
  } else {
    last = static_cast<uint16_t>(std::min<unsigned>(first + kDumpWidth - 1, 0xFFFF));
  }
  for (unsigned address = first; address <= last; address += kDumpWidth) {
    std::string text = hex4(address);
    const unsigned end = std::min<unsigned>(address + kDumpWidth - 1, last);
    for (unsigned at = address; at <= end; ++at) {
      text += ' ';
      text += hex2(bus_.peek(static_cast<uint16_t>(at)));
    }
    send_line(text);
  }
}

void Monitor::command_mm(const Args& args) { begin_sub_mode_at(args, SubModeKind::kMemory); }

// mm A and asm A: the mode starts at the one address argument.
void Monitor::begin_sub_mode_at(const Args& args, SubModeKind kind) {
  uint16_t address = 0;
  if (args.size() > 1) return send_line(kIllegalOperand);
  if (!address_argument(args, 0, &address)) return send_line(kIllegalAddress);
  begin_sub_mode(kind, address);
}

void Monitor::command_bf(const Args& args) {
  uint16_t first = 0;
  uint16_t last = 0;
  uint16_t data = 0;
  if (args.size() > 3) return send_line(kIllegalOperand);
  if (!address_argument(args, 0, &first) || !address_argument(args, 1, &last) || last < first) {
    return send_line(kIllegalAddress);
  }
  if (args.size() < 3 || !parse_hex_number(args[2], &data) || data > 0xFF) {
    return send_line(kIllegalOperand);
  }
  for (unsigned address = first; address <= last; ++address) {
    bus_.write(static_cast<uint16_t>(address), static_cast<uint8_t>(data));
  }
}

void Monitor::command_copy(const Args& args) {
  uint16_t first = 0;
  uint16_t last = 0;
  uint16_t target = 0;
  if (args.size() > 3) return send_line(kIllegalOperand);
  if (!address_argument(args, 0, &first) || !address_argument(args, 1, &last) ||
      !address_argument(args, 2, &target) || last < first ||
      unsigned{target} + (last - first) > 0xFFFF) {
    return send_line(kIllegalAddress);
  }
  // Read the whole block first so that overlapping ranges copy as they were.
  std::vector<uint8_t> block;
  for (unsigned address = first; address <= last; ++address) {
    block.push_back(bus_.peek(static_cast<uint16_t>(address)));
  }
  for (size_t i = 0; i < block.size(); ++i) bus_.write(static_cast<uint16_t>(target + i), block[i]);
}

void Monitor::command_br(const Args& args) {
  std::vector<uint16_t> addresses(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    if (!address_argument(args, i, &addresses[i])) return send_line(kIllegalAddress);
  }
  for (uint16_t address : addresses) {
    if (!breakpoints_.add(address)) return send_line(kIllegalOperand);
  }
  std::string text = "BR";
  for (uint16_t address : breakpoints_.addresses()) {
    text += ' ';
    text += hex4(address);
  }
  send_line(text);
}

void Monitor::command_nobr(const Args& args) {
  if (!args.empty()) return send_line(kIllegalOperand);
  breakpoints_.clear();
}

void Monitor::command_g(const Args& args) {
  if (args.size() > 1) return send_line(kIllegalOperand);
  Registers regs = cpu_.registers();
  if (!args.empty() && !address_argument(args, 0, &regs.pc)) return send_line(kIllegalAddress);
  cpu_.set_registers(regs);
  run_.start_run(1);
  begin_run();
}

void Monitor::command_t(const Args& args) {
  uint32_t count = 0;
  if (!count_argument(args, &count)) return send_line(kIllegalOperand);
  run_.start_trace(count);
  begin_run();
}

// p N stops at the N-th breakpoint hit: it passes the breakpoint it proceeds from and N - 1
// more.
void Monitor::command_p(const Args& args) {
  uint32_t count = 0;
  if (!count_argument(args, &count)) return send_line(kIllegalOperand);
  run_.start_run(count);
  begin_run();
}

void Monitor::command_rd(const Args& args) {
  if (!args.empty()) return send_line(kIllegalOperand);
  send_line(register_line(cpu_.registers()));
}

void Monitor::command_rm(const Args& args) {
  if (!args.empty()) return send_line(kIllegalOperand);
  begin_sub_mode(SubModeKind::kRegisters, 0);
}

void Monitor::command_asm(const Args& args) { begin_sub_mode_at(args, SubModeKind::kAssembler); }

void Monitor::command_load(const Args& args) {
  if (args.size() != 1 || (args[0] != "t" && args[0] != "T")) return send_line(kIllegalOperand);
  loader_.emplace(bus_, loaded_image_);
  load_line_.clear();
  state_ = State::kLoading;
}

void Monitor::command_no_eprom(const Args&) {
  send_line("NO EPROM PROGRAMMER ON THE SIMULATED BOARD");
}

void Monitor::command_not_applicable(const Args&) {
  send_line("COMMAND DOES NOT APPLY TO THE SIMULATED BOARD");
}

}  // namespace evm
