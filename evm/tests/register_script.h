// Register scripts for the peripheral tests: a row's accesses at their board times, read
// from one line. "@80" moves the board to cycle 80 (every event up to it runs);
// "r13=40" reads $13 as the CPU does and expects $40; "p13=40" peeks; "w17=10" writes;
// "TCMP=1" (any pin name) expects the pin's level; "REQ=1" expects an interrupt request,
// "LINE=1" the IRQ line low (what BIL sees); "TAKE=1" takes the IRQ vector. The pins' inputs come from a stimulus
// text that the row gives beside its script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "peripherals/io_registers.h"
#include "peripherals/pins.h"
#include "peripherals/stimulus.h"

namespace evm::testing {

struct RegisterBoard {
  uint64_t clock = 0;
  IoRegisters io;

  explicit RegisterBoard(const char* stimulus, const IoOptions& options = {})
      : io(clock, options) {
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
      const auto value = static_cast<unsigned>(std::stoul(word.substr(equals + 1), nullptr, 16));
      if (word[0] == 'r' || word[0] == 'p' || word[0] == 'w') {
        const auto address = static_cast<uint8_t>(std::stoul(word.substr(1, equals - 1), nullptr, 16));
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
      const auto index = pin_named(name);
      ASSERT_TRUE(index.has_value());
      EXPECT_EQ((io.pins() >> *index) & 1, value);
    }
  }
};

}  // namespace evm::testing
