#include "terminal/link/serial_link.h"

#include <cstdio>
#include <string>

#include "console/keyboard.h"
#include "console/keys.h"
#include "gtest/gtest.h"
#include "platform/process_exit.h"
#include "support/fake_seams.h"
#include "symbolic/test_symbols.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/link/program_state.h"

namespace {

struct LinkFixture {
  LinkFixture() { link_open(); }
  FakeSeams fakes;
};

TEST(SerialLink, OpenSendsCrAndSetsTheFlag) {
  LinkFixture f;
  ASSERT_NE(evm_port, nullptr);
  EXPECT_EQ(link_is_open, 1);
  link_tx_idle(evm_port);
  EXPECT_EQ(f.fakes.device()->sent(), "\r");
  link_open();
  EXPECT_EQ(f.fakes.opens, 1) << "an open link is not opened again";
  link_close();
  EXPECT_EQ(evm_port, nullptr);
  EXPECT_EQ(link_is_open, 0);
}

TEST(SerialLink, SendCharShowsWaitingBytesUntilFewerThanTenWait) {
  LinkFixture f;
  f.fakes.device()->deliver("0123456789AB");
  evm_port->pump();
  link_send_char(evm_port, 'x');
  EXPECT_EQ(f.fakes.console.out(), "012") << "shown until 9 wait";
  EXPECT_EQ(evm_port->receive_waiting(), 9u);
}

TEST(SerialLink, SendTextDropsATextLongerThanTheRoom) {
  LinkFixture f;
  f.fakes.device()->set_write_limit(0);
  std::string text(SerialKit::kTransmitSize, 't');
  EXPECT_EQ(link_send_text(evm_port, text.c_str(), text.size()), -1);
  EXPECT_EQ(link_send_text(evm_port, "md 100", 6), 0);
}

TEST(SerialLink, SendCharGivesUpWhenTheLineTakesNothing) {
  LinkFixture f;
  f.fakes.device()->set_write_limit(0);
  for (size_t i = 0; i < SerialKit::kTransmitSize; ++i) evm_port->send_byte('a');
  int64_t start = f.fakes.clock.now_ms();
  link_send_char(evm_port, 'z');
  EXPECT_TRUE(evm_port->stalled());
  EXPECT_GE(f.fakes.clock.now_ms() - start, 5000);
  EXPECT_LT(f.fakes.clock.now_ms() - start, 6000);
}

TEST(SerialLink, WaitCharReturnsTheByteTheTimeOutOrEsc) {
  LinkFixture f;
  f.fakes.device()->deliver(">");
  EXPECT_EQ(link_wait_char(evm_port, 3000, true), '>');
  int64_t start = f.fakes.clock.now_ms();
  EXPECT_EQ(link_wait_char(evm_port, 3000, true), kLinkTimedOut);
  EXPECT_GE(f.fakes.clock.now_ms() - start, 3000);
  f.fakes.keys.push('a');
  f.fakes.keys.push(ESC);
  f.fakes.keys.push('b');
  EXPECT_EQ(link_wait_char(evm_port, 3000, true), kLinkEscaped);
  // The keys struck during the wait are still there for the loop, in order, without
  // the ESC that left it.
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), 'b');
  EXPECT_FALSE(key_available());
}

TEST(SerialLink, KeysStruckDuringAWaitAreKeptInOrder) {
  LinkFixture f;
  f.fakes.keys.type("tod ff\r");
  f.fakes.keys.push(ESC);  // a wait that cannot be left keeps ESC as well
  EXPECT_EQ(link_wait_char(evm_port, 3000, false), kLinkTimedOut);
  f.fakes.keys.type("x");
  std::string keys;
  while (key_available()) keys += static_cast<char>(read_key());
  EXPECT_EQ(keys, "tod ff\r\x1bx");

  f.fakes.keys.type("ab");
  link_pause(20);
  EXPECT_EQ(f.fakes.keys.left(), 0u) << "a pause on the EVM takes the keys in too";
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), 'b');
}

TEST(SerialLink, FailedOpenEndsWithTheCodeAndTheReason) {
  EXPECT_EXIT(
      {
        FakeSeams fakes;
        fakes.open_code = kSerialInUse;
        link_open();
      },
      testing::ExitedWithCode(kSerialInUse), "");
}

// A failed open at start with symbols loaded and the program's exit step in place.
void fail_open_holding_symbols() {
  FakeSeams fakes;
  TestSymbols symbols{{{"start", "0100"}}};
  set_exit_step([] {
    symbols_discard();
    if (symbol_table == nullptr) std::fputs("symbols given back", stderr);
  });
  fakes.open_code = kSerialInUse;
  link_open();
}

TEST(SerialLink, AFailedOpenRunsTheExitStepBeforeTheProgramEnds) {
  EXPECT_EXIT(fail_open_holding_symbols(), testing::ExitedWithCode(kSerialInUse),
              "symbols given back");
}

}  // namespace
