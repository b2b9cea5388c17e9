// Register scripts for the peripheral tests: a row's accesses at their board times, read
// from one line. "@80" moves the board to cycle 80 (every event up to it runs);
// "r13=40" reads $13 as the CPU does and expects $40; "p13=40" peeks; "w17=10" writes;
// "TCMP=1" (any pin name) expects the pin's level; "REQ=1" expects an interrupt request,
// "LINE=1" the IRQ line low (what BIL sees); "TAKE=1" takes the IRQ vector; "IN=41"
// puts a byte on the SCI's line from the far end, "OUT=4142" expects the bytes the SCI
// has sent so far ("OUT=-" none), "SIN=41" and "SOUT=41" the same for the SPI's line;
// "RESET=COP" (CM, PIN, or - for none) expects the reset
// asked for, "DO=RESET" resets the registers, "DO=STOP" and "DO=START" stop and start the
// clocks as STOP and its end do. The pins' inputs come from a stimulus
// text that the row gives beside its script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "peripherals/io_registers.h"
#include "peripherals/pins.h"
#include "peripherals/sci.h"
#include "peripherals/stimulus.h"

namespace evm::testing {

// The far end of the SCI's line: bytes to send, and the bytes received, in hex.
struct FakeSciLine : SciLine {
  std::string waiting;
  std::string received;
  std::optional<uint8_t> take_byte() override {
    if (waiting.empty()) return std::nullopt;
    const auto byte = static_cast<uint8_t>(waiting[0]);
    waiting.erase(0, 1);
    return byte;
  }
  void put_byte(uint8_t byte) override {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    received += kDigits[byte >> 4];
    received += kDigits[byte & 15];
  }
};

struct RegisterBoard {
  uint64_t clock = 0;
  IoRegisters io;
  FakeSciLine line;
  FakeSciLine spi_line;

  explicit RegisterBoard(const char* stimulus, const IoOptions& options = {}) : io(clock, options) {
    io.connect_sci(&line);
    io.connect_spi(&spi_line);
    std::vector<StimulusEvent> events;
    std::string error;
    EXPECT_TRUE(parse_stimulus(stimulus, 2000000, &events, &error)) << error;
    io.set_stimulus(std::move(events));
  }

  // Runs script; a failure names the word it came at.
  void run(const char* script) {
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
      SCOPED_TRACE("at " + word + " (cycle " + std::to_string(clock) + ")");
      if (word[0] == '@') {
        clock = std::stoull(word.substr(1));
        io.sync(clock);
        continue;
      }
      const size_t equals = word.find('=');
      ASSERT_NE(equals, std::string::npos);
      const std::string text = word.substr(equals + 1);
      if (word.rfind("RESET=", 0) == 0) {
        static constexpr const char* kCauses[] = {"-", "PIN", "COP", "CM"};
        EXPECT_EQ(kCauses[static_cast<unsigned>(io.reset_cause())], text);
        continue;
      }
      if (word.rfind("DO=", 0) == 0) {
        if (text == "RESET") io.reset(clock);
        if (text == "STOP") io.stop_clocks(clock);
        if (text == "START") io.start_clocks(clock);
        continue;
      }
      const auto value =
          text == "-" ? 0u : static_cast<unsigned>(std::stoul(text.substr(0, 2), nullptr, 16));
      if (word[0] == 'r' || word[0] == 'p' || word[0] == 'w') {
        const auto address =
            static_cast<uint8_t>(std::stoul(word.substr(1, equals - 1), nullptr, 16));
        if (word[0] == 'w') {
          io.write(address, static_cast<uint8_t>(value));
        } else {
          const uint8_t got = word[0] == 'r' ? io.read(address) : io.peek(address);
          EXPECT_EQ(got, value);
        }
        continue;
      }
      const std::string name = word.substr(0, equals);
      if (name == "REQ") {
        EXPECT_EQ(io.requests_interrupt(), value != 0);
        continue;
      }
      if (name == "LINE") {
        EXPECT_EQ(io.irq_line_low(), value != 0);
        continue;
      }
      if (name == "TAKE") {
        io.irq_taken();
        continue;
      }
      if (name == "IN") {
        line.waiting += static_cast<char>(value);
        io.sci_line_ready();
        continue;
      }
      if (name == "SIN") {
        spi_line.waiting += static_cast<char>(value);
        io.spi_line_ready();
        continue;
      }
      if (name == "SOUT") {
        EXPECT_EQ(spi_line.received.empty() ? "-" : spi_line.received, word.substr(equals + 1));
        continue;
      }
      if (name == "OUT") {
        EXPECT_EQ(line.received.empty() ? "-" : line.received, word.substr(equals + 1));
        continue;
      }
      const auto index = pin_named(name);
      ASSERT_TRUE(index.has_value());
      EXPECT_EQ((io.pins() >> *index) & 1, value);
    }
  }
};

// One row of a table of register rules: the pins' inputs, the script, and what it shows.
struct RegisterRule {
  const char* stimulus;
  const char* script;
  const char* why;
};

inline void run_rules(std::initializer_list<RegisterRule> rules, const IoOptions& options = {}) {
  for (const RegisterRule& rule : rules) {
    SCOPED_TRACE(rule.why);
    RegisterBoard board(rule.stimulus, options);
    board.run(rule.script);
  }
}

}  // namespace evm::testing
