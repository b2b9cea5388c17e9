#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/break_signal.h"
#include "platform/port_opening.h"
#include "platform/seams.h"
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

// The program's clock, so that the time-outs of an opening follow a test's clock too.
int64_t now_ms() { return seams().clock->now_ms(); }

// A socket error after the connection was made means the line is gone; only "try
// again" and an interrupted call are not.
bool transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// The line a serial server that serves one client at a time (the simulated board) sends
// to a second one before it closes the connection.
constexpr std::string_view kInUseLine = "BOARD IN USE BY ANOTHER CONNECTION\r\n";

class TcpDevice : public SerialDevice {
 public:
  explicit TcpDevice(int fd) : fd_(fd) {}
  ~TcpDevice() override { close(fd_); }

  // The first bytes of a connection are held back while they may still be the server's
  // refusal, which is then not shown but reported as the board being in use.
  int read_some(uint8_t* data, size_t length) override {
    if (!first_bytes_) return give_held(data, length);
    uint8_t piece[64];
    ssize_t n = recv(fd_, piece, sizeof piece, MSG_DONTWAIT);
    if (n < 0) return transient(errno) ? 0 : -1;
    if (n == 0) {  // the server closed the connection
      in_use_ = !held_.empty() && kInUseLine.substr(0, held_.size()) == held_;
      return -1;
    }
    held_.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(n));
    if (held_.size() >= kInUseLine.size() && held_.compare(0, kInUseLine.size(), kInUseLine) == 0) {
      in_use_ = true;
      return -1;
    }
    if (kInUseLine.substr(0, held_.size()) == held_) return 0;  // it may still be
    first_bytes_ = false;
    return give_held(data, length);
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
  bool board_in_use() const override { return in_use_; }

 private:
  // Hands out what was held back, then reads on.
  int give_held(uint8_t* data, size_t length) {
    if (held_.empty()) {
      ssize_t n = recv(fd_, data, length, MSG_DONTWAIT);
      if (n > 0) return static_cast<int>(n);
      if (n == 0) return -1;  // the server closed the connection
      return transient(errno) ? 0 : -1;
    }
    size_t count = std::min(length, held_.size());
    std::memcpy(data, held_.data(), count);
    held_.erase(0, count);
    return static_cast<int>(count);
  }

  int fd_;
  bool first_bytes_ = true;
  bool in_use_ = false;
  std::string held_;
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

// What the opening and the thread that looks the host up share; the last of the two to
// let go of it closes the pipe and frees the addresses.
struct Lookup {
  Lookup(const char* host_name, const char* port_name) : host(host_name), port(port_name) {}
  ~Lookup() {
    if (addresses) freeaddrinfo(addresses);
    if (wake_read >= 0) close(wake_read);
    if (wake_write >= 0) close(wake_write);
  }
  std::string host, port;
  struct addrinfo* addresses = nullptr;
  int result = EAI_FAIL;
  std::atomic<bool> done{false};
  // The thread writes one byte when it is done, so that a poll() sees it.
  int wake_read = -1, wake_write = -1;
};

struct addrinfo stream_hints(int flags) {
  struct addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

int look_up_with_getaddrinfo(const char* host, const char* port, struct addrinfo** out) {
  struct addrinfo hints = stream_hints(0);
  return getaddrinfo(host, port, &hints, out);
}

class TcpOpening : public PortOpening {
 public:
  TcpOpening(const char* name, TcpResolver resolve) {
    char host[256];
    char port[256];
    if (!parse_tcp_port_name(name, host, port, sizeof host)) {
      finish(kSerialBadAddress);
      return;
    }
    // An address written as numbers needs no look-up, and so no thread.
    struct addrinfo hints = stream_hints(AI_NUMERICHOST | AI_NUMERICSERV);
    struct addrinfo* numeric = nullptr;
    if (getaddrinfo(host, port, &hints, &numeric) == 0 && numeric) {
      lookup_ = std::make_shared<Lookup>(host, port);
      lookup_->addresses = numeric;
      start_connecting();
      return;
    }
    start_lookup(host, port, resolve);
  }
  ~TcpOpening() override {
    if (fd_ >= 0) close(fd_);
  }

