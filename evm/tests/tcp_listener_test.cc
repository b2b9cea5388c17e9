// The listening socket in-process: what an accepted connection is set up with, and how a
// connection that cannot be served is sent away.
#include "host/tcp_listener.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/evmsim_process.h"

namespace evm {
namespace {

int option(int fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  getsockopt(fd, level, name, &value, &length);
  return value;
}

struct ListenerFixture : ::testing::Test {
  TcpListener listener;
  testing::LineClient client;
  int accepted = -1;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(listener.open("127.0.0.1", 0, &error)) << error;
    ASSERT_TRUE(client.connect_tcp(listener.local_address()));
    pollfd waiting{listener.fd(), POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 5000), 1);
    accepted = listener.accept_connection();
    ASSERT_GE(accepted, 0);
  }
};

TEST_F(ListenerFixture, AConnectionIsProbedWhenSilentSoAVanishedClientFreesTheBoard) {
  EXPECT_EQ(option(accepted, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(accepted, IPPROTO_TCP, TCP_KEEPIDLE), 10);
  EXPECT_EQ(option(accepted, IPPROTO_TCP, TCP_KEEPINTVL), 5);
  EXPECT_EQ(option(accepted, IPPROTO_TCP, TCP_KEEPCNT), 3);
  EXPECT_EQ(option(accepted, IPPROTO_TCP, TCP_NODELAY), 1) << "echoes go at once";
  close(accepted);
}

TEST_F(ListenerFixture, ATurnedAwayClientReadsTheLineAndAnOrderlyEndAfterTypingFirst) {
  client.send("md 0 ffff\r");
  char peek = 0;
  ASSERT_EQ(recv(accepted, &peek, 1, MSG_PEEK | MSG_WAITALL), 1) << "the typing has arrived";
  TcpListener::turn_away(accepted, "BUSY\r\n");
  bool clean_end = false;
  EXPECT_EQ(client.read_to_end(&clean_end), "BUSY\r\n");
  EXPECT_TRUE(clean_end) << "an end of stream, not a reset";
}

}  // namespace
}  // namespace evm
