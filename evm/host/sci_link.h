// The far end of the part's SCI or SPI: a pseudo-terminal reached through a symbolic link
// (--sci, --spi), or TCP connections one at a time (--sci-tcp, --spi-tcp). Bytes that arrive wait
// here, kReadChunk at most, until the receiver takes them one frame at a time; nothing more is read
// from the line meanwhile, so a flood waits in the line (or the far end), not here. What the
// transmitter sends waits for the line; when nobody takes it and more than kOutputLimit bytes wait,
// the newest are dropped, as on a wire with nobody at its end.
#pragma once

#include <poll.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/pty_link.h"
#include "host/tcp_listener.h"
#include "peripherals/io_registers.h"
#include "peripherals/sci.h"

namespace evm {

class SciLink : public SciLine {
 public:
  static constexpr size_t kReadChunk = 64;
  static constexpr size_t kOutputLimit = 4096;
  // The line sent to a connection that comes while another holds the line.
  static constexpr std::string_view kInUseLine = "SCI LINE IN USE BY ANOTHER CONNECTION\r\n";
  static constexpr std::string_view kSpiInUseLine = "SPI LINE IN USE BY ANOTHER CONNECTION\r\n";

  enum class Peripheral { kSci, kSpi };

  // Connects itself to io's SCI or SPI.
  explicit SciLink(IoRegisters& io, Peripheral peripheral = Peripheral::kSci);
  SciLink(const SciLink&) = delete;
  SciLink& operator=(const SciLink&) = delete;
  ~SciLink() override;

  // False with error filled when the terminal or the port cannot be opened.
  bool open_terminal(const std::string& path, std::string* error);
  bool open_tcp(const std::string& host, uint16_t port, std::string* error);
  // The address a TCP line listens on, as HOST:PORT.
  std::string local_address() const { return listener_.local_address(); }

  std::optional<uint8_t> take_byte() override;
  void put_byte(uint8_t byte) override;

  // The descriptors to poll and what for: the line, and the TCP listener.
  void plan(pollfd* line, pollfd* listener) const;
  // After the poll: reads what came (when nothing waits here) and tells the receiver,
  // writes what waits, takes or turns away a connection.
  void handle(const pollfd& line, const pollfd& listener);
  // Writes what the transmitter has sent, as far as the line takes it now.
  void flush();

 private:
  void read_line();
  void drop_connection();

  void connect(SciLine* line);
  void tell_ready();

  IoRegisters& io_;
  Peripheral peripheral_;
  PtyLink terminal_;
  TcpListener listener_;
  bool tcp_ = false;
  int fd_ = -1;
  bool blocked_ = false;  // the last write found no room
  std::string input_;
  size_t taken_ = 0;
  std::string output_;
};

}  // namespace evm
