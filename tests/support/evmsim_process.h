// The real evmsim program for end-to-end tests, evmsim's own and vok's: started in a
// temporary folder, reached through its pseudo-terminal link or its TCP port, stopped with
// a signal. Every wait has a deadline and blocks in poll; nothing sleeps.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"

namespace evm::testing {

using std::chrono::milliseconds;

inline constexpr milliseconds kReplyTimeout{5000};

class EvmsimProcess {
 public:
  // Starts evmsim with args; "LINK" among them is replaced by the link's path in the
  // temporary folder, and "FOLDER/" at the start of one by the folder's path.
  explicit EvmsimProcess(const std::vector<std::string>& args);
  EvmsimProcess(const EvmsimProcess&) = delete;
  EvmsimProcess& operator=(const EvmsimProcess&) = delete;
  // Stops the program if it still runs and removes the folder.
  ~EvmsimProcess();

  // Waits until path (by default the link) leads to a terminal; false when it did not in
  // time or the program ended.
  bool wait_for_link(const std::string& path = "");
  // Reads standard error up to the first line end (for the TCP address line).
  std::string first_error_line();
  // Sends signal and waits for the exit: the exit status, or -1 for another end or time-out.
  int stop(int signal);

  // The program's resident memory in KB, from /proc; -1 when it cannot be read.
  long resident_kb() const;
  // The processor time the program has used so far, from /proc.
  std::chrono::nanoseconds cpu_time() const;

  const std::string& link_path() const { return link_path_; }
  const std::string& folder() const { return folder_.path(); }
  pid_t pid() const { return pid_; }

 private:
  TempFolder folder_;
  std::string link_path_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int error_pipe_ = -1;
};

// The far side of the line: a raw terminal on the link, or a TCP connection.
class LineClient {
 public:
  LineClient() = default;
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;
  ~LineClient();

  bool open_terminal(const std::string& path);
  bool connect_tcp(const std::string& host_port);
  void close_line();

  void send(std::string_view bytes);
  // Writes what the line takes at once of bytes, without waiting; the count taken.
  size_t offer(std::string_view bytes);
  // Reads until the other side ends the stream or the timeout passes; clean_end tells
  // whether it ended with an orderly end of stream (not a reset or the timeout).
  std::string read_to_end(bool* clean_end, milliseconds timeout = kReplyTimeout);
  // Reads until what has arrived ends with ending, or the timeout passes; returns it all.
  std::string read_until(std::string_view ending, milliseconds timeout = kReplyTimeout);
  // Reads until at least count bytes have arrived, or the timeout passes; returns them all.
  std::string read_count(size_t count, milliseconds timeout = kReplyTimeout);
  // Sends bytes and reads the reply up to ending.
  std::string exchange(std::string_view bytes, std::string_view ending);
  // Types keys one every key_gap while reading what comes in reads of at most piece
  // bytes; once every key has gone, reads on until what has arrived ends with ending or
  // the timeout passes. Returns all that arrived.
  std::string type_while_reading(std::string_view keys, milliseconds key_gap, size_t piece,
                                 std::string_view ending, milliseconds timeout);

 private:
  int fd_ = -1;
};

// The address of a board started with --tcp, from its first line on standard error; empty
// when that line is not there.
std::string listening_address(EvmsimProcess& board);

// Connects line to the TCP board at address, sends bytes and reads the reply up to ending.
// A board that has not yet seen its previous client go turns a newcomer away; then this
// connects again, for at most the reply timeout.
std::string exchange_when_free(LineClient& line, const std::string& address, std::string_view bytes,
                               std::string_view ending);

}  // namespace evm::testing
