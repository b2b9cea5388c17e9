// Serving the monitor on the board's line: moving bytes between the line and the monitor
// at the line's pace, with back-pressure, and giving the core its time at the board's
// clock. The line is a pseudo-terminal that is always there, or TCP connections that come
// and go one at a time; the board runs on while nobody is connected.
#pragma once

#include <chrono>
#include <string>

#include "core/cpu05.h"
#include "host/board_clock.h"
#include "host/line_pacer.h"
#include "host/sci_link.h"
#include "host/tcp_listener.h"
#include "monitor/monitor.h"

namespace evm {

struct LineSettings {
  unsigned baud = 9600;         // 0: the line is not paced
  unsigned clock_hz = 2000000;  // 0: the core runs as fast as the host allows
};

class LineServer {
 public:
  using Clock = std::chrono::steady_clock;

  // The line sent to a connection that comes while another holds the board.
  static constexpr std::string_view kInUseLine = "BOARD IN USE BY ANOTHER CONNECTION\r\n";

  // stop_fd becomes readable when the program is to stop.
  LineServer(Monitor& monitor, const Cpu05& cpu, const LineSettings& settings, int stop_fd);

  // Serves the part's SCI line too, in the same loop.
  void attach_sci(SciLink* sci) { sci_ = sci; }
  void attach_spi(SciLink* spi) { spi_ = spi; }

  // Serves the monitor on a terminal (non-blocking) until a stop signal. A terminal whose
  // other side has gone is tried again every 100 ms, so nothing spins.
  void serve_terminal(int fd);
  // Serves the connections of listener, one at a time, until a stop signal. A connection
  // that comes while another is served gets kInUseLine and is closed; output left for a
  // connection that has gone, or made while none is there, is dropped.
  void serve_connections(const TcpListener& listener);

 private:
  struct Wait;

  void serve();
  void send_output(Clock::time_point now);
  void feed_input(Clock::time_point now);
  void read_input(Clock::time_point now);
  void line_failed(Clock::time_point now);
  void accept_connection();
  void plan_line(Wait& wait, Clock::time_point now) const;
  bool line_usable(Clock::time_point now) const;

  Monitor& monitor_;
  const Cpu05& cpu_;
  BoardClock clock_;
  LinePacer receive_pace_;
  LinePacer send_pace_;
  int stop_fd_;
  const TcpListener* listener_ = nullptr;
  SciLink* sci_ = nullptr;
  SciLink* spi_ = nullptr;
  int fd_ = -1;  // the line, or -1 while no connection is there
  bool terminal_ = false;
  bool blocked_ = false;               // the last write found no room: wait for POLLOUT
  Clock::time_point hung_up_until_{};  // a terminal without a reader is left alone until then
  std::string input_;  // bytes read from the line that the monitor has not yet taken
};

}  // namespace evm
