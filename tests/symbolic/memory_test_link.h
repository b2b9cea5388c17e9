// A fixture for the handlers that talk to the EVM: the fakes, a scripted monitor on an
// open link, a few symbols, and what the EVM received.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/key_source.h"
#include "platform/seams.h"
#include "platform/serial_kit.h"
#include "support/fake_monitor.h"
#include "support/fake_seams.h"
#include "symbolic/number_handler_run.h"
#include "symbolic/test_symbols.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

// A key that the user strikes only once the console shows the given text.
class KeyAfterText : public KeySource {
 public:
  KeyAfterText(const FakeConsole& console, std::string text)
      : console_(console), text_(std::move(text)) {}
  bool key_available() override {
    return !taken_ && console_.text().find(text_) != std::string::npos;
  }
  int take_key() override {
    taken_ = true;
    return ' ';
  }

 private:
  const FakeConsole& console_;
  std::string text_;
  bool taken_ = false;
};

// Keys that the user strikes only once ready() holds (the EVM has received a command,
// say), in the order given.
class KeysWhen : public KeySource {
 public:
  KeysWhen(std::function<bool()> ready, std::vector<int> keys)
      : ready_(std::move(ready)), keys_(keys.begin(), keys.end()) {}
  bool key_available() override { return !keys_.empty() && ready_(); }
  int take_key() override {
    int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  size_t left() const { return keys_.size(); }

 private:
  std::function<bool()> ready_;
  std::deque<int> keys_;
};

struct MemoryLinkTest : ::testing::Test {
  FakeSeams fakes;
  FakeMonitor monitor{fakes};
  TestSymbols symbols{{{"x", "0100"}, {"y", "0200"}, {"w", "1000"}}};
  int status = -1;

  MemoryLinkTest() {
    const uint8_t at_x[] = {0x3F, 0xC0, 0x00, 0x00, 0x81};
    const uint8_t at_y[] = {0x7F, 0xC0, 0x00, 0x00, 0xFF};
    for (int i = 0; i < 5; ++i) {
      monitor.memory[0x100 + i] = at_x[i];
      monitor.memory[0x200 + i] = at_y[i];
    }
    link_open();
    forget_opening();
  }

  // Drops what the EVM has received and its answers not yet read (at the start: the
  // link's opening CR and the prompt after it).
  void forget_opening() {
    evm_port->pump();
    while (!(link_poll_char(evm_port) & SerialKit::kNothingReceived)) {
    }
    fakes.device()->sent().clear();
    monitor.transcript.clear();
  }

  std::string run(CommandHandler handler, const char* word, const std::string& rest) {
    return run_handler(fakes, handler, word, rest, &status);
  }

  // True once the EVM has received text (since the link opened).
  bool evm_has(const std::string& text) { return evm().find(text) != std::string::npos; }

  // Everything the EVM has received since the link opened.
  std::string evm() {
    evm_port->flush_transmit();
    return fakes.device()->sent();
  }

  // The message_box line for text, with the key that was struck (a blank).
  static std::string boxed(const std::string& text) {
    return "\n" + text + "  -- Strike any key. \n" + std::string(text.size() + 20, ' ');
  }
};
