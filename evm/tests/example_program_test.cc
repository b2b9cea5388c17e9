// The demo program in examples/ loads through the monitor and computes what its source says:
// 1.5 doubled three times is 12.0, in IEEE single form.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/hex_text.h"
#include "monitor/monitor.h"

namespace evm {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The assembler's symbol table (sdas6808 -s): from "Symbol Table" to "Area Table", up
// to three entries a line split by "|", each "[area] NAME [=] VALUE [flags]"; names that
// begin with "." are the assembler's own.
std::map<std::string, uint16_t> read_symbols(const std::string& path) {
  std::map<std::string, uint16_t> symbols;
  std::istringstream lines(read_file(path));
  bool in_table = false;
  for (std::string line; std::getline(lines, line);) {
    if (in_table && (line.rfind("Area Table", 0) == 0 || line.rfind('\f', 0) == 0)) break;
    if (line.rfind("Symbol Table", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    std::istringstream entries(line);
    for (std::string entry; std::getline(entries, entry, '|');) {
      std::istringstream words(entry);
      std::string name;
      std::string value;
      words >> name;
      if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) words >> name;
      if (!name.empty() && name.back() == '=') name.pop_back();
      words >> value;
      if (value == "=") words >> value;
      if (name.empty() || name[0] == '.' || value.empty()) continue;
      uint16_t number = 0;
      EXPECT_EQ(value.size(), 4u) << name;
      EXPECT_TRUE(parse_hex_number(value, &number)) << name;
      symbols[name] = number;
    }
  }
  return symbols;
}

std::string drain(Monitor& monitor) {
  std::string out(monitor.pending_output());
  monitor.consume_output(out.size());
  return out;
}

TEST(ExampleProgram, LoadsAndDoublesOnePointFiveThreeTimes) {
  const std::map<std::string, uint16_t> symbols = read_symbols(EVM_EXAMPLES_DIR "/t.sym");
  ASSERT_EQ(symbols.at("START"), 0x0100);
  Bus bus;
  Cpu05 cpu(bus);
  cpu.power_up();
  Mcu mcu(bus, cpu);
  Monitor monitor(bus, mcu);
  const Monitor::Clock::time_point now{};
  // As vok sends a file: every line ends in CR LF.
  std::string sent = "load t\r\n";
  for (char c : read_file(EVM_EXAMPLES_DIR "/t.mot")) {
    if (c == '\n') sent += '\r';
    if (c != '\r') sent += c;
  }
  for (char c :
       sent + "md " + hex4(symbols.at("VALUE")) + " " + hex4(symbols.at("COUNT")) + "\rg\r") {
    monitor.receive(static_cast<uint8_t>(c), now);
  }
  for (int i = 0; i < 100 && monitor.wants_to_run(); ++i) monitor.run_slice();
  const std::string out = drain(monitor);
  EXPECT_EQ(out.find("LOAD ERROR"), std::string::npos) << out;
  EXPECT_NE(out.find("\r\n0080 00 00 00 00 00 00 00 00 00\r\n"), std::string::npos)
      << "nothing there before the run";
  EXPECT_NE(
      out.find("\r\nSWI\r\nPC=" + hex4(symbols.at("DONE") + 1) + " A=03 X=00 SP=00FF CC=EA\r\n"),
      std::string::npos)
      << out;
  for (char c : "md " + hex4(symbols.at("VALUE")) + " " + hex4(symbols.at("COUNT")) + "\r") {
    monitor.receive(static_cast<uint8_t>(c), now);
  }
  EXPECT_EQ(drain(monitor), "md 0080 0088\r\n0080 3F C0 00 00 41 40 00 00 03\r\n>")
      << "VALUE 1.5, RESULT 12.0, COUNT 3";
}

}  // namespace
}  // namespace evm
