#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/break_signal.h"
#include "platform/tcp_serial_device.h"

namespace {

constexpr char kPrefix[] = "tcp:";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
// A server that vanishes without closing the connection (switched off, cable pulled)
// is noticed within about half a minute: keep-alive probes while the line is quiet,
// and a limit on how long sent bytes may stay unacknowledged.
constexpr int kKeepIdleSeconds = 10;
constexpr int kKeepIntervalSeconds = 5;
constexpr int kKeepProbes = 3;
constexpr unsigned kUnacknowledgedLimitMs = 20000;

int64_t monotonic_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// A socket error after the connection was made means the line is gone; only "try
// again" and an interrupted call are not.
bool transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

class TcpDevice : public SerialDevice {
 public:
  explicit TcpDevice(int fd) : fd_(fd) {}
  ~TcpDevice() override { close(fd_); }

  int read_some(uint8_t* data, size_t length) override {
    ssize_t n = recv(fd_, data, length, MSG_DONTWAIT);
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return -1;  // the server closed the connection
    return transient(errno) ? 0 : -1;
  }

  int write_some(const uint8_t* data, size_t length) override {
    ssize_t n = send(fd_, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    return transient(errno) ? 0 : -1;
  }

  // Bytes the server has not yet acknowledged.
  int output_pending() override {
    int pending = 0;
    if (ioctl(fd_, SIOCOUTQ, &pending) != 0) return 0;
    return pending;
  }
  OutputQueue output_queue() const override { return OutputQueue::kNetwork; }

  int descriptor() const override { return fd_; }

 private:
  int fd_;
};

int code_of_connect_errno(int error) {
  switch (error) {
    case ECONNREFUSED:
      return kSerialConnectionRefused;
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
      return kSerialNoAnswer;
    case EACCES:
    case EPERM:
      return kSerialPermissionDenied;
    default:
      return kSerialOtherFailure;
  }
}

// Waits until the connection in progress on fd is made or fails, up to deadline;
// returns 0 or the errno of the failure.
int finish_connect(int fd, int64_t deadline) {
  for (;;) {
    int64_t left = deadline - monotonic_ms();
    if (left <= 0 || termination_requested()) return ETIMEDOUT;
    struct pollfd p = {fd, POLLOUT, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) continue;  // the deadline is looked at above
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

void set_option(int fd, int level, int name, int value) {
  setsockopt(fd, level, name, &value, sizeof value);  // a missing option is no failure
}

// Bytes go out as they are typed, and a dead server is noticed.
void tune_connection(int fd) {
  set_option(fd, IPPROTO_TCP, TCP_NODELAY, 1);
  set_option(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  set_option(fd, IPPROTO_TCP, TCP_KEEPIDLE, kKeepIdleSeconds);
  set_option(fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepIntervalSeconds);
  set_option(fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepProbes);
  set_option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(kUnacknowledgedLimitMs));
}

// Tries one address; returns the connected socket, or -1 with *error set.
int connect_one(const struct addrinfo* address, int64_t deadline, int* error) {
  int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address->ai_protocol);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  int result = connect(fd, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
  if (result == EINPROGRESS || result == EINTR) result = finish_connect(fd, deadline);
  if (result != 0) {
    close(fd);
    *error = result;
    return -1;
  }
  return fd;
}

}  // namespace

bool is_tcp_port_name(const char* name) {
  return name != nullptr && std::strncmp(name, kPrefix, kPrefixLength) == 0;
}

bool parse_tcp_port_name(const char* name, char* host, char* port, size_t size) {
  if (!is_tcp_port_name(name)) return false;
  const char* rest = name + kPrefixLength;
  const char* colon = std::strrchr(rest, ':');
  if (colon == nullptr) return false;
  const char* host_begin = rest;
  const char* host_end = colon;
  // An IPv6 address is written in brackets, as in a URL: tcp:[::1]:2000.
  if (host_end - host_begin >= 2 && *host_begin == '[' && host_end[-1] == ']') {
    ++host_begin;
    --host_end;
  }
  size_t host_length = static_cast<size_t>(host_end - host_begin);
  size_t port_length = std::strlen(colon + 1);
  if (host_length == 0 || port_length == 0 || host_length >= size || port_length >= size)
    return false;
  std::memcpy(host, host_begin, host_length);
  host[host_length] = '\0';
  std::memcpy(port, colon + 1, port_length + 1);
  return true;
}

std::unique_ptr<SerialDevice> open_tcp_serial(const char* name, int* code) {
  char host[256];
  char port[256];
  if (!parse_tcp_port_name(name, host, port, sizeof host)) {
    *code = kSerialBadAddress;
    return nullptr;
  }
  struct addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* addresses = nullptr;
  if (getaddrinfo(host, port, &hints, &addresses) != 0 || addresses == nullptr) {
    *code = kSerialBadAddress;
    return nullptr;
  }
  // One bound for all the host's addresses together, so a wait never runs longer.
  int64_t deadline = monotonic_ms() + kTcpConnectMs;
  int fd = -1;
  int error = ETIMEDOUT;
  for (const struct addrinfo* a = addresses; a != nullptr && fd < 0; a = a->ai_next) {
    fd = connect_one(a, deadline, &error);
  }
  freeaddrinfo(addresses);
  if (fd < 0) {
    *code = code_of_connect_errno(error);
    return nullptr;
  }
  tune_connection(fd);
  *code = kSerialOpened;
  return std::make_unique<TcpDevice>(fd);
}
