#include "platform/serial_kit.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "platform/wait.h"
#include "support/fake_seams.h"

namespace {

struct KitFixture {
  KitFixture() {
    auto d = std::make_unique<FakeSerialDevice>();
    device = d.get();
    kit = std::make_unique<SerialKit>(std::move(d));
  }
  FakeSerialDevice* device;
  std::unique_ptr<SerialKit> kit;
};

TEST(SerialKit, ReceiveWordCarriesTheNothingFlag) {
  KitFixture f;
  EXPECT_EQ(f.kit->receive(), SerialKit::kNothingReceived);
  f.device->deliver("A\xff");
  f.kit->pump();
  EXPECT_EQ(f.kit->receive(), 'A');
  EXPECT_EQ(f.kit->receive(), 0xff);
  EXPECT_EQ(f.kit->receive(), SerialKit::kNothingReceived);
}

TEST(SerialKit, ReceiveRingHoldsSixteenThousandBytes) {
  KitFixture f;
  f.device->deliver(std::string(20000, 'x'));
  f.kit->pump();
  EXPECT_EQ(f.kit->receive_waiting(), SerialKit::kReceiveSize);
  EXPECT_TRUE(f.kit->receive_full());
  for (size_t i = 0; i < 20000; ++i) ASSERT_EQ(f.kit->receive(), 'x') << i;
}

// A batch run knows a line is answered by these counts: the CRs queued, and the prompts
// taken out of the ring, one byte at a time or in runs, around the ring's end too.
TEST(SerialKit, CountsTheReturnsQueuedAndThePromptsTaken) {
  KitFixture f;
  f.kit->send_byte('r');
  f.kit->send_byte('\r');
  f.kit->block_send("md 0\r\n\r\n", 8);
  EXPECT_EQ(f.kit->returns_queued(), 3u);
  f.device->deliver(std::string(SerialKit::kReceiveSize - 3, 'x'));
  f.kit->pump();
  for (size_t i = 0; i < SerialKit::kReceiveSize - 3; ++i) f.kit->receive();
  f.device->deliver("a>\r\n>b>>");  // runs over the ring's end
  f.kit->pump();
  EXPECT_EQ(f.kit->receive(), 'a');
  EXPECT_EQ(f.kit->prompts_taken(), 0u) << "waiting in the ring is not taken";
  EXPECT_EQ(f.kit->receive(), '>');
  uint8_t run[16];
  EXPECT_EQ(f.kit->receive_run(run, sizeof run, '\n'), 2u);
  EXPECT_EQ(f.kit->prompts_taken(), 1u);
  EXPECT_EQ(f.kit->receive_run(run, sizeof run, '\n'), 4u);
  EXPECT_EQ(f.kit->prompts_taken(), 4u);
}

TEST(SerialKit, BlockSendIsAllOrNothing) {
  KitFixture f;
  f.device->set_write_limit(0);  // the line takes nothing
  EXPECT_EQ(f.kit->block_send(std::string(990, 'a').c_str(), 990), 0);
  EXPECT_EQ(f.kit->transmit_free(), 10u);
  EXPECT_EQ(f.kit->block_send("01234567890", 11), -1) << "a text longer than the room";
  EXPECT_EQ(f.kit->transmit_free(), 10u) << "nothing of it was queued";
  EXPECT_EQ(f.kit->block_send("0123456789", 10), 0);
  EXPECT_EQ(f.kit->transmit_free(), 0u);
  f.device->set_write_limit(SIZE_MAX);
  EXPECT_TRUE(f.kit->transmitter_idle());
  EXPECT_EQ(f.device->sent(), std::string(990, 'a') + "0123456789");
}

TEST(SerialKit, TransmitterIsIdleOnlyWhenTheRingIsEmpty) {
  KitFixture f;
  EXPECT_TRUE(f.kit->transmitter_idle());
  f.device->set_write_limit(0);
  f.kit->send_byte('x');
  EXPECT_FALSE(f.kit->transmitter_idle());
  f.device->set_write_limit(1);
  EXPECT_TRUE(f.kit->transmitter_idle());
  EXPECT_EQ(f.device->sent(), "x");
}

TEST(SerialKit, AGoneDeviceIsReportedAndNotRetried) {
  KitFixture f;
  f.device->set_gone(true);
  f.kit->pump();
  EXPECT_TRUE(f.kit->device_lost());
  EXPECT_EQ(f.kit->receive(), SerialKit::kNothingReceived);
}

// A kit on a device paced as a tty is: the seams give it the fake clock.
struct PacedKitFixture {
  PacedKitFixture() {
    auto d = std::make_unique<FakeSerialDevice>();
    d->set_output_queue(OutputQueue::kLine);
    device = d.get();
    kit = std::make_unique<SerialKit>(std::move(d));
  }
  FakeSeams fakes;
  FakeSerialDevice* device;
  std::unique_ptr<SerialKit> kit;
};

TEST(SerialKit, ALineIsHandedAFifoAtOnceAndTheRestAtItsPace) {
  PacedKitFixture f;
  f.kit->block_send(std::string(500, 'x').c_str(), 500);
  f.kit->flush_transmit();
  EXPECT_EQ(f.device->sent().size(), 32u) << "a FIFO's worth goes at once";
  EXPECT_TRUE(f.kit->held_by_pace());
  EXPECT_EQ(f.kit->transmit_wait_ms(), 17) << "the wait wakes when 16 bytes may go";
  f.fakes.clock.advance(17);
  f.kit->flush_transmit();
  EXPECT_EQ(f.device->sent().size(), 32u + 16u) << "16 more bytes in 17 ms";
  f.fakes.clock.advance(1000);
  f.kit->flush_transmit();
  EXPECT_EQ(f.device->sent().size(), 32u + 16u + 32u)
      << "an idle line saves up no more than a FIFO";
  EXPECT_FALSE(f.kit->transmitter_idle());
}

struct QueueCase {
  int queued;   // what the device counts as not yet on the line
  size_t ring;  // bytes in the ring
  size_t sent;  // what the device is handed
  const char* why;
};

TEST(SerialKit, ADeviceThatCountsItsQueueIsHeldToAFifo) {
  const QueueCase cases[] = {
      {30, 10, 0, "2 free: a run of 10 waits whole"},
      {22, 10, 10, "the run fills the FIFO exactly"},
      {10, 40, 22, "a longer ring fills the FIFO to 32 and no further"},
      {17, 40, 0, "15 free: less than a run of 16"},
      {31, 1, 1, "one byte, a typed key, needs room for one"},
  };
  for (const QueueCase& c : cases) {
    PacedKitFixture f;
    f.device->set_output_pending(c.queued);  // a UART whose line is slower than the books
    f.kit->block_send(std::string(c.ring, 'x').c_str(), c.ring);
    f.kit->flush_transmit();
    EXPECT_EQ(f.device->sent().size(), c.sent) << c.why;
    EXPECT_EQ(f.kit->held_by_pace(), c.sent < c.ring) << c.why;
  }
  PacedKitFixture f;
  f.device->set_output_pending(30);
  f.kit->block_send("0123456789", 10);
  f.kit->flush_transmit();
  EXPECT_GE(f.kit->transmit_wait_ms(), 1);
  f.device->set_output_pending(0);
  f.fakes.clock.advance(100);
  f.kit->flush_transmit();
  EXPECT_EQ(f.device->sent(), "0123456789");
  EXPECT_FALSE(f.kit->transmitter_idle()) << "the bytes are still on the line";
  f.fakes.clock.advance(f.kit->ms_until_idle());
  EXPECT_TRUE(f.kit->transmitter_idle());
}

// A download's pace: the ring refilled a byte at a time as room comes, an echo waking
// the kit more often than bytes may go, as the board's echo and the key looks do. The
// device's queue is looked at and written once per run of 16, not once per byte, and
// the line is kept busy all the same.
TEST(SerialKit, APacedRingGoesInRunsWithOneQueueLookEach) {
  PacedKitFixture f;
  f.kit->block_send(std::string(1000, 'x').c_str(), 1000);
  size_t queued = 1000;
  int64_t began = f.fakes.clock.now_ms();
  int wakes = 0;
  while (f.device->sent().size() < 2000) {
    if (queued < 2000 && f.kit->transmit_free() > 0) {
      f.kit->send_byte('y');
      ++queued;
      continue;
    }
    if (++wakes % 3 == 0) f.fakes.clock.advance(1);
    f.kit->pump();
    f.kit->transmit_wait_ms();
  }
  int64_t took = f.fakes.clock.now_ms() - began;
  EXPECT_NEAR(took, (2000 - 32) * 1000 / 960.0, 20) << "the line is kept busy at its pace";
  EXPECT_GT(wakes, 5000);
  EXPECT_LE(f.device->writes(), 2000 / 16 + 2);
  EXPECT_LE(f.device->queue_looks(), 2000 / 16 + 2) << "over " << wakes << " wake-ups";
}

TEST(SerialKit, AWaitForThePaceSleepsUntilBytesMayGo) {
  PacedKitFixture f;
  f.kit->block_send(std::string(1000, 'x').c_str(), 1000);
  int64_t began = f.fakes.clock.now_ms();
  int waits = 0;
  while (f.kit->has_transmit_bytes() && waits < 1000) {
    wait_for_activity(f.kit.get(), 5000);
    ++waits;
  }
  int64_t took = f.fakes.clock.now_ms() - began;
  EXPECT_EQ(f.device->sent().size(), 1000u);
  EXPECT_NEAR(took, (1000 - 32) * 1000 / 960.0, 20) << "the line's own pace";
  EXPECT_LE(waits, 70) << "each wait moves about 16 bytes: nothing spins";
}

TEST(SerialKit, AWaitForAKeyAloneKeepsTheRingLeaving) {
  PacedKitFixture f;
  f.kit->block_send(std::string(100, 'x').c_str(), 100);
  f.kit->flush_transmit();
  ASSERT_EQ(f.device->sent().size(), 32u);
  wait_for_key_activity(1000);  // no key comes: the wait ends at the pace's time
  EXPECT_GT(f.device->sent().size(), 32u) << "bytes do not sit in the ring while a key is awaited";
}

}  // namespace
