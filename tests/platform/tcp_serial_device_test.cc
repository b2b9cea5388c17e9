#include "platform/tcp_serial_device.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/port_opening.h"
#include "platform/tcp_test_listener.h"
#include "support/fake_seams.h"
#include "support/monitor_session.h"

namespace {

TEST(TcpPortName, IsCutIntoHostAndPort) {
  struct Case {
    const char* name;
    bool good;
    const char* host;
    const char* port;
    const char* why;
  };
  const Case cases[] = {
      {"tcp:127.0.0.1:2000", true, "127.0.0.1", "2000", "plain address"},
      {"tcp:evm-server.lab:3001", true, "evm-server.lab", "3001", "a host name"},
      {"tcp:[::1]:2000", true, "::1", "2000", "IPv6 in brackets"},
      {"tcp:localhost:telnet", true, "localhost", "telnet", "a service name"},
      {"tcp:2000", false, "", "", "no host"},
      {"tcp::2000", false, "", "", "an empty host"},
      {"tcp:host:", false, "", "", "an empty port"},
      {"tcp:[]:2000", false, "", "", "empty brackets"},
      {"/dev/ttyUSB0", false, "", "", "a device path is no network port"},
      {"TCP:host:1", false, "", "", "the prefix is lower case, as written in the manual"},
  };
  for (const Case& c : cases) {
    char host[64] = "", port[64] = "";
    EXPECT_EQ(parse_tcp_port_name(c.name, host, port, sizeof host), c.good) << c.why;
    if (!c.good) continue;
    EXPECT_STREQ(host, c.host) << c.why;
    EXPECT_STREQ(port, c.port) << c.why;
  }
  char small[4];
  EXPECT_FALSE(parse_tcp_port_name("tcp:longhost:1", small, small, sizeof small))
      << "a part that does not fit";
}

// Reads what the device has, waiting in poll up to 5 s for the first byte or the end.
int read_when_ready(SerialDevice& device, uint8_t* data, size_t length) {
  struct pollfd p = {device.descriptor(), POLLIN, 0};
  poll(&p, 1, 5000);
  return device.read_some(data, length);
}

TEST(TcpSerialDevice, CarriesBytesBothWaysAndTakesAHangUpAsGone) {
  FakeSeams fakes;  // the opening's time-outs run on its clock, which stands still here
  TcpTestListener server;
  int code = -1;
  std::unique_ptr<SerialDevice> device = open_tcp_serial(server.name().c_str(), &code);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(code, kSerialOpened);
  ASSERT_TRUE(server.accept_one());
  EXPECT_GE(device->descriptor(), 0);

  uint8_t none[4];
  EXPECT_EQ(device->read_some(none, sizeof none), 0) << "an empty line is no loss";
  const uint8_t md[] = {'m', 'd', '\r'};
  EXPECT_EQ(device->write_some(md, sizeof md), 3);
  struct pollfd p = {server.connection(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_EQ(server.received(), "md\r");
  EXPECT_GE(device->output_pending(), 0);

  server.send(">");
  uint8_t byte = 0;
  EXPECT_EQ(read_when_ready(*device, &byte, 1), 1);
  EXPECT_EQ(byte, '>');

  server.hang_up();
  EXPECT_EQ(read_when_ready(*device, &byte, 1), -1) << "the server closed the connection";
}

// What a device reads until the server's pieces are in and it has closed: the bytes,
// then "|gone" and "|in use" when the device went as a board in use.
std::string read_all(SerialDevice& device) {
  std::string got;
  for (int i = 0; i < 100; ++i) {
    uint8_t data[256];
    int n = read_when_ready(device, data, sizeof data);
    if (n < 0) return got + "|gone" + (device.board_in_use() ? "|in use" : "");
    got.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
  }
  return got + "|still open";
}

TEST(TcpSerialDevice, TheServersRefusalAsItsFirstLineIsABoardInUseAndNothingElseIs) {
  FakeSeams fakes;  // the opening's time-outs run on its clock, which stands still here
  const std::string refusal = "BOARD IN USE BY ANOTHER CONNECTION\r\n";
  const struct {
    std::vector<std::string> pieces;  // what the server sends, a pause between pieces
    std::string read;
    const char* why;
  } cases[] = {
      {{refusal}, "|gone|in use", "the refusal, then the close"},
      {{"BOARD IN ", "USE BY ANOTHER CONNECTION\r\n"}, "|gone|in use", "in two pieces"},
      {{"BOARD IN USE"}, "|gone|in use", "cut short by the close"},
      {{"BOARD", "ING\r\n>"}, "BOARDING\r\n>|gone", "a board's answer that begins alike"},
      {{"\r\n>", refusal}, "\r\n>" + refusal + "|gone", "only the first line counts"},
      {{""}, "|gone", "a close with nothing said"},
  };
  for (const auto& c : cases) {
    TcpTestListener server;
    int code = -1;
    std::unique_ptr<SerialDevice> device = open_tcp_serial(server.name().c_str(), &code);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(server.accept_one());
    for (const std::string& piece : c.pieces) {
      server.send(piece);
      usleep(20'000);
    }
    server.hang_up();
    EXPECT_EQ(read_all(*device), c.read) << c.why;
  }
}

TEST(TcpSerialDevice, OpenFailuresHaveCodesAndReasonsOfTheirOwn) {
  FakeSeams fakes;  // the opening's time-outs run on its clock, which stands still here
  std::string refused = "tcp:127.0.0.1:" + std::to_string(free_tcp_port());
  struct Case {
    std::string name;
    int code;
    const char* reason;
  };
  const Case cases[] = {
      {refused, kSerialConnectionRefused, "connection refused"},
      {"tcp:127.0.0.1", kSerialBadAddress, "unknown host or port (the form is tcp:HOST:PORT)"},
      {"tcp:127.0.0.1:no-such-service", kSerialBadAddress,
       "unknown host or port (the form is tcp:HOST:PORT)"},
  };
  for (const Case& c : cases) {
    int code = -1;
    EXPECT_EQ(open_tcp_serial(c.name.c_str(), &code), nullptr) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_STREQ(serial_open_reason(code), c.reason) << c.name;
  }
  EXPECT_STREQ(serial_open_reason(kSerialNoAnswer), "no answer from the serial server");
}

// Steps the opening, waiting in poll() for what it watches, until it is done or
// timeout_ms has passed; true when it is done.
bool step_until_done(PortOpening& opening, int timeout_ms) {
  int64_t end = steady_ms() + timeout_ms;
  while (!opening.step()) {
    int64_t left = end - steady_ms();
    if (left <= 0) return false;
    WaitDescriptor what = opening.wait_on();
    struct pollfd p = {what.fd, what.events, 0};
    poll(&p, what.fd >= 0 ? 1 : 0, std::min<int>(static_cast<int>(left), opening.due_in_ms()));
  }
  return true;
}

// A name server that answers only once the test lets it: then with the loopback address.
int release_lookup[2] = {-1, -1};
int lookup_when_released(const char*, const char* port, struct addrinfo** addresses) {
  char byte;
  if (read(release_lookup[0], &byte, 1) != 1) return EAI_FAIL;
  struct addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  return getaddrinfo("127.0.0.1", port, &hints, addresses);
}

TEST(TcpOpening, ANameIsLookedUpInAThreadWhileTheCallerGoesOn) {
  FakeSeams fakes;  // the opening's time-outs run on its clock, which stands still here
  TcpTestListener server;
  ASSERT_EQ(pipe(release_lookup), 0);
  std::string name = "tcp:slow-name-server.test:" + std::to_string(server.port());
  std::unique_ptr<PortOpening> opening = start_tcp_opening(name.c_str(), lookup_when_released);
  int64_t started = steady_ms();
  EXPECT_FALSE(opening->step()) << "the look-up is under way";
  EXPECT_FALSE(opening->step());
  EXPECT_LT(steady_ms() - started, 50) << "neither start nor step waits for the name server";
  WaitDescriptor what = opening->wait_on();
  ASSERT_GE(what.fd, 0);
  struct pollfd p = {what.fd, what.events, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "nothing to wake the caller yet";
  EXPECT_GT(opening->due_in_ms(), kTcpLookUpMs - 100);

  ASSERT_EQ(write(release_lookup[1], "x", 1), 1);
  EXPECT_EQ(poll(&p, 1, 5000), 1) << "the answer wakes the caller's poll";
  ASSERT_TRUE(step_until_done(*opening, 5000));
  EXPECT_EQ(opening->code(), kSerialOpened);
  EXPECT_NE(opening->take(), nullptr);
  EXPECT_TRUE(server.accept_one());
  close(release_lookup[0]);
  close(release_lookup[1]);
}

TEST(TcpOpening, ASilentServerIsWaitedForInTheCallersPollAndGivenUpAfterTwoSeconds) {
  FakeSeams fakes;
  TcpTestListener server;
  server.go_silent();
  std::unique_ptr<PortOpening> opening = start_tcp_opening(server.name().c_str());
  int64_t started = steady_ms();
  EXPECT_FALSE(opening->step()) << "the connection is under way";
  EXPECT_LT(steady_ms() - started, 50);
  WaitDescriptor what = opening->wait_on();
  EXPECT_GE(what.fd, 0);
  EXPECT_EQ(what.events, POLLOUT);
  EXPECT_EQ(opening->due_in_ms(), kTcpConnectMs);
  struct pollfd p = {what.fd, what.events, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "a silent server wakes nobody";
  // The time-out goes by on the program's clock.
  fakes.clock.advance(kTcpConnectMs - 1);
  EXPECT_FALSE(opening->step()) << "given up before the time-out";
  EXPECT_EQ(opening->due_in_ms(), 1);
  fakes.clock.advance(1);
  EXPECT_TRUE(opening->step()) << "not given up at the time-out";
  EXPECT_EQ(opening->code(), kSerialNoAnswer);
  EXPECT_EQ(opening->take(), nullptr);
}

}  // namespace