  bool step() override {
    if (phase_ == Phase::kLookingUp) {
      if (!lookup_->done.load(std::memory_order_acquire)) {
        if (now_ms() >= deadline_) finish(kSerialNoAnswer);
        return phase_ == Phase::kDone;
      }
      if (lookup_->result != 0 || lookup_->addresses == nullptr) {
        finish(kSerialBadAddress);
        return true;
      }
      start_connecting();
    }
    if (phase_ == Phase::kConnecting && !connection_settled() && now_ms() >= deadline_)
      finish(code_of_connect_errno(ETIMEDOUT));
    return phase_ == Phase::kDone;
  }

  std::unique_ptr<SerialDevice> take() override { return std::move(device_); }
  int code() const override { return code_; }

  WaitDescriptor wait_on() const override {
    if (phase_ == Phase::kLookingUp) return {lookup_->wake_read, POLLIN};
    if (phase_ == Phase::kConnecting && fd_ >= 0) return {fd_, POLLOUT};
    return {};
  }

  int due_in_ms() const override {
    if (phase_ == Phase::kDone) return 0;
    int64_t left = deadline_ - now_ms();
    return left < 0 ? 0 : static_cast<int>(left);
  }

 private:
  enum class Phase { kLookingUp, kConnecting, kDone };

  void start_lookup(const char* host, const char* port, TcpResolver resolve) {
    phase_ = Phase::kLookingUp;
    deadline_ = now_ms() + kTcpLookUpMs;
    lookup_ = std::make_shared<Lookup>(host, port);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      finish(kSerialOtherFailure);
      return;
    }
    lookup_->wake_read = wake[0];
    lookup_->wake_write = wake[1];
    // The thread owns its share of the look-up: an opening given up meanwhile (the link
    // closed, the program ending) never waits for a name server.
    std::shared_ptr<Lookup> shared = lookup_;
    TcpResolver look_up = resolve ? resolve : look_up_with_getaddrinfo;
    std::thread([shared, look_up] {
      shared->result = look_up(shared->host.c_str(), shared->port.c_str(), &shared->addresses);
      shared->done.store(true, std::memory_order_release);
      char byte = 1;
      ssize_t ignored = write(shared->wake_write, &byte, 1);
      (void)ignored;
    }).detach();
  }

  // One bound for all the host's addresses together, so a wait never runs longer.
  void start_connecting() {
    phase_ = Phase::kConnecting;
    deadline_ = now_ms() + kTcpConnectMs;
    next_ = lookup_->addresses;
  }

  // Moves the connection on without blocking; true when it is made (phase kDone) or
  // every address has failed (kDone with the code), false while one is under way.
  bool connection_settled() {
    for (;;) {
      if (fd_ < 0) {
        if (next_ == nullptr) {
          finish(code_of_connect_errno(error_));
          return true;
        }
        try_address(next_);
        next_ = next_->ai_next;
        continue;
      }
      struct pollfd p = {fd_, POLLOUT, 0};
      if (poll(&p, 1, 0) <= 0) return false;
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      if (error == 0) {
        connected();
        return true;
      }
      error_ = error;
      close(fd_);
      fd_ = -1;
    }
  }

  void try_address(const struct addrinfo* address) {
    fd_ = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                 address->ai_protocol);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    if (connect(fd_, address->ai_addr, address->ai_addrlen) == 0) return;  // poll() says so
    if (errno == EINPROGRESS || errno == EINTR) return;
    error_ = errno;
    close(fd_);
    fd_ = -1;
  }

  void connected() {
    tune_connection(fd_);
    device_ = std::make_unique<TcpDevice>(fd_);
    fd_ = -1;
    finish(kSerialOpened);
  }

  void finish(int code) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    code_ = code;
    phase_ = Phase::kDone;
  }

  Phase phase_ = Phase::kDone;
  std::shared_ptr<Lookup> lookup_;
  const struct addrinfo* next_ = nullptr;
  int fd_ = -1;
  int error_ = ETIMEDOUT;
  int64_t deadline_ = 0;
  int code_ = kSerialOtherFailure;
  std::unique_ptr<SerialDevice> device_;
};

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

std::unique_ptr<PortOpening> start_tcp_opening(const char* name, TcpResolver resolve) {
  return std::make_unique<TcpOpening>(name, resolve);
}

std::unique_ptr<SerialDevice> open_tcp_serial(const char* name, int* code) {
  std::unique_ptr<PortOpening> opening = start_tcp_opening(name);
  return finish_opening(*opening, code);
}
