#include "platform/serial_kit.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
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

}  // namespace
