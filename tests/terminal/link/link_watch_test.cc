#include "terminal/link/link_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "console/keys.h"
#include "platform/port_opening.h"
#include "platform/seams.h"
#include "support/fake_seams.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"
#include "terminal/loop/program_runs.h"

namespace {

const char kLostLine[] = "\n*** Link to /dev/fake1 lost; retrying every second.\n";
const char kBackLine[] = "\n*** Link to /dev/fake1 is back.\n";
const char kInUseLine[] =
    "\n*** /dev/fake1 is in use by another connection; retrying less often.\n";

// Counts every attempt to open a port, failed ones too, and hands it to the fakes.
int open_attempts = 0;
SerialPortOpener fake_opener = nullptr;
std::unique_ptr<SerialDevice> counting_opener(int port, int* code, char* name, size_t size) {
  ++open_attempts;
  return fake_opener(port, code, name, size);
}

struct LinkWatchTest : ::testing::Test {
  LinkWatchTest() {
    fake_opener = seams().open_port;
    seams().open_port = counting_opener;
    open_attempts = 0;
    link_open();
    evm_port->transmitter_idle();
    fakes.device()->sent().clear();
  }
  // The device goes away and the next look at the line sees it; later opens fail.
  void unplug() {
    fakes.device()->set_gone(true);
    evm_port->pump();
    fakes.open_code = kSerialNoSuchDevice;
  }
  // The board answers the CR of a reopening with its prompt, taken by two passes of a
  // loop: the bytes before the prompt, then (after the link watch) the prompt itself.
  std::string prompt_after_reopening() {
    fakes.device()->deliver("\r\n>");
    evm_port->pump();
    std::string taken;
    for (int pass = 0; pass < 2; ++pass) {
      link_watch();
      uint8_t bytes[16];
      size_t count = link_poll_chars(evm_port, bytes, sizeof bytes);
      taken.append(reinterpret_cast<const char*>(bytes), count);
    }
    return taken;
  }
  // What the EVM of the latest opening received.
  std::string evm_received() {
    evm_port->transmitter_idle();
    return fakes.device()->sent();
  }
  size_t count(const std::string& text) {
    size_t n = 0;
    for (size_t at = fakes.console.text().find(text); at != std::string::npos;
         at = fakes.console.text().find(text, at + 1))
      ++n;
    return n;
  }
  FakeSeams fakes;
};

TEST_F(LinkWatchTest, LossIsShownOnceAndTheDeviceTriedAboutOnceASecondUntilBack) {
  unplug();
  link_watch();
  EXPECT_EQ(fakes.console.text(), kLostLine);
  EXPECT_EQ(link_is_open, 1) << "the session goes on with the link down";
  EXPECT_EQ(open_attempts, 1) << "no attempt at the moment of the loss";
  struct Step {
    int advance_ms;
    int attempts;
    const char* why;
  };
  const Step steps[] = {
      {0, 1, "the same pass again"},     {999, 1, "not yet a second"},
      {1, 2, "a second after the loss"}, {500, 2, "half a second after the failed try"},
      {500, 3, "a second after it"},
  };
  for (const Step& s : steps) {
    fakes.clock.advance(s.advance_ms);
    link_watch();
    EXPECT_EQ(open_attempts, s.attempts) << s.why;
  }
  EXPECT_EQ(count(kLostLine), 1u);
  EXPECT_EQ(count(kBackLine), 0u);

  fakes.open_code = 0;
  fakes.clock.advance(1000);
  link_watch();
  EXPECT_EQ(open_attempts, 4);
  EXPECT_EQ(fakes.console.text(), kLostLine) << "back only once the board has answered";
  ASSERT_NE(evm_port, nullptr);
  EXPECT_FALSE(evm_port->device_lost());
  EXPECT_EQ(evm_received(), "\r") << "the EVM gets its CR as at every opening";
  EXPECT_EQ(prompt_after_reopening(), "\r\n>") << "every byte is handed on";
  EXPECT_EQ(fakes.console.text(), std::string(kLostLine) + kBackLine);
  link_watch();
  EXPECT_EQ(count(kBackLine), 1u) << "said once";

  fakes.clock.advance(5000);
  link_watch();
  EXPECT_EQ(open_attempts, 4) << "an open link is left alone";
}

TEST_F(LinkWatchTest, SendsWhileLostRingTheBellOncePerPassAndNeverGoOutLater) {
  unplug();
  link_send_char(evm_port, 'a');
  EXPECT_EQ(count("\a"), 0u) << "no bell before the user is told why";
  link_watch();
  fakes.console.clear();
  link_send_char(evm_port, 'b');
  EXPECT_EQ(link_send_text(evm_port, "md 100", 6), -1);
  link_send_char(evm_port, CR);
  EXPECT_EQ(fakes.console.text(), "\a") << "one bell for the whole pass";
  EXPECT_TRUE(evm_port->stalled()) << "a sending operation stops as on a dead line";
  link_watch();
  link_send_char(evm_port, 'c');
  EXPECT_EQ(fakes.console.text(), "\a\a") << "the next pass rings again";

  int64_t before = fakes.clock.now_ms();
  EXPECT_EQ(link_wait_char(evm_port, 3000, true), kLinkTimedOut);
  EXPECT_EQ(fakes.clock.now_ms(), before) << "a wait on the EVM ends at once";

  fakes.open_code = 0;
  fakes.clock.advance(1000);
  link_watch();
  EXPECT_EQ(evm_received(), "\r") << "nothing typed meanwhile reaches the EVM";
  link_send_char(evm_port, 'z');
  EXPECT_EQ(evm_received(), "\rz");
  EXPECT_EQ(count("\a"), 2u) << "no bell once the link is back";
}

TEST_F(LinkWatchTest, WhatCameBeforeTheLossIsShownBeforeTheLostLine) {
  fakes.device()->deliver("ab");
  evm_port->pump();
  unplug();
  link_watch();
  EXPECT_EQ(fakes.console.text(), "") << "two bytes still wait";
  EXPECT_EQ(link_poll_char(evm_port), 'a');
  EXPECT_EQ(link_poll_char(evm_port), 'b');
  link_watch();
  EXPECT_EQ(fakes.console.text(), kLostLine);
}

TEST_F(LinkWatchTest, DeviceMissingAfterTheViewerLeavesTheLinkLostInsteadOfEnding) {
  fakes.runner.during = [this] { fakes.open_code = kSerialNoSuchDevice; };
  browse_selected_file();
  ASSERT_NE(evm_port, nullptr);
  EXPECT_EQ(link_is_open, 1);
  EXPECT_TRUE(evm_port->device_lost());
  fakes.console.clear();
  link_watch();
  EXPECT_EQ(fakes.console.text(), kLostLine);
  fakes.open_code = 0;
  fakes.clock.advance(1000);
  link_watch();
  EXPECT_EQ(evm_received(), "\r");
  prompt_after_reopening();
  EXPECT_EQ(fakes.console.text(), std::string(kLostLine) + kBackLine);
}

TEST_F(LinkWatchTest, ALinkClosedWhileLostStartsAfreshWhenOpened) {
  unplug();
  link_watch();
  link_close();
  fakes.open_code = 0;
  link_open();
  EXPECT_FALSE(evm_port->device_lost());
  fakes.console.clear();
  unplug();
  link_watch();
  EXPECT_EQ(fakes.console.text(), kLostLine) << "the new loss is shown again";
}

// An opening that stays under way until the test lets it finish, as a network server that
// has not answered yet.
struct PendingOpening : PortOpening {
  bool step() override { return *done; }
  std::unique_ptr<SerialDevice> take() override {
    int code = 0;
    char name[64];
    return seams().open_port(1, &code, name, sizeof name);
  }
  int code() const override { return 0; }
  WaitDescriptor wait_on() const override { return {}; }
  int due_in_ms() const override { return 700; }
  bool* done;
};
bool opening_done = false;
int openings_started = 0;
std::unique_ptr<PortOpening> start_pending(int, char* name, size_t size) {
  ++openings_started;
  std::snprintf(name, size, "/dev/fake1");
  auto opening = std::make_unique<PendingOpening>();
  opening->done = &opening_done;
  return opening;
}

TEST_F(LinkWatchTest, AReopeningUnderWayIsLookedAtEachPassAndNeverStartedTwice) {
  seams().start_port = start_pending;
  opening_done = false;
  openings_started = 0;
  unplug();
  link_watch();
  fakes.clock.advance(1000);
  link_watch();
  EXPECT_EQ(openings_started, 1);
  int64_t before = fakes.clock.now_ms();
  link_idle_wait(1000);
  EXPECT_EQ(fakes.clock.now_ms() - before, 700) << "the idle wait ends when the opening is due";
  fakes.clock.advance(3000);
  link_watch();
  EXPECT_EQ(openings_started, 1) << "no second try while the first is under way";
  EXPECT_EQ(count(kBackLine), 0u);
  opening_done = true;
  fakes.open_code = 0;
  link_watch();
  EXPECT_FALSE(evm_port->device_lost());
  EXPECT_EQ(evm_received(), "\r");
  prompt_after_reopening();
  EXPECT_EQ(count(kBackLine), 1u);
  seams().start_port = nullptr;
}

TEST_F(LinkWatchTest, ABoardInUseIsSaidOnceAndTriedAtDoublingIntervalsUntilItsPromptComes) {
  fakes.board_in_use = true;
  fakes.device()->refuse_as_in_use();
  evm_port->pump();
  link_watch();
  EXPECT_EQ(fakes.console.text(), kInUseLine);
  // A pass of the loop: the watch, a look at the line (a new connection is refused at
  // once), the watch again.
  auto pass = [] {
    link_watch();
    if (evm_port) evm_port->pump();
    link_watch();
  };
  int tries = open_attempts;
  for (int gap_ms : {1000, 2000, 4000, 8000, 16000, 16000}) {
    fakes.clock.advance(gap_ms - 1);
    pass();
    EXPECT_EQ(open_attempts, tries) << "not before " << gap_ms << " ms";
    fakes.clock.advance(1);
    pass();
    EXPECT_EQ(open_attempts, ++tries) << "once at " << gap_ms << " ms";
  }
  EXPECT_EQ(fakes.console.text(), kInUseLine) << "said once, no line per refusal";

  fakes.board_in_use = false;
  fakes.clock.advance(16000);
  link_watch();
  EXPECT_EQ(open_attempts, ++tries);
  EXPECT_EQ(count(kBackLine), 0u) << "connected, but the board has not answered yet";
  EXPECT_EQ(prompt_after_reopening(), "\r\n>");
  EXPECT_EQ(fakes.console.text(), std::string(kInUseLine) + kBackLine);

  fakes.console.clear();
  unplug();
  link_watch();
  EXPECT_EQ(fakes.console.text(), kLostLine) << "a later loss is told as a loss";
  fakes.clock.advance(1000);
  link_watch();
  EXPECT_EQ(open_attempts, ++tries) << "and tried every second again";
}

TEST_F(LinkWatchTest, ALocalPortLockedByAnotherProgramIsSaidOnceAndTriedLessOften) {
  unplug();
  link_watch();
  fakes.open_code = kSerialInUse;
  fakes.clock.advance(1000);
  link_watch();
  const std::string in_use =
      "\n*** /dev/fake1 is in use by another program; retrying less often.\n";
  EXPECT_EQ(fakes.console.text(), kLostLine + in_use);
  int tries = open_attempts;
  for (int gap_ms : {1000, 2000, 4000}) {
    fakes.clock.advance(gap_ms - 1);
    link_watch();
    EXPECT_EQ(open_attempts, tries) << "not before " << gap_ms << " ms";
    fakes.clock.advance(1);
    link_watch();
    EXPECT_EQ(open_attempts, ++tries) << "once at " << gap_ms << " ms";
  }
  EXPECT_EQ(fakes.console.text(), kLostLine + in_use) << "said once";
}

TEST_F(LinkWatchTest, TheIdleWaitOfALinkThatIsDownEndsWhenTheNextTryIsDue) {
  unplug();
  link_watch();
  fakes.clock.advance(400);
  int64_t before = fakes.clock.now_ms();
  link_idle_wait(1000);
  EXPECT_EQ(fakes.clock.now_ms() - before, 600);
}

}  // namespace
