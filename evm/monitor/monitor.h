// The board's ROM monitor: reads the line byte by byte, edits and echoes the command line,
// carries out the commands, and runs the user's program. It knows nothing of the line
// itself: the server hands it the bytes that arrive and sends what it queues.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bus.h"
#include "core/cpu05.h"
#include "monitor/run_control.h"
#include "monitor/srecord.h"
#include "monitor/sub_mode.h"
#include "peripherals/mcu.h"

namespace evm {

class Monitor {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr size_t kLineLength = 80;
  static constexpr auto kLoadQuietTime = std::chrono::milliseconds(200);

  Monitor(Bus& bus, Mcu& mcu) : bus_(bus), cpu_(mcu.cpu()), run_(mcu, bus, breakpoints_) {}

  // Every byte that a load stores is kept in image from now on.
  void keep_loads_in(LoadedImage* image) { loaded_image_ = image; }

  // Takes one byte that arrived from the line at time now.
  void receive(uint8_t byte, Clock::time_point now);

  // Output waiting beyond this stops the monitor taking input, as a real monitor stops
  // while it waits for its transmitter; memory stays bounded whatever arrives.
  static constexpr size_t kInputBacklog = 4096;
  static constexpr uint64_t kNoCycleLimit = UINT64_MAX;

  // True while at most kInputBacklog bytes of output wait: the next byte may be given.
  bool accepts_input() const { return out_.size() - sent_ <= kInputBacklog; }

  // True while a run or trace has work to do and little output is waiting.
  bool wants_to_run() const;
  // True while a run sleeps with nothing to come that could wake the part: the board's time
  // need not move until a byte arrives.
  bool sleeps_forever() const { return state_ == State::kRunning && run_.sleeps_forever(); }
  // Runs the user's program for one slice (a few milliseconds at most of the host's time),
  // ending it early once the core's cycle count reaches cycle_limit.
  void run_slice(uint64_t cycle_limit = kNoCycleLimit);

  // The far end of the line has gone: the output waiting for it and a half-typed command
  // line are dropped, so that whoever comes next starts on a clean line. The board's state
  // (memory, registers, a run, a sub-mode) stays as it is.
  void drop_line();

  // When on_time must next be called, if it must (the quiet time after a load error).
  std::optional<Clock::time_point> deadline() const;
  void on_time(Clock::time_point now);

  // The bytes waiting to be sent, and taking the first count of them off the queue.
  std::string_view pending_output() const { return std::string_view(out_).substr(sent_); }
  void consume_output(size_t count);

 private:
  enum class State { kCommand, kSubMode, kRunning, kLoading, kLoadError };
  using Args = std::vector<std::string_view>;
  using Handler = void (Monitor::*)(const Args&);

  struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    Handler handler;
  };

  // The command table, sorted by name; it drives dispatch and help alike.
  static std::span<const Command> commands();

  void receive_line_byte(uint8_t byte);
  void end_of_line();
  void end_of_sub_mode_by_dot();
  void receive_load_byte(uint8_t byte, Clock::time_point now);
  void load_error(Clock::time_point now);
  void execute(std::string_view line);
  void send_line(std::string_view text);
  // Sends the prompt at the start of a line and returns to the command level.
  void prompt();
  void begin_sub_mode(SubModeKind kind, uint16_t address);
  void begin_sub_mode_at(const Args& args, SubModeKind kind);
  void begin_run();

  // Command handlers (monitor_commands.cc).
  void command_help(const Args& args);
  void command_md(const Args& args);
  void command_mm(const Args& args);
  void command_bf(const Args& args);
  void command_copy(const Args& args);
  void command_br(const Args& args);
  void command_nobr(const Args& args);
  void command_g(const Args& args);
  void command_t(const Args& args);
  void command_p(const Args& args);
  void command_rd(const Args& args);
  void command_rm(const Args& args);
  void command_asm(const Args& args);
  void command_load(const Args& args);
  void command_no_eprom(const Args& args);
  void command_not_applicable(const Args& args);

  Bus& bus_;
  Cpu05& cpu_;
  Breakpoints breakpoints_;
  RunControl run_;
  State state_ = State::kCommand;
  std::string line_;
  std::optional<SubMode> sub_mode_;
  std::optional<SrecordLoader> loader_;
  LoadedImage* loaded_image_ = nullptr;
  std::string load_line_;
  Clock::time_point last_byte_time_{};
  std::string out_;
  size_t sent_ = 0;
};

}  // namespace evm
